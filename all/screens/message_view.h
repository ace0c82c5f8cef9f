// The small pop-ups that the battle HUD and the world map share with the item shop and the gem
// store: the message box (`MessageView`, "message_view"), the purchase-progress overlay
// (`IapProgressView`, "iap_progress_view") and the sparkle burst of a purchase
// (`BuyFxParticlesView`).
//
//   auto* box = dynamic_cast<shop_views::MessageView*>(window->get_child_by_id("message_view"));
//   box->show("reward", Value(30));
//   box->show("yes_no_question", Value::map({{"text", question}}), {.yes_fn = add, .no_fn = skip});
//   parent->add_child(shop_views::BuyFxParticlesView::make("inaps_gemParticle_0001", 1));
//
// Main thread only; the box's callbacks run inside the tap that closed it, after it was hidden.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui_notifications.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "platform/particles.h"

namespace shop_views {

namespace zui = zframe::zui;

// The shop views' logger ("shop_views").
zcore::Logger& logger();

// Registers the classes of the shop's pop-ups (from the list of view classes): the item shop,
// the gem store, the message box and the progress overlay.
void register_classes();

// A pop-up (or its veil) takes every press and drag: nothing below reacts while it shows.
void take_every_press(zui::ZView& v);

// What a message leaves behind it: the functions its buttons run. `callback` runs after the box
// was closed ("reward_error"); `yes_fn` and `no_fn` answer a "yes_no_question".
struct MessageActions {
  std::function<void()> callback;
  std::function<void()> yes_fn;
  std::function<void()> no_fn;
};

// The message box: one message at a time, shown by its kind and an argument.
//   "reward"            gems earned (a number)
//   "reward_error"      no video to watch; `callback` runs after closing
//   "iap_error"         the store could not be reached (names the store)
//   "channel_quit_game" "code|title|text" of the publisher's channel; closing quits the game
//   "purchase_pending"  a product id whose payment waits
//   "custom_text"       the text itself
//   "yes_no_question"   `text` of the argument (or the argument as text); yes runs `yes_fn`,
//                       close runs `no_fn`
class MessageView : public zui::ZView, public game_gui::QuestionAsker {
 public:
  // The kinds `show` knows.
  static const std::vector<std::string>& kinds();

  void initialize(const zui::InitArgs& args) override;
  // False (logged, nothing changed) for an unknown kind.
  bool show(const std::string& kind, const zcore::Value& arg = {}, MessageActions actions = {});
  // Hides the box; runs nothing.
  void hide();
  void ask_yes_no(const std::string& text, std::function<void()> yes,
                  std::function<void()> no) override;

  // Runs after a close that hid the box (nil: nothing).
  std::function<void()> callback;
  // Told each time the box shows or hides (the battle HUD holds the battle still meanwhile).
  std::function<void(bool shown)> on_shown;

 private:
  void set_label(const std::string& text);
  // The standard close: the click sound, hide, then `callback`.
  void close();
  // The close button's handler for the message shown.
  std::function<void()> close_action_;
  zui::ZView* label_ = nullptr;
  zui::ZView* close_button_ = nullptr;
  zui::ZView* yes_button_ = nullptr;
};

// The label of the "channel_quit_game" message from the channel's text "code|title|text":
// the title, a line break and the text; a shorter text shows the pieces it has (the title alone,
// or the only piece); nullopt for an empty text (the label keeps what it had).
std::optional<std::string> channel_quit_text(const std::string& text);

// A translation's one placeholder filled: its "%@" read as "%s" (any other "@" stays as it is)
// and the text formatted through the checked formatter; nullopt unless the text holds exactly
// one directive that takes a value.
std::optional<std::string> fill_placeholder(const std::string& translation,
                                            const std::string& value);

// The "IAP_CONNECTION_ERROR" text naming the store (`fill_placeholder`); a translation that does
// not fit shows as it stands.
std::string iap_error_text(const std::string& translation, const std::string& store_name);

// The overlay over a running purchase or video: a text and a spinner that turns at half a turn
// a second, also while the overlay is hidden. The hosts show and hide it through `hidden`.
class IapProgressView : public zui::ZView {
 public:
  // The spinner turns while hidden too.
  IapProgressView() { update_when_hidden(); }
  static constexpr double SPIN_SPEED = 3.14159265358979323846;  // radians a second
  void initialize(const zui::InitArgs& args) override;
  // Turns the spinner only: the overlay's other children do not animate.
  void update(double dt) override;
  zui::ZView* spinner = nullptr;
};

// A one-second burst of 20 sparkles of an atlas image, drawn at the view's position; it removes
// itself from its parent once a second of `clock` has passed since it was made (the framework's
// clock: slow frames do not keep it longer).
class BuyFxParticlesView : public zui::ZView {
 public:
  // It goes at the end of its life, shown or not.
  BuyFxParticlesView() { update_when_hidden(); }
  static constexpr int PARTICLES = 20;
  static constexpr double LIFETIME = 1;
  using Clock = std::function<double()>;
  static std::shared_ptr<BuyFxParticlesView> make(const std::string& particle_image,
                                                  double max_scale = 2, Clock clock = nullptr);
  void update(double dt) override;
  void _draw_self() override;

  std::unique_ptr<platform::ParticleSystem> particle_system;
  double created = 0;

 private:
  Clock clock_;
};

}  // namespace shop_views
