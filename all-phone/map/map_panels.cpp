/*
 * Runs mutually exclusive picture buttons that stand as siblings under one parent. A tap on an
 * unlocked button goes through select(), which resets the unlocked siblings, raises the button and
 * then calls the owner's hook. A locked button keeps its picture and place until unlock().
 */
#include "all-phone/map/map_panels.h"

#include "all/gg_classes.h"
#include "lib/zcore/format.h"

namespace map_panels {

std::string LevelModeButton::get_image_name(std::optional<int> mode, bool selected) {
  // With the prefix ending in "000", mode 2 gives "0002", or "0006" when selected. Number 4 is the
  // locked picture, also used for a mode outside 1 to 3.
  if (!mode || *mode < 1 || *mode > 3) return std::string(image_prefix) + "4";
  return std::string(image_prefix) + std::to_string(*mode + (selected ? 4 : 0));
}

void LevelModeButton::initialize(const zui::InitArgs& args) {
  auto it = args.find("mode");
  mode = it != args.end() && it->second.is_number() ? it->second.int_or(1) : 1;
  zui::InitArgs base = args;
  base["image_name"] = get_image_name(mode, false);
  zui::ZImageView::initialize(base);
  pos.y = pos_y_normal;
  propagate_on_down = propagate_on_up = false;
  on_down = [](int, double, double, bool) { return false; };
  on_click = [this](int, double, double, bool, bool) {
    if (on_tap_sound) on_tap_sound(*this);
    if (locked) {
      if (on_locked_tap) on_locked_tap(*this);
    } else {
      select();
    }
    return false;
  };
}

void LevelModeButton::move_to(double y) {
  if (timer) {
    // The running tween goes first, so that two of them never write pos.y together.
    timer->cancel(tween_);
    tween_ = timer->tween(0.15, &pos.y, y, platform::Ease("out-back"));
  } else {
    pos.y = y;
  }
}

void LevelModeButton::select() {
  if (parent) {
    // The loop resets this button too, so its own selected state has to be set afterwards.
    for (auto& c : parent->children) {
      auto* b = dynamic_cast<LevelModeButton*>(c.get());
      if (!b || b->locked) continue;
      b->selected = false;
      b->set_image(get_image_name(b->mode, false));
      b->move_to(pos_y_normal);
    }
  }
  selected = true;
  set_image(get_image_name(mode, true));
  move_to(pos_y_selected);
  if (on_selected) on_selected(*this);
}

void LevelModeButton::lock() {
  locked = true;
  selected = false;
  if (timer) timer->cancel(tween_);
  set_image(get_image_name(std::nullopt, false));
  pos.y = pos_y_normal;
}

void LevelModeButton::unlock() {
  locked = false;
  if (timer) timer->cancel(tween_);
  set_image(get_image_name(mode, false));
  pos.y = pos_y_normal;
}

void register_classes() {
  gg::register_like<LevelModeButton>("LevelModeButton", "ZImageView", {"mode"}, {"mode"});
}

}  // namespace map_panels
