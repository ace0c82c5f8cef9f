/*
 * Both hooks hand an id list and its arguments to one helper, and both return true, so sounds
 * never hold an entity back.
 */
#include "all/systems_sound_events.h"

#include "all/components/script.h"
#include "all/sound_db.h"

namespace {

void queue_all(const SoundIds& ids, const DeepValue& args) {
  if (ids.empty()) return;
  // Most events give no arguments: their sounds play as defined.
  if (args.value.is_nil()) {
    for (const std::string& id : ids) sound_db.queue(id);
    return;
  }
  // Converted once, so the ids of one list share the same options.
  const sound::SoundOptions options = sound::SoundOptions::from_value(args.value);
  for (const std::string& id : ids) sound_db.queue(id, options);
}

}  // namespace

System sound_events_system() {
  System s;
  s.name = "sound_events";
  s.on_insert = [](const EntityPtr& e, Store*) {
    if (e->sound_events) queue_all(e->sound_events->insert, e->sound_events->insert_args);
    return true;
  };
  s.on_remove = [](const EntityPtr& e, Store*) {
    if (!e->sound_events) return true;
    const SoundEvents& se = *e->sound_events;
    queue_all(se.remove, se.remove_args);
    // Stopped last: an id in both lists is queued first and then stopped.
    for (const std::string& id : se.remove_stop) sound_db.stop(id);
    return true;
  };
  return s;
}
