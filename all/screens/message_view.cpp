/*
 * Implements the message box, the progress overlay and the sparkle burst, along with the logger
 * and class registration the shop views share. `show` resets the box, sets its label and handlers
 * for the kind asked for, and only then makes it visible. A tap on close goes through
 * `close_action_`, which by default hides the box and runs `callback`. The overlay and the burst
 * are driven by their `update` alone.
 */
#include "all/screens/message_view.h"

#include <algorithm>
#include <numbers>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all-phone/jni_android.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/shop_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_ondal_sdk.h"
#include "all/sound_db.h"
#include "lib/zcore/format.h"
#include "lib/zcore/strings.h"
#include "platform/clock.h"
#include "platform/graphics.h"

namespace shop_views {

namespace g = platform::graphics;
using zcore::Value;

zcore::Logger& logger() {
  // Looked up on the first call and kept as a reference, so later calls cost no search.
  static zcore::Logger& l = zcore::log::root().child("shop_views");
  return l;
}

// The sparkle burst has no entry here, since code builds it through `make`.
void register_classes() {
  gg::register_like<MessageView>("MessageView", "ZView");
  gg::register_like<IapProgressView>("IapProgressView", "ZView");
  gg::register_like<ShopView>("ShopView", "ZView");
  gg::register_like<ShopItemView>("ShopItemView", "ZView", {}, {"item_name", "size"});
  gg::register_like<ShopBagItemView>("ShopBagItemView", "ZImageView", {},
                                     {"image_name", "size", "item_name"});
  gg::register_like<GemsStoreView>("GemsStoreView", "ZView");
  gg::register_like<GemsStoreItemView>("GemsStoreItemView", "ZImageView", {},
                                       {"size", "item_name", "item_image"});
}

void take_every_press(zui::ZView& v) {
  game_gui::keep_pointer_events(v);
  v.propagate_drag = false;
  // This overwrites the view's own click handler, so a view that wants one must set it after this
  // call.
  v.on_click = [](int, double, double, bool, bool) { return false; };
}

// --- MessageView ------------------------------------------------------------------------------

const std::vector<std::string>& MessageView::kinds() {
  // `show` refuses whatever is not in this list, so a new kind needs an entry here as well as a
  // branch there.
  static const std::vector<std::string> k{
      "reward",           "reward_error", "iap_error",      "channel_quit_game",
      "purchase_pending", "custom_text",  "yes_no_question"};
  return k;
}

void MessageView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  take_every_press(*this);
  label_ = get_child_by_id("message_view_label");
  close_button_ = get_child_by_id("message_view_close_button");
  yes_button_ = get_child_by_id("button_yes");
  // A missing child is only logged; the code that uses these pointers checks them for null.
  for (auto [view, name] : {std::pair{label_, "message_view_label"},
                            {close_button_, "message_view_close_button"},
                            {yes_button_, "button_yes"}})
    if (!view) logger().error("the message box has no %s", name);
  if (close_button_) {
    // The handler looks up `close_action_` at each tap, so `show` can change what closing does
    // without touching the button.
    close_button_->on_click = [this](int, double, double, bool, bool) {
      if (close_action_) close_action_();
      return false;
    };
  }
  if (yes_button_) yes_button_->hidden = true;
  close_action_ = [this] { close(); };
}

void MessageView::close() {
  sound_db.queue("GUIButtonCommon");
  // Hiding comes before the callback, otherwise a message shown by the callback would be hidden
  // straight away.
  hide();
  // The callback may show the box again (a new message): take it first.
  if (std::function<void()> fn = std::move(callback)) {
    // A moved-from function has no guaranteed state, so it is emptied by hand. This must precede
    // the call, or it would wipe a callback set by a new message.
    callback = nullptr;
    fn();
  }
}

void MessageView::hide() {
  // `callback` is left as it was; it is dropped by the yes button or by the next `show`.
  hidden = true;
  if (on_shown) on_shown(false);
}

void MessageView::set_label(const std::string& text) {
  if (auto* l = dynamic_cast<zui::ZLabel*>(label_)) l->text = text;
}

std::optional<std::string> channel_quit_text(const std::string& text) {
  const std::vector<std::string> pieces = zcore::split(text, "|");
  if (pieces.empty()) return std::nullopt;
  // The first piece is the channel's code: it shows only when it is all there is.
  if (pieces.size() == 1) return pieces[0];
  if (pieces.size() == 2) return pieces[1];
  // Pieces after the third are ignored: "7|Bye|See you|x" gives "Bye", a line break and "See you".
  return pieces[1] + "\n" + pieces[2];
}

std::optional<std::string> fill_placeholder(const std::string& translation,
                                            const std::string& value) {
  // "%@ is busy" with "Store" gives "Store is busy". "Try later" formats without a value, so it is
  // refused; "%s or %s" fails for lack of a second value. Both return nullopt.
  std::string fmt = translation;
  for (size_t at = fmt.find("%@"); at != std::string::npos; at = fmt.find("%@", at + 2))
    fmt[at + 1] = 's';
  // Exactly one directive takes the value: with no argument it must fail, with one succeed.
  if (zcore::try_format_values(fmt, {})) return std::nullopt;
  return zcore::try_format_values(fmt, {Value(value)});
}

std::string iap_error_text(const std::string& translation, const std::string& store_name) {
  if (std::optional<std::string> text = fill_placeholder(translation, store_name)) return *text;
  return translation;
}

bool MessageView::show(const std::string& kind, const Value& arg, MessageActions actions) {
  // An unknown kind changes nothing: a question on show keeps its buttons and its answer.
  const auto& known = kinds();
  if (std::find(known.begin(), known.end(), kind) == known.end()) {
    logger().error("show_message called with unknown kind. skipping");
    return false;
  }
  // Clears what the previous message left, so that closing a "reward" box cannot run the "no"
  // answer of an earlier question.
  callback = nullptr;
  close_action_ = [this] { close(); };
  if (yes_button_) {
    yes_button_->on_click = nullptr;
    yes_button_->hidden = true;
  }
  if (kind == "reward") {
    set_label(zcore::format_values(i18n::_("ADS_REWARD_EARNED"), {arg}));
  } else if (kind == "reward_error") {
    set_label(i18n::_("ADS_NO_REWARD_VIDEO_AVAILABLE"));
    callback = std::move(actions.callback);
  } else if (kind == "iap_error") {
    platform_services::IapStore* iap = platform_services::running_iap();
    // Without a running store, or with one that has no display name, the text says "Store".
    const std::string name =
        iap && !iap->SRV_DISPLAY_NAME.empty() ? iap->SRV_DISPLAY_NAME : std::string("Store");
    set_label(iap_error_text(i18n::_("IAP_CONNECTION_ERROR"), name));
  } else if (kind == "channel_quit_game") {
    // An argument that is not a string leaves the label of the previous message in place.
    if (arg.is_string())
      if (std::optional<std::string> text = channel_quit_text(arg.as_string())) set_label(*text);
    // The SDK takes precedence over the channel service. With neither running, the standard close
    // stays and merely hides the box.
    if (platform_services::OndalSdk* sdk = platform_services::running_ondal_sdk()) {
      // The SDK's quit flow: the game quits when the SDK agrees.
      close_action_ = [sdk] {
        sound_db.queue("GUIButtonCommon");
        sdk->quit_game();
      };
    } else if (platform_services::Provider* channel =
                   platform_services::registry().service("channel")) {
      // Copying the id means the handler does not need the service object when the tap comes.
      const int srvid = channel->SRV_ID;
      // The channel ends the game itself: the box stays up until it does.
      close_action_ = [srvid] {
        sound_db.queue("GUIButtonCommon");
        jni_android::create_request_quit_game(srvid);
      };
    }
  } else if (kind == "purchase_pending") {
    set_label(zcore::format_values(i18n::_("PURCHASE_PENDING_MESSAGE"), {arg}));
  } else if (kind == "custom_text") {
    set_label(arg.is_string() ? arg.as_string() : zcore::tostring(arg));
  } else if (kind == "yes_no_question") {
    // Accepts both forms of the argument; text that is not a string gives an empty label, and the
    // buttons still work.
    const Value& text = arg.is_table() ? arg["text"] : arg;
    set_label(text.is_string() ? text.as_string() : std::string());
    if (yes_button_) {
      yes_button_->hidden = false;
      yes_button_->on_click = [this, yes = std::move(actions.yes_fn)](int, double, double, bool,
                                                                      bool) {
        sound_db.queue("GUIButtonCommon");
        // The box is hidden before the answer runs, so a message that the answer shows stays up.
        hide();
        // Drops the "no" answer held in `callback`, so that no later close can run it after a yes.
        callback = nullptr;
        if (yes) {
          std::function<void()> fn = yes;  // the answer may show another message
          fn();
        }
        return false;
      };
    }
    // The standard close runs `callback`, which makes the close button the "no" answer.
    callback = std::move(actions.no_fn);
  }
  hidden = false;
  // Runs after the label and handlers are set. A message replacing one still on show reports true
  // again, so a listener must not count shows against hides.
  if (on_shown) on_shown(true);
  return true;
}

void MessageView::ask_yes_no(const std::string& text, std::function<void()> yes,
                             std::function<void()> no) {
  // The result can be ignored, because this kind is in the known list.
  show("yes_no_question", Value::map({{"text", Value(text)}}),
       {.yes_fn = std::move(yes), .no_fn = std::move(no)});
}

// --- IapProgressView --------------------------------------------------------------------------

void IapProgressView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  take_every_press(*this);
  spinner = get_child_by_id("iap_progress_spinner");
  if (!spinner) logger().error("the progress overlay has no iap_progress_spinner");
}

void IapProgressView::update(double dt) {
  // Scaled by `dt`, so the speed does not depend on the frame rate: a frame of 0.1 s turns it by
  // about 0.314 radians. The angle is not wrapped.
  if (spinner) spinner->r -= SPIN_SPEED * dt;
}

// --- BuyFxParticlesView -----------------------------------------------------------------------

std::shared_ptr<BuyFxParticlesView> BuyFxParticlesView::make(const std::string& particle_image,
                                                             double max_scale, Clock clock) {
  auto v = std::make_shared<BuyFxParticlesView>();
  v->initialize({});
  // Without a clock of its own the burst follows the game time; a caller can pass another function
  // to control its age.
  v->clock_ = clock ? std::move(clock) : Clock(platform::clock::get_game_time);
  double s = 1;
  platform::TexturePtr tex = game_gui::frame_texture(particle_image, &s);
  // A missing image is only logged, and the view is still made and removed on time.
  if (!tex) logger().warning("no sparkle image %s", particle_image);
  v->particle_system = std::make_unique<platform::ParticleSystem>(tex, 500);
  platform::ParticleSystem& ps = *v->particle_system;
  ps.set_direction(0);
  // A spread of the full circle sends sparkles every way, which makes the direction above
  // irrelevant.
  ps.set_spread(2 * std::numbers::pi);
  // Sizes are multiplied by the frame's scale `s`: with `s` 0.5 and `max_scale` 2 they run from
  // 0.1 to 1.
  ps.set_sizes({0.2 * s, max_scale * s});
  // The longest life, 0.75 s, is below LIFETIME, so the sparkles have faded before the view goes.
  // Raise one only with the other in mind.
  ps.set_particle_lifetime(0, 0.75);
  ps.set_speed(100, 200);
  ps.set_radial_acceleration(-200, -200);
  ps.set_colors({{255, 255, 255, 255}, {255, 255, 255, 0}});
  // The whole burst is emitted here at once; `update` only moves it on.
  ps.emit(PARTICLES);
  // Must come from the same clock that `update` reads, or the age would be meaningless.
  v->created = v->clock_();
  return v;
}

void BuyFxParticlesView::update(double dt) {
  if (is_destroyed()) return;
  // Age is the clock's difference, not a sum of `dt`: made at 10.0, the view stays at 11.0 and
  // goes on the first update after it.
  if (clock_() - created > LIFETIME) {
    destroy();
    return;
  }
  if (particle_system) particle_system->update(dt);
}

void BuyFxParticlesView::_draw_self() {
  if (!particle_system) return;
  // The burst is centred in the view; with a size of zero that is the view's own origin.
  particle_system->draw(size.x / 2, size.y / 2);
}

}  // namespace shop_views
