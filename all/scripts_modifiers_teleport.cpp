// Modifiers that move or replace an enemy: the teleport along its path and the polymorph.
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "all/components/abilities.h"
#include "all/components/all.h"
#include "all/components/mod_state.h"
#include "all/components/teleport_mod.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_modifiers.h"
#include "all/scripts_modifiers_parts.h"
#include "all/signals.h"
#include "all/spatial_index.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_damage.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"

namespace scripts {

namespace {

using namespace mod_parts;  // NOLINT: the shared routines of these scripts
using utils::in_store;
using utils::is_dead;

// The target's position, raised by the unit's mod_offset when the modifier asks for it. The result
// is a copy, so an effect placed there does not follow the target.
Point at_mod_offset(const Entity* self, const Entity& t) {
  Point p = utils::pos_of(&t);
  if (self->modifier->use_mod_offset && t.unit) {
    p = Point{p.x + t.unit->mod_offset.x, p.y + t.unit->mod_offset.y};
  }
  return p;
}

}  // namespace

namespace mod_teleport {

namespace {

// The teleport's span is a hold of its own on the target, so whatever else changed the target's
// bans meanwhile (an invisibility that began or ended during the jump) stays as it is.
std::string hold_name(const Entity* self) {
  // The id keeps the holds apart: two teleports on one target have different names, and neither
  // can release the other's.
  return fmt::sprintf("teleport %d", self->id);
}

void give_bans_back(Entity* self, Store* store, const char* what) {
  EntityPtr t = target_of(store, self);
  if (!t) return;
  log().debug("%s (%s) %s", self->template_name, self->id, what);
  script_utils::hold_pop(t.get(), hold_name(self));
}

// The node offset for this target: random between the bounds when both are set, else the
// bosses' own or the plain one.
int node_offset(const Entity* self, const Entity& t) {
  const TeleportMod& tm = *self->get<TeleportMod>();
  if (tm.nodes_offset_min && tm.nodes_offset_max) {
    // The increment moves both bounds by the same amount, so the spread stays equal: bounds of -20
    // and -10 with an increment of -5 at level 2 become -30 and -20.
    const int inc = tm.nodes_offset_inc.value_or(0) * self->modifier->level;
    const int lo = *tm.nodes_offset_min + inc, hi = *tm.nodes_offset_max + inc;
    // The +1 makes the upper bound reachable: between -30 and -20 there are 11 results. The lower
    // bound must not exceed the upper one.
    return lo + static_cast<int>(std::floor(zcore::random() * (hi - lo + 1)));
  }
  const bool boss = t.vis && (t.vis->flags & F_BOSS);
  // A boss without an offset of its own falls through to the plain one; with neither set the
  // target keeps its node.
  if (boss && tm.boss_nodes_offset) return *tm.boss_nodes_offset;
  return tm.nodes_offset.value_or(0);
}

// Moves the target's place on the paths; back past the start of a path it entered through a
// connection, it goes back onto that path.
void move_along(const Entity* self, Entity& t) {
  NavPath& nav = *t.nav_path;
  const TeleportMod& tm = *self->get<TeleportMod>();
  if (tm.jump_connection) {
    // Remembers the path being left, so a later jump backwards can return to it.
    if (!nav.prev_pis) nav.prev_pis.emplace();
    nav.prev_pis->push_back(nav.pi);
    nav.pi = path_db.get_next_pi(nav.pi).value_or(nav.pi);
    nav.ni = 1;
    return;
  }
  int ni = nav.ni + node_offset(self, t);
  // Nodes count from 1, so a result below 1 lies before the path's start. From node 5 an offset of
  // -12 gives -7; on a previous path ending at node 80 that is node 73. Only one path is stepped
  // back.
  if (ni < 1 && nav.prev_pis && !nav.prev_pis->empty()) {
    nav.pi = nav.prev_pis->back();
    nav.prev_pis->pop_back();
    ni = path_db.get_end_node(nav.pi) + ni;
  }
  const int limit = self->nodeslimit.value_or(0);
  const int a = limit, b = path_db.get_end_node(nav.pi) - limit;
  // Keeps the target nodeslimit nodes away from both ends: a limit of 10 on a path of 80 allows 10
  // to 70. On a path of 12 the bounds would be 10 and 2, and clamp needs them in order, hence the
  // min and max.
  nav.ni = std::clamp(ni, std::min(a, b), std::max(a, b));
}

}  // namespace

// Acting at the queuing, a tick before the insertion, so nothing takes the target meanwhile.
void queue(Entity* self, Store* store, bool insertion) {
  if (!insertion) {
    give_bans_back(self, store, "queue/removal");
    return;
  }
  EntityPtr t = target_of(store, self);
  if (!t) return;
  log().debug("%s (%s) queue/insertion", self->template_name, self->id);
  // The visibility test is made here and only here; insert looks for the hold instead, so a target
  // refused now is refused there too.
  if (t->vis && passes_vis(*t, *self)) {
    script_utils::hold_push(t.get(), hold_name(self), script_utils::Shield{.bans = F_ALL});
  }
}

void dequeue(Entity* self, Store* store, bool insertion) {
  if (insertion) give_bans_back(self, store, "dequeue/insertion");
}

// Takes only a target that still carries the hold from the queuing, then strengthens the hold and
// stuns the target. The stun is matched by the one lowered in remove.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  const TeleportMod* tm = self->get<TeleportMod>();
  if (!t || !t->health || is_dead(t) || !tm || !script_utils::is_held(t.get(), hold_name(self))) {
    return false;
  }
  if (tm->max_times_applied && t->enemy) {
    auto it = t->enemy->counts.find("mod_teleport");
    // The count is raised in update, so a refused teleport uses none up. With a maximum of 2,
    // counts of 0 and 1 pass and 2 is refused.
    if (it != t->enemy->counts.end() && it->second >= *tm->max_times_applied) return false;
  }
  // Without a following path there is nowhere to jump to.
  if (tm->jump_connection && !(t->nav_path && path_db.get_next_pi(t->nav_path->pi))) return false;
  // The hold from the queuing carried only the bans; from here on the target ignores damage as
  // well.
  script_utils::hold_push(t.get(), hold_name(self),
                          script_utils::Shield{.bans = F_ALL, .ignore_damage = true});
  script_utils::stun_inc(t.get());
  return true;
}

// Runs the jump in order: start effect, hiding, the move itself, end effect, showing. The hold and
// the stun last through all of it and are released by the removal hooks, not here.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t || !t->health || is_dead(t)) {
    remove_self(store, self);
    co_return;
  }
  // A copy, so the settings stay the same across the waits.
  const TeleportMod tm = *self->get<TeleportMod>();
  if (tm.max_times_applied && t->enemy) t->enemy->counts["mod_teleport"] += 1;
  if (tm.fx_start) place_fx(store, *tm.fx_start, at_mod_offset(self, *t), t.get());
  bool ignored = co_await utils::y_wait(store, tm.delay_start.value_or(0));

  // Units fighting the target are released before it disappears, or they would stay tied to one
  // that is away.
  utils::unblock_all(store, *t);
  hide_target(store, self, *t);
  ignored = co_await utils::y_wait(store, tm.hold_time.value_or(0));
  // A forced waypoint belongs to the place being left and would pull the target back towards it.
  if (t->motion) t->motion->forced_waypoint.reset();

  // A target without a path is hidden and shown again where it stands.
  if (t->nav_path) {
    move_along(self, *t);
    if (!t->pos) t->pos.emplace();
    *t->pos = path_db.node_pos(t->nav_path->pi, t->nav_path->spi, t->nav_path->ni);
    spatial_index::jumped(store);
  }
  // Placed after the move, so this effect appears at the arrival point.
  if (tm.fx_end) place_fx(store, *tm.fx_end, at_mod_offset(self, *t), t.get());
  ignored = co_await utils::y_wait(store, tm.delay_end.value_or(0));
  (void)ignored;

  show_target(store, self, *t, false);
  if (t->nav_path) {
    // The old heading belongs to the place it left, so the target is turned towards the next node
    // on its path; a node straight along positive y gives an angle of pi / 2.
    PathDb::NodeStep next = path_db.next_entity_node(*t, store->tick_length);
    if (next.node && t->heading) {
      const Point p = utils::pos_of(t);
      t->heading->angle = std::atan2(next.node->y - p.y, next.node->x - p.x);
    }
  }
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  remove_self(store, self);
}

bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  if (!t) return true;
  // Removed from outside while the target was away: it comes back where it is.
  give_back(store, self, t.get());
  script_utils::hold_pop(t.get(), hold_name(self));
  script_utils::stun_dec(t.get());
  return true;
}

}  // namespace mod_teleport

namespace mod_polymorph {

namespace {

// The replacement walks at the target's speed without the slows and hastes on it.
double unmodified_speed(const Store* store, const Entity& t) {
  double speed = t.motion ? t.motion->max_speed.value() : 0;
  // Each active haste or slow is divided out: 60 under factors 0.5 and 1.5 is 45, and 45 / 1.5 /
  // 0.5 is 60 again.
  auto [any, mods] = utils::has_modifier_types(store, t, {MOD_TYPE_FAST, MOD_TYPE_SLOW});
  for (const EntityPtr& m : mods) {
    if (m->modifier->type == MOD_TYPE_FAST && m->fast) speed /= m->fast->factor;
    if (m->modifier->type == MOD_TYPE_SLOW && m->slow) speed /= m->slow->factor;
  }
  return speed;
}

}  // namespace

// Acts while being inserted and then refuses, so the modifier never stays in the store.
bool insert(Entity* self, Store* store, MainScript*) {
  // Kills the target by queued damage and queues a replacement at the same place. The target is
  // still whole while its values are copied below.
  EntityPtr t = target_of(store, self);
  if (!t || (t->vis && (t->vis->bans & F_POLYMORPH)) || !self->polymorph) return false;
  const Polymorph& p = *self->polymorph;
  int gold = 0;
  if (p.transfer_gold_factor && t->enemy) {
    gold = t->enemy->gold;
    // The gold is taken off the target before it dies, so it is not paid for the old unit and
    // again for the replacement.
    t->enemy->gold = 0;
  }
  if (EntityPtr d = entity_db.create_entity("damage")) {
    if (!d->damage) d->damage.emplace();
    d->damage->damage_type = DAMAGE_EAT | DAMAGE_NO_LIFESTEAL;
    d->damage->source_id = self->id;
    d->damage->target_id = t->id;
    d->damage->pop = p.pop;
    script_utils::queue_damage(store, d);
  }
  // Closes the dying target to other effects; a second polymorph arriving before the damage lands
  // is refused by the ban test above.
  if (t->vis) t->vis->bans = F_ALL;
  if (p.hit_fx_sizes) {
    if (const std::string* name = by_size(p.hit_fx_sizes, *t)) {
      // The name was already chosen by size, so no target is passed and the effect keeps its own
      // sprite name and scale.
      if (EntityPtr fx = place_fx(store, *name, at_mod_offset(self, *t), nullptr)) {
        if (Sprite* s = utils::first_sprite(fx.get())) s->draw_order = 2;
      }
    }
  }
  auto it = p.custom_entity_names.find(t->template_name);
  // With neither an own entry nor a default, nothing replaces the target, but it is still eaten.
  if (it == p.custom_entity_names.end()) it = p.custom_entity_names.find("default");
  EntityPtr r = it != p.custom_entity_names.end() ? entity_db.create_entity(it->second) : nullptr;
  if (r) {
    if (!r->pos) r->pos.emplace();
    *r->pos = utils::pos_of(t);
    // A copy of the path state, so the replacement walks on from the same node.
    if (t->nav_path) r->nav_path = *t->nav_path;
    if (p.transfer_lives_cost_factor && r->enemy && t->enemy) {
      r->enemy->lives_cost =
          PerDifficulty(std::floor(t->enemy->lives_cost.value() * *p.transfer_lives_cost_factor));
    }
    if (p.transfer_gold_factor && r->enemy) {
      // Rounded down: 25 gold with a factor of 0.5 becomes 12.
      r->enemy->gold = static_cast<int>(std::floor(gold * *p.transfer_gold_factor));
    }
    if (p.transfer_health_factor && r->health && t->health) {
      const Health& h = *t->health;
      r->health->hp_max = PerDifficulty(std::floor(h.hp_max.value() * *p.transfer_health_factor));
      // Wounds carry over: 90 of 200 with a factor of 0.5 becomes 45 of 100. Health that is not
      // set counts as full.
      r->health->hp = std::floor(h.hp.value_or(h.hp_max.value()) * *p.transfer_health_factor);
    }
    if (p.transfer_speed_factor && r->motion) {
      r->motion->max_speed = PerDifficulty(unmodified_speed(store, *t) * *p.transfer_speed_factor);
    }
    script_utils::queue_insert(store, r);
  }
  signals::emit(SGN_MOD_APPLIED, handle_of(store, self), t);
  return false;
}

}  // namespace mod_polymorph

}  // namespace scripts

namespace family_scripts {

// The polymorph registers insert alone: it always refuses its own insertion, so there is nothing
// to update or remove later.
void register_modifiers_teleport() {
  using namespace scripts;
  add("mod_teleport", {.insert = &mod_teleport::insert,
                       .update = &mod_teleport::update,
                       .remove = &mod_teleport::remove,
                       .queue = &mod_teleport::queue,
                       .dequeue = &mod_teleport::dequeue});
  add("mod_polymorph", {.insert = &mod_polymorph::insert});
}

}  // namespace family_scripts
