// The backpack: its button and modes, the bar of item buttons with their counts, what a fired
// item shows (count, tap mark, the coins' gnome, the hearts' flight), its unlock at the first
// wave and its signal handler.
#include "all-phone/hud/game_gui_bag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all/components/shop_item.h"
#include "all/entity.h"
#include "all/gg_button.h"
#include "all/gg_classes.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/message_view.h"
#include "all/screens/shop_view.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/store.h"
#include "all/user_casts.h"
#include "lib/zframe/zui_args.h"
#include "platform/timer.h"

namespace game_gui {

using zcore::Point;
using zcore::Value;

namespace {

namespace g = platform::graphics;

// The button's modes. set_mode compares these by value and turns a string it does not know into
// DEFAULT, so a new mode needs its own branch there.
const char* const LOCKED = "locked";
const char* const UNLOCKED = "unlocked";
const char* const SELECTED = "selected";
const char* const ITEM = "item";
const char* const DEFAULT = "default";

// The timer of the running HUD's views; the shared one without a HUD (a widget on its own).
platform::Timer& bag_timer() {
  GameGui* gui = current();
  // A HUD that has no window yet counts as no HUD here. The timer is asked for at each use, also
  // inside callbacks, so a delayed step runs on whichever timer is current when it fires.
  return gui && gui->window ? gui->view_timer() : platform::default_timer();
}

// A point of the window (HUD units) in the space of one of its views (no rotation on the way).
Point window_to_view(const zui::ZView& v, Point p) {
  // The chain is collected from the view upwards, without the window itself, then walked backwards
  // so the outermost parent's transform is undone first. For x = 100, an outer view with pos 20,
  // scale 2, anchor 0 gives (100 - 20) / 2 + 0 = 40; an inner one with pos 10, scale 1, anchor 5
  // then gives 35.
  std::vector<const zui::ZView*> chain;
  for (const zui::ZView* at = &v; at && !at->as_window(); at = at->parent_view())
    chain.push_back(at);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const zui::ZView* at = *it;
    // Inverts one view's placement: take off its position, divide by its scale, add its anchor.
    // The scale must not be zero.
    p = Point{(p.x - at->pos.x) / at->scale.x + at->anchor.x,
              (p.y - at->pos.y) / at->scale.y + at->anchor.y};
  }
  return p;
}

double prop_number(const zui::ZView& v, const char* key, double fallback) {
  const Value& n = v.props[key];
  // A missing prop or one of another type gives the fallback, so layouts may leave these keys out.
  return n.is_number() ? n.as_number() : fallback;
}

// A burst of sparkles at a point of the layer.
void burst(zui::ZView* layer, Point at, double scale = 1) {
  if (!layer) return;
  auto fx = ItemRewardParticles::make(scale);
  fx->pos = at;
  // The layer holds the burst from here on; the burst's own one-second timer, started in make,
  // takes it away again.
  layer->add_child(fx);
}

// The bar is the button's sibling in the backpack's view.
zui::ZView* contents_of(zui::ZView& button) {
  // Looked up afresh on each call and null for a button without a parent, so callers test the
  // result.
  zui::ZView* bag = button.parent_view();
  return bag ? bag->get_child_by_id("bag_contents_view") : nullptr;
}

}  // namespace

bool ingame_shop_on() {
  // Read from the remote config at every call, not cached. The plus buttons, their clicks and the
  // unlock at the first wave all follow the value of that moment.
  return services::remote_config().v("ingame_shop").truthy();
}

int bag_slot_count(const std::string& item) {
  // Without an active slot there is no backpack to read (and asking the storage for one
  // would report an error).
  if (!storage.active_slot_idx) return 0;
  const Value slot = storage.load_slot();
  // An item the slot does not list counts as 0, a fraction is rounded down and a negative number
  // is raised to 0: 2.7 gives 2, -1 gives 0.
  return std::max(0, static_cast<int>(std::floor(slot["bag"][item.c_str()].number_or(0))));
}

// --- BagButton -------------------------------------------------------------------------------

void BagButton::initialize(const zui::InitArgs& args) {
  default_image_name = zui::string_arg(args, "default_image_name");
  selected_image_name = zui::string_arg(args, "selected_image_name");
  icon_bg_image_name = zui::string_arg(args, "icon_bg_image_name");
  zui::InitArgs base;
  // The base class gets only the picture and the size. The default picture is handed over under
  // the base's own key, "image_name"; the other two pictures are kept for set_mode.
  if (default_image_name) base["image_name"] = *default_image_name;
  if (auto it = args.find("size"); it != args.end()) base["size"] = it->second;
  ZImageView::initialize(base);
  // Presses on the button never reach the battlefield beneath.
  keep_pointer_events(*this);
  on_click = [this](int, double, double, bool, bool) {
    toggle_selection();
    return false;
  };
  // Its icons and doors let the press through to the button.
  for (zui::ZObject* o : flatten()) {
    zui::ZView* v = o->as_view();
    // The flattened list holds the button itself too. It must be skipped, or the next line would
    // undo keep_pointer_events and let presses through to the battlefield.
    if (!v || v == this) continue;
    v->propagate_on_down = v->propagate_on_up = v->propagate_on_click = true;
  }
  set_mode(LOCKED);
}

// Shows the one icon whose id equals the item's name and hides the rest; with no name every icon
// is hidden. An item without a matching icon leaves the button blank.
void BagButton::show_icons(const std::optional<std::string>& only) {
  zui::ZView* icons = get_child_by_id("bag_button_icons");
  if (!icons) return;
  for (zui::ZView* c : icons->child_views()) c->hidden = !only || c->id != *only;
}

// Puts both doors back on their first frame and makes them visible again, since update_bag hides
// them after they have opened. Closed doors stay paused on that frame; open ones start playing
// from it.
void BagButton::set_doors(bool closed) {
  for (const char* id : {"left_door", "right_door"}) {
    zui::ZView* d = get_child_by_id(id);
    if (!d) continue;
    d->hidden = false;
    d->ts = 0;
    if (d->animation) d->animation->paused = closed;
  }
}

void BagButton::set_mode(const std::string& m, const std::optional<std::string>& item) {
  mode = m;
  // Cleared before the branches, so that only ITEM mode ever holds a selected item.
  selected_item.reset();
  if (zui::ZView* lock = get_child_by_id("lock")) lock->hidden = m != LOCKED;
  if (m == LOCKED) {
    disable(false);
    show_icons(std::nullopt);
    set_doors(true);
  } else if (m == UNLOCKED) {
    enable();
    set_image(default_image_name);
    show_icons(std::nullopt);
    set_doors(false);
  } else if (m == SELECTED) {
    set_image(selected_image_name);
    show_icons(std::nullopt);
  } else if (m == ITEM) {
    set_image(icon_bg_image_name);
    show_icons(item);
    selected_item = item;
  } else {
    // Reached for DEFAULT and for any unknown string. The mode is written again so that the button
    // never keeps a name the other methods do not test for.
    enable();
    mode = DEFAULT;
    set_image(default_image_name);
    show_icons(std::nullopt);
  }
}

// Touches only the button and its bar. LOCKED and UNLOCKED stay as they are, so a deselect cannot
// open a locked bag. The HUD's mode and its selected_bag_item are left to the caller, as
// toggle_selection does.
void BagButton::deselect() {
  if (mode == SELECTED || mode == ITEM) set_mode(DEFAULT);
  if (zui::ZView* bar = contents_of(*this)) bar->hidden = true;
}

void BagButton::select_item(const std::string& item) {
  set_mode(ITEM, item);
  if (zui::ZView* bar = contents_of(*this)) bar->hidden = true;
  if (gui) {
    // The item is stored before the mode changes, so whatever the HUD does on entering the mode
    // already finds it.
    gui->selected_bag_item = item;
    gui->set_mode(GUI_MODE_BAG_ITEM);
  }
}

// One tap does one of three things by the HUD's mode: with an item chosen it puts the item back,
// with the bar open it closes the bar, and otherwise it opens the bar. LOCKED is not tested here;
// set_mode(LOCKED) disables the button instead.
void BagButton::toggle_selection() {
  // A button without its HUD reads its own mode as the HUD's.
  std::string hud_mode = GUI_MODE_IDLE;
  if (gui) {
    hud_mode = gui->mode;
  } else if (mode == ITEM) {
    hud_mode = GUI_MODE_BAG_ITEM;
  } else if (mode == SELECTED) {
    hud_mode = GUI_MODE_BAG;
  }
  logger().debug("BagButton toggle_selection in mode %s", hud_mode);
  if (hud_mode == GUI_MODE_BAG_ITEM) {
    // The chosen item is put back without firing.
    deselect();
    if (gui) {
      gui->selected_bag_item.clear();
      gui->set_mode(GUI_MODE_IDLE);
    }
  } else if (hud_mode == GUI_MODE_BAG) {
    if (gui) gui->set_mode(GUI_MODE_IDLE);
    set_mode(DEFAULT);
    if (zui::ZView* bar = contents_of(*this)) bar->hidden = true;
  } else {
    if (gui) {
      // The HUD drops its other selections first. The button's SELECTED mode and the open bar are
      // set after both HUD calls, so nothing those calls do to the bag can close it again.
      gui->deselect_all();
      gui->set_mode(GUI_MODE_BAG);
    }
    set_mode(SELECTED);
    if (zui::ZView* bar = contents_of(*this)) bar->hidden = false;
    sound_db.queue("GUISpellSelect");
  }
}

void BagButton::fire_item(const std::string& item, double x, double y, const EntityPtr& entity) {
  // The button goes back to DEFAULT and the bar closes before any effect plays. The refresh below
  // reads the count from the storage, so the spent item must already be taken off there for the
  // new number to show.
  deselect();
  if (zui::ZView* bar = contents_of(*this))
    if (auto* b = dynamic_cast<BagItemButton*>(bar->get_child_by_id("bag_item_" + item)))
      b->refresh();
  const ShopItem* reward = entity ? entity->get<ShopItem>() : nullptr;
  if (item == "coins") {
    play_coins(x, y);
  } else if (item == "hearts") {
    // The number of hearts comes from the fired entity's ShopItem reward, rounded down. Without an
    // entity, that component or a reward it is 0: the burst at the tap still plays, but no heart
    // flies.
    play_hearts(x, y, static_cast<int>(std::floor(reward ? reward->reward.value_or(0) : 0)));
  } else if (item == "atomic_bomb") {
    // The bomber flies over the screen's centre whatever was tapped; the mark stays on the tap.
    if (gui) {
      const Point w = gui->u2w({x, y});
      gui->show_feedback("ok", x, y, w.x, w.y);
    }
  } else if (gui) {
    gui->show_feedback("ok", x, y);
  }
}

void BagButton::play_coins(double x, double y) {
  if (!gui) return;
  zui::ZView* layer = gui->view("layer_gui_hud");
  zui::ZView* gnome = gui->view("user_item_gold_gnome_view");
  if (!layer) return;
  const Point tap = window_to_view(*layer, {x, y});
  burst(layer, tap);
  if (!gnome) return;
  platform::Timer& t = bag_timer();
  // Without these props both values fall back to the present pos.x, and the gnome then fades in
  // and out without sliding.
  const double hidden_x = prop_number(*gnome, "hidden_x", gnome->pos.x);
  const double shown_x = prop_number(*gnome, "shown_x", gnome->pos.x);
  // The gnome's centre where it stops, in the layer's space.
  const Point centre_in_parent{
      shown_x + (gnome->size.x / 2 - gnome->anchor.x) * gnome->scale.x,
      gnome->pos.y + (gnome->size.y / 2 - gnome->anchor.y) * gnome->scale.y};
  // The centre was worked out in the space of the gnome's parent. When that is not the layer, it
  // goes up to window units and down again into the layer's space, or the second burst would miss
  // the gnome.
  const Point centre =
      gnome->parent_view() == layer
          ? centre_in_parent
          : window_to_view(*layer, GameGui::to_window(*gnome->parent_view(), centre_in_parent));
  burst(layer, centre);
  // Coins used again while the gnome is out start its visit afresh.
  for (platform::TimerHandle h : gnome_tweens_) t.cancel(h);
  // The old handles are dropped once cancelled. Without the cancel, the previous visit's fade-out
  // would hide the gnome in the middle of the new one.
  gnome_tweens_.clear();
  gnome->hidden = false;
  gnome->alpha = 0;
  gnome->pos.x = hidden_x;
  // The timer can outlast the view, so the delayed steps test this weak pointer before they use
  // the raw one.
  std::weak_ptr<zui::ZObject> weak = gnome->shared_from_this();
  gnome_tweens_.push_back(t.tween(1.2, &gnome->pos.x, shown_x, platform::Ease("out-elastic")));
  gnome_tweens_.push_back(t.tween(0.2, &gnome->alpha, 1, platform::Ease("linear")));
  // The fade-out starts at 1 s and takes 0.2 s, so it ends together with the 1.2 s slide. Its
  // handle joins the same list, so that a repeated use can cancel it too.
  gnome_tweens_.push_back(t.after(1, [this, weak, gnome] {
    if (weak.expired()) return;
    gnome_tweens_.push_back(
        bag_timer().tween(0.2, &gnome->alpha, 0, platform::Ease("linear"), [weak, gnome] {
          if (!weak.expired()) gnome->hidden = true;
        }));
  }));
}

void BagButton::play_hearts(double x, double y, int hearts) {
  if (!gui) return;
  zui::ZView* layer = gui->view("layer_gui_hud");
  zui::ZView* bar = gui->view("hud_view");
  if (!layer) return;
  const Point tap = window_to_view(*layer, {x, y});
  burst(layer, tap);
  // Without the HUD bar the hearts have nowhere to go and end where they started, at the tap.
  Point dest = tap;
  if (bar) {
    dest = window_to_view(*layer, GameGui::to_window(*bar, {prop_number(*bar, "heart_x", 0),
                                                            prop_number(*bar, "heart_y", 0)}));
  }
  platform::Timer& t = bag_timer();
  std::weak_ptr<zui::ZObject> weak_layer = layer->shared_from_this();
  // All hearts are created now but hidden, and each waits its turn. With 3 hearts the delays are
  // 0, 1 and 2 times HEARTS_INTERVAL, so the first sets off without waiting. A count of 0 or less
  // skips the loop.
  for (int i = 1; i <= hearts; ++i) {
    auto heart = std::make_shared<zui::ZImageView>();
    heart->initialize({});
    heart->set_image(std::optional<std::string>("heart_0001"));
    heart->anchor = Point{heart->size.x / 2, heart->size.y / 2};
    heart->pos = tap;
    heart->hidden = true;
    layer->add_child(heart);
    std::weak_ptr<zui::ZObject> weak = heart->shared_from_this();
    zui::ZImageView* h = heart.get();
    t.after((i - 1) * user_casts::HEARTS_INTERVAL, [weak, weak_layer, h, layer, dest] {
      if (weak.expired()) return;
      h->hidden = false;
      platform::Timer& tt = bag_timer();
      // The two axes ease differently, which bends the path: x first backs away a little, then
      // speeds up, while y moves evenly. Both last HEART_FLIGHT, so the finish hooked to the y
      // tween also marks the end of x.
      tt.tween(user_casts::HEART_FLIGHT, &h->pos.x, dest.x, platform::Ease("in-back"));
      tt.tween(user_casts::HEART_FLIGHT, &h->pos.y, dest.y, platform::Ease("linear"),
               [weak, weak_layer, h, layer, dest] {
                 // The heart and the layer are tested apart: a heart removed early still leaves
                 // its sparkle at the bar, as long as the layer exists.
                 if (!weak.expired()) h->destroy();
                 if (!weak_layer.expired()) burst(layer, dest, 0.4);
               });
    });
  }
}

// --- BagItemButton ---------------------------------------------------------------------------

void BagItemButton::initialize(const zui::InitArgs& args) {
  item = zui::string_arg(args, "item").value_or("");
  image_suffix = zui::string_arg(args, "image_suffix").value_or("");
  ZView::initialize(args);
  // Touches on an item never reach the battlefield, usable or not.
  propagate_on_touch_down = propagate_on_touch_up = propagate_on_touch_move = false;
  propagate_on_down = propagate_on_up = propagate_on_click = false;
  but = get_child_by_id("bag_item_button");
  plus = get_child_by_id("bag_item_plus");
  qty = get_child_by_id("bag_item_qty");
  if (item.empty()) logger().error("BagItemButton %s names no item", id);
  // The usable picture is set first; the refresh at the end swaps it for the "off" one if the item
  // is locked or used up.
  set_pictures("backPack_icons_" + image_suffix);
  if (but) {
    but->on_click = [this](int, double, double, bool, bool) {
      zui::ZWindow* w = get_window();
      // The backpack's button is looked up at the click, so the item keeps no pointer to it and a
      // window without one just ignores the tap.
      auto* button = w ? dynamic_cast<BagButton*>(w->get_child_by_id("bag_button")) : nullptr;
      if (button) button->select_item(item);
      return false;
    };
  }
  if (plus) {
    plus->hidden = true;
    plus->on_click = [this](int, double, double, bool, bool) {
      // Tested again at the click, because the config may have changed since the plus was shown.
      if (!ingame_shop_on()) return false;
      GameGui* gui = current();
      auto* shop = gui ? gui->view_as<shop_views::ShopView>("shop_view") : nullptr;
      if (shop)
        shop->show(item);
      else
        logger().warning("no item shop to open on %s", item);
      return false;
    };
  }
  refresh();
}

void BagItemButton::set_pictures(const std::string& name) {
  auto* b = dynamic_cast<gg::GGImageButton*>(but);
  if (!b) return;
  // All three states get the same picture, so hovering or pressing does not bring back the one
  // from before, for example the "on" icon of an item that has just run out.
  b->default_image_name = b->hover_image_name = b->click_image_name = name;
  b->set_image(std::optional<std::string>(name), b->size);
}

void BagItemButton::refresh() {
  // Starts from unlocked, so without a HUD, a store, a level or a list of locked items only the
  // count decides whether the item can be used.
  locked = false;
  if (GameGui* gui = current()) {
    const Store* s = gui->store();
    if (s && s->level && s->level->locked_items) {
      const auto& l = *s->level->locked_items;
      locked = std::find(l.begin(), l.end(), item) != l.end();
    }
  }
  show_count(bag_slot_count(item));
}

void BagItemButton::show_count(int n) {
  count = std::max(0, n);
  // The label gets the true count even when the item is locked: a locked item with 3 left reads
  // "3" yet is disabled.
  if (auto* l = dynamic_cast<zui::ZLabel*>(qty)) l->text = std::to_string(count);
  if (count < 1 || locked) {
    disable_item();
  } else {
    enable_item();
  }
}

void BagItemButton::disable_item() {
  // The plus takes the number's place only for an item that has run out. A locked item gets no
  // plus, since buying more would not make it usable in this stage.
  if (ingame_shop_on() && !locked) {
    if (plus) plus->hidden = false;
    if (qty) qty->hidden = true;
  }
  set_pictures("backPack_icons_off_" + image_suffix);
  if (but) but->disable(false);
  but_disabled_ = true;
}

void BagItemButton::enable_item() {
  // Undoes the swap made by disable_item. With the shop off that swap is not made, so there is
  // nothing to turn back.
  if (ingame_shop_on()) {
    if (plus) plus->hidden = true;
    if (qty) qty->hidden = false;
  }
  set_pictures("backPack_icons_" + image_suffix);
  if (but) but->enable();
  but_disabled_ = false;
}

// --- ItemRewardParticles ---------------------------------------------------------------------

std::shared_ptr<ItemRewardParticles> ItemRewardParticles::make(double scale) {
  auto v = std::make_shared<ItemRewardParticles>();
  v->initialize({});
  double ref_scale = 1;
  platform::TexturePtr tex = frame_texture("lives_particle", &ref_scale);
  // frame_texture fills in ref_scale, the texture's own factor, and the particle size joins it
  // with the burst's scale. With 0.5 and a scale of 0.4 a particle starts at 0.2 and shrinks to
  // 0.1.
  const double p = ref_scale * scale;
  v->ps = std::make_unique<platform::ParticleSystem>(tex, 500);
  platform::ParticleSystem& ps = *v->ps;
  ps.set_direction(-std::numbers::pi / 2);
  // A spread of a full turn sends particles every way, so the direction set above does not favour
  // any side.
  ps.set_spread(2 * std::numbers::pi);
  ps.set_sizes({p, 0.5 * p});
  // No particle lives longer than 0.8 s and all 150 are emitted at once, so the burst has faded
  // before the timer below destroys the view at 1 s. A longer life here needs a later timer.
  ps.set_particle_lifetime(0, 0.8);
  ps.set_speed(50 * scale, 300 * scale);
  ps.set_radial_acceleration(-50 * scale, -50 * scale);
  ps.set_colors({{255, 255, 255, 255}, {255, 255, 255, 0}});
  ps.emit(150);
  // Held weakly, so the timer neither keeps a burst alive after its layer is gone nor destroys it
  // twice.
  std::weak_ptr<zui::ZObject> weak = v->shared_from_this();
  bag_timer().after(1, [weak] {
    if (auto o = weak.lock())
      if (zui::ZView* view = o->as_view()) view->destroy();
  });
  return v;
}

void ItemRewardParticles::update(double dt) {
  ZView::update(dt);
  if (ps) ps->update(dt);
}

void ItemRewardParticles::_draw_self() {
  if (!ps) return;
  // Additive blending makes overlapping sparkles brighter. The earlier mode, both of its parts, is
  // put back afterwards, or the views drawn next would be added to the picture as well.
  auto blend = g::get_blend_mode();
  g::set_blend_mode(platform::BlendMode::add);
  ps->draw(0, 0);
  g::set_blend_mode(blend.first, blend.second);
}

void register_bag_classes() {
  // The keys listed for each class are the ones its initialize reads; an argument added there
  // belongs in this list too.
  gg::register_like<BagButton>(
      "BagButton", "ZImageView", {},
      {"default_image_name", "selected_image_name", "icon_bg_image_name", "size"});
  gg::register_like<BagItemButton>("BagItemButton", "ZView", {}, {"item", "image_suffix"});
  gg::register_like<ItemRewardParticles>("ItemRewardParticles", "ZView");
}

// --- the HUD's part ---------------------------------------------------------------------------

BagButton* GameGui::bag_button() const {
  return view_as<BagButton>("bag_button");
}

void GameGui::wire_bag() {
  if (BagButton* b = bag_button()) {
    b->gui = this;
    // Each wiring starts with a shut bag; unlock_bag_at_first_wave decides later whether it opens.
    b->set_mode(LOCKED);
  }
  refresh_bag_items();
}

void GameGui::update_bag(double) {
  // The opened doors go once their animation has run, also on frames that are not drawn.
  BagButton* b = bag_button();
  // In LOCKED mode the doors are shut and must stay visible.
  if (!b || b->mode == LOCKED) return;
  for (const char* id : {"left_door", "right_door"}) {
    zui::ZView* d = b->get_child_by_id(id);
    if (!d || d->hidden || !d->animation || d->animation->paused) continue;
    const auto shown = d->animation_frame(*d->animation, d->ts, d->loop, d->fps);
    // The second value reaches 1 when the animation has run through once. Hidden doors are passed
    // over from then on, until set_doors shows them again.
    if (shown && shown->second >= 1) d->hidden = true;
  }
}

void GameGui::register_bag_handlers() {
  handlers_.set(SGN_SHOP_GEMS_CHANGED, [this] {
    show_shop_gems();
    refresh_bag_items();
  });
  // The shop's fades and the gem store's drop run on the window's timer.
  if (auto* shop = view_as<shop_views::ShopView>("shop_view")) shop->use_timer(view_timer_.get());
  if (auto* gems = view_as<shop_views::GemsStoreView>("gems_store_view"))
    gems->use_timer(view_timer_.get());
}

void GameGui::show_message(const std::string& kind, const Value& arg) {
  if (auto* box = view_as<shop_views::MessageView>("message_view")) {
    box->show(kind, arg);
  } else {
    logger().warning("no message box for the message %s", kind);
  }
}

void GameGui::show_iap_progress(bool shown) {
  if (zui::ZView* v = view("iap_progress_view")) v->hidden = !shown;
}

void GameGui::show_shop_gems() {
  if (auto* l = view_as<zui::ZLabel>("shop_gems")) {
    // Without an active slot an empty value stands in for it, and the label reads "0".
    const Value slot = storage.active_slot_idx ? storage.load_slot() : Value();
    l->text = std::to_string(static_cast<long long>(slot["gems"].number_or(0)));
  }
}

void GameGui::unlock_bag_at_first_wave() {
  BagButton* b = bag_button();
  if (!b) return;
  const Store* s = store();
  // Only a challenge puts items out of reach; one that forbids all six keeps the bag shut.
  if (s && s->level && s->level->locked_items) {
    const auto& l = *s->level->locked_items;
    const bool all = std::all_of(BAG_ITEMS.begin(), BAG_ITEMS.end(), [&](const std::string& i) {
      return std::find(l.begin(), l.end(), i) != l.end();
    });
    if (all) {
      logger().debug("backpack stays locked: the challenge locks every item");
      return;
    }
  }
  // With the shop on, even an empty bag opens, because its plus buttons can fill it. Otherwise one
  // item with a count above 0 is enough: coins 0 and hearts 2 opens it, all zeros keeps it locked.
  bool any = ingame_shop_on();
  if (!any && storage.active_slot_idx) {
    const Value bag = storage.load_slot()["bag"];
    if (bag.is_table()) {
      bag.as_table()->for_each([&](const Value&, const Value& n) {
        if (n.is_number() && n.as_number() > 0) any = true;
      });
    }
  }
  if (any) unlock_bag();
}

void GameGui::unlock_bag() {
  // set_mode rewinds the doors, so calling this on an open bag plays the opening again.
  if (BagButton* b = bag_button()) b->set_mode(UNLOCKED);
}

void GameGui::deselect_bag() {
  if (BagButton* b = bag_button()) b->deselect();
}

void GameGui::refresh_bag_items() {
  zui::ZView* bar = view("bag_contents_view");
  if (!bar) return;
  for (zui::ZView* c : bar->child_views())
    if (auto* b = dynamic_cast<BagItemButton*>(c)) b->refresh();
}

std::vector<std::string> GameGui::debug_fill_bag() {
  std::vector<std::string> items;
  zui::ZView* bar = view("bag_contents_view");
  if (!bar) return items;
  for (zui::ZView* c : bar->child_views()) {
    auto* b = dynamic_cast<BagItemButton*>(c);
    if (!b || b->item.empty()) continue;
    // Changes only what the button shows. The storage is not written, so the next refresh brings
    // the real count back.
    b->show_count(9999);
    // Enabled even where the stage locks the item: the developer asked for all of them.
    b->enable_item();
    items.push_back(b->item);
  }
  return items;
}

void GameGui::bag_item_fired(const std::string& item, double x, double y, const EntityPtr& entity) {
  // The position is in HUD units of the window, as fire_item converts it to the layer itself. A
  // HUD without a backpack button shows nothing.
  if (BagButton* b = bag_button()) b->fire_item(item, x, y, entity);
}

}  // namespace game_gui
