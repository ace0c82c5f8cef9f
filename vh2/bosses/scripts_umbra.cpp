/*
 * Runs the Umbra fight as coroutines, one update per scripted entity, which hand over control at
 * co_await points and time themselves against store->tick_ts. The speaker, the crystals and the
 * boss follow phase strings: they wait for some with phase_is and announce others with
 * write_phase. The boss alternates between acting as one body and bursting into pieces, and its
 * Fight record carries counts, place and turn-taking from one step to the next. Boss and pieces
 * talk through UmbraPiece's call_back and recovered flags, so the order in which each side sets
 * and tests them matters. Portals receive their nodes and spawn count from the boss when it
 * creates them and then run on their own.
 */
#include "vh2/bosses/scripts_umbra.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/bosses/boss_parts.h"
#include "vh2/game_scripts.h"

namespace {

using utils::pos_of;
using zframe::time_exceeded;

using boss_parts::loop;
using boss_parts::phase_is;
using boss_parts::write_phase;

// A whole number from the range's first to its last.
int pick(const std::vector<int>& range) {
  // Just the two ends count, so {3, 9} gives any number from 3 to 9. An empty range gives 0, which
  // callers pass on as the box number.
  if (range.empty()) return 0;
  return range.size() < 2 ? range.front() : zcore::random(range.front(), range.back());
}

}  // namespace

namespace scripts::umbra_guy {

namespace {

constexpr double DEATH_WAIT = 4.1;
constexpr double LAST_BOX_DELAY = 49.0 / 30;
constexpr double LAST_BOX_DURATION = 58.0 / 30;
constexpr double INTRO_BOX = 4;
constexpr double LAST_WORDS = 3;
// The least time kept between a taunt's end and the ray, and the other way round.
constexpr double PUSH = 2;

// A taunt of the range shown for the taunts' duration, waited out; then the ray is pushed when
// it would be due within 2 s.
zcore::Co<void> y_taunt(Store* store, Entity* self, const std::vector<int>& range) {
  // Sets the taunt clock after the wait, so the cooldown counts from the end of the box and not
  // from its start.
  UmbraGuyTaunt& t = *self->get<UmbraGuyTaunt>();
  const double duration = t.duration;
  show_box(store, self, pick(range), duration, t.normal_pos);
  loop(store, self, "taunt");
  co_await utils::y_wait(store, duration);
  t.ts = store->tick_ts;
  Attack& ray = self->attacks->list.front();
  // With a ray cooldown of 10 s and 9 s elapsed, 9 + 2 > 10, so the ray's start moves 2 s forward
  // and 3 s remain instead of 1.
  if (store->tick_ts - ray.ts + PUSH > ray.cooldown.value_or(0)) ray.ts += PUSH;
}

// The ray at a random unit in range, with its taunt; false when there is none.
zcore::Co<bool> y_ray(Store* store, Entity* self) {
  // Works on a copy of the record during the waits and fetches the real one again at the end to
  // restart its clock.
  const Attack a = self->attacks->list.front();
  EntityPtr target =
      utils::find_random_target(store->entities, pos_of(self), a.min_range.value_or(0),
                                a.max_range.value_or(0), a.vis_flags, a.vis_bans);
  // Leaves ray.ts alone, so the ray stays due and update searches again on a following pass.
  if (!target) co_return false;
  UmbraGuyTaunt& t = *self->get<UmbraGuyTaunt>();
  show_box(store, self, pick(t.attack_idx), t.attack_duration, t.normal_pos);
  // Lies in the future on purpose: elapsed taunt time is negative until the box is due to end, and
  // the cooldown starts from there.
  t.ts = store->tick_ts + t.attack_duration;
  utils::animation_start(self, a.animation.value_or("shoot"), std::nullopt, store->tick_ts,
                         utils::Loop(false));
  co_await utils::y_wait(store, a.shoot_time.value_or(0));
  // If no bullet can be made, the animation still plays out and the ray's cooldown still restarts.
  if (EntityPtr b = entity_db.create_entity(a.bullet.value_or(""))) {
    // Takes the first offset of the list; a missing or empty list means the ray starts at the
    // entity's own position.
    const Point offset = a.bullet_start_offset && !a.bullet_start_offset->empty()
                             ? a.bullet_start_offset->front()
                             : Point{};
    const Point from = pos_of(self) + offset;
    // Read after the windup, so a target that walked during shoot_time is aimed at where it stands
    // now.
    Point to = pos_of(target.get());
    if (target->unit) to = to + target->unit->hit_offset;
    if (!b->pos) b->pos.emplace();
    *b->pos = from;
    if (b->bullet) {
      b->bullet->from = from;
      b->bullet->to = to;
      b->bullet->source_id = self->id;
      b->bullet->target_id = target->id;
    }
    script_utils::queue_insert(store, b);
  }
  co_await utils::y_animation_wait(self);
  Attack& ray = self->attacks->list.front();
  ray.ts = store->tick_ts;
  // Mirror of the push in y_taunt. As t.ts was set to the box's end above, the difference is
  // negative while the box still has time to run, and the taunt then moves only if its cooldown is
  // very short.
  if (store->tick_ts - t.ts + PUSH > t.cooldown) t.ts += PUSH;
  co_return true;
}

// Ends the speaker's script: a first box for 3 of the 4.1 s of waiting, then the death animation
// with a second box laid over it, then removal.
zcore::Co<void> y_death(Store* store, Entity* self) {
  write_phase(self, "death-started");
  const UmbraGuyTaunt t = *self->get<UmbraGuyTaunt>();
  show_box(store, self, 50, LAST_WORDS, t.normal_pos);
  loop(store, self, "idle");
  co_await utils::y_wait(store, DEATH_WAIT);
  utils::animation_start(self, "death", std::nullopt, store->tick_ts, utils::Loop(false));
  // Counted from the start of the death animation, so the box comes up about 1.63 s into it.
  co_await utils::y_wait(store, LAST_BOX_DELAY);
  show_box(store, self, 0, LAST_BOX_DURATION, t.death_pos);
  // Waits for what is left of the animation, so that the removal does not cut it short.
  co_await utils::y_animation_wait(self);
  script_utils::remove_self(store, self);
}

}  // namespace

// Builds the box from the speaker's own record and queues it for insertion. Returns null when the
// entity has no taunt record or the box cannot be made; the callers here ignore the result.
EntityPtr show_box(Store* store, Entity* self, int number, double duration, Point pos) {
  const UmbraGuyTaunt* t = self->get<UmbraGuyTaunt>();
  if (!t) return nullptr;
  EntityPtr box = entity_db.create_entity(t->shoutbox);
  if (!box) return nullptr;
  if (!box->pos) box->pos.emplace();
  *box->pos = pos;
  if (box->timed) box->timed->duration = duration;
  if (box->render) {
    // Restarts the sprite clocks, so the box's animations count from its appearance.
    for (Sprite& s : box->render->sprites) s.ts = store->tick_ts;
  }
  if (box->texts && !box->texts->list.empty()) {
    Text& text = box->texts->list.front();
    // The number is put into the format to make a text key, and the translated text replaces the
    // key. The length test below must come after this, since it measures the translation.
    text.text = i18n::_(fmt::sprintf(t->format.c_str(), number));
    if (text.line_heights && !text.line_heights->empty()) {
      // Counts bytes, not letters, so text in a multi-byte script reaches the limit with fewer
      // characters. A text of exactly long_text_bytes still counts as short.
      const bool long_text = static_cast<int>(text.text.size()) > t->long_text_bytes;
      // Long text takes the second line height, or the first when the list holds just one.
      const size_t i = long_text && text.line_heights->size() > 1 ? 1 : 0;
      text.line_height = (*text.line_heights)[i];
    }
  }
  script_utils::queue_insert(store, box);
  return box;
}

// Waits for the intro phase, shows boxes 1 and 2, then takes at most one action per pass: a taunt
// for changed lives comes before an ordinary taunt, and that before the ray. Death is tested at
// the top of a pass, so a taunt or ray already under way finishes first.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<UmbraGuyTaunt>() || !self->attacks || self->attacks->list.empty()) {
    game_scripts::logger().error("(%s) %s has no taunts or no ray", self->id,
                                 self->template_name);
    co_return;
  }
  // Taken before the intro, so a life lost while the intro boxes show still brings its taunt
  // later.
  int lives = store->lives;
  loop(store, self, "taunt");
  while (!phase_is(self, "intro")) co_await zcore::yield();
  for (int n : {1, 2}) {
    show_box(store, self, n, INTRO_BOX, self->get<UmbraGuyTaunt>()->normal_pos);
    co_await utils::y_wait(store, INTRO_BOX);
  }
  // Both clocks start at the end of the intro, so its length does not use up the first cooldowns.
  self->attacks->list.front().ts = store->tick_ts;
  self->get<UmbraGuyTaunt>()->ts = store->tick_ts;
  write_phase(self, "intro-finished");
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    if (phase_is(self, "death")) {
      co_await y_death(store, self);
      co_return;
    }
    UmbraGuyTaunt& t = *self->get<UmbraGuyTaunt>();
    const Attack& ray = self->attacks->list.front();
    const double since = store->tick_ts - t.ts;
    // A change of lives waits until half the cooldown has passed. With a cooldown of 20 s and a
    // life lost 6 s after the last taunt, the taunt comes at about 10 s. The remembered count is
    // updated only here, so several losses in between share one taunt.
    if (store->lives != lives && time_exceeded(since, t.cooldown / 2)) {
      lives = store->lives;
      co_await y_taunt(store, self, t.lost_life_idx);
    } else if (time_exceeded(since, t.cooldown)) {
      co_await y_taunt(store, self, t.normal_idx);
    } else if (store->wave_group_number > 0 &&
               time_exceeded(store->tick_ts - ray.ts, ray.cooldown.value_or(0))) {
      co_await y_ray(store, self);
    }
    loop(store, self, "idle");
    co_await zcore::yield();
  }
}

}  // namespace scripts::umbra_guy

namespace scripts::decal_umbra_crystals {

namespace {

// Seconds after the crack sound at which the clocks of sprites 1, 2 and 3 start.
constexpr double CRACKS[] = {0.19, 0.73, 1.2};
// The three waits add up to 2 + 2.05 + 0.05 = 4.1 s from crack to burst, as long as the speaker's
// DEATH_WAIT.
constexpr double BEFORE_SPAWN = 2;
constexpr double BEFORE_HIDE = 2.05;
constexpr double BEFORE_BURST = 0.05;

// One splinter of the burst: its place relative to the decal, whether it is mirrored, and its
// delay in seconds.
struct Shard {
  Point offset;
  bool flip;
  double delay;
};
// Three splinters, each once plain and once flipped. The flip mirrors the image, while the offset
// stays the same for both.
constexpr Shard SHARDS[] = {{{-1, 0}, false, 0},   {{-9, 25}, false, 0.06},
                            {{4, -14}, false, 0.13}, {{-1, 0}, true, 0},
                            {{-9, 25}, true, 0.06},  {{4, -14}, true, 0.13}};

}  // namespace

// Plays the breaking of the crystals once. The splinters are sprites of their own, and the script
// ends after inserting them without removing the decal.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (!phase_is(self, "crack")) co_await zcore::yield();
  sound_db.queue("FarmarchFinalBossSpawnCrack");
  std::vector<Sprite>& sprites = self->render->sprites;
  // The second test lets a template with fewer than three crack sprites through without reading
  // past the list.
  for (size_t i = 0; i < 3 && i + 1 < sprites.size(); ++i) {
    sprites[i + 1].hidden = false;
    // The sprite is unhidden now with a clock set ahead, so the cracks are staggered without a
    // wait for each one.
    sprites[i + 1].ts = store->tick_ts + CRACKS[i];
  }
  co_await utils::y_wait(store, BEFORE_SPAWN);
  // Animation indexes count from 1, so this 1 is the first sprite, whereas sprites[1] is the first
  // crack.
  utils::animation_start(self, "spawn", std::nullopt, store->tick_ts, utils::Loop(false), 1);
  co_await utils::y_wait(store, BEFORE_HIDE);
  for (size_t i = 1; i < sprites.size() && i <= 3; ++i) self->render->sprites[i].hidden = true;
  co_await utils::y_wait(store, BEFORE_BURST);
  sound_db.queue("FarmarchFinalBossSpawnExplode");
  for (const Shard& s : SHARDS) {
    script_utils::insert_sprite(store, "umbra_crystals_piece", pos_of(self) + s.offset, s.flip,
                                s.delay);
  }
}

}  // namespace scripts::decal_umbra_crystals

namespace scripts::enemy_umbra_piece {

// A piece falls, lies, rises and then walks its path, fighting soldiers that block it. It ends in
// one of two ways: killed, or fused back into the boss. The boss can change its health, speed and
// flags at any co_await, so these are tested again at the top of each pass.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  UmbraPiece* p = self->get<UmbraPiece>();
  if (!p) {
    game_scripts::logger().error("(%s) %s is no piece", self->id, self->template_name);
    co_return;
  }
  if (self->health_bar) self->health_bar->hidden = true;
  co_await utils::y_animation_play(self, std::string("fall"), std::nullopt, store->tick_ts);
  // Pieces from the second burst onwards have this delay replaced by the boss before they land.
  co_await utils::y_wait(store, p->piece_respawn_delay);
  game_scripts::queue_sound_event(self, "raise");
  co_await utils::y_animation_play(self, std::string("raise"), std::nullopt, store->tick_ts);
  // A piece the boss called back while it still lay (or started again by the call-back) rises
  // as the call-back left it, unblockable with its bar hidden: banned only from what a walk
  // meets, it would trade blows for ever with soldiers that cannot hurt it, and the boss, which
  // waits for every called piece to reach home, would never re-form.
  if (!p->call_back) {
    if (self->vis) self->vis->bans = p->bans_walking;
    if (self->health_bar) self->health_bar->hidden = false;
  }
  utils::PassGuard guard;
  // Starts true so that the first pass clears call_back and goes idle through the same lines as a
  // later revival.
  bool revive = true;
  while (true) {
    if (revive) {
      p->call_back = false;
      loop(store, self, "idle");
      revive = false;
    }
    co_await guard.pass(store);
    // Must come before the death test: fuse sets both recovered and dead, and a fused piece would
    // otherwise go through an ordinary enemy death.
    if (p->recovered) {
      co_await utils::y_animation_play(self, std::string("fuse"), std::nullopt, store->tick_ts);
      script_utils::remove_self(store, self);
      co_return;
    }
    if (utils::is_dead(self)) {
      // Gives the boss one step to call the dead piece back. call_back clears dead and sets the
      // flag, and the piece then goes on walking; without the flag it really dies.
      co_await zcore::yield();
      if (p->call_back) {
        revive = true;
        continue;
      }
      co_await script_utils::y_enemy_death(store, self);
      co_return;
    }
    if (utils::is_stunned(self)) {
      loop(store, self, "idle");
      co_await zcore::yield();
      continue;
    }
    // A death or a stun on the way is met at the top of the next pass, at once.
    script_utils::WalkResult r = co_await script_utils::y_enemy_walk_until_blocked(store, self);
    // The walk ended for some other reason than a blocker, so the checks above decide what happens
    // next.
    if (!r.blocker) continue;
    const bool arrived = co_await script_utils::y_wait_for_blocker(store, self, r.blocker);
    while (arrived && script_utils::can_melee_blocker(store, self, r.blocker)) {
      const bool ok = co_await script_utils::y_enemy_melee_attacks(store, self, r.blocker);
      // A melee round that did not complete leads back to the top of the loop, where fusing, death
      // and stun are looked at.
      if (!ok) break;
      co_await zcore::yield();
    }
  }
}

}  // namespace scripts::enemy_umbra_piece

namespace scripts::eb_umbra {

namespace {

using utils::is_dead;

// The attack records, in the template's order.
constexpr size_t PORTALS = 0;
// The constants index attacks->list directly. update checks that the list reaches PIECES, so a new
// record at a higher index needs that check raised too.
constexpr size_t TELEPORT = 1;
constexpr size_t EYES = 2;
constexpr size_t TOWER_RAY = 3;
constexpr size_t PIECES = 4;
// Sprite indexes for the animation calls, counted from 1: BODY is sprites[0] and EYES_SPRITE is
// sprites[1].
constexpr int BODY = 1;
constexpr int EYES_SPRITE = 2;
// The boss's full health is split into this many equal shares, and portal_count measures missing
// pieces against it.
constexpr int MAX_PIECES = 10;
// A piece this many nodes from its path's goal is home.
constexpr int ARRIVAL_NODES = 4;
constexpr double INTRO_IDLE = 113.0 / 30;
constexpr double INTRO_TAUNT = 2;
const Point INTRO_AIM{90, 8};
constexpr double TELEPORT_QUIET = 2;
// How soon a volley that found no target tries again, in place of its whole cooldown.
constexpr double TOWER_RETRY = 1;
constexpr double SOLDIER_RETRY = 0.5;
constexpr double TOWER_RAY_OFFSET_Y = 20;
constexpr double TOWER_RAY_PAUSE = 2;
constexpr double FUSE_WAIT = 0.5;
constexpr double BALL_SCALE = 0.5;
constexpr double BALL_GROWTH = 0.1;
constexpr double DEATH_BLAZE = 3;
constexpr double DEATH_FLASH = 2.5;
constexpr double DEATH_END = 1;
// Offsets in the body's 238 x 176 image, drawn from its anchor (119, 31.68).
const Point IMAGE_ANCHOR{119, 31.68};
// Used as a difference from the anchor: (119, 80) less (119, 31.68) puts the circle at (0, 48.32)
// from the boss's position.
const Point WHITE_CIRCLE_AT{119, 80};
// The taunt boxes' font sizes: for taunt 1, taunt 2 and any other.
constexpr double FONT_SIZES[] = {24, 23, 18};

// One effect sprite at one point of the body image, started once for each delay.
struct Blaze {
  const char* sprite;
  Point at;
  std::vector<double> delays;
};
// Makes 28 effects in all. The last starts 3.1 s after blaze is called, before the boss is removed
// at 2.5 + 1 = 3.5 s.
const Blaze BLAZES[] = {
    {"umbra_death_explosion", {99, 103}, {0, 0.9, 1.8, 2.7}},
    {"umbra_death_explosion", {134, 54}, {0.13, 1.03, 1.93, 2.83}},
    {"umbra_death_explosion", {147, 104}, {0.26, 1.16, 2.06, 2.96}},
    {"umbra_death_explosion", {68, 78}, {0.4, 1.3, 2.2, 3.1}},
    {"umbra_death_explosion", {169, 76}, {0.56, 1.46, 2.33}},
    {"umbra_death_explosion", {118, 89}, {0.73, 1.63, 2.5}},
    {"umbra_death_rays", {119, 88}, {0.96, 1.2, 1.43, 1.63, 1.86}},
    {"umbra_death_blast_long", {119, 85}, {2.3}},
};

// What one boss's coroutine keeps between passes.
struct Fight {
  // Pieces the boss is made of. It falls as pieces die during a crawl and is set to the number
  // returned when the boss re-forms.
  int alive = MAX_PIECES;
  // Fixed at the start from the first full health; hp_max itself shrinks with later re-formings.
  double hp_per_piece = 0;
  bool at_home = true;
  // Pieces of the current burst that have neither died nor returned home.
  std::vector<EntityPtr> pieces;
  int bursts = 0;
  // Jumps into the battlefield over the whole fight; returns home are not counted and nothing
  // resets it.
  int jumps = 0;
  bool last_jump_centre = false;
  bool last_tower_inner = false;
  // Lets the next taunt skip its minimum delay; set when the boss comes home or re-forms.
  bool forced_taunt = false;
  // The body's run counter as last seen; cycle_ended compares against it to notice a finished
  // cycle.
  int seen_runs = 0;
};

Attack& attack(Entity* self, size_t i) {
  return self->attacks->list[i];
}

// Entry n of a per-location list while n pieces are alive; 0 past its ends.
double by_pieces(const Cooldowns& list, int alive) {
  // Entry 1 is for one piece, so 10 alive reads list[9]. For portals and the tower ray, y_act
  // takes the resulting 0 as switched off.
  if (alive < 1 || static_cast<size_t>(alive) > list.size()) return 0;
  return list[static_cast<size_t>(alive - 1)];
}

// Called whenever place or piece count has changed, since both select the cooldown. It also
// restarts the three clocks, so time already waited is lost. The eye volley and the pieces keep
// the cooldowns of their records.
void refresh_cooldowns(Store* store, Entity* self, const Fight& f) {
  const UmbraBoss& b = *self->get<UmbraBoss>();
  const auto set = [&](size_t i, const Cooldowns& home, const Cooldowns& field) {
    Attack& a = attack(self, i);
    a.cooldown = by_pieces(f.at_home ? home : field, f.alive);
    a.ts = store->tick_ts;
  };
  set(PORTALS, b.portal_cooldowns_home, b.portal_cooldowns_battlefield);
  set(TELEPORT, b.teleport_cooldowns_home, b.teleport_cooldowns_battlefield);
  set(TOWER_RAY, b.tower_ray_cooldowns_home, b.tower_ray_cooldowns_battlefield);
}

bool due(const Store* store, const Attack& a) {
  return time_exceeded(store->tick_ts - a.ts, a.cooldown.value_or(0));
}

Point node_pos(const BossNode& n) {
  return path_db.node_pos(n.pi, 1, n.ni);
}

// Moves the path record together with the position; if just one changed, code that follows the
// path would place the boss elsewhere than where it is drawn.
void stand_on(Entity* self, const BossNode& n) {
  self->nav_path->pi = n.pi;
  self->nav_path->spi = 1;
  self->nav_path->ni = n.ni;
  *self->pos = node_pos(n);
}

Sprite* body(Entity* self) {
  return self->render && !self->render->sprites.empty() ? &self->render->sprites.front() : nullptr;
}

void play_once(Store* store, Entity* self, const std::string& name, int idx = BODY) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), idx);
}

zcore::Co<void> y_play(Store* store, Entity* self, const char* name) {
  co_await utils::y_animation_play(self, std::string(name), std::nullopt, store->tick_ts, 1, BODY);
}

void queue_sound(const std::optional<std::string>& id) {
  if (id) sound_db.queue(*id);
}

// A pair of eye rays of attack `i` at `to` (aimed at `target_id`); harmless ones only smoke.
zcore::Co<void> y_volley(Store* store, Entity* self, size_t i, std::optional<Point> to,
                         std::optional<int> target_id, bool harmless) {
  // Shows the eyes, waits for the shot moment, sends one ray per start offset and hides the eyes
  // when their animation ends. Without a target point the eyes play and no ray is made. Clocks are
  // left to the caller, because the volleys count their cooldowns differently.
  const Attack a = attack(self, i);
  Sprite* eyes = self->render->sprites.size() >= 2 ? &self->render->sprites[1] : nullptr;
  if (eyes) eyes->hidden = false;
  queue_sound(a.sound);
  play_once(store, self, a.animation.value_or("eyes"), EYES_SPRITE);
  co_await utils::y_wait(store, a.shoot_time.value_or(0));
  if (to) {
    // A record without offsets sends a single ray from the boss's own position.
    for (const Point& offset : a.bullet_start_offset.value_or(std::vector<Point>{{0, 0}})) {
      EntityPtr ray = entity_db.create_entity(a.bullet.value_or("ray_umbra"));
      if (!ray || !ray->bullet) continue;
      const Point from = pos_of(self) + offset;
      ray->bullet->from = from;
      ray->bullet->to = *to;
      ray->bullet->source_id = self->id;
      ray->bullet->target_id = target_id;
      // Used in the intro: the ray flies as usual but carries no damage type and ends in a smoke
      // effect.
      if (harmless) {
        ray->bullet->hit_fx = "fx_ray_umbra_explosion_smoke";
        ray->bullet->damage_type = DAMAGE_NONE;
      }
      if (!ray->pos) ray->pos.emplace();
      *ray->pos = from;
      script_utils::queue_insert(store, ray);
    }
  }
  if (eyes) {
    co_await utils::y_animation_wait(self, EYES_SPRITE);
    // Fetches the sprite by index again after the waits; the earlier pointer serves just to tell
    // that there was one.
    self->render->sprites[1].hidden = true;
  }
}

// A tower's holder id as the template's lists name it.
std::string holder_name(const zcore::Value& id) {
  // Numeric ids become whole-number text, so 7 matches "7" in the lists. Other kinds give an empty
  // name.
  if (id.is_string()) return id.as_string();
  if (id.is_number()) return fmt::sprintf("%d", static_cast<int>(id.as_number()));
  return "";
}

bool named(const HolderNames& names, const std::string& id) {
  return std::find(names.begin(), names.end(), id) != names.end();
}

// A volley at a tower above the boss (never a lower one while at home), inner and outer in turn.
zcore::Co<void> y_tower_volley(Store* store, Entity* self, Fight& f) {
  const UmbraBoss& b = *self->get<UmbraBoss>();
  std::vector<EntityPtr> inner, outer;
  for (const auto& [id, e] : store->entities) {
    // Passes over empty holders and blocked towers.
    if (!e->tower || e->tower_holder || e->tower->blocked || !e->pos) continue;
    if (!(e->pos->y < self->pos->y)) continue;
    const std::string holder = holder_name(e->tower->holder_id);
    if (f.at_home && named(b.lower_towers, holder)) continue;
    (named(b.inner_towers, holder) ? inner : outer).push_back(e);
  }
  // The turn goes to the other group if it has a tower, otherwise the same group is used again.
  // The first volley prefers inner towers. If inner holds A and outer holds B, the order is A, B,
  // A; once A is gone, B is taken each time.
  const bool take_outer = f.last_tower_inner ? !outer.empty() : inner.empty();
  const std::vector<EntityPtr>& set = take_outer ? outer : inner;
  Attack& a = attack(self, TOWER_RAY);
  if (set.empty()) {
    // Winds the clock back so that 1 s of cooldown is left. With a cooldown of 8 s, ts becomes now
    // - 7.
    a.ts = store->tick_ts - a.cooldown.value_or(0) + TOWER_RETRY;
    co_return;
  }
  f.last_tower_inner = !take_outer;
  // random(n) counts from 1, hence the - 1 for the index.
  const EntityPtr tower = set[static_cast<size_t>(zcore::random(static_cast<int>(set.size())) - 1)];
  const double start = store->tick_ts;
  sound_db.queue("DidadiHoldCast");
  co_await y_volley(store, self, TOWER_RAY, pos_of(tower.get()) + Point{0, TOWER_RAY_OFFSET_Y},
                    tower->id, false);
  // Counts from the volley's start plus a 2 s pause, whatever the length of the animation; the
  // soldier volley counts from its end.
  attack(self, TOWER_RAY).ts = start + TOWER_RAY_PAUSE;
}

zcore::Co<void> y_soldier_volley(Store* store, Entity* self) {
  Attack& a = attack(self, EYES);
  const double below = self->get<UmbraBoss>()->ray_max_y_offset;
  const double y = self->pos->y;
  // Lets through soldiers with y smaller than the boss's y plus the allowed offset: with y 300 and
  // an offset of 40, a soldier at 339 qualifies and one at 340 does not.
  const utils::TargetFilter above = [y, below](Entity* e, Point) {
    return pos_of(e).y < y + below;
  };
  EntityPtr target =
      utils::find_nearest_soldier(store->entities, pos_of(self), a.min_range.value_or(0),
                                  a.max_range.value_or(0), a.vis_flags, a.vis_bans, above);
  if (!target) {
    a.ts = store->tick_ts - a.cooldown.value_or(0) + SOLDIER_RETRY;
    co_return;
  }
  // The point is fixed before the windup in y_volley, so a soldier that moves meanwhile is aimed
  // at where it stood.
  Point to = pos_of(target.get());
  if (target->unit) to = to + target->unit->hit_offset;
  co_await y_volley(store, self, EYES, to, target->id, false);
  attack(self, EYES).ts = store->tick_ts;
}

// A taunt box: mirrored boxes stand on the left with the board flipped.
EntityPtr show_taunt(Store* store, Entity* self, int number, double duration, bool mirrored) {
  // Side decides which taunt set gives place and text format. Returns null when that set or the
  // box entity is missing.
  const Taunts& t = *self->taunts;
  auto set = t.sets.find(mirrored ? "left" : "right");
  if (set == t.sets.end()) return nullptr;
  EntityPtr box = entity_db.create_entity(t.decal_name.value_or("decal_umbra_shoutbox"));
  if (!box) return nullptr;
  if (!box->pos) box->pos.emplace();
  *box->pos = set->second.pos.value_or(Point{});
  if (box->timed) box->timed->duration = duration;
  if (box->render) {
    for (Sprite& s : box->render->sprites) s.ts = store->tick_ts;
    // The first sprite is mirrored in place, and the second changes sides by negating its x
    // offset.
    if (mirrored && box->render->sprites.size() >= 2) {
      box->render->sprites[0].flip_x = true;
      box->render->sprites[1].offset.x = -box->render->sprites[1].offset.x;
    }
  }
  if (box->texts && !box->texts->list.empty()) {
    Text& text = box->texts->list.front();
    text.text = i18n::_(fmt::sprintf(set->second.format.value_or("").c_str(), number));
    text.font_size = FONT_SIZES[number == 1 ? 0 : number == 2 ? 1 : 2];
  }
  script_utils::queue_insert(store, box);
  return box;
}

void maybe_taunt(Store* store, Entity* self, Fight& f) {
  Taunts& t = *self->taunts;
  const Attack& jump = attack(self, TELEPORT);
  // No taunt starts within 2 s of the next jump. With a teleport cooldown of 12 s, taunts are
  // possible while less than 10 s have elapsed.
  const bool jump_far = store->tick_ts - jump.ts < jump.cooldown.value_or(0) - TELEPORT_QUIET;
  if (!f.at_home || !jump_far) return;
  // A forced taunt skips just this delay. At home and far from a jump must still hold, and the
  // flag waits until they do.
  if (!f.forced_taunt && !time_exceeded(store->tick_ts - t.ts, t.delay_min)) return;
  f.forced_taunt = false;
  // The number comes from the right-hand set even when the box is then mirrored; the left set
  // gives only place and format.
  const TauntSet& range = t.sets.at("right");
  const int number = zcore::random(range.start_idx, range.end_idx);
  EntityPtr box = show_taunt(store, self, number, t.duration, zcore::random() < 0.5);
  t.ts = store->tick_ts + t.duration;
  // Kept so that y_teleport can take the box away when the boss leaves home before the box has run
  // out.
  self->ensure<UmbraBoss>().last_taunt_id = box ? std::optional<int>(box->id) : std::nullopt;
}

// Opens one portal on each side that has nodes, at a pair of nodes drawn at random. A side that is
// empty or whose portal cannot be made is skipped, and the other still opens.
zcore::Co<void> y_portals(Store* store, Entity* self, const Fight& f) {
  const UmbraBoss& b = *self->get<UmbraBoss>();
  const Attack a = attack(self, PORTALS);
  sound_db.queue("FarmarchFinalBossPortal");
  play_once(store, self, a.animation.value_or("open_portals"));
  const int count = portal_count(b, f.alive);
  for (const BossNodePairs* side : {&b.portal_nodes_left, &b.portal_nodes_right}) {
    if (side->empty()) continue;
    const BossNodes& pair =
        (*side)[static_cast<size_t>(zcore::random(static_cast<int>(side->size())) - 1)];
    if (pair.empty()) continue;
    EntityPtr portal = entity_db.create_entity(a.entity.value_or("umbra_portal"));
    if (!portal || !portal->spawner) continue;
    if (!portal->pos) portal->pos.emplace();
    *portal->pos = node_pos(pair.front());
    // The portal stands at the pair's first node, while its minions may start from any node of the
    // pair.
    portal->ensure<UmbraPortal>().allowed_nodes = pair;
    portal->spawner->count = count;
    for (Sprite& s : portal->render->sprites) s.ts = store->tick_ts;
    script_utils::queue_insert(store, portal);
  }
  while (!utils::animation_finished(self, BODY) && !is_dead(self)) co_await zcore::yield();
  // The cooldown starts when the opening has ended. The wait above also stops at the boss's death,
  // so update can go on to the burst without sitting out the animation.
  attack(self, PORTALS).ts = store->tick_ts;
}

// Swaps between home and the battlefield. The boss takes no damage and shows no health bar from
// before it vanishes until it has appeared again.
zcore::Co<void> y_teleport(Store* store, Entity* self, Fight& f) {
  UmbraBoss& b = *self->get<UmbraBoss>();
  // Battlefield node 0 is the centre and nodes 1 and 2 are the sides, so fewer than three cannot
  // serve.
  if (!b.home_node || b.nodes_battlefield.size() < 3) co_return;
  self->health_bar->hidden = true;
  self->health->ignore_damage = true;
  sound_db.queue("FarmarchFinalBossTeleport");
  co_await y_play(store, self, "teleport_out");
  // Done before the move, so soldiers do not stay tied to a boss that has gone elsewhere.
  utils::unblock_all(store, *self);
  BossNode to = *b.home_node;
  if (f.at_home) {
    ++f.jumps;
    // Centre and side alternate until the side jumps run out. With max_side_jumps 4, jumps 1 to 4
    // go centre, side, centre, side, and later ones go to the centre. The limit compares the
    // number of the jump, not the count of side jumps.
    if (f.last_jump_centre && f.jumps <= b.max_side_jumps) {
      to = b.nodes_battlefield[zcore::random() < 0.5 ? 1 : 2];
      f.last_jump_centre = false;
    } else {
      to = b.nodes_battlefield[0];
      f.last_jump_centre = true;
    }
    f.at_home = false;
    // Taunts belong to the stay at home, so a box still showing is removed. It may have expired
    // already, which is why it is looked up by id.
    if (b.last_taunt_id) {
      if (EntityPtr box = script_utils::in_battle(store, *b.last_taunt_id)) {
        level_utils::queue_remove(store, box);
      }
      b.last_taunt_id.reset();
    }
  } else {
    f.at_home = true;
    f.forced_taunt = true;
  }
  stand_on(self, to);
  self->vis->bans = f.at_home ? b.bans_at_home : b.bans_in_battlefield;
  co_await y_play(store, self, "teleport_in");
  self->health_bar->hidden = false;
  // Arriving in the battlefield lets damage count again; arriving at home leaves it ignored.
  self->health->ignore_damage = f.at_home;
  refresh_cooldowns(store, self, f);
  attack(self, TELEPORT).ts = store->tick_ts;
}

// One action when the body's idle has just completed a cycle; the first due of portals,
// teleport, tower volley and soldier volley.
zcore::Co<void> y_act(Store* store, Entity* self, Fight& f) {
  const Attack& portals = attack(self, PORTALS);
  const Attack& tower = attack(self, TOWER_RAY);
  // A cooldown of 0 means there is no such attack for this place and piece count. Testing due
  // alone would fire it at every cycle.
  if (portals.cooldown.value_or(0) > 0 && due(store, portals)) {
    co_await y_portals(store, self, f);
  } else if (due(store, attack(self, TELEPORT))) {
    co_await y_teleport(store, self, f);
  } else if (tower.cooldown.value_or(0) > 0 && due(store, tower)) {
    co_await y_tower_volley(store, self, f);
  } else if (due(store, attack(self, EYES))) {
    co_await y_soldier_volley(store, self);
  } else {
    // Nothing was due, so the body's idle runs on without a restart.
    co_return;
  }
  loop(store, self, "idle");
}

// Whether the body has just finished another cycle (and not none).
bool cycle_ended(Entity* self, Fight& f) {
  const Sprite* s = body(self);
  if (!s) return false;
  const bool changed = s->sync_flag || s->runs != f.seen_runs;
  f.seen_runs = s->runs;
  // A run count of 0 means a loop that has just started, so its change from the old count is no
  // finished cycle. The count is remembered either way.
  return changed && s->runs != 0;
}

// Turns the dead body into f.alive pieces, each flung by a bullet to a random spot on one of the
// paths. The body goes home at once, where it will re-form, and stays immune until then.
void burst(Store* store, Entity* self, Fight& f) {
  UmbraBoss& b = *self->get<UmbraBoss>();
  sound_db.queue("FarmarchFinalBossExplode");
  self->health_bar->hidden = true;
  self->health->immune_to = DAMAGE_ALL;
  // A whole crawl and return may outlast the dead body's lifetime: kept until it re-forms.
  self->health->ignore_delete_after = true;
  Attack& a = attack(self, PIECES);
  // Starts the crawl's time limit, which y_pieces measures from this moment.
  a.ts = store->tick_ts;
  script_utils::insert_sprite(store, "fx_umbra_death_blast", pos_of(self), std::nullopt, 0.0);
  f.pieces.clear();
  const std::vector<int> paths = b.pieces_paths.empty() ? std::vector<int>{1} : b.pieces_paths;
  for (int i = 0; i < f.alive; ++i) {
    EntityPtr piece = entity_db.create_entity(b.piece_entity);
    if (!piece || !piece->nav_path) continue;
    const int pi = paths[static_cast<size_t>(zcore::random(static_cast<int>(paths.size())) - 1)];
    const int first = path_db.get_start_node(pi) + b.pieces_node_from_start;
    // Keeps the range valid on a short path. With a first node of 31 and an end node of 50 less
    // 25, last would be 25 and is raised to 31.
    const int last = std::max(first, path_db.get_end_node(pi) - b.pieces_node_from_end);
    piece->nav_path->pi = pi;
    piece->nav_path->spi = zcore::random(1, 3);
    piece->nav_path->ni = zcore::random(first, last);
    if (!piece->pos) piece->pos.emplace();
    *piece->pos = path_db.node_pos(pi, piece->nav_path->spi, piece->nav_path->ni);
    // f.bursts goes up at the end of this function, so the first burst sees 0 and keeps the
    // ordinary delay.
    if (UmbraPiece* p = piece->get<UmbraPiece>(); p && f.bursts > 0) {
      p->piece_respawn_delay = p->piece_respawn_delay_repeating;
    }
    f.pieces.push_back(piece);
    EntityPtr flying = entity_db.create_entity(a.entity.value_or("enemy_umbra_piece_flying"));
    // Without a flying carrier the piece is placed on its path directly, so it still takes part.
    if (!flying || !flying->bullet) {
      script_utils::queue_insert(store, piece);
      continue;
    }
    const Point from =
        pos_of(self) +
        Point{static_cast<double>(zcore::random(static_cast<int>(b.pieces_launch_min.x),
                                                static_cast<int>(b.pieces_launch_max.x))),
              static_cast<double>(zcore::random(static_cast<int>(b.pieces_launch_min.y),
                                                static_cast<int>(b.pieces_launch_max.y)))};
    const Point to = *piece->pos;
    if (!flying->pos) flying->pos.emplace();
    *flying->pos = from;
    flying->bullet->from = from;
    flying->bullet->to = to;
    // Adds the distance at 30 units a frame, turned into seconds: a throw of 900 units adds 30 /
    // FPS to the template's own time.
    flying->bullet->flight_time = flying->bullet->flight_time.value_or(0) +
                                  zcore::V::dist(from.x, from.y, to.x, to.y) / 30 / FPS;
    // The piece rides along as the bullet's payload, so it is not queued here. f.pieces already
    // refers to it during the flight.
    flying->bullet->hit_payload_entity = piece;
    for (Sprite& s : flying->render->sprites) s.ts = store->tick_ts;
    script_utils::queue_insert(store, flying);
  }
  play_once(store, self, "explode");
  if (b.home_node) stand_on(self, *b.home_node);
  self->vis->bans = b.bans_in_pieces;
  f.at_home = true;
  ++f.bursts;
}

bool near_home(const Entity* piece) {
  if (!piece->nav_path) return false;
  return path_db.nodes_to_goal(piece->nav_path->pi, piece->nav_path->ni).first < ARRIVAL_NODES;
}

// Sends a piece home whether it is walking, fighting, stunned or freshly dead. Whatever could stop
// it is cleared: blockers, modifiers, stun, death and damage. This matters because y_pieces waits
// until each called piece has arrived.
void call_back(Store* store, const EntityPtr& piece) {
  UmbraPiece* p = piece->get<UmbraPiece>();
  if (!p) return;
  utils::unblock_all(store, *piece);
  script_utils::remove_modifiers(store, piece.get());
  if (piece->motion) piece->motion->max_speed = p->max_speed_called;
  if (piece->unit) {
    piece->unit->is_stunned = false;
    piece->unit->stun_count = 0;
  }
  if (piece->vis) piece->vis->bans = F_ALL;
  Health& h = *piece->health;
  h.immune_to = DAMAGE_ALL;
  // Health is restored and the pending deletion dropped along with the flag, otherwise a piece
  // that had just died would still be taken off the field.
  h.dead = false;
  h.hp = h.hp_max.value();
  h.delete_after.reset();
  if (piece->health_bar) piece->health_bar->hidden = true;
  if (piece->render) {
    for (Sprite& s : piece->render->sprites) s.hidden = false;
  }
  p->call_back = true;
  // A piece whose script has already ended would stand still; this lets it start again, with
  // call_back telling it to stay unblockable.
  if (piece->main_script && !piece->main_script->co.active()) piece->main_script->runs = 1;
}

// The death flag ends the piece's walk, and recovered then leads it to the fuse animation instead
// of an enemy death.
void fuse(Entity* piece, Point at) {
  piece->get<UmbraPiece>()->recovered = true;
  piece->health->dead = true;
  *piece->pos = at;
}

// The burst's crawl, the call-back, the return and the re-forming, in one pass.
zcore::Co<void> y_pieces(Store* store, Entity* self, Fight& f) {
  // Needs a burst before it, since f.bursts - 1 is used as an index. It crawls until a limit is
  // met, calls the rest back, gathers them and rebuilds the boss from those that return.
  const UmbraBoss& b = *self->get<UmbraBoss>();
  const Attack& a = attack(self, PIECES);
  // Bursts 1, 2 and 3 use entries 0, 1 and 2; later ones stay at entry 2, or at the last entry of
  // a shorter list.
  const size_t burst_i = static_cast<size_t>(std::min(f.bursts, 3) - 1);
  const int threshold = b.callback_pieces.empty()
                            ? 0
                            : b.callback_pieces[std::min(burst_i, b.callback_pieces.size() - 1)];
  bool ended = false;
  while (!ended && store->tick_ts - a.ts < a.cooldown.value_or(0)) {
    co_await zcore::yield();
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (size_t k = f.pieces.size(); k-- > 0 && !ended;) {
      const EntityPtr& piece = f.pieces[k];
      // The crawl ends early once few enough pieces are left or one gets home. With a threshold of
      // 4, the sixth death of ten ends it. Arrival is tested before death, so a piece that dies at
      // home is called back and not counted as lost.
      if (f.alive <= threshold || near_home(piece.get())) {
        ended = true;
      } else if (piece->health && piece->health->dead) {
        --f.alive;
        f.pieces.erase(f.pieces.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
  }
  for (const EntityPtr& piece : f.pieces) call_back(store, piece);
  const int home_pi = b.home_node ? b.home_node->pi : 1;
  const Point fuse_at = path_db.node_pos(home_pi, 1, path_db.get_end_node(home_pi) - ARRIVAL_NODES);
  std::vector<EntityPtr> returned;
  double regained = 0;
  Sprite* s = body(self);
  while (!f.pieces.empty()) {
    for (size_t k = f.pieces.size(); k-- > 0;) {
      // A copy, not a reference as above, because the piece is still used after its entry is
      // erased.
      EntityPtr piece = f.pieces[k];
      if (!near_home(piece.get())) continue;
      f.pieces.erase(f.pieces.begin() + static_cast<std::ptrdiff_t>(k));
      returned.push_back(piece);
      // A full share is given however much health the piece had left.
      regained += f.hp_per_piece;
      if (piece->motion) piece->motion->max_speed = 0;
      sound_db.queue("FarmarchFinalBossPiecesRegroup");
      // The first piece home only stops and waits. The second makes both fuse and brings up the
      // hidden body as a half-size ball; this relies on update having hidden it after the burst.
      if (s && s->hidden && returned.size() == 2) {
        for (const EntityPtr& r : returned) fuse(r.get(), fuse_at);
        s->hidden = false;
        s->scale = Point{BALL_SCALE, BALL_SCALE};
        loop(store, self, "ball_idle");
      } else if (returned.size() >= 3) {
        if (s) {
          // Grows by 0.1 for each further piece: 0.6 at the third, 1.0 at the seventh, and no more
          // after that.
          const double grown = std::min(1.0, s->scale.value_or(Point{1, 1}).x + BALL_GROWTH);
          s->scale = Point{grown, grown};
        }
        fuse(piece.get(), fuse_at);
      }
    }
    co_await zcore::yield();
  }
  co_await utils::y_wait(store, FUSE_WAIT);
  sound_db.queue("FarmarchFinalBossRespawn");
  if (s) {
    // Also covers the case where fewer than two pieces came home and the ball was never shown.
    s->hidden = false;
    s->scale = Point{1, 1};
  }
  co_await y_play(store, self, "transform");
  // The boss comes back as large as what returned. From 1000 health in ten shares, six pieces give
  // 600 for both hp and hp_max, and the cooldowns below are chosen for six.
  f.alive = static_cast<int>(returned.size());
  Health& h = *self->health;
  h.hp = regained;
  h.hp_max = regained;
  h.dead = false;
  h.immune_to = DAMAGE_NONE;
  h.ignore_delete_after = false;
  self->health_bar->hidden = false;
  self->vis->bans = b.bans_at_home;
  refresh_cooldowns(store, self, f);
  f.forced_taunt = true;
  loop(store, self, "idle");
}

void blaze(Store* store, Entity* self, const Blaze& b) {
  for (double delay : b.delays) {
    EntityPtr fx = entity_db.create_entity("fx");
    if (!fx || !fx->render || fx->render->sprites.empty()) continue;
    Sprite& s = fx->render->sprites.front();
    s.prefix.reset();
    s.name = b.sprite;
    s.loop = false;
    // All copies are inserted together, and a start time in the future spaces them out.
    s.ts = store->tick_ts + delay;
    if (!fx->pos) fx->pos.emplace();
    *fx->pos = pos_of(self) + b.at - IMAGE_ANCHOR;
    script_utils::queue_insert(store, fx);
  }
}

// Plays the last death over 3 + 2.5 + 1 = 6.5 s: the death loop, the explosions, the white flash,
// then removal and the signal that the boss was killed.
zcore::Co<void> y_final_death(Store* store, Entity* self) {
  write_phase(self, "death-animation");
  sound_db.stop_all();
  sound_db.queue("FarmarchFinalBossDeath");
  loop(store, self, "death");
  co_await utils::y_wait(store, DEATH_BLAZE);
  for (const Blaze& b : BLAZES) blaze(store, self, b);
  co_await utils::y_wait(store, DEATH_FLASH);
  script_utils::insert_sprite(store, "fx_umbra_white_circle",
                              pos_of(self) + WHITE_CIRCLE_AT - IMAGE_ANCHOR, std::nullopt, 0.0);
  co_await utils::y_wait(store, DEATH_END);
  // Written before the removal, while the entity that carries the phase is still there.
  write_phase(self, "dead");
  script_utils::remove_self(store, self);
  signals::emit(SGN_BOSS_KILLED, script_utils::in_battle(store, self->id));
}

}  // namespace

int portal_count(const UmbraBoss& b, int alive) {
  // With a minimum of 3, 0.5 per missing piece and 5 alive, 5 * 0.5 = 2.5 is cut to 2 and gives 5.
  // The 1e-9 keeps a product that rounding leaves just under a whole number from losing one.
  return b.portal_count_min +
         static_cast<int>(std::floor((MAX_PIECES - alive) * b.portal_add_per_missing_piece + 1e-9));
}

// Doubles the ray's damage because a volley sends a pair of rays. If the ray template is missing,
// the basic figures stand.
Stats get_info(const Entity* self) {
  Stats s = enemy_basic::get_info(self);
  if (EntityPtr ray = entity_db.get_template("ray_umbra"); ray && ray->bullet) {
    s.damage_min = 2 * ray->bullet->damage_min.value();
    s.damage_max = 2 * ray->bullet->damage_max.value();
  }
  return s;
}

// Keeps the first full health for the bar, taken before any re-forming lowers hp_max.
bool insert(Entity* self, Store*, MainScript*) {
  if (self->health_bar && self->health)
    self->health_bar->black_bar_hp = self->health->hp_max.value();
  return true;
}

// Checks the records, plays the intro and then loops over three states: whole, dead and in pieces.
// The helpers rely on these checks and use the records without testing them again.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  UmbraBoss* b = self->get<UmbraBoss>();
  if (!b || !b->home_node || !self->attacks || self->attacks->list.size() <= PIECES ||
      !self->taunts || !self->nav_path || !self->pos || !self->health || !self->health_bar ||
      !self->vis || !self->render || self->render->sprites.size() < 2) {
    game_scripts::logger().error("(%s) %s has no home node or lacks the shadow lord's records",
                                 self->id, self->template_name);
    co_return;
  }
  Fight f;
  f.hp_per_piece = self->health->hp_max.value() / MAX_PIECES;
  refresh_cooldowns(store, self, f);
  stand_on(self, *b->home_node);
  write_phase(self, "intro");
  loop(store, self, "idle");
  co_await utils::y_wait(store, INTRO_IDLE);
  const EntityPtr guy = store->level ? store->level->guy : nullptr;
  if (guy && guy->pos) {
    // A show of force at the speaker's figure, if the level has one; otherwise the eyes play
    // without rays.
    co_await y_volley(store, self, EYES, pos_of(guy.get()) + INTRO_AIM, guy->id, true);
  } else {
    co_await y_volley(store, self, EYES, std::nullopt, std::nullopt, true);
  }
  co_await utils::y_wait(store, 0.6);
  for (int n = 1; n <= 3; ++n) {
    show_taunt(store, self, n, INTRO_TAUNT, false);
    // Each box lasts 2 s and the next comes 4 s after it, leaving a pause of equal length.
    co_await utils::y_wait(store, 2 * INTRO_TAUNT);
  }
  self->health_bar->hidden = false;
  write_phase(self, "loop");
  // Restarts the clocks first set before the intro, so that no attack is due as soon as the loop
  // begins.
  refresh_cooldowns(store, self, f);
  self->taunts->ts = store->tick_ts;
  // Idle cycles that ran during the intro must not count as one just finished.
  f.seen_runs = body(self)->runs;
  bool in_pieces = false;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    if (in_pieces) {
      // Stays in this call for the whole crawl and return, so no taunt or attack can happen while
      // the boss is in pieces.
      co_await y_pieces(store, self, f);
      in_pieces = false;
      f.seen_runs = body(self)->runs;
      co_await zcore::yield();
      continue;
    }
    if (is_dead(self)) {
      // The enemies on the field die with the boss; its portals stay open and release the rest
      // of their minions.
      level_utils::kill_all_enemies(store, true, /*keep_spawners=*/true);
      script_utils::remove_modifiers(store, self);
      utils::unblock_all(store, *self);
      // Decided by the pieces the boss last re-formed from. With a minimum of 3, a boss of 4
      // bursts again and a boss of 2 dies for good.
      if (f.alive < b->min_pieces_to_respawn) {
        co_await y_final_death(store, self);
        co_return;
      }
      burst(store, self, f);
      // Hidden right after the burst; y_pieces shows it again as the ball.
      body(self)->hidden = true;
      in_pieces = true;
      co_await zcore::yield();
      continue;
    }
    maybe_taunt(store, self, f);
    // Attacks begin only between idle cycles, so the idle animation is not cut off. The run count
    // is read again afterwards, because the action's own animations change it.
    if (cycle_ended(self, f)) {
      co_await y_act(store, self, f);
      f.seen_runs = body(self)->runs;
    }
    co_await zcore::yield();
  }
}

}  // namespace scripts::eb_umbra

namespace scripts::umbra_portal {

// Opens, releases its minions one at a time, closes and removes itself. It does not look at the
// boss, so it goes on after the boss has died.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Spawner* sp = self->spawner ? &*self->spawner : nullptr;
  const UmbraPortal* portal = self->get<UmbraPortal>();
  if (!sp || !portal || portal->allowed_nodes.empty()) {
    game_scripts::logger().error("(%s) %s has no spawner or no nodes", self->id,
                                 self->template_name);
    script_utils::remove_self(store, self);
    co_return;
  }
  if (sp->animation_start) {
    co_await utils::y_animation_play(self, *sp->animation_start, std::nullopt, store->tick_ts);
  }
  if (sp->animation_loop) loop(store, self, sp->animation_loop->c_str());
  const BossNodes nodes = portal->allowed_nodes;
  // Breaks off the wait between two minions when the spawner is interrupted, so the portal does
  // not sit out the cycle before closing.
  const utils::BreakFn interrupted = [self](Store*, double) { return self->spawner->interrupt; };
  for (int i = 1; i <= sp->count && !sp->interrupt; ++i) {
    const BossNode& n =
        nodes[static_cast<size_t>(zcore::random(static_cast<int>(nodes.size())) - 1)];
    EntityPtr e = entity_db.create_entity(sp->entity);
    if (e && e->nav_path) {
      e->nav_path->pi = n.pi;
      // Spreads the minions over the three lanes in turn: 1, 2, 3, then 1 again.
      e->nav_path->spi = (i - 1) % 3 + 1;
      // Shifts the start by up to ni_var nodes either way, so that minions do not pile up on one
      // node.
      e->nav_path->ni = n.ni + zcore::random(-portal->ni_var, portal->ni_var);
      if (e->unit) e->unit->spawner_id = self->id;
      if (!e->pos) e->pos.emplace();
      *e->pos = path_db.node_pos(n.pi, e->nav_path->spi, e->nav_path->ni);
      script_utils::queue_insert(store, e);
      if (portal->spawn_fx) {
        script_utils::insert_sprite(store, *portal->spawn_fx, pos_of(e.get()) + Point{0, -1},
                                    std::nullopt, 0.0);
      }
    }
    // Also waited out when no minion could be made; the failed try still uses up one of the count.
    co_await utils::y_wait(store, sp->cycle_time, interrupted);
  }
  if (sp->animation_end) {
    co_await utils::y_animation_play(self, *sp->animation_end, std::nullopt, store->tick_ts);
  }
  script_utils::remove_self(store, self);
}

}  // namespace scripts::umbra_portal

namespace game_scripts {

// Binds each script name to its functions; the names are matched as strings, so a change here has
// to be made wherever they are used.
void register_umbra() {
  using namespace scripts;
  family_scripts::add("umbra_guy", {.update = &umbra_guy::update});
  family_scripts::add("decal_umbra_crystals", {.update = &decal_umbra_crystals::update});
  family_scripts::add("enemy_umbra_piece", {.update = &enemy_umbra_piece::update});
  family_scripts::add("eb_umbra", {.get_info = &eb_umbra::get_info,
                                   .insert = &eb_umbra::insert,
                                   .update = &eb_umbra::update});
  family_scripts::add("umbra_portal", {.update = &umbra_portal::update});
}

}  // namespace game_scripts
