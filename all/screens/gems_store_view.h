// The gem store ("gems_store_view"): six gem packs on a slider, each bought through the store
// (a purchase request) or, for a pack whose product record says `play_ad`, by watching a
// rewarded video. The store starts the request and shows the purchase-progress overlay
// (SGN_SHOP_SHOW_IAP_PROGRESS) or reports why it could not (SGN_SHOP_SHOW_MESSAGE with
// "iap_error" or "reward_error"); the outcome arrives later as the store's or the adverts'
// signal, which the host handles. Gems are credited by the store or the advert service, never
// here.
//
//   auto* store = dynamic_cast<shop_views::GemsStoreView*>(window->get_child_by_id(
//       "gems_store_view"));
//   store->show(false);   // drops in from above the screen; a product sync if none succeeded
//
// The drop-in and lift-out tweens run on the host's timer (`timer`, frame time) and cancel each
// other, so a hide during the drop-in takes over from where the store is. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "all/screens/shop_view.h"
#include "lib/zframe/zui.h"
#include "platform/timer.h"

namespace shop_views {

// The packs in slider order: product id and picture.
struct GemPack {
  const char* id;
  const char* image;
};
inline constexpr GemPack GEM_PACKS[] = {
    {"gem_pack_handful", "inaps_gems_0002"}, {"gem_pack_bag", "inaps_gems_0003"},
    {"gem_pack_barrel", "inaps_gems_0004"},  {"gem_pack_chest", "inaps_gems_0005"},
    {"gem_pack_wagon", "inaps_gems_0006"},   {"gem_pack_vault", "inaps_gems_0007"},
};

class GemsStoreView : public zui::ZView {
 public:
  // Its fades run on its own timer, advanced by its update shown or not, until a host timer
  // is given (use_timer).
  GemsStoreView() { update_when_hidden(); }
  void use_timer(platform::Timer* host) {
    fades.timer = host;
    update_when_hidden(host == nullptr);
  }
  static constexpr double DROP_IN = 0.4, LIFT_OUT = 0.3, OVERSHOOT = 0.8;

  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  // `no_title` matters only to layouts with a title (the phone's has none).
  void show(bool no_title = false);
  void hide();

  // Told when the store shows and when it starts to leave (the battle HUD holds the battle
  // still meanwhile).
  std::function<void(bool shown)> on_shown;
  PopupTimer fades;
  platform::TimerHandle tween;
};

class GemsStoreItemView : public zui::ZImageView {
 public:
  // Reloads every pack on the window's slider from the store.
  static void reload(zui::ZWindow* window);

  void initialize(const zui::InitArgs& args) override;
  // The reward, and the buy button with the price ("?" until the store reported one) or the
  // video button.
  void load();
  void play_ad();
  void buy_iap();

  std::string item_name, item_image;
};

// A pack's title key ("MAP_INAPP_GEM_PACK_BAG").
std::string gem_pack_title_key(const std::string& id);

}  // namespace shop_views
