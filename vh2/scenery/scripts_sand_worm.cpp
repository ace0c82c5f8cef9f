#include "vh2/scenery/scripts_sand_worm.h"

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "vh2/game_scripts.h"

VH_REFLECT(SandWorm, SAND_WORM_FIELDS)

namespace vh2_scripts {

void register_sand_worm_components(EntityDb& db) {
  game_scripts::own_component<SandWorm>(db, "sand_worm");
}

}  // namespace vh2_scripts

namespace scripts::sand_worm {

namespace {

using utils::pos_of;

// A unit the bite may take: alive or not, with vis that passes the bite's test (never a flier,
// never one that refuses to be eaten), not already leaving the battle.
bool edible(const Entity& e, const Attack& bite) {
  return e.vis && !e.pending_removal &&
         utils::vis_pass(e.vis->flags, e.vis->bans, bite.vis_flags, bite.vis_bans);
}

bool living_soldier(const Entity& e, const Attack& bite) {
  return e.soldier && utils::is_alive(&e) && edible(e, bite);
}

bool fighting(const Entity& e) {
  return e.soldier && e.soldier->target_id.has_value();
}

bool near_road(const Entity& e) {
  const zcore::Point p = pos_of(&e);
  return path_db.valid_node_nearby(p.x, p.y);
}

// The fighting soldiers within the bite's reach of `e`, `e` left out.
int crowd_around(const Store* store, const Entity& e, const Attack& bite) {
  const zcore::Point at = pos_of(&e);
  const double range = bite.max_range.value_or(0);
  int n = 0;
  for (const auto& [id, other] : store->entities) {
    if (other.get() == &e || !fighting(*other) || !living_soldier(*other, bite)) continue;
    if (utils::is_inside_ellipse(pos_of(other), at, range)) ++n;
  }
  return n;
}

// Mercenaries are never the target of a blind pick: only a fight of theirs draws the worm.
bool spared_when_idle(const Entity& e) {
  return e.template_name == "soldier_djinn" || e.template_name == "soldier_legionnaire";
}

void play_once(Entity* self, Store* store, const std::string& name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), 1);
}

void set_hidden(Entity* self, bool hidden) {
  if (Sprite* s = utils::first_sprite(self)) s->hidden = hidden;
}

// Everyone on the spot goes down with the worm: the living are eaten (unless immune), the bodies
// already lying there vanish.
void swallow(Store* store, Entity* self, const Attack& bite, zcore::Point spot) {
  const double range = bite.max_range.value_or(0);
  for (const auto& [id, e] : store->entities) {
    if ((!e->soldier && !e->enemy) || !edible(*e, bite)) continue;
    if (!utils::is_inside_ellipse(pos_of(e), spot, range)) continue;
    if (!utils::is_alive(e.get())) {
      if (Sprite* s = utils::first_sprite(e.get())) s->hidden = true;
      continue;
    }
    script_utils::queue_damage(store, script_utils::create_attack_damage(bite, e->id, self->id));
  }
}

}  // namespace

EntityPtr pick_target(const Store* store, const Attack& bite) {
  EntityPtr best;
  int best_count = -1;
  std::vector<EntityPtr> idle;
  for (const auto& [id, e] : store->entities) {
    if (!living_soldier(*e, bite) || !near_road(*e)) continue;
    if (fighting(*e)) {
      const int n = crowd_around(store, *e, bite);
      if (n > best_count) {
        best = e;
        best_count = n;
      }
    } else if (!spared_when_idle(*e)) {
      idle.push_back(e);
    }
  }
  if (best) return best;
  // With no fight near a road, any soldier near one (all of them idle, then) but a mercenary.
  if (idle.empty()) return nullptr;
  return idle[static_cast<size_t>(zcore::random(static_cast<int>(idle.size())) - 1)];
}

std::optional<zcore::Point> strike_point(const Entity& target) {
  const zcore::Point p = pos_of(&target);
  const std::vector<PathDb::NearestNode> nodes = path_db.nearest_nodes(p.x, p.y);
  if (nodes.empty()) return std::nullopt;
  return path_db.node_pos(nodes.front().pi, 1, nodes.front().ni);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<SandWorm>() || !self->pos) co_return;
  const Attack bite = self->get<SandWorm>()->area_attack;
  const double half_cycle = bite.cooldown.value_or(0) / 2;
  set_hidden(self, true);
  while (true) {
    co_await utils::y_wait(store, half_cycle);
    // Searches every half cycle until someone stands near a road.
    std::optional<zcore::Point> spot;
    while (!spot) {
      co_await utils::y_wait(store, half_cycle);
      if (EntityPtr target = pick_target(store, bite)) spot = strike_point(*target);
    }
    EntityPtr warning = script_utils::insert_sprite(store, "fx_sand_worm_incoming", *spot);
    sound_db.queue("SpecialWormDirtSound");
    co_await utils::y_wait(store, bite.hit_time.value_or(0));
    sound_db.stop("SpecialWormDirtSound");
    if (warning) script_utils::queue_remove(store, warning);

    self->pos->x = spot->x;
    self->pos->y = spot->y;
    set_hidden(self, false);
    play_once(self, store, bite.animation.value_or("attack"));
    sound_db.queue("SpecialWormBite");
    swallow(store, self, bite, *spot);
    script_utils::insert_sprite(store, "fx_sand_worm_out", *spot);
    co_await utils::y_animation_wait(self);
    set_hidden(self, true);
  }
}

}  // namespace scripts::sand_worm

namespace game_scripts {

void register_sand_worm() {
  family_scripts::add("sand_worm", {.update = &scripts::sand_worm::update});
}

}  // namespace game_scripts
