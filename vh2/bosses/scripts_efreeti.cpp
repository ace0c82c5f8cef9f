#include "vh2/bosses/scripts_efreeti.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "platform/signal.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/game_scripts.h"

VH_REFLECT(EfreetiDoorStone, EFREETI_DOOR_STONE_FIELDS)
VH_REFLECT(EfreetiDoor, EFREETI_DOOR_FIELDS)

namespace vh2_scripts {

void register_efreeti_components(EntityDb& db) {
  game_scripts::own_component<EfreetiDoor>(db, "efreeti_door");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

zcore::Logger& log() {
  return game_scripts::logger();
}

// ---- what the boss and the door share ------------------------------------------------------

void set_phase(Entity* self, const char* phase) {
  self->ensure<SetPiece>().phase = zcore::Value(std::string(phase));
}

bool phase_is(const Entity* self, const char* phase) {
  const SetPiece* s = self->get<SetPiece>();
  return s && s->phase.is_string() && s->phase.as_string() == phase;
}

zcore::Co<void> y_wait_for_phase(Entity* self, const char* phase) {
  while (!phase_is(self, phase)) co_await zcore::yield();
}

void queue_event(const Entity* self, const char* key, std::optional<double> delay = {}) {
  game_scripts::queue_sound_event(self, key, delay);
}

// A one-shot effect or a lasting decal showing `animation` at the point, from `ts` on.
EntityPtr place(Store* store, const char* tpl, const std::string& animation, Point at, double ts) {
  EntityPtr e = entity_db.create_entity(tpl);
  if (!e) return nullptr;
  if (!e->pos) e->pos.emplace();
  *e->pos = at;
  if (Sprite* s = utils::first_sprite(e.get())) {
    s->prefix.reset();
    s->name = animation;
    s->ts = ts;
  }
  script_utils::queue_insert(store, e);
  return e;
}

// ---- the boss -----------------------------------------------------------------------------

namespace boss {

using efreeti_boss::BODY;
using efreeti_boss::LEGS;

// Its attack records, by their place in the template.
enum Power { POLYMORPH = 0, SNAP = 1, SAND = 2, RAISE = 3 };

// The sounds that go with a power come 15 frames after it starts.
constexpr double SOUND_DELAY = 15.0 / FPS;
constexpr double ENTRANCE = 1.5;
constexpr int LAUGHS = 6;

// Where its nine explosions burst, in its 206 x 198 picture anchored at (0.5, 0.1), and when
// after its death began.
struct Burst {
  Point offset;
  double delay;
};
constexpr Burst BURSTS[] = {{{127, 74}, 1.1}, {{78, 93}, 1.2},  {{108, 133}, 1.3},
                            {{96, 47}, 1.4},  {{76, 106}, 1.5}, {{129, 101}, 1.6},
                            {{136, 82}, 1.7}, {{101, 140}, 1.8}, {{79, 64}, 1.9}};
constexpr Point PICTURE_ANCHOR{103, 19.8};
constexpr double LEGS_GONE = 1.9;
constexpr double LAMP_FALLS = 2.2;

const Attack* attack(const Entity* self, Power p) {
  if (!self->attacks || self->attacks->list.size() <= static_cast<size_t>(p)) return nullptr;
  return &self->attacks->list[static_cast<size_t>(p)];
}

int max_count(const Attack& a) {
  return a.count.value_or(1);
}

// Whether the dead or stunned boss must let the power or snap it winds up go.
bool cut_short(const Entity* self) {
  return is_dead(self) || is_stunned(self);
}

bool chance(const Attack& a) {
  return zcore::random() < a.chance.value_or(0);
}

// Towers the sand can bury, in the entity table's order: built ones (not holders) that nothing
// holds yet, closer than the range.
std::vector<EntityPtr> sand_targets(const Store* store, const Entity* self, const Attack& a) {
  std::vector<EntityPtr> out;
  const Point from = pos_of(self);
  const double range = a.max_range.value_or(0);
  for (const auto& [id, e] : store->entities) {
    if (!e || e->pending_removal || !e->tower || e->tower_holder || e->tower->blocked || !e->pos) {
      continue;
    }
    const Point p = pos_of(e.get());
    if (std::hypot(p.x - from.x, p.y - from.y) < range) out.push_back(e);
  }
  return out;
}

// Soldiers the power may turn: alive, not banning it, in its ring.
std::vector<EntityPtr> polymorph_targets(const Store* store, const Entity* self, const Attack& a) {
  std::optional<utils::EntityList> found =
      utils::find_soldiers_in_range(store->entities, pos_of(self), a.min_range.value_or(0),
                                    a.max_range.value_or(0), a.vis_flags, a.vis_bans);
  return found ? *found : std::vector<EntityPtr>{};
}

// Every living soldier close by: the snap spares nobody.
std::vector<EntityPtr> snap_targets(const Store* store, const Entity* self, const Attack& a) {
  std::optional<utils::EntityList> found = utils::find_soldiers_in_range(
      store->entities, pos_of(self), 0, a.max_range.value_or(0), 0, 0);
  return found ? *found : std::vector<EntityPtr>{};
}

void hit(Store* store, const Entity* self, const EntityPtr& target, uint32_t type) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return;
  if (!d->damage) d->damage.emplace();
  d->damage->damage_type = type;
  d->damage->source_id = self->id;
  d->damage->target_id = target->id;
  script_utils::queue_damage(store, d);
}

// A small genie rises on the path node nearest to the point (over every path, measured on
// sub-path 1), on the given sub-path or that node's own, with its rising effect at the point.
void raise_small(Store* store, Point at, std::optional<int> spi = std::nullopt) {
  const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(at.x, at.y);
  if (near.empty()) {
    log().debug("no path node near (%g, %g): no small efreeti raised there", at.x, at.y);
    return;
  }
  EntityPtr small = entity_db.create_entity("enemy_efreeti_small");
  if (!small) return;
  if (!small->nav_path) small->nav_path.emplace();
  small->nav_path->pi = near.front().pi;
  small->nav_path->spi = spi.value_or(near.front().spi);
  small->nav_path->ni = near.front().ni;
  script_utils::queue_insert(store, small);

  EntityPtr fx = place(store, "fx", "enemy_efreeti_small_raise", at, store->tick_ts);
  if (!fx) return;
  Sprite& s = fx->render->sprites.front();
  if (const Sprite* own = utils::first_sprite(small.get())) s.anchor.y = own->anchor.y;
  s.z = Z_OBJECTS;
  s.draw_order = 2;
}

void start_power(Store* store, Entity* self, const Attack& a) {
  utils::animation_start(self, a.animation.value_or("attack"), std::nullopt, store->tick_ts,
                         utils::Loop(false), std::nullopt, true);
}

// Waits for the body's animation (`times` plays of a looping one); its death cuts it short, so
// the death is never held up by a power's last frames.
zcore::Co<void> y_body_wait(Entity* self, int times = 1) {
  while (!utils::animation_finished(self, BODY, times) && !is_dead(self)) {
    co_await zcore::yield();
  }
}

zcore::Co<void> y_laugh(Store* store, Entity* self) {
  queue_event(self, "laugh");
  utils::animation_start(self, "laugh", std::nullopt, store->tick_ts, utils::Loop(true),
                         std::nullopt, true);
  co_await y_body_wait(self, LAUGHS);
}

// The first `n` of the candidates (in the entity table's order).
std::vector<EntityPtr> capped(std::vector<EntityPtr> list, int n) {
  if (list.size() > static_cast<size_t>(std::max(n, 0))) list.resize(static_cast<size_t>(n));
  return list;
}

// The start of a power or the snap: its sound, its animation and the wait for its moment. False
// when a stun or its death at that moment stops it.
zcore::Co<bool> y_wind_up(Store* store, Entity* self, Power p, const char* sound,
                          std::optional<double> sound_delay, double moment) {
  queue_event(self, sound, sound_delay);
  if (const Attack* a = attack(self, p)) start_power(store, self, *a);
  bool waited = co_await utils::y_wait(store, moment);
  (void)waited;
  co_return !cut_short(self);
}

// Each power says whether it ran to its end.
zcore::Co<bool> y_sand(Store* store, Entity* self) {
  const Attack a = *attack(self, SAND);
  bool hit_moment = co_await y_wind_up(store, self, SAND, "sand", std::nullopt,
                                       a.shoot_time.value_or(0));
  if (!hit_moment) co_return false;
  for (const EntityPtr& t : capped(sand_targets(store, self, a), max_count(a))) {
    EntityPtr mod = entity_db.create_entity(a.mod.value_or("mod_efreeti"));
    if (!mod) break;
    if (!mod->modifier) mod->modifier.emplace();
    mod->modifier->target_id = t->id;
    mod->modifier->source_id = self->id;
    if (!mod->pos) mod->pos.emplace();
    *mod->pos = pos_of(t.get());
    script_utils::queue_insert(store, mod);
  }
  co_await y_body_wait(self);
  if (!is_dead(self)) co_await y_laugh(store, self);
  co_return true;
}

zcore::Co<bool> y_polymorph(Store* store, Entity* self) {
  const Attack a = *attack(self, POLYMORPH);
  bool hit_moment = co_await y_wind_up(store, self, POLYMORPH, "polymorph", SOUND_DELAY,
                                       a.hit_time.value_or(0));
  if (!hit_moment) co_return false;
  for (const EntityPtr& s : capped(polymorph_targets(store, self, a), max_count(a))) {
    hit(store, self, s, DAMAGE_EAT);
    raise_small(store, pos_of(s.get()));
  }
  co_await y_body_wait(self);
  co_return true;
}

zcore::Co<bool> y_raise(Store* store, Entity* self) {
  const EfreetiBoss* cfg = self->get<EfreetiBoss>();
  if (!cfg) co_return true;
  const double spawn_time = attack(self, RAISE)->spawn_time.value_or(0);
  queue_event(self, "spawn", SOUND_DELAY);
  start_power(store, self, *attack(self, RAISE));
  for (int i = 1; i <= cfg->spawn_batches; ++i) {
    bool waited = co_await utils::y_wait(store, spawn_time);
    (void)waited;
    if (cut_short(self)) co_return false;
    const bool weak = self->health && self->health->hp.value_or(0) < cfg->spawn_hp_threshold;
    const int n = weak ? zcore::random(3, 4) : 2;
    const int count = std::min(n, static_cast<int>(cfg->spawn_points.size()));
    for (int k = 0; k < count; ++k) raise_small(store, cfg->spawn_points[k], (i - 1) % 3 + 1);
  }
  co_await y_body_wait(self);
  co_return true;
}

// The draw of a power: sand (towers in reach, else raising), else turning (soldiers in reach,
// else raising). True when the power ran to its end.
zcore::Co<bool> y_power(Store* store, Entity* self) {
  const Attack* polymorph = attack(self, POLYMORPH);
  const Attack* sand = attack(self, SAND);
  if (!polymorph || !sand || !attack(self, RAISE)) co_return true;
  bool done = false;
  if (chance(*sand)) {
    if (!sand_targets(store, self, *sand).empty()) {
      done = co_await y_sand(store, self);
      co_return done;
    }
  } else if (chance(*polymorph) && !polymorph_targets(store, self, *polymorph).empty()) {
    done = co_await y_polymorph(store, self);
    co_return done;
  }
  done = co_await y_raise(store, self);
  co_return done;
}

// Snaps every soldier close by out of existence; false when a stun cut it short.
zcore::Co<bool> y_snap(Store* store, Entity* self) {
  const Attack* a = attack(self, SNAP);
  if (!a) co_return true;
  const double moment = a->hit_time.value_or(0);
  bool hit_moment =
      co_await y_wind_up(store, self, SNAP, "desintegrate", SOUND_DELAY, moment);
  if (!hit_moment) co_return false;
  a = attack(self, SNAP);
  for (const EntityPtr& s : capped(snap_targets(store, self, *a), max_count(*a))) {
    hit(store, self, s, DAMAGE_DISINTEGRATE_BOSS | DAMAGE_INSTAKILL);
  }
  co_await y_body_wait(self);
  co_return true;
}

// The entrance: hidden bar and untouchable while it fades in, then six laughs.
zcore::Co<void> y_enter(Store* store, Entity* self) {
  set_phase(self, "spawn");
  if (self->health_bar) self->health_bar->hidden = true;
  const Point dest = self->motion ? self->motion->dest : pos_of(self);
  const std::optional<utils::FacingAnimation> facing =
      utils::animation_name_facing_point(self, "idle", dest);
  utils::animation_start(self, "idle", facing ? std::optional<bool>(facing->flip) : std::nullopt,
                         store->tick_ts, utils::Loop(true), std::nullopt, true);
  bool waited = co_await utils::y_wait(store, ENTRANCE);
  (void)waited;
  // The fade is over: its last key holds, whichever tick the switch-off falls on.
  if (self->tween) self->tween->disabled = true;
  if (self->render) {
    for (Sprite& s : self->render->sprites) s.alpha = 255;
  }
  co_await y_laugh(store, self);
  if (self->health_bar) self->health_bar->hidden = false;
  if (self->vis) {
    const EfreetiBoss* cfg = self->get<EfreetiBoss>();
    self->vis->bans = cfg ? cfg->bans_in_battlefield : 0;
  }
  set_phase(self, "loop");
}

// Its death: every other enemy goes without gold, nine explosions, the legs vanish, the lamp
// falls and stays.
zcore::Co<void> y_die(Store* store, Entity* self) {
  set_phase(self, "dead");
  level_utils::kill_all_enemies(store, true);
  if (self->sound_events) {
    for (const std::string& id : self->sound_events->death) sound_db.queue(id);
  }
  const double start = store->tick_ts;
  utils::animation_start(self, "idle", std::nullopt, start, utils::Loop(true));
  utils::animation_start(self, "death", std::nullopt, start, utils::Loop(false), BODY, true);
  const Point at = pos_of(self);
  for (const Burst& b : BURSTS) {
    place(store, "fx", "efreeti_explosion", at + b.offset - PICTURE_ANCHOR, start + b.delay);
  }
  bool waited = co_await utils::y_wait(store, LEGS_GONE);
  utils::sprites_hide(self, LEGS, LEGS);
  waited = co_await utils::y_wait(store, LAMP_FALLS - LEGS_GONE);
  (void)waited;
  if (EntityPtr lamp = place(store, "decal", "efreeti_lamp_fall", at, store->tick_ts)) {
    Sprite& s = lamp->render->sprites.front();
    s.animated = true;
    s.loop = false;
    s.anchor.y = 0.09;
    s.z = Z_EFFECTS;
  }
  co_await utils::y_animation_wait(self, BODY);
}

}  // namespace boss

}  // namespace

namespace eb_efreeti {

Stats get_info(const Entity* e) {
  Stats s = enemy_basic::get_info(e);
  s.damage_min = 500;
  s.damage_max = 800;
  return s;
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return enemy_basic::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  using namespace boss;
  // The powers wait a full cooldown from the moment the behaviour starts.
  double powers_ts = store->tick_ts;
  co_await y_enter(store, self);
  const double cooldown = self->attacks ? self->attacks->cooldown.value_or(0) : 0;
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    if (is_dead(self)) {
      co_await y_die(store, self);
      EntityPtr me = script_utils::in_battle(store, self->id);
      script_utils::remove_self(store, self);
      signals::emit(SGN_BOSS_KILLED, me);
      co_return;
    }
    if (is_stunned(self)) {
      utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
      co_await zcore::yield();
      powers_ts = store->tick_ts;
      continue;
    }
    if (zframe::time_exceeded(store->tick_ts - powers_ts, cooldown)) {
      bool done = co_await y_power(store, self);
      if (!done) continue;
      powers_ts = store->tick_ts;
    }

    if (self->enemy && !self->enemy->blockers.empty()) utils::cleanup_blockers(store, *self);
    EntityPtr blocker = utils::get_blocker(store, *self);
    if (blocker) {
      bool arrived = co_await script_utils::y_wait_for_blocker(store, self, blocker);
      if (arrived && !cut_short(self)) {
        bool snapped = co_await y_snap(store, self);
        if (!snapped) continue;
      }
      if (utils::get_blocker(store, *self)) co_await zcore::yield();
      continue;
    }
    // A step that reached a forced waypoint goes on along the path; one that found no next
    // node ends the walk, and with it the behaviour.
    const bool to_waypoint = self->motion && self->motion->forced_waypoint;
    bool stepped = co_await script_utils::y_enemy_walk_step(store, self);
    if (!stepped && !to_waypoint) co_return;
  }
}

}  // namespace eb_efreeti

// ---- the door -------------------------------------------------------------------------------

namespace decal_efreeti_door {

namespace {

using namespace efreeti_door;

constexpr double EYES_TO_BOSS = 1.5;
constexpr double STONES_AFTER = 0.9;
constexpr double FINISHED_AFTER = 3;

void show_and_start(Store* store, Entity* self, int idx) {
  utils::sprites_show(self, idx, idx);
  utils::animation_start(self, std::nullopt, std::nullopt, store->tick_ts, utils::Loop(false),
                         idx, true);
}

void debris(Store* store, const Entity* self) {
  const EfreetiDoor* d = self->get<EfreetiDoor>();
  if (!d) return;
  for (const Point& p : d->smoke_positions) place(store, "fx", "efreeti_door_smoke", p, store->tick_ts);
  for (const EfreetiDoorStone& s : d->stone_positions) {
    EntityPtr stone = place(store, "fx", "efreeti_door_stone", s.pos, store->tick_ts);
    if (!stone) continue;
    Sprite& sp = stone->render->sprites.front();
    sp.scale = Point{s.scale, s.scale};
    sp.flip_x = s.flip;
  }
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  while (true) {
    co_await y_wait_for_phase(self, "eyes");
    show_and_start(store, self, EYES);
    sound_db.queue("BossEfreetiSpawnBoss");
    bool waited = co_await utils::y_wait(store, EYES_TO_BOSS);
    set_phase(self, "show_boss");
    show_and_start(store, self, EYES_EFFECT);
    co_await utils::y_animation_wait(self, EYES);
    utils::sprites_hide(self, EYES, EYES_EFFECT);

    co_await y_wait_for_phase(self, "destruction");
    for (int idx : {DOOR, FLOOR}) {
      utils::animation_start(self, "destruction", std::nullopt, store->tick_ts,
                             utils::Loop(false), idx, true);
    }
    sound_db.queue("BossEfreetiDoors");
    waited = co_await utils::y_wait(store, STONES_AFTER);
    (void)waited;
    debris(store, self);
    if (self->render && self->render->sprites.size() >= static_cast<size_t>(STATUE_RIGHT)) {
      self->render->sprites[STATUE_LEFT - 1].name = "left";
      self->render->sprites[STATUE_RIGHT - 1].name = "right";
    }
    co_await utils::y_animation_wait(self, FLOOR);
    utils::sprites_hide(self, FLOOR, FLOOR);
    waited = co_await utils::y_wait(store, FINISHED_AFTER);
    set_phase(self, "finished");
  }
}

}  // namespace decal_efreeti_door

}  // namespace scripts

namespace game_scripts {

void register_efreeti() {
  using namespace scripts;
  family_scripts::add("eb_efreeti", {.get_info = &eb_efreeti::get_info,
                                     .insert = &eb_efreeti::insert,
                                     .update = &eb_efreeti::update});
  family_scripts::add("decal_efreeti_door", {.update = &decal_efreeti_door::update});
}

}  // namespace game_scripts
