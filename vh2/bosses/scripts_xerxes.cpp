/*
 * Runs an endless stage's boss as coroutines resumed tick by tick, together with the things its
 * powers leave on the map. The boss's update walks through its phases, taunting on a timer, and in
 * battle hands `cast` to the shared endless-boss code, which calls back with a power number and
 * level. A cast looks for targets or a place, starts an animation and queues an entity whose
 * settings it has already filled in from the wave data. From then on the field and the obelisk run
 * their own updates, reading those settings from XerxesPower, while the invisibility modifier
 * works through its insert and remove. The filling must come before the queueing, since the new
 * entity's script reads the values and not the boss.
 */
#include "vh2/bosses/scripts_xerxes.h"

#include <algorithm>
#include <optional>

#include "all/components/all.h"
#include "all/components/teleport_mod.h"
#include "all/i18n.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_holds.h"
#include "all/scripts.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "platform/signal.h"
#include "vh2/bosses/endless_boss.h"
#include "vh2/game_scripts.h"

VH_REFLECT(XerxesBoss, XERXES_BOSS_FIELDS)
VH_REFLECT(XerxesPower, XERXES_POWER_FIELDS)

namespace vh2_scripts {

// The component names given here are the ones templates list to receive these structs; the boss
// needs both its own settings and the shared endless-boss record.
void register_xerxes_components(EntityDb& db) {
  register_endless_boss_components(db);
  game_scripts::own_component<XerxesBoss>(db, "xerxes_boss");
  game_scripts::own_component<XerxesPower>(db, "xerxes_power");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

constexpr const char* kTag = "EB_XERXES";
// Powers are numbered from 1. The same number picks the attack through `power_attack` and the
// margins through `margins_of`, so the order of the boss's attack list, its margins and these
// constants must agree.
constexpr int kTeleport = 1, kObelisk = 2, kInvisibility = 3;
// The invisible enemy's bans for its span: out of reach of ranged attacks and of the effects
// that would show it.
constexpr uint32_t kInvisibleBans = F_RANGED | F_SKELETON | F_POLYMORPH | F_TWISTER | F_BLOOD;
// Alpha runs to 255, so 70 leaves the enemy at about 27 percent opacity.
constexpr double kInvisibleAlpha = 70;
// Insert pushes the hold under this name and remove pops it by the same name; if the two differed,
// the bans would stay on the enemy.
constexpr const char* kInvisibilityHold = "xerxes_invisibility";

zcore::Logger& log() {
  return game_scripts::logger();
}

// Margins are stored from index 0 while powers count from 1: with three entries, power 3 reads
// index 2 and power 4 gets zero margins instead of reading past the end.
Point margins_of(const EndlessBoss& b, int power) {
  if (power < 1 || power > static_cast<int>(b.path_margins.size())) return Point{0, 0};
  return b.path_margins[static_cast<size_t>(power - 1)];
}

// The cast animation starts (one of the boss's at random), not looping.
void start_cast(Store* store, Entity* self, const EndlessBoss& b) {
  if (b.animations.empty()) return;
  const std::string& a =
      b.animations[static_cast<size_t>(zcore::random(static_cast<int>(b.animations.size())) - 1)];
  // The sprite clock is set to the current tick, so the animation plays from its first frame.
  utils::animation_start(self, a, std::nullopt, store->tick_ts, utils::Loop(false), 1, true);
}

// Second half of a cast, run after the effects are queued, so they enter while the boss is still
// gesturing. A path that called start_cast and left without this would skip the return to the
// looping idle.
zcore::Co<void> y_end_cast(Store* store, Entity* self) {
  co_await utils::y_animation_wait(self);
  utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
}

// A taunt box of the set, its text the translation of the set's format at the index (random in
// the set's range without one); the boss waits `duration` and then lets the box fade out.
zcore::Co<void> y_taunt(Store* store, Entity* self, std::string set_name,
                        std::optional<int> index = std::nullopt) {
  // `set_name` is the coroutine's own copy, since callers pass the boss's phase string, which
  // belongs to a component and could change while this is suspended.
  Taunts& t = *self->taunts;
  auto it = t.sets.find(set_name);
  if (it == t.sets.end()) {
    log().error("(%s) %s has no taunt set %s", self->id, self->template_name, set_name);
    // Pushing the next time out keeps a missing set from logging the error again on the very next
    // tick.
    t.next_ts = store->tick_ts + t.delay_max;
    co_return;
  }
  const TauntSet& set = it->second;
  // The argument of value_or is evaluated even when an index is given, so a fixed taunt uses up a
  // random draw too.
  const int idx = index.value_or(zcore::random(set.start_idx, set.end_idx));
  const double duration = t.duration;
  t.ts = store->tick_ts;
  // The delay counts from the start of the taunt, not its end. With a delay of 15 s and a box
  // shown for 4 s, 11 s of silence follow. The bounds are cut to whole seconds before the draw.
  t.next_ts =
      store->tick_ts + zcore::random(static_cast<int>(t.delay_min), static_cast<int>(t.delay_max));
  EntityPtr box = entity_db.create_entity(t.decal_name.value_or("decal_xerxes_shoutbox"));
  if (box) {
    // If the format cannot take the index, its raw text serves as the translation key, so the box
    // still gets some text.
    const std::string key = zcore::try_format_values(set.format.value_or(""), {zcore::Value(idx)})
                                .value_or(set.format.value_or(""));
    if (box->texts && !box->texts->list.empty()) box->texts->list.front().text = i18n::_(key);
    *box->pos = utils::pos_of(self) + t.offset;
    // Sprites and tween take the current tick as their start; otherwise their animation would be
    // measured from an older time and could appear already over.
    if (box->render) {
      for (Sprite& s : box->render->sprites) s.ts = store->tick_ts;
    }
    if (box->tween) box->tween->ts = store->tick_ts;
    script_utils::queue_insert(store, box);
  }
  bool broken = co_await utils::y_wait(store, duration);
  (void)broken;
  // To fade, the first two tween properties are switched off and the rest run backwards from now,
  // with the tween removing the box when it ends. The order of the box template's tween properties
  // therefore matters.
  if (box && box->tween) {
    Tween& tw = *box->tween;
    for (size_t i = 0; i < tw.props.size() && i < 2; ++i) tw.props[i].disabled = true;
    tw.ts = store->tick_ts;
    tw.reverse = true;
    tw.remove = true;
  }
}

// ---- powers ---------------------------------------------------------------------------------

zcore::Co<bool> cast_teleport(Store* store, Entity* self, int level, zcore::Value pc) {
  const EndlessBoss& b = *self->get<EndlessBoss>();
  const XerxesBoss& xb = *self->get<XerxesBoss>();
  // `cast` has already checked that this attack exists, which is why it is used here without a
  // null check.
  const Attack* a = endless_boss::power_attack(self, kTeleport);
  const Point m = margins_of(b, kTeleport);
  std::vector<EntityPtr> found = endless_boss::enemies_within(store, a->vis_flags, a->vis_bans, m);
  // The search precedes start_cast, so a cast without targets returns false with the boss's
  // animation untouched.
  if (found.empty()) {
    log().debug("%s: no enemies found for teleport", kTag);
    co_return false;
  }
  start_cast(store, self, b);
  EntityPtr chosen = found[static_cast<size_t>(zcore::random(static_cast<int>(found.size())) - 1)];
  const zcore::Value& tp = pc["teleport"];
  if (EntityPtr field = entity_db.create_entity(a->aura.value_or("xerxes_teleport_aura"))) {
    // Level scaling is linear: a duration of 3 with an increment of 0.5 gives 4 at level 2.
    field->aura->duration =
        tp["duration"].number_or(0) + level * tp["durationIncrement"].number_or(0);
    // The configured range is the full width and the aura wants a radius, so a range of 200
    // becomes 100.
    field->aura->radius = tp["range"].number_or(0) / 2;
    XerxesPower& p = field->ensure<XerxesPower>();
    // Rounding down means a fractional increment counts only once it adds up to a whole target: 4
    // plus 3 levels of 0.5 is 5.5, giving 5.
    p.targets_count = static_cast<int>(std::floor(
        tp["maxTeleports"].number_or(0) + level * tp["maxTeleportsIncrement"].number_or(0)));
    p.min_jump = tp["minNodesToTeleport"].int_or(0);
    p.max_jump = tp["maxNodesToTeleport"].int_or(0);
    const int pi = chosen->nav_path->pi;
    // The field must lie between the first visible node plus one margin and the defend point less
    // the other. Without a defend point, the lower bound stands in for it before the margin is
    // taken off.
    const int lo = path_db.get_visible_start_node(pi) + static_cast<int>(m.x);
    const int hi = path_db.get_defend_point_node(pi).value_or(lo) - static_cast<int>(m.y);
    int ni = chosen->nav_path->ni + zcore::random(static_cast<int>(xb.teleport_node_offset.x),
                                                  static_cast<int>(xb.teleport_node_offset.y));
    // On a short path the margins can cross, and std::clamp requires ordered bounds, hence the min
    // and max. With bounds 30 and 70, an enemy at node 60 drawn 15 ahead would give 75 and is held
    // at 70.
    ni = std::clamp(ni, std::min(lo, hi), std::max(lo, hi));
    if (!field->nav_path) field->nav_path.emplace();
    field->nav_path->pi = pi;
    field->nav_path->spi = 1;
    field->nav_path->ni = ni;
    *field->pos = path_db.node_pos(pi, 1, ni);
    script_utils::queue_insert(store, field);
    log().info("%s: teleport field on path %d node %d, %d targets, level %d", kTag, pi, ni,
               p.targets_count, level);
  }
  co_await y_end_cast(store, self);
  co_return true;
}

zcore::Co<bool> cast_obelisk(Store* store, Entity* self, int level, zcore::Value pc) {
  const EndlessBoss& b = *self->get<EndlessBoss>();
  const XerxesBoss& xb = *self->get<XerxesBoss>();
  const Attack* a = endless_boss::power_attack(self, kObelisk);
  auto& groups = store->count_groups[xb.count_group_type];
  // Refuses only when both hold: the shared group is at 66 percent of its bound or more, and at
  // least one enemy_munra is counted. With a bound of 35 the threshold is 23.1, so 24 members are
  // needed.
  if (groups[xb.count_group_name] >= 0.66 * xb.count_group_max && groups["enemy_munra"] >= 1) {
    co_return false;
  }
  start_cast(store, self, b);
  const Point m = margins_of(b, kObelisk);
  // A random position draws one path and tries five of its nodes; a path shorter than the
  // margins (a short road from a side entrance) can never hold the obelisk, so one draw alone
  // left a stage with such roads without it on a good part of its casts. A fresh path is drawn
  // up to once per active path.
  int draws = 0;
  for (int pi = 1; pi <= path_db.count(); ++pi) draws += path_db.is_path_active(pi) ? 1 : 0;
  std::optional<PathDb::RandomPosition> at;
  for (int draw = 0; !at && draw < std::max(1, draws); ++draw) {
    at = path_db.get_random_position(std::pair{static_cast<int>(m.x), static_cast<int>(m.y)},
                                     TERRAIN_LAND, NF_ALL, true);
  }
  // The animation has already begun, so this path must still finish it and go back to idle; it
  // reports true, as a cast that took place.
  if (!at) {
    log().warning("%s: pos for obelisk could not be found", kTag);
    co_await y_end_cast(store, self);
    co_return true;
  }
  const zcore::Value& ob = pc["obelysk"];
  if (EntityPtr o = entity_db.create_entity(a->entity.value_or("xerxes_obelisk"))) {
    *o->pos = at->pos;
    // The spawner carries the place and the count group to the obelisk's update, which tests the
    // bound and stamps the group on what it raises.
    Spawner& sp = *o->spawner;
    sp.pi = at->pi;
    sp.ni = at->ni;
    sp.count_group_type = xb.count_group_type;
    sp.count_group_name = xb.count_group_name;
    sp.count_group_max = xb.count_group_max;
    XerxesPower& p = o->ensure<XerxesPower>();
    // Duration grows with the level, while the spawn interval and node range stay as configured.
    p.duration = ob["duration"].number_or(0) + level * ob["durationIncrement"].number_or(0);
    p.cycle_time_min = ob["autoSpawnMinInterval"].number_or(1);
    p.cycle_time_max = ob["autoSpawnMaxInterval"].number_or(1);
    p.node_range = ob["range"].int_or(0);
    script_utils::queue_insert(store, o);
    log().info("%s: obelisk on path %d node %d for %.1f s, level %d", kTag, at->pi, at->ni,
               p.duration, level);
  }
  co_await y_end_cast(store, self);
  co_return true;
}

zcore::Co<bool> cast_invisibility(Store* store, Entity* self, int level, zcore::Value pc) {
  const EndlessBoss& b = *self->get<EndlessBoss>();
  const XerxesBoss& xb = *self->get<XerxesBoss>();
  const Attack* a = endless_boss::power_attack(self, kInvisibility);
  const zcore::Value& iv = pc["invisibility"];
  const double radius = iv["range"].number_or(0) / 2;
  const double duration =
      iv["duration"].number_or(0) + level * iv["durationIncrement"].number_or(0);
  std::vector<EntityPtr> found =
      endless_boss::enemies_within(store, a->vis_flags, a->vis_bans, margins_of(b, kInvisibility));
  // Drops enemies that refuse magic and the excluded templates before clustering, so they neither
  // receive the effect nor draw the cloud towards them.
  std::erase_if(found, [&](const EntityPtr& e) {
    return (e->enemy && !e->enemy->can_accept_magic) ||
           std::find(xb.excluded_templates.begin(), xb.excluded_templates.end(),
                     e->template_name) != xb.excluded_templates.end();
  });
  if (found.empty()) {
    log().debug("%s: no enemies found for invisibility", kTag);
    co_return false;
  }
  // The densest cluster: the candidate with the most candidates within the radius.
  std::vector<EntityPtr> group;
  EntityPtr centre;
  for (const EntityPtr& c : found) {
    std::vector<EntityPtr> near;
    for (const EntityPtr& o : found) {
      if (utils::is_inside_ellipse(utils::pos_of(o), utils::pos_of(c), radius)) near.push_back(o);
    }
    // The strict comparison keeps the earlier candidate on a tie: with counts 3, 5 and 5, the
    // second one becomes the centre.
    if (near.size() > group.size()) {
      group = std::move(near);
      centre = c;
    }
  }
  start_cast(store, self, b);
  script_utils::insert_sprite(store, a->hit_fx.value_or("fx_xerxes_invisibility"),
                              utils::pos_of(centre));
  if (a->sound) sound_db.queue(*a->sound);
  const int before_end = iv["reapearBeforeEndNodes"].int_or(0);
  int hidden = 0;
  for (const EntityPtr& e : group) {
    // The effect has to end before the enemy nears the exit, so its length is the shorter of the
    // configured duration and the predicted walk to the last allowed node. With the defend point
    // at node 120 and 20 nodes held back, that node is 100; if the walk there takes 6 s and the
    // duration is 10 s, the modifier gets 6 s. Enemies on a path without a defend point, or with
    // no walking time left, are passed over.
    const std::optional<int> defend = path_db.get_defend_point_node(e->nav_path->pi);
    if (!defend) continue;
    const int last = *defend - before_end;
    const double walk = path_db.predict_enemy_time(*e, last - e->nav_path->ni);
    if (walk <= 0) continue;
    EntityPtr mod = entity_db.create_entity(a->mod.value_or("mod_xerxes_invisibility"));
    if (!mod) break;
    mod->modifier->target_id = e->id;
    mod->modifier->source_id = self->id;
    mod->modifier->duration = std::min(duration, walk);
    mod->modifier->last_node = last;
    script_utils::queue_insert(store, mod);
    // Counts modifiers queued, not applied: the modifier's insert can still turn its target down.
    ++hidden;
  }
  log().info("%s: invisibility on %d enemies for at most %.1f s, level %d", kTag, hidden, duration,
             level);
  co_await y_end_cast(store, self);
  co_return true;
}

}  // namespace

namespace eb_xerxes {

// Entry point given to the shared power code. A missing component, a missing attack or an unknown
// number yields false, and the checks here let the three casts dereference their settings
// directly. The unnamed last parameter is part of the callback's signature and is not read.
zcore::Co<bool> cast(Store* store, Entity* self, int power, int level, zcore::Value pc,
                     zcore::Value) {
  if (!self->get<XerxesBoss>() || !endless_boss::power_attack(self, power)) co_return false;
  bool done = false;
  if (power == kTeleport) {
    done = co_await cast_teleport(store, self, level, pc);
  } else if (power == kObelisk) {
    done = co_await cast_obelisk(store, self, level, pc);
  } else if (power == kInvisibility) {
    done = co_await cast_invisibility(store, self, level, pc);
  }
  co_return done;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  EndlessBoss* b = self->get<EndlessBoss>();
  // Three attacks are required because the powers are numbered 1 to 3. If anything is missing the
  // coroutine ends here, and the boss neither taunts nor casts.
  if (!b || !self->taunts || !self->attacks || self->attacks->list.size() < 3 ||
      !self->get<XerxesBoss>()) {
    log().error("(%s) %s lacks its powers or taunts", self->id, self->template_name);
    co_return;
  }
  endless_boss::set_phase(self, "welcome");
  bool broken = co_await utils::y_wait(store, 1.5);
  (void)broken;
  // Both boxes run to their end in turn. The second also sets the next taunt time, from which the
  // first prebattle taunt is timed.
  co_await y_taunt(store, self, "welcome", 1);
  co_await y_taunt(store, self, "welcome", 2);
  endless_boss::set_phase(self, "prebattle");
  while (b->phase == "prebattle") {
    // The phase name doubles as the taunt set's name, so the data needs sets called "prebattle"
    // and "battle"; renaming a phase means renaming its set.
    if (store->tick_ts > self->taunts->next_ts) co_await y_taunt(store, self, b->phase);
    if (store->wave_group_number > 0) endless_boss::set_phase(self, "battle");
    co_await zcore::yield();
  }
  // Lives in the coroutine's frame, outside the loop, so what the power code notes about the
  // current group lasts from tick to tick.
  endless_boss::GroupRecord record;
  while (true) {
    if (store->tick_ts > self->taunts->next_ts) co_await y_taunt(store, self, b->phase);
    co_await endless_boss::y_powers_tick(store, self, &record, &cast, kTag);
    co_await zcore::yield();
  }
}

}  // namespace eb_xerxes

namespace xerxes_teleport_aura {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const XerxesPower* p = self->get<XerxesPower>();
  if (!self->aura || !p) {
    script_utils::remove_self(store, self);
    co_return;
  }
  // Taken before the opening animation, so that animation's length is part of the field's
  // duration.
  const double start = store->tick_ts;
  co_await utils::y_animation_play(self, "start", std::nullopt, store->tick_ts);
  utils::animation_start(self, "loop", std::nullopt, store->tick_ts, utils::Loop(true));
  int sent = 0;
  bool full = false;
  while (!full && store->tick_ts - start < self->aura->duration) {
    std::optional<utils::EntityList> found =
        utils::find_enemies_in_range(store->entities, utils::pos_of(self), 0, self->aura->radius,
                                     self->aura->vis_flags, self->aura->vis_bans);
    // No result is treated as an empty list, and the loop simply tries again on the next tick.
    for (const EntityPtr& e : found ? *found : utils::EntityList{}) {
      EntityPtr mod = entity_db.create_entity(self->aura->mod.value_or("mod_xerxes_teleport"));
      if (!mod) break;
      mod->modifier->source_id = self->id;
      mod->modifier->target_id = e->id;
      if (TeleportMod* tm = mod->get<TeleportMod>()) {
        // The upper bound is raised to the lower one if the data has them reversed: a minimum of
        // 10 and a maximum of 5 gives a jump of 10.
        tm->nodes_offset = zcore::random(p->min_jump, std::max(p->min_jump, p->max_jump));
      }
      script_utils::queue_insert(store, mod);
      if (++sent > p->targets_count) {
        full = true;
        break;
      }
    }
    co_await zcore::yield();
  }
  co_await utils::y_animation_play(self, "end", std::nullopt, store->tick_ts);
  script_utils::remove_self(store, self);
}

}  // namespace xerxes_teleport_aura

namespace xerxes_obelisk {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const XerxesPower* p = self->get<XerxesPower>();
  if (!self->spawner || !p) {
    script_utils::remove_self(store, self);
    co_return;
  }
  // As with the teleport field, the lifetime includes the opening animation.
  const double start = store->tick_ts;
  if (self->tween) {
    self->tween->disabled = false;
    self->tween->reverse = false;
    self->tween->ts = store->tick_ts;
  }
  co_await utils::y_animation_play(self, "start", std::nullopt, store->tick_ts, 1, 1);
  utils::animation_start(self, "loop", std::nullopt, store->tick_ts, utils::Loop(true), 1);
  const Spawner& sp = *self->spawner;
  // The bound applies only if name, type and maximum are all set; with one of them absent, time
  // alone limits the obelisk.
  auto below_max = [&] {
    if (!sp.count_group_name || !sp.count_group_max || !sp.count_group_type) return true;
    return store->count_groups[*sp.count_group_type][*sp.count_group_name] < *sp.count_group_max;
  };
  // Reaching the bound ends the obelisk for good and does not pause it: at 35 of 35 it closes even
  // with time left.
  while (store->tick_ts - start < p->duration && below_max()) {
    if (EntityPtr e = entity_db.create_entity(sp.entity)) {
      const int pi = sp.pi.value_or(1), ni0 = sp.ni.value_or(1);
      if (!e->nav_path) e->nav_path.emplace();
      e->nav_path->pi = pi;
      e->nav_path->spi = zcore::random(1, 3);
      // The node is drawn around the obelisk's own: node 50 with a range of 5 gives 45 to 55. The
      // sub-path is drawn separately, so the raised enemies are spread across the road too.
      e->nav_path->ni = zcore::random(ni0 - p->node_range, ni0 + p->node_range);
      if (e->unit) e->unit->spawner_id = self->id;
      *e->pos = path_db.node_pos(pi, e->nav_path->spi, e->nav_path->ni);
      // Set before the entity is queued, so it enters the battle already showing "raise".
      if (e->render && !e->render->sprites.empty()) e->render->sprites.front().name = "raise";
      // Puts the newcomer in the group that `below_max` reads; without this the obelisk's own
      // spawns would not count towards its bound.
      if (!e->count_group) e->count_group.emplace();
      e->count_group->name = sp.count_group_name;
      e->count_group->type = sp.count_group_type.value_or(std::string(COUNT_GROUP_CONCURRENT));
      script_utils::queue_insert(store, e);
    }
    // An even draw between the bounds: 2 and 5 with a draw of 0.5 gives 3.5 s. The wait follows
    // even a failed creation, so the loop cannot spin within one tick.
    const double pause =
        p->cycle_time_min + zcore::random() * (p->cycle_time_max - p->cycle_time_min);
    bool broken = co_await utils::y_wait(store, pause);
    (void)broken;
  }
  utils::animation_start(self, "end", std::nullopt, store->tick_ts, utils::Loop(false), 1, true);
  // With a tween, the opening fade runs backwards and its end removes the obelisk; without one,
  // removal is requested at once.
  if (self->tween) {
    self->tween->ts = store->tick_ts;
    self->tween->reverse = true;
    self->tween->remove = true;
  } else {
    script_utils::remove_self(store, self);
  }
}

}  // namespace xerxes_obelisk

namespace mod_xerxes_invisibility {

// Checks the target again because it may have died or left between the cast and the insertion.
// Every refusal comes before the target is touched, so a rejected modifier has nothing to undo.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = script_utils::in_battle(store, self->modifier->target_id);
  if (!t || utils::is_dead(t) || !t->vis) return false;
  // The test goes both ways: the target's flags against the modifier's bans, and the target's bans
  // against the modifier's flags. One shared bit in either pair refuses it.
  if ((t->vis->flags & self->modifier->vis_bans) || (t->vis->bans & self->modifier->vis_flags)) {
    log().paranoid("mod %s cannot be applied to entity %s:%s because of vis flags/bans",
                   self->template_name, t->id, t->template_name);
    return false;
  }
  if (self->render) {
    for (Sprite& s : self->render->sprites) {
      // Start times are spread over up to a second, so clouds inserted together do not animate in
      // step.
      s.ts = store->tick_ts - zcore::random();
      // Sizes count from 1, so size 2 takes the second name. A size beyond the list keeps the
      // sprite's default name.
      if (s.size_names && t->unit && t->unit->size >= 1 &&
          t->unit->size <= static_cast<int>(s.size_names->size())) {
        s.name = (*s.size_names)[static_cast<size_t>(t->unit->size - 1)];
      }
    }
  }
  // Blockers let go of the enemy as it vanishes, so it is not left held in melee.
  if (t->enemy) utils::unblock_all(store, *t);
  self->modifier->ts = store->tick_ts;
  if (t->render) {
    for (Sprite& s : t->render->sprites) s.alpha = kInvisibleAlpha;
  }
  script_utils::hold_push_replacing(t.get(), kInvisibilityHold, kInvisibleBans);
  signals::emit(SGN_MOD_APPLIED, script_utils::in_battle(store, self->id), t);
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr t = script_utils::in_battle(store, self->modifier->target_id);
  // A target that has left the battle has nothing to give back.
  if (!t) return true;
  if (t->render) {
    // Writes full opacity outright; no earlier alpha was saved at insertion.
    for (Sprite& s : t->render->sprites) s.alpha = 255;
  }
  script_utils::hold_pop(t.get(), kInvisibilityHold);
  return true;
}

}  // namespace mod_xerxes_invisibility

}  // namespace scripts

namespace game_scripts {

// Ties the script names to the functions above. Slots not named in an entry keep their defaults,
// so the modifier supplies only insert and remove here.
void register_xerxes() {
  using namespace scripts;
  family_scripts::add("eb_xerxes", {.update = &eb_xerxes::update});
  family_scripts::add("xerxes_teleport_aura", {.update = &xerxes_teleport_aura::update});
  family_scripts::add("xerxes_obelisk", {.update = &xerxes_obelisk::update});
  family_scripts::add("mod_xerxes_invisibility", {.insert = &mod_xerxes_invisibility::insert,
                                                  .remove = &mod_xerxes_invisibility::remove});
}

}  // namespace game_scripts
