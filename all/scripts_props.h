// The scripts of stage decorations, selection markers and the coin shower, bound by name from
// templates: sequences of waits and animations ("scripts.sequence.update"), animations with
// random pauses ("scripts.delayed_sequence.update"), props that play now and then and answer
// taps ("scripts.delayed_play.update", "scripts.click_play.update",
// "scripts.click_run_tween.update", "scripts.click_pause.update"), the hover highlight
// ("scripts.clickable_hover_controller.*"), the selection markers
// ("scripts.entity_marker_controller.*") and the coin shower ("scripts.fx_coin_shower.update").
//
// A tap reaches a prop through its `ui.clicked`, which the HUD sets and these scripts clear when
// they take it. Every update is resumed once per tick.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::sequence {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::delayed_sequence {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::delayed_play {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::click_play {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::click_run_tween {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::click_pause {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}

namespace scripts::clickable_hover_controller {
// Refuses a controller without a target, or whose target has neither sprites nor a hover
// sprite name.
bool insert(Entity* self, Store* store, MainScript* script);
// Waits until `done` is set or the target has left, then removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::clickable_hover_controller

namespace scripts::entity_marker_controller {
// Puts markers under the target (an enemy or a soldier) or under a barrack's soldiers; refuses
// a controller without a target.
bool insert(Entity* self, Store* store, MainScript* script);
// Drops the markers of units that left, died or can no longer be selected; removes itself
// and the rest once `done` is set or no marker is left.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::entity_marker_controller

namespace scripts::fx_coin_shower {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
