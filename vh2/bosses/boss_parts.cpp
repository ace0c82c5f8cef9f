/*
 * Gives boss coroutines a phase string kept in SetPiece, a looping animation and the closing
 * sequence of a last death.
 */
#include "vh2/bosses/boss_parts.h"

#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/level_utils.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"

namespace boss_parts {

void write_phase(Entity* self, const char* phase) {
  self->ensure<SetPiece>().phase = zcore::Value(std::string(phase));
}

// False without a SetPiece or when its phase is no string, so it may be asked before the first
// write_phase.
bool phase_is(const Entity* self, const char* phase) {
  const SetPiece* s = self->get<SetPiece>();
  return s && s->phase.is_string() && s->phase.as_string() == phase;
}

void loop(Store* store, Entity* self, const char* name) {
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(true));
}

zcore::Co<void> y_last_death(Store* store, Entity* self) {
  level_utils::kill_all_enemies(store, true);
  // The order matters: stop_all comes before the death sounds are queued, or it would cut them off
  // too.
  sound_db.stop_all();
  if (self->sound_events) {
    for (const std::string& id : self->sound_events->death) sound_db.queue(id);
  }
  signals::emit(SGN_BOSS_KILLED, script_utils::in_battle(store, self->id));
  co_await utils::y_animation_play(self, std::string("death"), std::nullopt, store->tick_ts);
}

}  // namespace boss_parts
