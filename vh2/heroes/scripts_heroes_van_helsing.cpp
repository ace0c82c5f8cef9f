// Van Helsing and his weapons:
//   "scripts.hero_van_helsing.*"         get_info, level_up, insert, update, can_relic;
//   "scripts.van_helsing_grenade.*"      update;
//   "scripts.mod_van_helsing_relic.*"    update;
//   "scripts.mod_van_helsing_beacon.*"   insert, remove.
// He fights in melee and shoots his shotgun; his skills throw holy water that silences a
// spellcaster, fire a silver bullet at the toughest enemy (werewolves above all), fire bursts at
// groups, strip an enemy's armour with a relic, and carry a beacon that strengthens the allies
// around him and turns his death into a ghost that goes on walking and lighting the beacon.
#include "vh2/heroes/scripts_heroes_van_helsing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/components/mod_values.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_damage.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

VH_REFLECT(VanHelsing, VAN_HELSING_FIELDS)
VH_REFLECT(VanHelsingRelic, VAN_HELSING_RELIC_FIELDS)

namespace vh2_scripts {

// Ties each component type to the name it has in the database.
void register_van_helsing_components(EntityDb& db) {
  game_scripts::own_component<VanHelsing>(db, "van_helsing");
  game_scripts::own_component<VanHelsingRelic>(db, "van_helsing_relic");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using script_utils::fts;
using utils::is_alive;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// A retried search waits this long.
constexpr double RETRY = 0.2;

// Compares whole template names, so a new kind of werewolf must be added here. It counts both in
// choosing the silver bullet's target and in the damage of the shot.
bool is_werewolf(const Entity& e) {
  return e.template_name == "enemy_lycan" || e.template_name == "enemy_lycan_werewolf" ||
         e.template_name == "enemy_werewolf";
}

}  // namespace

namespace hero_van_helsing {

namespace {

// Ended means that a skill was carried out and the pass is over. Next lets the following skill
// try; it is also the answer when a skill is not ready, finds no target or is broken off before
// its first shot.
enum class Pass { Next, Ended };

// Slot numbers for hero_frame::timed_attack; they must agree with the order of the timed attacks
// in his template.
constexpr int MULTISHOOT = 1;
constexpr int SILVER = 2;
constexpr int GRENADE = 3;
// The grenade's target must stand this far aside of him.
constexpr double GRENADE_MIN_DX = 20;

// Adds the component when it is absent, so callers never have to test for null.
VanHelsing& own(Entity* self) {
  return self->ensure<VanHelsing>();
}

// The time must be strictly longer than the cooldown. The silver bullet and the multishoot ask
// this too, so without a ranged attack neither of them fires.
bool basic_shot_ready(const Store* store, Entity* self) {
  if (!self->ranged || self->ranged->attacks.empty()) return false;
  const Attack& a = self->ranged->attacks.front();
  return zframe::time_exceeded(store->tick_ts - a.ts, a.cooldown.value());
}

// Called after the silver bullet and the multishoot, so that an ordinary shot does not follow at
// once.
void restart_basic_shot(const Store* store, Entity* self) {
  if (self->ranged && !self->ranged->attacks.empty())
    self->ranged->attacks.front().ts = store->tick_ts;
}

// A skill that is not learned gives nothing.
void gain_skill_xp(Entity* self, const char* key) {
  if (HeroSkill* s = hero_frame::learned(self, key))
    script_utils::hero_gain_xp_from_skill(self, *s);
}

// A bullet of the slot from him to the point, at the target.
EntityPtr fire(Store* store, Entity* self, const Attack& slot, Point to, const EntityPtr& target,
               double damage_factor, bool xp) {
  EntityPtr b = entity_db.create_entity(slot.bullet.value_or(""));
  if (!b || !b->bullet) return nullptr;
  // The bullet leaves 12 units off his position along y, and the same point serves as its start
  // and as the origin of its path.
  const Point from = pos_of(self) + Point{0, 12};
  bullet_parts::place(*b, from);
  Bullet& bl = *b->bullet;
  bl.from = from;
  bl.to = to;
  // The target may be null; the bullet then only has a point to fly to.
  bl.target_id = target ? std::optional<int>(target->id) : std::nullopt;
  bl.source_id = self->id;
  // The skills here pass false and grant their experience through gain_skill_xp instead.
  if (xp) bl.xp_dest_id = self->id;
  bl.damage_factor = damage_factor;
  script_utils::queue_insert(store, b);
  return b;
}

// The hit offset moves the aim from the position to the body; without a unit the position itself
// is used.
Point aim_point(const Entity& e) {
  return pos_of(&e) + (e.unit ? e.unit->hit_offset : Point{});
}

// Starts the group's animation for the direction of the point (side, up or down, mirrored to
// the left), once.
void face_start(Store* store, Entity* self, const std::string& group, Point at) {
  if (auto f = utils::animation_name_facing_point(self, group, at)) {
    utils::animation_start(self, f->name, f->flip, store->tick_ts, utils::Loop(false));
  } else {
    // No animation was found for that direction, so the group name itself is played, mirrored when
    // the point lies to his left.
    utils::animation_start(self, group, at.x < pos_of(self).x, store->tick_ts, utils::Loop(false));
  }
}

// ---- the holy grenade -----------------------------------------------------------------------

zcore::Co<Pass> y_grenade(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, GRENADE);
  if (!slot || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  const Point me = pos_of(self);
  // Casters whose can_do_magic is already off are passed over, which saves the grenade for one
  // that can still cast. The distance aside is horizontal only: a caster straight above or below
  // him is refused.
  const utils::TargetFilter caster = [me](Entity* e, Point) {
    return e->vis && (e->vis->flags & F_SPELLCASTER) && (!e->enemy || e->enemy->can_do_magic) &&
           std::abs(pos_of(e).x - me.x) > GRENADE_MIN_DX;
  };
  // The aim is led by the wind-up plus 25 frames in the air, so that the grenade comes down where
  // the target will be by then.
  const double flight = slot->shoot_time.value_or(0) + fts(25);
  auto found = utils::find_foremost_enemy(store->entities, me, slot->min_range.value_or(0),
                                          slot->max_range.value_or(0), flight, slot->vis_flags,
                                          slot->vis_bans, caster);
  if (!found) {
    script_utils::delay_attack(store, slot, RETRY);
    co_return Pass::Next;
  }
  const EntityPtr target = found->foremost;
  const Point aim = found->predicted;
  // The cooldown will count from here, but it is written only once the throw is made; an
  // interrupted wind-up leaves the slot ready.
  const double start = store->tick_ts;
  hero_frame::start_skill_animation(store, self, *slot, aim);
  bool interrupted = co_await script_utils::y_hero_wait(store, self, slot->shoot_time.value_or(0));
  if (interrupted) co_return Pass::Next;
  if (EntityPtr g = fire(store, self, *slot, aim, target, 1, false)) {
    // Must stay equal to the 25 frames used in the prediction above, or the grenade lands too
    // early or too late for its aim.
    g->bullet->flight_time = fts(25);
  }
  // The grenade is already out, so an interruption now changes nothing: cooldown and experience
  // follow either way.
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  (void)interrupted;
  slot->ts = start;
  gain_skill_xp(self, "holygrenade");
  co_return Pass::Ended;
}

// ---- the silver bullet ----------------------------------------------------------------------

// Hit points the enemy's armour makes it worth: hp / (1 - armour).
double effective_hp(const Entity& e) {
  // Armour is held between 0 and 0.99 to keep the divisor above zero. 100 hit points with armour
  // 0.5 count as 200, and with full armour as 100 / 0.01 = 10000; negative armour counts as none.
  const double armor = std::clamp(e.health ? e.health->armor.value() : 0.0, 0.0, 0.99);
  return (e.health ? e.health->hp.value_or(0) : 0) / (1 - armor);
}

// Chooses in two steps. If the foremost worthy enemy is close to the defend point, it is taken,
// with its predicted position as the aim. Otherwise the one with the highest effective hit points
// is taken. The aim is written only when a target is returned.
EntityPtr silver_target(Store* store, Entity* self, const Attack& slot, Point* aim) {
  const VanHelsing& v = own(self);
  Damage probe;
  probe.damage_type = DAMAGE_PHYSICAL;
  // The average damage of an ordinary shot, kept up to date by level_up.
  probe.value = v.avg_dmg;
  const double factor = v.filter_damage_factor;
  // Leaves out enemies that a few ordinary shots would finish. If the predicted damage is 40 and
  // the factor 2, an enemy worth 80 hit points is skipped and one worth 81 is kept.
  const utils::TargetFilter worth = [probe, factor](Entity* e, Point) {
    return factor * utils::predict_damage(*e, probe) < effective_hp(*e);
  };
  auto found = utils::find_foremost_enemies(
      store->entities, pos_of(self), slot.min_range.value_or(0), slot.max_range.value_or(0),
      slot.shoot_time.value_or(0), slot.vis_flags, slot.vis_bans, worth);
  if (!found) return nullptr;
  const EntityPtr& first = found->foremost;
  // An enemy without a path has no such distance and goes on to the comparison below.
  if (first->nav_path && path_db.nodes_to_defend_point(first->nav_path->pi, first->nav_path->ni) <=
                             v.nodes_to_defend) {
    *aim = found->predicted;
    return first;
  }
  EntityPtr best;
  // Starting below zero lets the first enemy in whatever its value. The strict comparison keeps
  // the earlier one in the sorted list when two are equal.
  double best_hp = -1;
  for (const EntityPtr& e : found->sorted) {
    // The factor only weighs the choice here: with a factor of 3, a werewolf worth 100 counts as
    // 300 and goes before another enemy worth 250.
    const double hp = effective_hp(*e) * (is_werewolf(*e) ? v.werewolf_damage_factor : 1);
    if (hp > best_hp) {
      best_hp = hp;
      best = e;
    }
  }
  *aim = aim_point(*best);
  return best;
}

zcore::Co<Pass> y_silver_bullet(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, SILVER);
  // Needs its own cooldown and that of the ordinary shot to be over.
  if (!slot || !hero_frame::ready(store, *slot) || !basic_shot_ready(store, self))
    co_return Pass::Next;
  Point aim;
  EntityPtr target = silver_target(store, self, *slot, &aim);
  if (!target) {
    script_utils::delay_attack(store, slot, RETRY);
    co_return Pass::Next;
  }
  const VanHelsing& v = own(self);
  face_start(store, self, slot->animation.value_or("silverbullet"), aim);
  if (slot->sound) sound_db.queue(*slot->sound);
  // The wind-up is split in two around the crosshair. With a shoot_time of 1.0 and a
  // crosshair_time of 0.3 he waits 0.3, marks the target, then waits the remaining 0.7;
  // crosshair_time must therefore not exceed shoot_time.
  bool interrupted = co_await script_utils::y_hero_wait(store, self, v.crosshair_time);
  if (interrupted) co_return Pass::Next;
  EntityPtr cross = bullet_parts::queue_mod(store, v.crosshair_name, target->id, self->id);
  interrupted = co_await script_utils::y_hero_wait(store, self,
                                                   slot->shoot_time.value_or(0) - v.crosshair_time);
  if (interrupted) {
    // No shot will follow, so the mark is taken off the target again.
    if (cross) script_utils::queue_remove(store, cross);
    co_return Pass::Next;
  }
  // Aimed anew at where the target stands now; the earlier aim only served to turn him.
  fire(store, self, *slot, aim_point(*target), target,
       is_werewolf(*target) ? v.werewolf_damage_factor : 1, false);
  interrupted = co_await script_utils::y_hero_animation_wait(self);
  (void)interrupted;
  // Unlike the grenade's, this cooldown counts from the end of the animation. The ordinary shot
  // starts cooling down at the same moment.
  slot->ts = store->tick_ts;
  restart_basic_shot(store, self);
  gain_skill_xp(self, "silverbullet");
  co_return Pass::Ended;
}

// ---- the multishoot -------------------------------------------------------------------------

// Enemies in range with enough others near the centre lane at their node.
std::vector<EntityPtr> grouped(Store* store, Entity* self, const Attack& slot) {
  // The result keeps the order of the sorted search, so its front is the first enemy there that
  // has a crowd around it.
  const VanHelsing& v = own(self);
  std::vector<EntityPtr> out;
  auto found = utils::find_foremost_enemies(
      store->entities, pos_of(self), slot.min_range.value_or(0), slot.max_range.value_or(0),
      slot.shoot_time.value_or(0), slot.vis_flags, slot.vis_bans);
  if (!found) return out;
  for (const EntityPtr& e : found->sorted) {
    if (!e->nav_path) continue;
    // The crowd is counted around the node on sub-path 1, not around the enemy, so enemies walking
    // side by side on different sub-paths are counted from the same point.
    const Point lane = path_db.node_pos(e->nav_path->pi, 1, e->nav_path->ni);
    auto near = utils::find_enemies_in_range(store->entities, lane, 0, v.search_range,
                                             slot.vis_flags, slot.vis_bans);
    // The enemy itself is counted too if it is within search_range of that node: a minimum of 3
    // can mean it and two others.
    if (near && static_cast<int>(near->size()) >= v.search_min_count) out.push_back(e);
  }
  return out;
}

zcore::Co<Pass> y_multishoot(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, MULTISHOOT);
  if (!slot || !hero_frame::ready(store, *slot) || !basic_shot_ready(store, self))
    co_return Pass::Next;
  std::vector<EntityPtr> candidates = grouped(store, self, *slot);
  if (candidates.empty()) {
    script_utils::delay_attack(store, slot, RETRY);
    co_return Pass::Next;
  }
  // The names are used by position as start, loop and end, so a slot with its own list must give
  // at least three.
  const std::vector<std::string> anims =
      slot->animations.value_or(std::vector<std::string>{"multi_start", "multi_loop", "multi_end"});
  EntityPtr target = candidates.front();
  face_start(store, self, anims[0], pos_of(target));
  // Broken off before the first shot, the skill costs no cooldown.
  bool interrupted = co_await script_utils::y_hero_animation_wait(self);
  if (interrupted) co_return Pass::Next;
  // The loops value counts shots, and each volley fires two: 4 gives two volleys, and 5 also gives
  // two because the division drops the rest.
  const int volleys = slot->loops.value_or(4) / 2;
  for (int i = 0; i < volleys && !interrupted; ++i) {
    const double t0 = store->tick_ts;
    face_start(store, self, anims[1], pos_of(target));
    // Both shots are timed from the start of the volley, not from each other. The time already
    // spent is subtracted, so a late first shot does not push the second one back.
    for (double at : {fts(2), fts(4)}) {
      interrupted = co_await script_utils::y_hero_wait(store, self, at - (store->tick_ts - t0));
      if (interrupted) break;
      fire(store, self, *slot, aim_point(*target), target, 1, false);
    }
    if (interrupted) break;
    interrupted = co_await script_utils::y_hero_animation_wait(self);
    // Each volley picks again among the candidates found at the start, so the same enemy may come
    // up twice, and one that has died since may come up too.
    target =
        candidates[static_cast<size_t>(zcore::random(1, static_cast<int>(candidates.size())) - 1)];
    // For a dead pick, the enemy nearest to its node on sub-path 1 steps in. If there is none, the
    // volley goes to where the dead one was.
    if (is_dead(target) && target->nav_path) {
      const Point lane = path_db.node_pos(target->nav_path->pi, 1, target->nav_path->ni);
      if (auto n = utils::find_nearest_enemy(store->entities, lane, 0, own(self).search_range,
                                             slot->vis_flags, slot->vis_bans)) {
        target = n->nearest;
      }
    }
  }
  if (!interrupted) {
    face_start(store, self, anims[2], pos_of(target));
    interrupted = co_await script_utils::y_hero_animation_wait(self);
  }
  // Reached after an interruption as well: once the volleys have begun, the skill is spent, both
  // cooldowns restart and the experience is granted.
  slot->ts = store->tick_ts;
  restart_basic_shot(store, self);
  gain_skill_xp(self, "multishoot");
  co_return Pass::Ended;
}

// ---- death: the ghost or the ordinary way ---------------------------------------------------

void set_portraits(Entity* self, bool alive) {
  // A portrait is replaced only if its counterpart for the new state is given; otherwise the
  // current one stays.
  if (!self->info) return;
  Info& i = *self->info;
  if (alive) {
    if (i.hero_portrait_alive) i.hero_portrait = i.hero_portrait_alive;
    if (i.portrait_alive) i.portrait = i.portrait_alive;
  } else {
    if (i.hero_portrait_dead) i.hero_portrait = i.hero_portrait_dead;
    if (i.portrait_dead) i.portrait = i.portrait_dead;
  }
}

void set_prefix(Entity* self, bool ghost) {
  Sprite* s = utils::first_sprite(self);
  if (!s || !s->prefix) return;
  std::string p = *s->prefix;
  const std::string tail = "_ghost";
  // Looking for the tail first makes repeated calls harmless: "hero" becomes "hero_ghost" once, a
  // second call leaves it so, and the way back gives "hero" again.
  const bool has =
      p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
  if (ghost && !has) p += tail;
  if (!ghost && has) p.resize(p.size() - tail.size());
  s->prefix = p;
}

// The ghost: out of reach under a hold of its own (its flags saved by hand), walking to the
// rally points the player gives it, until its dead lifetime is over; then he lives again where
// he stands.
zcore::Co<void> y_ghost(Store* store, Entity* self) {
  VanHelsing& v = own(self);
  // The ghost's time runs from here, so the "start" animation is part of it.
  const double death_ts = store->tick_ts;
  if (self->sound_events) bullet_parts::play(self->sound_events->death);
  // The enemy he was blocking is let go before he changes.
  utils::unblock_target(store, *self);
  script_utils::hold_push(self, script_utils::GHOST_HOLD, script_utils::Shield{F_ALL, 0, true});
  if (self->vis) {
    // The flags must be saved before they are cleared, since the copy is the only way back to
    // them.
    v.saved_flags = self->vis->flags;
    self->vis->flags = 0;
  }
  v.ghost = true;
  set_prefix(self, true);
  set_portraits(self, false);
  co_await utils::y_animation_play(self, std::string("start"), std::nullopt, store->tick_ts, 1);
  utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
  // The time is tested between walks, so a walk already under way is finished first. His health
  // stays marked dead throughout, until the lines below the loop.
  while (!zframe::time_exceeded(store->tick_ts - death_ts, self->health->dead_lifetime)) {
    while (self->nav_rally && self->nav_rally->new_) {
      bool stopped = co_await script_utils::y_hero_new_rally(store, self);
      (void)stopped;
    }
    co_await zcore::yield();
  }
  // From here to the release of the hold nothing waits, so no other script sees him half restored.
  // Hit points are filled and the dead mark is cleared before the shield goes.
  if (self->vis && v.saved_flags) self->vis->flags = *v.saved_flags;
  v.saved_flags.reset();
  v.ghost = false;
  set_prefix(self, false);
  self->health->hp = self->health->hp_max.value();
  self->health->dead = false;
  script_utils::hold_pop(self, script_utils::GHOST_HOLD);
  set_portraits(self, true);
  if (self->sound_events) bullet_parts::play(self->sound_events->respawn);
  co_await utils::y_animation_play(self, std::string("respawn"), std::nullopt, store->tick_ts, 1);
  // The bar comes back only after the respawn animation.
  if (self->health_bar) self->health_bar->hidden = false;
}

zcore::Co<void> y_death(Store* store, Entity* self) {
  // A single one of these damage kinds in the last hit is enough to rule the ghost out, even with
  // the beacon learned. In all other deaths the skill decides.
  const uint32_t kinds = self->health ? self->health->last_damage_types : 0;
  const bool ordinary = kinds & (DAMAGE_EAT | DAMAGE_HOST | DAMAGE_DISINTEGRATE_BOSS);
  if (hero_frame::learned(self, "beaconoflight") && !ordinary) {
    co_await y_ghost(store, self);
    co_return;
  }
  // Dead the ordinary way, his beacon gives nothing until he is back.
  EntityPtr beacon = script_utils::in_battle(store, own(self).beacon_id);
  // Set before the long wait for the respawn and taken back after it. The ghost's branch above
  // never sets it, which is why the beacon goes on working around a ghost.
  if (beacon && beacon->aura) beacon->aura->requires_alive_source = true;
  co_await script_utils::y_hero_death_and_respawn(store, self);
  if (beacon && beacon->aura) beacon->aura->requires_alive_source = false;
}

}  // namespace

// One kind of armour above zero is enough. A null target or one without health is refused.
bool can_relic(const Entity* t) {
  return t && t->health && (t->health->armor.value() > 0 || t->health->magic_armor.value() > 0);
}

namespace {
// Fits can_relic to the signature that attack tests have; only the target matters.
bool can_relic_fn(Entity*, Store*, Attack*, Entity* target) {
  return can_relic(target);
}
}  // namespace

Stats get_info(const Entity* e) {
  return hero_frame::get_info(e);
}

// The stats and damage are set on every call, the skills only on the initial one. Several skills
// write their values into shared templates, so they reach the entities created from those
// templates afterwards, not ones already in battle.
void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {});
  if (self->melee && !self->melee->attacks.empty()) {
    Attack& a = self->melee->attacks.front();
    if (auto v = hero_frame::level_value(self, "damage_min")) a.damage_min = *v;
    if (auto v = hero_frame::level_value(self, "damage_max")) a.damage_max = *v;
  }
  hero_frame::apply_ranged_damage(self, "van_helsing_shotgun");
  // Level values of 30 and 50 give 40; a missing one counts as 0. silver_target measures enemies
  // against this number.
  own(self).avg_dmg = (hero_frame::level_value(self, "ranged_damage_min").value_or(0) +
                       hero_frame::level_value(self, "ranged_damage_max").value_or(0)) /
                      2;
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "multishoot")) {
      if (Attack* a = hero_frame::timed_attack(self, MULTISHOOT)) {
        // The slot is switched on only for a learned skill; for one not learned, this function
        // leaves it as the template has it.
        a->disabled = false;
        a->loops = static_cast<int>(hero_frame::skill_value(*s, "loops"));
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "silverbullet")) {
      if (Attack* a = hero_frame::timed_attack(self, SILVER)) a->disabled = false;
      if (EntityPtr t = entity_db.get_template("van_helsing_silverbullet"); t && t->bullet) {
        // Minimum and maximum are the same, so the damage is not rolled; only the werewolf factor
        // given to the shot makes it vary.
        t->bullet->damage_min = hero_frame::skill_value(*s, "damage");
        t->bullet->damage_max = hero_frame::skill_value(*s, "damage");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "holygrenade")) {
      if (Attack* a = hero_frame::timed_attack(self, GRENADE)) a->disabled = false;
      if (EntityPtr t = entity_db.get_template("mod_van_helsing_silence"); t && t->modifier) {
        t->modifier->duration = hero_frame::skill_value(*s, "silence_duration");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "relicofpower")) {
      // The relic is the second melee attack, so the list must hold two before it can be switched
      // on.
      if (self->melee && self->melee->attacks.size() >= 2) self->melee->attacks[1].disabled = false;
      if (EntityPtr t = entity_db.get_template("mod_van_helsing_relic")) {
        t->ensure<VanHelsingRelic>().armor_reduce_factor =
            hero_frame::skill_value(*s, "armor_reduce_factor");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "beaconoflight")) {
      if (EntityPtr t = entity_db.get_template("mod_van_helsing_beacon")) {
        t->ensure<FactorsMod>().inflicted_damage_factor =
            hero_frame::skill_value(*s, "inflicted_damage_factor");
      }
      if (self->info) self->info->hero_portrait_always_on = true;
    }
  }
  // Comes last, after the stats of the level have been applied.
  hero_frame::heal_fully(self);
}

bool insert(Entity* self, Store* store, MainScript* script) {
  hero_frame::insert(self, store, script);
  if (hero_frame::learned(self, "beaconoflight")) {
    // The beacon is an aura entity of its own, tied to him by source_id.
    if (EntityPtr aura = entity_db.create_entity("van_helsing_beacon_aura"); aura && aura->aura) {
      aura->aura->source_id = self->id;
      aura->aura->ts = store->tick_ts;
      script_utils::queue_insert(store, aura);
      // The id is kept rather than the pointer, so y_death can look the aura up and simply get
      // nothing if it has left the battle.
      own(self).beacon_id = aura->id;
    }
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "levelup");
  while (true) {
    // When this returns he is alive again, and the same pass goes on with the checks below.
    if (is_dead(self)) co_await y_death(store, self);
    // Stunned, he neither walks nor uses skills; a rally order given meanwhile waits for a later
    // pass.
    if (is_stunned(self)) {
      script_utils::soldier_idle(store, self);
    } else {
      bool end = co_await hero_frame::y_rally(store, self);
      if (!end) {
        co_await hero_frame::y_level_up(store, self);
        // The order of the calls is the order of preference: grenade, silver bullet, multishoot,
        // then ordinary attacks. The first skill carried out ends the chain for this pass.
        Pass p = co_await y_grenade(store, self);
        if (p == Pass::Next) p = co_await y_silver_bullet(store, self);
        if (p == Pass::Next) p = co_await y_multishoot(store, self);
        if (p == Pass::Next) co_await hero_frame::y_basic_attacks(store, self, true);
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace hero_van_helsing

// ---- the grenade ----------------------------------------------------------------------------

namespace van_helsing_grenade {

// The entity must have a bullet, which is read without a check.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Bullet& b = *self->bullet;
  const Point from = b.from.value_or(pos_of(self));
  const Point to = b.to.value_or(pos_of(self));
  // The fallback equals the time y_grenade sets, so a grenade without one still flies 25 frames.
  const double flight = b.flight_time.value_or(fts(25));
  // Solved so that the parabola leads from start to end in exactly this flight time. The loop must
  // use the same gravity, or the path would miss its end.
  const Point speed = script_utils::initial_parabola_speed(from, to, flight, b.g);
  const double t0 = store->tick_ts;
  while (store->tick_ts - t0 < flight) {
    const double t = store->tick_ts - t0;
    *self->pos = script_utils::position_in_parabola(t, from, speed, b.g);
    if (Sprite* s = utils::first_sprite(self))
      s->r += b.rotation_speed.value_or(0) * store->tick_length;
    co_await zcore::yield();
  }
  *self->pos = to;
  // Only the enemy the grenade was thrown at can be silenced, not others near the landing point.
  // It must still be in battle, alive and within damage_radius of that point, so walking on in an
  // unexpected direction saves it.
  EntityPtr target = script_utils::in_battle(store, b.target_id);
  if (target && is_alive(target) && b.mod &&
      utils::is_inside_ellipse(pos_of(target), to, b.damage_radius)) {
    bullet_parts::queue_mods(store, *b.mod, target->id, b.source_id);
  }
  // The effect shows whether or not the target was caught.
  bullet_parts::effect(store, b.hit_fx, to);
  script_utils::remove_self(store, self);
}

}  // namespace van_helsing_grenade

// ---- the relic ------------------------------------------------------------------------------

namespace mod_van_helsing_relic {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  Modifier& m = *self->modifier;
  EntityPtr target = script_utils::in_battle(store, m.target_id);
  if (target && is_alive(target) && target->health) {
    // The shaman's armour modifiers are taken off before the armour is read below.
    for (const char* name : {"mod_shaman_magic_armor", "mod_shaman_armor"}) {
      script_utils::remove_modifiers(store, target.get(), name);
    }
    // Without the component the factor is 0 and the armour loses nothing.
    const double f =
        self->get<VanHelsingRelic>() ? self->get<VanHelsingRelic>()->armor_reduce_factor : 0;
    Health& h = *target->health;
    // Strips one kind only, and physical armour goes first. Armour 0.6 with a factor of 0.5 loses
    // 0.3 and keeps 0.3, while any magic armour stays untouched until a relic finds no physical
    // armour left.
    if (h.armor.value() > 0) {
      script_utils::armor_dec(target.get(), h.armor.value() * f);
    } else if (h.magic_armor.value() > 0) {
      script_utils::magic_armor_dec(target.get(), h.magic_armor.value() * f);
    }
    *self->pos = pos_of(target) + Point{0, target->health_bar ? target->health_bar->offset.y : 0};
    // The relic shines once over the target.
    const Sprite* s = utils::first_sprite(self);
    const std::string shine = s ? std::string(s->name) : std::string("idle");
    co_await utils::y_animation_play(self, shine, std::nullopt, store->tick_ts, 1);
  }
  // The modifier goes as soon as it has shone, or at once without a living target. The armour it
  // took is not given back here.
  script_utils::remove_self(store, self);
}

}  // namespace mod_van_helsing_relic

// ---- the beacon's modifier ------------------------------------------------------------------

namespace mod_van_helsing_beacon {

namespace {
// The fallback of 1 makes both the multiplication and the division neutral. The value must be the
// same at insert and remove, and not zero, for the division to undo the multiplication.
double factor_of(const Entity* self) {
  const FactorsMod* d = self->get<FactorsMod>();
  return d && d->inflicted_damage_factor ? *d->inflicted_damage_factor : 1;
}
}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (!target || is_dead(target) || !target->unit) return false;
  target->unit->damage_factor *= factor_of(self);
  if (self->modifier) self->modifier->ts = store->tick_ts;
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  EntityPtr target = script_utils::in_battle(store, self->modifier->target_id);
  if (target && target->unit) target->unit->damage_factor /= factor_of(self);
  return true;
}

}  // namespace mod_van_helsing_beacon

}  // namespace scripts

namespace game_scripts {

void register_heroes_van_helsing() {
  using namespace scripts;
  family_scripts::add("hero_van_helsing", {.get_info = &hero_van_helsing::get_info,
                                           .level_up = &hero_van_helsing::level_up,
                                           .insert = &hero_van_helsing::insert,
                                           .update = &hero_van_helsing::update});
  // Bound under its full name because it is a test that attacks refer to, not one of the family's
  // handlers.
  AttackTestFn::bind("scripts.hero_van_helsing.can_relic", &hero_van_helsing::can_relic_fn);
  family_scripts::add("van_helsing_grenade", {.update = &van_helsing_grenade::update});
  family_scripts::add("mod_van_helsing_relic", {.update = &mod_van_helsing_relic::update});
  family_scripts::add("mod_van_helsing_beacon", {.insert = &mod_van_helsing_beacon::insert,
                                                 .remove = &mod_van_helsing_beacon::remove});
}

}  // namespace game_scripts
