// The bought items that have scripts: the freeze and dynamite hops, the atomic bomb with its
// plane and bomb, and the atomic freeze.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "all/components/all.h"
#include "all/components/shop_item.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets.h"
#include "all/scripts_bullets_parts.h"
#include "all/scripts_powers.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/format.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using namespace bullet_parts;
using utils::first_sprite;
using utils::pos_of;

// A missing list counts as empty, so with no names given nothing is excluded and nothing is
// halved.
bool listed(const std::optional<std::vector<std::string>>& names, const std::string& name) {
  return names && std::find(names->begin(), names->end(), name) != names->end();
}

// The freeze and the dynamite are thrown onto path nodes open to powers.
bool near_power_node(double x, double y) {
  // The reach of 1 is narrower than the 10/7 the fire rain accepts, and the terrain of the cell is
  // not asked.
  return path_db.valid_node_nearby(x, y, 1, NF_POWER_1);
}

// The thrown item's arc starts and ends at the tapped point: the bomb's insertion then gives it
// a straight hop up and down.
bool start_hop(Entity* self, Store* store, MainScript* script) {
  // An entity without a bullet is let in as it is, with no flight prepared.
  if (!self->bullet) return true;
  // Both ends must be set before the call below, since the bomb's insertion works the arc out from
  // them. They come from the entity's position, so the item has to be placed first.
  self->bullet->from = pos_of(self);
  self->bullet->to = pos_of(self);
  return bomb::insert(self, store, script);
}

// The freeze modifier `name` on the target for `duration` seconds, from the source, queued.
void freeze(Store* store, const std::string& name, const EntityPtr& target, int source_id,
            std::optional<double> duration) {
  // The change goes to the queued modifier itself. With no `duration` given it keeps the one from
  // its template, which is what ordinary enemies get from the thrown freeze.
  EntityPtr m = queue_mod(store, name, target->id, source_id);
  if (m && duration) m->modifier->duration = *duration;
}

}  // namespace

// ---- freeze ---------------------------------------------------------------------------------

namespace user_item_freeze {

bool can_select_point(Entity*, double x, double y, Store*) {
  return near_power_node(x, y);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return start_hop(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The flight is timed from `ts`; without a launch time there is no hop to follow.
  if (!self->bullet || !self->bullet->ts) co_return;
  const double start = *self->bullet->ts;
  const double flight_time = self->bullet->flight_time.value_or(0);
  // The flight ends on the tick whose successor would reach the flight time. With ticks of 0.1 s
  // and a flight of 0.5 s, the item bursts once 0.4 s have passed.
  while (!zframe::time_reached(store->tick_ts - start + store->tick_length, flight_time)) {
    co_await zcore::yield();
    // Taken anew after the yield, so that a bullet changed between two ticks is seen with its
    // present values.
    const Bullet& b = *self->bullet;
    place(*self, script_utils::position_in_parabola(store->tick_ts - start, *b.from, b.speed, b.g));
    if (Sprite* s = first_sprite(self)) {
      // Scaled by the tick length, so the turn per second does not depend on the tick rate.
      s->r += b.rotation_speed.value_or(0) * store->tick_length;
      // The hop begins and ends at one point, so both distances agree here: with a radius of 10
      // the item shows only while it is 10 or more away from the tapped point.
      if (b.hide_radius) {
        s->hidden = dist(pos_of(self), *b.from) < *b.hide_radius ||
                    dist(pos_of(self), *b.to) < *b.hide_radius;
      }
    }
  }
  // Nothing below waits, so this reference, and the filter that captures it, hold until the
  // coroutine ends.
  const Bullet& b = *self->bullet;
  utils::TargetFilter not_excluded = [&b](Entity* e, Point) {
    return !listed(b.excluded_templates, e->template_name);
  };
  // The search is centred on the item's last place in flight, while the burst and decal further
  // down are put on `to`.
  std::optional<utils::EntityList> targets = utils::find_enemies_in_range(
      store->entities, pos_of(self), 0, b.damage_radius, b.vis_flags, b.vis_bans, not_excluded);
  // No result is treated as an empty list: nobody is frozen, but the burst and the decal still
  // appear.
  for (const EntityPtr& t : targets.value_or(utils::EntityList{})) {
    for (const std::string& name : b.mod.value_or(std::vector<std::string>{})) {
      // Bosses and a few tough enemies stay frozen half as long.
      std::optional<double> duration;
      if (has_flag(t.get(), F_BOSS) || listed(b.half_time_templates, t->template_name)) {
        // The modifier takes a length in seconds and no factor, so the half is worked out from the
        // template: 4 s there become 2 s here. If the template has no modifier part, `duration`
        // stays empty and nothing is shortened.
        const EntityPtr tpl = entity_db.get_template(name);
        if (tpl && tpl->modifier) duration = tpl->modifier->duration / 2;
      }
      freeze(store, name, t, self->id, duration);
    }
  }
  effect(store, b.hit_fx, *b.to);
  effect(store, b.hit_decal, *b.to);
  remove_self(store, self);
}

}  // namespace user_item_freeze

// ---- dynamite -------------------------------------------------------------------------------

namespace user_item_dynamite {

bool can_select_point(Entity*, double x, double y, Store*) {
  return near_power_node(x, y);
}

// The dynamite shares the freeze's hop, so a change to start_hop alters both throws.
bool insert(Entity* self, Store* store, MainScript* script) {
  return start_hop(self, store, script);
}

}  // namespace user_item_dynamite

// ---- atomic bomb ----------------------------------------------------------------------------

namespace user_item_atomic_bomb {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const ShopItem* item = self->get<ShopItem>();
  EntityPtr plane = entity_db.create_entity("decal_atomic_bomb_plane");
  // Both destinations are needed: one sets the plane's course and speed, the other the point of
  // release. If either is missing, the plane just created is dropped without being queued.
  if (!item || !item->plane_dest || !item->bomb_dest) {
    log().error("atomic bomb (%d) has no flight laid out", self->id);
  } else if (plane && plane->motion) {
    const Point from = pos_of(self);
    place(*plane, from);
    // Only the way across counts: from x = -100 to x = 1100 in 4 s gives a speed of 300. Without a
    // duration the crossing is reckoned as one second.
    plane->motion->max_speed =
        (item->plane_dest->x - from.x) / item->plane_transit_duration.value_or(1);
    // Handed over before the plane is queued, because its insertion reads this point to place the
    // shadow and its update to time the release.
    plane->ensure<ShopItem>().bomb_dest = item->bomb_dest;
    utils::set_destination(plane.get(), *item->plane_dest);
    script_utils::queue_insert(store, plane);
  }
  // The item goes whether or not a plane was sent, so bad data cannot leave it standing on the
  // field.
  remove_self(store, self);
  // The body waits for nothing, and this statement is what makes it a coroutine.
  co_return;
}

}  // namespace user_item_atomic_bomb

namespace decal_atomic_bomb_plane {

namespace {

// The plane's sprites: the bomb still hanging under it, and its shadow.
constexpr size_t HANGING_BOMB = 3;
// Both numbers count from 1, as sprite_at expects.
constexpr size_t SHADOW = 5;

// `n` counts from 1, so 5 means `sprites[4]` and needs at least five sprites. The pointer leads
// into the sprite list, hence update asks for it again after waiting.
Sprite* sprite_at(Entity* e, size_t n) {
  if (!e->render || e->render->sprites.size() < n) return nullptr;
  return &e->render->sprites[n - 1];
}

// Without a target the plane's own position stands in, which gives the shadow no offset.
Point bomb_dest(const Entity* self) {
  const ShopItem* i = self->get<ShopItem>();
  return i && i->bomb_dest ? *i->bomb_dest : pos_of(self);
}

}  // namespace

// For a plane at y = 600 and a target at y = 250 the offset is -350. It is set once, so the shadow
// shares the plane's bob.
bool insert(Entity* self, Store*, MainScript*) {
  // The shadow runs under the plane at the height the bomb falls to.
  if (Sprite* s = sprite_at(self, SHADOW)) s->offset.y = bomb_dest(self).y - pos_of(self).y;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->motion) co_return;
  // The bob is added to this fixed height and not to the current one, so it cannot build up into a
  // drift.
  const double start_y = pos_of(self).y;
  const Point target = bomb_dest(self);
  // Created before the flight starts because its flight time decides where it must be released.
  EntityPtr bomb = entity_db.create_entity("atomic_bomb");
  const double speed = self->motion->max_speed.value();
  // At a speed of 300 and a fall of 0.5 s the plane covers 150 meanwhile, so a target at x = 500
  // is released at x = 350. Without a bomb the plane just flies across.
  const double fall = bomb && bomb->bullet ? bomb->bullet->flight_time.value_or(0) : 0;
  // Released ahead of the target by the way the plane flies while the bomb falls.
  const double release_x = target.x - speed * fall;
  bool arrived = false;
  while (!arrived) {
    // The round in which the plane arrives is still completed, so a release due on the last step
    // is not lost.
    arrived = utils::walk(self, store->tick_length);
    Sprite* hanging = sprite_at(self, HANGING_BOMB);
    // The hanging sprite doubles as the record of the release: once it is hidden, this branch is
    // closed and no second bomb is queued. The comparison expects a flight towards greater x.
    if (bomb && bomb->bullet && hanging && !hanging->hidden && pos_of(self).x >= release_x) {
      const Point at = pos_of(self) + hanging->offset;
      place(*bomb, at);
      // Needed before queueing, as the bomb's insertion derives its speed and gravity from these
      // two points.
      bomb->bullet->from = at;
      bomb->bullet->to = target;
      script_utils::queue_insert(store, bomb);
      // The hanging picture stays for one more tick while the queued bomb enters the field, so
      // there is no moment without a bomb to see.
      co_await zcore::yield();
      if (Sprite* s = sprite_at(self, HANGING_BOMB)) s->hidden = true;
    }
    // A 2-px bob, 0.4 s to and fro, on the battle clock.
    place(*self, Point{pos_of(self).x, start_y + 2 * std::sin(2 * km::pi * store->tick_ts / 0.4)});
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace decal_atomic_bomb_plane

namespace atomic_bomb {

namespace {

// Explosions over the whole field after the flash, 0.1 s apart.
constexpr int AFTERSHOCKS = 17;
constexpr double AFTERSHOCK_INTERVAL = script_utils::fts(3);
constexpr double FLASH_TO_HIT = 0.3;
// Every enemy takes this many times its hp; a boss the bomb's damage_max instead.
constexpr double HP_FACTOR = 1000;

// No distance is tested, so the place of the impact does not matter. An enemy with 80 hp is dealt
// 80000. For a boss `damage_max` has to be set, as there is no fallback for it.
void strike(Store* store, Entity* self) {
  const Bullet& b = *self->bullet;
  for (const auto& [id, e] : store->entities) {
    if (!e->enemy || !e->health || !area_candidate(e.get(), b)) continue;
    const double value =
        has_flag(e.get(), F_BOSS) ? b.damage_max.value() : HP_FACTOR * e->health->hp.value_or(0);
    script_utils::queue_damage(store, new_damage(b.damage_type, value, e->id, self->id));
  }
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return true;
  Bullet& b = *self->bullet;
  // A bomb without its own start falls from where it stands, and one without a target falls onto
  // its start. Both points are written back because update refuses to run without them.
  const Point from = b.from.value_or(pos_of(self));
  const Point to = b.to.value_or(from);
  const double t = b.flight_time.value_or(0);
  b.from = from;
  b.to = to;
  // Guards the divisions. A fall from y = 500 to y = 100 in 2 s gives g = -200, and -200 * 2 * 2 /
  // 2 = -400 ends on the target.
  if (t > 0) {
    // From rest downward, across at an even pace: it meets `to` when the flight time is over.
    b.g = 2 * (to.y - from.y) / (t * t);
    b.speed = Point{(to.x - from.x) / t, 0};
  }
  b.ts = store->tick_ts;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet || !self->bullet->from || !self->bullet->to) co_return;
  // The clock set at insertion is replaced, so the fall is counted from the first tick of this
  // coroutine.
  self->bullet->ts = store->tick_ts;
  const double start = store->tick_ts;
  const double flight_time = self->bullet->flight_time.value_or(0);
  Point last = *self->bullet->from;
  while (!zframe::time_reached(store->tick_ts - start + store->tick_length, flight_time)) {
    co_await zcore::yield();
    const Bullet& b = *self->bullet;
    const Point p =
        script_utils::position_in_parabola(store->tick_ts - start, *b.from, b.speed, b.g);
    place(*self, p);
    // The nose follows the step made since the last tick, so it turns downward as the fall gets
    // steeper.
    if (Sprite* s = first_sprite(self)) s->r = heading(p - last);
    last = p;
    if (self->render && self->render->sprites.size() >= 2) {
      Sprite& shadow = self->render->sprites[1];
      // The offset cancels the bomb's own height, which keeps the shadow at the target's level
      // throughout the fall.
      shadow.offset.y = b.to->y - p.y;
      const double height = b.to->y - b.from->y;
      // The shadow darkens with the fall: invisible at the start, 127.5 half way down, 255 at the
      // ground. A flat course would divide by zero and gets the full value.
      shadow.alpha = height != 0 ? 255 * (1 - std::abs((b.to->y - p.y) / height)) : 255;
    }
  }
  const Bullet& b = *self->bullet;
  if (EntityPtr fx = effect(store, b.hit_fx, *b.to); fx && fx->render) {
    for (Sprite& s : fx->render->sprites) s.scale = Point{2, 2};
  }
  effect(store, b.hit_decal, *b.to);
  // One more tick with the bomb in view lets the queued effects appear before it vanishes.
  co_await zcore::yield();
  // Hidden and not removed, because this coroutine still has to deal the damage, with the bomb as
  // its source, and run the aftershocks.
  utils::sprites_hide(self);
  signals::emit(SGN_ATOMIC_BOMB_STARTS);
  bool broken = co_await utils::y_wait(store, FLASH_TO_HIT);
  strike(store, self);
  for (int i = 0; i < AFTERSHOCKS; ++i) {
    // Rounds 0, 3, 6, 9, 12 and 15 make a sound: six for the seventeen explosions.
    if (i % 3 == 0) sound_db.queue("BombExplosionSound");
    const Point at{static_cast<double>(zcore::random(50, 900)),
                   static_cast<double>(zcore::random(50, 700))};
    const bool water = (grid_db.cell_type(at.x, at.y).value & TERRAIN_WATER) != 0;
    effect(store, std::string(water ? "fx_explosion_water" : "fx_explosion_small"), at);
    broken = co_await utils::y_wait(store, AFTERSHOCK_INTERVAL);
  }
  (void)broken;
  remove_self(store, self);
}

}  // namespace atomic_bomb

// ---- atomic freeze --------------------------------------------------------------------------

namespace user_item_atomic_freeze {

namespace {

constexpr char SLAB[] = "decal_user_item_atomic_freeze_slab";
constexpr int SLABS = 10;
// The slabs keep this many nodes from either end of a path.
constexpr int SLAB_MARGIN = 20;

// Ten slabs on random places of the paths, each lasting the freeze.
void lay_slabs(Store* store, double duration) {
  for (int i = 1; i <= SLABS; ++i) {
    std::optional<PathDb::RandomPosition> p = path_db.get_random_position(
        std::pair{SLAB_MARGIN, SLAB_MARGIN}, TERRAIN_LAND | TERRAIN_WATER);
    // A failed search costs one slab and the loop goes on, so fewer than ten may appear.
    if (!p) {
      log().debug("user_item_atomic_freeze: could not find random position for slab decal. i:%s",
                  i);
      continue;
    }
    EntityPtr slab = entity_db.create_entity(SLAB);
    // The same template would be asked for in the next round too, so the whole laying stops.
    if (!slab) return;
    slab->duration = duration;
    place(*slab, p->pos);
    if (Sprite* s = first_sprite(slab.get())) {
      const ShopItem* item = slab->get<ShopItem>();
      const int picture = zcore::random(1, item ? item->decals_count.value_or(1) : 1);
      // The sprite name is a pattern that takes the picture's number; if it cannot be filled in,
      // the name stays as it is.
      s->name = zcore::try_format_values(s->name, {zcore::Value(picture)}).value_or(s->name);
      // A negative width mirrors the picture, for about half of the slabs.
      s->scale = Point{zcore::random() < 0.5 ? -1.0 : 1.0, 1};
      s->ts = store->tick_ts;
    }
    script_utils::queue_insert(store, slab);
  }
}

// The slabs of the freeze this one replaced start their hold and fade again.
void retime_slabs(Store* store) {
  // Only the sprite clocks are set back. No slab is created, so repeated freezes do not pile up
  // slabs.
  for (const auto& [id, e] : store->entities) {
    if (e->template_name != SLAB || !e->render) continue;
    for (Sprite& s : e->render->sprites) s.ts = store->tick_ts;
  }
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  // Collected first and removed afterwards, since removing entities while walking through the
  // store would disturb the walk.
  std::vector<EntityPtr> running;
  for (const auto& [id, e] : store->entities) {
    if (e.get() != self && e->template_name == self->template_name) running.push_back(e);
  }
  for (const EntityPtr& e : running) {
    log().debug("atomic_freeze already exists, force silent removal");
    // Removal is immediate, not queued, so the old coroutine does not reach its end signal in the
    // middle of the new freeze.
    simulation.remove_entity(e);
  }
  // Tells update to keep the slabs that the removed freeze left behind.
  if (!running.empty()) self->ensure<ShopItem>().reuse_slabs = true;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const ShopItem* item = self->get<ShopItem>();
  // Checked before the start signal, so no start is sent that would lack its end.
  if (!item) co_return;
  signals::emit(SGN_ATOMIC_FREEZE_STARTS);
  const double duration = self->duration.value_or(0);
  const std::optional<std::vector<std::string>> excluded = item->excluded_templates;
  utils::TargetFilter not_excluded = [&excluded](Entity* e, Point) {
    return !listed(excluded, e->template_name);
  };
  // The radius of 9999 is there to take in the field wherever the item stands.
  std::optional<utils::EntityList> targets = utils::find_enemies_in_range(
      store->entities, pos_of(self), 0, 9999, item->vis_flags.value_or(0),
      item->vis_bans.value_or(0), not_excluded);
  const std::string mod = item->mod.value_or("");
  // Here the item gives the length, not the modifier's template: with a duration of 6 s a boss
  // gets 3 s.
  for (const EntityPtr& t : targets.value_or(utils::EntityList{})) {
    // A boss stays frozen half as long.
    freeze(store, mod, t, self->id, has_flag(t.get(), F_BOSS) ? duration / 2 : duration);
  }
  if (item->reuse_slabs.value_or(false)) {
    retime_slabs(store);
  } else {
    lay_slabs(store, duration);
  }
  // The wait does not depend on the targets, so the end signal comes after the full duration even
  // if nobody was frozen.
  bool broken = co_await utils::y_wait(store, duration);
  (void)broken;
  signals::emit(SGN_ATOMIC_FREEZE_ENDS);
  remove_self(store, self);
}

}  // namespace user_item_atomic_freeze

}  // namespace scripts

namespace family_scripts {

// The names are the keys by which templates find these hooks. A hook not listed for a name is left
// unset, as the dynamite's update is.
void register_powers_items() {
  using namespace scripts;
  add("user_item_freeze", {.insert = &user_item_freeze::insert,
                           .update = &user_item_freeze::update,
                           .can_select_point = &user_item_freeze::can_select_point});
  add("user_item_dynamite", {.insert = &user_item_dynamite::insert,
                             .can_select_point = &user_item_dynamite::can_select_point});
  add("user_item_atomic_bomb", {.update = &user_item_atomic_bomb::update});
  add("decal_atomic_bomb_plane",
      {.insert = &decal_atomic_bomb_plane::insert, .update = &decal_atomic_bomb_plane::update});
  add("atomic_bomb", {.insert = &atomic_bomb::insert, .update = &atomic_bomb::update});
  add("user_item_atomic_freeze",
      {.insert = &user_item_atomic_freeze::insert, .update = &user_item_atomic_freeze::update});
}

}  // namespace family_scripts
