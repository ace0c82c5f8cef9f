/*
 * Runs two sources of bomb volleys, a ship that fires by itself and a camp that fires where the
 * player orders and pays, together with a bomb that bursts on the spot. Both `update` loops copy
 * their `PirateGuns` settings at the start, play the cannon animations, wait, and then place bombs
 * through `scatter` and `insert_bomb`. A bomb is put straight at its landing point, so the flight
 * exists only as the delay between cannon and blast. The ship chooses among fighting soldiers
 * after a random cooldown; the camp waits for a point in `user_selection` and charges for it
 * before firing.
 */
#include "vh2/scenery/scripts_pirates.h"

#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/systems_tower_upgrade.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(PirateGuns, PIRATE_GUNS_FIELDS)

namespace vh2_scripts {

void register_pirate_components(EntityDb& db) {
  game_scripts::own_component<PirateGuns>(db, "pirate_guns");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::pos_of;

// An entity without the component gets the shared default settings, so callers need no null check.
const PirateGuns& guns(const Entity* self) {
  static const PirateGuns none;
  const PirateGuns* g = self->get<PirateGuns>();
  return g ? *g : none;
}

// The aim point moved by a random whole number of pixels in [min_error, max_error] on each axis,
// each way with even chances.
Point scatter(Point at, const PirateGuns& g) {
  // The two axes are drawn separately: with errors 10 to 20, draws of 12 to the left and 15
  // downwards move (300, 400) to (288, 415). A positive `min_error` keeps bombs off the exact aim
  // point; at 10 they land at least about 14 px away.
  const int ex = zcore::random(g.min_error, g.max_error);
  const int sx = utils::random_sign();
  const int ey = zcore::random(g.min_error, g.max_error);
  const int sy = utils::random_sign();
  return at + Point{double(sx * ex), double(sy * ey)};
}

void insert_bomb(Store* store, Entity* self, const std::string& name, Point at) {
  EntityPtr b = entity_db.create_entity(name);
  if (!b || !b->bullet) {
    game_scripts::logger().error("%s: no bomb %s", self->template_name, name);
    return;
  }
  // Start, goal and position are the same point, so the bomb has no distance to cover.
  b->bullet->from = at;
  b->bullet->to = at;
  b->bullet->source_id = self->id;
  if (!b->pos) b->pos.emplace();
  *b->pos = at;
  script_utils::queue_insert(store, b);
}

// Sprite numbers start at 1, and callers must not pass less. A number beyond the list is ignored.
// Setting `ts` restarts the animation even if the same one was already showing.
void play_once(Entity* self, Store* store, int sprite, const std::string& name) {
  if (!self->render || sprite > static_cast<int>(self->render->sprites.size())) return;
  Sprite& s = self->render->sprites[static_cast<size_t>(sprite - 1)];
  s.name = name;
  s.loop = false;
  s.ts = store->tick_ts;
}

}  // namespace

// ---- the ship's cannons ---------------------------------------------------------------------

namespace pirate_cannons {

namespace {

// Soldiers alive, fighting and standing exactly still, passing the attack's vis test, inside
// the outer ellipse and outside the inner one.
std::vector<EntityPtr> candidates(const Store* store, const Entity* self, const PirateGuns& g) {
  std::vector<EntityPtr> out;
  const Point at = pos_of(self);
  for (const auto& [id, e] : store->entities) {
    if (!e->soldier || !e->vis || !utils::is_alive(e.get()) || e->pending_removal) continue;
    // A set `target_id` is what counts as fighting here.
    if (!e->soldier->target_id) continue;
    if (!e->motion || e->motion->speed.x != 0 || e->motion->speed.y != 0) continue;
    if (!utils::flags_pass(*e->vis, F_RANGED, 0)) continue;
    if (!utils::is_inside_ellipse(pos_of(e), at, g.max_range)) continue;
    if (utils::is_inside_ellipse(pos_of(e), at, g.min_range)) continue;
    out.push_back(e);
  }
  return out;
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const PirateGuns g = guns(self);
  double ts = store->tick_ts;
  while (true) {
    // A fresh draw every tick: earlier volleys are likelier than later ones.
    const double cooldown = utils::frandom(g.min_cooldown, g.max_cooldown);
    if (!zframe::time_exceeded(store->tick_ts - ts, cooldown)) {
      co_await zcore::yield();
      continue;
    }
    // With nobody to shoot at, `ts` is left alone, so the search is repeated on later ticks
    // without a new full cooldown.
    const std::vector<EntityPtr> found = candidates(store, self, g);
    if (found.empty()) {
      co_await zcore::yield();
      continue;
    }
    // `zcore::random(n)` draws from 1 to n, hence the minus one: three candidates give indexes 0
    // to 2.
    const EntityPtr target = found[static_cast<size_t>(zcore::random(int(found.size())) - 1)];
    script_utils::insert_sprite(store, "decal_pirate_cannon_target", pos_of(target));
    play_once(self, store, 1, "fire");
    play_once(self, store, 2, "fire");
    co_await utils::y_wait(store, g.shoot_time);
    sound_db.queue("PirateBombShootSound");
    // Read again after `shoot_time`, so the bombs follow a soldier who moved after the marker was
    // placed. From here the point is fixed, and both bombs scatter around it independently.
    const Point dest = pos_of(target);
    co_await utils::y_wait(store, fts(28));
    const Point first = scatter(dest, g), second = scatter(dest, g);
    insert_bomb(store, self, "bomb_pirate_cannon", first);
    co_await utils::y_wait(store, fts(4));
    insert_bomb(store, self, "bomb_pirate_cannon", second);
    co_await utils::y_animation_wait(self, 1);
    // The cooldown counts from the end of the firing animation, not from the first shot.
    ts = store->tick_ts;
  }
}

}  // namespace pirate_cannons

// ---- the bombs of both --------------------------------------------------------------------

namespace bomb_pirate_cannon {

// There is no wait in this script: the bomb bursts, deals its damage and removes itself the first
// time it runs.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  const Bullet& b = *self->bullet;
  const Point to = b.to.value_or(pos_of(self));
  if (self->sound_events && !self->sound_events->hit.empty()) {
    for (const std::string& s : self->sound_events->hit) sound_db.queue(s);
  }
  // Damage is drawn anew for each victim and rounded up: with 30 to 50, a draw of 0.52 gives 30 +
  // ceil(10.4) = 41. The minimum itself comes up only on a draw of exactly 0, or when both bounds
  // are equal.
  const double vmin = b.damage_min.value(), vmax = b.damage_max.value();
  for (const auto& [id, e] : store->entities) {
    if (!bullet_parts::area_candidate(e.get(), b)) continue;
    if (!utils::is_inside_ellipse(pos_of(e), to, b.damage_radius)) continue;
    // No fall-off: the edge of the blast hurts as much as its centre.
    const double value = vmin + std::ceil(zcore::random() * (vmax - vmin));
    script_utils::queue_damage(store,
                               bullet_parts::new_damage(b.damage_type, value, e->id, self->id));
  }
  script_utils::queue_insert(store, script_utils::create_bullet_pop(store, self));
  if (b.hit_fx) script_utils::insert_sprite(store, *b.hit_fx, to);
  if (b.hit_decal) script_utils::insert_sprite(store, *b.hit_decal, to);
  // Kept last because `b` refers to data inside this entity.
  script_utils::remove_self(store, self);
}

}  // namespace bomb_pirate_cannon

// ---- the pirate camp ------------------------------------------------------------------------

namespace tower_pirate_camp {

namespace {

// The three cannons stand at fixed places of the stage, away from the camp.
constexpr Point kCannons[] = {{124, 597}, {155, 610}, {182, 626}};
// Sprite numbers count from 1; the three cannons take 5, 6 and 7.
constexpr int kSign = 3;
constexpr int kFirstCannon = 5;
constexpr int kDrinker = 8;
constexpr double kSignEvery = 10;

// The pointer leads into the sprite list, so fetch it again after a wait instead of keeping it: a
// change to the list could leave it dangling.
Sprite* nth_sprite(Entity* self, int i) {
  if (!self->render || i > static_cast<int>(self->render->sprites.size())) return nullptr;
  return &self->render->sprites[static_cast<size_t>(i - 1)];
}

}  // namespace

bool can_select_point(Entity*, double x, double y, Store*) {
  return path_db.valid_node_nearby(x, y);
}

// The attack list doubles as the price list: entry `shots - 1` holds the price of a volley of that
// many shots, and an unset price means 0. A true result also guarantees that the list is not
// empty, which `update` relies on when it reads the first entry.
bool pay_volley(Entity* self, Store* store, int shots) {
  if (!self->attacks || shots < 1 || shots > static_cast<int>(self->attacks->list.size())) {
    game_scripts::logger().error("%s: no volley of %d shots", self->template_name, shots);
    return false;
  }
  const double price = self->attacks->list[static_cast<size_t>(shots - 1)].price.value_or(0);
  // The gold may have gone since the button was pressed (another purchase, an order queued).
  return pay_gold(store, price, fmt::sprintf("a volley of %d", shots));
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const PirateGuns g = guns(self);
  const Point camp = pos_of(self);
  for (int i = 0; i < 3; ++i) {
    // Offsets are relative to the camp, so its position is subtracted: for a camp at (200, 500)
    // the first cannon gets (-76, 97) and still shows at (124, 597).
    if (Sprite* s = nth_sprite(self, kFirstCannon + i)) s->offset = kCannons[i] - camp;
  }
  double last_sign = store->tick_ts, last_drink = store->tick_ts;
  // Drawn once, so a camp keeps its own drinking rhythm while different camps can differ.
  const double drink_every = utils::frandom(fts(100), fts(300));
  while (true) {
    if (zframe::time_exceeded(store->tick_ts - last_drink, drink_every)) {
      play_once(self, store, kDrinker, "drink");
      last_drink = store->tick_ts;
    }
    Sprite* sign = nth_sprite(self, kSign);
    if (zframe::time_exceeded(store->tick_ts - last_sign, kSignEvery)) {
      last_sign = store->tick_ts;
      if (sign) {
        sign->ts = store->tick_ts;
        sign->hidden = false;
      }
    }
    UserSelection* us = self->user_selection ? &*self->user_selection : nullptr;
    if (us && (us->menu_shown || us->in_progress)) {
      if (sign) sign->hidden = true;
      // Moves the timer into the future while the menu is in use: if it closes at 50 s,
      // `last_sign` is 60 and the sign returns after 70 s. This has to follow the block above, so
      // that a sign falling due on this tick is hidden again.
      last_sign = store->tick_ts + kSignEvery;
    }
    if (us && us->new_pos) {
      const Point dest = *us->new_pos;
      // The order is cleared before payment, so a refused one is not tried again on the next tick.
      // A missing argument becomes 0 shots, which `pay_volley` refuses.
      us->new_pos.reset();
      const int shots = static_cast<int>(us->arg.value.number_or(0));
      if (!pay_volley(self, store, shots)) {
        co_await zcore::yield();
        continue;
      }
      game_scripts::logger().info("(%d) %s: a volley of %d at (%.0f, %.0f)", self->id,
                                  self->template_name, shots, dest.x, dest.y);
      const std::string bomb = self->attacks->list[0].bullet.value_or("bomb_pirate_camp");
      const double start = store->tick_ts;
      script_utils::insert_sprite(store, "decal_tower_pirate_camp_target", dest);
      for (int i = 1; i <= shots; ++i) {
        play_once(self, store, kFirstCannon - 1 + i, "fire");
        co_await utils::y_wait(store, fts(5));
        sound_db.queue("PirateBombShootSound");
        // The cannon's offset cancels the camp's position again, so smoke for the first cannon
        // appears at (124, 597) + (16, 9) = (140, 606).
        const Sprite* c = nth_sprite(self, kFirstCannon - 1 + i);
        script_utils::insert_sprite(store, "fx_tower_pirate_camp_cannon_smoke",
                                    camp + (c ? c->offset : Point{}) + Point{16, 9});
      }
      // Fills up to 30 frames from the order, so the first bomb falls equally late for any volley
      // size: one shot has used about 5 frames and waits 25 more, three have used 15 and wait 15.
      const double left = fts(30) - (store->tick_ts - start);
      if (left > 0) co_await utils::y_wait(store, left);
      // Runs three turns whatever the number of shots, so a smaller volley takes just as long.
      for (int i = 1; i <= 3; ++i) {
        if (i <= shots) insert_bomb(store, self, bomb, scatter(dest, g));
        co_await utils::y_wait(store, fts(6));
      }
      // The first cannon fires in every paid volley, so its animation is the one to wait for.
      // Until it ends, the sign, the drinker and any new order are left waiting.
      co_await utils::y_animation_wait(self, kFirstCannon);
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_pirate_camp

}  // namespace scripts

namespace game_scripts {

void register_pirates() {
  using namespace scripts;
  family_scripts::add("pirate_cannons", {.update = &pirate_cannons::update});
  family_scripts::add("bomb_pirate_cannon", {.update = &bomb_pirate_cannon::update});
  family_scripts::add("tower_pirate_camp",
                      {.get_info =
                           [](const Entity*) {
                             Stats s;
                             // The camp is described by a text instead of combat figures, and the
                             // entity is not consulted.
                             s.type = STATS_TYPE_TEXT;
                             s.desc = "TOWER_PIRATE_CAMP_DESCRIPTION";
                             return s;
                           },
                       .update = &tower_pirate_camp::update,
                       .can_select_point = &tower_pirate_camp::can_select_point});
}

}  // namespace game_scripts
