// The save-slot cards of the main menu's slots panel: what a card shows (read from the save
// file) and what a tap on it does, and the two view classes of the panel.
//
// A card (`SlotView`, template "slot_view") shows one of three faces: the used slot with its
// name and progress (a tap plays it), the empty slot (a tap creates and plays it) and the
// delete question (yes deletes the file, no brings the tab back). Its delete tab
// (`SlotTabView`, template "slot_tab_view") slides out from behind a used card. Card n and tab
// n find each other through their screen (the ids "slot_n" and "slot_tab_n"); the screen is
// their `SlotHost`, set after the window is built. Every tap handler is an `on_click` slot of
// a button looked up by id, so an owner (the restore panel) may replace it.
#pragma once

#include <optional>
#include <string>

#include "all/screen_switch.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace slot_card {

struct Face {
  bool used = false;
  // The used face's labels: "stars/max", the heroic and the iron victories.
  std::string stars, heroic, iron;
};

// The card of slot `idx` as the save file says now (read past the cache, so a slot written by
// a sync or a restore shows at once).
Face read(int idx);

// A tap on the card: the slot is created when it is empty and made active, and the switch to
// the map with the slot follows. When the slot cannot be saved or made active (a
// full or read-only save folder) the failure is logged and nothing follows, so the map never
// starts without a slot.
std::optional<ScreenSwitch> play(int idx);

// The cards' logger ("slot_card").
zcore::Logger& logger();

// What the cards ask of their screen.
class SlotHost {
 public:
  virtual ~SlotHost() = default;
  // A card was tapped (the screen plays the slot).
  virtual void handle_slot_button(int slot_idx) = 0;
  virtual zframe::zui::ZView* find_view(const std::string& id) = 0;
  virtual void queue_sound(const std::string& id) = 0;
  // The screen's timer (frame time), which runs the tabs' slides.
  virtual platform::Timer& timer() = 0;
};

// A point field of a view's node kept among its free keys ("pos_shown", "pos_hidden").
std::optional<zcore::Point> prop_point(const zframe::zui::ZView& v, const std::string& key);

class SlotView : public zframe::zui::ZView {
 public:
  int slot_idx = 0;
  SlotHost* host = nullptr;
  // The face shown last.
  Face face;

  void initialize(const zframe::zui::InitArgs& args) override;
  // The used or the empty face, as the save file says now (a pending question is dropped).
  void show();
  void show_delete_question();
  // Yes to the question: the file goes and the empty face shows.
  void delete_slot();

 private:
  void show_layer(const char* id);
  // Binds a button's tap: the button sound, then `action`.
  void on_tap(const char* id, std::function<void()> action);
};

class SlotTabView : public zframe::zui::ZView {
 public:
  int slot_idx = 0;
  SlotHost* host = nullptr;

  void initialize(const zframe::zui::InitArgs& args) override;
  // Tucked at once; out (0.2 s) when the slot is used, else left tucked with its image hidden.
  void show();
  // Back behind the card (0.2 s), its image hidden at the end.
  void hide();
  // Whether the tab's image shows (a used slot's tab that is out or going out).
  bool is_out() const;

 private:
  void slide_to(double x, std::function<void()> after = {});
  platform::TimerHandle slide_;
};

// Enters "SlotView" and "SlotTabView" into the view class registry.
void register_classes();

}  // namespace slot_card
