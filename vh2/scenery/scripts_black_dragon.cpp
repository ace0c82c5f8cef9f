/*
 * Runs a sleeping dragon that flies raids across the field and sets towers on fire, and a button
 * that pays out its gold while it is away. The dragon's update loop chooses between a requested
 * raid, a wake-up and one more snore. A raid is asked for by filling attack_requested in the
 * BlackDragon record, which the loop reads between animations, not during them. The same record's
 * can_steal_gold is the link between the two scripts: the raid raises and lowers it, the button
 * reads it. Both scripts are coroutines that give control back at every yield and keep their state
 * in locals.
 */
#include "vh2/scenery/scripts_black_dragon.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(DragonPath, DRAGON_PATH_FIELDS)
VH_REFLECT(DragonAttack, DRAGON_ATTACK_FIELDS)
VH_REFLECT(BlackDragon, BLACK_DRAGON_FIELDS)
VH_REFLECT(DragonGold, DRAGON_GOLD_FIELDS)

namespace vh2_scripts {

void register_black_dragon_components(EntityDb& db) {
  game_scripts::own_component<BlackDragon>(db, "black_dragon");
  game_scripts::own_component<DragonGold>(db, "dragon_gold");
}

}  // namespace vh2_scripts

namespace scripts::decal_black_dragon {

namespace {

using script_utils::fts;
using utils::pos_of;

// The flame's and the fire's particle offsets from the dragon, facing left (mirrored for the
// crossing to the right).
const Point kFlameOffset{-60, 88};
// Mirroring turns this into +115 for the flight to the right.
const Point kFireOffset{-115, 0};
// The burning spot's offset, facing right.
const Point kBurnSpot{105, 10};
// Out of sight above the field's upper left, where the climb ends.
const Point kClimbTo{150, REF_H + 100};

// Sprites are counted from 1 here. A missing render component or a number out of range gives null,
// which the callers take as nothing to do.
Sprite* nth_sprite(Entity* self, int i) {
  if (!self->render || i < 1 || i > static_cast<int>(self->render->sprites.size())) {
    return nullptr;
  }
  return &self->render->sprites[static_cast<size_t>(i - 1)];
}

void show(Entity* self, int i, bool on) {
  if (Sprite* s = nth_sprite(self, i)) s->hidden = !on;
}

bool clicked(Entity* self) {
  return self->ui && self->ui->clicked;
}

void forget_tap(Entity* self) {
  if (self->ui) self->ui->clicked = false;
}

// Drawn anew after every wake-up, so the pauses between them vary.
int wakeup_delay(const BlackDragon& d) {
  return zcore::random(d.wakeup_cooldown_min, d.wakeup_cooldown_max);
}

// Takes the height above the sleeping place, not above the ground under the dragon, so it suits
// the climb and the descent but not the crossing, where the shadow is hidden.
void place_shadow(Entity* self, const BlackDragon& d) {
  Sprite* s = nth_sprite(self, kShadow);
  if (!s) return;
  const double dy = pos_of(self).y - d.sleep_pos.y;
  const double k = shadow_scale(dy);
  s->scale = Point{k, k};
  s->offset.y = shadow_offset_y(dy);
}

void loop(Entity* self, Store* store, const char* name, std::optional<bool> flip = std::nullopt) {
  utils::animation_start(self, name, flip, store->tick_ts, utils::Loop(true), kBody);
}

// Does not loop, which the waits for the body animation to finish depend on.
void play_once(Entity* self, Store* store, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), kBody, true);
}

// The dragon's particle systems, by the ids it made them with.
struct Breath {
  // Either may be null when its template could not be made; emit() and face() check for that.
  EntityPtr flame;
  EntityPtr fire;
};

// Makes a system that follows the dragon by id and returns it, so that the raid can switch it
// later. On failure nothing is inserted and null comes back.
EntityPtr make_particles(Store* store, Entity* self, const char* name, Point offset) {
  EntityPtr p = entity_db.create_entity(name);
  if (!p || !p->particle_system) return nullptr;
  p->particle_system->track_id = self->id;
  p->particle_system->track_offset = offset;
  // Stays silent until a raid reaches its first fire bound.
  p->particle_system->emit = false;
  if (!p->pos) p->pos.emplace();
  *p->pos = pos_of(self) + offset;
  script_utils::queue_insert(store, p);
  return p;
}

void emit(const EntityPtr& p, bool on) {
  if (p && p->particle_system) p->particle_system->emit = on;
}

// Turns everything that depends on the direction together: body, burning spot and both particle
// offsets. Turning the body alone would leave the flame coming out of the tail.
void face(Entity* self, Breath& b, bool right) {
  if (Sprite* s = nth_sprite(self, kBody)) s->flip_x = right;
  if (Sprite* s = nth_sprite(self, kBurn)) {
    s->flip_x = right;
    // This offset is given for facing right, the particle offsets for facing left, hence the
    // opposite signs.
    s->offset.x = right ? kBurnSpot.x : -kBurnSpot.x;
  }
  const double sign = right ? -1 : 1;
  if (b.flame && b.flame->particle_system) {
    b.flame->particle_system->track_offset = Point{kFlameOffset.x * sign, kFlameOffset.y};
  }
  if (b.fire && b.fire->particle_system) {
    b.fire->particle_system->track_offset = Point{kFireOffset.x * sign, kFireOffset.y};
  }
}

// One tick's step towards `to` at `speed`; true once there.
bool step_to(Store* store, Entity* self, Point to, double speed) {
  if (!self->pos) self->pos.emplace();
  const Point at = *self->pos;
  const double dx = to.x - at.x, dy = to.y - at.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  const double step = speed * store->tick_length;
  // Also catches a distance of zero, which the division below could not take. Landing exactly on
  // the target avoids overshooting: with a step of 5 and 3 left to go, the dragon is put on it.
  if (len <= step) {
    *self->pos = to;
    return true;
  }
  *self->pos = Point{at.x + dx / len * step, at.y + dy / len * step};
  return false;
}

// Moves before it yields, so a flight that is already at its goal ends without costing a tick.
zcore::Co<void> y_fly_to(Store* store, Entity* self, Point to, double speed, bool shadow) {
  while (true) {
    const bool there = step_to(store, self, to, speed);
    if (shadow) {
      if (const BlackDragon* d = self->get<BlackDragon>()) place_shadow(self, *d);
    }
    if (there) co_return;
    co_await zcore::yield();
  }
}

bool is_burnable(const Entity& e) {
  return e.tower && !e.tower_holder && !e.tower->blocked;
}

// Every unblocked built tower within the burning's range of the fire point gets a burn of a
// whole number of seconds between the raid's bounds. A burn blocks its tower at its first
// update; until then `queued` keeps the tower from getting a second one.
void burn_towers(Store* store, Entity* self, Point fire, const DragonAttack& raid,
                 std::set<int>* queued) {
  // The first attack of the entity supplies modifier and range; without one, or without those
  // values, "mod_black_dragon" and 30 apply.
  const Attack* a =
      self->attacks && !self->attacks->list.empty() ? &self->attacks->list.front() : nullptr;
  const std::string mod = a && a->mod ? *a->mod : std::string("mod_black_dragon");
  const double range = a ? a->max_range.value_or(30) : 30;
  for (const auto& [id, e] : store->entities) {
    if (!e || !is_burnable(*e) || queued->count(e->id)) continue;
    const Point p = pos_of(e);
    // The bound itself is outside: with a range of 30, a tower at 29.9 burns and one at exactly 30
    // does not.
    if (std::hypot(p.x - fire.x, p.y - fire.y) >= range) continue;
    EntityPtr m = entity_db.create_entity(mod);
    if (!m || !m->modifier) continue;
    m->modifier->target_id = e->id;
    m->modifier->source_id = self->id;
    m->modifier->duration = zcore::random(raid.min_time, raid.max_time);
    if (!m->pos) m->pos.emplace();
    *m->pos = p;
    script_utils::queue_insert(store, m);
    // Noted only after the burn has been made, so a tower whose modifier failed is tried again on
    // the next tick.
    queued->insert(e->id);
  }
}

// The tap's fade of the snoring bubbles, switched off once it has run.
struct Fade {
  // Empty while no fade is running.
  std::optional<double> since;
  void start(Entity* self, double now) {
    if (!self->tween) return;
    self->tween->disabled = false;
    self->tween->ts = now;
    since = now;
  }
  // Meant to be called on every tick. It acts once, when 8 frames have passed, and clearing the
  // start time makes later calls do nothing until the next tap.
  void settle(Entity* self, double now) {
    if (!since || !zframe::time_exceeded(now - *since, fts(8))) return;
    if (self->tween) self->tween->disabled = true;
    show(self, kZzz, false);
    since.reset();
  }
};

// Used instead of the plain animation wait because a fade begun by a tap runs on into the wake-up
// and has to be ended there.
zcore::Co<void> y_wait_animation(Store* store, Entity* self, Fade* fade) {
  while (!utils::animation_finished(self, kBody)) {
    fade->settle(self, store->tick_ts);
    co_await zcore::yield();
  }
}

// One raid along the requested line, from the take-off to the landing.
zcore::Co<void> y_raid(Store* store, Entity* self, Breath* breath, DragonAttack raid,
                       double start_x, double end_x) {
  BlackDragon* d = self->get<BlackDragon>();
  // Lines are counted from 1: path 3 is index 2, and 0 or less is taken as the first line. A
  // number past the end is logged and flown with a default DragonPath.
  const size_t line = static_cast<size_t>(std::max(raid.path, 1) - 1);
  const DragonPath path = line < d->dragon_paths.size() ? d->dragon_paths[line] : DragonPath{};
  if (line >= d->dragon_paths.size()) {
    game_scripts::logger().error("(%s) %s has no flight line %d", self->id, self->template_name,
                                 raid.path);
  }
  show(self, kShadow, true);
  game_scripts::queue_sound_event(self, "wakeup", fts(13));
  play_once(self, store, "takeoff");
  co_await utils::y_animation_wait(self, kBody);

  // From here the gold can be taken. The record is fetched again after each wait rather than kept
  // in a pointer across it.
  self->get<BlackDragon>()->can_steal_gold = true;
  loop(self, store, "flying");
  co_await y_fly_to(store, self, kClimbTo, self->get<BlackDragon>()->speed_takeoff, true);
  show(self, kShadow, false);

  face(self, *breath, true);
  *self->pos = Point{start_x, path.y};
  // Both switches read the same bounds but look ahead by different distances, so flame and fire
  // start and stop at different moments.
  FireSwitch flame, fire;
  std::set<int> queued;
  const double speed = self->get<BlackDragon>()->speed_fly;
  while (true) {
    const double x = pos_of(self).x;
    if (flame.pass(path.x_ranges, x + kFlameAhead)) {
      emit(breath->flame, flame.on);
      if (flame.on) game_scripts::queue_sound_event(self, "fire");
      loop(self, store, flame.on ? "firing" : "flying");
    }
    if (fire.pass(path.x_ranges, x + kFireAhead)) {
      emit(breath->fire, fire.on);
      show(self, kBurn, fire.on);
      if (!fire.on) {
        // Marks the place where the fire on the ground stopped.
        script_utils::insert_sprite(store, "fx_black_dragon_flame_hit", pos_of(self) + kBurnSpot);
      }
    }
    if (fire.on) burn_towers(store, self, Point{x + kFireAhead, path.y}, raid, &queued);
    // A tower whose burn has begun is blocked; once it burns out the fire may take it again.
    std::erase_if(queued, [&](int id) {
      // A tower that has left the battle is dropped as well, so the set holds no stale ids.
      EntityPtr t = script_utils::in_battle(store, id);
      return !t || (t->tower && t->tower->blocked);
    });
    // Stepped here and not through y_fly_to, because the switches and the burning need a look at
    // every position on the way.
    const bool there = step_to(store, self, Point{end_x, path.y}, speed);
    if (there) break;
    co_await zcore::yield();
  }
  // Off screen: whatever still burns goes out.
  emit(breath->flame, false);
  emit(breath->fire, false);
  show(self, kBurn, false);

  // The dragon stays out of sight for 2 s, and the gold remains open to the button until they are
  // over.
  bool waited = co_await utils::y_wait(store, 2);
  (void)waited;
  d = self->get<BlackDragon>();
  d->can_steal_gold = false;

  show(self, kShadow, true);
  face(self, *breath, false);
  loop(self, store, "flying", false);
  *self->pos = Point{d->sleep_pos.x - 5, d->sleep_pos.y + 116};
  co_await y_fly_to(store, self, d->sleep_pos, d->speed_takeoff, true);
  play_once(self, store, "land");
  co_await utils::y_animation_wait(self, kBody);
  loop(self, store, "idle");
}

}  // namespace

// The bounds must ascend, as each is passed once and in order. With {200, 400}, x = 200 does
// nothing, 201 switches on, 401 switches off, and after that it returns false. One call passes at
// most one bound.
bool FireSwitch::pass(const std::vector<double>& xs, double x) {
  if (next >= xs.size() || !(x > xs[next])) return false;
  ++next;
  on = !on;
  return true;
}

// Full size at the sleeping place, half at 25 above it, gone from 50 up; below it the clamp keeps
// 1.
double shadow_scale(double dy) {
  return std::clamp(1 - dy / 50, 0.0, 1.0);
}

// Falls by as much as the dragon rises, so the shadow keeps its height on the field: at 20 up the
// offset is 29, and both add up to 49 again.
double shadow_offset_y(double dy) {
  return 49 - dy;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<BlackDragon>()) {
    game_scripts::logger().error("(%s) %s has no black_dragon record", self->id,
                                 self->template_name);
    co_return;
  }
  // Both ends of the crossing are read once, at the start, and serve every later raid.
  const double start_x = store->visible_coords.left - kMargin;
  const double end_x = store->visible_coords.right + kMargin;
  double delay = wakeup_delay(*self->get<BlackDragon>());
  double last_wakeup = 0;
  bool forced = false;
  Fade fade;
  Breath breath;
  breath.flame = make_particles(store, self, "ps_black_dragon_flame", kFlameOffset);
  breath.fire = make_particles(store, self, "ps_black_dragon_fire", kFireOffset);
  place_shadow(self, *self->get<BlackDragon>());

  while (true) {
    BlackDragon* d = self->get<BlackDragon>();
    if (d->attack_requested) {
      const DragonAttack raid = *d->attack_requested;
      // Cleared before the raid starts, so a request that arrives during the flight is kept and
      // flown next.
      d->attack_requested.reset();
      // Ends a running fade by hand; left alone, it would later hide the bubbles of a new snore.
      fade.since.reset();
      if (self->tween) self->tween->disabled = true;
      show(self, kZzz, false);
      co_await y_raid(store, self, &breath, raid, start_x, end_x);
      forget_tap(self);
      continue;
    }
    // Checked between snores, so a wake-up that falls due waits for the current one to end. The
    // delay counts from the start of the previous wake-up, at first from battle time 0.
    if (forced || zframe::time_exceeded(store->tick_ts - last_wakeup, delay)) {
      forced = false;
      last_wakeup = store->tick_ts;
      game_scripts::queue_sound_event(self, "wakeup", fts(13));
      play_once(self, store, "wakeup");
      co_await y_wait_animation(store, self, &fade);
      delay = wakeup_delay(*self->get<BlackDragon>());
      loop(self, store, "idle");
      continue;
    }
    // Asleep: one snore, which a tap cuts short.
    forget_tap(self);
    if (Sprite* z = nth_sprite(self, kZzz)) {
      z->hidden = false;
      // The fade of an earlier tap may have left the bubbles transparent.
      z->alpha = 255;
    }
    utils::animation_start(self, "zzz", std::nullopt, store->tick_ts, utils::Loop(false), kZzz,
                           true);
    bool tapped = false;
    while (!utils::animation_finished(self, kZzz)) {
      fade.settle(self, store->tick_ts);
      if (clicked(self)) {
        forget_tap(self);
        fade.start(self, store->tick_ts);
        // Makes the next pass wake the dragon without regard to the delay.
        forced = true;
        tapped = true;
        break;
      }
      co_await zcore::yield();
    }
    // After a tap the bubbles are left to the fade, which hides them itself.
    if (!tapped) show(self, kZzz, false);
    // Guarantees a yield in each snoring pass, even when the animation counts as finished at once;
    // otherwise the loop could spin without end.
    co_await zcore::yield();
  }
}

}  // namespace scripts::decal_black_dragon

namespace scripts::button_steal_dragon_gold {

namespace {

// False also when no dragon is linked or it has no record.
bool dragon_away(const DragonGold& g) {
  const BlackDragon* d = g.dragon ? g.dragon->get<BlackDragon>() : nullptr;
  return d && d->can_steal_gold;
}

}  // namespace

// Waits for a tap and pays at most once, since already_stolen is cleared only here at the start.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (DragonGold* g = self->get<DragonGold>()) g->already_stolen = false;
  while (true) {
    co_await zcore::yield();
    if (!self->ui || !self->ui->clicked) continue;
    // Used up even if the dragon is at home, so an early tap does not count once it has left.
    self->ui->clicked = false;
    DragonGold* g = self->get<DragonGold>();
    if (!g || g->already_stolen || !dragon_away(*g)) continue;
    g->already_stolen = true;
    game_scripts::logger().info("(%s) the dragon's gold is robbed: %d", self->id, g->gold_to_steal);
    // Whole-number division: 300 is paid as ten times 30. Only multiples of ten are paid in full.
    const int coin = g->gold_to_steal / 10;
    const std::string fx = g->fx;
    const Point at = utils::pos_of(self) + Point{44, 33.5};
    for (int i = 0; i < 10; ++i) {
      EntityPtr c = script_utils::insert_sprite(store, fx, at);
      script_utils::add_offset_drift(c.get(), 0.8, Point{10, 0});
      // Paid along with each coin, so the sum arrives in ten steps of 5 frames instead of all at
      // once.
      store->player_gold += coin;
      bool waited = co_await utils::y_wait(store, script_utils::fts(5));
      (void)waited;
    }
  }
}

}  // namespace scripts::button_steal_dragon_gold

namespace game_scripts {

// Ties both update functions to the names under which scripts are looked up; neither gets an
// insert script here.
void register_black_dragon() {
  family_scripts::add("decal_black_dragon", {.update = &scripts::decal_black_dragon::update});
  family_scripts::add("button_steal_dragon_gold",
                      {.update = &scripts::button_steal_dragon_gold::update});
}

}  // namespace game_scripts
