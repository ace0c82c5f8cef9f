// The scripts of the stage's controllers and of the level editor's markers, bound by name from
// templates: the defend-point flag ("scripts.decal_defend_point.insert"), the ambient-sound
// player ("scripts.background_sounds.update"), the wave flag ("scripts.editor_wave_flag.*"),
// the editor hooks of towers and holders ("scripts.editor_tower.*") and of their rally markers
// ("scripts.editor_rally_point.*"), and the taunt sequencer ("scripts.taunts_controller.*",
// which no template of this game binds).
//
// The editor hooks run only in the level editor's simulation (editor_script), the others in a
// battle (main_script). Insert and remove hooks run when the entity enters or leaves; every
// update is resumed once per tick (tick time).
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::decal_defend_point {
// Makes the flag the defend point of every path whose nearest first-sub-path node lies within
// half the path's width, starts its first sprite's clock and, with `editor.exit_id`, adds the
// stage's exit there (the exits stay ordered by id). Always lets the flag in.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_defend_point

namespace scripts::background_sounds {
// For ever: waits a whole number of seconds from min_delay to max_delay, then plays one of its
// sounds at random. An empty list ends it with a logged error.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::background_sounds

namespace scripts::editor_wave_flag {
// In a battle: adds the entrance of the flag's path (`editor.path_id`, with its arrow's
// direction and length) and refuses the flag, which never becomes a battle entity.
bool insert(Entity* self, Store* store, MainScript* script);
// In the editor: the arrow head (sprite 2) `len` away along `r`, turned by `r`, and the dotted
// line (sprite 3) stretched to it.
zcore::Co<void> editor_update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::editor_wave_flag

namespace scripts::editor_tower {
// Fills the terrain variant into the tower's picture, gives it a holder id when it has none and
// places its rally marker: at its default rally point, or 50 px right and up of it when that
// has a coordinate of 0, which then becomes its default rally point. Always lets it in.
bool insert(Entity* self, Store* store, MainScript* script);
// Removes the tower's rally marker with it.
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::editor_tower

namespace scripts::editor_rally_point {
// The dotted line from the marker to its tower (hidden once the tower is gone). The marker and
// the tower's default rally point are one point: moving either moves the other.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// Removes the marker's tower with it.
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::editor_rally_point

namespace scripts::taunts_controller {
// With `load_file`: reads that stage data file and keeps its `sequence`; a file that cannot be
// read is logged and refuses the controller.
bool insert(Entity* self, Store* store, MainScript* script);
// Plays the sequence of the battle's mode wave by wave: each group {time, set or sets, index,
// repeat} shows a taunt `time` seconds after its wave started, again after random pauses while
// `repeat` and the wave lasts. Ends when the waves are done or `interrupt` is set.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::taunts_controller
