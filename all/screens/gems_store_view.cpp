/*
 * Shows and hides the gem store over its host's veil and fills each pack's card from the store's
 * product record. Opening syncs products if needed, reloads the cards, then drops the view in;
 * closing lifts it out. A card holds no price or reward of its own: it looks the record up again
 * at each load and each video tap. Taps end in signals, either the progress overlay or a message
 * naming the failure.
 */
#include "all/screens/gems_store_view.h"

#include <cctype>

#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/i18n.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services_gump.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "constants.h"
#include "lib/zframe/zui_args.h"

namespace shop_views {

using zcore::Value;

namespace {

// Replaces the view's click handler with `fn` and ignores the press details. A null view is
// skipped, so callers can pass a child lookup straight in.
void on_tap(zui::ZView* v, std::function<void()> fn) {
  if (!v) return;
  v->on_click = [fn = std::move(fn)](int, double, double, bool, bool) {
    fn();
    return false;
  };
}

// The pack's product as the store gives it; an empty record without a store or a product.
Value product_of(const std::string& id) {
  // The result is a table in every case, so callers read its fields without checking for a store
  // first.
  platform_services::IapStore* iap = platform_services::running_iap();
  Value p = iap ? iap->get_product(id) : Value();
  return p.is_table() ? p : Value::table();
}

// The consent platform still asks for the player's consent (status 2).
bool consent_required() {
  // No running platform, or one without a status yet, counts as nothing to ask, and the video goes
  // ahead.
  platform_services::Gump* cmp = platform_services::running_cmp();
  if (!cmp || !cmp->get_status().truthy()) return false;
  return cmp->get_consent_status() == 2;
}

}  // namespace

std::string gem_pack_title_key(const std::string& id) {
  // "gem_pack_vault" gives "MAP_INAPP_GEM_PACK_VAULT". The cast matters because toupper is
  // undefined for a negative char.
  std::string key = "MAP_INAPP_";
  for (char c : id) key += char(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// --- GemsStoreView ----------------------------------------------------------------------------

void GemsStoreView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  take_every_press(*this);
  if (!get_child_by_id("gems_store_items_slider"))
    logger().error("the gem store has no gems_store_items_slider");
  on_tap(get_child_by_id("gems_store_close_button"), [this] {
    sound_db.queue("GUIButtonCommon");
    hide();
  });
}

void GemsStoreView::update(double dt) {
  fades.update(dt);
  ZView::update(dt);
}

void GemsStoreView::show(bool) {
  // At most one sync an opening, and only while none has succeeded; the cards show "?" until
  // the next opening reloads them.
  if (platform_services::IapStore* iap = platform_services::running_iap();
      iap && !iap->get_sync_status().products.done())
    iap->sync_products();
  zui::ZWindow* w = get_window();
  // Each opening reads the records again, so prices that arrived since the last one show now.
  GemsStoreItemView::reload(w);
  if (zui::ZView* veil = w ? w->get_child_by_id("modal_bg_transparent_view") : nullptr)
    veil->hidden = false;
  // Puts the slider back at the x of its drag limits, wherever the last visit left it.
  if (zui::ZView* slider = get_child_by_id("gems_store_items_slider");
      slider && slider->drag_limits)
    slider->pos.x = slider->drag_limits->pos.x;
  hidden = false;
  // The resting place is y 0, so the drop starts one full height above it: a view 600 high starts
  // at -600.
  pos.y = -size.y;
  // An unfinished lift-out must go first: it would keep pulling pos.y upwards and end by hiding
  // the store just opened.
  fades.get().cancel(tween);
  tween = tween_on(fades.get(), DROP_IN, {{&pos.y, 0}}, platform::Ease("out-back", OVERSHOOT));
  if (on_shown) on_shown(true);
}

// The veil goes and `on_shown` hears false at once, but `hidden` turns true only when the lift-out
// ends, LIFT_OUT seconds later.
void GemsStoreView::hide() {
  zui::ZWindow* w = get_window();
  if (zui::ZView* veil = w ? w->get_child_by_id("modal_bg_transparent_view") : nullptr)
    veil->hidden = true;
  fades.get().cancel(tween);
  tween = tween_on(fades.get(), LIFT_OUT, {{&pos.y, -size.y}}, platform::Ease("in-back", OVERSHOOT),
                   [this] { hidden = true; });
  if (on_shown) on_shown(false);
}

// --- GemsStoreItemView ------------------------------------------------------------------------

void GemsStoreItemView::reload(zui::ZWindow* window) {
  // A null window or a window without the slider is ignored, and slider children that are not
  // packs are passed over.
  zui::ZView* slider = window ? window->get_child_by_id("gems_store_items_slider") : nullptr;
  if (!slider) return;
  for (zui::ZView* c : slider->child_views())
    if (auto* pack = dynamic_cast<GemsStoreItemView*>(c)) pack->load();
}

void GemsStoreItemView::initialize(const zui::InitArgs& args) {
  item_name = zui::string_arg(args, "item_name").value_or("");
  item_image = zui::string_arg(args, "item_image").value_or("");
  ZImageView::initialize(args);
  if (item_name.empty()) logger().error("a gem store pack names no product");
  zui::ZView* play = get_child_by_id("play_button");
  zui::ZView* buy = get_child_by_id("buy_button");
  on_tap(play, [this] {
    sound_db.queue("GUIButtonCommon");
    play_ad();
  });
  on_tap(buy, [this] {
    sound_db.queue("GUIButtonCommon");
    buy_iap();
  });
  if (zui::ZView* image = get_child_by_id("image"); image && !item_image.empty())
    image->set_image(std::optional<std::string>(item_image));
  if (auto* title = dynamic_cast<zui::ZLabel*>(get_child_by_id("title")))
    title->text = i18n::_(gem_pack_title_key(item_name));
  // Both badges follow fixed product ids, not prices or rewards; renaming a product means changing
  // its id here too.
  if (zui::ZView* b = get_child_by_id("most_popular")) b->hidden = item_name != "gem_pack_chest";
  if (zui::ZView* b = get_child_by_id("best_value")) b->hidden = item_name != "gem_pack_vault";
  load();
}

void GemsStoreItemView::load() {
  const Value product = product_of(item_name);
  if (auto* reward = dynamic_cast<zui::ZLabel*>(get_child_by_id("reward"))) {
    const Value& r = product["reward"];
    // A fraction is cut off, so 30.0 reads "30"; a record without a numeric reward leaves the
    // label blank.
    reward->text = r.is_number() ? std::to_string(static_cast<long long>(r.as_number())) : "";
  }
  zui::ZView* play = get_child_by_id("play_button");
  zui::ZView* buy = get_child_by_id("buy_button");
  // One flag drives both buttons, so a card offers the video or the purchase, not both. An empty
  // record falls to the purchase button.
  const bool video = product["play_ad"].truthy();
  if (play) play->hidden = !video;
  if (buy) buy->hidden = video;
  if (auto* l = dynamic_cast<zui::ZLabel*>(buy); l && !video) {
    const Value& price = product["price"];
    l->text = price.is_string() && !price.as_string().empty() ? price.as_string() : "?";
  }
}

// The record is checked first, then consent, then the advert itself. With no advert service, no
// provider or a refused start, the tap ends in the "reward_error" message.
void GemsStoreItemView::play_ad() {
  const Value product = product_of(item_name);
  if (!product["play_ad"].truthy() || !product["gems"].truthy()) {
    logger().error("Item product for %s not found or not gems.", item_name);
    return;
  }
  // An underage player is not sent to the consent form. For others the form takes this tap, and
  // the video needs another one.
  if (!services::consent().is_underage() && consent_required()) {
    if (platform_services::Gump* cmp = platform_services::running_cmp()) cmp->show_consent_form();
    return;
  }
  if (platform_services::AdvertApi* ads = platform_services::running_ads()) {
    if (const std::optional<std::string> provider = ads->get_provider_with_video_ad()) {
      // The reward travels with the advert: a reward of 5 gives {"rewards": {"gems": 5}}, and a
      // missing one gives 0.
      const Value data =
          Value::map({{"rewards", Value::map({{"gems", product["reward"].number_or(0)}})}});
      // The overlay shows only once the advert has started; a refusal falls through to the error
      // message below.
      if (ads->show_video_ad(*provider, data, std::string(AD_TYPE_REWARDED))) {
        signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
        return;
      }
    } else {
      // Fetched now, a later tap can succeed.
      ads->cache_video_ad();
    }
  }
  signals::emit(SGN_SHOP_SHOW_MESSAGE, std::string("reward_error"), Value());
  logger().error("Error tying to play video ad for product %s", item_name);
}

void GemsStoreItemView::buy_iap() {
  platform_services::IapStore* iap = platform_services::running_iap();
  // A missing store and a refused request look the same to the player. Returning here keeps the
  // progress overlay from covering the error message.
  if (!iap || !iap->purchase_product(item_name)) {
    signals::emit(SGN_SHOP_SHOW_MESSAGE, std::string("iap_error"), Value());
    logger().error("Error trying to purchase product %s", item_name);
    return;
  }
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
}

}  // namespace shop_views
