/*
 * Turns a save slot into the text of a card, a tap into the switch to the map, and drives the card
 * and its delete tab. Neither view is told of changes in storage: a call to show() reads the slot
 * again and redraws. Deleting crosses both views: the tab's button opens the question on the card
 * and slides the tab away, "no" brings back the used layer and calls the tab's show(), and "yes"
 * deletes the slot and redraws the card. The host is still null while initialize() runs, so the
 * handlers test it at the tap.
 */
#include "all-phone/screens/slot_card.h"

#include <fmt/printf.h>

#include <cmath>
#include <string_view>

#include "all/gg_classes.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/storage.h"
#include "lib/zcore/log.h"

namespace slot_card {

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("slot_card");
  return l;
}

Face read(int idx) {
  Face f;
  zcore::Value slot = storage.load_slot(idx, true);
  // An empty slot gives the default Face: `used` is false and the three strings are empty.
  if (slot.is_nil()) return f;
  f.used = true;
  SlotStats s = storage.get_slot_stats(slot);
  // The fraction is cut off, not rounded: a progress of 41.9 with max_stars 90 reads "41/90".
  f.stars = std::to_string(int(std::floor(s.progress))) + "/" +
            std::to_string(storage.config().max_stars);
  f.heroic = std::to_string(s.heroic);
  f.iron = std::to_string(s.iron);
  return f;
}

std::optional<ScreenSwitch> play(int idx) {
  if (storage.load_slot(idx, true).is_nil()) {
    // Saved before it counts: a slot kept only in memory would be lost with the next launch.
    zcore::Value slot = storage.new_slot(idx);
    // The slot is read back after the save, so a save that reports success but leaves nothing to
    // load counts as a failure too.
    if (slot.is_nil() || !storage.save_slot(slot, idx, true) ||
        storage.load_slot(idx, true).is_nil()) {
      logger().error("slot %d could not be created; staying on the slots", idx);
      return std::nullopt;
    }
  }
  storage.set_active_slot(idx);
  // Success is judged by the index storage holds after the call.
  if (storage.active_slot_idx != idx) {
    logger().error("slot %d could not be made active; staying on the slots", idx);
    return std::nullopt;
  }
  MapArgs map;
  map.slot_idx = idx;
  return ScreenSwitch::to(Screen::map, map);
}

}  // namespace slot_card

// --- the views -------------------------------------------------------------------------------

namespace slot_card {

namespace zui = zframe::zui;

// Gives nothing unless the key holds a table with numbers in both x and y, so the caller chooses
// its own fallback.
std::optional<zcore::Point> prop_point(const zui::ZView& v, const std::string& key) {
  const zcore::Value& p = v.props[key.c_str()];
  if (!p.is_table() || !p["x"].is_number() || !p["y"].is_number()) return std::nullopt;
  return zcore::Point{p["x"].as_number(), p["y"].as_number()};
}

namespace {

// A slot number passed at creation wins over the one in the node's props. If the chosen value is
// not a number, the slot is 0.
int slot_idx_of(const zui::InitArgs& args, const zui::ZView& v) {
  auto it = args.find("slot_idx");
  const zcore::Value& n =
      it != args.end() && !it->second.is_nil() ? it->second : v.props["slot_idx"];
  return n.int_or(0);
}

}  // namespace

void SlotView::initialize(const zui::InitArgs& args) {
  zui::ZView::initialize(args);
  slot_idx = slot_idx_of(args, *this);
  auto play_slot = [this] {
    if (host) host->handle_slot_button(slot_idx);
  };
  on_tap("button_slot", play_slot);
  on_tap("button_slot_new", play_slot);
  on_tap("button_slot_delete_yes", [this] { delete_slot(); });
  on_tap("button_slot_delete_no", [this] {
    show_layer("slot_used");
    if (!host) return;
    if (auto* tab =
            dynamic_cast<SlotTabView*>(host->find_view(fmt::sprintf("slot_tab_%d", slot_idx))))
      tab->show();
  });
  if (auto* name = dynamic_cast<gg::GGLabel*>(ci("l_slot_name")))
    name->text = fmt::sprintf("%s %i", i18n::_(name->text_key.value_or("SLOT_NAME")), slot_idx);
  show();
}

void SlotView::on_tap(const char* id, std::function<void()> action) {
  zui::ZView* b = ci(id);
  if (!b) return;
  b->on_click = [this, action = std::move(action)](int, double, double, bool, bool) {
    if (host) host->queue_sound("GUIButtonCommon");
    action();
    return false;
  };
}

void SlotView::show_layer(const char* id) {
  // One layer at most stays visible; an id that matches none of the three hides them all.
  for (const char* layer : {"slot_used", "slot_empty", "slot_delete"})
    if (zui::ZView* v = ci(layer)) v->hidden = std::string_view(layer) != id;
}

void SlotView::show() {
  face = read(slot_idx);
  if (!face.used) {
    show_layer("slot_empty");
    return;
  }
  show_layer("slot_used");
  auto set = [this](const char* id, const std::string& text) {
    if (auto* l = dynamic_cast<zui::ZLabel*>(ci(id))) l->text = text;
  };
  set("l_stars", face.stars);
  set("l_heroic", face.heroic);
  set("l_iron", face.iron);
}

void SlotView::show_delete_question() {
  show_layer("slot_delete");
}

void SlotView::delete_slot() {
  if (!storage.delete_slot(slot_idx))
    logger().warning("slot %d could not be deleted; its card stays as the file says", slot_idx);
  // Runs after a failed delete as well, so the card returns to its used face instead of staying on
  // the question.
  show();
}

void SlotTabView::initialize(const zui::InitArgs& args) {
  zui::ZView::initialize(args);
  slot_idx = slot_idx_of(args, *this);
  if (zui::ZView* b = ci("tab_delete_button")) {
    b->on_click = [this](int, double, double, bool, bool) {
      if (!host) return false;
      host->queue_sound("GUIButtonCommon");
      if (auto* card = dynamic_cast<SlotView*>(host->find_view(fmt::sprintf("slot_%d", slot_idx))))
        card->show_delete_question();
      hide();
      return false;
    };
  }
  show();
}

void SlotTabView::slide_to(double x, std::function<void()> after) {
  // The earlier slide is cancelled first, or two tweens would write pos.x at once. Without a host
  // there is no timer, so the tab jumps to `x` and `after` runs immediately.
  if (host) {
    host->timer().cancel(slide_);
    slide_ = tween_on(host->timer(), 0.2, {{&pos.x, x}}, "linear", std::move(after));
    return;
  }
  pos.x = x;
  if (after) after();
}

void SlotTabView::show() {
  if (host) host->timer().cancel(slide_);
  if (auto p = prop_point(*this, "pos_hidden")) pos.x = p->x;
  zui::ZView* tab = ci("tab_delete");
  const bool used = !storage.load_slot(slot_idx).is_nil();
  if (tab) tab->hidden = !used;
  if (!used) return;
  if (auto p = prop_point(*this, "pos_shown")) slide_to(p->x);
}

void SlotTabView::hide() {
  auto p = prop_point(*this, "pos_hidden");
  // Without "pos_hidden" the slide goes to the present x, so the tab stays put but its image is
  // still hidden at the end.
  slide_to(p ? p->x : pos.x, [this] {
    if (zui::ZView* tab = ci("tab_delete")) tab->hidden = true;
  });
}

bool SlotTabView::is_out() const {
  // ci() is not callable on a const view; the cast is only used to read.
  const zui::ZView* tab = const_cast<SlotTabView*>(this)->ci("tab_delete");
  return tab && !tab->hidden;
}

void register_classes() {
  // A template instance keeps its place and slot only (the rest comes from its template).
  for (const auto* c :
       {gg::register_like<SlotView>("SlotView", "ZView", {"slot_idx"}, {"slot_idx"}),
        gg::register_like<SlotTabView>("SlotTabView", "ZView", {"slot_idx"}, {"slot_idx"})}) {
    zframe::zui::ClassInfo keyed = *c;
    keyed.instance_keys = std::vector<std::string>{"id", "template_name", "pos", "slot_idx"};
    zframe::zui::register_class(std::move(keyed));
  }
}

}  // namespace slot_card
