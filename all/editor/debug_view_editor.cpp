/*
 * Turns the views of a live screen into objects that can be picked by click and edited by key.
 * inject_editor wraps the click handlers of matching views; a click then goes through select into
 * the screen's Host, and keypressed changes the view that Host holds. The Host refers to its view
 * weakly, so a view destroyed with its screen drops out of the selection by itself. The enabled
 * switch and the modifier overrides are shared by all hosts.
 */
#include "all/editor/debug_view_editor.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>

#include "all/gg_button.h"
#include "all/gg_label.h"
#include "lib/zcore/log.h"
#include "platform/event.h"

namespace debug_view_editor {

namespace {

zcore::Logger& log_ = zcore::log::root().child("debug_view_editor");
zcore::Logger& log() {
  return log_;
}

constexpr double kPi = 3.14159265358979323846;

// Collected in this order, each class exactly (an instance of a subclass is not).
constexpr std::array<const char*, 6> kSelectable = {
    "ShopItemView", "ShopBagItemView", "GGLabel", "ZImageView", "GGImageButton", "ZImageButton"};

struct State {
  bool enabled = true;
  // Unset means the keyboard is asked; a set value, false included, replaces it.
  std::optional<bool> shift, ctrl;
};
State& st() {
  static State s;
  return s;
}

bool shift_held() {
  return st().shift ? *st().shift : platform::event::is_key_down("lshift");
}
bool ctrl_held() {
  return st().ctrl ? *st().ctrl : platform::event::is_key_down("lctrl");
}

// A number as a template writes it: 5 as "5", 2.5 as "2.5".
std::string num(double v) {
  // Whole values print in full, so 1000000 stays "1000000" where %g would give "1e+06". The limit
  // keeps the cast within long long. Other values keep six significant digits: 1234.567 prints as
  // "1234.57".
  if (v == std::floor(v) && std::abs(v) < 1e15)
    return fmt::sprintf("%d", static_cast<long long>(v));
  return fmt::sprintf("%g", v);
}

std::string describe(const zui::ZObject& v) {
  return v.id.empty() ? "<" + v.class_name() + ">" : "<" + v.class_name() + " " + v.id + ">";
}

bool is(const zui::ZObject& v, const char* cls) {
  return v.class_name() == cls;
}

std::string one_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Puts the old view's background back before saving the new one's. The order matters when the same
// view is clicked twice: its real background is restored first, so the highlight is not saved as
// if it were the original.
void select(zui::ZView& view, Host& host) {
  if (zui::ZView* old = host.selected(); old && host.old_background) {
    old->colors.background = *host.old_background;
  }
  host.old_background.reset();
  host.sel_view = view.weak_from_this();
  host.old_background = view.colors.background;
  view.colors.background = kHighlight;
  log().debug("SEL_VIEW: %s", describe(view));
}

}  // namespace

bool Flags::any_map() const {
  return DBG_HERO_ROOM_EDITOR || DBG_CHALLENGES_EDITOR || DBG_SHOP_EDITOR || DBG_MAP_EDITOR ||
         DBG_OTO_EDITOR;
}

Flags& flags() {
  static Flags f;
  return f;
}

// Flags are only switched on; those not named keep their value. Empty parts are skipped, so "A,,B"
// holds two names, and a name must match whole, spaces included.
std::vector<std::string> set_flags(const std::string& names) {
  std::vector<std::string> unknown;
  std::stringstream in(names);
  std::string name;
  Flags& f = flags();
  while (std::getline(in, name, ',')) {
    if (name.empty()) continue;
    bool* flag = name == "DBG_SLIDE_EDITOR"        ? &f.DBG_SLIDE_EDITOR
                 : name == "DBG_HERO_ROOM_EDITOR"  ? &f.DBG_HERO_ROOM_EDITOR
                 : name == "DBG_CHALLENGES_EDITOR" ? &f.DBG_CHALLENGES_EDITOR
                 : name == "DBG_SHOP_EDITOR"       ? &f.DBG_SHOP_EDITOR
                 : name == "DBG_MAP_EDITOR"        ? &f.DBG_MAP_EDITOR
                 : name == "DBG_OTO_EDITOR"        ? &f.DBG_OTO_EDITOR
                                                   : nullptr;
    if (flag) {
      *flag = true;
    } else {
      log().error("no view editor flag %s", name);
      unknown.push_back(name);
    }
  }
  return unknown;
}

bool enabled() {
  return st().enabled;
}
void set_enabled(bool on) {
  st().enabled = on;
}
void set_modifiers(std::optional<bool> shift, std::optional<bool> ctrl) {
  st().shift = shift;
  st().ctrl = ctrl;
}

// The first request for a name creates its empty Host. Elements of a std::map do not move when
// others are added, so the pointers that click handlers keep stay valid.
Host& host(const std::string& screen_name) {
  static std::map<std::string, Host> hosts;
  return hosts[screen_name];
}

// The lock ends on return, so the plain pointer is good only while the view's owner keeps it: use
// it at once and do not store it.
zui::ZView* Host::selected() const {
  const std::shared_ptr<zui::ZObject> v = sel_view.lock();
  return v ? v->as_view() : nullptr;
}

void inject_editor(zui::ZView& root, Host& host, const std::string& screen_name) {
  log().info("---- INJECTING EDITOR TO: %s (%s)", root.id, screen_name);
  const std::vector<zui::ZObject*> all = root.flatten();
  for (const char* cls : kSelectable) {
    for (zui::ZObject* o : all) {
      zui::ZView* v = o->as_view();
      if (v && is(*v, cls)) inject_on_click(*v, host);
    }
  }
}

void inject_on_click(zui::ZView& view, Host& host) {
  log().info(" + injecting %s %s", view.id, describe(view));
  auto own = view.on_click;
  // The handler is stored in the view itself, so a shared pointer here would form a cycle and the
  // view would never be freed.
  std::weak_ptr<zui::ZObject> weak = view.weak_from_this();
  // The host outlives its views' handlers: it is the screen that owns the views.
  Host* h = &host;
  view.on_click = [own, weak, h](int button, double x, double y, bool istouch, bool moved) {
    // The switch is read at each click, so turning the tool on or off needs no new injection.
    if (!st().enabled && own) return own(button, x, y, istouch, moved);
    const std::shared_ptr<zui::ZObject> v = weak.lock();
    if (v && v->as_view()) select(*v->as_view(), *h);
    return true;
  };
}

void keypressed(Host& host, const std::string& key, bool /*isrepeat*/) {
  zui::ZView* view = host.selected();
  if (!view) return;
  if (key == "/") {
    st().enabled = !st().enabled;
    log().debug("---- DEBUG_VIEW_EDITOR IS ENABLED: %s", st().enabled ? "true" : "false");
    return;
  }
  const double step = shift_held() ? 20 : 1;
  // Down and right add, up and left subtract. Left with shift and control takes 20 off size.x;
  // down alone adds 1 to pos.y.
  if (key == "up" || key == "down" || key == "left" || key == "right") {
    const double sign = (key == "down" || key == "right") ? 1 : -1;
    const bool vertical = key == "up" || key == "down";
    if (ctrl_held()) {
      (vertical ? view->size.y : view->size.x) += sign * step;
    } else {
      (vertical ? view->pos.y : view->pos.x) += sign * step;
    }
  } else if (key == "7" || key == "8") {
    // r is in radians: one press turns by 5 degrees, about 0.087.
    view->r += (key == "7" ? -5 : 5) * kPi / 180;
  } else if ((key == "-" || key == "=" || key == "0") &&
             (is(*view, "GGLabel") || is(*view, "GGImageButton"))) {
    auto* label = dynamic_cast<gg::GGLabel*>(view);
    if (!label) return;
    if (key == "0") {
      std::string& a = label->text_align;
      // Goes left, center, right and back to left; another value stays as it is.
      a = a == "left" ? "center" : a == "center" ? "right" : a == "right" ? "left" : a;
    } else {
      // An unset size counts as 12, so the first "=" gives 13.
      const double size = label->font_size.value_or(12);
      label->font_size = std::clamp(size + (key == "=" ? 1 : -1), 1.0, 200.0);
      label->forget_font();
    }
  } else if (key == "h") {
    view->hidden = !view->hidden;
  } else if (key == "9") {
    // A click leaves the highlight as the background, so the first press clears it and the next
    // one sets kDebugBackground.
    if (view->colors.background) {
      view->colors.background.reset();
    } else {
      view->colors.background = kDebugBackground;
    }
  } else if (key == "s") {
    // The step is added to both axes, so a difference between scale.x and scale.y stays the same.
    const double d = shift_held() ? -0.01 : 0.01;
    view->scale.x += d;
    view->scale.y += d;
  } else if (key == "p") {
    if (zui::ZView* parent = view->parent_view()) {
      log().info("selecting %s:%s parent of %s", parent->id, describe(*parent), describe(*view));
      host.sel_view = parent->weak_from_this();
    }
  } else if (key == "space" || key == "return") {
    log().info("%s", listing(*view, key == "return"));
  }
}

std::string child_line(zui::ZView& v, bool wide) {
  auto* label = is(v, "GGLabel") ? dynamic_cast<gg::GGLabel*>(&v) : nullptr;
  auto* button = is(v, "GGImageButton") ? dynamic_cast<gg::GGImageButton*>(&v) : nullptr;
  // Positions are cut to whole numbers here, 12.7 to 12, while listing prints the selected view's
  // own values with their fractions.
  std::string first = fmt::sprintf("pos=v(%3i,%3i), ", int(v.pos.x), int(v.pos.y));
  if (label) first += fmt::sprintf("size=v(%3i,%3i), ", int(v.size.x), int(v.size.y));
  // Default rotation and scale are left out to keep lines short. Radians become rounded degrees:
  // 0.0873 prints as rad(5).
  if (v.r != 0) first += fmt::sprintf("r=rad(%i), ", int(std::lround(v.r * 180 / kPi)));
  if (v.scale.x != 1 || v.scale.y != 1)
    first += fmt::sprintf("scale=v(%.2f,%.2f), ", v.scale.x, v.scale.y);
  if (label) first += fmt::sprintf("font_size=%2i, ", int(label->font_size.value_or(0)));
  if (button && !button->text.empty())
    first += fmt::sprintf("font_size=%2i, ", int(button->font_size.value_or(0)));
  if (!wide) return first;
  std::string second;
  if (!v.id.empty()) second += fmt::sprintf("id='%s', ", v.id);
  if (label)
    second += fmt::sprintf("text_align='%s', text='%s'", label->text_align, one_line(label->text));
  if (is(v, "ZImageView")) second += fmt::sprintf("image_name=%s", v.image_name.value_or(""));
  if (button)
    second += fmt::sprintf("default_image_name=%s", button->default_image_name.value_or(""));
  // Padding to 70 characters lines up the "||" of the children; a longer first part is not cut.
  if (first.size() < 70) first.resize(70, ' ');
  return first + " || " + second;
}

std::string listing(zui::ZView& view, bool wide) {
  // The cast accepts subclasses of ZLabel too, unlike the exact class test in child_line. For
  // other views the label fields print as "nil".
  auto* label = dynamic_cast<zui::ZLabel*>(&view);
  std::string out = fmt::sprintf(
      "pos=v(%s,%s), size=v(%s,%s), font_size=%s, text_align='%s', text='%s'\n", num(view.pos.x),
      num(view.pos.y), num(view.size.x), num(view.size.y),
      label && label->font_size ? num(*label->font_size) : std::string("nil"),
      label ? label->text_align : std::string("nil"), label ? label->text : std::string("nil"));
  zui::ZView* parent = view.parent_view();
  if (!parent) return out;
  const std::string rule(27, '-');
  out += rule + "\n";
  // The selected view is itself among its parent's children, so it shows up again here.
  for (zui::ZView* child : parent->child_views()) out += child_line(*child, wide) + "\n";
  out += rule + "\n";
  return out;
}

}  // namespace debug_view_editor
