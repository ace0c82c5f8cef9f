/*
 * Drives the sea boss and its tentacles as separate coroutines that meet only through their
 * entities. The boss's loop tests death, then stun, then the volley timer, and otherwise takes one
 * walk step per pass; the timer is the start time of its first attack. A volley creates tentacle
 * entities, keeps them in a list owned by the boss's update, and holds the boss in place until
 * they have left the battle. Each tentacle searches, blocks one tower, releases it and removes
 * itself, which is what the waiting boss looks for. On death the boss sets the tentacles'
 * interrupt flags, so they let go early.
 */
#include "vh2/bosses/scripts_leviathan.h"

#include <algorithm>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/reflect.h"
#include "all/components/stage_phase.h"
#include "all/level_utils.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

// The spawn data in eb_leviathan::insert is applied through this reflection by field name, so
// renaming tentacle_pos or tentacle_seq also means changing the keys listed there.
VH_REFLECT(TentacleSite, TENTACLE_SITE_FIELDS)
VH_REFLECT(LeviathanBoss, LEVIATHAN_BOSS_FIELDS)
VH_REFLECT(LeviathanTentacle, LEVIATHAN_TENTACLE_FIELDS)

namespace vh2_scripts {

void register_leviathan_components(EntityDb& db) {
  game_scripts::own_component<LeviathanBoss>(db, "leviathan_boss");
  game_scripts::own_component<LeviathanTentacle>(db, "leviathan_tentacle");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;
using zframe::time_exceeded;

// Creates the SetPiece component if the entity has none. The boss passes through "spawn", "loop"
// and "dead", in that order.
void set_phase(Entity* self, const char* phase) {
  self->ensure<SetPiece>().phase = zcore::Value(std::string(phase));
}

void play_once(Store* store, Entity* self, const char* name, std::optional<int> idx = 1) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), idx, true);
}

void loop(Store* store, Entity* self, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(true), 1);
}

}  // namespace

// ---- the boss -------------------------------------------------------------------------------

namespace eb_leviathan {

// Sorted by delay, and the order matters: y_die passes the position in this table to burst_scale,
// so later bursts are also smaller. The length 27 is repeated in the header and in y_die's loop.
const Burst kBursts[27] = {
    {-50, 35, 20}, {-22, 49, 22}, {-15, 16, 22}, {30, 47, 24},  {26, 10, 24},  {3, 64, 26},
    {-33, 31, 27}, {49, 53, 29},  {48, 31, 31},  {-38, 55, 33}, {-14, 59, 36}, {-3, 41, 36},
    {28, 48, 36},  {-2, 37, 39},  {4, 66, 39},   {19, 53, 39},  {3, 63, 45},   {-25, 50, 45},
    {-18, 74, 45}, {12, 38, 45},  {47, 41, 45},  {3, 44, 50},   {-6, 59, 50},  {12, 59, 50},
    {-4, 64, 58},  {16, 59, 58},  {3, 42, 58}};

// The division is between integers, so the scale falls in steps: bursts 1 to 4 give 1.0, 5 to 9
// give 0.9, and 25 to 27 give 0.5.
double burst_scale(int i) {
  return 1.0 - 0.1 * (i / 5);
}

namespace {

// Hidden and untouchable, the bubbles, then the rising; fightable from the end of it.
zcore::Co<void> y_surface(Store* store, Entity* self) {
  set_phase(self, "spawn");
  utils::sprites_hide(self);
  if (self->health_bar) self->health_bar->hidden = true;
  script_utils::insert_sprite(store, "fx_leviathan_incoming", pos_of(self));
  bool waited = co_await utils::y_wait(store, kSurfacing);
  (void)waited;
  sound_db.queue("SMBossSpawn");
  utils::sprites_show(self, kBody, kBody);
  // Without a motion component the boss's own position stands in as the point to face.
  const Point dest = self->motion ? self->motion->dest : pos_of(self);
  const auto facing = utils::animation_name_facing_point(self, "spawn", dest, kBody);
  utils::animation_start(self, "spawn", facing ? std::optional<bool>(facing->flip) : std::nullopt,
                         store->tick_ts, utils::Loop(false), kBody, true);
  co_await utils::y_animation_wait(self, kBody);
  // The water ring and the health bar appear only once the rising animation has played out.
  utils::sprites_show(self, kWater, kWater);
  if (self->health_bar) self->health_bar->hidden = false;
  set_phase(self, "loop");
  // This replaces the whole ban mask the boss had while surfacing; without a LeviathanBoss
  // component no ban remains.
  if (self->vis) {
    const LeviathanBoss* cfg = self->get<LeviathanBoss>();
    self->vis->bans = cfg ? cfg->bans_in_battlefield : 0;
  }
  // The timer starts at the end of the rising, so the first volley comes a full cooldown after
  // that and not after the spawn.
  if (self->attacks && !self->attacks->list.empty()) {
    self->attacks->list.front().ts = store->tick_ts;
  }
}

// Raises the next volley and waits, looking every quarter second, until its tentacles have
// gone. False when the boss died meanwhile.
zcore::Co<bool> y_volley(Store* store, Entity* self, size_t* next, TentacleList* out) {
  // `next` belongs to the caller and wraps round the volley list: with three volleys it runs 0, 1,
  // 2, 0. It advances before any tentacle rises. `out` is the caller's too, so the tentacles are
  // still reachable for y_die when this returns false.
  const LeviathanBoss* cfg = self->get<LeviathanBoss>();
  if (cfg && !cfg->tentacle_seq.empty()) {
    const std::vector<int> sites = cfg->tentacle_seq[*next % cfg->tentacle_seq.size()];
    const TentacleSites where = cfg->tentacle_pos;
    *next = (*next + 1) % cfg->tentacle_seq.size();
    for (int i : sites) {
      // Site numbers count from 1, so site 1 is where[0]. A number outside the list is logged and
      // skipped, and the rest of the volley still rises.
      if (i < 1 || i > static_cast<int>(where.size())) {
        game_scripts::logger().error("(%s) %s: no tentacle site %d", self->id, self->template_name,
                                     i);
        continue;
      }
      const TentacleSite& s = where[static_cast<size_t>(i - 1)];
      EntityPtr t = entity_db.create_entity("leviathan_tentacle");
      if (!t) continue;
      if (!t->pos) t->pos.emplace();
      *t->pos = Point{s.x, s.y};
      // Must be set before the tentacle starts running, because its update copies the component
      // once and takes both its sprite's facing and its search centre from that copy.
      t->ensure<LeviathanTentacle>().flip = s.flip;
      script_utils::queue_insert(store, t);
      out->push_back(t);
      // Staggers the tentacles, so a volley of four takes between 0.4 and 0.8 s to raise.
      bool waited = co_await utils::y_wait(store, utils::frandom(0.1, 0.2));
      (void)waited;
    }
  }
  // The wait comes before the look, which leaves the last queued tentacle at least 0.35 s (0.1 +
  // 0.25) to enter the battle before its absence counts as having gone. With no volleys configured
  // the list is empty and the loop is passed over.
  while (!out->empty()) {
    bool waited = co_await utils::y_wait(store, kVolleyCheck);
    (void)waited;
    if (is_dead(self)) co_return false;
    std::erase_if(*out, [&](const EntityPtr& t) { return !script_utils::in_battle(store, t->id); });
  }
  // Restarted only when the last tentacle has gone, so the time a volley lasts does not count
  // towards the next cooldown.
  if (self->attacks && !self->attacks->list.empty()) {
    self->attacks->list.front().ts = store->tick_ts;
  }
  co_return true;
}

// Expects the boss to be dead already and leaves its removal to update. The tentacles still in
// `out` are told to leave, not removed, so each can unblock its tower first.
zcore::Co<void> y_die(Store* store, Entity* self, TentacleList* out) {
  set_phase(self, "dead");
  level_utils::kill_all_enemies(store, true);
  for (const EntityPtr& t : *out) {
    if (t) t->ensure<LeviathanTentacle>().interrupt = true;
  }
  if (self->sound_events) {
    for (const std::string& id : self->sound_events->death) sound_db.queue(id);
  }
  utils::animation_start(self, "death", std::nullopt, store->tick_ts, utils::Loop(false),
                         std::nullopt, true);
  utils::sprites_hide(self, kWater, kWater);
  const Point at = pos_of(self);
  // All bursts are inserted in the same tick, each with its own delay. For a boss at (100, 200)
  // the first goes to (100 - 50, 200 + 35 - 15) = (50, 220), 20 frames later.
  for (int i = 1; i <= 27; ++i) {
    const Burst& b = kBursts[i - 1];
    EntityPtr fx = script_utils::insert_sprite(store, "fx_explosion_water",
                                               Point{at.x + b.dx, at.y + b.dy - 15}, std::nullopt,
                                               fts(b.frames));
    if (Sprite* s = fx ? utils::first_sprite(fx.get()) : nullptr) {
      const double k = burst_scale(i);
      s->scale = Point{k, k};
    }
  }
  co_await utils::y_animation_wait(self, kBody);
}

}  // namespace

Stats get_info(const Entity* e) {
  Stats s = enemy_basic::get_info(e);
  s.damage_min = 500;
  s.damage_max = 800;
  return s;
}

bool insert(Entity* self, Store* store, MainScript* script) {
  // A boss sent by a wave row brings its tentacle sites and volleys in the row's spawn data.
  LeviathanBoss& cfg = self->ensure<LeviathanBoss>();
  // Volleys already on the component win over the spawn data. Just the two tentacle keys are
  // copied, so other keys in the row never reach the setter.
  if (cfg.tentacle_seq.empty() && self->spawn_data.is_table()) {
    zcore::Value fields = zcore::Value::table();
    for (const char* key : {"tentacle_pos", "tentacle_seq"}) {
      if (!self->spawn_data[key].is_nil()) fields.set(key, self->spawn_data[key]);
    }
    std::string err;
    // Bad data is logged but does not stop the insertion.
    if (!refl::cursor(&cfg).ops->set(&cfg, fields, &err)) {
      game_scripts::logger().error("(%s) %s: bad tentacle data in its spawn data: %s", self->id,
                                   self->template_name, err);
    }
  }
  return enemy_basic::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await y_surface(store, self);
  size_t next = 0;
  TentacleList out;
  while (true) {
    if (is_dead(self)) {
      co_await y_die(store, self, &out);
      // Looked up before the removal, while the boss can still be found by its id, so that the
      // signal can carry it.
      EntityPtr me = script_utils::in_battle(store, self->id);
      script_utils::remove_self(store, self);
      signals::emit(SGN_BOSS_KILLED, me);
      co_return;
    }
    // Tested before the timer, so a volley that falls due during a stun waits until the stun ends.
    if (is_stunned(self)) {
      co_await zcore::yield();
      continue;
    }
    const Attack* timer =
        self->attacks && !self->attacks->list.empty() ? &self->attacks->list.front() : nullptr;
    // The first attack must have a cooldown, since value() throws on an empty optional.
    if (timer && time_exceeded(store->tick_ts - timer->ts, timer->cooldown.value())) {
      bool finished = co_await y_volley(store, self, &next, &out);
      // False means the boss died during the volley; going back to the top leads straight to the
      // death branch.
      if (!finished) continue;
    }
    // A step yields; at the path's end (where the goal line takes its lives) it stands.
    bool stepped = co_await script_utils::y_enemy_walk_step(store, self);
    if (!stepped) co_await zcore::yield();
  }
}

}  // namespace eb_leviathan

// ---- a tentacle -----------------------------------------------------------------------------

namespace leviathan_tentacle {

namespace {

// Reads the live component because update works on a copy taken at its start, where a flag raised
// later would not show.
bool interrupted(const Entity* self) {
  const LeviathanTentacle* t = self->get<LeviathanTentacle>();
  return t && t->interrupt;
}

// Takes the first match in the store's own order, not the nearest tower.
EntityPtr first_in_reach(Store* store, const Entity* self, Point centre) {
  for (const auto& [id, e] : store->entities) {
    if (e && can_seize(self, *e, centre)) return e;
  }
  return nullptr;
}

}  // namespace

bool can_seize(const Entity* tentacle, const Entity& tower, Point centre) {
  if (!tower.tower || tower.tower_holder || tower.tower->blocked) return false;
  if (tower.tower->type == "build_animation") return false;
  const LeviathanTentacle* cfg = tentacle->get<LeviathanTentacle>();
  const LeviathanTentacle d = cfg ? *cfg : LeviathanTentacle{};
  if (std::find(d.tower_bans.begin(), d.tower_bans.end(), tower.template_name) !=
      d.tower_bans.end()) {
    return false;
  }
  const Point p = pos_of(&tower);
  const double rx = d.range, ry = d.range * 0.7;
  const double nx = (p.x - centre.x) / rx, ny = (p.y - centre.y) / ry;
  return nx * nx + ny * ny <= 1;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const LeviathanTentacle cfg =
      self->get<LeviathanTentacle>() ? *self->get<LeviathanTentacle>() : LeviathanTentacle{};
  if (Sprite* s = utils::first_sprite(self)) s->flip_x = cfg.flip;
  const Point foot = pos_of(self);
  // With the default offset of 90, a foot at x = 200 searches around x = 290, or around x = 110
  // when flipped.
  const Point centre{foot.x + (cfg.flip ? -cfg.search_off_x : cfg.search_off_x), foot.y};
  sound_db.queue("SMBossTentacle");
  play_once(store, self, "show");
  co_await utils::y_animation_wait(self, 1);
  loop(store, self, "wiggle");
  double since = store->tick_ts;
  // Each look follows a 2 s wait, so nothing is seized sooner than that after the show animation.
  // When the time runs out without a tower, the tentacle goes straight to hiding.
  while (!interrupted(self) && !time_exceeded(store->tick_ts - since, cfg.duration)) {
    bool waited = co_await utils::y_wait(store, 2);
    (void)waited;
    EntityPtr tower = first_in_reach(store, self, centre);
    if (!tower) continue;
    // Blocks the tower before the attack animation plays, so it is out of action from the grab
    // onwards. Every path from here passes the matching tower_block_dec below; an early exit
    // between the two would leave the tower blocked.
    script_utils::tower_block_inc(tower.get());
    sound_db.queue("SMBossTentacleAttack");
    play_once(store, self, "attack");
    co_await utils::y_animation_wait(self, 1);
    loop(store, self, "hold");
    // The hold gets a full duration of its own, however long the search took. An interrupt raised
    // during the attack animation ends the hold at once.
    since = store->tick_ts;
    while (!interrupted(self) && !time_exceeded(store->tick_ts - since, cfg.duration)) {
      co_await zcore::yield();
    }
    script_utils::tower_block_dec(tower.get());
    play_once(store, self, "release");
    co_await utils::y_animation_wait(self, 1);
    // One tower per tentacle: after a release it hides and does not search again.
    break;
  }
  play_once(store, self, "hide");
  co_await utils::y_animation_wait(self, 1);
  // Leaving the battle is what lets y_volley drop this tentacle from its list.
  script_utils::remove_self(store, self);
}

}  // namespace leviathan_tentacle

}  // namespace scripts

namespace game_scripts {

void register_leviathan() {
  family_scripts::add("eb_leviathan", {.get_info = &scripts::eb_leviathan::get_info,
                                       .insert = &scripts::eb_leviathan::insert,
                                       .update = &scripts::eb_leviathan::update});
  // Needs no insert of its own: y_volley sets position and facing before queueing, and update does
  // the rest.
  family_scripts::add("leviathan_tentacle", {.update = &scripts::leviathan_tentacle::update});
}

}  // namespace game_scripts
