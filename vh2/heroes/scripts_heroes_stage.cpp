// The heroes single stages grant for their battle, fixed at level 10, without experience, levels
// or skills:
//   "scripts.hero_dwarf.*"           insert, update: blocks and strikes by the shared routines;
//   "scripts.hero_vampiress.*"       insert, update: flies as a bat to far rally points, and her
//                                    slayer hits every enemy around her, some templates harder;
//   "scripts.hero_steam_frigate.*"   get_info, insert, update: sails the water, throws barrels
//                                    and lays mines on the water of the paths around it;
//   "scripts.steam_frigate_mine.update": the mine's throw, its wait afloat and its blast.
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
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes.h"

namespace scripts {

namespace {

using bullet_parts::in_battle;
using bullet_parts::remove_self;
using utils::is_alive;
using utils::pos_of;

// Works out the attack order from the list once, so a later change to the list needs another call.
// Heroes without a melee component are left as they are.
void order_melee(Entity* self) {
  if (self->melee) self->melee->order = utils::attack_order(self->melee->attacks);
}

}  // namespace

// ---- the dwarf ------------------------------------------------------------------------------

namespace hero_dwarf {

bool insert(Entity* self, Store*, MainScript*) {
  order_melee(self);
  return true;
}

// One pass of the loop tries survival, then rally orders, then basic attacks, and a step that
// reports true ends the pass. The yield at the bottom is reached on every path, so a pass in which
// nothing waited still gives the tick back instead of spinning forever.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) end = co_await hero_frame::y_rally(store, self);
    if (!end) co_await hero_frame::y_basic_attacks(store, self, false);
    co_await zcore::yield();
  }
}

}  // namespace hero_dwarf

// ---- the vampiress --------------------------------------------------------------------------

namespace hero_vampiress {

namespace {

// What she is on foot, noted at the start and put back when she lands.
struct Ground {
  // Optional like the sprite's own prefix, so that "no prefix" can be put back too.
  std::optional<std::string> prefix;
  double max_speed = 0;
};

// Counts from 0 and gives null for a missing render or sprite. The pointer leads into the sprite
// vector, so callers fetch it anew instead of keeping it across a wait.
Sprite* sprite(Entity* self, size_t i) {
  if (!self->render || self->render->sprites.size() <= i) return nullptr;
  return &self->render->sprites[i];
}

// The coroutine takes the flight data by reference, so the caller must keep it alive until the
// take-off is over.
zcore::Co<void> y_take_off(Store* store, Entity* self, const FlyTo& fly) {
  // Nothing targets or hurts the bat.
  script_utils::hold_push(self, "flight", script_utils::Shield{F_ALL, 0, true});
  if (Sprite* s = sprite(self, 0)) s->prefix = fly.animation_prefix;
  if (Sprite* s = sprite(self, 1)) s->hidden = false;
  if (self->motion && fly.max_speed_bat) self->motion->max_speed = *fly.max_speed_bat;
  utils::animation_start(self, "enter", std::nullopt, store->tick_ts, utils::Loop(false), 1);
  // The effect appears seven frames into the "enter" animation. The result is dropped on purpose:
  // the change of shape is carried through whatever the wait reports.
  bool broken = co_await utils::y_wait(store, script_utils::fts(7));
  (void)broken;
  script_utils::insert_sprite(store, "fx_vampiress_transform", pos_of(self));
  co_await utils::y_animation_wait(self);
}

// Undoes the take-off in the opposite order. "exit" still plays under the bat's prefix, so the
// ground prefix and speed come back only after it, and the hold goes last, which keeps her
// shielded until she stands on her feet.
zcore::Co<void> y_land(Store* store, Entity* self, const Ground& ground) {
  if (Sprite* s = sprite(self, 1)) s->hidden = true;
  co_await utils::y_animation_play(self, std::string("exit"), std::nullopt, store->tick_ts, 1, 1);
  if (Sprite* s = sprite(self, 0)) s->prefix = ground.prefix;
  if (self->motion) self->motion->max_speed = ground.max_speed;
  script_utils::hold_pop(self, "flight");
}

// Next lets the pass go on to its following step; Ended skips what is left of it.
enum class Pass { Next, Ended };

// Every pending rally order: flown as a bat when the point lies farther than her reach on foot
// (a newer order on the way keeps her flying), walked otherwise.
zcore::Co<Pass> y_rally(Store* store, Entity* self, const Ground& ground) {
  // Without this component she walks to every point.
  const FlyTo* fly = self->get<FlyTo>();
  bool flying = false;
  while (self->nav_rally && self->nav_rally->new_) {
    // The distance is measured only while she is on foot, and strictly: with a min_distance of
    // 100, a point 150 away is flown to and one exactly 100 away is walked to. Once she is in the
    // air, a near point is flown to as well.
    if (!flying && fly &&
        bullet_parts::dist(pos_of(self), self->nav_rally->pos) > fly->min_distance) {
      // A copy of her own, which stays valid through all the waits of the take-off.
      const FlyTo f = *fly;
      co_await y_take_off(store, self, f);
      flying = true;
    }
    bool interrupted = co_await script_utils::y_hero_new_rally(store, self);
    if (interrupted) co_return Pass::Ended;
    // If new_ is set again, a newer order came in on the way: she skips the landing and the loop
    // turns with flying still true.
    if (flying && !self->nav_rally->new_) {
      co_await y_land(store, self, ground);
      flying = false;
    }
  }
  co_return Pass::Next;
}

// The slayer: every enemy around her takes a blow, the templates it names many times harder.
zcore::Co<Pass> y_slayer(Store* store, Entity* self) {
  // No slot, or one still cooling down, gives Next, so the basic attacks get their turn.
  Attack* slot = hero_frame::timed_attack(self, 1);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  // Two radii are at work: trigger_radius decides whether she starts, damage_radius later decides
  // who is hit. A missing radius counts as 0. With nobody near, the slot is put off by four
  // frames, which spares a search on every tick.
  if (!utils::find_enemies_in_range(store->entities, pos_of(self), 0,
                                    slot->trigger_radius.value_or(0), slot->vis_flags,
                                    slot->vis_bans)) {
    script_utils::delay_attack(store, slot, script_utils::fts(4));
    co_return Pass::Next;
  }
  hero_frame::start_skill_animation(store, self, *slot);
  // An interruption before the blow leaves slot->ts as it was, so the cooldown is not spent.
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->hit_time.value_or(0));
  if (interrupted) co_return Pass::Ended;

  script_utils::hero_skill_used(self, "slayer");
  // Searched afresh at the moment of the blow: enemies who came close during the wind-up are hit,
  // those who left are not. If nobody is left, the skill still counts as used and cools down.
  if (auto hit = utils::find_enemies_in_range(store->entities, pos_of(self), 0,
                                              slot->damage_radius.value_or(0), slot->vis_flags,
                                              slot->vis_bans)) {
    const std::vector<std::string> harder =
        slot->extra_damage_templates.value_or(std::vector<std::string>{});
    for (const EntityPtr& e : *hit) {
      // Each enemy gets a roll of its own in whole numbers; the casts cut fractions off, so a
      // bound of 10.8 rolls as 10. The extra factor is applied after the roll: a 12 with factor 3
      // becomes 36.
      double value = zcore::random(static_cast<int>(slot->damage_min.value()),
                                   static_cast<int>(slot->damage_max.value()));
      if (std::find(harder.begin(), harder.end(), e->template_name) != harder.end()) {
        value *= slot->extra_damage_factor.value_or(1);
      }
      script_utils::queue_damage(
          store, bullet_parts::new_damage(slot->damage_type.value_or(DAMAGE_PHYSICAL), value, e->id,
                                          self->id));
    }
  }
  // The cooldown runs from the blow, and is set before the last wait so that an interruption of
  // the follow-through cannot give the skill back.
  slot->ts = store->tick_ts;
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  co_return interrupted ? Pass::Ended : Pass::Next;
}

}  // namespace

bool insert(Entity* self, Store*, MainScript*) {
  order_melee(self);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "respawn");
  // Noted once, before the first flight. Read in the air, these would be the bat's values, and
  // landing would restore those.
  Ground ground;
  if (Sprite* s = sprite(self, 0)) ground.prefix = s->prefix;
  if (self->motion) ground.max_speed = self->motion->max_speed.value();
  while (true) {
    bool end = co_await hero_frame::y_survive(store, self);
    if (!end) {
      Pass p = co_await y_rally(store, self, ground);
      end = p == Pass::Ended;
    }
    if (!end) {
      Pass p = co_await y_slayer(store, self);
      // The basic attacks come last and only when the slayer did not take the pass.
      if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, false);
    }
    co_await zcore::yield();
  }
}

}  // namespace hero_vampiress

// ---- the steam frigate ----------------------------------------------------------------------

namespace hero_steam_frigate {

namespace {

// Nothing is thrown at a point this near the frigate's beam: it would land on its own deck.
constexpr double DECK_HALF_WIDTH = 29;

// Only the horizontal distance counts, and the edge itself is refused: with the frigate at x =
// 100, a point at 129 is not clear and one at 130 is, however far up or down it lies.
bool clear_of_deck(Point self, Point p) {
  return std::abs(p.x - self.x) > DECK_HALF_WIDTH;
}

// The path nodes (every sub-path of every path) in the mine slot's ring that are valid, lie on
// its terrains only and clear of the deck.
std::vector<Point> mine_places(const Entity* self, const Attack& slot) {
  std::vector<Point> out;
  const Point at = pos_of(self);
  // Without terrains of its own the slot is held to water.
  const int terrains = slot.valid_terrains.value_or(TERRAIN_WATER);
  const double lo = slot.min_range.value_or(0), hi = slot.max_range.value_or(0);
  // Paths, sub-paths and nodes are all counted from 1 here, with the last one included.
  for (int pi = 1; pi <= path_db.count(); ++pi) {
    for (int spi = 1; spi <= 3; ++spi) {
      const int n = path_db.node_count(pi, spi);
      for (int ni = 1; ni <= n; ++ni) {
        const Point p = path_db.node_pos(pi, spi, ni);
        const double d = bullet_parts::dist(p, at);
        // Both ends of the ring are open, so a node exactly at min_range or max_range is left out.
        // Without a max_range no node passes.
        if (!(lo < d && d < hi) || !clear_of_deck(at, p)) continue;
        if (!path_db.is_node_valid(pi, ni)) continue;
        // Any terrain bit outside the allowed set rejects the node. If binary 01 is allowed, a
        // cell of 11 leaves 10 after the mask and is refused, though it does contain the allowed
        // bit.
        if ((grid_db.cell_type(p.x, p.y).value & ~terrains) != 0) continue;
        out.push_back(p);
      }
    }
  }
  return out;
}

// The thrown bullet of the slot, from the frigate's launch point to `to`.
EntityPtr throw_bullet(Store* store, Entity* self, const Attack& slot, Point to,
                       std::optional<int> target_id) {
  EntityPtr b = entity_db.create_entity(slot.bullet.value_or(""));
  // Callers get null when there is no such entity or it carries no bullet; nothing is queued then.
  if (!b || !b->bullet) return nullptr;
  Point offset;
  if (slot.bullet_start_offset && !slot.bullet_start_offset->empty()) {
    offset = slot.bullet_start_offset->front();
  }
  // Offsets are written for the unmirrored sprite, so (20, 15) becomes (-20, 15) when she is
  // flipped. The throw's animation must have started before this, since it turns her towards the
  // aim.
  if (hero_frame::flipped(self)) offset.x = -offset.x;
  const Point from = pos_of(self) + offset;
  bullet_parts::place(*b, from);
  b->bullet->from = from;
  b->bullet->to = to;
  b->bullet->target_id = target_id;
  b->bullet->source_id = self->id;
  // Queued last, with place, aim and source already filled in for the bullet's own script.
  script_utils::queue_insert(store, b);
  return b;
}

enum class Pass { Next, Ended };

// One throw: the animation facing the aim, the wind-up, the bullet, the animation's end.
zcore::Co<Pass> y_throw(Store* store, Entity* self, Attack* slot, Point aim,
                        std::optional<int> target_id, std::vector<EntityPtr>* mines) {
  // The start is noted now but written to the slot only after the wind-up. A throw begun at 10.0
  // and released at 10.5 cools down from 10.0, while one broken off before release costs nothing.
  const double start = store->tick_ts;
  hero_frame::start_skill_animation(store, self, *slot, aim);
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->shoot_time.value_or(0));
  if (interrupted) co_return Pass::Ended;
  slot->ts = start;
  EntityPtr b = throw_bullet(store, self, *slot, aim, target_id);
  // The mines pointer also tells the two throws apart: it is null for a barrel.
  script_utils::hero_skill_used(self, mines ? "mine" : "barrel");
  if (b && mines) mines->push_back(b);
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  co_return interrupted ? Pass::Ended : Pass::Next;
}

}  // namespace

Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_SOLDIER;
  if (e->health) {
    // Hit points not set yet are shown as full.
    s.hp = e->health->hp.value_or(e->health->hp_max.value());
    s.hp_max = e->health->hp_max.value();
    s.armor = e->health->armor.value();
  }
  // Asked of the registry directly: the stats are read every frame.
  auto it = entity_db.entities.find("steam_frigate_barrel");
  // The damage shown is the barrel template's, not the frigate's own. If the template is absent,
  // the damage fields keep their defaults.
  if (it != entity_db.entities.end() && it->second && it->second->bullet) {
    s.damage_min = it->second->bullet->damage_min.value();
    s.damage_max = it->second->bullet->damage_max.value();
  }
  return s;
}

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Both slot pointers are held for the whole life of the coroutine, so the attack lists must not
  // be resized while it runs.
  Attack* barrel =
      self->ranged && !self->ranged->attacks.empty() ? &self->ranged->attacks[0] : nullptr;
  Attack* mine = hero_frame::timed_attack(self, 1);
  std::vector<Point> places;
  // The scan goes through every node of every path, so its result is kept and renewed only after a
  // move.
  if (mine) places = mine_places(self, *mine);
  std::vector<EntityPtr> mines;
  while (true) {
    // Mines that blew up or sank leave the list first, which makes room under max_mines.
    std::erase_if(mines, [store](const EntityPtr& m) { return !in_battle(store, m->id); });
    bool end = false;
    // Orders that arrive during a move are taken in turn. The places are worked out again even
    // after an interrupted move, because she may have stopped part of the way.
    while (!end && self->nav_rally && self->nav_rally->new_) {
      end = co_await script_utils::y_hero_new_rally(store, self);
      // The ring moves with the frigate.
      if (mine) places = mine_places(self, *mine);
    }
    if (!end && barrel && hero_frame::ready(store, *barrel)) {
      const Point at = pos_of(self);
      // Tests where the enemy stands now; the predicted point is tested separately below. With the
      // frigate at x = 100, an enemy at 140 passes here, but if it is predicted at 120 no barrel
      // is thrown.
      const utils::TargetFilter off_deck = [at](Entity* e, Point) {
        return clear_of_deck(at, pos_of(e));
      };
      std::optional<utils::ForemostFound> f = utils::find_foremost_enemy(
          store->entities, at, barrel->min_range.value_or(0), barrel->max_range.value_or(0),
          barrel->node_prediction, barrel->vis_flags, barrel->vis_bans, off_deck);
      if (f && clear_of_deck(at, f->predicted)) {
        Pass p = co_await y_throw(store, self, barrel, f->predicted, f->foremost->id, nullptr);
        end = p == Pass::Ended;
      }
    }
    // A mine may follow a barrel within the same pass. Without max_mines the limit is 0 and none
    // are laid; the check for empty places also protects the random pick below.
    if (!end && mine && hero_frame::ready(store, *mine) && !places.empty() &&
        static_cast<int>(mines.size()) < mine->max_mines.value_or(0)) {
      // The roll runs from 1 to the size, both included, and is then shifted to an index: five
      // places give 0 to 4.
      const Point to =
          places[static_cast<size_t>(zcore::random(1, static_cast<int>(places.size())) - 1)];
      Pass p = co_await y_throw(store, self, mine, to, std::nullopt, &mines);
      end = p == Pass::Ended;
    }
    if (!end) utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
    co_await zcore::yield();
  }
}

}  // namespace hero_steam_frigate

// ---- the frigate's mine ---------------------------------------------------------------------

namespace steam_frigate_mine {

namespace {

Sprite* sprite(Entity* self, size_t i) {
  if (!self->render || self->render->sprites.size() <= i) return nullptr;
  return &self->render->sprites[i];
}

// Reads the bullet without a check; update has already returned if there is none.
void explode(Store* store, Entity* self) {
  const Bullet& b = *self->bullet;
  const Point at = pos_of(self);
  if (grid_db.cell_is(at.x, at.y, TERRAIN_WATER)) {
    bullet_parts::play(self, "hit_water");
    bullet_parts::effect(store, std::string("fx_explosion_water"), at);
  } else {
    bullet_parts::play(self, "hit");
    bullet_parts::effect(store, std::string("fx_explosion_fragment"), at);
  }
  // The blast filters by the damage flags and bans, while the trigger uses the vis ones, so the
  // enemy that sets it off and the enemies it hurts are chosen by different rules.
  if (auto hit = utils::find_enemies_in_range(store->entities, at, 0, b.damage_radius,
                                              b.damage_flags, b.damage_bans)) {
    for (const EntityPtr& e : *hit) {
      // Rolled per enemy and rounded up: 12.3 deals 13.
      const double value = std::ceil(utils::frandom(b.damage_min.value(), b.damage_max.value()));
      script_utils::queue_damage(store,
                                 bullet_parts::new_damage(b.damage_type, value, e->id, self->id));
    }
  }
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  // The lifespan starts with the throw, so flight and splash use up part of it. With a duration of
  // 10 and a flight of 1, at most 9 remain afloat.
  if (self->lifespan) self->lifespan->ts = store->tick_ts;
  const double thrown = b.ts.value_or(store->tick_ts);
  const double flight_time = b.flight_time.value_or(0);
  // Each position is computed from the launch point and the time elapsed, so no error builds up
  // over the ticks. A flight time of 0 skips straight to the landing.
  while (!zframe::time_reached(store->tick_ts - thrown, flight_time)) {
    *self->pos = script_utils::position_in_parabola(store->tick_ts - thrown,
                                                    b.from.value_or(Point{}), b.speed, b.g);
    if (Sprite* s = sprite(self, 0); s && b.rotation_speed) {
      s->r += *b.rotation_speed * store->tick_length;
    }
    co_await zcore::yield();
  }
  *self->pos = b.to.value_or(pos_of(self));
  bullet_parts::play(SoundIds{"SpecialMermaid"});
  // The thrown sprite gives way to the floating one, which plays the splash, the idle and the
  // sinking.
  if (Sprite* s = sprite(self, 0)) s->hidden = true;
  if (Sprite* s = sprite(self, 1)) s->hidden = false;
  co_await utils::y_animation_play(self, std::string("splash"), std::nullopt, store->tick_ts, 1, 2);
  utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true), 2);

  const MineTrigger* trigger = self->get<MineTrigger>();
  const double radius = trigger ? trigger->trigger_radius : 0;
  const double lifespan = self->lifespan ? self->lifespan->duration : 0;
  const double since = self->lifespan ? self->lifespan->ts : thrown;
  // The search follows the yield, so an enemy in reach on the very last tick still sets the mine
  // off before the time is tested again.
  while (!zframe::time_reached(store->tick_ts - since, lifespan)) {
    co_await zcore::yield();
    if (utils::find_enemies_in_range(store->entities, pos_of(self), 0, radius, b.vis_flags,
                                     b.vis_bans)) {
      // The blast reads the mine's bullet and position, so it comes before the removal.
      explode(store, self);
      remove_self(store, self);
      co_return;
    }
  }
  // The time ran out with nobody near: the mine sinks without doing damage.
  co_await utils::y_animation_play(self, std::string("sink"), std::nullopt, store->tick_ts, 1, 2);
  remove_self(store, self);
}

}  // namespace steam_frigate_mine

}  // namespace scripts

namespace game_scripts {

// Each family name here must match the middle part of the script names, as in
// "scripts.hero_dwarf.update". The handlers in braces must keep the order in which the struct
// declares them.
void register_heroes_stage() {
  using namespace scripts;
  family_scripts::add("hero_dwarf", {.insert = &hero_dwarf::insert, .update = &hero_dwarf::update});
  family_scripts::add("hero_vampiress",
                      {.insert = &hero_vampiress::insert, .update = &hero_vampiress::update});
  family_scripts::add("hero_steam_frigate", {.get_info = &hero_steam_frigate::get_info,
                                             .insert = &hero_steam_frigate::insert,
                                             .update = &hero_steam_frigate::update});
  family_scripts::add("steam_frigate_mine", {.update = &steam_frigate_mine::update});
}

}  // namespace game_scripts
