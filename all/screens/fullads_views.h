// The pop-ups of the advert offers (module "fullads_views"), which the HUD and the map hold only
// in the advert-funded edition: the reward pop-up (`FulladsRewardsView`, "fullads_rewards_view")
// and the glows and bursts it and the lucky wheel draw (`RewardParticles`). The ad store finds
// a host's pop-up by its view id and shows an offer in two phases: "preview" (what the advert
// pays, the play button) and "reward" (after the advert: the reward celebrated, the OK button).
//
//   auto* p = window->get_child_by_id("fullads_rewards_view");
//   static_cast<shop_views::FulladsRewardsView*>(p)->show(wf, "preview");
//   // play -> the ad store plays the advert -> show(wf, "reward") -> OK -> hide(), wf->after()
//
// Main thread only: handlers, tweens (on the host's timer) and particles run in its frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all/commerce/platform_services_fullads.h"
#include "all/screens/shop_view.h"
#include "lib/zframe/zui.h"
#include "lib/zframe/zui_window.h"
#include "platform/particles.h"

namespace shop_views {

namespace zui = zframe::zui;

// Registers the advert pop-ups' classes (from the list of view classes).
void register_fullads_classes();

// Whether this run is the advert-funded edition (the services table enables "fullads"): the hosts
// then build their advert nodes and read "gui_fullads".
bool fullads_edition();
// A host's advert pop-ups placed at `x` (half its width), their tweens on `timer`, and the ad
// store finding them in `window` from now on.
void host_fullads_popups(const std::shared_ptr<zui::ZWindow>& window, platform::Timer* timer,
                         double x);
// The ad store stops finding pop-ups in `window` (when it was the host).
void unhost_fullads_popups(const zui::ZWindow* window);

// A host's advert offer icons: every passing offer of `context` that names one of `icons`
// shows it (the first such offer of each icon), every other of `icons` is hidden. Nothing
// without the ad store.
void refresh_offer_icons(
    const std::string& context, const std::vector<std::string>& icons,
    const std::function<void(const std::string& icon, const platform_services::WorkflowPtr&)>& show,
    const std::function<void(const std::string& icon)>& hide);
// An offer icon tapped: the ad store hears of it (SGN_FULLADS_WORKFLOW_ICON_TOUCHED) and the
// offer's preview opens.
void offer_icon_touched(const platform_services::WorkflowPtr& wf);

// A glow or a burst of the shine picture. Styles: "field" (a steady glow over an ellipse of
// `size`), "highlight" (a slow sparkle), "explosion" and "explosion_big" (bursts only, 80 and
// 120 particles a start unless the template's `burst` says otherwise). Template keys: `stopped`
// (made stopped), `burst`, `particle_params` (setter name -> number or list of numbers).
class RewardParticles : public zui::ZView {
 public:
  static const std::vector<std::string>& styles();
  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  void _draw_self() override;
  // Emits again and, with a burst, that many particles at once.
  void start();
  // No more emission; live particles run out their life.
  void stop();

  std::unique_ptr<platform::ParticleSystem> ps;
  std::string style;
  int burst = 0;
};

// What a shown offer holds and how the pop-ups reach their host: the veil, the timer, the store.
class FulladsPopupView : public zui::ZView, public platform_services::FulladsPopup {
 public:
  FulladsPopupView() { update_when_hidden(); }
  void use_timer(platform::Timer* host) {
    fades.timer = host;
    update_when_hidden(host == nullptr);
  }
  void update(double dt) override;
  // Asks the ad store to play the shown offer's advert (`style` is not used).
  void play_ad(const std::string& style);
  // The shown offer; set by show, cleared by hide.
  platform_services::WorkflowPtr workflow;
  // While set, hide does nothing.
  bool hide_disabled = false;
  PopupTimer fades;

 protected:
  // The host window's dimming layer ("modal_bg_transparent_view") shown or hidden.
  void set_veil(bool shown);
  // The translation of the key that the offer's `i18n` holds under `name`.
  static std::string wf_text(const platform_services::WorkflowPtr& wf, const char* name);
  // A child the layout requires (logged when missing).
  zui::ZView* need(const std::string& id);
  void set_text(zui::ZView* label, const std::string& text);
  // A required button's tap: the click sound, then `fn`.
  void on_tap(const char* id, std::function<void()> fn);
  static void start_fx(zui::ZView* v);
  static void stop_fx(zui::ZView* v);
  // `v` shown at scale 1.4, tweened back to 1 in 0.6 s ("out-elastic").
  void pop_in(zui::ZView* v);
  zui::ZView* rays_ = nullptr;
  std::string phase_;
};

class FulladsRewardsView : public FulladsPopupView {
 public:
  static constexpr double RAYS_SPEED = 0.1;  // radians a second
  void initialize(const zui::InitArgs& args) override;
  void show(const platform_services::WorkflowPtr& wf, const std::string& phase) override;
  // Unless hide_disabled: the veil and the pop-up hidden, the offer cleared, then
  // SGN_SHOP_GEMS_CHANGED and SGN_FULLADS_REWARDS_HIDDEN.
  void hide();

 private:
  // The reward's images and captions; true for a gem multiplier's single reward.
  bool fill_reward(const zcore::Value& rewards);
};

// The lucky wheel (the map's only): five sectors, each an item with its crowns; the preview
// offers the advert and the odds, the reward spins the wheel onto the drawn item and reveals it
// with the reward's second part. The spin locks the pop-up from its start until OK shows
// (SPIN_LOCK seconds).
class FulladsWheelView : public FulladsPopupView {
 public:
  static constexpr double SPIN_LOCK = 5.5;
  // The sectors' items by index: sector n turns n * 2 pi / 5 from the first.
  static const std::vector<std::string>& sector_items();
  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  void show(const platform_services::WorkflowPtr& wf, const std::string& phase) override;
  // Unless hide_disabled: the veil and the pop-up hidden, the offer cleared, then
  // SGN_SHOP_GEMS_CHANGED (the map's gem label follows what the wheel paid).
  void hide();
  // The sectors' icons and crowns and the odds text from the offer's `rewards_list`.
  void prepare_wheel(const platform_services::WorkflowPtr& wf);
  // The spin and the reveal, on the host's timer.
  void spin();
  // The sector index under the pointer for a wheel rotation.
  static int sector_at(double r);

  // Ticks play only while the wheel turns; the sector of the last tick.
  bool sound_on = false;
  int last_sector = -1;

 private:
  void reveal();
  void cancel_script();
  zui::ZView* wheel_ = nullptr;
  std::vector<platform::TimerHandle> script_;
};

// One odds line of the wheel: the item's name, a colon and its whole percentage.
std::string wheel_odds_line(const std::string& item_name, double chance);

}  // namespace shop_views
