// The map layer of the world map: the draggable map (MapView) with its stage flags
// (LevelFlagView), endless flags (EndlessLevelFlagView), roads (MapRoadView) and ambient
// decorations (MapDecoView, map_decos.h).
//
// Each visit the screen calls `show_flags` once (at the end of its start, or when the
// difficulty is chosen): every flag takes the look its stage record gives it, the map centres
// on the stage of interest, and a scripted reveal on the screen's timer plays what the last
// victory changed (stars lighting up, badges, the road drawing itself, the new flag popping
// up, the start-here balloon of a fresh slot).
//
// The views reach the screen only through MapHost, which the screen sets on the map view after
// building the window. Everything runs in the map screen's frame update.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all-phone/map/map_progress.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "lib/zframe/zui_mixins.h"
#include "platform/timer.h"

namespace map_views {

namespace zui = zframe::zui;
using zcore::Point;

// What the map's views ask of the screen that holds them.
class MapHost {
 public:
  virtual ~MapHost() = default;
  // The screen's timer: the reveal, the pop-ins, the re-enabling and the decorations' fades.
  virtual platform::Timer& map_timer() = 0;
  virtual const map_progress::UnlockData& unlock_data() const = 0;
  // The active slot (the storage's cached table).
  virtual zcore::Value active_slot() = 0;
  // The slot whose progress the flags show: the active slot, or the made-up progress of the
  // development builds' replay keys.
  virtual zcore::Value shown_progress() { return active_slot(); }
  // The visible size in interface units.
  virtual Point visible_size() const = 0;
  virtual int last_level() const = 0;
  // A view of the screen's window by id, or nullptr.
  virtual zui::ZView* find_view(const std::string& id) = 0;
  virtual void show_level(int level_idx, int stars, std::optional<int> campaign,
                          std::optional<int> heroic, std::optional<int> iron) = 0;
  virtual void show_endless_level(int level_idx) = 0;
  virtual bool is_seen(const std::string& key) = 0;
  virtual void set_seen(const std::string& key) = 0;
  virtual void queue_sound(const std::string& id) = 0;
};

// Registers the map's view classes (its panels and rooms have lists of their own).
void register_classes();

// A stage flag: wings, three stars and the body over an invisible button.
class LevelFlagView : public zui::ZView {
 public:
  int level_idx = 0;
  std::string mode = "nostar";
  int stars = 0;
  std::optional<int> campaign, heroic, iron;
  zui::ZImageView *wings = nullptr, *body = nullptr;
  zui::ZImageView* star[3] = {nullptr, nullptr, nullptr};
  zui::ZButton* button = nullptr;

  void initialize(const zui::InitArgs& args) override;
  void set_data(const zcore::Value& record);
  // A look of the flag's animation table ("hidden" hides the whole flag), played from its
  // first frame or shown at its last.
  void set_mode(const std::string& mode, bool animate);
  void set_stars(int count);
  void animate_star(int j);  // j from 1
  // The pressed still of the current mode.
  std::string pressed_image() const;
};

// An endless stage's flag: base, body and pressed overlay over an invisible button.
class EndlessLevelFlagView : public zui::ZView {
 public:
  int level_idx = 0;
  int unlocks_at_level = 0;
  std::optional<std::string> show_balloon;
  zui::ZImageView *base = nullptr, *body = nullptr, *overlay = nullptr;
  zui::ZButton* button = nullptr;
  Point body_pos;

  void initialize(const zui::InitArgs& args) override;
  void set_data(const zcore::Value&) {}
  // Visible, with its pop-in on the screen's timer.
  void show();
};

// A road that draws itself when its stage is unlocked.
class MapRoadView : public zui::ZImageView {
 public:
  int unlock_at = 0;
  std::vector<std::string> trigger_views;

  void initialize(const zui::InitArgs& args) override;
  void show(bool animated);
  void hide() { hidden = true; }
  // Seconds the drawing lasts: the last frame number over 30.
  double get_wait_delay() const;
};

class MapViewBase : public zui::ZImageView {
 public:
  MapHost* host = nullptr;

  void initialize(const zui::InitArgs& args) override;
  void clear_flags();
  // The static look from the slot's records, the centring, then the reveal.
  void show_flags();

  LevelFlagView* flag(int level_idx);
  std::vector<EndlessLevelFlagView*> endless_flags();
  std::vector<MapRoadView*> roads();

 private:
  void static_look(const zcore::Value& slot);
  void centre(const zcore::Value& slot);
  platform::Timer::Handle reveal_;
};

// The map: dragged by the window, gliding on after the drop.
class MapView final : public zui::ZMDragInertia<MapViewBase> {};

// The map view's host, found from any view below it (nullptr outside a map).
MapHost* host_of(zui::ZView* v);

}  // namespace map_views
