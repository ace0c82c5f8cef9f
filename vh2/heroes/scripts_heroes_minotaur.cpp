// The minotaur and his maze:
//   "scripts.hero_minotaur.*"            get_info, level_up, insert, update;
//   "scripts.mod_minotaur_daedalus.*"    queue, dequeue, update: the enemy thrown back along
//                                        the path, held while it moves, then stunned.
// He blocks and strikes (now and then a blood axe), spins his axe at a crowd round him, roars
// to raise the damage of every tower on the field, charges a far enemy, hurting and stunning
// what he runs through, and throws the enemy nearest its goal back to a node beside him.
#include "vh2/heroes/scripts_heroes_minotaur.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_modifiers_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_alive;
using utils::is_dead;
using utils::pos_of;

// A whole number drawn between the bounds.
double draw(double lo, double hi) {
  // Both bounds are cut to whole numbers first: 10.9 and 14.2 draw from 10 to 14. Equal or
  // reversed bounds return the lower one without a draw.
  const int a = static_cast<int>(lo), b = static_cast<int>(hi);
  return b > a ? zcore::random(a, b) : a;
}

// Each call makes its own draw, so enemies struck by the same swing can take different damage.
void hit(Store* store, const Entity* self, const EntityPtr& e, uint32_t type, double lo,
         double hi) {
  script_utils::queue_damage(store, bullet_parts::new_damage(type, draw(lo, hi), e->id, self->id));
}

}  // namespace

namespace hero_minotaur {

namespace {

// Next hands the pass to the following skill in update(); Ended means this one has used it up.
enum class Pass { Next, Ended };

// Places in his list of timed attacks. level_up() fills the same places that the routines below
// read, so the order of that list must match.
constexpr int DOOMSPIN = 1, ROAR = 2, RUSH = 3, MAZE = 4;
// Held while he rushes: nothing targets or hurts him.
constexpr std::string_view RUSH_HOLD = "minotaur_rush";

// Does nothing for a skill he has not learned.
void gain(Entity* self, const std::string& key) {
  if (HeroSkill* s = hero_frame::learned(self, key))
    script_utils::hero_gain_xp_from_skill(self, *s);
}

// The axe spun at the enemies round him: only for `min_count` of them, and only those found
// before the wind-up are struck.
zcore::Co<Pass> y_doom_spin(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, DOOMSPIN);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  std::optional<utils::EntityList> found =
      utils::find_enemies_in_range(store->entities, pos_of(self), slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans);
  // A missing min_count asks for one enemy. Too few put the slot off by 0.2 seconds, so the search
  // is not repeated on each tick.
  if (!found || static_cast<int>(found->size()) < slot->min_count.value_or(1)) {
    script_utils::delay_attack(store, slot, 0.2);
    co_return Pass::Next;
  }
  hero_frame::start_skill_animation(store, self, *slot, pos_of(found->front()));
  bool broken = co_await script_utils::y_hero_wait(store, self, slot->hit_time.value_or(0));
  // A break in the wind-up comes before the cooldown and the experience, so it costs neither, and
  // the spin can be tried again on a later pass.
  if (broken) co_return Pass::Next;
  slot->ts = store->tick_ts;
  gain(self, "doomspin");
  for (const EntityPtr& e : *found) {
    // The list dates from before the wind-up, so an enemy that has since left the battle is
    // skipped. One that merely walked out of range is still struck.
    if (!script_utils::in_battle(store, e->id)) continue;
    hit(store, self, e, slot->damage_type.value_or(DAMAGE_PHYSICAL), slot->damage_min.value(),
        slot->damage_max.value());
  }
  co_await script_utils::y_hero_animation_wait(self);
  co_return Pass::Ended;
}

// Every tower on the field that may take a modifier, is not blocked and is not excluded.
std::vector<EntityPtr> roar_towers(const Store* store, const MinotaurRoar& roar) {
  // Goes through all entities with no test of distance. Exclusion is by the exact template name.
  std::vector<EntityPtr> out;
  for (const auto& [id, e] : store->entities) {
    if (!e->tower || !e->tower->can_be_mod || e->tower->blocked) continue;
    const auto& ex = roar.excluded_templates;
    if (std::find(ex.begin(), ex.end(), e->template_name) != ex.end()) continue;
    out.push_back(e);
  }
  return out;
}

// The roar: every eligible tower's damage raised for a while, wherever it stands.
zcore::Co<Pass> y_roar(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, ROAR);
  const MinotaurRoar* roar = self->get<MinotaurRoar>();
  if (!slot || !roar || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  // Chosen before the wind-up and used after it: a tower built meanwhile gets nothing from this
  // roar.
  const std::vector<EntityPtr> towers = roar_towers(store, *roar);
  if (towers.empty()) {
    script_utils::delay_attack(store, slot, 0.2);
    co_return Pass::Next;
  }
  hero_frame::start_skill_animation(store, self, *slot);
  bool broken = co_await script_utils::y_hero_wait(store, self, slot->shoot_time.value_or(0));
  if (broken) co_return Pass::Next;
  // Set only once the wind-up has held; a roar broken off earlier keeps its slot ready.
  slot->ts = store->tick_ts;
  gain(self, "roaroffury");
  EntityPtr fx = entity_db.create_entity(roar->shoot_fx);
  if (fx) {
    if (!fx->pos) fx->pos.emplace();
    *fx->pos = pos_of(self);
    const Sprite* own = utils::first_sprite(self);
    if (Sprite* s = utils::first_sprite(fx.get())) {
      // The effect takes his anchor and facing so that it lies exactly over his own sprite.
      if (own) {
        s->anchor = own->anchor;
        s->flip_x = own->flip_x;
      }
      s->ts = store->tick_ts;
    }
    script_utils::queue_insert(store, fx);
  }
  // The modifier is queued with no source, unlike the rush's stun, which names him.
  for (const EntityPtr& t : towers)
    bullet_parts::queue_mod(store, slot->mod.value_or(""), t->id, std::nullopt);
  // The effect is only hidden once his animation is over; this routine doesn't remove it.
  co_await script_utils::y_hero_animation_wait(self);
  if (fx)
    if (Sprite* s = utils::first_sprite(fx.get())) s->hidden = true;
  co_return Pass::Ended;
}

// Whether the enemy can be charged: far enough from its goal, on valid nodes now and when he
// would reach it, with ground he may stop on beside it and where it will be, and a straight
// line there over ground he may cross.
bool rush_target_ok(const Entity* self, const MinotaurRush& rush, Entity* e) {
  // The cheap tests come first and the search for a line over the ground last, since this runs for
  // one enemy after another.
  if (!e->heading || !e->nav_path || !self->nav_grid || !self->motion) return false;
  const NavPath& n = *e->nav_path;
  if (path_db.nodes_to_goal(n.pi, n.ni).first <= rush.nodes_limit) return false;
  const double d = bullet_parts::dist(pos_of(self), pos_of(e));
  // The travel time at rush speed: 300 away at a speed of 100 and a factor of 3 takes one second.
  // y_bull_rush() must therefore choose its target before it raises max_speed, or the factor would
  // count twice.
  const double t = d / (self->motion->max_speed.value() * rush.speed_factor);
  if (!path_db.is_node_valid(n.pi, n.ni)) return false;
  // The node it should have reached after that time has to exist too, or he would run to a place
  // past the path's end.
  if (!path_db.is_node_valid(n.pi, n.ni + path_db.predict_enemy_node_advance(*e, t))) return false;
  // Two places are tested: the spot beside the enemy as it stands now, and the enemy's predicted
  // position. Both must lie on ground where he may end a walk, which is a separate set from the
  // ground he may cross.
  std::optional<utils::SlotPosition> slot = utils::melee_slot_position(*self, *e, 1);
  const int dest = self->nav_grid->valid_terrains_dest;
  if (!slot || !grid_db.cell_is_only(slot->pos.x, slot->pos.y, dest)) return false;
  const Point predicted = path_db.predict_enemy_pos(*e, t);
  if (!grid_db.cell_is_only(predicted.x, predicted.y, dest)) return false;
  return grid_db.find_line_waypoints(pos_of(self), predicted, self->nav_grid->valid_terrains)
      .has_value();
}

// The run's hits of one tick: the enemies within reach not struck on this rush yet.
void rush_hits(Store* store, Entity* self, const Attack& slot, const MinotaurRush& rush,
               std::set<int>& struck) {
  // Measured from where he is on this tick, so the area of the hits moves along with him.
  std::optional<utils::EntityList> near = utils::find_enemies_in_range(
      store->entities, pos_of(self), 0, rush.stun_range, rush.stun_vis_flags, rush.stun_vis_bans);
  if (!near) return;
  for (const EntityPtr& e : *near) {
    // The insertion fails for an id already in the set, and that enemy is passed over. The set
    // lives for one rush, so the next rush can hit the same enemies again.
    if (!struck.insert(e->id).second) continue;
    // The rush's target is not left out here: it can take a run hit on the approach and the final
    // blow as well.
    hit(store, self, e, slot.damage_type.value_or(DAMAGE_PHYSICAL), rush.run_damage_min,
        rush.run_damage_max);
    bullet_parts::queue_mod(store, slot.mod.value_or(""), e->id, self->id);
  }
}

// The bull rush: a charge at a far enemy, each enemy on the way hurt and stunned once, the
// final blow on arrival unless the run broke off; he stays where it ended.
zcore::Co<Pass> y_bull_rush(Store* store, Entity* self, const EntityPtr& dust) {
  Attack* slot = hero_frame::timed_attack(self, RUSH);
  MinotaurRush* rush = self->get<MinotaurRush>();
  if (!slot || !rush || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  // A copy, so the factor that raises his speed is the same one that later divides it, whatever
  // happens to the fields during the waits.
  const MinotaurRush r = *rush;
  Entity* me = self;
  // The first enemy in range that passes rush_target_ok(). If there is none, the slot waits 0.2
  // seconds.
  EntityPtr target = utils::find_first_target(
      store->entities, pos_of(self), slot->min_range.value_or(0), slot->max_range.value_or(0),
      slot->vis_flags, slot->vis_bans,
      [me, &r](Entity* e, Point) { return e->enemy && rush_target_ok(me, r, e); });
  if (!target) {
    script_utils::delay_attack(store, slot, 0.2);
    co_return Pass::Next;
  }

  // He lets go of the enemy he is blocking before he runs off, or it would stay held by a hero who
  // is no longer there.
  utils::unblock_target(store, *self);
  if (self->health_bar) self->health_bar->hidden = true;
  // From here on no path returns early. The hidden bar, the hold and the raised speed are undone
  // at the end of the routine, so a failed run must break out of the loop and not return.
  script_utils::hold_push(self, RUSH_HOLD, script_utils::Shield{F_ALL, 0, true});
  self->motion->max_speed = self->motion->max_speed.value() * r.speed_factor;
  const std::vector<std::string> names = slot->animations.value_or(std::vector<std::string>{});
  // A list of animations that is missing or too short falls back on the given names.
  auto anim = [&names](size_t i, const char* fallback) {
    return i < names.size() ? names[i] : std::string(fallback);
  };
  const bool left = pos_of(target).x < pos_of(self).x;
  co_await utils::y_animation_play(self, anim(0, "rush_start"), left, store->tick_ts, 1, 1);
  if (dust && dust->particle_system) dust->particle_system->emit = true;
  EntityPtr cloud = bullet_parts::queue_mod(store, "mod_minotaur_dust", self->id, std::nullopt);
  if (slot->sound) sound_db.queue(*slot->sound);
  utils::animation_start(self, anim(1, "rush_loop"), left, store->tick_ts, utils::Loop(true), 1);

  std::set<int> struck;
  bool interrupted = false;
  // Worked out again on each tick, because the target keeps moving while he runs at it.
  auto slot_of = [self, &target] { return utils::melee_slot_position(*self, *target, 1); };
  std::optional<utils::SlotPosition> dest = slot_of();
  if (dest) utils::set_destination(self, dest->pos);
  // walk() gives true on arrival. The hits come before the yield, so enemies around the starting
  // point are struck on the first tick.
  while (dest && !utils::walk(self, store->tick_length)) {
    rush_hits(store, self, *slot, r, struck);
    co_await zcore::yield();
    dest = slot_of();
    // The run goes on only while there is a spot beside the target, the target is in battle, that
    // spot is ground he may stop on and the target's node is valid.
    const NavPath* n = target->nav_path ? &*target->nav_path : nullptr;
    // A target gone from the field (killed on the way, say) breaks the run off too.
    if (!dest || !script_utils::in_battle(store, target->id) ||
        !grid_db.cell_is_only(dest->pos.x, dest->pos.y, self->nav_grid->valid_terrains_dest) ||
        !n || !path_db.is_node_valid(n->pi, n->ni)) {
      script_utils::logger().debug("bullrush interrupted");
      // Keeps the final blow from landing further down; the enemies already run over keep their
      // damage and stun.
      interrupted = true;
      break;
    }
    utils::set_destination(self, dest->pos);
    if (Sprite* s = utils::first_sprite(self)) s->flip_x = dest->pos.x < pos_of(self).x;
  }

  // He stays where the rush ended, unless the player has given him a new point meanwhile.
  if (self->nav_rally && !self->nav_rally->new_) {
    // Centre and position move together, so his post is now here and he is not drawn back to the
    // old one.
    self->nav_rally->center = pos_of(self);
    self->nav_rally->pos = pos_of(self);
  }
  // Replaces the last point of the chase, which he would otherwise still have as his destination.
  if (self->motion) utils::set_destination(self, pos_of(self));
  // The cloud belongs to this rush and is removed. The dust is only switched off, since the next
  // rush uses it again.
  if (cloud) script_utils::queue_remove(store, cloud);
  if (dust && dust->particle_system) dust->particle_system->emit = false;
  utils::animation_start(self, anim(2, "rush_end"), pos_of(target).x < pos_of(self).x,
                         store->tick_ts, utils::Loop(false), 1);
  // The blow falls five frames into the closing animation.
  bool waited = co_await utils::y_wait(store, 5.0 / FPS);
  (void)waited;
  if (!interrupted && script_utils::in_battle(store, target->id)) {
    hit(store, self, target, slot->damage_type.value_or(DAMAGE_PHYSICAL), slot->damage_min.value(),
        slot->damage_max.value());
    // The stun's flags and bans are matched against the target's in both directions. A target
    // without vis has nothing to forbid it.
    const bool may_stun = !target->vis || (!(target->vis->flags & r.stun_vis_bans) &&
                                           !(target->vis->bans & r.stun_vis_flags));
    if (is_alive(target) && target->health && target->health->hp.value_or(0) > 0 && may_stun)
      bullet_parts::queue_mod(store, slot->mod.value_or(""), target->id, self->id);
  }
  if (self->health_bar) self->health_bar->hidden = false;
  // Must use the same key as the hold_push() above, and on every rush, or he would stay out of
  // reach for good.
  script_utils::hold_pop(self, RUSH_HOLD);
  // Undoes the multiplication at the start: 100 became 300 at a factor of 3 and is 100 again.
  self->motion->max_speed = self->motion->max_speed.value() / r.speed_factor;
  // The cooldown counts from the end of the run, and an interrupted rush costs it too.
  slot->ts = store->tick_ts;
  gain(self, "bullrush");
  co_await utils::y_animation_wait(self);
  co_return Pass::Ended;
}

// Where the maze sends its enemy: his nearest exit-free node moved back along the path, near
// him, valid, far enough from the defend point and on walkable ground.
std::optional<PathDb::NearestNode> maze_destination(const Entity* self, const MinotaurMaze& m) {
  const Point at = pos_of(self);
  std::vector<PathDb::NearestNode> nodes =
      path_db.nearest_nodes(at.x, at.y, nullptr, {1, 2, 3}, true, NF_NO_EXIT);
  if (nodes.empty()) return std::nullopt;
  // Only the nearest node is considered. If the shifted node fails one of the tests below, no
  // other is tried and the maze waits.
  PathDb::NearestNode n = nodes.front();
  // Node 60 with an offset of -6 becomes 54. The tests below look at this shifted node, not at the
  // one nearest to him.
  n.ni += m.node_offset;
  const Point p = path_db.node_pos(n.pi, n.spi, n.ni);
  // The node must lie within his melee range, so the enemy reappears where he can reach it.
  // Without melee the range is 0.
  const double range = self->melee ? self->melee->range.value_or(0) : 0;
  if (!utils::is_inside_ellipse(p, at, range)) return std::nullopt;
  if (!path_db.is_node_valid(n.pi, n.ni)) return std::nullopt;
  if (path_db.nodes_to_defend_point(n.pi, n.ni) < m.nodes_limit) return std::nullopt;
  // One forbidden terrain bit is enough to refuse the place. Where no grid is loaded the test is
  // skipped.
  if (grid_db.has_grid() && (grid_db.cell_type(p.x, p.y).value & m.invalid_terrains))
    return std::nullopt;
  return n;
}

// The Daedalus maze: the enemy nearest its goal, far from him, loses its modifiers and is
// thrown back to the node beside him.
zcore::Co<Pass> y_maze(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, MAZE);
  const MinotaurMaze* maze = self->get<MinotaurMaze>();
  if (!slot || !maze || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  // The destination comes first, because the choice of the enemy depends on the terrain of the
  // path it will land on.
  std::optional<PathDb::NearestNode> dest = maze_destination(self, *maze);
  if (!dest) {
    script_utils::delay_attack(store, slot, 0.2);
    co_return Pass::Next;
  }
  // The enemy must be able to walk on every kind of terrain of the destination's path, cliffs
  // aside. If the path has two kinds and the enemy can use only one of them, it is not taken,
  // since it would be put on a path it cannot follow.
  const int terrains = path_db.path_terrain_types(dest->pi) & ~TERRAIN_CLIFF;
  std::optional<utils::ForemostFound> found = utils::find_foremost_enemy(
      store->entities, pos_of(self), slot->min_range.value_or(0), slot->max_range.value_or(0),
      std::nullopt, slot->vis_flags, slot->vis_bans, [terrains](Entity* e, Point) {
        return e->enemy && (e->enemy->valid_terrains & terrains) == terrains;
      });
  if (!found || !found->foremost) {
    script_utils::delay_attack(store, slot, 0.2);
    co_return Pass::Next;
  }
  const EntityPtr target = found->foremost;
  // Done before the maze's own modifier is queued, so that one is not swept away with the old
  // ones.
  script_utils::remove_modifiers(store, target.get());
  if (EntityPtr m = entity_db.create_entity(slot->mod.value_or("")); m && m->modifier) {
    m->modifier->target_id = target->id;
    m->modifier->source_id = self->id;
    // The modifier carries the destination with it. The throw itself is done by its update(),
    // which works on its own while he finishes his animation.
    if (MinotaurMazeDest* d = m->get<MinotaurMazeDest>()) {
      d->dest_pi = dest->pi;
      d->dest_spi = dest->spi;
      d->dest_ni = dest->ni;
    }
    script_utils::queue_insert(store, m);
  }
  // There is no wind-up to interrupt here: the modifier is already queued when the animation
  // starts, so the cooldown and the experience follow at once.
  hero_frame::start_skill_animation(store, self, *slot, pos_of(target));
  slot->ts = store->tick_ts;
  gain(self, "daedalusmaze");
  co_await utils::y_animation_wait(self);
  co_return Pass::Ended;
}

// The dust that follows him and emits only while he rushes; it lasts the whole battle.
EntityPtr dust_of(Store* store, Entity* self) {
  // Gives null when the template or its particle system is missing; y_bull_rush() checks for that
  // before each use.
  EntityPtr ps = entity_db.create_entity("ps_minotaur_bullrush");
  if (!ps || !ps->particle_system) return nullptr;
  ps->particle_system->track_id = self->id;
  ps->particle_system->emit = false;
  if (!ps->pos) ps->pos.emplace();
  *ps->pos = pos_of(self);
  script_utils::queue_insert(store, ps);
  return ps;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

// The blood axe is worked out at every level, because it is a multiple of that level's melee
// damage. The other skills are written on the initial call only.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {1});
  if (HeroSkill* s = hero_frame::learned(self, "bloodaxe");
      s && self->melee && self->melee->attacks.size() >= 2) {
    Attack& axe = self->melee->attacks[1];
    // The factor applies to both ends: melee damage of 20 to 30 at 2.5 gives the axe 50 to 75. It
    // is taken from the level's values and not from the slot, so repeated calls don't multiply it
    // again.
    const double f = hero_frame::skill_value(*s, "damage_factor");
    axe.disabled = false;
    axe.damage_min = hero_frame::level_value(self, "melee_damage_min").value_or(0) * f;
    axe.damage_max = hero_frame::level_value(self, "melee_damage_max").value_or(0) * f;
  }
  if (initial) {
    // Finds the template of the modifier a slot applies. Durations and bonuses are written there,
    // so modifiers created afterwards carry them.
    auto mod_template = [](const Attack* a) {
      return a ? entity_db.get_template(a->mod.value_or("")) : nullptr;
    };
    // Two kinds of damage are set: the slot's own for the final blow, and the run's for those he
    // passes through.
    if (HeroSkill* s = hero_frame::learned(self, "bullrush")) {
      if (Attack* a = hero_frame::timed_attack(self, RUSH)) {
        a->disabled = false;
        a->damage_min = hero_frame::skill_value(*s, "damage_min");
        a->damage_max = hero_frame::skill_value(*s, "damage_max");
        if (MinotaurRush* r = self->get<MinotaurRush>()) {
          r->run_damage_min = hero_frame::skill_value(*s, "run_damage_min");
          r->run_damage_max = hero_frame::skill_value(*s, "run_damage_max");
        }
        if (EntityPtr t = mod_template(a); t && t->modifier)
          t->modifier->duration = hero_frame::skill_value(*s, "duration");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "daedalusmaze")) {
      if (Attack* a = hero_frame::timed_attack(self, MAZE)) {
        a->disabled = false;
        if (EntityPtr t = mod_template(a); t && t->modifier)
          t->modifier->duration = hero_frame::skill_value(*s, "duration");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "roaroffury")) {
      if (Attack* a = hero_frame::timed_attack(self, ROAR)) {
        a->disabled = false;
        // The roar's modifier keeps its bonus in a PriestBlessing component; without one, nothing
        // is set.
        if (EntityPtr t = mod_template(a))
          if (PriestBlessing* b = t->get<PriestBlessing>())
            b->extra_damage = hero_frame::skill_value(*s, "extra_damage");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "doomspin")) {
      if (Attack* a = hero_frame::timed_attack(self, DOOMSPIN)) {
        a->disabled = false;
        a->damage_min = hero_frame::skill_value(*s, "damage_min");
        a->damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
  }
  // After the new stats are in place, so that he is healed to the new maximum.
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return hero_frame::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Created once, before the loop, and handed to each rush.
  const EntityPtr dust = dust_of(store, self);
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      // The order is a priority: a skill is tried only when those before it gave Next, and the
      // ordinary attacks come when none of the four was used.
      Pass p = co_await y_doom_spin(store, self);
      if (p == Pass::Next) p = co_await y_roar(store, self);
      if (p == Pass::Next) p = co_await y_bull_rush(store, self, dust);
      if (p == Pass::Next) p = co_await y_maze(store, self);
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, false);
    }
    // A pass in which nothing waited still gives way here, or the loop would never let the game go
    // on.
    co_await zcore::yield();
  }
}

}  // namespace hero_minotaur

// ---- the maze -------------------------------------------------------------------------------

namespace mod_minotaur_daedalus {

namespace {

using mod_parts::state_of;
using mod_parts::target_of;

// Gives the enemy back what the maze still holds: its bans and damage, its sprites and bar,
// and takes the ghost away; the stun is lifted. Once, whoever ends the maze.
void release(Entity* self, Store* store) {
  ModState& st = state_of(self);
  if (st.ended) return;
  // Set before anything is given back. Both queue() and dequeue() can lead here, and update()
  // reads the flag after its waits to learn that it must not touch the enemy any more.
  st.ended = true;
  EntityPtr t = target_of(store, self);
  if (t) {
    // The counterpart of stun_inc() in queue(): the count must go down exactly once for each time
    // it went up.
    script_utils::stun_dec(t.get());
    script_utils::hold_pop(t.get(), MAZE_HOLD);
    mod_parts::give_back(store, self, t.get());
  }
  // A ghost is left here only when the maze ends before update() has removed it itself.
  if (st.still_copy && script_utils::in_battle(store, st.still_copy->id))
    script_utils::queue_remove(store, st.still_copy);
  st.still_copy.reset();
}

void decal(Store* store, Point at) {
  if (EntityPtr d = script_utils::insert_sprite(store, "decal_minotaur_daedalus", at))
    if (d->tween) d->tween->ts = store->tick_ts;
}

}  // namespace

// With insertion false the modifier is on its way out, and the enemy gets everything back.
void queue(Entity* self, Store* store, bool insertion) {
  if (!insertion) {
    release(self, store);
    return;
  }
  EntityPtr t = target_of(store, self);
  if (!t) return;
  // The hold and the stun are taken as soon as the modifier is queued, not when its update()
  // starts, so the enemy is already held in between.
  script_utils::hold_push(t.get(), MAZE_HOLD, script_utils::Shield{F_ALL, 0, true});
  script_utils::stun_inc(t.get());
  Sprite* s = utils::first_sprite(self);
  if (!s) return;
  if (const std::string* n = mod_parts::by_size(s->size_names, *t)) s->name = *n;
  const Modifier& m = *self->modifier;
  // An offset listed for this enemy's template goes before the unit's general one. If neither
  // applies, the sprite keeps its own.
  if (std::optional<Point> o = mod_parts::named_point(m.custom_offsets, t->template_name)) {
    s->offset = *o;
  } else if (m.use_mod_offset && t->unit) {
    s->offset = t->unit->mod_offset;
  }
}

// Undoes what queue() took for an insertion. A removal took nothing, so there is nothing to undo.
void dequeue(Entity* self, Store* store, bool insertion) {
  if (insertion) release(self, store);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EntityPtr t = target_of(store, self);
  const MinotaurMazeDest* dest = self->get<MinotaurMazeDest>();
  // Without a target, a destination or a position there is nothing to throw, and the modifier goes
  // at once.
  if (!t || !dest || !t->pos) {
    mod_parts::remove_self(store, self);
    co_return;
  }
  // Copied before the waits, so the steps below don't depend on the component.
  const MinotaurMazeDest to = *dest;
  mod_parts::follow(self, *t);
  decal(store, pos_of(t));
  // The throw goes in steps of half a second: the decal alone, then the ghost in the enemy's
  // place, then the ghost at the destination, then the enemy itself.
  bool waited = co_await utils::y_wait(store, 0.5);
  (void)waited;

  EntityPtr ghost = entity_db.create_entity("daedalus_enemy_decal");
  if (ghost) {
    if (t->render) ghost->render = t->render;
    if (!ghost->pos) ghost->pos.emplace();
    *ghost->pos = pos_of(t);
    if (ghost->tween) ghost->tween->ts = store->tick_ts;
    // Kept in the state so that release() can remove the ghost if the maze ends early.
    state_of(self).still_copy = ghost;
    script_utils::queue_insert(store, ghost);
  }
  // One tick lets the ghost appear before the enemy is hidden, so that there is no moment with
  // neither to be seen.
  co_await zcore::yield();
  // If release() ran during that tick, hiding the enemy now would leave it unseen, since release()
  // does its work only once.
  if (!state_of(self).ended) mod_parts::hide_target(store, self, *t);
  waited = co_await utils::y_wait(store, 0.5);

  // Once the maze has ended the enemy is free again and must not be moved.
  if (state_of(self).ended) co_return;
  // The path node changes together with the position below. With only the position changed, the
  // enemy would still count as being at its old node and walk on from there.
  if (t->nav_path) {
    t->nav_path->pi = to.dest_pi;
    t->nav_path->spi = to.dest_spi;
    t->nav_path->ni = to.dest_ni;
  }
  *t->pos = path_db.node_pos(to.dest_pi, to.dest_spi, to.dest_ni);
  // Its old destination lies near the place it was taken from; left alone, it would head back
  // there.
  if (t->motion) utils::set_destination(t.get(), *t->pos);
  if (ghost) {
    *ghost->pos = *t->pos;
    if (ghost->tween) {
      // The ghost's fade runs backwards from now on, this time at the destination.
      ghost->tween->reverse = true;
      ghost->tween->ts = store->tick_ts;
    }
  }
  decal(store, *t->pos);
  waited = co_await utils::y_wait(store, 0.5);
  (void)waited;

  if (state_of(self).ended) co_return;
  // The ghost goes and its pointer is cleared in the state, so that release() doesn't remove it a
  // second time.
  if (ghost && script_utils::in_battle(store, ghost->id)) script_utils::queue_remove(store, ghost);
  state_of(self).still_copy.reset();
  // The enemy is shown first and only then loses its protection, so it cannot be hurt while
  // unseen.
  mod_parts::show_target(store, self, *t, true);
  script_utils::hold_pop(t.get(), MAZE_HOLD);

  if (Sprite* s = utils::first_sprite(self)) {
    s->hidden = false;
    s->flip_x = mod_parts::flipped(*t);
    s->ts = store->tick_ts;
  }
  // The duration counts from the reappearance and not from the throw: at 2 seconds the stun ends
  // about 3.5 seconds after this routine began.
  self->modifier->ts = store->tick_ts;
  // Ends early when the enemy dies or leaves the battle. The stun still holds up to here and is
  // lifted by release().
  while (!zframe::time_reached(store->tick_ts - self->modifier->ts, mod_parts::duration_of(self)) &&
         is_alive(t) && script_utils::in_battle(store, t->id)) {
    co_await zcore::yield();
  }
  mod_parts::remove_self(store, self);
}

}  // namespace mod_minotaur_daedalus

}  // namespace scripts

VH_REFLECT(MinotaurRush, MINOTAUR_RUSH_FIELDS)
VH_REFLECT(MinotaurMaze, MINOTAUR_MAZE_FIELDS)
VH_REFLECT(MinotaurRoar, MINOTAUR_ROAR_FIELDS)
VH_REFLECT(MinotaurMazeDest, MINOTAUR_MAZE_DEST_FIELDS)

namespace vh2_scripts {

// These names tie the minotaur's four own sets of fields to the templates, which get<>() then
// reads in the scripts above.
void register_minotaur_components(EntityDb& db) {
  game_scripts::own_component<MinotaurRush>(db, "minotaur_rush");
  game_scripts::own_component<MinotaurMaze>(db, "minotaur_maze");
  game_scripts::own_component<MinotaurRoar>(db, "minotaur_roar");
  game_scripts::own_component<MinotaurMazeDest>(db, "minotaur_maze_dest");
}

}  // namespace vh2_scripts

namespace game_scripts {

void register_heroes_minotaur() {
  using namespace scripts;
  family_scripts::add("hero_minotaur", {.get_info = &hero_minotaur::get_info,
                                        .level_up = &hero_minotaur::level_up,
                                        .insert = &hero_minotaur::insert,
                                        .update = &hero_minotaur::update});
  // The maze has no insert handler: its hold on the enemy is taken in queue() and given back
  // through queue() or dequeue().
  family_scripts::add("mod_minotaur_daedalus", {.update = &mod_minotaur_daedalus::update,
                                                .queue = &mod_minotaur_daedalus::queue,
                                                .dequeue = &mod_minotaur_daedalus::dequeue});
}

}  // namespace game_scripts
