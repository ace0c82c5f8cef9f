#include "all/systems_script.h"

#include <algorithm>

#include "all/components/effect.h"
#include "all/components/render.h"
#include "all/components/script.h"
#include "all/components/tween.h"
#include "all/systems.h"

namespace {

using Slot = Box<MainScript> Entity::*;

// Resumes one entity's update coroutine, creating it while `runs` is not 0.
void run_script(Store* store, const EntityPtr& e, Slot slot, const char* error_format) {
  // Held for the resume: a script may replace its own component.
  std::shared_ptr<MainScript> ms = ((*e).*slot).shared();
  if (!ms || !ms->update) return;
  if (!ms->co && ms->runs != 0) {
    // A negative count never reaches 0: the update starts again after every end.
    ms->runs -= 1;
    ms->co.start(ms->update(e.get(), store, ms.get()));
  }
  if (!ms->co) return;
  std::string error;
  switch (ms->co.resume(&error)) {
    case ScriptCo::Result::Suspended:
      break;
    case ScriptCo::Result::Ended:
      ms->co.reset();
      break;
    case ScriptCo::Result::Failed:
      systems_log().error(error_format, error);
      ms->co.reset();
      break;
  }
}

// Resumes every entity's update coroutine once. Only entities with an update script in the
// slot are held and visited; one whose coroutine sleeps in a time wait that goes on this tick
// is passed over (a resume would only make the wait's test and suspend again).
void run_scripts(Store* store, Slot slot, const char* error_format) {
  // Each entity's slot and its script record lie on cache lines of their own, so the walk
  // waits on memory more than it works: as it reaches an entity it asks for the slot of the
  // fourth one after it and for the script record of the second, so that those loads overlap
  // the work between.
  constexpr size_t SLOT_AHEAD = 4, SCRIPT_AHEAD = 2;
  const auto& l = entity_list(store);
  size_t at = 0;  // the walk's place in the list: the entity it asks about next
  const auto ask_ahead = [&](const Entity& e) {
    if (at >= l.size() || l[at].second.get() != &e) {
      // The walk went on elsewhere after a script changed the list.
      at = static_cast<size_t>(
          std::lower_bound(l.begin(), l.end(), e.id,
                           [](const auto& p, int key) { return p.first < key; }) -
          l.begin());
    }
    if (at + SLOT_AHEAD < l.size()) __builtin_prefetch(&((*l[at + SLOT_AHEAD].second).*slot));
    if (at + SCRIPT_AHEAD < l.size()) {
      if (const MainScript* next = ((*l[at + SCRIPT_AHEAD].second).*slot).get()) {
        __builtin_prefetch(next);
        __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
      }
    }
    ++at;
  };
  const auto has_update = [&](const Entity& e) {
    ask_ahead(e);
    const Box<MainScript>& box = e.*slot;
    return box && box->update && !box->co.asleep();
  };
  for_each_entity_if(store, has_update,
                     [&](const EntityPtr& e) { run_script(store, e, slot, error_format); });
}

// The hooks of one script component: queue, dequeue, insert, remove, update.
System script_system(const char* name, Slot slot, const char* error_format) {
  System s;
  s.name = name;
  s.on_queue = [slot](const EntityPtr& e, Store* store, bool insertion) {
    std::shared_ptr<MainScript> ms = ((*e).*slot).shared();
    if (ms && ms->queue) ms->queue(e.get(), store, insertion);
  };
  s.on_dequeue = [slot](const EntityPtr& e, Store* store, bool insertion) {
    std::shared_ptr<MainScript> ms = ((*e).*slot).shared();
    if (ms && ms->dequeue) ms->dequeue(e.get(), store, insertion);
  };
  s.on_insert = [slot](const EntityPtr& e, Store* store) {
    // Templates may bind scripts whose module is not built yet: say so once per template.
    if (script_names::unbuilt_count() > 0) {
      script_names::report_unbuilt(e->template_name, refl::cursor(e.get()));
    }
    std::shared_ptr<MainScript> ms = ((*e).*slot).shared();
    if (!ms || !ms->insert) return true;
    return ms->insert(e.get(), store, ms.get());
  };
  s.on_remove = [slot](const EntityPtr& e, Store* store) {
    std::shared_ptr<MainScript> ms = ((*e).*slot).shared();
    if (!ms || !ms->remove) return true;
    return ms->remove(e.get(), store, ms.get());
  };
  s.on_update = [slot, error_format](double, double, Store* store) {
    run_scripts(store, slot, error_format);
  };
  return s;
}

bool contains(const std::optional<std::vector<std::string>>& list, const std::string& name) {
  return list && std::find(list->begin(), list->end(), name) != list->end();
}

std::string id_text(const std::optional<int>& id) {
  return id ? std::to_string(*id) : "nil";
}

// Admission of a new modifier n against those already on its target.
bool admit_modifier(const EntityPtr& n, Store* store) {
  if (!n->modifier) return true;
  Modifier& nm = *n->modifier;

  // The dense list in id order: the table's own order, without a walk of its tree.
  std::vector<EntityPtr> existing;
  for (const auto& [id, m] : entity_list(store)) {
    if (m != n && m->modifier && m->modifier->target_id == nm.target_id) existing.push_back(m);
  }

  for (const EntityPtr& m : existing) {
    if (contains(m->modifier->bans, n->template_name)) {
      systems_log().debug("modifier %s not allowed by %s for target entity %s", n->template_name,
                          m->template_name, id_text(nm.target_id));
      return false;
    }
  }

  if (nm.remove_banned) {
    for (const EntityPtr& m : existing) {
      const Modifier& mm = *m->modifier;
      bool by_type =
          nm.ban_types && mm.type &&
          std::find(nm.ban_types->begin(), nm.ban_types->end(), *mm.type) != nm.ban_types->end();
      if (contains(nm.bans, m->template_name) || by_type) {
        m->modifier->removed_by_ban = true;
        simulation.queue_remove_entity(m);
      }
    }
  }

  nm.ts = store->tick_ts;
  if (n->render) {
    for (Sprite& s : n->render->sprites) s.ts = store->tick_ts;
  }

  for (const EntityPtr& m : existing) {
    if (m->template_name != n->template_name) continue;
    Modifier& mm = *m->modifier;
    if (nm.level == mm.level && nm.allows_duplicates) {
      systems_log().paranoid("modifier %s admitted as a duplicate on target %s", n->template_name,
                             id_text(nm.target_id));
      return true;
    }
    if (nm.level > mm.level && nm.replaces_lower) {
      simulation.queue_remove_entity(m);
      // The new one's animation continues the old one's.
      if (n->render && m->render) {
        size_t k = std::min(n->render->sprites.size(), m->render->sprites.size());
        for (size_t i = 0; i < k; ++i) n->render->sprites[i].ts = m->render->sprites[i].ts;
      }
      continue;
    }
    if (nm.level == mm.level && nm.resets_same) {
      mm.ts = store->tick_ts;
      if (nm.resets_same_tween && m->tween) {
        m->tween->ts = store->tick_ts - nm.resets_same_tween_offset.value_or(0);
      }
      return false;
    }
    return false;
  }
  return true;
}

}  // namespace

System main_script_system() {
  return script_system("main_script", &Entity::main_script, "Error running coro: %s");
}

System editor_script_system() {
  return script_system("editor_script", &Entity::editor_script,
                       "Error running editor_script coro: %s");
}

System mod_lifecycle_system() {
  System s;
  s.name = "mod_lifecycle";
  s.on_insert = admit_modifier;
  return s;
}
