/*
 * Runs the towers that field units: a barrack that refills a fixed number of soldier slots, and a
 * mercenary camp that adds a unit for each paid purchase. Both update coroutines make one pass per
 * tick: they bring units out through the door, close it after its hold time and then answer a
 * moved rally point. Door animations are awaited inside the pass, so everything after them waits
 * too. State is shared through the tower's Barrack component, where outside code leaves requests
 * (rally_new, unit_bought) that a pass takes and clears. Units get their places from
 * give_formation, which counts slots from 1.
 */
#include "all/scripts_barrack.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/mercenary_camp.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/script_utils.h"
#include "all/script_utils_soldier.h"
#include "all/scripts.h"
#include "all/scripts_enemy.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/systems_tower_upgrade.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"

namespace scripts {

namespace {

using utils::in_store;
using utils::is_dead;
using utils::pos_of;

zcore::Logger& log() {
  return enemy_scripts_logger();
}

// The tower's own handle, which signals and the soldiers' records carry.
EntityPtr handle_of(Store* store, Entity* self) {
  // The id alone is not enough: the entry must be this very object. Otherwise the result is null,
  // and the signals carry a null handle.
  auto it = store->entities.find(self->id);
  return it != store->entities.end() && it->second.get() == self ? it->second : nullptr;
}

void queue_all(const SoundIds& ids) {
  for (const std::string& id : ids) sound_db.queue(id);
}

int sprite_count(const Entity* e) {
  return e->render ? static_cast<int>(e->render->sprites.size()) : 0;
}

// Plays the door's animation once on sprite `sid` (a tower without that sprite only waits
// for nothing) and marks the door.
zcore::Co<void> y_door(Store* store, Entity* self, int sid, bool open) {
  if (sprite_count(self) >= sid) {
    co_await utils::y_animation_play(self, std::string(open ? "open" : "close"), std::nullopt,
                                     store->tick_ts, 1, sid);
  }
  // The state changes only after the animation has ended, so the hold time runs from the moment
  // the door stands fully open.
  self->barrack->door_open = open;
  if (open) self->barrack->door_open_ts = store->tick_ts;
}

zcore::Co<void> y_close_door_when_due(Store* store, Entity* self, int sid) {
  Barrack& b = *self->barrack;
  // Measured from the opening, not from the last soldier out: a unit leaving through a door that
  // is already open does not extend the hold time.
  if (b.door_open && zframe::time_exceeded(store->tick_ts - b.door_open_ts, b.door_hold_time)) {
    co_await y_door(store, self, sid, false);
  }
}

// Gives the soldier its place in a formation of count units; slot runs from 1 to count. With
// order, new_ is raised as well. Without it the place changes quietly and a new_ that is already
// set stays set.
void give_formation(Entity* soldier, const Barrack& b, int slot, int count, double angle_offset,
                    bool order) {
  if (!soldier->nav_rally) return;
  const utils::FormationPosition f = utils::rally_formation_position(slot, b, count, angle_offset);
  soldier->nav_rally->pos = f.pos;
  soldier->nav_rally->center = f.center;
  if (order) soldier->nav_rally->new_ = true;
}

// Copies levels only and leaves the changed flags alone, unlike the barrack's update, which raises
// changed on soldiers already in their slots.
void copy_power_levels(const Entity* tower, Entity* soldier) {
  if (!tower->powers || !soldier->powers) return;
  for (const auto& [name, power] : *tower->powers) (*soldier->powers)[name].level = power.level;
}

void place_new_unit(Entity* tower, Entity* unit) {
  if (unit->soldier) unit->soldier->tower_id = tower->id;
  if (!unit->pos) unit->pos.emplace();
  *unit->pos = pos_of(tower) + tower->barrack->respawn_offset.value_or(Point{});
}

}  // namespace

// ---- the barrack ----------------------------------------------------------------------------

namespace tower_barrack {

namespace {

constexpr int DOOR_SPRITE = 3;

// A slot is free when it was never filled, or when its soldier is dead and also gone from the
// store. A dead soldier still in the store keeps its slot, and so does a living one that is queued
// but not inserted yet; testing the store alone would create a second soldier for it.
bool slot_needs_soldier(const Store* store, const EntityPtr& s) {
  return !s || (is_dead(s) && !in_store(store, s));
}

zcore::Co<void> y_respawn(Store* store, Entity* self) {
  Barrack& b = *self->barrack;
  // The list only grows. Slots above a lowered max_soldiers keep their soldiers but are not
  // refilled.
  if (b.soldiers.size() < static_cast<size_t>(b.max_soldiers)) {
    b.soldiers.resize(static_cast<size_t>(b.max_soldiers));
  }
  for (int i = 1; i <= b.max_soldiers; ++i) {
    if (!slot_needs_soldier(store, b.soldiers[static_cast<size_t>(i - 1)])) continue;
    // Tested for each free slot, but after the first opening the door counts as open, so several
    // soldiers share one animation and one sound.
    if (b.has_door && !b.door_open) {
      sound_db.queue("GUITowerOpenDoor");
      co_await y_door(store, self, DOOR_SPRITE, true);
    }
    EntityPtr s = entity_db.create_entity(b.soldier_type);
    // The slot still counts as free, so the next pass tries again.
    if (!s) continue;
    place_new_unit(self, s.get());
    if (!s->nav_rally) s->nav_rally.emplace();
    give_formation(s.get(), b, i, b.max_soldiers, 0, true);
    copy_power_levels(self, s.get());
    // Position, formation and power levels are all set before the soldier is queued, so it enters
    // the battle complete.
    script_utils::queue_insert(store, s);
    b.soldiers[static_cast<size_t>(i - 1)] = s;
    signals::emit(SGN_TOWER_SPAWN, handle_of(store, self), s);
  }
}

}  // namespace

// Works out the stats of the soldier this tower would field now, by applying the tower's power
// levels to a copy of the soldier's template. A missing barrack or an unknown soldier type gives
// stats with only the type set.
Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_TOWER_BARRACK;
  if (!e || !e->barrack) return s;
  // Asked of the registry directly: the tower menu asks every frame.
  auto it = entity_db.entities.find(e->barrack->soldier_type);
  if (it == entity_db.entities.end() || !it->second) return s;
  const EntityPtr& tpl = it->second;
  // A copy of the template, not an entity: asking for stats takes no id.
  Entity soldier = *tpl;
  if (e->powers && soldier.powers) {
    for (const auto& [name, power] : *e->powers) {
      Power& own = (*soldier.powers)[name];
      // Upgrades are applied one level at a time, because each call sees the level just reached. A
      // tower power at level 2 over a template level of 0 calls the upgrade at level 1 and then at
      // level 2.
      for (int i = 0; i < power.level; ++i) {
        ++own.level;
        script_utils::soldier_power_upgrade(&soldier, name);
      }
    }
  }
  // Points into the upgraded copy, so the figures include the powers. Melee wins over ranged when
  // the soldier has both.
  const std::vector<Attack>* attacks = soldier.melee    ? &soldier.melee->attacks
                                       : soldier.ranged ? &soldier.ranged->attacks
                                                        : nullptr;
  if (attacks) {
    for (const Attack& a : *attacks) {
      // The first attack with both damage bounds set supplies the figures, rounded up: 3.2 to 5.5
      // shows as 4 to 6.
      if (!a.damage_min.is_set() || !a.damage_max.is_set()) continue;
      s.damage_min = std::ceil(a.damage_min.value());
      s.damage_max = std::ceil(a.damage_max.value());
      break;
    }
  }
  if (soldier.health) {
    s.hp_max = soldier.health->hp_max.value();
    s.armor = soldier.health->armor.value();
    s.respawn = soldier.health->dead_lifetime;
  }
  return s;
}

bool insert(Entity* self, Store*, MainScript*) {
  // A rally point that is already set is kept; the tower's default only fills a gap.
  if (self->barrack && !self->barrack->rally_pos && self->tower) {
    self->barrack->rally_pos = self->tower->default_rally_pos;
  }
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  if (!self->barrack) return true;
  for (const EntityPtr& s : self->barrack->soldiers) {
    if (!s) continue;
    // Marked dead before the removal is queued, so whoever still holds the handle finds the
    // soldier dead at once.
    if (s->health) s->health->dead = true;
    script_utils::queue_remove(store, s);
  }
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->barrack) {
    log().error("(%s) %s has no barrack", self->id, self->template_name);
    co_return;
  }
  while (true) {
    Barrack& b = *self->barrack;
    if (self->powers) {
      for (auto& [name, power] : *self->powers) {
        if (!power.changed) continue;
        // The flag is taken once here and handed on to every soldier that has powers. Soldiers
        // created later get the level from copy_power_levels instead.
        power.changed = false;
        for (const EntityPtr& s : b.soldiers) {
          if (!s || !s->powers) continue;
          Power& own = (*s->powers)[name];
          own.level = power.level;
          own.changed = true;
        }
      }
    }
    // A blocked tower sends out no replacements, but its door still closes and its rally point can
    // still be moved.
    if (!self->tower || !self->tower->blocked) co_await y_respawn(store, self);
    co_await y_close_door_when_due(store, self, DOOR_SPRITE);

    // Read after the door waits, so a rally point moved during an animation is answered in this
    // same pass, and soldiers created above are included.
    if (self->barrack->rally_new) {
      Barrack& r = *self->barrack;
      r.rally_new = false;
      signals::emit(SGN_RALLY_POINT_CHANGED, handle_of(store, self));
      bool someone_alive = false;
      for (size_t i = 0; i < r.soldiers.size(); ++i) {
        Entity* s = r.soldiers[i].get();
        if (!s) continue;
        // Places are counted over max_soldiers, empty slots included: with slot 1 of 3 empty, the
        // others still stand at places 2 and 3. Dead soldiers still listed get the new place too.
        give_formation(s, r, static_cast<int>(i) + 1, r.max_soldiers, r.rally_angle_offset, true);
        someone_alive = someone_alive || !is_dead(s);
      }
      if (someone_alive && self->sound_events) queue_all(self->sound_events->change_rally_point);
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_barrack

// ---- the mercenary camp ---------------------------------------------------------------------

namespace tower_barrack_mercenaries {

namespace {

int door_sid(const Entity* self) {
  const MercenaryCamp* c = self->get<MercenaryCamp>();
  return c ? c->door_sid : 2;
}

// Spreads the units over as many places as there are units now, so the formation changes with
// every arrival or loss. Entries must not be null, since give_formation reads through the pointer.
void reform(Barrack& b, bool order) {
  const int n = static_cast<int>(b.soldiers.size());
  for (int i = 1; i <= n; ++i)
    give_formation(b.soldiers[static_cast<size_t>(i - 1)].get(), b, i, n, 0, order);
}

// Pays for the bought unit when the camp has room for it and the gold still covers it; false
// (logged) drops the purchase and takes nothing.
bool pay_for(Store* store, const Entity* self, const std::string& name) {
  const Barrack& b = *self->barrack;
  // A dead unit counts against the room until it has left the store, when update drops it from the
  // list.
  if (static_cast<int>(b.soldiers.size()) >= b.max_soldiers) {
    log().info("(%s) %s holds %s units: %s not bought", self->id, self->template_name,
               b.max_soldiers, name);
    return false;
  }
  EntityPtr tpl = entity_db.get_template(name);
  if (!tpl) return false;
  // Payment comes last, so a full camp or an unknown template costs nothing. A template without a
  // unit component is priced at 0.
  return pay_gold(store, tpl->unit ? tpl->unit->price : 0, name);
}

// Opens the door, then creates the purchase standing at that moment (a later one confirmed
// while the door opened replaces the first: one unit comes and is paid), paid only now: the
// gold may have gone to a tower meanwhile.
zcore::Co<void> y_buy(Store* store, Entity* self) {
  Barrack& b = *self->barrack;
  if (b.has_door && !b.door_open) co_await y_door(store, self, door_sid(self), true);
  Barrack& now = *self->barrack;
  if (!now.unit_bought) co_return;
  const std::string name = *now.unit_bought;
  // Cleared before the payment is tried, so a refused purchase is dropped and not tried again on
  // the next pass.
  now.unit_bought.reset();
  if (!pay_for(store, self, name)) co_return;
  EntityPtr u = entity_db.create_entity(name);
  if (!u) co_return;
  now.soldiers.push_back(u);
  place_new_unit(self, u.get());
  if (!u->nav_rally) u->nav_rally.emplace();
  // Only the newcomer is ordered to walk. The reform below runs without an order: it fills in this
  // unit's place, leaves this flag set and raises none on the others.
  u->nav_rally->new_ = true;
  script_utils::queue_insert(store, u);
  reform(now, false);
  signals::emit(SGN_TOWER_SPAWN, handle_of(store, self), u);
}

void answer_rally(Store* store, Entity* self) {
  Barrack& b = *self->barrack;
  b.rally_new = false;
  signals::emit(SGN_RALLY_POINT_CHANGED, handle_of(store, self));
  reform(b, true);
  bool someone_alive = false;
  std::vector<std::string> sounds;
  // Collects the sounds of all listed units, so an id carried by several units is more likely to
  // be picked.
  for (const EntityPtr& u : b.soldiers) {
    if (!u) continue;
    someone_alive = someone_alive || !is_dead(u);
    if (u->sound_events) {
      for (const std::string& id : u->sound_events->change_rally_point) sounds.push_back(id);
    }
  }
  if (!someone_alive) return;
  if (!sounds.empty()) {
    // One sound answers for the whole group. The random number counts from 1, hence the minus 1
    // for the index. The tower's own sounds play only when no unit brings one.
    sound_db.queue(sounds[static_cast<size_t>(zcore::random(static_cast<int>(sounds.size())) - 1)]);
  } else if (self->sound_events) {
    queue_all(self->sound_events->change_rally_point);
  }
}

}  // namespace

Stats get_info(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_TEXT;
  if (!e) return s;
  std::string key;
  if (e->info && e->info->i18n_key) {
    key = *e->info->i18n_key;
  } else {
    key = e->template_name;
    // Without its own key the text is found by the template name in capitals: tower_camp looks up
    // TOWER_CAMP_DESCRIPTION. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  s.desc = i18n::_(key + "_DESCRIPTION");
  return s;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->barrack) {
    log().error("(%s) %s has no barrack", self->id, self->template_name);
    co_return;
  }
  while (true) {
    Barrack& b = *self->barrack;
    const size_t before = b.soldiers.size();
    // A unit bought in one pass enters the battle before the next.
    std::erase_if(b.soldiers, [store](const EntityPtr& u) { return !in_store(store, u); });
    // When units have left, those remaining get places for the smaller count, without a new order.
    if (b.soldiers.size() != before && !b.soldiers.empty()) reform(b, false);

    // Buying comes before the rally answer, so a unit bought in this pass also gets the order to
    // the new point.
    if (b.unit_bought) co_await y_buy(store, self);
    if (self->barrack->has_door) co_await y_close_door_when_due(store, self, door_sid(self));
    if (self->barrack->rally_new) answer_rally(store, self);
    co_await zcore::yield();
  }
}

}  // namespace tower_barrack_mercenaries

}  // namespace scripts

namespace family_scripts {

void register_barrack() {
  using namespace scripts;
  add("tower_barrack", {.get_info = &tower_barrack::get_info,
                        .insert = &tower_barrack::insert,
                        .update = &tower_barrack::update,
                        .remove = &tower_barrack::remove});
  // The camp gives no insert or remove hook, so those names are not registered for it.
  add("tower_barrack_mercenaries", {.get_info = &tower_barrack_mercenaries::get_info,
                                    .update = &tower_barrack_mercenaries::update});
}

}  // namespace family_scripts
