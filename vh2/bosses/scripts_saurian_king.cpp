/*
 * Runs the king's fight as one loop that picks, in order, death, stun, the hammer series, and
 * walking or close combat. The first timed attack is the hammer, and its start time is the timer
 * shared by the loop, the readiness test and the series; that same test also breaks off walking
 * and melee when the hammer falls due. Strikes hurt soldiers through queued damage entities whose
 * size depends on strike number and distance. The tongue is a separate modifier that does its
 * whole work while being inserted and then refuses to stay.
 */
#include "vh2/bosses/scripts_saurian_king.h"

#include <cmath>
#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/damage_mod.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/script_utils.h"
#include "all/script_utils_enemy.h"
#include "all/script_utils_enemy_attack.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/bosses/boss_parts.h"
#include "vh2/game_scripts.h"

namespace scripts::eb_saurian_king {

namespace {

using script_utils::fts;
using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

constexpr const char* TONGUE_MOD = "mod_saurian_king_tongue";
constexpr const char* QUAKE_SOUND = "SaurianKingBossQuake";
constexpr double QUAKE_DELAY = 4.0 / 30;
// The hammer's sound before the first and the second strike of a pair.
constexpr double FIRST_SOUND_DELAY = 3.0 / 30;
constexpr double SECOND_SOUND_DELAY = 10.0 / 30;

// Null when there are no timed attacks. Update checks this once at its start, and y_hammer and the
// later timer writes rely on that check.
Attack* hammer(Entity* self) {
  if (!self->timed_attacks || self->timed_attacks->list.empty()) return nullptr;
  return &self->timed_attacks->list.front();
}

// A missing cooldown counts as 0.
bool hammer_ready(const Store* store, Entity* self) {
  const Attack* a = hammer(self);
  return a && zframe::time_exceeded(store->tick_ts - a->ts, a->cooldown.value_or(0));
}

void queue_sound(const std::optional<std::string>& id, double delay) {
  if (!id) return;
  sound::SoundOptions o;
  o.delay = delay;
  sound_db.queue(*id, o);
}

bool flipped(const Entity* self) {
  const Sprite* s = utils::first_sprite(self);
  return s && s->flip_x;
}

// `n` counts strikes from 1 through the whole series and sets the shake, the damage and the side
// of the decal.
void strike(Store* store, Entity* self, const Attack& a, const SaurianKingHammer& h, int n) {
  queue_sound(QUAKE_SOUND, QUAKE_DELAY);
  if (EntityPtr shake = entity_db.create_entity(h.shake)) {
    // Grows in eighths: 0.125 at the first strike, 0.5 at the fourth, 1 at the eighth.
    if (shake->aura) shake->aura->amplitude = n / 8.0;
    script_utils::queue_insert(store, shake);
  }
  const Point at = pos_of(self);
  const double radius = a.damage_radius.value_or(0);
  // The result is tested because it can be empty when no soldier is found; the shake and the decal
  // come either way.
  if (auto soldiers = utils::find_soldiers_in_range(store->entities, at, 0, radius, a.vis_flags,
                                                    a.vis_bans)) {
    // One damage entity per soldier, each with its own distance factor, so soldiers nearer to the
    // king lose more to the same strike.
    for (const EntityPtr& s : *soldiers) {
      const double f =
          utils::dist_factor_inside_ellipse(pos_of(s.get()), at, radius, h.max_damage_radius);
      EntityPtr d = entity_db.create_entity("damage");
      if (!d) continue;
      if (!d->damage) d->damage.emplace();
      d->damage->damage_type = a.damage_type.value_or(DAMAGE_TRUE);
      d->damage->value = strike_damage(self, n, f);
      d->damage->source_id = self->id;
      d->damage->target_id = s->id;
      script_utils::queue_damage(store, d);
    }
  }
  // Odd strikes use the first offset and even ones the second, mirrored when the king's sprite is
  // flipped. With fewer than two offsets no decal is drawn.
  if (h.fx_offsets.size() >= 2) {
    Point offset = h.fx_offsets[n % 2 == 1 ? 0 : 1];
    if (flipped(self)) offset.x = -offset.x;
    script_utils::insert_sprite(store, h.decal, at + offset);
  }
}

// One series of up to eight strikes; the cooldown restarts only after a full one.
zcore::Co<void> y_hammer(Store* store, Entity* self) {
  // Copies, so the series keeps the same figures across its many waits.
  const Attack a = *hammer(self);
  const SaurianKingHammer h = *self->get<SaurianKingHammer>();
  const std::vector<std::string> anims = a.animations.value_or(std::vector<std::string>{});
  const std::vector<double> hits = a.hit_times.value_or(std::vector<double>{});
  if (anims.size() < 2 || hits.size() < 2) co_return;
  co_await utils::y_animation_play(self, anims[0], std::nullopt, store->tick_ts);
  // Eight maximum damages make four pairs: pass 1 deals strikes 1 and 2, pass 4 deals 7 and 8. An
  // odd last entry would go unused.
  const int pairs = static_cast<int>(h.max_damages.size() / 2);
  for (int i = 1; i <= pairs; ++i) {
    // Death is tested between pairs and stun before each strike as well. Leaving here does not
    // touch the timer.
    if (is_dead(self) || is_stunned(self)) co_return;
    utils::animation_start(self, anims[1], std::nullopt, store->tick_ts, utils::Loop(false));
    queue_sound(a.sound, FIRST_SOUND_DELAY);
    co_await utils::y_wait(store, hits[0]);
    if (is_stunned(self)) co_return;
    strike(store, self, a, h, 2 * i - 1);
    queue_sound(a.sound, SECOND_SOUND_DELAY);
    // Counted from the first strike, not from the start of the animation: with hit times 0.5 and
    // 0.4 the second strike lands about 0.9 s into the pair. The sound queued just above is
    // likewise delayed from the first strike.
    co_await utils::y_wait(store, hits[1]);
    if (is_stunned(self)) co_return;
    strike(store, self, a, h, 2 * i);
    co_await utils::y_animation_wait(self);
  }
  // Fetched again because `a` is a copy, and a time written to it would be lost.
  hammer(self)->ts = store->tick_ts;
}

}  // namespace

// With a maximum of 20 and a minimum of 10, a factor of 0 gives 20, 0.25 gives 17.5 rounded up to
// 18, and 1 gives 10. A strike number outside either list, or a missing component, gives 0.
double strike_damage(const Entity* self, int n, double factor) {
  const SaurianKingHammer* h = self->get<SaurianKingHammer>();
  if (!h || n < 1 || static_cast<size_t>(n) > h->max_damages.size() ||
      static_cast<size_t>(n) > h->min_damages.size()) {
    return 0;
  }
  const double hi = h->max_damages[static_cast<size_t>(n - 1)];
  const double lo = h->min_damages[static_cast<size_t>(n - 1)];
  // A hair under whole numbers counts as the whole number, so 0.4 x 5 stays 2.
  return std::ceil(hi - (hi - lo) * factor - 1e-9);
}

Stats get_info(const Entity* self) {
  Stats s = enemy_basic::get_info(self);
  // Read from the modifier's template, so the panel follows the figures the tongue uses on heroes.
  // If the template or its DamageMod is missing, the generic enemy figures stay.
  if (EntityPtr t = entity_db.get_template(TONGUE_MOD)) {
    if (const DamageMod* d = t->get<DamageMod>()) {
      s.damage_min = d->damage_min.value_or(0);
      s.damage_max = d->damage_max.value_or(0);
    }
  }
  return s;
}

bool insert(Entity* self, Store* store, MainScript* script) {
  return enemy_basic::insert(self, store, script);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // Both are dereferenced without further checks in y_hammer. Without them the coroutine ends
  // here, and the king neither walks nor fights.
  if (!hammer(self) || !self->get<SaurianKingHammer>()) {
    game_scripts::logger().error("(%s) %s has no hammer", self->id, self->template_name);
    co_return;
  }
  // The first series therefore comes a full cooldown after the start.
  hammer(self)->ts = store->tick_ts;
  const script_utils::WalkBreakFn ready = [](Store* s, Entity* e) { return hammer_ready(s, e); };
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    if (is_dead(self)) {
      co_await boss_parts::y_last_death(store, self);
      co_return;
    }
    if (is_stunned(self)) {
      utils::animation_start(self, "idle", std::nullopt, store->tick_ts, utils::Loop(true));
      // Moved forward on every pass spent stunned, so a full cooldown runs from the end of the
      // stun, and a series that the stun broke off is not resumed.
      hammer(self)->ts = store->tick_ts;
      co_await zcore::yield();
      continue;
    }
    if (hammer_ready(store, self)) {
      co_await y_hammer(store, self);
      continue;
    }
    // `ready` makes the walk return once the hammer is due. Without a blocker in the result, the
    // loop simply goes round and tests everything again.
    script_utils::WalkResult r =
        co_await script_utils::y_enemy_walk_until_blocked(store, self, false, ready);
    if (r.blocker) {
      const bool arrived = co_await script_utils::y_wait_for_blocker(store, self, r.blocker);
      // The blocker did not arrive, so the king decides afresh instead of fighting it.
      if (!arrived) continue;
      // The hammer is tested again after each round of attacks, so a lasting melee cannot hold
      // back a series that is due.
      while (script_utils::can_melee_blocker(store, self, r.blocker) &&
             !hammer_ready(store, self)) {
        const bool ok = co_await script_utils::y_enemy_melee_attacks(store, self, r.blocker);
        if (!ok) break;
        co_await zcore::yield();
      }
    }
  }
}

}  // namespace scripts::eb_saurian_king

namespace scripts::mod_saurian_king_tongue {

// The modifier component must be present, as it is read unchecked. A target that has left the
// battle, has no health component or is already dead takes nothing.
bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr t = script_utils::in_battle(store, self->modifier->target_id);
  if (!t || !t->health || utils::is_dead(t.get())) return false;
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return false;
  if (!d->damage) d->damage.emplace();
  d->damage->source_id = self->id;
  d->damage->target_id = t->id;
  // Either the hero component or the hero flag is enough to spare a unit from being eaten.
  if (t->hero || (t->vis && (t->vis->flags & F_HERO))) {
    const DamageMod* m = self->get<DamageMod>();
    // The bounds are cut to whole numbers before the draw, so 7.9 becomes 7; a missing bound
    // counts as 0.
    const int lo = static_cast<int>(m ? m->damage_min.value_or(0) : 0);
    const int hi = static_cast<int>(m ? m->damage_max.value_or(0) : 0);
    d->damage->damage_type = DAMAGE_TRUE;
    d->damage->value = zcore::random(lo, hi);
  } else {
    d->damage->damage_type = DAMAGE_EAT;
  }
  script_utils::queue_damage(store, d);
  // The queued damage entity is the whole effect, so the modifier itself has no reason to enter
  // the battle.
  return false;
}

}  // namespace scripts::mod_saurian_king_tongue

namespace game_scripts {

void register_saurian_king() {
  using namespace scripts;
  family_scripts::add("eb_saurian_king", {.get_info = &eb_saurian_king::get_info,
                                          .insert = &eb_saurian_king::insert,
                                          .update = &eb_saurian_king::update});
  // Only an insert is registered, since the tongue's work is over when that returns.
  family_scripts::add("mod_saurian_king_tongue", {.insert = &mod_saurian_king_tongue::insert});
}

}  // namespace game_scripts
