// Forward declarations of the entity model, and the signatures of the script hooks.
#pragma once

#include <memory>
#include <string>

#include "all/components/script_fn.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

struct Entity;
using EntityPtr = std::shared_ptr<Entity>;
struct Store;

namespace refl {
// An entity held by another record reads as its id; it cannot be written by name.
template <>
struct Ops<EntityPtr> {
  static TypeOps make();
};
}  // namespace refl

struct Attack;
struct MainScript;
struct Power;
struct Stats;
struct TweenValue;
struct RenderFrame;  // the render system's draw record
struct Particle;     // a live particle of the particle-system system

// main_script and editor_script hooks.
using ScriptInsertFn = ScriptFn<bool(Entity* self, Store* store, MainScript* script)>;
using ScriptUpdateFn = ScriptFn<zcore::Co<void>(Entity* self, Store* store, MainScript* script)>;
using ScriptQueueFn = ScriptFn<void(Entity* self, Store* store, bool insertion)>;
// info.fn: the stats record of a live entity or of a template (never reads the store).
using InfoFn = ScriptFn<Stats(const Entity* e)>;
// health.on_damage: false ignores the damage record (which the hook may change).
using OnDamageFn = ScriptFn<bool(Entity* self, Store* store, Entity* damage)>;
// user_selection.can_select_point_fn
using CanSelectPointFn = ScriptFn<bool(Entity* self, double x, double y, Store* store)>;
// hero.fn_level_up: applies the hero's level to its stats (initial: at insertion).
using LevelUpFn = ScriptFn<void(Entity* self, Store* store, bool initial)>;
// Attack hooks: fn_can, fn_chance (instead of the chance roll), fn_filter.
using AttackTestFn = ScriptFn<bool(Entity* self, Store* store, Attack* attack, Entity* target)>;
using AttackDamageFn = ScriptFn<double(Entity* self, Store* store, Attack* attack, Entity* target)>;
// Target filters of the target searches: (candidate, origin).
using TargetFilterFn = ScriptFn<bool(Entity* candidate, zcore::Point origin)>;
// melee.fn_can_pick
using CanPickFn = ScriptFn<bool(Entity* self, Entity* candidate)>;
// power.on_power_upgrade
using PowerUpgradeFn = ScriptFn<void(Entity* self, const std::string& power_name, Power* power)>;
// dodge.can_dodge
using CanDodgeFn =
    ScriptFn<bool(Store* store, Entity* self, bool ranged, Attack* attack, Entity* source)>;
// What content writes as expression text: evaluated once at insertion with the entity.
using ExprFn = ScriptFn<double(const Entity* self, const Store* store)>;
