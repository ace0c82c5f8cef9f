// render (sixteenth in the battle order; last of the level editor's three): the draw records.
//
// At insertion an entity gets one render frame per sprite and, with a health bar, its bar
// frames (background, foreground and, with `black_bar_hp`, the black bar); all of them go into
// `store.render_frames`, and leave it at removal. Every tick each sprite's animation is brought
// to the battle clock (`runs`, `frame_idx`, `frame_name` and `sync_flag`, what the battle reads
// back). What only a drawing needs is done when the battle is drawn, once after the ticks since
// the last drawing: each frame gets its sprite's atlas frame and drawing state, the bars follow
// the hit points, the particles' frames their particles, and the list is sorted into drawing
// order when a key changed. A battle nobody watches never does any of it.
//
// An animation the animation table lacks resolves to no atlas frame and counts one completed
// run once its start lies in the past, so whatever waits for its end is released.
#pragma once

#include "all/store.h"

System render_system();

// The battle's frames in drawing order, brought up to date and sorted first when a tick has run
// since the last call: what every drawing of the battle walks.
const std::vector<std::shared_ptr<RenderFrame>>& render_frames_in_order(Store* store);
