// The backpack of the battle HUD: the button in the lower-right corner that opens a bar of the
// six bought items with their counts, the item buttons of that bar, and the bursts of
// sparkles that the coins and hearts play. The HUD builds them from its template; the HUD's
// tap handling fires a chosen item through all/user_casts and then lets the backpack show it
// (the count, the tap mark, the coins' gnome, the hearts flying to the top bar).
//
// The button's modes: "locked" (until the first wave; closed doors, taps pass through),
// "unlocked" (the doors open), "selected" (the bar is open), "item" (an item is chosen: its
// small icon shows on the button) and "default". Counts live in the active save slot; without
// one every item shows 0 and none can be chosen.
//
// Main loop only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/components/fwd.h"
#include "lib/zframe/zui.h"
#include "platform/particles.h"
#include "platform/timer.h"

namespace game_gui {

namespace zui = zframe::zui;
class GameGui;

// The items in the order of the bar, left to right.
inline const std::vector<std::string> BAG_ITEMS = {"coins",    "hearts",        "freeze",
                                                   "dynamite", "atomic_freeze", "atomic_bomb"};

// Whether items can be bought during the battle: the remote value `ingame_shop`, through the
// installed remote configuration.
bool ingame_shop_on();

// How many of the item the active slot holds; 0 (quietly) without an active slot.
int bag_slot_count(const std::string& item);

// Registers the backpack's classes (from the list of view classes).
void register_bag_classes();

class BagButton : public zui::ZImageView {
 public:
  std::optional<std::string> default_image_name, selected_image_name, icon_bg_image_name;
  std::string mode = "locked";
  std::optional<std::string> selected_item;
  // The HUD the button steers (set when the HUD wires it; nullptr: a button on its own).
  GameGui* gui = nullptr;

  void initialize(const zui::InitArgs& args) override;
  void set_mode(const std::string& m, const std::optional<std::string>& item = std::nullopt);
  // Ends a selection and closes the bar.
  void deselect();
  // Chooses an item: the HUD waits for the point to fire it on.
  void select_item(const std::string& item);
  // Opens or closes the backpack, by the HUD's mode.
  void toggle_selection();
  // After the HUD fired the item at HUD point (x, y): the count shown, the item's effect.
  void fire_item(const std::string& item, double x, double y, const EntityPtr& entity);

 private:
  void show_icons(const std::optional<std::string>& only);
  void set_doors(bool closed);
  void play_coins(double x, double y);
  void play_hearts(double x, double y, int hearts);
  // The gnome's running tweens and delays (on the HUD's view timer).
  std::vector<platform::TimerHandle> gnome_tweens_;
};

class BagItemButton : public zui::ZView {
 public:
  std::string item;
  std::string image_suffix;
  zui::ZView* but = nullptr;   // "bag_item_button"
  zui::ZView* plus = nullptr;  // "bag_item_plus"
  zui::ZView* qty = nullptr;   // "bag_item_qty"
  bool locked = false;         // the stage forbids the item
  int count = 0;               // the count shown

  void initialize(const zui::InitArgs& args) override;
  // Reads the count again from the slot and the lock from the stage, and enables or disables.
  void refresh();
  // Shows a count (never below 0); below 1 disables the button.
  void show_count(int n);
  void enable_item();
  void disable_item();
  bool usable() const { return !but_disabled_; }

 private:
  void set_pictures(const std::string& name);
  bool but_disabled_ = false;
};

// A one-second burst of white sparkles at the view's place, drawn additively; the view then
// removes itself.
class ItemRewardParticles : public zui::ZView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  ItemRewardParticles() { update_when_hidden(); }
  static std::shared_ptr<ItemRewardParticles> make(double scale = 1);
  void update(double dt) override;
  void _draw_self() override;
  std::unique_ptr<platform::ParticleSystem> ps;
};

}  // namespace game_gui
