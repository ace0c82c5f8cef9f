// Entity: what every battle object and every template is.
//
// An entity has an id, the name of the template it was made from, one slot per component of
// the whole family (empty when it lacks the component), the set of components that one script
// family or a game module owns (declared beside their scripts, reached with get<T>), and the
// free fields that several families share.
// Copying an Entity is the entity database's deep copy: every component record is copied, so
// no two entities share one; the few fields whose rules rely on sharing (a wave row's
// `spawn_data`) keep the sharing. The component structs are only forward-declared here;
// include the component headers of what you use (all/components/*.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/components/box.h"
#include "all/components/component_set.h"
#include "all/components/fwd.h"
#include "all/components/kind.h"
#include "all/components/types.h"
#include "lib/zcore/value.h"

// The component slots, in the order the components are declared: F(struct, name). Several
// names can share a struct (variants of one component with other defaults).
// clang-format off
#define VH_ENTITY_SLOTS(F) \
  F(Pos, pos) \
  F(Heading, heading) \
  F(Health, health) \
  F(HealthBar, health_bar) \
  F(Regen, regen) \
  F(Damage, damage) \
  F(Motion, motion) \
  F(ForceMotion, force_motion) \
  F(NavPath, nav_path) \
  F(NavRally, nav_rally) \
  F(NavGrid, nav_grid) \
  F(Fade, fade) \
  F(Tween, tween) \
  F(Timed, timed) \
  F(DelayedPlay, delayed_play) \
  F(Sequence, sequence) \
  F(DelayedSequence, delayed_sequence) \
  F(ClickPlay, click_play) \
  F(Render, render) \
  F(Texts, texts) \
  F(ParticleSystem, particle_system) \
  F(MainScript, main_script) \
  F(Powers, powers) \
  F(UserPower, user_power) \
  F(UserItem, user_item) \
  F(Water, water) \
  F(Cliff, cliff) \
  F(UserSelection, user_selection) \
  F(Ui, ui) \
  F(Info, info) \
  F(Unit, unit) \
  F(Tower, tower) \
  F(TowerHolder, tower_holder) \
  F(Enemy, enemy) \
  F(Soldier, soldier) \
  F(Reinforcement, reinforcement) \
  F(Lifespan, lifespan) \
  F(Hero, hero) \
  F(Barrack, barrack) \
  F(Melee, melee) \
  F(Ranged, ranged) \
  F(AttackSet, timed_attacks) \
  F(AttackSet, timed_actions) \
  F(Attacks, attacks) \
  F(AttackSet, auras) \
  F(Revive, revive) \
  F(DeathSpawns, death_spawns) \
  F(Dodge, dodge) \
  F(Vis, vis) \
  F(Cloak, cloak) \
  F(Pickpocket, pickpocket) \
  F(IdleFlip, idle_flip) \
  F(Spawner, spawner) \
  F(Graveyard, graveyard) \
  F(TrackKills, track_kills) \
  F(TrackDamage, track_damage) \
  F(Modifier, modifier) \
  F(Dps, dps) \
  F(Hps, hps) \
  F(ArmorBuff, armor_buff) \
  F(HealOnKill, heal_on_kill) \
  F(SpeedFactor, slow) \
  F(SpeedFactor, fast) \
  F(Bullet, bullet) \
  F(Spell, spell) \
  F(Aura, aura) \
  F(SoundEvents, sound_events) \
  F(Tunnel, tunnel) \
  F(CountGroup, count_group) \
  F(MarkFlags, mark_flags) \
  F(Teleport, teleport) \
  F(Polymorph, polymorph) \
  F(Selfdestruct, selfdestruct) \
  F(Taunts, taunts) \
  F(Moon, moon) \
  F(Endless, endless) \
  F(Plant, plant) \
  F(Crystal, crystal) \
  F(Transfer, transfer) \
  F(Editor, editor) \
  F(MainScript, editor_script)
// clang-format on

// Free fields: F(type, name, default...), only for names that several families share (the
// fields one family owns are components of the entity's set, declared beside its scripts). A
// free field counts as present (for append_templates) when it holds a value, so most are
// optional.
#define VH_ENTITY_FIELDS(F)                                                           \
  F(int, id, 0)                                                                       \
  F(std::string, template_name)                                                       \
  /* a name a stage gives one of its entities ("background") to find it by */         \
  F(std::optional<std::string>, name)                                                 \
  /* set by the simulation while a removal is queued */                               \
  F(bool, pending_removal, false)                                                     \
  /* the wave row's extra data, shared by every enemy of the row */                   \
  F(zcore::Value, spawn_data)                                                         \
  F(std::optional<bool>, _entity_progression_done)                                    \
  F(std::optional<bool>, ignore_seen_tracker)                                         \
  /* pops and effects: read by the pops system and by the effect helpers */           \
  F(std::optional<double>, pop_y_offset)                                              \
  F(std::optional<bool>, pop_over_target)                                             \
  F(std::optional<bool>, use_blood_color)                                             \
  /* enemies; picked per difficulty */                                                \
  F(PerDifficulty, power_block_duration)                                              \
  /* powers, shop items and enemy abilities */                                        \
  F(std::optional<double>, cooldown)                                                  \
  /* the selection-marker and hover controllers */                                    \
  F(EntityPtr, target)                                                                \
  F(std::optional<bool>, done)                                                        \
  /* the teleport and lycanthropy modifiers */                                        \
  F(std::optional<int>, nodeslimit)                                                   \
  /* decals drawn with a shader */                                                    \
  F(std::optional<std::string>, shader)                                               \
  F(DeepValue, shader_args)                                                           \
  /* how long a shop item's effect, a freeze slab or a taunt bubble lasts */          \
  F(std::optional<double>, duration)                                                  \
  /* spawners and set-piece controllers that a stage's end stops */                   \
  F(std::optional<bool>, interrupt)                                                   \
  /* enemies an entity holds out of play (carried, swallowed); they count as alive */ \
  F(std::vector<EntityPtr>, picked_enemies)                                           \
  /* fields whose names come from data */                                             \
  F(DeepValue, vars)

#define VH_FORWARD_SLOT(T, name) struct T;
VH_ENTITY_SLOTS(VH_FORWARD_SLOT)
#undef VH_FORWARD_SLOT

#define VH_SLOT_MEMBER(T, name) Box<T> name;

struct Entity {
  VH_ENTITY_FIELDS(VH_MEMBER)
  VH_ENTITY_SLOTS(VH_SLOT_MEMBER)
  ComponentSet extras;

  Entity();
  ~Entity();
  Entity(const Entity& o);
  Entity(Entity&& o) noexcept;
  Entity& operator=(const Entity& o);
  Entity& operator=(Entity&& o) noexcept;

  // The set components by type: get is null while the entity lacks T; add gives it a fresh
  // record with T's own defaults (add_comps gives the registered defaults of a name).
  template <class T>
  T* get() const {
    return static_cast<T*>(extras.find(ComponentId<T>::value));
  }
  template <class T>
  bool has() const {
    return get<T>() != nullptr;
  }
  template <class T>
  T& add() {
    auto r = std::make_shared<T>();
    T& out = *r;
    extras.put(&set_kind_of<T>(), std::move(r));
    return out;
  }
  template <class T>
  T& ensure() {
    T* t = get<T>();
    return t ? *t : add<T>();
  }
  template <class T>
  void remove() {
    extras.erase(ComponentId<T>::value);
  }

  // The fixed fields and slots; the reflection of the whole entity (refl::ops_of<Entity>) adds
  // the set components by name.
  VH_REFLECTED(Entity)
};

namespace refl {
template <>
struct Ops<Entity> {
  static TypeOps make();
};
}  // namespace refl
