/*
 * Runs the shop where stars buy upgrades and keeps the grid, the class bars, the star counter and
 * the buy button in step. A tap on an item climbs to the room, which shows its details and decides
 * by the item's state whether the buy button slides in. Purchases made now and purchases replayed
 * from the save slot go through the same buy_item, which charges the price but leaves the other
 * items alone. So update_all_states has to follow it before the next selection is made.
 */
#include "all-phone/map/upgrades_room.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cctype>

#include "all-phone/map/map_progress.h"
#include "all/gg_classes.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screens/message_view.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "lib/zframe/utf8.h"

namespace upgrades_room {

using zcore::Value;

namespace {

zcore::Logger& log() {
  return map_progress::logger();
}

// A missing view or one that is no ZLabel is skipped: dynamic_cast gives null for both.
void set_text(zui::ZView* v, const std::string& text) {
  if (auto* l = dynamic_cast<zui::ZLabel*>(v)) l->text = text;
}

void show(zui::ZView* v, bool on) {
  if (v) v->hidden = !on;
}

// A tap on the view calls fn (and the tap goes no further).
void on_tap(zui::ZView* v, std::function<void()> fn) {
  if (!v) return;
  v->on_click = [fn = std::move(fn)](int, double, double, bool, bool) {
    fn();
    return false;
  };
}


// The number is padded to four digits: prefix "upgrades_icons_" with icon 7 gives
// "upgrades_icons_0007".
std::string icon_name(const char* prefix, int icon) {
  return fmt::sprintf("%s%04i", prefix, icon);
}

}  // namespace

// --- UpgradeItemView -----------------------------------------------------------------------------

void UpgradeItemView::initialize(const zui::InitArgs& args) {
  ZImageView::initialize(args);
  if (auto it = args.find("upgrade_name"); it != args.end() && it->second.is_string())
    upgrade_name = it->second.as_string();
  // The name has to be read before this lookup. An unknown name keeps the default record, so
  // known() stays false; it is logged only when the tree has entries, since build warns about an
  // empty one.
  const auto& list = game_module().upgrade_list();
  if (auto it = list.find(upgrade_name); it != list.end())
    upgrade = it->second;
  else if (!list.empty())
    log().error("upgrade item %s: no such upgrade in the game's tree", upgrade_name);
  // An icon number below 1 falls back to picture 1, so an item without a record still gets a
  // picture name.
  set_image(icon_name("upgrades_icons_off_", std::max(upgrade.icon, 1)));
  const std::string price = std::to_string(upgrade.price);
  set_text(part("upgrade_item_price_on"), price);
  set_text(part("upgrade_item_price_off"), price);
  // A cautious start: nothing is for sale until update_all_states has weighed price, stars and
  // order.
  set_unavailable();
  show(part("upgrade_item_border_selected"), false);
  on_click = [this](int, double, double, bool, bool) {
    tapped();
    return false;
  };
}

zui::ZView* UpgradeItemView::part(const char* id) {
  return get_child_by_id(id);
}

// The one place where a state becomes visible. Only a known item changes its picture here; an
// unknown one keeps the picture set in initialize, while its price and border still follow the
// flags.
void UpgradeItemView::set_look(bool grey, bool price_on, bool price_off, bool bought_border) {
  if (known())
    set_image(icon_name(grey ? "upgrades_icons_off_" : "upgrades_icons_", upgrade.icon));
  show(part("upgrade_item_price_on"), price_on);
  show(part("upgrade_item_price_off"), price_off);
  show(part("upgrade_item_border_bought"), bought_border);
}

void UpgradeItemView::set_unavailable() {
  state = State::unavailable;
  set_look(true, false, true, false);
}

void UpgradeItemView::set_available() {
  state = State::available;
  set_look(false, true, false, false);
}

void UpgradeItemView::set_bought() {
  state = State::bought;
  set_look(false, false, false, true);
}

// Climbs the parents until one is the room, so the item may sit at any depth inside it. The result
// is null for an item outside a room, and select then does nothing.
UpgradesView* UpgradeItemView::room() {
  for (zui::ZView* p = parent_view(); p; p = p->parent_view())
    if (auto* r = dynamic_cast<UpgradesView*>(p)) return r;
  return nullptr;
}

void UpgradeItemView::select() {
  if (UpgradesView* r = room()) r->show_selected(*this);
}

void UpgradeItemView::deselect() {
  show(part("upgrade_item_border_selected"), false);
}

namespace {

// Finds the item among its parent's children and looks step places away. Stepping -1 from index 0
// gives -1 and is refused, as is a step past the end. The class check stops at column borders:
// after the last level of one class comes an item of another, which is no next level. This relies
// on the grid listing the levels of a class side by side in rising order.
UpgradeItemView* sibling(UpgradeItemView& item, int step) {
  zui::ZView* grid = item.parent_view();
  if (!grid) return nullptr;
  const std::vector<zui::ZView*> kids = grid->child_views();
  auto it = std::find(kids.begin(), kids.end(), &item);
  if (it == kids.end()) return nullptr;
  const auto at = (it - kids.begin()) + step;
  if (at < 0 || at >= static_cast<long>(kids.size())) return nullptr;
  auto* other = dynamic_cast<UpgradeItemView*>(kids[at]);
  if (!other || other->upgrade.class_name != item.upgrade.class_name) return nullptr;
  return other;
}

}  // namespace

UpgradeItemView* UpgradeItemView::get_next() {
  return sibling(*this, 1);
}

UpgradeItemView* UpgradeItemView::get_prev() {
  return sibling(*this, -1);
}

void UpgradeItemView::tapped() {
  sound_db.queue("GUIQuickMenuOpen");
  select();
}

// --- UpgradesView --------------------------------------------------------------------------------

void UpgradesView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  // Nothing under the open room reacts to a press or a drag.
  shop_views::take_every_press(*this);
  propagate_drag = false;
  for (const char* id :
       {"upgrades_items_view", "upgrades_progress_view", "upgrades_stars_available_label",
        "upgrades_selected_icon", "upgrades_selected_check", "upgrades_selected_cost_label",
        "upgrades_selected_name_label", "upgrades_selected_desc_label", "upgrades_buy_button",
        "upgrades_reset_button", "upgrades_done_button"})
    if (!get_child_by_id(id)) log().error("the upgrades room has no %s", id);
  on_tap(get_child_by_id("upgrades_buy_button"), [this] { buy_tapped(); });
  on_tap(get_child_by_id("upgrades_reset_button"), [this] { reset_tapped(); });
  on_tap(get_child_by_id("upgrades_done_button"), [this] { done_tapped(); });
  // The check plays once per purchase; buy_item rewinds it by setting its ts to 0.
  if (zui::ZView* check = get_child_by_id("upgrades_selected_check")) check->loop = false;
}

void UpgradesView::update(double dt) {
  // The own timer advances only when the host lent none. A lent timer is left alone here, because
  // advancing it in two places would make its tweens run too fast.
  if (!timer) own_timer_.update(dt);
  ZView::update(dt);
}

std::vector<UpgradeItemView*> UpgradesView::items() {
  std::vector<UpgradeItemView*> out;
  zui::ZView* grid = get_child_by_id("upgrades_items_view");
  if (!grid) return out;
  for (zui::ZView* c : grid->child_views())
    if (auto* i = dynamic_cast<UpgradeItemView*>(c)) out.push_back(i);
  return out;
}

UpgradeItemView* UpgradesView::item(const std::string& name) {
  for (UpgradeItemView* i : items())
    if (i->upgrade_name == name) return i;
  return nullptr;
}

UpgradeItemView* UpgradesView::selected() {
  return selected_;
}

// With 12 stars earned and 5 spent this gives 7. Each count falls back to the room's own
// separately, so a host may lend just one of them.
int UpgradesView::remaining_stars() const {
  const int total = total_stars ? *total_stars : own_total_;
  const int spent = spent_stars ? *spent_stars : own_spent_;
  return total - spent;
}

zui::ZView* UpgradesView::progress_fill(const std::string& class_name) {
  zui::ZView* bars = get_child_by_id("upgrades_progress_view");
  return bars ? bars->get_child_by_id("upgrades_progress_" + class_name) : nullptr;
}

// A missing, zero or negative "item_height" property falls back to 46, so a bar never gets a
// negative height per level.
double UpgradesView::item_height() {
  zui::ZView* bars = get_child_by_id("upgrades_progress_view");
  const double h = bars ? bars->props["item_height"].number_or(0) : 0;
  return h > 0 ? h : 46;
}

void UpgradesView::set_progress(const std::string& class_name, int level) {
  zui::ZView* fill = progress_fill(class_name);
  if (!fill) return;
  // The fill stands on its bottom edge (its position, the anchor at its bottom) and shows as
  // much of its picture as its height.
  fill->size.y = level * item_height();
  fill->anchor.y = fill->size.y;
}

void UpgradesView::add_burst(zui::ZView& parent, double x, double y) {
  auto fx = shop_views::BuyFxParticlesView::make(std::string(fx_particle) + "_0001", 1);
  fx->pos = {x, y};
  parent.add_child(fx);
}

void UpgradesView::update_available_stars() {
  set_text(get_child_by_id("upgrades_stars_available_label"), std::to_string(remaining_stars()));
}

// Weighs each item that isn't bought yet against the stars left and the item before it. With 5
// stars left, a level 2 item priced 3 is for sale only if its level 1 is bought. Bought items are
// skipped, so a refund must first take them out of that state, as reset_all does.
void UpgradesView::update_all_states() {
  const int remaining = remaining_stars();
  for (UpgradeItemView* i : items()) {
    if (i->state == UpgradeItemView::State::bought) continue;
    UpgradeItemView* prev = i->get_prev();
    const bool in_order =
        i->upgrade.level == 1 || (prev && prev->state == UpgradeItemView::State::bought);
    if (i->known() && i->upgrade.price <= remaining && in_order)
      i->set_available();
    else
      i->set_unavailable();
  }
}

// Charges the price without checking the state or the stars: a second call for the same item would
// charge twice, so the callers decide first. It neither saves nor refreshes the other items. With
// fx false it replays a purchase without the burst.
void UpgradesView::buy_item(UpgradeItemView& item, bool fx) {
  item.set_bought();
  if (zui::ZView* check = get_child_by_id("upgrades_selected_check")) {
    check->hidden = false;
    check->ts = 0;
  }
  set_progress(item.upgrade.class_name, item.upgrade.level);
  if (fx) {
    if (zui::ZView* grid = item.parent_view())
      add_burst(*grid, item.pos.x + item.size.x / 2, item.pos.y + item.size.y / 2);
  }
  (spent_stars ? *spent_stars : own_spent_) += item.upgrade.price;
  update_available_stars();
  if (zui::ZView* reset = get_child_by_id("upgrades_reset_button")) reset->enable(true);
}

void UpgradesView::reset_all(bool fx) {
  // Every item leaves the bought state here, otherwise update_all_states would skip it and it
  // would stay bought. Nothing is saved at this point; reset_tapped does that.
  for (UpgradeItemView* i : items()) i->set_unavailable();
  (spent_stars ? *spent_stars : own_spent_) = 0;
  update_available_stars();
  zui::ZView* counter = get_child_by_id("upgrades_stars_available_label");
  if (fx && counter && counter->parent_view())
    add_burst(*counter->parent_view(), counter->pos.x, counter->pos.y + counter->size.y / 2);
  for (const std::string& c : game_module().upgrade_classes()) set_progress(c, 0);
}

void UpgradesView::show_buy_button(UpgradeItemView* it) {
  auto* b = get_child_by_id("upgrades_buy_button");
  // The target is set before the button is looked up, so it is right even in a room without the
  // button.
  buy_target_ = it;
  if (!b) return;
  b->hidden = false;
  b->enable(true);
  // A slide still under way is stopped first, or two tweens would pull the same position in
  // opposite directions.
  tweens().cancel(buy_tween_);
  buy_tween_ = b->tween_on(tweens(), BUY_SLIDE, {{&b->pos.y, b->props["shown_y"].number_or(210)}},
                           platform::Ease("linear"));
}

void UpgradesView::hide_buy_button() {
  auto* b = get_child_by_id("upgrades_buy_button");
  // The target goes at once, not at the end of the slide, so a tap on the leaving button buys
  // nothing.
  buy_target_ = nullptr;
  if (!b) return;
  b->disable(false);
  tweens().cancel(buy_tween_);
  buy_tween_ = b->tween_on(tweens(), BUY_SLIDE, {{&b->pos.y, b->props["hidden_y"].number_or(140)}},
                           platform::Ease("linear"));
}

// Redraws the board for one item. It reads the item's state and current picture, so both must be
// up to date before the call; a stale state would offer or withhold the buy button wrongly.
void UpgradesView::show_selected(UpgradeItemView& it) {
  for (UpgradeItemView* i : items()) i->deselect();
  if (zui::ZView* border = it.get_child_by_id("upgrade_item_border_selected"))
    border->hidden = false;
  selected_ = &it;
  if (zui::ZView* icon = get_child_by_id("upgrades_selected_icon"); icon && it.image_name)
    icon->set_image(*it.image_name);
  show(get_child_by_id("upgrades_selected_check"),
       it.state == UpgradeItemView::State::bought);
  set_text(get_child_by_id("upgrades_selected_cost_label"), std::to_string(it.upgrade.price));
  auto* name = dynamic_cast<gg::GGLabel*>(get_child_by_id("upgrades_selected_name_label"));
  auto* desc = dynamic_cast<gg::GGLabel*>(get_child_by_id("upgrades_selected_desc_label"));
  if (name) name->text = zframe::utf8_string::upper_letters(i18n::_(it.upgrade_name + "_NAME"));
  if (desc) {
    desc->text = i18n::_(it.upgrade_name + "_DESCRIPTION");
    // The description starts right below the name, however many lines the name takes.
    if (name) {
      // The font has to be loaded before the lines are counted. A name at y 100 that wraps to 2
      // lines of height 20 puts the description at 140; an empty name still counts as one line.
      name->load_font();
      const int lines = std::max(1, name->get_wrap_lines().count);
      desc->pos.y = name->pos.y + lines * name->get_font_height();
    }
  }
  if (it.state == UpgradeItemView::State::available)
    show_buy_button(&it);
  else
    hide_buy_button();
}

// Expects the spent count to start at 0, since each replayed purchase adds its price to it. The
// bars and the reset button are put back first, because the replay then raises and enables them.
void UpgradesView::build() {
  if (game_module().upgrade_list().empty())
    log().warning("the game sells no upgrades: the upgrades room stays empty");
  if (!total_stars) own_total_ = 0;
  if (auto* b = get_child_by_id("upgrades_buy_button"))
    b->pos.y = b->props["hidden_y"].number_or(140);
  buy_target_ = nullptr;
  for (const std::string& c : game_module().upgrade_classes()) set_progress(c, 0);
  if (zui::ZView* reset = get_child_by_id("upgrades_reset_button")) reset->disable(true);
  const Value slot = storage.active_slot_idx ? storage.load_slot() : Value();
  const Value& bought = slot["upgrades"];
  for (UpgradeItemView* i : items()) {
    if (!i->known()) continue;
    const int level = bought[i->upgrade.class_name.c_str()].int_or(0);
    // The slot holds one number per class, the highest level bought. A stored 3 replays levels 1,
    // 2 and 3 and leaves level 4 for sale or locked.
    if (i->upgrade.level <= level) buy_item(*i, false);
  }
  // The check of a replayed purchase is not news.
  show(get_child_by_id("upgrades_selected_check"), false);
  // Only after the whole replay are the stars left known, and the selection below needs the final
  // states.
  update_all_states();
  update_available_stars();
  if (UpgradeItemView* first = item(first_item))
    first->select();
  else if (!items().empty())
    items().front()->select();
}

// Loads the slot afresh, lets change edit its upgrades table and writes the whole slot back, so
// the rest of it is kept as loaded. Without an active slot the error is logged and the purchase or
// reset lasts only in the room.
void UpgradesView::save_levels(const std::function<void(Value& upgrades)>& change) {
  Value slot = storage.active_slot_idx ? storage.load_slot() : Value();
  if (!slot.is_table()) {
    log().error("the upgrades room has no active slot to save into");
    return;
  }
  if (!slot["upgrades"].is_table()) slot.set("upgrades", Value::table());
  Value upgrades = slot["upgrades"];
  change(upgrades);
  storage.save_slot(slot);
}

void UpgradesView::buy_tapped() {
  sound_db.queue("GUIBuyUpgrade");
  // Kept in a local, because the selection at the end replaces or clears buy_target_.
  UpgradeItemView* it = buy_target_;
  if (!it) return;
  // A tap that comes before the states caught up (two quick taps) buys only what is for sale.
  if (it->state != UpgradeItemView::State::available) return;
  buy_item(*it, true);
  // Has to come before the selection below: it unlocks the next level and locks what the remaining
  // stars no longer cover.
  update_all_states();
  const std::string cls = it->upgrade.class_name;
  const int level = it->upgrade.level;
  save_levels([&](Value& u) { u.set(cls, level); });
  // Moving on to the next level lets a class be bought with repeated taps. At the last level the
  // item selects itself again, now bought, which hides the buy button and keeps the check shown.
  if (UpgradeItemView* next = it->get_next())
    next->select();
  else
    it->select();
  if (on_changed) on_changed();
}

void UpgradesView::reset_tapped() {
  sound_db.queue("GUIButtonCommon");
  reset_all(true);
  // The order matters: reset_all frees the stars, this puts the first levels back on sale, and
  // only then can the selection offer the buy button.
  update_all_states();
  if (UpgradeItemView* first = item(first_item)) first->select();
  if (zui::ZView* reset = get_child_by_id("upgrades_reset_button")) reset->disable(true);
  save_levels([](Value& u) {
    // Zero is written for each class in the tree, so a later build finds no level to replay.
    for (const std::string& c : game_module().upgrade_classes()) u.set(c, 0);
  });
  if (on_changed) on_changed();
}

void UpgradesView::done_tapped() {
  sound_db.queue("GUIButtonCommon");
  if (on_done) on_done();
}

// --- names and classes -----------------------------------------------------------------------------

RoomNames built_names() {
  RoomNames n;
  // These names must follow the code above: a new sound, particle or icon prefix used there has to
  // be added here too.
  for (const auto& [name, rec] : game_module().upgrade_list()) {
    n.frames.push_back(icon_name("upgrades_icons_", rec.icon));
    n.frames.push_back(icon_name("upgrades_icons_off_", rec.icon));
    n.texts.push_back(name + "_NAME");
    n.texts.push_back(name + "_DESCRIPTION");
  }
  n.frames.push_back(std::string(UpgradesView::fx_particle) + "_0001");
  n.sounds = {"GUIQuickMenuOpen", "GUIBuyUpgrade", "GUIButtonCommon"};
  return n;
}

void register_classes() {
  gg::register_like<UpgradeItemView>("UpgradeItemView", "ZImageView", {"upgrade_name"},
                                     {"upgrade_name"});
  gg::register_like<UpgradesView>("UpgradesView", "ZView");
}

}  // namespace upgrades_room
