/*
 * Turns purchase and video results into calls on a shop host's callbacks. The handlers share one
 * heap copy of the host, so it lives as long as the table holds them. A finished video is first
 * offered to the running full-ads service; only when that returns no workflow is it treated as a
 * plain rewarded video. Both video paths end by asking the running advert service to cache
 * another.
 */
#include "all/screens/shop_signals.h"

#include <memory>

#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"

namespace shop_views {

using zcore::Value;

VideoOutcome video_outcome(bool success, const Value& data, int status,
                           bool reward_message_without_gems) {
  if (!success)
    return {status == platform_services::REQ_ERR_VIDEO_CLOSED_EARLY ? "" : "reward_error", {}};
  // With 5 gems reported the result is "reward" with 5. Without gems it is "reward" with 0 if the
  // host asked for that message, else an empty kind.
  const Value& gems = data["rewards"]["gems"];
  if (gems.truthy()) return {"reward", gems};
  if (reward_message_without_gems) return {"reward", Value(0)};
  return {};
}

void set_shop_handlers(signals::HandlerTable& table, ShopHost host) {
  auto h = std::make_shared<ShopHost>(std::move(host));
  auto message = [h](const std::string& kind, const Value& arg) {
    // The host's callbacks are tested when a signal arrives, so a host may leave them unset.
    if (h->show_message) h->show_message(kind, arg);
  };
  auto progress = [h](bool shown) {
    if (h->show_iap_progress) h->show_iap_progress(shown);
  };
  table.set(SGN_SHOP_SHOW_IAP_PROGRESS, [progress] { progress(true); });
  table.set(SGN_SHOP_SHOW_MESSAGE, message);
  table.set(SGN_PS_PURCHASE_PRODUCT_PENDING,
            [message, progress](const std::string& kind, bool, const std::string& id) {
              logger().debug("purchase pending: %s %s", kind, id);
              progress(false);
              message("purchase_pending", Value(id));
            });
  table.set(SGN_PS_PURCHASE_PRODUCT_FINISHED,
            [h, progress](const std::string& kind, bool success, const std::string& id) {
              logger().debug("purchase finished: %s %s %s", kind, success ? "true" : "false", id);
              progress(false);
              // A failure only hides the overlay; this handler shows no message for it.
              if (!success) return;
              platform_services::IapStore* iap = platform_services::running_iap();
              // Just the sound depends on the product listing gems; the host is told of every
              // success.
              if (iap && iap->get_product(id, true)["gems"].truthy()) {
                logger().info("gems of %s earned", id);
                sound_db.queue("InAppEarnGems");
              }
              if (h->purchase_succeeded) h->purchase_succeeded(id);
            });
  table.set(
      SGN_PS_AD_SHOW_VIDEO_FINISHED,
      [h, message, progress](const std::string& kind, bool success, const Value& data, int status) {
        logger().debug("advert video finished: %s %s %s", kind, success ? "true" : "false", status);
        progress(false);
        platform_services::Fullads* fa = platform_services::running_fullads();
        // A workflow means the video belonged to an offer. This branch then handles it completely
        // and returns, so the plain reward messages below are skipped.
        if (const platform_services::WorkflowPtr wf = fa ? fa->take_playing_ad(data) : nullptr) {
          if (success) {
            // The ads service paid the reward; the offer's pop-up celebrates it.
            fa->do_fullads_workflow(wf, "reward");
            if (h->fullads_rewarded) h->fullads_rewarded();
            signals::emit(SGN_SHOP_GEMS_CHANGED);
          } else if (status != platform_services::REQ_ERR_VIDEO_CLOSED_EARLY) {
            // The offer's continuation is handed over only through show_message_then, for the host
            // to run when the message closes.
            if (h->show_message_then)
              h->show_message_then("reward_error", Value(), wf->after);
            else
              message("reward_error", Value());
          } else if (!wf->has_rewards() && wf->after) {
            // An advert on the way (a restart, a quit) closed early: the way goes on.
            wf->after();
          }
          if (platform_services::AdvertApi* ads = platform_services::running_ads())
            ads->cache_video_ad();
          return;
        }
        // The advert service has paid the gems already: the host only shows them.
        const VideoOutcome o = video_outcome(success, data, status, h->reward_message_without_gems);
        if (o.kind == "reward" && o.gems.truthy()) {
          logger().info("advert reward: %s gems", o.gems.describe());
          sound_db.queue("InAppEarnGems");
        }
        // The kind is empty for a video closed early and for a success without gems that the host
        // did not ask to show.
        if (!o.kind.empty()) message(o.kind, o.gems);
        // This goes out for each successful video, whether or not gems were reported.
        if (success) signals::emit(SGN_SHOP_GEMS_CHANGED);
        if (platform_services::AdvertApi* ads = platform_services::running_ads())
          ads->cache_video_ad();
      });
}

}  // namespace shop_views
