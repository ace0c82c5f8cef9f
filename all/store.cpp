/*
 * Holds the battle's one simulation and the teardown that resets script coroutines of entities in
 * the table and in both queues.
 */
#include "all/store.h"

#include "all/components/script.h"

Simulation simulation;

Store::~Store() {
  for (auto& [id, e] : entities) {
    if (!e) continue;
    if (e->main_script) e->main_script->co.reset();
    if (e->editor_script) e->editor_script->co.reset();
  }
  for (auto* q : {&pending_inserts, &pending_removals}) {
    for (auto& e : *q) {
      if (e && e->main_script) e->main_script->co.reset();
      if (e && e->editor_script) e->editor_script->co.reset();
    }
  }
  // A simulation already bound to another store keeps that binding.
  if (simulation.store == this) simulation.store = nullptr;
}
