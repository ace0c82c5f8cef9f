// The views that tell the player about new things during a battle:
// - NotificationIcon: a pulsing picture in the queue at the screen's left edge (a new enemy, a
//   tip); a tap opens its page (forced) and shrinks the icon away, the icons below it sliding
//   up into its place.
// - NotificationView: the modal page over the paused battle, built from the view template
//   "game_gui_noti_" + the record's `template` with the record as the template's context. Its
//   ok, skip and got-it buttons close it; its continue button puts the record's `next` page in
//   its place at once. Opening: 0.1 s later the dimming layer and the page appear (from alpha 0
//   and scale 0.5 over 0.4 s unless without transition), "notification-shown" goes with the
//   record and then the record's `signals`. Closing: 0.4 s shrinking away, then the battle
//   resumes and the HUD slides in.
// - TutorialBalloon: a speech balloon pointing at what to do next, placed by its record's
//   `origin` and `offset` (on the screen, or on a world point that it follows as the camera
//   moves); it goes away by itself when its `hide_cond` happens, and at victory, defeat and
//   "hide-gui" at once. It never blocks a tap.
//
// Each view runs its tweens and delays on a timer of its own that its update advances in frame
// time (the window updates every frame, also while the battle is paused), so nothing started on
// a view outlives it. Main loop only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all-phone/phone_widgets.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "platform/signal.h"
#include "platform/timer.h"

namespace game_gui {

namespace zui = zframe::zui;
class GameGui;

// Registers the classes of this file (from the list of view classes).
void register_notification_classes();

class NotificationIcon : public zui::ZImageView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  NotificationIcon() { update_when_hidden(); }
  std::string notification_id;
  GameGui* gui = nullptr;

  // The icon picture, the record's key and its `layout` (accepted, not used). Queues
  // "GUINotificationSecondLevel" and starts pulsing from scale 0.8.
  void initialize_icon(GameGui& hud, const std::string& image, const std::string& id,
                       const zcore::Value& layout);
  void update(double dt) override;
  void destroy() override;
  // Grows past 1 and then swings between 0.985 and 1.015 every 0.3 s.
  void loop_tween();
  // A tap: the page of the key, forced, then the removal.
  void clicked();
  // No more taps; shrinks and fades over 0.4 s, then leaves the queue (the icons below slide
  // up).
  void remove();
  bool removing() const { return removing_; }
  // Moves to its new place in the columns (an icon before it left, or the column moved).
  void slide_to(zcore::Point to);

 private:
  platform::Timer timer_;
  platform::TimerHandle pulse_, slide_;
  bool removing_ = false;
};

class NotificationView : public zui::ZView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  NotificationView() { update_when_hidden(); }
  zcore::Value notification = zcore::Value::table();
  GameGui* gui = nullptr;

  void update(double dt) override;
  void destroy() override;
  // Wires the buttons, pauses the battle, slides the HUD out and, 0.1 s later, shows the
  // dimming layer and the page.
  void show(bool no_transition);
  // With a next id: gone at once and that page opened in its place (the battle stays paused);
  // when it does not open, or without one: the plain close.
  void hide(const std::optional<std::string>& next_id = std::nullopt);
  bool closing() const { return closing_; }

 private:
  void close();
  platform::Timer timer_;
  bool closing_ = false;
};

// Where a finger taps the open page's button (its OK, "Got it", continue or skip) on the window,
// once the page stands whole (shown, not fading, not closing); none otherwise.
std::optional<zcore::Point> page_button_tap_point(const GameGui& hud);

class TutorialBalloon : public gg::GGBalloonView {
 public:
  std::string balloon_id;
  std::optional<std::string> balloon_on_hide;
  std::string hide_cond;
  std::optional<zcore::Point> world_pos;
  // The signal subscriptions: (signal name, handle).
  std::vector<std::pair<std::string, signals::Handle>> sig_handles;
  bool remove_requested = false;
  GameGui* gui = nullptr;

  // The balloon of the record, placed and subscribed, shown; nullptr (logged) for an id
  // without a record.
  static std::shared_ptr<TutorialBalloon> make(GameGui& hud, const std::string& id);
  // The point the record's origin and offset give: HUD units, or world units for a world
  // balloon (`world` set).
  static zcore::Point place(const GameGui& hud, const std::string& origin, zcore::Point offset,
                            bool* world);

  ~TutorialBalloon() override;
  // Moves the balloon by as much as its body runs past the screen's safe frame, so that a
  // balloon placed near an edge is read whole.
  void keep_on_screen();
  void update(double dt) override;
  void destroy() override;
  void show() override;
  void hide() override { hide_balloon(false); }
  void hide_balloon(bool not_animated);
  void remove(bool animated);
  void loop_tween();
  bool is_hidden_by_menu() const { return hidden_by_menu_; }

 private:
  void subscribe();
  void unsubscribe();
  platform::Timer timer_;
  platform::TimerHandle tween_handle_;
  bool hidden_by_menu_ = false;
  bool menu_seen_shown_ = false;
  // A balloon whose origin names the notification icon follows that icon.
  std::weak_ptr<zframe::zui::ZObject> icon_;
  std::string origin_;
  zcore::Point offset_;
};

// What the HUD needs of the message box for a challenge link: a yes/no question. The message
// box view ("message_view") offers it once it is built; until then a link is left for later.
class QuestionAsker {
 public:
  virtual ~QuestionAsker() = default;
  // `no` runs when the box is closed without yes.
  virtual void ask_yes_no(const std::string& text, std::function<void()> yes,
                          std::function<void()> no) = 0;
};

}  // namespace game_gui
