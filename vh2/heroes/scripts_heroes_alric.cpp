// Alric, the default hero, and his sand warriors:
//   "scripts.hero_alric.*"            get_info, level_up, insert, update;
//   "scripts.soldier_sand_warrior.*"  get_info, insert, update.
// Alric blocks and strikes (the flurry is his third melee slot, which the shared melee routine
// picks); his spiked armour is the health system's; the sand warriors rise on the path near him
// and march against the enemies still coming, until their lifespan, their life or their path
// runs out.
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_soldier.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// The extra time the summoning waits after a look that found no enemy, beyond its cooldown.
constexpr double SAND_RETRY = 0.2;
// A path counts for the summoning when its centre line passes this near Alric.
constexpr double SAND_PATH_DISTANCE = 30;

}  // namespace

// ---- Alric ----------------------------------------------------------------------------------

namespace hero_alric {

namespace {

enum class Pass { Next, Ended };

// The summoning, when its slot is enabled and ready: warriors on the path of the enemy nearest
// to its goal among those still coming at Alric. Ended when an interruption cut it.
zcore::Co<Pass> y_sand_warriors(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 1);
  HeroSkill* skill = hero_frame::learned(self, "sandwarriors");
  if (!slot || !skill || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  std::optional<std::vector<utils::EnemyOnPath>> found =
      utils::find_enemies_in_paths(store->entities, at, 0, slot->range_nodes.value_or(0),
                                   SAND_PATH_DISTANCE, slot->vis_flags, slot->vis_bans, true);
  if (!found) {
    // Looked at again a whole cooldown later, not at once.
    slot->ts = store->tick_ts + SAND_RETRY;
    co_return Pass::Next;
  }
  const PathDb::NearestNode node = found->front().node;
  const double start = store->tick_ts;
  hero_frame::start_skill_animation(store, self, *slot);
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->spawn_time.value_or(0));
  if (interrupted) co_return Pass::Ended;

  slot->ts = start;
  script_utils::hero_gain_xp_from_skill(self, *skill);
  const int count = static_cast<int>(hero_frame::skill_value(*skill, "count"));
  for (int i = 1; i <= count; ++i) {
    EntityPtr w = entity_db.create_entity(slot->entity.value_or(""));
    if (!w || !w->nav_path) continue;
    w->nav_path->pi = node.pi;
    w->nav_path->spi = (i - 1) % 3 + 1;
    w->nav_path->ni = node.ni;
    if (w->unit) w->unit->level = skill->level;
    script_utils::queue_insert(store, w);
  }
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  co_return interrupted ? Pass::Ended : Pass::Next;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1, 2, 3});
  if (HeroSkill* s = hero_frame::learned(self, "swordsmanship"); s && self->melee) {
    const double extra = hero_frame::skill_value(*s, "extra_damage");
    for (size_t i = 0; i < 3 && i < self->melee->attacks.size(); ++i) {
      Attack& a = self->melee->attacks[i];
      a.damage_min = a.damage_min.value() + extra;
      a.damage_max = a.damage_max.value() + extra;
    }
  }
  if (HeroSkill* s = hero_frame::learned(self, "spikedarmor"); s && initial && self->health) {
    self->health->spiked_armor = hero_frame::skill_value(*s, "values");
  }
  if (HeroSkill* s = hero_frame::learned(self, "toughness")) {
    if (self->health) {
      self->health->hp_max = self->health->hp_max.value() + hero_frame::skill_value(*s, "hp_max");
    }
    if (self->regen) self->regen->health += hero_frame::skill_value(*s, "regen");
  }
  if (HeroSkill* s = hero_frame::learned(self, "flurry");
      s && initial && self->melee && self->melee->attacks.size() >= 3) {
    Attack& flurry = self->melee->attacks[2];
    flurry.disabled = false;
    flurry.cooldown = hero_frame::skill_value(*s, "cooldown");
    flurry.loops = static_cast<int>(hero_frame::skill_value(*s, "loops"));
  }
  if (HeroSkill* s = hero_frame::learned(self, "sandwarriors"); s && initial) {
    if (Attack* slot = hero_frame::timed_attack(self, 1)) {
      slot->disabled = false;
      if (EntityPtr t = entity_db.get_template(slot->entity.value_or("")); t && t->lifespan) {
        t->lifespan->duration = hero_frame::skill_value(*s, "lifespan");
      }
    }
  }
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_sand_warriors(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, false);
    }
    co_await zcore::yield();
  }
}

}  // namespace hero_alric

// ---- the sand warrior -----------------------------------------------------------------------

namespace soldier_sand_warrior {

namespace {

bool expired(const Store* store, const Entity* self) {
  return self->lifespan &&
         zframe::time_exceeded(store->tick_ts - self->lifespan->ts, self->lifespan->duration);
}

// The next point of its march, or none: at the path's end, off a valid node, or where the
// ground is water, cliff or no-walk.
std::optional<Point> next_march_point(Store* store, Entity* self) {
  PathDb::NodeStep step = path_db.next_entity_node(*self, store->tick_length);
  if (!step.node) return std::nullopt;
  const NavPath& n = *self->nav_path;
  if (!path_db.is_node_valid(n.pi, n.ni)) return std::nullopt;
  if (grid_db.cell_is(step.node->x, step.node->y, TERRAIN_WATER | TERRAIN_CLIFF | TERRAIN_NOWALK)) {
    return std::nullopt;
  }
  return step.node;
}

// The enemy nearest to its goal within the warrior's reach, by its attack's filter.
EntityPtr enemy_in_reach(Store* store, Entity* self) {
  if (!self->melee || self->melee->attacks.empty()) return nullptr;
  const Attack& a = self->melee->attacks.front();
  std::optional<utils::ForemostFound> f =
      utils::find_foremost_enemy(store->entities, pos_of(self), 0, self->melee->range.value(),
                                 std::nullopt, a.vis_flags, a.vis_bans);
  return f ? f->foremost : nullptr;
}

void walk_animation(Store* store, Entity* self) {
  std::optional<utils::FacingAnimation> f =
      utils::animation_name_facing_point(self, "walk", self->motion->dest);
  utils::animation_start(self, f ? std::string_view(f->name) : std::string_view("running"),
                         f ? std::optional<bool>(f->flip) : std::nullopt, store->tick_ts,
                         utils::Loop(true));
}

enum class March { GoOn, Ended };

// Marches toward the path's start until an enemy comes within reach; Ended when the warrior's
// march is over (expired, killed or out of path), after its "death_travel".
zcore::Co<March> y_march(Store* store, Entity* self) {
  NavPath& n = *self->nav_path;
  // A warrior pushed along its march while fighting takes it up from where it stands; its node
  // never moves back toward the goal.
  const std::vector<int> own{n.pi};
  for (const PathDb::NearestNode& near :
       path_db.nearest_nodes(pos_of(self).x, pos_of(self).y, &own, {n.spi})) {
    if (near.ni < n.ni) n.ni = near.ni;
    break;
  }
  co_await utils::y_animation_play(self, std::string("start_walk"), std::nullopt, store->tick_ts,
                                   1);
  std::optional<Point> next = pos_of(self);
  EntityPtr target;
  bool gone = false;
  while (next && !target && !gone && !is_stunned(self)) {
    utils::set_destination(self, *next);
    walk_animation(store, self);
    utils::walk(self, store->tick_length);
    co_await zcore::yield();
    if (self->motion) self->motion->speed = Point{0, 0};
    target = enemy_in_reach(store, self);
    gone = is_dead(self) || expired(store, self);
    if (!gone) next = next_march_point(store, self);
  }
  if (!gone && next) co_return March::GoOn;  // an enemy came, or a stun
  if (self->health) self->health->hp = 0;
  co_await utils::y_animation_play(self, std::string("death_travel"), std::nullopt, store->tick_ts,
                                   1);
  bullet_parts::remove_self(store, self);
  co_return March::Ended;
}

}  // namespace

Stats get_info(const Entity* e) {
  Stats s = soldier_stats(e, false);
  s.respawn.reset();
  return s;
}

bool insert(Entity* self, Store*, MainScript*) {
  if (self->melee) self->melee->order = utils::attack_order(self->melee->attacks);
  if (self->health) {
    const int level = self->unit ? self->unit->level : 0;
    self->health->hp_max = self->health->hp_max.value() + self->health->hp_inc.value_or(0) * level;
    self->health->hp = self->health->hp_max.value();
  }
  if (!self->nav_path) return false;
  NavPath& n = *self->nav_path;
  // It rises a few nodes behind Alric, as the enemies see it.
  n.ni += zcore::random(3, 6);
  if (n.ni < 1 || n.ni > path_db.node_count(n.pi, n.spi)) return false;
  if (!self->pos) self->pos.emplace();
  *self->pos = path_db.node_pos(n.pi, n.spi, n.ni);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (self->lifespan) self->lifespan->ts = store->tick_ts;
  co_await utils::y_animation_play(self, std::string("raise"), std::nullopt, store->tick_ts, 1);
  while (true) {
    if (is_dead(self) || expired(store, self)) {
      if (self->health) self->health->hp = 0;
      co_await script_utils::y_soldier_death(store, self);
      bullet_parts::remove_self(store, self);
      co_return;
    }
    if (is_stunned(self)) {
      utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
      co_await zcore::yield();
      continue;
    }
    script_utils::AttackStatus r =
        co_await script_utils::y_soldier_melee_block_and_attacks(store, self);
    if (!r.interrupted && r.status == A_NO_TARGET && self->nav_path) {
      March m = co_await y_march(store, self);
      if (m == March::Ended) co_return;
    }
    co_await zcore::yield();
  }
}

}  // namespace soldier_sand_warrior

}  // namespace scripts

namespace game_scripts {

void register_heroes_alric() {
  using namespace scripts;
  family_scripts::add("hero_alric", {.get_info = &hero_alric::get_info,
                                     .level_up = &hero_alric::level_up,
                                     .insert = &hero_alric::insert,
                                     .update = &hero_alric::update});
  family_scripts::add("soldier_sand_warrior", {.get_info = &soldier_sand_warrior::get_info,
                                               .insert = &soldier_sand_warrior::insert,
                                               .update = &soldier_sand_warrior::update});
}

}  // namespace game_scripts
