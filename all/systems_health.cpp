#include "all/systems_health.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/systems.h"
#include "all/utils_damage.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"

namespace {

zcore::Logger& hp_log() {
  static zcore::Logger& l = []() -> zcore::Logger& {
    if (zcore::Logger* existing = zcore::log::find("hp")) return *existing;
    return zcore::log::root().child("hp");
  }();
  return l;
}

double round_half_up(double x) {
  return std::floor(x + 0.5);
}

// The current hit points; an entity that never passed the insertion hook starts full.
double& hp_of(Health& h) {
  if (!h.hp) h.hp = h.hp_max.value();
  return *h.hp;
}

EntityPtr find_entity(const Store* store, const std::optional<int>& id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

// A blocking soldier with spiked armour hurts the enemy it fights by a share of every hit it
// takes; the record is applied on the next run.
void spike_back(Store* store, const EntityPtr& soldier, const Damage& incoming) {
  const Health& h = *soldier->health;
  if (!(h.spiked_armor > 0) || !soldier->soldier) return;
  EntityPtr enemy = find_entity(store, soldier->soldier->target_id);
  if (!enemy || !enemy->health || enemy->health->dead) return;
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) {
    d = std::make_shared<Entity>();
    d->template_name = "damage";
  }
  if (!d->damage) d->damage.emplace();
  d->damage->damage_type = DAMAGE_TRUE;
  d->damage->value = std::ceil(h.spiked_armor * incoming.value);
  d->damage->source_id = soldier->id;
  d->damage->target_id = enemy->id;
  script_utils::queue_damage(store, d);
}

// Applies one record that has not been handled yet.
void apply_record(Store* store, const EntityPtr& record) {
  Damage& d = *record->damage;
  d.damage_applied = 0;
  EntityPtr target = find_entity(store, d.target_id);
  if (!target || !target->health) return;
  Health& h = *target->health;

  if (h.dead || (h.immune_to & d.damage_type) || h.ignore_damage ||
      (h.on_damage && !h.on_damage(target.get(), store, record.get()))) {
    hp_log().paranoid("damage %s of %s ignored by (%s) %s", d.damage_type,
                      zcore::Value(d.value).describe(), target->id, target->template_name);
    return;
  }

  const double starting_hp = hp_of(h);
  h.last_damage_types |= d.damage_type;

  if (d.damage_type & (DAMAGE_INSTAKILL | DAMAGE_EAT)) {
    d.damage_applied = starting_hp;
    d.damage_result |= DR_KILL;
    h.hp = 0;
  } else if (d.damage_type & DAMAGE_ARMOR) {
    script_utils::armor_dec(target.get(), d.value);
    d.damage_result |= DR_ARMOR;
  } else if (d.damage_type & DAMAGE_MAGICAL_ARMOR) {
    script_utils::magic_armor_dec(target.get(), d.value);
    d.damage_result |= DR_MAGICAL_ARMOR;
  } else {
    // Never a heal: the prediction is never negative (a no-kill hit on a target already at 0,
    // dying this tick, takes nothing).
    const double a = utils::predict_damage(*target, d);
    h.hp = starting_hp - a;
    d.damage_applied = a;
    if (starting_hp > 0 && *h.hp <= 0) d.damage_result |= DR_KILL;
    if (a > 0) {
      d.damage_result |= DR_DAMAGE;
      if (target->regen) target->regen->last_hit_ts = store->tick_ts;
      if (d.track_damage) {
        signals::emit(SGN_ENTITY_DAMAGED, target, record);
        EntityPtr dealer = find_entity(store, d.source_id);
        if (dealer && dealer->track_damage) {
          dealer->track_damage->damaged.push_back(Damaged{target->id, a});
        }
      }
    }
    spike_back(store, target, d);
  }

  if (starting_hp > 0 && *h.hp <= 0) {
    const EntityPtr dealer = find_entity(store, d.source_id);
    // Killed, as opposed to leaving at the goal line: by whom, when the dealer still stands.
    if (target->enemy) {
      systems_log().debug("enemy (%s) %s killed by %s", target->id, target->template_name,
                          dealer ? std::string(dealer->template_name) : std::string("(gone)"));
    }
    signals::emit(SGN_ENTITY_KILLED, target, record);
    if (d.track_kills && dealer && dealer->track_kills) {
      dealer->track_kills->killed.push_back(target->id);
    }
  }
}

// Newest first; records handled on an earlier run leave the queue now.
void apply_queue(Store* store) {
  auto& q = store->damage_queue;
  for (int i = static_cast<int>(q.size()) - 1; i >= 0; --i) {
    EntityPtr record = q[static_cast<size_t>(i)];
    if (!record || !record->damage || record->damage->damage_applied) {
      q.erase(q.begin() + i);
      continue;
    }
    apply_record(store, record);
  }
}

// An endless kill scores by how hard and how fast the enemy was.
void score_endless_kill(Store* store, const Entity& e) {
  const std::optional<zcore::Value> config = wave_db.get_endless_score_config();
  const double multiplier = config ? (*config)["scoreEnemyMultiplier"].number_or(0) : 0;
  const Health& h = *e.health;
  double score =
      (1 + std::max(h.armor.value(), h.magic_armor.value())) * h.hp_max.value() * multiplier;
  if (e.motion) score = score * e.motion->max_speed.value() / 30;
  store->player_score += static_cast<int>(round_half_up(score));
}

// Whether the entity's hit points ran out this tick: settling makes it dead.
bool dies_now(Health& h) {
  return hp_of(h) <= 0 && !h.dead && !h.ignore_damage;
}

// What settling does to an entity that is alive and stays so (most of them, most ticks): it
// forgets the damage kinds of the tick. True when that is all there is to do; false when the
// entity dies or is dead (settle, with the entity held).
bool settle_living(Health& h) {
  if (h.dead || dies_now(h)) return false;
  h.last_damage_types = 0;
  return true;
}

void settle(Store* store, const EntityPtr& e) {
  Health& h = *e->health;
  if (dies_now(h)) {
    h.hp = 0;
    h.dead = true;
    h.death_ts = store->tick_ts;
    h.delete_after = store->tick_ts + h.dead_lifetime;
    if (e->health_bar) e->health_bar->hidden = true;
    if (e->enemy) {
      const int gold = e->enemy->gold;
      store->player_gold += gold;
      signals::emit(SGN_GOT_ENEMY_GOLD, e, gold);
      if (e->enemy->gems > 0) {
        store->gems_collected += e->enemy->gems;
        signals::emit(SGN_SHOW_GEMS_REWARD, e, e->enemy->gems);
      }
      if (store->level_mode == GAME_MODE_ENDLESS) score_endless_kill(store, *e);
    }
  }
  // A dead body keeps the kinds of the tick it died in: death scripts choose by them.
  if (!h.dead) h.last_damage_types = 0;
  if (h.dead && !e->hero && !h.ignore_delete_after &&
      (h.delete_now ||
       (h.delete_after && zframe::time_exceeded(store->tick_ts - *h.delete_after, 0)))) {
    simulation.queue_remove_entity(e);
  }
}

// ---- count groups ---------------------------------------------------------------------------

std::map<std::string, int>& counters(Store* store, const std::string& type) {
  return store->count_groups[type];
}

void count_down(const EntityPtr& e, Store* store) {
  const CountGroup& cg = *e->count_group;
  if (cg.in_limbo || cg.type != COUNT_GROUP_CONCURRENT || !cg.name) return;
  int& n = counters(store, cg.type)[*cg.name];
  n = std::max(0, n - 1);
  signals::emit(SGN_COUNT_GROUP_CHANGED, e, n, -1);
}

}  // namespace

void count_group_leave_from_limbo(const EntityPtr& e, Store* store) {
  if (!e || !e->count_group) return;
  e->count_group->in_limbo = false;
  count_down(e, store);
}

System health_system() {
  System s;
  s.name = "health";
  s.init = [](Store* store) { store->damage_queue.clear(); };
  s.on_insert = [](const EntityPtr& e, Store*) {
    if (e->health && !e->health->hp) e->health->hp = e->health->hp_max.value();
    return true;
  };
  s.on_update = [](double, double, Store* store) {
    apply_queue(store);
    // Asked once per entity as the walk reaches it, so the living are settled in their turn
    // without being held.
    for_each_entity_if(
        store, [](Entity& e) { return e.health && !settle_living(*e.health); },
        [&](const EntityPtr& e) {
          if (e->health) settle(store, e);
        });
  };
  return s;
}

System count_groups_system() {
  System s;
  s.name = "count_groups";
  s.init = [](Store* store) {
    store->count_groups.clear();
    store->count_groups[std::string(COUNT_GROUP_CONCURRENT)];
    store->count_groups[std::string(COUNT_GROUP_CUMULATIVE)];
  };
  s.on_queue = [](const EntityPtr& e, Store* store, bool insertion) {
    if (!insertion || !e->count_group) return;
    CountGroup& cg = *e->count_group;
    if (cg.in_limbo) {
      // Coming back from a tunnel or the like: it was counted when it first came.
      cg.in_limbo = false;
      return;
    }
    if (!cg.name) {
      systems_log().debug("count group of (%s) %s has no name", e->id, e->template_name);
      return;
    }
    int& n = counters(store, cg.type)[*cg.name];
    n += 1;
    signals::emit(SGN_COUNT_GROUP_CHANGED, e, n, 1);
  };
  s.on_dequeue = [](const EntityPtr& e, Store* store, bool insertion) {
    if (insertion && e->count_group) count_down(e, store);
  };
  s.on_remove = [](const EntityPtr& e, Store* store) {
    if (e->count_group) count_down(e, store);
    return true;
  };
  return s;
}
