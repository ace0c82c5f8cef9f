/*
 * Runs the endless stage's alien boss and what its powers leave on the field. eb_alien::update
 * waits for the first wave group and then hands `cast` to endless_boss::y_powers_tick, which calls
 * it with a power number for spit, screech, egg or clutch. The boss's attack records supply
 * animations, sounds, flags and template names, the wave config supplies the numbers, and
 * AlienMother the paths and egg sites. The scripts after the boss act on their own entities, with
 * values from the same config, from AlienPower or from the spawner fields filled in by
 * cast_clutch.
 */
#include "vh2/bosses/scripts_alien_mother.h"

#include <algorithm>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_auras.h"
#include "all/scripts_modifiers.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "vh2/bosses/endless_boss.h"
#include "vh2/game_scripts.h"

VH_REFLECT(AlienMother, ALIEN_MOTHER_FIELDS)
VH_REFLECT(AlienPower, ALIEN_POWER_FIELDS)

namespace vh2_scripts {

void register_alien_mother_components(EntityDb& db) {
  // The shared EndlessBoss component is registered here too, because eb_alien::update stops at
  // once on a boss without it.
  register_endless_boss_components(db);
  game_scripts::own_component<AlienMother>(db, "alien_mother");
  game_scripts::own_component<AlienPower>(db, "alien_power");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

constexpr const char* kTag = "EB_ALIEN";
constexpr const char* kBody = "body";
// These are 1-based places in the boss's attack list and also the numbers pick_power returns, so
// attack records and config weights must both keep this order.
constexpr int kSpit = 1, kScreech = 2, kEgg = 3, kClutch = 4;
constexpr double kScreechDelay = 9.0 / FPS;
constexpr double kEggDelay = 1.5;

zcore::Logger& log() {
  return game_scripts::logger();
}

// Closes a cast whose animation was started but not awaited. Going to idle without the wait would
// cut the cast animation short.
zcore::Co<void> y_end_cast(Store* store, Entity* self) {
  co_await utils::y_animation_wait_group(self, std::string(kBody));
  utils::animation_start_group(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true),
                               kBody);
}

// The x limit is exclusive, so a soldier standing exactly at max_x is out of reach.
bool spit_target_ok(const Entity& e, const Attack& a, double max_x) {
  return e.soldier && !e.pending_removal && e.vis && e.pos && !utils::is_dead(&e) &&
         utils::flags_pass(*e.vis, a.vis_flags, a.vis_bans) && e.pos->x < max_x;
}

// The main hero when it qualifies, else the first soldier that does.
EntityPtr spit_target(const Store* store, const Attack& a, double max_x) {
  // The hero comes from the store's own pointer and not from the entity list, so it needs the
  // extra in_battle test that the soldiers in the loop below do without.
  if (store->main_hero && spit_target_ok(*store->main_hero, a, max_x) &&
      script_utils::in_battle(store, store->main_hero->id)) {
    return store->main_hero;
  }
  for (const auto& [id, e] : store->entities) {
    if (e && spit_target_ok(*e, a, max_x)) return e;
  }
  return nullptr;
}

zcore::Co<bool> cast_spit(Store* store, Entity* self, int, zcore::Value pc) {
  // `cast` has already made sure that this attack exists; the other casts rely on the same check
  // before they dereference theirs.
  const Attack& a = *endless_boss::power_attack(self, kSpit);
  const zcore::Value& sp = pc["spit"];
  EntityPtr target = spit_target(store, a, sp["spitMaxX"].number_or(0));
  // The target is picked before anything is shown, so a spit without a target plays no animation
  // or sound and counts as skipped.
  if (!target) co_return false;
  utils::animation_start_group(self, a.animation.value_or("spit"), std::nullopt, store->tick_ts,
                               utils::Loop(false), kBody);
  if (a.sound) sound_db.queue(*a.sound);
  bool broken = co_await utils::y_wait(store, a.hit_time.value_or(0));
  (void)broken;
  if (EntityPtr b = entity_db.create_entity(a.bullet.value_or("alien_spit"))) {
    const Point offset = a.bullet_start_offset && !a.bullet_start_offset->empty()
                             ? a.bullet_start_offset->front()
                             : Point{0, 0};
    const Point from = utils::pos_of(self) + offset;
    *b->pos = from;
    b->bullet->from = from;
    // Read after the hit time, so the spit goes to where the target stands at release and not to
    // where it stood when chosen.
    b->bullet->to = utils::pos_of(target);
    b->bullet->target_id = target->id;
    b->bullet->source_id = self->id;
    b->bullet->damage_max = sp["spitMaxDamage"].number_or(0);
    b->bullet->damage_min = sp["spitMinDamage"].number_or(0);
    // spitRange is measured across the splash, hence the half: 120 gives a radius of 60.
    b->bullet->damage_radius = sp["spitRange"].number_or(0) / 2;
    script_utils::queue_insert(store, b);
    log().info("%s: spit at %s (%s)", kTag, target->template_name, target->id);
  }
  co_await y_end_cast(store, self);
  co_return true;
}

// Collects the living reapers and breeders that pass the attack's flags and stand on a valid node;
// no other enemy answers the screech.
std::vector<EntityPtr> brood(const Store* store, const Attack& a) {
  std::vector<EntityPtr> list;
  for (const auto& [id, e] : store->entities) {
    if (!e || e->pending_removal || !e->nav_path || !e->vis || utils::is_dead(e)) continue;
    if (e->template_name != "enemy_alien_reaper" && e->template_name != "enemy_alien_breeder") {
      continue;
    }
    if (!utils::flags_pass(*e->vis, a.vis_flags, a.vis_bans)) continue;
    if (path_db.is_node_valid(e->nav_path->pi, e->nav_path->ni)) list.push_back(e);
  }
  return list;
}

zcore::Co<bool> cast_screech(Store* store, Entity* self, int level, zcore::Value pc) {
  const Attack& a = *endless_boss::power_attack(self, kScreech);
  // Tested before the sound and animation, so a screech with nobody to hear it is skipped
  // silently.
  if (brood(store, a).empty()) co_return false;
  if (a.sound) sound_db.queue(*a.sound);
  utils::animation_start_group(self, a.animation.value_or("screech"), std::nullopt, store->tick_ts,
                               utils::Loop(false), kBody);
  bool broken = co_await utils::y_wait(store, kScreechDelay);
  (void)broken;
  const zcore::Value& sc = pc["screech"];
  int n = 0;
  // Gathered a second time because the brood may have changed during the delay: the dead drop out
  // and newcomers are included.
  for (const EntityPtr& e : brood(store, a)) {
    EntityPtr mod = entity_db.create_entity(a.mod.value_or("mod_alien_screech"));
    if (!mod) break;
    mod->modifier->target_id = e->id;
    mod->modifier->source_id = self->id;
    // For example, a duration of 4 with an increment of 0.5 lasts 4 + 3 * 0.5 = 5.5 seconds at
    // level 3.
    mod->modifier->duration =
        sc["durationModifier"].number_or(0) + level * sc["durationModifierIncrement"].number_or(0);
    // The factors must be set before the modifier is queued, since mod_alien_screech::insert reads
    // them when it takes hold and `remove` needs the same values to undo them.
    AlienPower& p = mod->ensure<AlienPower>();
    p.speed_factor = sc["speedModifierFactor"].number_or(1);
    // The config holds a bonus and the modifier a multiplier: 0.25 becomes 1.25, and a missing
    // bonus becomes 1, which changes nothing.
    p.damage_factor = sc["damageModifierBonus"].number_or(0) + 1;
    script_utils::queue_insert(store, mod);
    ++n;
  }
  log().info("%s: screech on %d of the brood, level %d", kTag, n, level);
  co_await y_end_cast(store, self);
  co_return true;
}

// Needs no target, so it reports a cast each time. The laying animation is played to its end
// first, and the reaper appears only after a further kEggDelay.
zcore::Co<bool> cast_egg(Store* store, Entity* self) {
  const Attack& a = *endless_boss::power_attack(self, kEgg);
  const AlienMother& m = *self->get<AlienMother>();
  if (a.sound) sound_db.queue(*a.sound);
  co_await utils::y_animation_play_group(self, a.animation.value_or("lay_egg"), std::nullopt,
                                         store->tick_ts, 1, std::string(kBody));
  bool broken = co_await utils::y_wait(store, kEggDelay);
  (void)broken;
  if (EntityPtr r = entity_db.create_entity(a.entity.value_or("enemy_alien_reaper"))) {
    // A reaper laid by the boss pays no gold when killed.
    if (r->enemy) r->enemy->gold = 0;
    if (!r->nav_path) r->nav_path.emplace();
    // The one-argument random counts from 1, hence the minus one: with paths {2, 4, 5} a roll of 2
    // reads index 1 and gives path 4. Without listed paths the egg goes to path 1.
    const int pi =
        m.egg_pis.empty()
            ? 1
            : m.egg_pis[static_cast<size_t>(zcore::random(static_cast<int>(m.egg_pis.size())) - 1)];
    r->nav_path->pi = pi;
    r->nav_path->spi = zcore::random(1, 3);
    r->nav_path->ni = 1;
    *r->pos = path_db.node_pos(pi, r->nav_path->spi, 1);
    script_utils::queue_insert(store, r);
    log().info("%s: egg on path %d", kTag, pi);
  }
  utils::animation_start_group(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true),
                               kBody);
  co_return true;
}

// Places breeder eggs at one or more sites, three to a site. It awaits nothing, so all eggs of a
// clutch are queued in the same tick.
bool cast_clutch(Store* store, Entity* self, const zcore::Value& pcd) {
  const Attack& a = *endless_boss::power_attack(self, kClutch);
  const AlienMother& m = *self->get<AlienMother>();
  const zcore::Value& eggs = pcd["spawnLevelEggs"];
  const int lo = eggs["minEnemiesPerEgg"].int_or(1);
  // Keeps the range for the random count in order: a minimum of 3 with a maximum of 2 gives 3 to
  // 3, and a missing maximum equals the minimum.
  const int hi = std::max(lo, eggs["maxEnemiesPerEgg"].int_or(lo));
  const double more = eggs["multiPathChance"].number_or(0);
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(m.site_paths.size()); ++i) order.push_back(i);
  // Shuffles the site indexes by swapping each place, from the last down, with a random one at or
  // before it. Walking the shuffled list then never uses a site twice in one clutch.
  for (int i = static_cast<int>(order.size()) - 1; i > 0; --i) {
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(zcore::random(i + 1) - 1)]);
  }
  int sites = 0;
  for (int s : order) {
    for (int k = 1; k <= 3; ++k) {
      // site_points holds three points in a row for each entry of site_paths: site 2 uses indexes
      // 6, 7 and 8. A list that is too short ends the site early instead of reading past its end.
      const size_t at = static_cast<size_t>(3 * s + k - 1);
      if (at >= m.site_points.size()) break;
      EntityPtr egg = entity_db.create_entity(a.entity.value_or("alien_breeder_spawner"));
      if (!egg) break;
      *egg->pos = m.site_points[at];
      egg->spawner->pi = m.site_paths[static_cast<size_t>(s)];
      // The place within the site is also the subpath, so the three eggs of a site send their
      // breeders along subpaths 1, 2 and 3.
      egg->spawner->spi = k;
      egg->spawner->count = zcore::random(lo, hi);
      script_utils::queue_insert(store, egg);
    }
    ++sites;
    // The first site is free of any roll and each further one needs a success of its own. With a
    // chance of 0.5, a second site comes half the time and a third a quarter of the time, as long
    // as sites remain.
    if (!(zcore::random() < more)) break;
  }
  log().info("%s: clutch at %d sites", kTag, sites);
  utils::animation_start_group(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true),
                               kBody);
  return sites > 0;
}

}  // namespace

namespace eb_alien {

zcore::Co<bool> cast(Store* store, Entity* self, int power, int level, zcore::Value pc,
                     zcore::Value pcd) {
  // The one guard for all four powers: the functions below use the attack and AlienMother without
  // testing them. A number that passes but matches no power ends as not cast.
  if (!self->get<AlienMother>() || !endless_boss::power_attack(self, power)) co_return false;
  bool done = false;
  if (power == kSpit) {
    done = co_await cast_spit(store, self, level, pc);
  } else if (power == kScreech) {
    done = co_await cast_screech(store, self, level, pc);
  } else if (power == kEgg) {
    done = co_await cast_egg(store, self);
  } else if (power == kClutch) {
    done = cast_clutch(store, self, pcd);
  }
  co_return done;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EndlessBoss* b = self->get<EndlessBoss>();
  // All four attack records are required up front, so every number the weights can name has its
  // attack. A boss that lacks something logs the error and casts nothing for the rest of its life.
  if (!b || !self->attacks || self->attacks->list.size() < 4 || !self->get<AlienMother>()) {
    log().error("(%s) %s lacks its powers", self->id, self->template_name);
    co_return;
  }
  endless_boss::set_phase(self, "waiting");
  while (store->wave_group_number < 1) co_await zcore::yield();
  endless_boss::set_phase(self, "battle");
  // `seen` starts at 0 and the group is at least 1 by now, so the first tick sees a change, loads
  // the record and starts the first cooldown.
  endless_boss::GroupRecord record;
  while (true) {
    co_await endless_boss::y_powers_tick(store, self, &record, &cast, kTag);
    // Needed even though the line above awaits: a tick with nothing to cast finishes without
    // suspending, and the loop would then never give control back.
    co_await zcore::yield();
  }
}

}  // namespace eb_alien

namespace alien_spit_aura {

// Sizes the puddle from the group current when it appears; a later group does not alter one
// already lying there. Duration and radius are set before aura_apply_mod::insert runs, and if that
// refuses, no bubbles are made.
bool insert(Entity* self, Store* store, MainScript* script) {
  std::optional<EndlessBossConfig> c = endless_boss::config_now(store, self->template_name);
  if (!c || !self->aura) return false;
  const zcore::Value& sp = c->powers_config["spit"];
  const int level = endless_boss::power_level(store, c->powers_config);
  self->aura->duration = sp["duration"].number_or(0) + level * sp["durationIncrement"].number_or(0);
  self->aura->radius = sp["poisonRange"].number_or(0) / 2;
  if (!aura_apply_mod::insert(self, store, script)) return false;
  if (EntityPtr bubbles = entity_db.create_entity("alien_spit_aura_bubbles")) {
    *bubbles->pos = utils::pos_of(self);
    // The bubbles stop earlier than the poison: a puddle of 10 seconds gets 8 seconds of bubbling.
    bubbles->ensure<AlienPower>().duration = 0.8 * self->aura->duration;
    script_utils::queue_insert(store, bubbles);
  }
  return true;
}

}  // namespace alien_spit_aura

namespace alien_spit_aura_bubbles {

// Shows a bubble every 2 to 3.25 seconds until its time is up, then removes itself. Without
// AlienPower it is removed at once.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const AlienPower* p = self->get<AlienPower>();
  const double start = store->tick_ts;
  while (p) {
    const double pause = 2 + zcore::random() * 1.25;
    bool broken = co_await utils::y_wait(store, pause);
    (void)broken;
    // Tested after the pause, so no bubble comes late. With a duration of 8 and pauses of 2.5,
    // bubbles show at 2.5, 5 and 7.5, and the entity goes at 10.
    if (store->tick_ts - start > p->duration) break;
    Point at = utils::pos_of(self);
    if (!p->random_offsets.empty()) {
      at = at + p->random_offsets[static_cast<size_t>(
                    zcore::random(static_cast<int>(p->random_offsets.size())) - 1)];
    }
    script_utils::insert_sprite(store, "fx_alien_spit_bubble", at);
  }
  script_utils::remove_self(store, self);
}

}  // namespace alien_spit_aura_bubbles

namespace mod_alien_spit {

bool insert(Entity* self, Store* store, MainScript* script) {
  std::optional<EndlessBossConfig> c = endless_boss::config_now(store, self->template_name);
  if (!c || !self->dps || !self->modifier) return false;
  const zcore::Value& sp = c->powers_config["spit"];
  // Minimum and maximum get the same value, so the poison's damage does not vary between ticks.
  self->dps->damage_min = sp["poisonDamage"].number_or(0);
  self->dps->damage_max = sp["poisonDamage"].number_or(0);
  // The config counts frames and dps wants seconds; a missing value therefore means one hit per
  // second.
  self->dps->damage_every = sp["poisonDamageFreq"].number_or(FPS) / FPS;
  self->modifier->duration = sp["poisonDuration"].number_or(0);
  return mod_dps::insert(self, store, script);
}

}  // namespace mod_alien_spit

namespace alien_breeder_spawner {

// Hatches `count` enemies one after another and then removes itself. The sprite is shown only
// while an enemy hatches and hidden again before the next pause.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->spawner || !self->render || self->render->sprites.empty()) {
    script_utils::remove_self(store, self);
    co_return;
  }
  const Spawner& sp = *self->spawner;
  for (int i = 0; i < sp.count; ++i) {
    const double pause = 0.3 + zcore::random() * 0.45;
    bool broken = co_await utils::y_wait(store, pause);
    self->render->sprites.front().hidden = false;
    utils::animation_start(self, "spawn", std::nullopt, store->tick_ts, utils::Loop(false), 1,
                           true);
    // The enemy is inserted four frames into the spawn animation, so it comes out while the egg is
    // still moving; the rest of the animation is awaited further down.
    broken = co_await utils::y_wait(store, 4.0 / FPS);
    (void)broken;
    if (EntityPtr e = entity_db.create_entity(sp.entity)) {
      if (!e->nav_path) e->nav_path.emplace();
      e->nav_path->pi = sp.pi.value_or(1);
      e->nav_path->spi = sp.spi.value_or(1);
      // The path starts at node 1, but the enemy is placed at the egg itself, so its first steps
      // lead from the site onto the path.
      e->nav_path->ni = 1;
      *e->pos = utils::pos_of(self);
      if (e->render && !e->render->sprites.empty()) e->render->sprites.front().name = "idle";
      if (e->unit) e->unit->spawner_id = self->id;
      script_utils::queue_insert(store, e);
    }
    co_await utils::y_animation_wait(self);
    self->render->sprites.front().hidden = true;
  }
  script_utils::remove_self(store, self);
}

}  // namespace alien_breeder_spawner

namespace mod_alien_screech {

// Speeds up and strengthens the target by multiplying its current values, which lets `remove`
// divide the same factors out again and keep changes others made in between. Returning false
// leaves the target untouched, because the checks come before the first change.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = script_utils::in_battle(store, self->modifier->target_id);
  const AlienPower* p = self->get<AlienPower>();
  if (!t || utils::is_dead(t) || !t->motion || !t->unit || !p) {
    log().debug("%s cannot screech %s", self->template_name, self->modifier->target_id.value_or(0));
    return false;
  }
  t->motion->max_speed = t->motion->max_speed.value() * p->speed_factor;
  t->unit->damage_factor *= p->damage_factor;
  self->modifier->ts = store->tick_ts;
  if (self->render && !self->render->sprites.empty()) {
    Sprite& s = self->render->sprites.front();
    if (t->render && !t->render->sprites.empty()) s.flip_x = t->render->sprites.front().flip_x;
    // On a breeder the effect is drawn at three quarters of its size, with its anchor moved to
    // suit.
    if (t->template_name == "enemy_alien_breeder") {
      s.scale = v(0.75, 0.75);
      s.anchor.y = 0.35;
    }
  }
  return true;
}

// Undoes `insert`: a speed of 40 raised to 60 by a factor of 1.5 is divided back to 40. A target
// that is gone or dead needs no restoring, and removal goes ahead in every case.
bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = script_utils::in_battle(store, self->modifier->target_id);
  const AlienPower* p = self->get<AlienPower>();
  if (!t || utils::is_dead(t) || !t->motion || !t->unit || !p) return true;
  // The test keeps a factor of zero from being used as a divisor.
  if (p->speed_factor != 0) t->motion->max_speed = t->motion->max_speed.value() / p->speed_factor;
  if (p->damage_factor != 0) t->unit->damage_factor /= p->damage_factor;
  return true;
}

}  // namespace mod_alien_screech

}  // namespace scripts

namespace game_scripts {

// Binds the script names to the functions above. The puddle and the poison have only an insert of
// their own, which fills in the config values, and share the general update of aura_apply_mod and
// mod_dps.
void register_alien_mother() {
  using namespace scripts;
  family_scripts::add("eb_alien", {.update = &eb_alien::update});
  family_scripts::add("alien_spit_aura",
                      {.insert = &alien_spit_aura::insert, .update = &aura_apply_mod::update});
  family_scripts::add("alien_spit_aura_bubbles", {.update = &alien_spit_aura_bubbles::update});
  family_scripts::add("mod_alien_spit",
                      {.insert = &mod_alien_spit::insert, .update = &mod_dps::update});
  family_scripts::add("alien_breeder_spawner", {.update = &alien_breeder_spawner::update});
  family_scripts::add("mod_alien_screech",
                      {.insert = &mod_alien_screech::insert, .remove = &mod_alien_screech::remove});
}

}  // namespace game_scripts
