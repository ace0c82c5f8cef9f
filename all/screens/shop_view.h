// The item shop ("shop_view"): the six bag items for gems of the active save slot, with the
// player's bag counts, a help balloon until the player has dismissed it once in the slot, a
// success balloon after a purchase and, when the gems do not suffice, either a request to the
// host to open the gem store or a balloon asking for more gems.
//
//   auto* shop = window->get_child_by_id("shop_view");            // built from "shop_view"
//   dynamic_cast<shop_views::ShopView*>(shop)->show("hearts");     // SGN_SHOP_SHOWN follows
//
// The shop talks to its host through signals (SGN_SHOP_GEMS_CHANGED, SGN_SHOP_SHOWN,
// SGN_SHOP_HIDDEN, SGN_SHOW_GEMS_STORE) and the views of the host window, looked up by id in
// the whole window (a window holds one shop). Its balloon fades run on the host's timer
// (`timer`, set by the host; frame time). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace shop_views {

namespace zui = zframe::zui;

// Shows the help balloon at every opening, dismissed or not (a developer's switch).
inline bool DBG_SHOW_BALLOONS = false;

// The fades of a pop-up's views on the host window's timer: each view keeps one handle, and a
// new fade of a view cancels the one still running on it. Without a host timer the pop-up
// advances a timer of its own in its update.
class PopupTimer {
 public:
  platform::Timer* timer = nullptr;
  platform::Timer& get() { return timer ? *timer : own_; }
  // Frame time: advances the own timer when no host timer was given.
  void update(double dt) {
    if (!timer) own_.update(dt);
  }
  // `v` at alpha 1, fading to 0 in `duration` seconds ("in-expo"), hidden when the fade ends.
  void fade_out(zui::ZView* v, double duration);
  // Cancels what runs on `v`.
  void cancel(zui::ZView* v);
  platform::TimerHandle& handle(zui::ZView* v) { return handles_[v]; }

 private:
  platform::Timer own_;
  std::map<zui::ZView*, platform::TimerHandle> handles_;
};

class ShopView : public zui::ZView {
 public:
  // Its fades run on its own timer, advanced by its update shown or not, until a host timer
  // is given (use_timer).
  ShopView() { update_when_hidden(); }
  void use_timer(platform::Timer* host) {
    fades.timer = host;
    update_when_hidden(host == nullptr);
  }
  static constexpr double BALLOON_FADE = 1.5;

  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  // Opens the shop on the item of that name (or on the container's `initial_item`).
  void show(const std::optional<std::string>& initial_item_name = std::nullopt);
  void hide();
  // The buy button: the selected item when the slot can pay, else the gem store or the balloon.
  void buy_pressed();

  PopupTimer fades;
};

class ShopItemView : public zui::ZView {
 public:
  // The glow is this much larger than the icon.
  static constexpr double GLOW_SCALE = 1.8;

  void initialize(const zui::InitArgs& args) override;
  void select();
  void buy();

  std::string item_name;
  int item_idx = 0;
  int price = 0;
  zui::ZView* glow = nullptr;
};

class ShopBagItemView : public zui::ZImageView {
 public:
  void initialize(const zui::InitArgs& args) override;
  // Shows each bag icon among `items` with its count while the active slot holds some of its
  // item, else hides it.
  static void load_all(const std::vector<zui::ZView*>& items);
  // The sparkle burst over the icon.
  void buy_fx();

  std::string item_name;
};

// The active slot's gems (0 without a slot).
int slot_gems();

}  // namespace shop_views
