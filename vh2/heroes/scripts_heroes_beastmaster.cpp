// The beastmaster and his animals:
//   "scripts.hero_beastmaster.*"                get_info, level_up, insert, update;
//   "scripts.beastmaster_boar.*"                get_info, insert, update;
//   "scripts.beastmaster_rhino.*"               insert, update;
//   "scripts.beastmaster_falcon.*"              get_info, update;
//   "scripts.aura_beastmaster_regeneration.*"   update.
// He fights in melee with a bleeding lash, keeps a pack of boars that fight as soldiers and
// follow his rally points, a falcon that dives at enemies near it, and calls rhinos that run up
// the enemies' path trampling each enemy once; his regeneration heals him a little every moment.
#include "vh2/heroes/scripts_heroes_beastmaster.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

// Keeps the beastmaster, his animals and his healing aura running as coroutines that share three
// components. The pack on the hero lists his boars and falcons with their limits, the pet
// component on a boar or falcon points back by owner id, and the run component holds a rhino's
// timing and hits. Skill values flow from level_up into his attack slots and into the templates
// from which the animals are made. His update loop refills the pack, then tries boars, stampede
// and plain attacks in that order. A dying boar strikes itself off the list, while the hero clears
// the falcons when he dies.
VH_REFLECT(BeastPack, BEAST_PACK_FIELDS)
VH_REFLECT(BeastPet, BEAST_PET_FIELDS)
VH_REFLECT(RhinoRun, RHINO_RUN_FIELDS)

namespace vh2_scripts {

void register_beastmaster_components(EntityDb& db) {
  game_scripts::own_component<BeastPack>(db, "beast_pack");
  game_scripts::own_component<BeastPet>(db, "beast_pet");
  game_scripts::own_component<RhinoRun>(db, "rhino_run");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

double dist(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The 1-based cycle over the three sub-paths.
int zmod3(int n) {
  // Adding 3 before the second remainder keeps the result in 1 to 3 for zero and negative input
  // too: 3 gives 3, 4 gives 1, and 0 gives 3, where a plain remainder would be negative.
  return ((n - 1) % 3 + 3) % 3 + 1;
}

// The master of a pet, while he is in the battle.
EntityPtr owner_of(const Store* store, const Entity* pet) {
  // The link is an id looked up on each call, not a pointer, so a master who has left the battle
  // shows up as null and callers must check for it.
  const BeastPet* p = pet->get<BeastPet>();
  return p ? script_utils::in_battle(store, p->owner_id) : nullptr;
}

void start(Entity* e, const std::string& name, bool loop, std::optional<bool> flip, double ts) {
  utils::animation_start(e, name, flip, ts, utils::Loop(loop));
}

}  // namespace

// ---- the beastmaster ------------------------------------------------------------------------

namespace hero_beastmaster {

namespace {

// Next lets the following action try in the same pass, also when this one did nothing; Ended means
// an interruption cut the action, and update skips the rest of the pass.
enum class Pass { Next, Ended };

// Slot numbers count from 1, as timed_attack takes them, so the boars' slot 2 is list[1] where the
// boar's get_info reads the list directly.
constexpr int STAMPEDE = 1;
constexpr int BOARS = 2;
constexpr int LASH = 2;  // melee slot
// The stampede looks for paths whose nearest node lies this near him.
constexpr double STAMPEDE_PATH_DIST = 60;

// Adds the component when it is missing, so callers need no null check.
BeastPack& pack(Entity* self) {
  return self->ensure<BeastPack>();
}

// Null when the hero has fewer than two melee attacks; the slot number counts from 1, hence the
// step down for the index.
Attack* lash_slot(Entity* self) {
  if (!self->melee || self->melee->attacks.size() < LASH) return nullptr;
  return &self->melee->attacks[LASH - 1];
}

// The boar summoning: while the pack is full its cooldown keeps restarting; with a boar missing
// and the cooldown past, the pack is filled up around him.
zcore::Co<Pass> y_boars(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, BOARS);
  if (!slot || slot->disabled) co_return Pass::Next;
  BeastPack& p = pack(self);
  const int max = p.boars_max;
  // Because the time stamp moves along while the pack is full, a lost boar costs a whole cooldown:
  // with 15 seconds, one that dies at 40 is replaced from about 55 on, not at once.
  if (static_cast<int>(p.boars.size()) >= max) {
    slot->ts = store->tick_ts;
    co_return Pass::Next;
  }
  if (!hero_frame::ready(store, *slot)) co_return Pass::Next;
  // Places are asked for the full pack, not just for the missing boars, since the loop below
  // indexes them by the pack's size. With no room around him the slot stays ready and the search
  // is repeated on the next pass.
  std::vector<Point> places = distribute_boars(pos_of(self), max);
  if (places.empty()) co_return Pass::Next;

  hero_frame::start_skill_animation(store, self, *slot);
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->spawn_time.value_or(0));
  // An interruption before the spawn time leaves the time stamp alone, so the cast costs nothing
  // and can start again as soon as he is free.
  if (interrupted) co_return Pass::Ended;

  // Stamped before the boars are made, so an interruption in the rest of the animation still costs
  // the cooldown; the stamp after the animation then counts it from the end of the cast.
  slot->ts = store->tick_ts;
  // The size is read anew after the wait, so a boar that died during the cast is replaced too.
  // With a maximum of 3 and one boar left, places[1] and places[2] are used; the size stays below
  // the maximum, which is the number of places, so the index is in range.
  while (static_cast<int>(pack(self).boars.size()) < max) {
    const Point at = places[pack(self).boars.size()];
    EntityPtr boar = entity_db.create_entity(slot->entity.value_or(""));
    if (!boar) break;
    *boar->pos = at;
    if (boar->nav_rally) {
      // Centre and position are both set to its place, so that the boar's post is where it appears
      // and not what the template held.
      boar->nav_rally->center = at;
      boar->nav_rally->pos = at;
    }
    if (boar->melee && !boar->melee->attacks.empty()) {
      // The boar's first attack names the hero as the receiver of its experience.
      boar->melee->attacks.front().xp_dest_id = self->id;
    }
    if (Sprite* s = utils::first_sprite(boar.get())) s->flip_x = zcore::random() < 0.5;
    // The owner id is what the boar uses on its death to find the pack and free its place.
    boar->ensure<BeastPet>().owner_id = self->id;
    script_utils::queue_insert(store, boar);
    pack(self).boars.push_back(boar);
  }
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  if (interrupted) co_return Pass::Ended;
  slot->ts = store->tick_ts;
  co_return Pass::Next;
}

// The stampede: rhinos from a little before the foremost enemy upstream, on the sub-paths in
// turn, each further back along the path.
zcore::Co<Pass> y_stampede(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, STAMPEDE);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const BeastPack& p = pack(self);
  auto found = utils::find_enemies_in_paths(store->entities, pos_of(self), p.range_nodes_min,
                                            p.range_nodes_max, STAMPEDE_PATH_DIST, slot->vis_flags,
                                            slot->vis_bans, true);
  // With no enemy found there is no animation and no experience; the look is put off a little, and
  // the plain attacks still get their turn in this pass.
  if (!found || found->empty()) {
    script_utils::delay_attack(store, slot, 1);
    co_return Pass::Next;
  }
  const EntityPtr enemy = found->front().enemy;
  // The node is copied before the wait, so the rhinos start from where the enemy stood when the
  // cast began, even if it has since moved or died.
  const PathDb::NearestNode origin = found->front().node;

  hero_frame::start_skill_animation(store, self, *slot, pos_of(enemy));
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->spawn_time.value_or(0));
  if (interrupted) co_return Pass::Ended;

  slot->ts = store->tick_ts;
  // Experience comes only once the cast has reached its spawn time; an interrupted one gives none.
  if (HeroSkill* s = hero_frame::learned(self, "stampede")) {
    script_utils::hero_gain_xp_from_skill(self, *s);
  }
  // For an enemy at node 20 the rhinos start at 22, 20, 18, 16 and so on, on sub-paths 1, 2, 3, 1.
  // Near the path's start the clamp holds them at node 1: from node 3 they start at 5, 3, 1, 1.
  int ni = origin.ni + 2;
  for (int i = 1; i <= slot->count.value_or(0); ++i) {
    EntityPtr rhino = entity_db.create_entity(slot->entity.value_or(""));
    if (!rhino || !rhino->nav_path) break;
    rhino->nav_path->pi = origin.pi;
    rhino->nav_path->spi = zmod3(i);
    rhino->nav_path->ni = ni;
    // Each rhino starts with an empty list of hits, whatever its template carries, since an id
    // already on the list would be passed over.
    rhino->ensure<RhinoRun>().enemies_hit.clear();
    script_utils::queue_insert(store, rhino);
    ni = std::clamp(ni - 2, 1, origin.ni + 2);
  }
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  if (interrupted) co_return Pass::Ended;
  slot->ts = store->tick_ts;
  co_return Pass::Next;
}

// A falcon beside him when he keeps fewer than he may (at most one a pass).
void keep_falcon(Store* store, Entity* self) {
  BeastPack& p = pack(self);
  // The limit is raised to 1 by level_up when the falconer skill is learned. The count is of the
  // list, not of living falcons, so the list must be cleared when they go.
  if (static_cast<int>(p.falcons.size()) >= p.falcons_max) return;
  EntityPtr falcon = entity_db.create_entity(p.falcons_name);
  if (!falcon) return;
  // It appears 10 to 30 pixels to his left or right, and up to 15 above or below, so it does not
  // start on top of him.
  const double side = zcore::random() < 0.5 ? -1 : 1;
  *falcon->pos = pos_of(self) +
                 Point{side * zcore::random(10, 30), static_cast<double>(zcore::random(-15, 15))};
  script_utils::queue_insert(store, falcon);
  // This must be in place before the falcon's update first looks for its owner, after its respawn
  // animation; a falcon that finds none plays its death and leaves.
  falcon->ensure<BeastPet>().owner_id = self->id;
  p.falcons.push_back(falcon);
}

// New rally points move the boars with him, to places around the point.
zcore::Co<bool> y_rally(Store* store, Entity* self) {
  // A loop and not a single check, so that a further rally point given during the walk is taken up
  // at once, and the boars are sent after it again.
  while (self->nav_rally && self->nav_rally->new_) {
    BeastPack& p = pack(self);
    if (!p.boars.empty()) {
      std::vector<Point> places =
          distribute_boars(self->nav_rally->pos, static_cast<int>(p.boars.size()));
      // When there is no room for the whole pack around the point, the list of places is empty and
      // the boars keep their old posts while he goes alone.
      for (size_t i = 0; i < places.size() && i < p.boars.size(); ++i) {
        Entity* boar = p.boars[i].get();
        if (!boar->nav_rally) continue;
        boar->nav_rally->center = places[i];
        boar->nav_rally->pos = places[i];
        // The flag hands the move over to the boar: its own update finds the route and walks it.
        boar->nav_rally->new_ = true;
      }
    }
    bool interrupted = co_await script_utils::y_hero_new_rally(store, self);
    if (interrupted) co_return true;
  }
  co_return false;
}

}  // namespace

// Gives exactly count places or none at all, which lets callers index the result by boar. Only six
// offsets are tried, so a count above 6 gives an empty list, as does a count below 1.
std::vector<Point> distribute_boars(Point at, int count) {
  if (count < 1) return {};
  std::vector<PathDb::NearestNode> nodes = path_db.nearest_nodes(at.x, at.y, nullptr, {1}, true);
  if (nodes.empty()) {
    script_utils::logger().debug("cannot insert boars, no valid nodes nearby %s,%s", at.x, at.y);
    return {};
  }
  const PathDb::NearestNode& n = nodes.front();
  static constexpr int offsets[] = {-4, -6, -8, 4, 6, 8};
  std::vector<Point> out;
  // From node 20 on sub-path 1 the candidates are node 16 on sub-path 2, 14 on 3, 12 on 1, then 24
  // on 2, 26 on 3 and 28 on 1. Places at lower node numbers are thus filled first, and the
  // changing sub-path spreads the boars across the road.
  for (int j = 1; j <= 6 && static_cast<int>(out.size()) < count; ++j) {
    const int ni = n.ni + offsets[j - 1];
    const Point p = path_db.node_pos(n.pi, zmod3(n.spi + j), ni);
    if (!path_db.is_node_valid(n.pi, ni)) continue;
    if (grid_db.cell_is(p.x, p.y, TERRAIN_WATER | TERRAIN_CLIFF | TERRAIN_NOWALK)) continue;
    out.push_back(p);
  }
  if (static_cast<int>(out.size()) < count) {
    script_utils::logger().debug("could not find valid offsets for boars around %s,%s", at.x, at.y);
    return {};
  }
  return out;
}

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

void level_up(Entity* self, Store* store, bool initial) {
  // Only the first melee slot takes its damage from the hero's level; the lash in slot 2 gets its
  // own from the deeplashes skill below.
  hero_frame::apply_level_stats(self, {1});
  BeastPack& p = pack(self);
  // Skill values are assigned and not added up, so running this block again with the same skills
  // gives the same result. What goes into a template is meant for animals and modifiers made from
  // it later, not for those already in battle.
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "boarmaster")) {
      if (Attack* a = hero_frame::timed_attack(self, BOARS)) a->disabled = false;
      p.boars_max = static_cast<int>(hero_frame::skill_value(*s, "boars"));
      if (EntityPtr t = entity_db.get_template("beastmaster_boar"); t && t->health) {
        t->health->hp_max = hero_frame::skill_value(*s, "hp_max");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "stampede")) {
      if (Attack* a = hero_frame::timed_attack(self, STAMPEDE)) {
        a->disabled = false;
        a->count = static_cast<int>(hero_frame::skill_value(*s, "rhinos"));
      }
      if (EntityPtr t = entity_db.get_template("beastmaster_rhino")) {
        RhinoRun& r = t->ensure<RhinoRun>();
        r.duration = hero_frame::skill_value(*s, "duration");
        r.mod_chance = hero_frame::skill_value(*s, "stun_chance");
        // The stun's length belongs to the modifier's template, which the rhino's attack names;
        // without that name or template the rest of the skill still applies.
        if (EntityPtr m = entity_db.get_template(r.attack.mod.value_or("")); m && m->modifier) {
          m->modifier->duration = hero_frame::skill_value(*s, "stun_duration");
        }
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "falconer")) {
      p.falcons_max = 1;
      if (EntityPtr t = entity_db.get_template(p.falcons_name)) {
        // The falcon's figures sit in its pet component, where both its dive and its get_info read
        // them.
        BeastPet& f = t->ensure<BeastPet>();
        f.fake_hp = hero_frame::skill_value(*s, "fake_hp");
        f.custom_attack.max_range = hero_frame::skill_value(*s, "max_range");
        f.custom_attack.damage_min = hero_frame::skill_value(*s, "damage_min");
        f.custom_attack.damage_max = hero_frame::skill_value(*s, "damage_max");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "deeplashes")) {
      if (Attack* a = lash_slot(self)) {
        a->disabled = false;
        a->damage_min = hero_frame::skill_value(*s, "damage");
        a->damage_max = hero_frame::skill_value(*s, "damage");
        if (EntityPtr m = entity_db.get_template(a->mod.value_or("")); m && m->dps && m->modifier) {
          // The skill gives the damage of the whole bleeding: 30 over 5 seconds makes 6 a beat,
          // which adds up to 30 when the modifier beats once a second. Minimum and maximum are
          // equal, so nothing is rolled.
          const double per_tick =
              hero_frame::skill_value(*s, "blood_damage") / m->modifier->duration.value();
          m->dps->damage_min = per_tick;
          m->dps->damage_max = per_tick;
        }
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "regeneration")) {
      if (EntityPtr t = entity_db.get_template("aura_beastmaster_regeneration"); t && t->hps) {
        t->hps->heal_min = hero_frame::skill_value(*s, "hp");
        t->hps->heal_max = hero_frame::skill_value(*s, "hp");
        t->hps->heal_every = hero_frame::skill_value(*s, "cooldown");
      }
    }
  }
  hero_frame::heal_fully(self);
  // In battle the boars come at once, the stampede and the lash wait a full cooldown (the hero
  // room's empty store starts at 0 and keeps nothing).
  if (store) {
    // With a cooldown of 15 the stamp becomes -15, so 15 seconds have already passed at time 0.
    // Every call with a store does this, so a level gained in battle also readies the boars and
    // restarts the other two cooldowns.
    if (Attack* a = hero_frame::timed_attack(self, BOARS)) a->ts = -a->cooldown.value();
    if (Attack* a = hero_frame::timed_attack(self, STAMPEDE)) a->ts = store->tick_ts;
    if (Attack* a = lash_slot(self)) a->ts = store->tick_ts;
  }
}

bool insert(Entity* self, Store* store, MainScript* script) {
  BeastPack& p = pack(self);
  // The hero starts with an empty pack whatever lists the entity carried; leftover entries would
  // count against the limits and hold back new animals.
  p.boars.clear();
  p.falcons.clear();
  hero_frame::insert(self, store, script);
  if (hero_frame::learned(self, "regeneration"))
    hero_frame::add_aura(store, self, "aura_beastmaster_regeneration");
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    if (is_dead(self)) {
      // The falcons leave by themselves when they see their master dead. Without clearing the list
      // it would stay full, and keep_falcon would give him no new one after the respawn. The boars
      // stay listed, as they live on without him.
      pack(self).falcons.clear();
      co_await script_utils::y_hero_death_and_respawn(store, self);
    }
    // Done before the stun check, so a stunned hero still gets his falcon.
    keep_falcon(store, self);
    if (is_stunned(self)) {
      script_utils::soldier_idle(store, self);
      co_await zcore::yield();
      continue;
    }
    bool end = co_await y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass pass = co_await y_boars(store, self);
      if (pass == Pass::Next) pass = co_await y_stampede(store, self);
      if (pass == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, false);
    }
    // Every pass must give way once: the steps above can all finish without waiting, and the loop
    // would then spin without time moving on.
    co_await zcore::yield();
  }
}

}  // namespace hero_beastmaster

// ---- the boar -------------------------------------------------------------------------------

namespace beastmaster_boar {

// Its respawn is the summoning's cooldown, as the beastmaster's template has it (the stats
// record reads no battle).
Stats get_info(const Entity* e) {
  // The respawn time stays empty when the hero's template is missing or has fewer than two timed
  // attacks.
  Stats s = hero_frame::get_info(e);
  s.respawn.reset();
  EntityPtr master = entity_db.get_template("hero_beastmaster");
  if (master && master->timed_attacks && master->timed_attacks->list.size() >= 2) {
    s.respawn = master->timed_attacks->list[1].cooldown.value();
  }
  return s;
}

bool insert(Entity* self, Store*, MainScript*) {
  if (self->melee) self->melee->order = utils::attack_order(self->melee->attacks);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await utils::y_animation_play(self, std::string("spawn"), std::nullopt, store->tick_ts, 1);
  while (true) {
    if (is_dead(self)) {
      // The boar leaves the pack before its death is played, so the master's cooldown for a new
      // one starts running at once. The entry is found by identity, and a master no longer in
      // battle needs no update.
      if (EntityPtr owner = owner_of(store, self)) {
        std::vector<EntityPtr>& boars = owner->ensure<BeastPack>().boars;
        std::erase_if(boars, [&](const EntityPtr& b) { return b.get() == self; });
      }
      co_await script_utils::y_soldier_death(store, self);
      co_return;
    }
    if (is_stunned(self)) {
      script_utils::soldier_idle(store, self);
    } else {
      script_utils::soldier_courage_upgrade(store, self);
      bool end = false;
      // The route is worked out from where the boar stands and over the terrain it may cross; when
      // there is none, the waypoints are left empty. The loop takes up a newer rally point that
      // arrives during the walk.
      while (!end && self->nav_rally && self->nav_rally->new_) {
        if (self->nav_grid) {
          self->nav_grid->waypoints =
              grid_db
                  .find_waypoints(pos_of(self), std::nullopt, self->nav_rally->pos,
                                  self->nav_grid->valid_terrains)
                  .value_or(std::vector<Point>{});
        }
        end = co_await script_utils::y_hero_new_rally(store, self);
      }
      if (!end) {
        script_utils::AttackStatus r =
            co_await script_utils::y_soldier_melee_block_and_attacks(store, self);
        // Walking back to its post comes before resting: only a boar with no target and no step
        // left to take idles and regenerates.
        if (!r.interrupted && r.status == A_NO_TARGET &&
            !script_utils::soldier_go_back_step(store, self)) {
          script_utils::soldier_idle(store, self);
          script_utils::soldier_regen(store, self);
        }
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace beastmaster_boar

// ---- the rhino ------------------------------------------------------------------------------

namespace beastmaster_rhino {

namespace {

// Seconds of the fade in and out around the run at full sight.
constexpr double FADE = 0.5;
// A rhino that meets bad ground begins its fade-out this soon.
constexpr double FINISH_EARLY = 0.25;

double alpha_at(double t, double duration) {
  if (t < FADE) return 255 * t / FADE;
  if (t <= duration) return 255;
  return std::max(0.0, 255 * (1 - (t - duration) / FADE));
}

// Tramples every enemy within its radius that it has not hit yet: 15 physical, and at its
// chance a stun on an enemy that allows one and is no boss.
void trample(Store* store, Entity* self, RhinoRun& run) {
  Attack& a = run.attack;
  // A stamp of 0 means the rhino has not struck yet, so its first look is not held back by the
  // cooldown, even early in the battle.
  if (!zframe::time_exceeded(store->tick_ts - a.ts, a.cooldown.value()) && a.ts != 0) return;
  a.ts = store->tick_ts;
  auto found =
      utils::find_enemies_in_range(store->entities, pos_of(self), 0, a.damage_radius.value_or(0),
                                   a.damage_flags.value_or(0), a.damage_bans.value_or(0));
  if (!found) return;
  for (const EntityPtr& e : *found) {
    // The list outlives the single look, so an enemy that stays within the radius over several
    // looks is hurt, and may be stunned, just once in the run.
    if (std::find(run.enemies_hit.begin(), run.enemies_hit.end(), e->id) != run.enemies_hit.end()) {
      continue;
    }
    // A boss, or an enemy that bans stuns, still takes the damage below; only the modifier is left
    // out.
    const bool may_stun = e->vis && !(e->vis->bans & F_STUN) && !(e->vis->flags & F_BOSS);
    if (may_stun && a.mod && zcore::random() < run.mod_chance) {
      if (EntityPtr m = entity_db.create_entity(*a.mod); m && m->modifier) {
        m->modifier->source_id = self->id;
        m->modifier->target_id = e->id;
        script_utils::queue_insert(store, m);
      }
    }
    script_utils::queue_damage(store,
                               bullet_parts::new_damage(a.damage_type.value_or(DAMAGE_PHYSICAL),
                                                        a.damage_max.value(), e->id, self->id));
    run.enemies_hit.push_back(e->id);
  }
}

}  // namespace

bool insert(Entity* self, Store*, MainScript*) {
  if (!self->nav_path) return false;
  const NavPath& n = *self->nav_path;
  // A node off the path refuses the rhino. That can happen to the first one, which starts two
  // nodes past the enemy: on a path of 100 nodes with the enemy at 99, node 101 is refused and the
  // next rhino starts at 99.
  if (n.ni < 1 || n.ni > path_db.node_count(n.pi, n.spi)) return false;
  *self->pos = path_db.node_pos(n.pi, n.spi, n.ni);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  RhinoRun& run = self->ensure<RhinoRun>();
  run.start_ts = store->tick_ts;
  // Resets the mark that lets the first trample through whatever the cooldown.
  run.attack.ts = 0;
  if (self->sound_events) bullet_parts::play(self->sound_events->insert);
  while (true) {
    const double t = store->tick_ts - *run.start_ts;
    if (t > run.duration + FADE) break;
    PathDb::NodeStep step = path_db.next_entity_node(*self, store->tick_length);
    if (!step.node) {
      script_utils::logger().debug("  X not next for %s", self->id);
      break;
    }
    const NavPath& n = *self->nav_path;
    const bool bad_ground =
        !path_db.is_node_valid(n.pi, n.ni) ||
        grid_db.cell_is(step.node->x, step.node->y, TERRAIN_CLIFF | TERRAIN_WATER);
    // The start is moved back so that the run seems 0.25 seconds from its end: the rhino stays
    // visible that long, fades for 0.5 and is gone after about 0.75. The test on the time keeps
    // later bad ground from moving the start again, which would hold the rhino there forever.
    if (bad_ground && t < run.duration - FINISH_EARLY) {
      script_utils::logger().debug("  FF finish early for %s", self->id);
      *run.start_ts = store->tick_ts - (run.duration - FINISH_EARLY);
    }
    if (Sprite* s = utils::first_sprite(self)) {
      s->alpha = alpha_at(store->tick_ts - *run.start_ts, run.duration);
    }
    utils::set_destination(self, *step.node);
    if (auto f = utils::animation_name_facing_point(self, "walk", *step.node)) {
      start(self, f->name, true, f->flip, store->tick_ts);
    }
    utils::walk(self, store->tick_length);
    // Comes after the step, so enemies are sought around the place the rhino has just reached.
    trample(store, self, run);
    co_await zcore::yield();
  }
  // The sounds begun at the start of the run are stopped here, so that they do not outlast the
  // rhino.
  if (self->sound_events) {
    for (const std::string& s : self->sound_events->insert) sound_db.stop(s);
  }
  script_utils::remove_self(store, self);
}

}  // namespace beastmaster_rhino

// ---- the falcon -----------------------------------------------------------------------------

namespace beastmaster_falcon {

namespace {

// The dive's speed: from 60 px/s, 180 px/s faster every second, at most 300.
constexpr double DIVE_SPEED_MIN = 60;
constexpr double DIVE_SPEED_MAX = 300;
constexpr double DIVE_ACCEL = 180;

// Shortens a vector to the given length and keeps its direction: (30, 40) with a limit of 10
// becomes (6, 8). A zero vector passes through, so nothing is divided by zero.
Point trimmed(Point v, double max) {
  const double l = std::hypot(v.x, v.y);
  return l > max ? Point{v.x * max / l, v.y * max / l} : v;
}

// The height is only the sprite's vertical offset; the entity's position stays on the ground, and
// distances are measured there. Without a sprite, callers get a shared dummy to write to and need
// no check.
double& height(Entity* self) {
  static double none = 0;
  Sprite* s = utils::first_sprite(self);
  return s ? s->offset.y : none;
}

// Dives at the enemy and strikes it; nothing when it dies before the falcon reaches it.
zcore::Co<void> y_dive(Store* store, Entity* self, EntityPtr enemy) {
  BeastPet& pet = self->ensure<BeastPet>();
  Attack& a = pet.custom_attack;
  if (a.sound) sound_db.queue(*a.sound);
  start(self, "attack_fly", false, std::nullopt, store->tick_ts);
  double s = DIVE_SPEED_MIN;
  // At least 1, since the height below is worked out by dividing by it and the falcon may start
  // right over the enemy.
  const double d0 = std::max(1.0, dist(pos_of(self), pos_of(enemy)));
  const double h0 = height(self);
  const double ht = enemy->unit ? enemy->unit->hit_offset.y : 0;
  double d = dist(pos_of(self), pos_of(enemy));
  // Ends as soon as one more step would reach the enemy, so the falcon does not overshoot. The
  // target is checked every tick because it moves and may die on the way.
  while (s * store->tick_length < d && is_alive(enemy)) {
    const Point to = pos_of(enemy) - pos_of(self);
    const Point step = trimmed(to, s * store->tick_length);
    *self->pos = pos_of(self) + step;
    // The height follows the share of the distance covered: from 80 down to a hit height of 20,
    // halfway gives 50. If the enemy runs faster and the distance grows past its first value, the
    // result climbs above the start, and the upper limit holds it.
    height(self) = std::clamp(h0 + (ht - h0) * (1 - d / d0), 0.0, 1.5 * pet.flight_height);
    if (Sprite* sp = utils::first_sprite(self); sp && step.x != 0) sp->flip_x = step.x < 0;
    co_await zcore::yield();
    d = dist(pos_of(self), pos_of(enemy));
    s = std::clamp(s + DIVE_ACCEL * store->tick_length, DIVE_SPEED_MIN, DIVE_SPEED_MAX);
  }
  // Stamped before the check, so a dive whose enemy died on the way costs the cooldown too.
  a.ts = store->tick_ts;
  if (!is_alive(enemy)) co_return;
  *self->pos = pos_of(enemy) - Point{0, 1};
  EntityPtr dmg = bullet_parts::new_damage(
      a.damage_type.value_or(DAMAGE_PHYSICAL),
      zcore::random(static_cast<int>(a.damage_min.value()), static_cast<int>(a.damage_max.value())),
      enemy->id, self->id);
  dmg->damage->xp_gain_factor = a.xp_gain_factor;
  // The damage comes from the falcon, but its experience goes to the master.
  dmg->damage->xp_dest_id = pet.owner_id;
  script_utils::queue_damage(store, dmg);
  co_await utils::y_animation_play(self, std::string("attack_hit"), std::nullopt, store->tick_ts,
                                   1);
  // Stamped again, so the cooldown counts from the end of the strike's animation.
  a.ts = store->tick_ts;
}

// Flies after its master: a spring beyond 50 px, with drag, climbing back to its height.
void follow(Store* store, Entity* self, const Entity* owner) {
  BeastPet& pet = self->ensure<BeastPet>();
  ForceMotion& fm = self->force_motion ? *self->force_motion : self->force_motion.emplace();
  const double dt = store->tick_length;
  const Point d = pos_of(owner) - pos_of(self);
  // The pull is 4 times the distance and reaches its limit of 1440 at 360 pixels. It is added to
  // the drag left in the acceleration by the tick before.
  if (std::hypot(d.x, d.y) > 50) fm.a = fm.a + trimmed(Point{4 * d.x, 4 * d.y}, 1440);
  // Within 50 pixels only the drag remains, 0.75 of the speed, so below about 1.3 pixels a second
  // the falcon stops dead instead of creeping on.
  if (std::hypot(fm.a.x, fm.a.y) > 1) {
    fm.v = fm.v + Point{fm.a.x * dt, fm.a.y * dt};
  } else {
    fm.v = Point{0, 0};
  }
  fm.a = Point{0, 0};
  *self->pos = pos_of(self) + Point{fm.v.x * dt, fm.v.y * dt};
  // Set after the move for the next tick to use, so it must follow the line that clears the
  // acceleration.
  fm.a = trimmed(Point{-0.75 * fm.v.x, -0.75 * fm.v.y}, 1800);
  height(self) = std::clamp(height(self) + pet.flight_speed * dt, 0.0, pet.flight_height);
  if (Sprite* s = utils::first_sprite(self); s && fm.v.x != 0) s->flip_x = fm.v.x < 0;
}

}  // namespace

Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_SOLDIER;
  s.armor = 0;
  // Life and damage are read from the pet component, as level_up wrote them; without it these
  // fields keep their defaults.
  if (const BeastPet* p = e->get<BeastPet>()) {
    s.hp = p->fake_hp;
    s.hp_max = p->fake_hp;
    s.damage_min = p->custom_attack.damage_min.value();
    s.damage_max = p->custom_attack.damage_max.value();
  }
  return s;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  BeastPet& pet = self->ensure<BeastPet>();
  height(self) = pet.flight_height;
  co_await utils::y_animation_play(self, std::string("respawn"), std::nullopt, store->tick_ts, 1);
  start(self, "idle", true, std::nullopt, store->tick_ts);
  while (true) {
    EntityPtr owner = owner_of(store, self);
    // The falcon has no life of its own to check here; it goes when its master dies or leaves the
    // battle.
    if (!owner || is_dead(owner)) {
      co_await utils::y_animation_play(self, std::string("death"), std::nullopt, store->tick_ts, 1);
      script_utils::remove_self(store, self);
      co_return;
    }
    Attack& a = pet.custom_attack;
    if (zframe::time_exceeded(store->tick_ts - a.ts, a.cooldown.value())) {
      auto found = utils::find_nearest_enemy(store->entities, pos_of(self), a.min_range.value_or(0),
                                             a.max_range.value_or(0), a.vis_flags, a.vis_bans);
      // With no enemy in reach the search is put off briefly, so it does not run on every tick.
      if (!found) {
        script_utils::delay_attack(store, &a, fts(4));
      } else {
        co_await y_dive(store, self, found->nearest);
      }
    }
    // Reached also after a dive, which leaves the falcon in its strike animation, low and beside
    // the enemy; follow then brings it back up and toward the master.
    start(self, "idle", true, std::nullopt, store->tick_ts);
    follow(store, self, owner.get());
    co_await zcore::yield();
  }
}

}  // namespace beastmaster_falcon

// ---- the regeneration -----------------------------------------------------------------------

namespace aura_beastmaster_regeneration {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The hero is looked up once, at the start. The loop then goes on through his death and skips
  // the healing, so the first heal can come as soon as he lives again.
  EntityPtr hero = self->aura ? script_utils::in_battle(store, self->aura->source_id) : nullptr;
  if (!hero || !self->hps) co_return;
  Hps& h = *self->hps;
  while (true) {
    // At least heal_every seconds since the last heal: so many hit points a second, exactly.
    if (is_alive(hero) && hero->health &&
        zframe::time_reached(store->tick_ts - h.ts, h.heal_every)) {
      h.ts = store->tick_ts;
      // Uses the maximum without a roll, as level_up sets both ends alike, and stops at full life:
      // 95 of 100 with a heal of 8 gives 100.
      hero->health->hp =
          std::clamp(hero->health->hp.value_or(0) + h.heal_max, 0.0, hero->health->hp_max.value());
    }
    co_await zcore::yield();
  }
}

}  // namespace aura_beastmaster_regeneration

}  // namespace scripts

namespace game_scripts {

// Scripts left out of an entry stay unset: the rhino and the aura have no get_info, and the falcon
// and the aura no insert.
void register_heroes_beastmaster() {
  using namespace scripts;
  family_scripts::add("hero_beastmaster", {.get_info = &hero_beastmaster::get_info,
                                           .level_up = &hero_beastmaster::level_up,
                                           .insert = &hero_beastmaster::insert,
                                           .update = &hero_beastmaster::update});
  family_scripts::add("beastmaster_boar", {.get_info = &beastmaster_boar::get_info,
                                           .insert = &beastmaster_boar::insert,
                                           .update = &beastmaster_boar::update});
  family_scripts::add("beastmaster_rhino",
                      {.insert = &beastmaster_rhino::insert, .update = &beastmaster_rhino::update});
  family_scripts::add("beastmaster_falcon", {.get_info = &beastmaster_falcon::get_info,
                                             .update = &beastmaster_falcon::update});
  family_scripts::add("aura_beastmaster_regeneration",
                      {.update = &aura_beastmaster_regeneration::update});
}

}  // namespace game_scripts
