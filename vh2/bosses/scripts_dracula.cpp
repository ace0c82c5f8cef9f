/*
 * Runs a vampire boss, his grip and aura, and a taunting decal as coroutines that do a little work
 * each tick and yield. The boss's `update` flies him in, then loops over walking and fighting; his
 * `phase` string tells a first death, which `y_revive` undoes, from the last one. The revival
 * creates the aura, while the grip is a modifier; both find him by `source_id` and watch for his
 * death themselves. They hurt soldiers through queued damage entities, but the grip writes the
 * boss's health in place. The decal runs apart from the fight, picks its moments with `due` and
 * shares `dracula_speech` with the boss.
 */
#include "vh2/bosses/scripts_dracula.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/i18n.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/scripts_werewolves.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/bosses/boss_parts.h"
#include "vh2/game_scripts.h"

// The field lists here are the same macros that declare the members in the header, so a field
// added to a list reaches both places.
VH_REFLECT(DraculaLifesteal, DRACULA_LIFESTEAL_FIELDS)
VH_REFLECT(DraculaAura, DRACULA_AURA_FIELDS)
VH_REFLECT(DraculaBoss, DRACULA_BOSS_FIELDS)
VH_REFLECT(DraculaTaunts, DRACULA_TAUNTS_FIELDS)

namespace vh2_scripts {

void register_dracula_components(EntityDb& db) {
  game_scripts::own_component<DraculaLifesteal>(db, "dracula_lifesteal");
  game_scripts::own_component<DraculaAura>(db, "dracula_aura");
  game_scripts::own_component<DraculaBoss>(db, "dracula_boss");
  game_scripts::own_component<DraculaTaunts>(db, "dracula_taunts");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

// An absent id and an id no longer in the store both give nullptr, so callers need a single test.
EntityPtr find(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

// Compares pointers, not just ids: nothing is queued when the store has already dropped this
// entity or holds another under its id.
void remove_self(Store* store, Entity* self) {
  if (EntityPtr e = find(store, self->id); e.get() == self) script_utils::queue_remove(store, e);
}

// The hit is not applied here but queued as an entity of its own. Callers pass the id of the
// modifier or aura as the source, not the boss's.
void queue_hit(Store* store, int source, int target, double value, uint32_t type) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return;
  if (!d->damage) d->damage.emplace();
  d->damage->value = value;
  d->damage->damage_type = type;
  d->damage->source_id = source;
  d->damage->target_id = target;
  script_utils::queue_damage(store, d);
}

}  // namespace

namespace eb_dracula {

namespace {

using utils::is_dead;
using utils::pos_of;

constexpr Point LANDING{520, 590};
constexpr Point FIRST_FLIGHT{525, 540};
constexpr Point SECOND_FLIGHT{525, 790};
constexpr Point FIGHT_BOX_OFFSET{-1, -57};
constexpr double FIGHT_BOX_DURATION = 4.7;
constexpr int ANGRY_PATH = 3;

using boss_parts::loop;
using boss_parts::phase_is;
using boss_parts::write_phase;

// Straight to the point in bat form, whatever paths, stuns or blockers say; then back on the
// node of his path's first sub-path nearest to where he landed, at his walking speed.
zcore::Co<void> y_bat_flight(Store* store, Entity* self, Point to) {
  const DraculaBoss& b = *self->get<DraculaBoss>();
  loop(store, self, "bat_fly");
  self->motion->max_speed = b.max_speed_bat;
  while (true) {
    const Point at = pos_of(self);
    const double dx = to.x - at.x, dy = to.y - at.y;
    const double left = std::hypot(dx, dy);
    // Speed is per second, so a speed of 300 with a tick of 1/30 s gives steps of 10; with 8 left
    // he is put exactly on the point instead of overshooting.
    const double step = b.max_speed_bat * store->tick_length;
    // A step of zero would never arrive, so it lands him at once. This test also keeps `left` from
    // being zero in the divisions below.
    if (left <= step || step <= 0) {
      *self->pos = to;
      break;
    }
    // The direction scaled to one step: with dx 30, dy 40 and a step of 10, `left` is 50 and he
    // moves by 6 and 8.
    self->pos->x += dx / left * step;
    self->pos->y += dy / left * step;
    if (Sprite* s = utils::first_sprite(self)) s->flip_x = dx < 0;
    co_await zcore::yield();
  }
  if (self->nav_path) {
    // Only the path he is on at landing is searched, so a caller that wants him on another path
    // must set `pi` before the flight. If no node is found, his old place on the path stays.
    const std::vector<int> paths{self->nav_path->pi};
    const auto near = path_db.nearest_nodes(to.x, to.y, &paths, {1});
    if (!near.empty()) {
      self->nav_path->spi = 1;
      self->nav_path->ni = near.front().ni;
    }
  }
  // Each flight ends at the walking speed, so any other speed has to be set after the last flight.
  self->motion->max_speed = b.max_speed_default;
}

// The first death: away in bat form, untargetable, and back angry at full health with his aura.
zcore::Co<void> y_revive(Store* store, Entity* self) {
  // The path changes before the flights because the landing looks for its node on the current
  // `pi`; node 1 is only a start value that the landing normally replaces.
  if (self->nav_path) {
    self->nav_path->pi = ANGRY_PATH;
    self->nav_path->spi = 1;
    self->nav_path->ni = 1;
  }
  if (self->health_bar) self->health_bar->hidden = true;
  // The bans are saved whole and put back after both flights, so those he had before the flight
  // survive.
  const uint32_t bans = self->vis ? self->vis->bans : 0;
  if (self->vis) self->vis->bans |= F_ALL;
  co_await y_bat_flight(store, self, FIRST_FLIGHT);
  co_await y_bat_flight(store, self, SECOND_FLIGHT);
  if (self->vis) self->vis->bans = bans;
  // From here to the end nothing yields, so the new phase, the health and the speed all change
  // within one tick.
  write_phase(self, "angry");
  if (self->health_bar) self->health_bar->hidden = false;
  Health& h = *self->health;
  h.hp = h.hp_max.value();
  // The next pass of `update` tests for death with the phase already "angry"; a boss still dead
  // then would go straight to his last death.
  h.dead = false;
  self->motion->max_speed = self->get<DraculaBoss>()->max_speed_angry;
  // Angry, he stands a head taller.
  if (Sprite* s = utils::first_sprite(self)) s->scale = Point{1.15, 1.15};
  if (EntityPtr aura = entity_db.create_entity("dracula_damage_aura")) {
    if (!aura->pos) aura->pos.emplace();
    *aura->pos = pos_of(self);
    // This id is the aura's only link to him: through it the aura follows him and removes itself
    // when he dies.
    if (aura->aura) aura->aura->source_id = self->id;
    script_utils::queue_insert(store, aura);
  }
}

}  // namespace

// The damage range is written over whatever the base gave, so it does not follow later changes to
// his attacks.
Stats get_info(const Entity* e) {
  Stats s = enemy_basic::get_info(e);
  s.type = STATS_TYPE_ENEMY;
  s.damage_min = 150;
  s.damage_max = 200;
  if (e && e->enemy) s.lives = e->enemy->lives_cost;
  return s;
}

bool insert(Entity* self, Store* store, MainScript* script) {
  if (!enemy_basic::insert(self, store, script)) return false;
  // Both attacks ready at his first blocker: the grip comes at once.
  if (self->melee) {
    for (Attack& a : self->melee->attacks) a.ts = 0;
  }
  return true;
}

// Compares exact template names, so a new variant of these soldiers can be gripped until its name
// is added. Bound by name in `register_dracula`.
bool can_lifesteal(Entity*, Store*, Attack*, Entity* target) {
  if (!target) return false;
  const std::string& t = target->template_name;
  return t != "soldier_death_rider" && t != "soldier_skeleton" && t != "soldier_skeleton_knight";
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const DraculaBoss* b = self->get<DraculaBoss>();
  if (!b || !self->motion || !self->health || !self->pos) {
    game_scripts::logger().error("(%s) %s has no speeds", self->id, self->template_name);
    co_return;
  }
  write_phase(self, "intro");
  co_await y_bat_flight(store, self, LANDING);
  co_await utils::y_animation_play(self, std::string("bat_exit"), std::nullopt, store->tick_ts);
  loop(store, self, "idle");
  dracula_speech(store, b->shoutbox, "DRACULA_TAUNT_FIGHT_0001", pos_of(self) + FIGHT_BOX_OFFSET,
                 FIGHT_BOX_DURATION);
  // Waits 5.7 s for a box of 4.7 s, leaving a second of silence before the fight. Death is not
  // tested until the loop below, so one suffered during the intro counts as the first.
  bool waited = co_await utils::y_wait(store, FIGHT_BOX_DURATION + 1);
  (void)waited;
  write_phase(self, "fight");
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    // Tested before the stun, so a boss who dies while stunned is not left idling.
    if (is_dead(self)) {
      utils::unblock_all(store, *self);
      // The phase is the only record of earlier deaths: the first finds "fight" and `y_revive`
      // writes "angry", so the second falls through to the end.
      if (phase_is(self, "fight")) {
        co_await y_revive(store, self);
        continue;
      }
      write_phase(self, "dead");
      co_await boss_parts::y_last_death(store, self);
      co_return;
    }
    if (utils::is_stunned(self)) {
      loop(store, self, "idle");
      co_await zcore::yield();
      continue;
    }
    // Walks until blocked, then fights the blocker while he can; a death or a stun is met at
    // the top of the next pass.
    const bool went_on = co_await script_utils::y_enemy_mixed_walk_melee_ranged(store, self, false);
    (void)went_on;
  }
}

}  // namespace eb_dracula

namespace decal_taunting_dracula {

namespace {

// Uses the list's first two numbers as bounds; a list with fewer than two falls back to `lo` and
// `hi`.
int draw_between(const std::vector<int>& bounds, int lo, int hi) {
  if (bounds.size() >= 2) return zcore::random(bounds[0], bounds[1]);
  return zcore::random(lo, hi);
}

// Places count from 1 and are clamped: with two in the list, 0 gives the first and 3 the second.
// The empty list must be handled first, since the clamp needs at least one place.
Point at_place(const std::vector<Point>& list, int p) {
  if (list.empty()) return Point{};
  return list[static_cast<size_t>(std::clamp(p, 1, static_cast<int>(list.size())) - 1)];
}

// With "DRACULA_TAUNT_MOON_%04d" and 3 this gives "DRACULA_TAUNT_MOON_0003"; a format that fails
// is used as the key unchanged.
std::string key_of(const std::string& format, int idx) {
  return zcore::try_format_values(format, {zcore::Value(idx)}).value_or(format);
}

// One appearance: he shows himself at place p, says each text in turn, and hides.
zcore::Co<void> y_taunt(Store* store, Entity* self, int p, std::vector<std::string> keys) {
  // The keys are taken by value because the coroutine's frame then owns them through all its
  // waits; a reference could outlive the caller's list.
  DraculaTaunts& t = *self->get<DraculaTaunts>();
  t.showing = true;
  *self->pos = at_place(t.dracula_positions, p);
  if (Sprite* s = utils::first_sprite(self)) s->hidden = false;
  co_await utils::y_animation_play(self, std::string("show"), std::nullopt, store->tick_ts);
  for (const std::string& key : keys) {
    // The wait equals the box's duration, so two texts of 4 s follow one another over 8 s instead
    // of overlapping.
    dracula_speech(store, t.shoutbox, key, at_place(t.taunt_positions, p), t.duration);
    bool waited = co_await utils::y_wait(store, t.duration);
    (void)waited;
  }
  co_await utils::y_animation_play(self, std::string("hide"), std::nullopt, store->tick_ts);
  if (Sprite* s = utils::first_sprite(self)) s->hidden = true;
  t.showing = false;
}

}  // namespace

// With an interval of 60 and a least time of 10, 12 s after a generic taunt a risen moon gives a
// moon taunt, a wave change alone a generic one, and neither gives none. The moon is tested first,
// so it wins over a wave change. All time limits are strict.
Due due(bool moon_up, bool last_was_moon, double since_last, double interval, double min_cooldown,
        bool wave_changed) {
  if (moon_up && !last_was_moon && since_last > min_cooldown) return Due::moon;
  if (since_last > interval || (wave_changed && since_last > min_cooldown)) return Due::generic;
  return Due::none;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<DraculaTaunts>() || !self->pos) {
    game_scripts::logger().error("(%s) %s has no taunts", self->id, self->template_name);
    co_return;
  }
  if (Sprite* s = utils::first_sprite(self)) s->hidden = true;
  const DraculaTaunts& t = *self->get<DraculaTaunts>();
  int p = zcore::random(1, 2);
  const double interval = draw_between(t.cooldown, 50, 70);
  std::vector<std::string> welcome;
  // Without indices of its own the welcome says texts 1 and 2.
  for (int idx : t.idx_welcome.empty() ? std::vector<int>{1, 2} : t.idx_welcome) {
    welcome.push_back(key_of(t.format_welcome, idx));
  }
  co_await y_taunt(store, self, p, welcome);
  double last = store->tick_ts;
  bool last_was_moon = false;
  int group = store->wave_group_number;
  while (true) {
    const bool moon_up = werewolves::moon_is_up(store);
    const Due d = due(moon_up, last_was_moon, store->tick_ts - last, interval, t.min_cooldown,
                      store->wave_group_number != group);
    if (d != Due::none) {
      const bool moon = d == Due::moon;
      const std::string key = moon ? key_of(t.format_moon, draw_between(t.idx_moon, 1, 4))
                                   : key_of(t.format_generic, draw_between(t.idx_generic, 1, 12));
      last_was_moon = moon;
      const std::vector<std::string> words{key};
      co_await y_taunt(store, self, p, words);
      // Taken after he has hidden, so the length of a taunt does not count towards the next wait.
      last = store->tick_ts;
      p = zcore::random(1, 2);
    }
    // Updated on every pass, so a wave change is seen once only: one that comes 6 s after a taunt,
    // with a least time of 10, is not made up for later.
    group = store->wave_group_number;
    co_await zcore::yield();
  }
}

}  // namespace decal_taunting_dracula

}  // namespace scripts

EntityPtr dracula_speech(Store* store, const std::string& template_name, const std::string& key,
                         Point pos, double duration) {
  EntityPtr box = entity_db.create_entity(template_name);
  if (!box) return nullptr;
  if (!box->pos) box->pos.emplace();
  *box->pos = pos;
  // The duration works through the template's `timed` component; without one the argument has no
  // effect.
  if (box->timed) box->timed->duration = duration;
  if (box->render) {
    // Starts the sprites' clocks now, so their animations play from the moment the box appears.
    for (Sprite& s : box->render->sprites) s.ts = store->tick_ts;
  }
  if (box->texts && !box->texts->list.empty()) box->texts->list.front().text = i18n::_(key);
  script_utils::queue_insert(store, box);
  return box;
}

namespace scripts {

namespace mod_dracula_lifesteal {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const DraculaLifesteal* steal = self->get<DraculaLifesteal>();
  EntityPtr boss = self->modifier ? find(store, self->modifier->source_id) : nullptr;
  EntityPtr target = self->modifier ? find(store, self->modifier->target_id) : nullptr;
  // Everything is checked before the stun is added, so this early exit has none to take back.
  if (!steal || !boss || !target || !boss->health) {
    remove_self(store, self);
    co_return;
  }
  const double start = store->tick_ts;
  const double duration = self->modifier->duration.value_or(0);
  double last_heal = start;
  // Matched by the `stun_dec` after the loop; a return added between the two would leave the
  // target's stun count raised.
  script_utils::stun_inc(target.get());
  while (!utils::is_dead(boss) && !zframe::time_reached(store->tick_ts - start, duration)) {
    // The clock restarts at the tick of the heal and carries nothing over: a cycle of 0.25 s with
    // ticks of 0.1 s heals at 0.3, 0.6 and 0.9 s.
    if (store->tick_ts - last_heal > steal->cycle_time) {
      last_heal = store->tick_ts;
      Health& h = *boss->health;
      const double hp_max = h.hp_max.value();
      // Missing health counts as full, and the heal stops at the maximum: 990 of 1000 plus 20
      // gives 1000.
      h.hp = std::min(h.hp.value_or(hp_max) + steal->heal_hp, hp_max);
    }
    co_await zcore::yield();
  }
  script_utils::stun_dec(target.get());
  const bool hero = target->vis && (target->vis->flags & F_HERO);
  // Reached both when the time is up and when the boss dies first, so the target takes the hit
  // either way.
  queue_hit(store, self->id, target->id, steal->damage, hero ? DAMAGE_TRUE : DAMAGE_INSTAKILL);
  remove_self(store, self);
}

}  // namespace mod_dracula_lifesteal

namespace dracula_damage_aura {

// For example, 20 a second over 0.25 s at factor 0.2 burns a soldier for 4, and a hero with a
// share of 0.5 for 2. At factor 1 the result is not above zero, and `update` drops it.
double burn(double dps, double dt, bool hero, double hero_factor, double factor) {
  // The clock's rounding never makes a whole number one more.
  return std::ceil(dps * dt * (hero ? hero_factor : 1) * (1 - factor) - 1e-9);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const DraculaAura* own = self->get<DraculaAura>();
  EntityPtr boss = self->aura ? find(store, self->aura->source_id) : nullptr;
  if (!own || !boss) {
    remove_self(store, self);
    co_return;
  }
  double last = store->tick_ts;
  // The second test ends the aura when the boss has left the store without dying, or another
  // entity has taken his id.
  while (!utils::is_dead(boss) && find(store, boss->id) == boss) {
    if (self->pos && boss->pos) *self->pos = *boss->pos;
    const Aura& a = *self->aura;
    // The real time since the last burn, not the nominal cycle, so a cycle of 0.2 s noticed at
    // 0.23 s burns for 0.23 s and nothing is lost.
    const double dt = store->tick_ts - last;
    if (zframe::time_reached(dt, a.cycle_time)) {
      last = store->tick_ts;
      const Point at = utils::pos_of(boss.get());
      const std::optional<utils::EntityList> near =
          utils::find_soldiers_in_range(store->entities, at, 0, a.radius, a.vis_flags, a.vis_bans);
      for (const EntityPtr& s : near.value_or(utils::EntityList{})) {
        // Drawn anew for each soldier in each cycle; the casts drop any fraction of the bounds.
        const double dps =
            zcore::random(static_cast<int>(own->dps_min), static_cast<int>(own->dps_max));
        const bool hero = s->vis && (s->vis->flags & F_HERO);
        const double f = utils::dist_factor_inside_ellipse(utils::pos_of(s.get()), at, a.radius,
                                                           own->dist_factor_min_radius);
        const double value = burn(dps, dt, hero, own->hero_damage_factor, f);
        if (value > 0) queue_hit(store, self->id, s->id, value, DAMAGE_TRUE);
      }
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace dracula_damage_aura

}  // namespace scripts

namespace game_scripts {

// Ties each family name to its functions; entry points not named in the braces keep their
// defaults.
void register_dracula() {
  using namespace scripts;
  family_scripts::add("mod_dracula_lifesteal", {.update = &mod_dracula_lifesteal::update});
  family_scripts::add("dracula_damage_aura", {.update = &dracula_damage_aura::update});
  family_scripts::add("eb_dracula", {.get_info = &eb_dracula::get_info,
                                     .insert = &eb_dracula::insert,
                                     .update = &eb_dracula::update});
  family_scripts::add("decal_taunting_dracula", {.update = &decal_taunting_dracula::update});
  AttackTestFn::bind("scripts.eb_dracula.can_lifesteal", &eb_dracula::can_lifesteal);
}

}  // namespace game_scripts
