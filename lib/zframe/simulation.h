// The fixed-tick simulation of a battle.
//
// The simulation owns the battle's entity set and clock inside the store. Entities enter and
// leave only through queued requests that take effect at the start of the next tick (insertions
// first, then removals), so the entity table never changes while a system walks it. An ordered
// list of systems is told when entities are queued, inserted, refused and removed, and runs
// once per tick in its fixed order.
//
// The loop is written over the battle's own store and entity types (the game's `Store` and
// `Entity` live above this library), which must provide the fields of `SimState` and
// `id`, `template_name` and `pending_removal` respectively.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/log.h"

namespace zframe {

zcore::Logger& simulation_log();

// A stamp never given twice in the process, so that a list kept for one entity table is never
// taken for another's.
inline unsigned long long next_entity_version() {
  static unsigned long long n = 0;
  return ++n;
}

// The store fields the simulation writes.
template <class E>
struct SimState {
  double tick_length = 0;    // seconds of one tick
  int tick = 0;              // ticks run since init
  double tick_ts = 0;        // tick x tick_length: the battle clock of all game logic
  double ts = 0;             // sum of the dt of every update not held by the pause (HUD time)
  double to = 0;             // time owed to the simulation, 0..tick_length after a tick
  std::optional<double> dt;  // the dt of the last update not held by the pause
  bool paused = false;
  bool step = false;                           // lets one tick run while paused
  std::map<int, std::shared_ptr<E>> entities;  // inserted entities, by id
  // The same entities as a dense list in id order, what the systems walk every tick.
  std::vector<std::pair<int, std::shared_ptr<E>>> entity_list;
  unsigned long long entity_version = 0;            // changes at every insertion and removal
  std::deque<std::shared_ptr<E>> pending_inserts;   // oldest first
  std::deque<std::shared_ptr<E>> pending_removals;  // oldest first
  int entity_count = 0;
  int entity_max = 0;
};

// A system: a name and optional hooks. Every hook runs in tick time, on the main loop.
template <class S, class E>
struct System {
  using EntityRef = const std::shared_ptr<E>&;
  std::string name;
  // Once, when the simulation starts (and again at a restart on the same store).
  std::function<void(S* store)> init;
  // An entity was queued: insertion true for an insertion, false for a removal.
  std::function<void(EntityRef, S* store, bool insertion)> on_queue;
  // A queued insertion (true) or removal (false) was refused by some system.
  std::function<void(EntityRef, S* store, bool insertion)> on_dequeue;
  // The entity is being inserted / removed; false refuses it.
  std::function<bool(EntityRef, S* store)> on_insert;
  std::function<bool(EntityRef, S* store)> on_remove;
  // Once per tick, in system order: the tick length and the tick's time stamp.
  std::function<void(double dt, double ts, S* store)> on_update;
};

template <class S, class E>
class Simulation {
 public:
  using SystemT = System<S, E>;
  using EntityPtr = std::shared_ptr<E>;
  using SystemTable = std::map<std::string, SystemT>;

  // Binds the simulation to a store and resets the store's clock and entity fields, then runs
  // the systems' init in order. A system's init sees only the hooks of the systems before it,
  // so entities it queues pass only their on_queue hooks. Also used to restart a battle.
  void init(S* s, const SystemTable& systems, const std::vector<std::string>& order,
            double tick_length) {
    store = s;
    store->tick_length = tick_length;
    store->tick = 0;
    store->tick_ts = 0;
    store->ts = 0;
    store->to = 0;
    store->dt.reset();
    store->paused = false;
    store->step = false;
    store->entities.clear();
    store->entity_list.clear();
    store->entity_version = next_entity_version();
    store->pending_inserts.clear();
    store->pending_removals.clear();
    store->entity_count = 0;
    store->entity_max = 0;

    systems_on_queue.clear();
    systems_on_dequeue.clear();
    systems_on_insert.clear();
    systems_on_remove.clear();
    systems_on_update.clear();
    systems_.clear();
    for (const std::string& name : order) {
      auto it = systems.find(name);
      if (it == systems.end()) {
        simulation_log().error("System named %s not found", name);
        continue;
      }
      systems_.push_back(std::make_unique<SystemT>(it->second));
      if (systems_.back()->name.empty()) systems_.back()->name = name;
    }
    for (const auto& sys : systems_) {
      if (sys->init) sys->init(store);
      if (sys->on_queue) systems_on_queue.push_back(sys.get());
      if (sys->on_dequeue) systems_on_dequeue.push_back(sys.get());
      if (sys->on_insert) systems_on_insert.push_back(sys.get());
      if (sys->on_remove) systems_on_remove.push_back(sys.get());
      if (sys->on_update) systems_on_update.push_back(sys.get());
    }
  }

  // Once per frame: accumulates time and runs at most one tick, so after a long frame the
  // simulation slows down instead of catching up.
  void update(double dt) {
    if (!store) return;
    if (store->paused && !store->step) return;
    store->dt = dt;
    store->ts += dt;
    store->to += dt;
    if (store->to > store->tick_length) {
      store->to = std::clamp(store->to - store->tick_length, 0.0, store->tick_length);
      do_tick();
      store->step = false;
    }
  }

  void do_tick() {
    store->tick += 1;
    // A product, not a running sum, so time stamps never drift.
    store->tick_ts = store->tick * store->tick_length;
    // Insertions queued by insertion hooks are taken in the same phase.
    while (!store->pending_inserts.empty()) {
      EntityPtr e = std::move(store->pending_inserts.front());
      store->pending_inserts.pop_front();
      insert_entity(e);
    }
    while (!store->pending_removals.empty()) {
      EntityPtr e = std::move(store->pending_removals.front());
      store->pending_removals.pop_front();
      remove_entity(e);
    }
    const double tl = store->tick_length;
    const double ts = tl * store->tick;
    for (const SystemT* sys : systems_on_update) sys->on_update(tl, ts, store);
  }

  void queue_insert_entity(const EntityPtr& e) {
    if (!e) return;
    for (const SystemT* sys : systems_on_queue) sys->on_queue(e, store, true);
    e->pending_removal = false;
    store->pending_inserts.push_back(e);
  }

  void queue_remove_entity(const EntityPtr& e) {
    if (!e) return;
    if (e->pending_removal) {
      simulation_log().debug("prevented double remove of (%s) %s", e->id, e->template_name);
      return;
    }
    for (const SystemT* sys : systems_on_queue) sys->on_queue(e, store, false);
    e->pending_removal = true;
    store->pending_removals.push_back(e);
  }

  // Inserts at once, with the hooks and refusals of a queued insertion (the HUD's own
  // entities, between ticks). True when the entity was admitted.
  bool insert_entity(const EntityPtr& e) {
    if (!e) return false;
    for (const SystemT* sys : systems_on_insert) {
      if (!sys->on_insert(e, store)) {
        for (const SystemT* d : systems_on_dequeue) d->on_dequeue(e, store, true);
        simulation_log().debug("entity %s %s NOT added by sys %s", e->id, e->template_name,
                               sys->name);
        return false;
      }
    }
    e->pending_removal = false;
    auto [it, fresh] = store->entities.insert_or_assign(e->id, e);
    list_put(e);
    // An entity inserted twice is counted once.
    if (fresh) {
      store->entity_count += 1;
      store->entity_max = std::max(store->entity_max, store->entity_count);
    }
    simulation_log().debug("entity (%s) %s added", e->id, e->template_name);
    return true;
  }

  // Removes at once, with the hooks and refusals of a queued removal. True when it left.
  bool remove_entity(const EntityPtr& e) {
    if (!e) return false;
    for (const SystemT* sys : systems_on_remove) {
      if (!sys->on_remove(e, store)) {
        for (const SystemT* d : systems_on_dequeue) d->on_dequeue(e, store, false);
        simulation_log().debug("entity %s %s NOT removed by sys %s", e->id, e->template_name,
                               sys->name);
        return false;
      }
    }
    e->pending_removal = false;
    auto it = store->entities.find(e->id);
    if (it != store->entities.end() && it->second == e) {
      store->entities.erase(it);
      store->entity_count -= 1;
      list_take(e->id);
    }
    simulation_log().debug("entity (%s) %s removed", e->id, e->template_name);
    return true;
  }

  // The systems in order, for tools that list them.
  std::vector<std::string> system_names() const {
    std::vector<std::string> out;
    for (const auto& s : systems_) out.push_back(s->name);
    return out;
  }

  S* store = nullptr;
  // The systems that have each hook, in system order (built once at init).
  std::vector<const SystemT*> systems_on_queue;
  std::vector<const SystemT*> systems_on_dequeue;
  std::vector<const SystemT*> systems_on_insert;
  std::vector<const SystemT*> systems_on_remove;
  std::vector<const SystemT*> systems_on_update;

 private:
  // New entities mostly have the highest id: then the list only grows at its end.
  void list_put(const EntityPtr& e) {
    auto& l = store->entity_list;
    store->entity_version = next_entity_version();
    if (l.empty() || l.back().first < e->id) {
      l.emplace_back(e->id, e);
      return;
    }
    auto at = std::lower_bound(l.begin(), l.end(), e->id,
                               [](const auto& p, int id) { return p.first < id; });
    if (at != l.end() && at->first == e->id) {
      at->second = e;
    } else {
      l.emplace(at, e->id, e);
    }
  }
  void list_take(int id) {
    auto& l = store->entity_list;
    store->entity_version = next_entity_version();
    auto at = std::lower_bound(l.begin(), l.end(), id,
                               [](const auto& p, int key) { return p.first < key; });
    if (at != l.end() && at->first == id) l.erase(at);
  }

  std::vector<std::unique_ptr<SystemT>> systems_;
};

}  // namespace zframe
