// render (sixteenth in the battle order; last of the level editor's three): the draw records.
//
// At insertion an entity gets one render frame per sprite and, with a health bar, its bar
// frames (background, foreground and, with `black_bar_hp`, the black bar); all of them go into
// `store.render_frames`, and leave it at removal. Every tick each sprite's animation is
// resolved to an atlas frame at the battle clock (so `runs`, `frame_idx` and `sync_flag` move
// on whether or not anything is drawn), the sprite's drawing state is copied into its frame,
// and the bars follow the hit points. The list is sorted into drawing order when it is drawn
// (once after each tick that refreshed it): a battle nobody watches never sorts it. A battle
// that is not drawn at all (`store.frames_drawn` cleared) keeps the animations alone.
//
// An animation the animation table lacks resolves to no atlas frame and counts one completed
// run once its start lies in the past, so whatever waits for its end is released.
#pragma once

#include "all/store.h"

System render_system();

// The battle's frames in drawing order, sorted first when a tick has moved them since the last
// call: what every drawing of the battle walks.
const std::vector<std::shared_ptr<RenderFrame>>& render_frames_in_order(Store* store);
