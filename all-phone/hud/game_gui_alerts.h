// The off-screen alerts of the battle HUD: a badge on the nearest screen edge, its arrow
// pointing at something the camera does not show, for an enemy that costs lives and is close to
// its exit, and for a wave flag out of view. Tapping a badge pans the camera there (without
// selecting anything). The badges live in the HUD's "alerts_view" (class AlertsView), which the
// HUD hides with its other bars; hidden badges keep updating.
//
// Every `update` runs in frame time with the window, also while the battle is paused. All
// positions are HUD units (the alerts view lies at the HUD's origin). Main loop only.
#pragma once

#include <optional>

#include "all/entity.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/zui.h"

namespace game_gui {

class GameGui;
namespace zui = zframe::zui;

// Registers AlertsView, EnemyAlertView and WaveAlertView (from the list of view
// classes).
void register_alert_classes();

// Where a badge goes for a HUD point: whether it shows (not for a point on the screen), its
// place on an edge band and the pointer's angle (views turn by -r, so the drawn arrow points
// from the badge towards the point).
struct AlertVector {
  bool visible = false;
  double x = 0, y = 0, r = 0;
};

class AlertsView : public zui::ZView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  AlertsView() { update_when_hidden(); }
  GameGui* gui = nullptr;

  // The edge bands keep the badges clear of the HUD's corner bars; they follow the HUD's size,
  // safe frame and scale, and the top band starts further right in endless battles (whose top
  // bar is wider). A point off a corner goes to the left or right band.
  static AlertVector get_alert_vector(const GameGui& gui, double sx, double sy);

  // Gives an alert to every enemy that has come near its exit, keeps one wave alert per wave
  // flag, then updates the badges.
  void update(double dt) override;

 private:
  void make_enemy_alerts();
  void sync_wave_alerts();
};

// What both badges share: the picture, the arrow turning about the badge's centre, the place on
// the edge, and the camera pan of a tap.
class EdgeAlertView : public zui::ZImageView {
 public:
  // It shows and hides itself as its target leaves and enters the screen, and goes with it.
  EdgeAlertView() { update_when_hidden(); }
  GameGui* gui = nullptr;
  zui::ZImageView* pointer = nullptr;

  // The world point a tap pans to; none once the target is gone.
  virtual std::optional<zcore::Point> target() const = 0;

 protected:
  // Sets the badge and arrow pictures, centres the badge and blocks every event from the views
  // beneath (the arrow passes its own to the badge).
  void build(GameGui* g, const char* image, const char* arrow_image);
  // Shows the badge on the edge for the HUD point, or hides it while the point is on screen.
  void place(zcore::Point hud);
  // A finger lands on the badge without passing over it first: the gesture surface beneath is
  // told now that it was left (which ends its gestures and camera moves), so that its leave
  // does not come a frame later and stop the pan the tap starts.
  void take_hover();
  // Centres the camera on the world point over 0.4 s, keeping the zoom.
  void pan_to(zcore::Point world) const;
};

class EnemyAlertView : public EdgeAlertView {
 public:
  // Held weakly: the enemy holds its alert (`ui.alert_view`), and a battle left without the
  // views' destroy (the app quitting mid-battle) must not keep the two alive in a ring.
  std::weak_ptr<Entity> enemy;

  // A new alert for the enemy, linked both ways (the enemy's `ui.alert_view`), placed once.
  static std::shared_ptr<EnemyAlertView> make(GameGui* gui, const EntityPtr& enemy);
  std::optional<zcore::Point> target() const override;
  void update(double dt) override;
  // Unlinks the enemy and leaves the alerts view.
  void remove();
  void destroy() override;

 private:
  void unlink();
};

class WaveAlertView : public EdgeAlertView {
 public:
  // The flag's world point; none once its flag is gone.
  std::optional<zcore::Point> wave_flag;

  static std::shared_ptr<WaveAlertView> make(GameGui* gui, zcore::Point flag_world_pos);
  std::optional<zcore::Point> target() const override;
  void update(double dt) override;
  void remove();
};

}  // namespace game_gui
