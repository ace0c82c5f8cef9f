// The handlers that every host of the shop's pop-ups (the battle HUD, the world map) gives the
// shop's requests and the store's and the adverts' results: the purchase-progress overlay, the
// message box, the earned gems' sound and label, and a new rewarded video after each one.
//
//   shop_views::ShopHost host;
//   host.show_message = [this](const std::string& k, const Value& a) { show_message(k, a); };
//   host.show_iap_progress = [this](bool shown) { show_iap_progress(shown); };
//   host.purchase_succeeded = [this](const std::string& id) { update_gems(); };
//   shop_views::set_shop_handlers(handlers_, std::move(host));
//
// A purchase the store never answers is dropped by the store as a failed one, so its finished
// signal still hides the overlay. Main loop only.
#pragma once

#include <functional>
#include <string>

#include "lib/zcore/value.h"
#include "platform/signal.h"

namespace shop_views {

struct ShopHost {
  std::function<void(const std::string& kind, const zcore::Value& arg)> show_message;
  std::function<void(bool shown)> show_iap_progress;
  // A purchase succeeded (after the overlay went and the gems' sound played).
  std::function<void(const std::string& product_id)> purchase_succeeded;
  // Whether a video that paid no gems still shows the "reward" message (with 0).
  bool reward_message_without_gems = false;
  // A message whose closing runs `then` (an advert offer's failed video: "reward_error").
  std::function<void(const std::string& kind, const zcore::Value& arg, std::function<void()> then)>
      show_message_then;
  // An advert offer's video was watched and its "reward" phase ran (the host refreshes its
  // offers' icons).
  std::function<void()> fullads_rewarded;
};

// Sets, in the host's table, the handlers of SGN_SHOP_SHOW_IAP_PROGRESS, SGN_SHOP_SHOW_MESSAGE,
// SGN_PS_PURCHASE_PRODUCT_PENDING, SGN_PS_PURCHASE_PRODUCT_FINISHED and
// SGN_PS_AD_SHOW_VIDEO_FINISHED. A video that paid gems emits SGN_SHOP_GEMS_CHANGED, which the
// host handles itself. The video of an advert offer (the ad store's) runs the offer's "reward"
// phase when watched; a failure other than closing it early shows "reward_error", whose
// closing runs the offer's `after`.
void set_shop_handlers(signals::HandlerTable& table, ShopHost host);

// What a finished rewarded video shows: "reward" (the gems earned), "reward_error" (a failure
// other than closing it early), or nothing.
struct VideoOutcome {
  std::string kind;  // empty: no message
  zcore::Value gems;
};
VideoOutcome video_outcome(bool success, const zcore::Value& data, int status,
                           bool reward_message_without_gems);

}  // namespace shop_views
