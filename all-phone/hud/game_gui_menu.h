// The tower menu: the ring of buttons that opens around a tapped holder or tower, and the
// tooltip beside it that describes the button chosen by a first tap.
//
// The HUD opens the ring from its selection (`GameGui::show_tower_menu`) and closes it on every
// deselection. A button takes two taps: the first selects it (its check mark, the tooltip, a
// range preview, a holder's ghost of the tower to build), the second confirms it through
// `tower_menus::confirm`, which writes the request the battle serves on its next tick. The rally
// and point buttons act on the first tap and put the HUD into the mode that takes the point.
//
// Opening the ring fits the camera so the whole ring shows below the top bar; where that takes a
// zoom, closing the ring gives the camera back to the framing the player had chosen.
//
// Both views live in the HUD's world layer and follow the tower as the camera moves; their
// tweens run on the HUD window's timer (frame time, also while the battle is paused). Main
// loop only; positions are HUD units.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/entity.h"
#include "all/tower_menus.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace gg {
class GGLabel;
}

namespace game_gui {

class GameGui;
class TowerMenu;
class TowerMenuTooltip;

// Registers TowerMenu and TowerMenuTooltip in the view class registry.
void register_tower_menu_classes();

// The camera that frames the opened ring: the extent around the tower (screen pixels, Ex and
// Ey) must show whole, zooming in where the camera cannot move far enough. All in camera space
// (screen pixels at zoom 1, y down).
struct CameraFit {
  double x = 0, y = 0, zoom = 1;
};
struct CameraFitInput {
  double ex = 0, ey = 0;          // the pixels that must show around the tower
  double cx = 0, cy = 0;          // the tower in camera space
  double x = 0, y = 0, zoom = 1;  // the camera now
  double w = 0, h = 0;            // the window's width and the clamped screen height (pixels)
  double top = 0, bottom = 0;     // the stage's pan extension, times the game scale
  double top_bar = 0;             // the pixels at the screen's top that the HUD's top bar covers
  double game_scale = 1;
};
// A step whose distance to the edge is not above 0 (a tower on the edge) keeps the zoom; the
// camera's own clamp keeps the view inside the stage.
CameraFit fit_camera(const CameraFitInput& in);

// The crossbow's eagle: the range factor its next eagle level previews, from the eagle
// modifier's template (1.05 and 0.05 more per level when the game has none).
double eagle_preview_factor(int eagle_level);

// One button of the ring.
class TowerMenuButton : public zframe::zui::ZView {
 public:
  tower_menus::Item item;
  EntityPtr entity;
  TowerMenu* menu = nullptr;
  zframe::zui::ZView* button = nullptr;
  zframe::zui::ZView* check = nullptr;
  std::vector<zframe::zui::ZView*> power_buttons;
  gg::GGLabel* price_tag = nullptr;
  zframe::zui::ZView* ufx = nullptr;
  // While the action cannot be confirmed (the button stays tappable).
  bool click_disabled = false;

  // A new button for the item of the entity's ring, centred on its place.
  static std::shared_ptr<TowerMenuButton> make(TowerMenu& menu, const tower_menus::Item& item,
                                               const EntityPtr& entity);
  void enable();
  void disable();
  bool looks_disabled() const { return looks_disabled_; }
  void select();
  void deselect();
  void confirm();
  void on_tap();
  // Frame time: the look and the price tag follow the gold, the camp and the power's level.
  void update(double dt) override;

 private:
  // The power a power button raises, or null.
  Power* power() const;
  void set_looks(bool disabled);
  void refresh_lights();
  bool looks_disabled_ = false;
};

class TowerMenu : public zframe::zui::ZImageView {
 public:
  double max_scale = 0.88;
  // How much of the ring, enlarged, must show on screen.
  double fit_screen_factor_x = 1.2;
  double fit_screen_factor_y = 1.3;
  EntityPtr entity;
  TowerMenuButton* selected_button = nullptr;
  bool tweening = false;
  std::vector<platform::TimerHandle> tweeners;
  GameGui* gui = nullptr;

  // During the ring's update, the gold left for another order (tower_menus::gold_left), taken
  // once for the checks and looks of all its buttons; else nothing.
  std::optional<int> frame_gold_left;

  void initialize(const zframe::zui::InitArgs& args) override;
  // Frame time: the gold left taken, then the buttons.
  void update(double dt) override;
  void show(const EntityPtr& e);
  void hide();
  bool shown() const { return !hidden && entity != nullptr; }
  // Frame time, after the window's update: follows the tower, closes for a blocked one and
  // keeps the range circle at the tower's range.
  void follow();
  TowerMenuTooltip* tooltip() const;
  std::vector<TowerMenuButton*> buttons() const;

 private:
  void cancel_tweens();
  void fit_camera_to(const Entity& e);
  // A fit that zoomed in gives the camera back to the player's framing when the ring closes,
  // unless the player moved the camera meanwhile.
  void return_camera();
  // The player's framing before a fit zoomed in; kept while the camera returns to it, so a ring
  // opened meanwhile fits from it.
  std::optional<CameraFit> framing_;
  CameraFit fitted_;                    // where the fit put the camera (clamped)
  platform::TimerHandle camera_tween_;  // the fit's or the return's camera tween
};

class TowerMenuTooltip : public zframe::zui::ZView {
 public:
  EntityPtr entity;
  GameGui* gui = nullptr;

  // Fills the tooltip for one item of the entity's ring and shows it; hides it for an item
  // with nothing to say.
  void show(const EntityPtr& e, const tower_menus::Item& item);
  void hide() { hidden = true; }
  // Frame time: stands beside the ring of the tower it was last shown for, right of it when
  // there is room, else left.
  void place();

 private:
  void layout(zframe::zui::ZView* group);
};

}  // namespace game_gui
