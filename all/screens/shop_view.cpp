/*
 * Runs the item shop through three cooperating kinds of view: the shop, the items on sale and the
 * backpack icons. They find each other by id through the window, and the selection is a name kept
 * in the props of "shop_items", written when an item is selected and read by the buy button. A
 * purchase loads the active slot, changes its bag and gems, saves it, then refreshes the backpack
 * and plays the effects.
 */
#include "all/screens/shop_view.h"

#include "all-phone/hud/game_gui.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/i18n.h"
#include "all/screens/iap_data.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "lib/zframe/zui_args.h"

namespace shop_views {

using zcore::Value;

namespace {

// A view of the window holding `v`, by id (nullptr outside a window).
zui::ZView* in_window(zui::ZView& v, const std::string& id) {
  zui::ZWindow* w = v.get_window();
  return w ? w->get_child_by_id(id) : nullptr;
}

void set_text(zui::ZView* v, const std::string& text) {
  // A null view or one that is not a label is passed over, so callers need not check what the
  // lookup found.
  if (auto* l = dynamic_cast<zui::ZLabel*>(v)) l->text = text;
}

std::shared_ptr<zui::ZView> make_image(const std::string& name) {
  // The result is null when the class is not registered or the created object is not a view, so
  // callers must test it.
  const zui::ClassInfo* c = zui::find_class("ZImageView");
  zui::ObjectPtr o = c ? c->create({{"image_name", Value(name)}}) : nullptr;
  return std::dynamic_pointer_cast<zui::ZView>(o);
}

// The gem store opened over the shop: the host's veil lies under the shop in the battle HUD,
// so the shop's uncovered parts must not react (a closed shop would resume the battle beneath
// the open gem store).
bool under_gem_store(zui::ZView& v) {
  zui::ZView* store = in_window(v, "gems_store_view");
  return store && !store->hidden;
}

void on_tap(zui::ZView* v, std::function<void()> fn) {
  if (!v) return;
  v->on_click = [v, fn = std::move(fn)](int, double, double, bool, bool) {
    // The gem store is checked at the time of the tap, not when the handler is installed, because
    // it can open and close while the shop stays up.
    if (!under_gem_store(*v)) fn();
    return false;
  };
}

// The slot's gem count (a missing or broken field counts as 0).
int gems_of(const Value& slot) {
  return static_cast<int>(slot["gems"].number_or(0));
}

Value active_slot() {
  return storage.active_slot_idx ? storage.load_slot() : Value();
}

// The item view selected last in the window's "shop_items".
ShopItemView* selected_item(zui::ZView& any) {
  zui::ZView* items = in_window(any, "shop_items");
  if (!items) return nullptr;
  // The selection is a name, not a pointer, so it is searched for among the children each time. A
  // name that no item carries gives nullptr.
  const Value& name = items->props["selected_view"];
  if (!name.is_string()) return nullptr;
  for (zui::ZView* c : items->child_views())
    if (auto* item = dynamic_cast<ShopItemView*>(c); item && item->item_name == name.as_string())
      return item;
  return nullptr;
}

}  // namespace

int slot_gems() {
  return gems_of(active_slot());
}

// --- PopupTimer -------------------------------------------------------------------------------

void PopupTimer::cancel(zui::ZView* v) {
  auto it = handles_.find(v);
  if (it == handles_.end()) return;
  get().cancel(it->second);
  // The entry is erased along with the cancelled tween, so the map keeps no stale handle for the
  // view.
  handles_.erase(it);
}

void PopupTimer::fade_out(zui::ZView* v, double duration) {
  if (!v) return;
  // Without this an older fade could hide the view, or pull its alpha down, in the middle of the
  // new one.
  cancel(v);
  // A finished fade leaves the view hidden at alpha 0, so both are restored before the next one
  // starts.
  v->alpha = 1;
  v->hidden = false;
  handles_[v] = v->tween_on(get(), duration, {{&v->alpha, 0}}, platform::Ease("in-expo"),
                            [v] { v->hidden = true; });
}

// --- ShopView ---------------------------------------------------------------------------------

void ShopView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  // Nothing under the open shop reacts to a press.
  take_every_press(*this);
  // Missing parts are only logged. The code that uses them tests for null, so the rest of the shop
  // still works.
  for (const char* id :
       {"shop_items", "shop_bag_items", "shop_buy_button", "shop_done_button", "shop_help_view",
        "shop_gems", "shop_board_title", "shop_board_desc", "shop_board_price",
        "shop_success_balloon", "shop_failure_arm", "shop_failure_balloon"})
    if (!get_child_by_id(id)) logger().error("the item shop has no %s", id);
  on_tap(get_child_by_id("shop_buy_button"), [this] { buy_pressed(); });
  zui::ZView* help = get_child_by_id("shop_help_view");
  if (help) take_every_press(*help);
  on_tap(help, [help] {
    // The slot is loaded at the tap and "seen" is created if absent. show() reads this mark, so
    // the help stays away at later openings; without a slot it is only hidden for now.
    Value slot = active_slot();
    if (slot.is_table()) {
      if (!slot["seen"].is_table()) slot.set("seen", Value::table());
      slot["seen"].set("shop_help", Value(true));
      storage.save_slot(slot);
    }
    help->hidden = true;
  });
  on_tap(get_child_by_id("shop_done_button"), [this] {
    sound_db.queue("GUIButtonCommon");
    hide();
  });
  // Only without an advert-funded store does the template build it.
  on_tap(get_child_by_id("shop_more_gems_button"), [] {
    sound_db.queue("GUIButtonCommon");
    signals::emit(SGN_SHOW_GEMS_STORE, true);
  });
}

void ShopView::update(double dt) {
  // This has no effect once a host timer is set, since that timer is advanced by its owner.
  fades.update(dt);
  ZView::update(dt);
}

void ShopView::show(const std::optional<std::string>& initial_item_name) {
  if (zui::ZView* more = get_child_by_id("shop_more_gems_button")) {
    platform_services::IapStore* iap = platform_services::running_iap();
    more->hidden = !iap || iap->is_premium();
  }
  const Value slot = active_slot();
  // A missing slot or "seen" table reads as not dismissed, so the help appears for a new slot.
  if (zui::ZView* help = get_child_by_id("shop_help_view");
      help && (!slot["seen"]["shop_help"].truthy() || DBG_SHOW_BALLOONS))
    help->hidden = false;
  // The counts are reloaded at each opening, as the slot may have changed while the shop was
  // closed.
  if (zui::ZView* bag = get_child_by_id("shop_bag_items"))
    ShopBagItemView::load_all(bag->child_views());

  if (zui::ZView* items = get_child_by_id("shop_items")) {
    ShopItemView* pick = nullptr;
    std::vector<ShopItemView*> all;
    for (zui::ZView* c : items->child_views())
      if (auto* item = dynamic_cast<ShopItemView*>(c)) all.push_back(item);
    // A requested name that matches no item leaves pick null, and the default below is used
    // instead.
    if (initial_item_name)
      for (ShopItemView* item : all)
        if (item->item_name == *initial_item_name) pick = item;
    if (!pick) {
      // The position counts from 1: with six items, 2 picks all[1], while 0 or 7 picks nothing and
      // is logged.
      const int at = static_cast<int>(items->props["initial_item"].number_or(1));
      if (at >= 1 && at <= int(all.size())) pick = all[at - 1];
    }
    if (pick) {
      pick->select();
    } else {
      logger().error("the item shop has no item at its initial_item");
    }
  }
  logger().info("item shop opened on %s",
                selected_item(*this) ? selected_item(*this)->item_name : std::string("nothing"));
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  signals::emit(SGN_SHOP_SHOWN);
  // The shop is uncovered last, after the counts, the selection and the board texts are in place.
  hidden = false;
}

void ShopView::hide() {
  hidden = true;
  signals::emit(SGN_SHOP_HIDDEN);
  signals::emit(SGN_SHOP_GEMS_CHANGED);
}

void ShopView::buy_pressed() {
  ShopItemView* item = selected_item(*this);
  if (!item) return;
  if (slot_gems() < item->price) {
    // While a "fullads" service is registered, iap stays null, so a player short of gems gets the
    // balloon and never the request for the gem store.
    const bool fullads = platform_services::registry().service("fullads") != nullptr;
    platform_services::IapStore* iap = fullads ? nullptr : platform_services::running_iap();
    if (iap && iap->is_premium_valid() && !iap->is_premium()) {
      signals::emit(SGN_SHOW_GEMS_STORE, false);
    } else {
      fades.fade_out(get_child_by_id("shop_failure_arm"), BALLOON_FADE);
      fades.fade_out(get_child_by_id("shop_failure_balloon"), BALLOON_FADE);
    }
    return;
  }
  sound_db.queue("InAppBuyGems");
  item->buy();
}

// --- ShopItemView -----------------------------------------------------------------------------

void ShopItemView::initialize(const zui::InitArgs& args) {
  item_name = zui::string_arg(args, "item_name").value_or("");
  ZView::initialize(args);
  game_gui::keep_pointer_events(*this);
  const iap_data::ShopItem* data = iap_data::find(item_name);
  // An unknown item keeps index 0 and price 0 and gets no icon and no press handlers, so a tap
  // cannot select it.
  if (!data) {
    logger().error("the item shop sells no item '%s'", item_name);
    return;
  }
  item_idx = data->item_idx;
  price = data->price;

  auto icon = make_image(iap_data::indexed("inaps_Icons_", item_idx));
  auto glow_view = make_image(iap_data::indexed("inaps_IconsGlow_", item_idx));
  if (!icon || !glow_view) return;
  glow_view->hidden = true;
  glow_view->scale = {GLOW_SCALE, GLOW_SCALE};
  // Centres the enlarged glow on the icon. For an icon 100 wide the offset is 100 * 0.5 * (1 -
  // 1.8) = -40; a glow of the same size, drawn 180 wide, then spans -40 to 140 around the centre
  // at 50.
  glow_view->pos = icon->size * 0.5 * (1 - GLOW_SCALE);
  // Behind the icon.
  add_child(glow_view);
  add_child(icon);
  glow = glow_view.get();
  // A size given by the template wins; otherwise the item takes the size of its icon.
  if (args.find("size") == args.end()) size = icon->size;
  // Pressed, it shrinks about its centre; the icon's corner stays at the template's place while
  // the touch area is widened by the (negative) padding.
  anchor = size * 0.5;
  // For a template position of 20, a size of 100 and a padding of -10 this gives 20 + 50 + 10 =
  // 80.
  pos = pos + size * 0.5 - padding;

  on_down = [this](int, double, double, bool) {
    scale = {0.95, 0.95};
    return false;
  };
  on_up = [this](int, double, double, zui::ZView*, bool) {
    scale = {1, 1};
    return false;
  };
  // Restores the size when the press leaves the item before it is released.
  on_exit = [this](zui::ZView*) { scale = {1, 1}; };
  on_click = [this](int, double, double, bool, bool) {
    if (under_gem_store(*this)) return false;
    sound_db.queue("GUIButtonCommon");
    select();
    return false;
  };
}

void ShopItemView::select() {
  // The glow is cleared on every sibling item first, so one item at most is lit and the previous
  // selection need not be known.
  if (zui::ZView* items = parent_view()) {
    for (zui::ZView* c : items->child_views())
      if (auto* other = dynamic_cast<ShopItemView*>(c); other && other->glow)
        other->glow->hidden = true;
  }
  if (glow) glow->hidden = false;
  // buy_pressed finds the item to buy through this name, so it must change together with the glow
  // and the board.
  if (zui::ZView* items = in_window(*this, "shop_items"))
    items->props.set("selected_view", Value(item_name));
  set_text(in_window(*this, "shop_board_title"),
           i18n::_(iap_data::indexed("INAPP_NAME_", item_idx)));
  set_text(in_window(*this, "shop_board_desc"),
           i18n::_(iap_data::indexed("INAPP_DESCRIPTION_", item_idx)));
  set_text(in_window(*this, "shop_board_price"), std::to_string(price));
}

void ShopItemView::buy() {
  Value slot = active_slot();
  // The price is checked again here because buy() can be called without the button, and this keeps
  // the gems from going below zero.
  if (gems_of(slot) < price) {
    logger().debug("Price exceeds available gems");
    return;
  }
  if (!slot["bag"].is_table()) slot.set("bag", Value::table());
  const Value& bag = slot["bag"];
  // The bag is the table inside the slot, so saving the slot saves the count. An item not yet held
  // counts from 0 and becomes 1; 2 becomes 3.
  bag.set(item_name, Value(bag[item_name.c_str()].number_or(0) + 1));
  slot.set("gems", Value(gems_of(slot) - price));
  if (!storage.save_slot(slot, std::nullopt, true))
    logger().error("the purchase of %s could not be saved", item_name);
  logger().info("item bought: %s for %d gems, %d left", item_name, price, gems_of(slot));
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  if (zui::ZView* bag_items = in_window(*this, "shop_bag_items")) {
    // buy_fx adds a particle view to the icon's parent, so the loop walks this copy rather than a
    // list that may be changing.
    const std::vector<zui::ZView*> icons = bag_items->child_views();
    // Reloading comes before the burst, so the icon of an item bought for the first time is
    // already visible when it plays.
    ShopBagItemView::load_all(icons);
    for (zui::ZView* v : icons)
      if (auto* b = dynamic_cast<ShopBagItemView*>(v); b && b->item_name == item_name) b->buy_fx();
  }
  if (auto* shop = dynamic_cast<ShopView*>(in_window(*this, "shop_view")))
    shop->fades.fade_out(shop->get_child_by_id("shop_success_balloon"), ShopView::BALLOON_FADE);
}

// --- ShopBagItemView --------------------------------------------------------------------------

void ShopBagItemView::initialize(const zui::InitArgs& args) {
  item_name = zui::string_arg(args, "item_name").value_or("");
  ZImageView::initialize(args);
  if (!iap_data::find(item_name))
    logger().error("the shop's backpack shows no item '%s'", item_name);
}

void ShopBagItemView::load_all(const std::vector<zui::ZView*>& items) {
  const Value slot = active_slot();
  for (zui::ZView* v : items) {
    auto* b = dynamic_cast<ShopBagItemView*>(v);
    if (!b) continue;
    const int n = static_cast<int>(slot["bag"][b->item_name.c_str()].number_or(0));
    // An icon without stock is hidden and its label left as it was; the label is rewritten when
    // the count is above 0 again.
    b->hidden = n <= 0;
    if (n > 0) set_text(b->get_child_by_id("bag_item_qty"), std::to_string(n));
  }
}

void ShopBagItemView::buy_fx() {
  zui::ZView* p = parent_view();
  if (!p) return;
  auto fx = BuyFxParticlesView::make("inaps_gemParticle_0001", 1);
  // The burst is a sibling of the icon, so it is placed in the parent's coordinates: an icon at 40
  // with size 60 puts it at 70.
  fx->pos = pos + size * 0.5;
  p->add_child(fx);
}

}  // namespace shop_views
