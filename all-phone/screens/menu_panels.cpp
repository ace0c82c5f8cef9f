/*
 * Moves the menu's panels and the veil with 0.4 s tweens on the host's timer, and installs tap
 * handlers. Showing clears hidden before the tween starts, while hiding sets it only when the
 * tween ends, so shown() stays true during a slide out. A null or missing view is skipped.
 */
#include "all-phone/screens/menu_panels.h"

namespace menu_panels {

namespace zui = zframe::zui;

void slide_in(slot_card::SlotHost& host, zui::ZView* panel) {
  if (!panel) return;
  const auto p = slot_card::prop_point(*panel, "pos_shown");
  panel->hidden = false;
  panel->tween_on(host.timer(), 0.4, {{&panel->pos.y, p ? p->y : 160.0}}, "out-back");
}

void slide_out(slot_card::SlotHost& host, zui::ZView* panel) {
  if (!panel) return;
  const auto p = slot_card::prop_point(*panel, "pos_hidden");
  panel->tween_on(host.timer(), 0.4, {{&panel->pos.y, p ? p->y : -150.0}}, "in-back",
                  [panel] { panel->hidden = true; });
}

void fade_overlay_in(slot_card::SlotHost& host) {
  zui::ZView* o = host.find_view("overlay_view");
  if (!o) return;
  o->hidden = false;
  o->alpha = 0;
  o->tween_on(host.timer(), 0.4, {{&o->alpha, 1.0}});
}

void fade_overlay_out(slot_card::SlotHost& host) {
  zui::ZView* o = host.find_view("overlay_view");
  if (!o) return;
  o->tween_on(host.timer(), 0.4, {{&o->alpha, 0.0}}, "in-back", [o] { o->hidden = true; });
}

void on_tap(slot_card::SlotHost& host, zui::ZView* b, std::function<void()> action, bool sound) {
  if (!b) return;
  // The handler replaces the view's earlier on_click and keeps a reference to the host, so the
  // host must outlive it.
  b->on_click = [&host, sound, action = std::move(action)](int, double, double, bool, bool) {
    if (sound) host.queue_sound("GUIButtonCommon");
    action();
    return false;
  };
}

void on_tap(slot_card::SlotHost& host, const std::string& id, std::function<void()> action,
            bool sound) {
  on_tap(host, host.find_view(id), std::move(action), sound);
}

bool shown(zui::ZView* v) {
  return v && !v->hidden;
}

}  // namespace menu_panels
