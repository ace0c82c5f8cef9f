/*
 * Drives two independent props, each with its own endless coroutine. The sniper's loop asks
 * `pick_target` for someone in a melee, prepares the bullet, plays the shot and then waits out the
 * rest of his interval. The mermaid's loop alternates a long hidden wait with one animation,
 * during which it polls the tap flag. They share no state; what lasts between rounds is held in
 * the locals of each coroutine.
 */
#include "vh2/scenery/scripts_tusken.h"

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(SniperShot, SNIPER_SHOT_FIELDS)

namespace vh2_scripts {

void register_tusken_components(EntityDb& db) {
  game_scripts::own_component<SniperShot>(db, "sniper_shot");
}

}  // namespace vh2_scripts

namespace scripts::decal_tusken {

namespace {

using script_utils::fts;
using utils::pos_of;

void start(Entity* self, Store* store, const std::string& name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), 1);
}

}  // namespace

EntityPtr pick_target(const Store* store, const Entity* self) {
  const SniperShot* shot = self->get<SniperShot>();
  if (!shot) return nullptr;
  // The centre is read from the component at each call, so a zone set after `update` has started
  // still counts; without one the zone lies around the shooter himself.
  const Point centre = shot->target_center.value_or(pos_of(self));
  for (const auto& [id, e] : store->entities) {
    if (!e->soldier || !e->soldier->target_id || !utils::is_alive(e.get()) || e->pending_removal)
      continue;
    if (!utils::is_inside_ellipse(pos_of(e), centre, shot->max_range)) continue;
    // The first soldier that passes the tests settles the result, so there is one draw per call:
    // 0.8 returns the soldier, 0.3 goes on to his enemy.
    if (zcore::random() >= 0.7) return e;
    // A dead or gone enemy draws the shot onto the soldier at once: redrawing could only end so.
    EntityPtr foe = script_utils::in_battle(store, e->soldier->target_id);
    return foe && utils::is_alive(foe.get()) ? foe : e;
  }
  return nullptr;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->get<SniperShot>()) co_return;
  // The settings are copied once, so later changes to the component's bullet, timing or offset do
  // not reach a running sniper.
  const SniperShot shot = *self->get<SniperShot>();
  const double cooldown = utils::frandom(shot.cooldown_min, shot.cooldown_max);
  while (true) {
    start(self, store, "idle");
    const EntityPtr target = pick_target(store, self);
    if (!target) {
      // With nobody fighting he looks again after a second, without spending his cooldown.
      co_await utils::y_wait(store, 1);
      continue;
    }
    // The interval runs from the moment of aiming, not from the end of the animation.
    const double at = store->tick_ts;
    EntityPtr b = entity_db.create_entity(shot.bullet);
    if (b && b->bullet) {
      const Point from = pos_of(self) + shot.bullet_start_offset;
      b->bullet->from = from;
      // The aim is fixed before the wait for `shoot_time`: a target that moves meanwhile does not
      // change `to`.
      b->bullet->to = bullet_parts::hit_point(target.get());
      b->bullet->target_id = target->id;
      b->bullet->source_id = self->id;
      if (!b->pos) b->pos.emplace();
      *b->pos = from;
    }
    start(self, store, "shoot");
    sound::SoundOptions later;
    later.delay = fts(19);
    sound_db.queue("SpecialTusken", later);
    co_await utils::y_wait(store, shot.shoot_time);
    // The bullet enters the store only now, in time with the gesture. If none could be created,
    // the animation and sounds still play.
    if (b && b->bullet) script_utils::queue_insert(store, b);
    sound_db.queue("ShotgunSound");
    co_await utils::y_animation_wait(self);
    // With a cooldown of 14 s and 3 s spent on the shot, 11 s are left; a shot longer than the
    // cooldown leads straight to the next search.
    const double left = cooldown - (store->tick_ts - at);
    if (left > 0) co_await utils::y_wait(store, left);
  }
}

}  // namespace scripts::decal_tusken

namespace scripts::decal_mermaid {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // This pointer is kept across every wait, so the sprite list must not be resized while the
  // script runs.
  Sprite* s = self->render && !self->render->sprites.empty() ? &self->render->sprites[0] : nullptr;
  if (!s || !self->ui) co_return;
  while (true) {
    s->hidden = true;
    co_await utils::y_wait(store, zcore::random(60, 150));
    s->hidden = false;
    utils::animation_start(self, "enter", std::nullopt, store->tick_ts, utils::Loop(false), 1);
    sound::SoundOptions later;
    later.delay = script_utils::fts(85);
    sound_db.queue("SpecialMermaid", later);
    // Taps before she shows count for nothing.
    self->ui->clicked = false;
    // She can be tapped for exactly as long as "enter" plays; the next round hides her again. The
    // flag is cleared when taken, so one tap is not counted on the following ticks too.
    while (!utils::animation_finished(self)) {
      if (self->ui->clicked) {
        self->ui->clicked = false;
        achievements.got("SPLASH");
      }
      co_await zcore::yield();
    }
  }
}

}  // namespace scripts::decal_mermaid

namespace game_scripts {

void register_tusken() {
  family_scripts::add("decal_tusken", {.update = &scripts::decal_tusken::update});
  family_scripts::add("decal_mermaid", {.update = &scripts::decal_mermaid::update});
}

}  // namespace game_scripts
