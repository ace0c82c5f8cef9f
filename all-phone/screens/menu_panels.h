// What the main menu's panels share: sliding a panel in from the top and out again (to its
// `pos_shown` y, 160 without one, in 0.4 s "out-back"; to its `pos_hidden` y, -150 without one,
// in 0.4 s "in-back", hidden at the end), fading the dark veil beneath the panels in and out,
// and binding a button's tap.
// Main loop only; the slides run on the screen's timer (frame time).
#pragma once

#include <functional>
#include <string>

#include "all-phone/screens/slot_card.h"
#include "lib/zframe/zui.h"

namespace menu_panels {

// Shows the panel and slides it down to its shown place.
void slide_in(slot_card::SlotHost& host, zframe::zui::ZView* panel);
// Slides the panel up to its hidden place and hides it there.
void slide_out(slot_card::SlotHost& host, zframe::zui::ZView* panel);
// The veil ("overlay_view") shown and faded from 0 to 1, or faded to 0 and hidden, in 0.4 s.
void fade_overlay_in(slot_card::SlotHost& host);
void fade_overlay_out(slot_card::SlotHost& host);
// A tap on the view `id` of the screen runs `action`, after the button sound when `sound`.
void on_tap(slot_card::SlotHost& host, const std::string& id, std::function<void()> action,
            bool sound = true);
// The same for a view in hand.
void on_tap(slot_card::SlotHost& host, zframe::zui::ZView* view, std::function<void()> action,
            bool sound = true);
// Whether the view is there and not hidden.
bool shown(zframe::zui::ZView* v);

}  // namespace menu_panels
