#include "vh2/bosses/scripts_umbra.h"

#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/game_scripts.h"

namespace {

using utils::pos_of;
using zframe::time_exceeded;

void write_phase(Entity* self, const char* phase) {
  self->ensure<SetPiece>().phase = zcore::Value(std::string(phase));
}

bool phase_is(const Entity* self, const char* phase) {
  const SetPiece* s = self->get<SetPiece>();
  return s && s->phase.is_string() && s->phase.as_string() == phase;
}

void loop(Store* store, Entity* self, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(true));
}

// A whole number from the range's first to its last.
int pick(const std::vector<int>& range) {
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
  UmbraGuyTaunt& t = *self->get<UmbraGuyTaunt>();
  const double duration = t.duration;
  show_box(store, self, pick(range), duration, t.normal_pos);
  loop(store, self, "taunt");
  co_await utils::y_wait(store, duration);
  t.ts = store->tick_ts;
  Attack& ray = self->attacks->list.front();
  if (store->tick_ts - ray.ts + PUSH > ray.cooldown.value_or(0)) ray.ts += PUSH;
}

// The ray at a random unit in range, with its taunt; false when there is none.
zcore::Co<bool> y_ray(Store* store, Entity* self) {
  const Attack a = self->attacks->list.front();
  EntityPtr target =
      utils::find_random_target(store->entities, pos_of(self), a.min_range.value_or(0),
                                a.max_range.value_or(0), a.vis_flags, a.vis_bans);
  if (!target) co_return false;
  UmbraGuyTaunt& t = *self->get<UmbraGuyTaunt>();
  show_box(store, self, pick(t.attack_idx), t.attack_duration, t.normal_pos);
  t.ts = store->tick_ts + t.attack_duration;
  utils::animation_start(self, a.animation.value_or("shoot"), std::nullopt, store->tick_ts,
                         utils::Loop(false));
  co_await utils::y_wait(store, a.shoot_time.value_or(0));
  if (EntityPtr b = entity_db.create_entity(a.bullet.value_or(""))) {
    const Point offset = a.bullet_start_offset && !a.bullet_start_offset->empty()
                             ? a.bullet_start_offset->front()
                             : Point{};
    const Point from = pos_of(self) + offset;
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
  if (store->tick_ts - t.ts + PUSH > t.cooldown) t.ts += PUSH;
  co_return true;
}

zcore::Co<void> y_death(Store* store, Entity* self) {
  write_phase(self, "death-started");
  const UmbraGuyTaunt t = *self->get<UmbraGuyTaunt>();
  show_box(store, self, 50, LAST_WORDS, t.normal_pos);
  loop(store, self, "idle");
  co_await utils::y_wait(store, DEATH_WAIT);
  utils::animation_start(self, "death", std::nullopt, store->tick_ts, utils::Loop(false));
  co_await utils::y_wait(store, LAST_BOX_DELAY);
  show_box(store, self, 0, LAST_BOX_DURATION, t.death_pos);
  co_await utils::y_animation_wait(self);
  script_utils::remove_self(store, self);
}

}  // namespace

EntityPtr show_box(Store* store, Entity* self, int number, double duration, Point pos) {
  const UmbraGuyTaunt* t = self->get<UmbraGuyTaunt>();
  if (!t) return nullptr;
  EntityPtr box = entity_db.create_entity(t->shoutbox);
  if (!box) return nullptr;
  if (!box->pos) box->pos.emplace();
  *box->pos = pos;
  if (box->timed) box->timed->duration = duration;
  if (box->render) {
    for (Sprite& s : box->render->sprites) s.ts = store->tick_ts;
  }
  if (box->texts && !box->texts->list.empty()) {
    Text& text = box->texts->list.front();
    text.text = i18n::_(fmt::sprintf(t->format.c_str(), number));
    if (text.line_heights && !text.line_heights->empty()) {
      const bool long_text = static_cast<int>(text.text.size()) > t->long_text_bytes;
      const size_t i = long_text && text.line_heights->size() > 1 ? 1 : 0;
      text.line_height = (*text.line_heights)[i];
    }
  }
  script_utils::queue_insert(store, box);
  return box;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<UmbraGuyTaunt>() || !self->attacks || self->attacks->list.empty()) {
    game_scripts::logger().error("(%s) %s has no taunts or no ray", self->id,
                                 self->template_name);
    co_return;
  }
  int lives = store->lives;
  loop(store, self, "taunt");
  while (!phase_is(self, "intro")) co_await zcore::yield();
  for (int n : {1, 2}) {
    show_box(store, self, n, INTRO_BOX, self->get<UmbraGuyTaunt>()->normal_pos);
    co_await utils::y_wait(store, INTRO_BOX);
  }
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

constexpr double CRACKS[] = {0.19, 0.73, 1.2};
constexpr double BEFORE_SPAWN = 2;
constexpr double BEFORE_HIDE = 2.05;
constexpr double BEFORE_BURST = 0.05;

struct Shard {
  Point offset;
  bool flip;
  double delay;
};
constexpr Shard SHARDS[] = {{{-1, 0}, false, 0},   {{-9, 25}, false, 0.06},
                            {{4, -14}, false, 0.13}, {{-1, 0}, true, 0},
                            {{-9, 25}, true, 0.06},  {{4, -14}, true, 0.13}};

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (!phase_is(self, "crack")) co_await zcore::yield();
  sound_db.queue("FarmarchFinalBossSpawnCrack");
  std::vector<Sprite>& sprites = self->render->sprites;
  for (size_t i = 0; i < 3 && i + 1 < sprites.size(); ++i) {
    sprites[i + 1].hidden = false;
    sprites[i + 1].ts = store->tick_ts + CRACKS[i];
  }
  co_await utils::y_wait(store, BEFORE_SPAWN);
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

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  UmbraPiece* p = self->get<UmbraPiece>();
  if (!p) {
    game_scripts::logger().error("(%s) %s is no piece", self->id, self->template_name);
    co_return;
  }
  if (self->health_bar) self->health_bar->hidden = true;
  co_await utils::y_animation_play(self, std::string("fall"), std::nullopt, store->tick_ts);
  co_await utils::y_wait(store, p->piece_respawn_delay);
  game_scripts::queue_sound_event(self, "raise");
  co_await utils::y_animation_play(self, std::string("raise"), std::nullopt, store->tick_ts);
  if (self->vis) self->vis->bans = p->bans_walking;
  if (self->health_bar) self->health_bar->hidden = false;
  utils::PassGuard guard;
  bool revive = true;
  while (true) {
    if (revive) {
      p->call_back = false;
      loop(store, self, "idle");
      revive = false;
    }
    co_await guard.pass(store);
    if (p->recovered) {
      co_await utils::y_animation_play(self, std::string("fuse"), std::nullopt, store->tick_ts);
      script_utils::remove_self(store, self);
      co_return;
    }
    if (utils::is_dead(self)) {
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
    if (!r.blocker) continue;
    const bool arrived = co_await script_utils::y_wait_for_blocker(store, self, r.blocker);
    while (arrived && script_utils::can_melee_blocker(store, self, r.blocker)) {
      const bool ok = co_await script_utils::y_enemy_melee_attacks(store, self, r.blocker);
      if (!ok) break;
      co_await zcore::yield();
    }
  }
}

}  // namespace scripts::enemy_umbra_piece

namespace game_scripts {

void register_umbra() {
  using namespace scripts;
  family_scripts::add("umbra_guy", {.update = &umbra_guy::update});
  family_scripts::add("decal_umbra_crystals", {.update = &decal_umbra_crystals::update});
  family_scripts::add("enemy_umbra_piece", {.update = &enemy_umbra_piece::update});
}

}  // namespace game_scripts
