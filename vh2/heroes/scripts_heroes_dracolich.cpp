// The dracolich and its bones and plague:
//   "scripts.hero_dracolich.*"            get_info, level_up, insert, update;
//   "scripts.mod_dracolich_disease.remove"  the disease passed on by an enemy that died of it;
//   "scripts.dracolich_spine.update"      a bone spine bursting from the road;
//   "scripts.dracolich_plague_carrier.*"  insert, update: a plague spirit flying along a path.
// The dracolich flies, never blocks and never fights in melee; its fireball is the dragon's
// (scripts.fireball_dragon). Each tick it waits out death and respawn, flies to a new rally
// point, takes a pending level, then tries the golem, the spine rain, the nova, the plague and
// the fireball in this order. A stun holds back only the fireball's wind-up.
#include "vh2/heroes/scripts_heroes_dracolich.h"

#include <algorithm>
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
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/templates_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"
#include "vh2/heroes/scripts_heroes_dragon.h"

// Runs a flying hero as one coroutine that tries its skills in turn, and drives the spines,
// spirits and disease those skills send out. A cast settles its target first, waits through the
// wind-up, then queues entities that carry their own delay and source id and act alone from there.
// level_up writes skill values into shared templates, so it must run before the entities meant to
// have them are created. The hero's id travels with the disease, so a spread from enemy to enemy
// still earns him experience.
VH_REFLECT(DracolichHero, DRACOLICH_FIELDS)
VH_REFLECT(DracolichSpawn, DRACOLICH_SPAWN_FIELDS)
VH_REFLECT(DracolichDisease, DRACOLICH_DISEASE_FIELDS)

namespace vh2_scripts {

// The three names are the component keys that tie template data to the structs reflected above;
// the scripts below fetch them with get<> and mostly cope with a null result.
void register_dracolich_components(EntityDb& db) {
  game_scripts::own_component<DracolichHero>(db, "dracolich");
  game_scripts::own_component<DracolichSpawn>(db, "dracolich_spawn");
  game_scripts::own_component<DracolichDisease>(db, "dracolich_disease");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_dead;
using utils::pos_of;

// The hold that keeps the dracolich unharmed from the nova's start until it has re-formed.
constexpr std::string_view NOVA_HOLD = "dracolich_nova";

// A spine or a spirit waits this long (uniform, in ticks of the game's 30 a second) after the
// one before it.
double spawn_gap() {
  // Callers add the gaps up, so the delays grow along a volley: the first entity waits 0, the
  // tenth waits nine gaps, between 0.3 and 0.9 seconds.
  return utils::frandom(1.0 / FPS, 3.0 / FPS);
}

// The nearest node of path `pi`'s centre line to the point (any node, valid or not).
std::optional<PathDb::NearestNode> nearest_on_path(int pi, Point p) {
  const std::vector<int> only{pi};
  const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(p.x, p.y, &only, {1}, false);
  if (near.empty()) return std::nullopt;
  return near.front();
}

// A random whole number in lo..hi.
int roll(int lo, int hi) {
  return zcore::random(lo, hi);
}

// The disease (or any modifier) on the enemy, from `source` with `xp_dest` as the receiver of
// its spread's experience.
void infect(Store* store, const std::string& mod, int target_id, int source_id,
            std::optional<int> xp_dest) {
  // A modifier without the disease component is still queued; it just has nowhere to keep the
  // receiver. The null test covers a modifier that could not be made.
  EntityPtr m = bullet_parts::queue_mod(store, mod, target_id, source_id);
  if (DracolichDisease* d = m ? m->get<DracolichDisease>() : nullptr) d->xp_dest_id = xp_dest;
}

// A damage record of a whole number between the bounds.
void hurt(Store* store, uint32_t type, double lo, double hi, int target_id, int source_id) {
  // The bounds lose their fractions before the draw, so 10.8 to 20.9 draws from 10 to 20.
  const double v = zcore::random(static_cast<int>(lo), static_cast<int>(hi));
  script_utils::queue_damage(store, bullet_parts::new_damage(type, v, target_id, source_id));
}

}  // namespace

namespace hero_dracolich {

namespace {

// Next means the skill was not used and the pass may try the following one. Ended means a cast ran
// to its end, which took many ticks, so the pass stops and the loop starts again from death, rally
// and level.
enum class Pass { Next, Ended };

// The skeleton's glow at the start of the golem and the spine rain.
void glow(Store* store, Entity* self) {
  EntityPtr fx =
      script_utils::insert_sprite(store, "fx_dracolich_skeleton_glow", pos_of(self),
                                  hero_frame::flipped(self));
  // The glow takes the hero's own vertical anchor so that the two pictures line up; with either
  // sprite missing it keeps its template's anchor.
  const Sprite* mine = utils::first_sprite(self);
  if (Sprite* s = fx ? utils::first_sprite(fx.get()) : nullptr; s && mine) {
    s->anchor.y = mine->anchor.y;
  }
}

// Plays the slot's animation (facing as given), waits its spawn time whatever happens.
zcore::Co<void> y_cast(Store* store, Entity* self, const Attack& slot, std::optional<bool> left) {
  if (slot.sound) sound_db.queue(*slot.sound);
  utils::animation_start(self, slot.animation.value_or("idle"), left, store->tick_ts,
                         utils::Loop(false));
  // Without a spawn time the wait is 0 and the caller goes on at once. The animation is still
  // playing when this returns; y_finish waits for the rest of it.
  co_await utils::y_wait(store, slot.spawn_time.value_or(0));
}

// The skill's end: the animation to its end, the cooldown from now, the skill's experience.
zcore::Co<void> y_finish(Store* store, Entity* self, Attack* slot, const char* skill) {
  // The cooldown is stamped after the animation, so the time spent casting is not counted toward
  // it. The skill is looked up again here because some slots are used without holding a pointer to
  // it.
  co_await utils::y_animation_wait(self);
  slot->ts = store->tick_ts;
  if (HeroSkill* s = hero_frame::learned(self, skill)) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
}

// The bone golem: on the predicted node of a random enemy in reach, else on a random valid
// land node near the hero.
zcore::Co<Pass> y_golem(Store* store, Entity* self) {
  // Slot numbers are fixed across this code: 1 golem, 2 spines, 3 nova, 4 plague. level_up enables
  // the same numbers, so a change of order must be made in both places.
  Attack* slot = hero_frame::timed_attack(self, 1);
  const DracolichHero* d = self->get<DracolichHero>();
  if (!slot || !d || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  const double lo = slot->min_range.value_or(0), hi = slot->max_range.value_or(0);
  const double ahead = slot->spawn_time.value_or(0);
  // Tests where the enemy will be when the cast's wind-up ends, not where it is now. That node
  // must be valid for a rally point and its cell must be land and nothing else, since the golem is
  // to stand there.
  const utils::TargetFilter standable = [ahead](Entity* e, Point) {
    const NavPath& n = *e->nav_path;
    const Point v = e->motion ? e->motion->speed : Point{};
    const int ni = path_db.predict_enemy_node_advance(n.pi, n.ni, v, ahead);
    const Point p = path_db.node_pos(n.pi, n.spi, ni);
    return path_db.is_node_valid(n.pi, ni, NF_RALLY) && grid_db.cell_is_only(p.x, p.y, TERRAIN_LAND);
  };
  std::optional<Point> spot;
  // The search for an enemy reaches farther than the slot's range by golem_search_factor; the
  // fallback below keeps to the plain range.
  if (EntityPtr e = utils::find_random_enemy(store->entities, at, lo, hi * d->golem_search_factor,
                                             slot->vis_flags, slot->vis_bans, standable)) {
    const NavPath& n = *e->nav_path;
    const Point v = e->motion ? e->motion->speed : Point{};
    // The same prediction as in the filter, with the same inputs and in the same tick, so the spot
    // is the one that passed. It is settled before the cast and does not follow the enemy
    // afterwards.
    spot = path_db.node_pos(n.pi, n.spi, path_db.predict_enemy_node_advance(n.pi, n.ni, v, ahead));
  } else {
    const std::vector<Point> free =
        path_db.get_all_valid_pos(at.x, at.y, lo, hi, TERRAIN_LAND, {}, NF_RALLY);
    // The roll counts from 1, so 1 is taken off for the index: five free nodes give 0 to 4. The
    // test for an empty list must come first, as there would be nothing to draw from.
    if (!free.empty()) spot = free[static_cast<size_t>(roll(1, static_cast<int>(free.size())) - 1)];
  }
  if (!spot) {
    // With no spot the slot is put off by the retry time, which spares the search on each tick,
    // and the other skills get their turn.
    script_utils::delay_attack(store, slot, d->retry);
    co_return Pass::Next;
  }
  co_await y_cast(store, self, *slot, std::nullopt);
  glow(store, self);
  if (EntityPtr g = entity_db.create_entity(slot->entity.value_or(""))) {
    if (!g->pos) g->pos.emplace();
    *g->pos = *spot;
    // The rally point and its centre move along with the position, so the golem's post is the
    // place where it appears and not one left from its template.
    if (g->nav_rally) {
      g->nav_rally->pos = *spot;
      g->nav_rally->center = *spot;
    }
    if (Sprite* s = utils::first_sprite(g.get())) s->flip_x = zcore::random() < 0.5;
    script_utils::queue_insert(store, g);
  }
  co_await y_finish(store, self, slot, "bonegolem");
  co_return Pass::Ended;
}

// The spine rain: spines two nodes apart along a random enemy's path, each on another line.
zcore::Co<Pass> y_spines(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 2);
  HeroSkill* skill = hero_frame::learned(self, "spinerain");
  const DracolichHero* d = self->get<DracolichHero>();
  // The skill itself is needed here, not just its enabled slot, because the number of spines is
  // read from it after the cast.
  if (!slot || !skill || !d || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  EntityPtr e = utils::find_random_enemy(store->entities, at, slot->min_range.value_or(0),
                                         slot->max_range.value_or(0), slot->vis_flags,
                                         slot->vis_bans);
  std::optional<PathDb::NearestNode> mine = e ? nearest_on_path(e->nav_path->pi, at) : std::nullopt;
  if (!e || !mine) {
    script_utils::delay_attack(store, slot, d->retry);
    co_return Pass::Next;
  }
  // Path, line, node and facing are copied before the wait, because the enemy may walk on or die
  // during the wind-up. The spines follow where it stood when chosen.
  const int pi = e->nav_path->pi;
  int spi = e->nav_path->spi;
  const int ni = e->nav_path->ni;
  const bool left = pos_of(e).x < at.x;
  co_await y_cast(store, self, *slot, left);
  glow(store, self);
  // The row runs away from the hero along the path. With the hero nearest node 60 and the enemy at
  // 40, the step is -2 and the row starts at 46: 46, 44, 42, 40 and on. With the enemy at 70 it
  // starts right there: 70, 72, 74.
  const int step = ni < mine->ni ? -2 : 2;
  const int last = path_db.node_count(pi);
  int node = std::clamp(step < 0 ? ni + 6 : ni, 1, last);
  double delay = 0;
  for (int i = 1; i <= static_cast<int>(hero_frame::skill_value(*skill, "count")); ++i) {
    EntityPtr s = entity_db.create_entity(slot->entity.value_or(""));
    if (!s) break;
    // Nodes count from 1 to last. A row that runs past an end of the path is held at the end node,
    // so its remaining spines burst there, on changing lines.
    if (!s->pos) s->pos.emplace();
    *s->pos = path_db.node_pos(pi, spi, std::clamp(node, 1, last));
    if (Sprite* sp = utils::first_sprite(s.get())) {
      // The number 1 to 3 is added to the prefix to choose one of three looks, as in
      // "dracolich_spine2".
      sp->prefix = sp->prefix.value_or("dracolich_spine") + std::to_string(roll(1, 3));
      sp->flip_x = !left;
    }
    if (DracolichSpawn* w = s->get<DracolichSpawn>()) w->delay = delay;
    // The spine hands this id on as the receiver of experience when it infects an enemy.
    if (s->bullet) s->bullet->source_id = self->id;
    script_utils::queue_insert(store, s);
    delay += spawn_gap();
    node += step;
    // Adding 1 or 2 and wrapping by 3 cannot give the same line again, so neighbouring spines
    // never share one.
    spi = km::zmod(spi + roll(1, 2), 3);
  }
  co_await y_finish(store, self, slot, "spinerain");
  co_return Pass::Ended;
}

// The disease nova: the hero bursts among three or more enemies, vanishes and re-forms,
// unharmed all along.
zcore::Co<void> y_nova(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 3);
  const DracolichHero* d = self->get<DracolichHero>();
  if (!slot || !d || !hero_frame::ready(store, *slot)) co_return;
  const Point at = pos_of(self);
  std::optional<utils::EntityList> near =
      utils::find_enemies_in_range(store->entities, at, slot->min_range.value_or(0),
                                   slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans);
  // The number needed comes from the slot's min_count, or 1 if unset. A search that returns no
  // list counts as too few.
  if (!near || static_cast<int>(near->size()) < slot->min_count.value_or(1)) {
    script_utils::delay_attack(store, slot, d->retry);
    co_return;
  }
  // The victims are settled here, before the wind-up. An enemy that walks out of range meanwhile
  // is still hit, and one that walks in is not; those dead or gone by the hit are skipped below.
  const utils::EntityList caught = *near;
  if (self->health_bar) self->health_bar->hidden = true;
  // Must be matched by the hold_pop near the end. An early return added between the two would
  // leave the hero shielded and his health bar hidden.
  script_utils::hold_push(self, NOVA_HOLD, script_utils::Shield{0, 0, true});
  utils::animation_start(self, slot->animation.value_or("nova"), std::nullopt, store->tick_ts,
                         utils::Loop(false));
  if (slot->sound) {
    sound::SoundOptions o;
    o.delay = 10.0 / FPS;
    sound_db.queue(*slot->sound, o);
  }
  co_await utils::y_wait(store, slot->hit_time.value_or(0));
  for (const EntityPtr& e : caught) {
    if (is_dead(e) || !script_utils::in_battle(store, e->id)) continue;
    hurt(store, slot->damage_type.value_or(DAMAGE_TRUE), slot->damage_min.value(),
         slot->damage_max.value(), e->id, self->id);
    if (slot->mod) infect(store, *slot->mod, e->id, self->id, self->id);
  }
  const Point c = pos_of(self);
  for (int i = 1; i <= 6; ++i) {
    // Six clouds 60 degrees apart, each sliding from 10 to 35 units out in 20 ticks. The first, at
    // 60 degrees, goes from about (5, 8.7) to (17.5, 30.3).
    const double a = 2 * km::pi * i / 6;
    const Point dir{std::cos(a), std::sin(a)};
    EntityPtr cloud = entity_db.create_entity("fx_dracolich_nova_cloud");
    if (!cloud) break;
    if (!cloud->pos) cloud->pos.emplace();
    *cloud->pos = c;
    // The slide is written into the second tween property, so a cloud with fewer than two is left
    // as its template has it.
    if (cloud->tween && cloud->tween->props.size() >= 2) {
      cloud->tween->ts = store->tick_ts;
      cloud->tween->props[1].keys = {templates::key(0, dir * 10), templates::key(20.0 / FPS, dir * 35)};
    }
    script_utils::queue_insert(store, cloud);
  }
  script_utils::insert_sprite(store, "fx_dracolich_nova_explosion", c);
  script_utils::insert_sprite(store, "fx_dracolich_nova_decal", c);
  // The burst animation has to end before the sprite is hidden, and the sprite must be shown again
  // before "respawn" plays, or the re-forming would not be seen.
  co_await utils::y_animation_wait(self);
  utils::sprites_hide(self, 1, 1);
  co_await utils::y_wait(store, d->respawn_delay);
  utils::sprites_show(self, 1, 1);
  sound_db.queue(d->respawn_sound);
  co_await utils::y_animation_play(self, std::string("respawn"), std::nullopt, store->tick_ts, 1);
  if (self->health_bar && !is_dead(self)) self->health_bar->hidden = false;
  script_utils::hold_pop(self, NOVA_HOLD);
  // The cooldown starts only once he has re-formed, so the time spent vanished comes on top of it.
  slot->ts = store->tick_ts;
  if (HeroSkill* s = hero_frame::learned(self, "diseasenova")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
}

// The plague: spirits fly along the path of the foremost enemy on land 10 to 50 nodes on.
zcore::Co<Pass> y_plague(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 4);
  const DracolichHero* d = self->get<DracolichHero>();
  if (!slot || !d || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point at = pos_of(self);
  std::optional<std::vector<utils::EnemyOnPath>> found = utils::find_enemies_in_paths(
      store->entities, at, d->range_nodes_min, d->range_nodes_max, 30, slot->vis_flags,
      slot->vis_bans);
  EntityPtr e;
  // Takes the first enemy in the list's order that stands on land; no list and an empty one both
  // end in a retry.
  for (const utils::EnemyOnPath& c : found.value_or(std::vector<utils::EnemyOnPath>{})) {
    const Point p = pos_of(c.enemy);
    if (grid_db.cell_is(p.x, p.y, TERRAIN_LAND)) {
      e = c.enemy;
      break;
    }
  }
  std::optional<PathDb::NearestNode> mine = e ? nearest_on_path(e->nav_path->pi, at) : std::nullopt;
  if (!e || !mine) {
    script_utils::delay_attack(store, slot, d->retry);
    co_return Pass::Next;
  }
  const int dir = e->nav_path->ni < mine->ni ? -1 : 1;
  // The spirits' first node lies a little ahead on the enemy's side. With the hero's node 100,
  // range_nodes_min 10 and direction -1, the roll of 10 to 15 gives 85 to 90. The clamp keeps it
  // on the path near either end, which the spirit's insert demands.
  const int start = std::clamp(
      mine->ni + dir * roll(d->range_nodes_min, d->range_nodes_min + 5), 1,
      path_db.node_count(mine->pi));
  const bool left = path_db.node_pos(mine->pi, 1, start).x < at.x;
  co_await y_cast(store, self, *slot, left);
  Point off = d->spawn_offset;
  // The offset is written for a hero facing right and is mirrored when he faces left.
  if (left) off.x = -off.x;
  double delay = 0;
  for (int i = 1; i <= slot->count.value_or(0); ++i) {
    EntityPtr s = entity_db.create_entity(slot->entity.value_or(""));
    if (!s) break;
    if (!s->pos) s->pos.emplace();
    *s->pos = pos_of(self) + off;
    if (!s->nav_path) s->nav_path.emplace();
    // The spirits appear at the hero but are given a node on the path, and update flies them there
    // first. They share the start node and direction; the line is drawn for each.
    s->nav_path->pi = mine->pi;
    s->nav_path->spi = roll(1, 3);
    s->nav_path->ni = start;
    s->nav_path->dir = dir;
    if (DracolichSpawn* w = s->get<DracolichSpawn>()) w->delay = delay;
    if (s->aura) s->aura->source_id = self->id;
    script_utils::queue_insert(store, s);
    delay += spawn_gap();
  }
  co_await y_finish(store, self, slot, "plaguecarrier");
  co_return Pass::Ended;
}

}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info_of_bullet(e, "fireball_dracolich");
}

// The level's stats, fireball damage and disease damage are set on each call, the skill values
// only on the initial one. Many go into templates, so they reach entities created later, not those
// already in battle.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {});
  hero_frame::apply_ranged_damage(self, "fireball_dracolich");
  if (auto v = hero_frame::level_value(self, "disease_damage")) {
    if (EntityPtr t = entity_db.get_template("mod_dracolich_disease"); t && t->dps) {
      // Equal bounds make the disease's damage a fixed amount for the level.
      t->dps->damage_min = *v;
      t->dps->damage_max = *v;
    }
  }
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "spinerain")) {
      if (Attack* a = hero_frame::timed_attack(self, 2)) a->disabled = false;
      if (EntityPtr t = entity_db.get_template("dracolich_spine"); t && t->bullet) {
        t->bullet->damage_min = hero_frame::skill_value(*s, "damage_min");
        t->bullet->damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "bonegolem")) {
      if (Attack* a = hero_frame::timed_attack(self, 1)) a->disabled = false;
      if (EntityPtr t = entity_db.get_template("soldier_dracolich_golem")) {
        if (t->health) t->health->hp_max = hero_frame::skill_value(*s, "hp_max");
        if (t->reinforcement) t->reinforcement->duration = hero_frame::skill_value(*s, "duration");
        if (t->melee && !t->melee->attacks.empty()) {
          t->melee->attacks.front().damage_min = hero_frame::skill_value(*s, "damage_min");
          t->melee->attacks.front().damage_max = hero_frame::skill_value(*s, "damage_max");
        }
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "plaguecarrier")) {
      if (Attack* a = hero_frame::timed_attack(self, 4)) {
        a->disabled = false;
        a->count = static_cast<int>(hero_frame::skill_value(*s, "count"));
      }
      if (EntityPtr t = entity_db.get_template("dracolich_plague_carrier"); t && t->aura) {
        t->aura->duration = hero_frame::skill_value(*s, "duration");
      }
      // Learning the plague also makes spines and fireballs carry the disease. The assignment
      // replaces any modifier list these templates had.
      for (const char* name : {"dracolich_spine", "fireball_dracolich"}) {
        if (EntityPtr t = entity_db.get_template(name); t && t->bullet) {
          t->bullet->mod = std::vector<std::string>{"mod_dracolich_disease"};
        }
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "diseasenova")) {
      if (Attack* a = hero_frame::timed_attack(self, 3)) {
        a->disabled = false;
        a->damage_min = hero_frame::skill_value(*s, "damage_min");
        a->damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "unstabledisease")) {
      if (EntityPtr t = entity_db.get_template("mod_dracolich_disease")) {
        if (DracolichDisease* m = t->get<DracolichDisease>()) {
          m->spread_damage = hero_frame::skill_value(*s, "spread_damage");
          // The disease's remove script spreads nothing until this flag is set, so without the
          // skill the disease ends with its victim.
          m->spread_active = true;
        }
      }
    }
  }
  // Comes last, after the level's stats are in place.
  hero_frame::heal_fully(self);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "respawn");
  while (true) {
    if (is_dead(self)) co_await script_utils::y_hero_death_and_respawn(store, self);
    // A loop and not a single test, because a new rally point may be given while he is still
    // flying to the last one.
    while (self->nav_rally && self->nav_rally->new_) {
      bool died = co_await script_utils::y_hero_new_rally(store, self);
      if (died) break;
    }
    co_await hero_frame::y_level_up(store, self);
    Pass p = co_await y_golem(store, self);
    if (p == Pass::Next) p = co_await y_spines(store, self);
    if (p == Pass::Next) {
      // The nova reports no result, so the plague is tried in the same pass whether or not the
      // nova went off.
      co_await y_nova(store, self);
      p = co_await y_plague(store, self);
    }
    if (p == Pass::Next) {
      bool shot = co_await hero_dragon::y_ranged_attacks(store, self);
      if (shot) p = Pass::Ended;
    }
    // Idling and regeneration happen only in a pass where the golem, spines, plague and fireball
    // were all passed over.
    if (p == Pass::Next) {
      script_utils::soldier_idle(store, self);
      script_utils::soldier_regen(store, self);
    }
    // Each pass must give control back once, or a pass with nothing to do would loop forever
    // within one tick.
    co_await zcore::yield();
  }
}

}  // namespace hero_dracolich

// ---- the disease ----------------------------------------------------------------------------

namespace mod_dracolich_disease {

// Returns true on every path; the work is the spread on the way out. It needs the target still to
// be found in battle and dead, so a disease that merely runs out spreads nothing.
bool remove(Entity* self, Store* store, MainScript*) {
  const DracolichDisease* d = self->get<DracolichDisease>();
  if (!d || !d->spread_active || !self->modifier || !self->dps) return true;
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (!target || !is_dead(target) || !target->health) return true;
  // An enemy that was eaten passes nothing on.
  if (target->health->last_damage_types & DAMAGE_EAT) return true;
  const Point at = pos_of(target);
  const std::optional<int> xp_dest = d->xp_dest_id;
  EntityPtr hero = script_utils::in_battle(store, xp_dest);
  HeroSkill* skill = hero && hero->hero ? hero_frame::learned(hero.get(), "unstabledisease")
                                        : nullptr;
  const utils::EntityList near =
      utils::find_enemies_in_range(store->entities, at, 0, d->spread_radius,
                                   self->modifier->vis_flags, self->modifier->vis_bans)
          .value_or(utils::EntityList{});
  for (const EntityPtr& e : near) {
    // The dead carrier is left out. The others get the same modifier by its template name with the
    // same receiver, so if they die of it the spread can go on and still credit the hero.
    if (e == target) continue;
    infect(store, self->template_name, e->id, self->modifier->source_id.value_or(self->id),
           xp_dest);
    script_utils::queue_damage(
        store, bullet_parts::new_damage(self->dps->damage_type, d->spread_damage, e->id, self->id));
    // Experience is given once for each enemy infected, and only while the hero is in battle and
    // has the skill.
    if (skill) script_utils::hero_gain_xp_from_skill(hero.get(), *skill);
  }
  Point fx = at;
  if (self->modifier->use_mod_offset && target->unit) fx = fx + target->unit->mod_offset;
  script_utils::insert_sprite(store, d->spread_fx, fx);
  return true;
}

}  // namespace mod_dracolich_disease

// ---- the spine ------------------------------------------------------------------------------

namespace dracolich_spine {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const DracolichSpawn* w = self->get<DracolichSpawn>();
  if (w && w->delay > 0) {
    utils::sprites_hide(self);
    co_await utils::y_wait(store, w->delay);
    utils::sprites_show(self);
  }
  // Taken after the delay, so the spine's duration runs from its burst and not from its insertion.
  const double start = store->tick_ts;
  bullet_parts::place(*self, pos_of(self) + Point{static_cast<double>(roll(-4, 4)),
                                                  static_cast<double>(roll(-5, 5))});
  // Played here because the spine was inserted earlier and stayed hidden; a sound at insertion
  // would come before the burst.
  if (self->sound_events) bullet_parts::play(self->sound_events->more["delayed_insert"]);
  utils::animation_start(self, "start", std::nullopt, store->tick_ts, utils::Loop(false), 1);
  if (self->tween) self->tween->ts = store->tick_ts;
  const Bullet& b = *self->bullet;
  co_await utils::y_wait(store, w ? w->hit_time : 0);
  // Enemies are sought at the moment of the strike, around the shifted position, so one that has
  // left the spot is missed.
  const utils::EntityList hit =
      utils::find_enemies_in_range(store->entities, pos_of(self), 0, b.damage_radius,
                                   b.damage_flags, b.damage_bans)
          .value_or(utils::EntityList{});
  for (const EntityPtr& e : hit) {
    hurt(store, b.damage_type, b.damage_min.value(), b.damage_max.value(), e->id, self->id);
    if (b.mod) {
      for (const std::string& m : *b.mod) infect(store, m, e->id, self->id, b.source_id);
    }
  }
  // Counts from the burst, so the hit time is part of the duration: with a hit at 0.3 and a
  // duration of 2, about 1.7 seconds are left to wait.
  while (!zframe::time_reached(store->tick_ts - start, w ? w->duration : 0)) {
    co_await zcore::yield();
  }
  co_await utils::y_animation_play(self, std::string("end"), std::nullopt, store->tick_ts, 1, 1);
  script_utils::remove_self(store, self);
}

}  // namespace dracolich_spine

// ---- the plague spirit ----------------------------------------------------------------------

namespace dracolich_plague_carrier {

namespace {

// Being this near counts as arrival. The spirit flies at a steady speed and turns only so fast, so
// with an exact match it could circle a node without ever touching it.
constexpr double kArrival = 25;
// Radians a second: 270 degrees, or 9 degrees in a tick of a thirtieth of a second.
constexpr double kTurnRate = 1.5 * km::pi;
constexpr double kRaise = 20;

Point destination(const NavPath& n) {
  return path_db.node_pos(n.pi, n.spi, n.ni) + Point{0, kRaise};
}

}  // namespace

// Refuses a spirit whose path or node is out of range. Both count from 1, and update relies on
// this when it looks up nodes.
bool insert(Entity* self, Store*, MainScript*) {
  if (!self->nav_path || !self->aura) return false;
  const NavPath& n = *self->nav_path;
  return n.pi >= 1 && n.pi <= path_db.count() && n.ni >= 1 && n.ni <= path_db.node_count(n.pi);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->nav_path || !self->aura || !self->motion) co_return;
  Aura& a = *self->aura;
  NavPath& n = *self->nav_path;
  const DracolichSpawn* w = self->get<DracolichSpawn>();
  // Taken before the spawn delay, so the delay uses up part of the lifetime: a spirit with 5
  // seconds that waits 0.5 flies for about 4.5 before it fades.
  const double start = store->tick_ts;
  double duration = a.duration;
  if (w) {
    // The lifetime is shortened in a local copy and the speed raised by a whole number, so spirits
    // from one cast drift apart.
    duration -= utils::frandom(0, w->duration_var);
    self->motion->max_speed = self->motion->max_speed.value() + roll(0, static_cast<int>(w->max_speed_var));
  }
  const int last = path_db.node_count(n.pi);
  Point dest = destination(n);
  Point heading = bullet_parts::unit(dest - pos_of(self));
  if (w && w->delay > 0) {
    utils::sprites_hide(self, 1, 1);
    co_await utils::y_wait(store, w->delay);
    utils::sprites_show(self, 1, 1);
  }
  EntityPtr trail = entity_db.create_entity("ps_dracolich_plague");
  if (trail && trail->particle_system) {
    trail->particle_system->track_id = self->id;
    script_utils::queue_insert(store, trail);
  }
  // Ids of the enemies already hit. A spirit harms each enemy at most once in its life, however
  // often it passes over.
  std::vector<int> hit;
  std::optional<double> last_hit;
  bool fading = false;
  while (true) {
    // Runs once, guarded by the flag. With a tween the spirit goes on flying and hitting while it
    // fades; without one it is removed here. The trail just stops emitting.
    if (!fading && zframe::time_exceeded(store->tick_ts - start, duration)) {
      fading = true;
      if (self->tween) {
        self->tween->disabled = false;
        self->tween->ts = store->tick_ts;
      } else {
        script_utils::remove_self(store, self);
      }
      if (trail && trail->particle_system) {
        trail->particle_system->emit = false;
        trail->particle_system->source_lifetime = 0;
      }
    }
    const Point at = pos_of(self);
    if (bullet_parts::dist(at, dest) < kArrival) {
      n.ni += n.dir * roll(6, 11);
      // Reaching an end of the path zeroes the duration, so the fade starts on the next pass. With
      // 120 nodes, node 115 and a roll of 8 give 123: the duration becomes 0 and the node is held
      // at 120.
      if (n.ni <= 1 || n.ni >= last) duration = 0;
      n.ni = std::clamp(n.ni, 1, last);
      n.spi = km::zmod(n.spi + roll(1, 2), 3);
      dest = destination(n);
    }
    // Turn toward the destination the shorter way, at most the turn rate.
    const double want = std::atan2(dest.y - at.y, dest.x - at.x);
    const double now = std::atan2(heading.y, heading.x);
    // The remainder brings the difference into -180 to 180 degrees. From -170 to 170 the plain
    // difference is 340, which becomes -20; the clamp then allows -9 in a tick of a thirtieth,
    // giving -179.
    double turn = std::remainder(want - now, 2 * km::pi);
    const double most = kTurnRate * store->tick_length;
    turn = std::clamp(turn, -most, most);
    heading = Point{std::cos(now + turn), std::sin(now + turn)};
    const double speed = self->motion->max_speed.value();
    const double step = speed * store->tick_length;
    bullet_parts::place(*self, at + heading * step);
    self->motion->speed = heading * speed;
    if (Sprite* s = utils::first_sprite(self)) s->r = now + turn;
    // An unset last_hit makes the first pass search at once; later searches wait for the aura's
    // cycle time.
    if (!last_hit || zframe::time_exceeded(store->tick_ts - *last_hit, a.cycle_time)) {
      last_hit = store->tick_ts;
      const utils::EntityList near =
          utils::find_enemies_in_range(store->entities, pos_of(self), 0, a.radius, a.vis_flags,
                                       a.vis_bans)
              .value_or(utils::EntityList{});
      for (const EntityPtr& e : near) {
        if (std::find(hit.begin(), hit.end(), e->id) != hit.end()) continue;
        hit.push_back(e->id);
        hurt(store, a.damage_type.value_or(DAMAGE_TRUE), a.damage_min.value(),
             a.damage_max.value(), e->id, self->id);
        // The spirit is the source, but the aura's source, set by the hero at the cast, is the
        // receiver of experience.
        if (a.mod) infect(store, *a.mod, e->id, self->id, a.source_id);
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace dracolich_plague_carrier

}  // namespace scripts

namespace game_scripts {

// Binds the functions to the family names that templates use. The hero's insert is the shared one
// from hero_frame; the disease has only a remove, and the spine only an update.
void register_heroes_dracolich() {
  using namespace scripts;
  family_scripts::add("hero_dracolich", {.get_info = &hero_dracolich::get_info,
                                         .level_up = &hero_dracolich::level_up,
                                         .insert = &hero_frame::insert,
                                         .update = &hero_dracolich::update});
  family_scripts::add("mod_dracolich_disease", {.remove = &mod_dracolich_disease::remove});
  family_scripts::add("dracolich_spine", {.update = &dracolich_spine::update});
  family_scripts::add("dracolich_plague_carrier", {.insert = &dracolich_plague_carrier::insert,
                                                   .update = &dracolich_plague_carrier::update});
}

}  // namespace game_scripts
