/*
 * Runs the room where the player looks at heroes, picks one, buys one and trains skills.
 * ScreenMap::wire_hero_room() has to come first: it gives the room its map pointer, builds the
 * portrait strip and installs the buttons. A tapped portrait or show_hero_room() then calls
 * HeroSliderItemView::show(), which redraws the room from the active slot, the hero data and the
 * store. Choosing, training and resetting write the slot, save it and call show() again. The
 * portrait and the skill on display are kept by name as "selected_view" in the props of their
 * containers, where the button handlers look them up.
 */
#include "all-phone/map/hero_room.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "all-phone/map/hero_roster.h"
#include "all-phone/map/screen_map.h"
#include "all-phone/phone_widgets.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/screens/message_view.h"
#include "all/screens/shop_view.h"
#include "all/storage.h"
#include "lib/zcore/format.h"
#include "lib/zframe/zui_args.h"
#include "lib/zframe/zui_mixins.h"

namespace hero_room {

using zcore::Point;
using zcore::Value;

namespace {

zcore::Logger& log() {
  return hero_roster::logger();
}

void set_text(zui::ZView* v, const std::string& text) {
  // A null view or one that is not a label is passed over, because dynamic_cast gives null for
  // both. Callers can hand in lookups unchecked.
  if (auto* l = dynamic_cast<zui::ZLabel*>(v)) l->text = text;
}

void show_if(zui::ZView* v, bool shown) {
  if (v) v->hidden = !shown;
}

std::shared_ptr<zui::ZView> make_image(const std::string& name) {
  const zui::ClassInfo* c = zui::find_class("ZImageView");
  // An unregistered class gives null, and so does an object that is not a view; init_hero() then
  // goes without that overlay.
  zui::ObjectPtr o = c ? c->create({{"image_name", Value(name)}}) : nullptr;
  return std::dynamic_pointer_cast<zui::ZView>(o);
}

// A view that lets every press, release, click and drag through to what lies beneath.
void pass_input(zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = true;
  v.propagate_drag = true;
}

HeroRoomView* room_of(zui::ZView* v) {
  // Climbs the parents until a room turns up. A view not yet attached has none, so map() and
  // in_room() give null for it.
  for (zui::ZObject* p = v; p; p = p->parent)
    if (auto* r = dynamic_cast<HeroRoomView*>(p)) return r;
  return nullptr;
}

zui::ZView* in_room(zui::ZView* v, const std::string& id) {
  HeroRoomView* r = room_of(v);
  return r ? r->get_child_by_id(id) : nullptr;
}

// The slot's hero status record, made when missing.
Value hero_status(Value& slot, const std::string& hero) {
  // Each level is made only when it is not a table yet, so existing progress is kept. The record
  // returned shares its table with the slot: what callers set on it is part of the slot they save
  // afterwards.
  if (!slot["heroes"].is_table()) slot.set("heroes", Value::table());
  const Value& heroes = slot["heroes"];
  if (!heroes["status"].is_table()) heroes.set("status", Value::table());
  const Value& status = heroes["status"];
  if (!status[hero.c_str()].is_table()) status.set(hero, Value::map({{"xp", 0}}));
  const Value& s = status[hero.c_str()];
  if (!s["skills"].is_table()) s.set("skills", Value::table());
  return s;
}

// The product's price text ("?" without a price).
std::string price_text(platform_services::IapStore* iap, const std::string& product) {
  const Value p = iap ? iap->get_product(product) : Value();
  const Value& price = p["price"];
  // A ready-made price text wins, a bare number is printed in short form, so 4.50 gives 4.5, and
  // anything else gives a question mark.
  if (price.is_string() && !price.as_string().empty()) return price.as_string();
  if (price.is_number()) return fmt::sprintf("%g", price.as_number());
  return "?";
}

bool on_sale(platform_services::IapStore* iap, const Value& entry, const std::string& hero,
             const std::vector<std::string>& sales) {
  // A sale mark needs a store that is not premium, a hero entry flagged for purchase, a known
  // product not yet owned, and the hero's name in the store's sale list. One failing test is
  // enough to drop it.
  if (!iap || !entry["iap"].truthy() || iap->is_premium()) return false;
  const Value p = iap->get_product(hero);
  if (!p.is_table() || p["owned"].truthy()) return false;
  return std::find(sales.begin(), sales.end(), hero) != sales.end();
}

void flash(ScreenMap* m, zui::ZView* v, double duration) {
  if (!v) return;
  v->alpha = 1;
  // The timer writes to the view's alpha through this address, so the view has to stay alive until
  // the tween is over.
  if (m) m->map_timer().tween(duration, &v->alpha, 0, platform::Ease("in-quad"));
}

}  // namespace

std::vector<HeroSliderItemView*> slider_items(zui::ZView* slider) {
  std::vector<HeroSliderItemView*> out;
  if (!slider) return out;
  for (zui::ZView* c : slider->child_views())
    if (auto* i = dynamic_cast<HeroSliderItemView*>(c)) out.push_back(i);
  return out;
}

// --- HeroSliderItemView ------------------------------------------------------------------------

void HeroSliderItemView::initialize(const zui::InitArgs& args) {
  ZImageView::initialize(args);
  // The name is optional at creation. wire_hero_room() leaves it out and calls init_hero() itself
  // once the item is in the slider.
  if (auto name = zui::string_arg(args, "hero_name")) init_hero(*name);
}

ScreenMap* HeroSliderItemView::map() {
  HeroRoomView* r = room_of(this);
  return r ? r->map : nullptr;
}

void HeroSliderItemView::init_hero(const std::string& name) {
  hero_name = name;
  ScreenMap* m = map();
  // The map is found through the parents, so an item outside the room gets icon 0.
  const int icon = m ? m->hero_icon_idx(name) : 0;
  set_image(fmt::sprintf("heroroom_portraits_%04i", icon));
  // Overlays start hidden and let input through, so a tap on the lock or the check mark still
  // reaches the portrait. show() decides which of them appear.
  auto add = [this](const std::string& image) -> zui::ZView* {
    auto v = make_image(image);
    if (!v) return nullptr;
    v->hidden = true;
    pass_input(*v);
    add_child(v);
    return v.get();
  };
  locked_image = add("heroroom_portraitsDecos_0004");
  border_image = add("heroroom_portraitsDecos_0003");
  check_image = add("heroroom_portraitsDecos_0002");
  onsale_image = add("heroroom_portraits_onsale");
  if (auto f = zui::find_class("ZView")
                   ? std::dynamic_pointer_cast<zui::ZView>(zui::find_class("ZView")->create())
                   : nullptr) {
    f->size = size;
    f->colors.background = platform::Color{255, 255, 255, 255};
    // Fully transparent until flash() raises it to 1 and fades it back.
    f->alpha = 0;
    pass_input(*f);
    add_child(f);
    flash_view = f.get();
  }
  // A drag that starts on a portrait moves the slider.
  propagate_drag = true;
  propagate_on_down = true;
  on_click = [this](int, double, double, bool, bool moved) {
    // A release that ends a drag of the slider does not count as a tap.
    if (moved) return false;
    if (ScreenMap* mm = map()) mm->queue_sound("GUIQuickMenuOpen");
    show(true);
    return false;
  };
}

// Redraws the whole room for this hero and reads slot, store and hero data afresh, so it is the
// call to make after any change to them. It does not choose the hero for battle; select() does
// that.
void HeroSliderItemView::show(bool with_flash) {
  ScreenMap* m = map();
  if (!m) return;
  platform_services::IapStore* iap = platform_services::running_iap();
  const std::vector<std::string> sales = iap ? iap->get_hero_sales() : std::vector<std::string>{};
  const Value slot = m->active_slot();
  const std::string selected = slot["heroes"]["selected"].string_or("");
  const int records = hero_roster::level_records(slot);
  zui::ZView* slider = parent_view();
  // The loop updates the marks of the whole strip, since a purchase or a new choice can change
  // other portraits too. Borders all go off here, and this item's comes on further down.
  for (HeroSliderItemView* i : slider_items(slider)) {
    const Value& e = m->hero_data[i->hero_name.c_str()];
    show_if(i->border_image, false);
    show_if(i->check_image, i->hero_name == selected);
    show_if(i->locked_image,
            e["available_at_stage"].is_number() && e["available_at_stage"].as_number() > records);
    show_if(i->onsale_image, on_sale(iap, e, i->hero_name, sales));
  }
  // Records the hero on display by name; selected_item() reads it when a button is pressed.
  if (slider) slider->props.set("selected_view", Value(hero_name));

  // Keep the portrait in sight.
  zui::ZView* strip = in_room(this, "hero_room_heroes");
  if (slider && strip) {
    // The portrait's right edge in the strip's coordinates. With the slider at -300, an item at
    // 100 and 90 wide it is -110, out of sight on the left, so the slider jumps to its start. In a
    // strip 500 wide, an edge at 600 moves it to its far end instead.
    const double right = slider->pos.x + pos.x + size.x;
    // The limits' width is negative when the slider is wider than the strip, so start plus width
    // is the leftmost position it can be dragged to.
    const double end = slider->drag_limits
                           ? slider->drag_limits->pos.x + slider->drag_limits->size.x
                           : slider->pos.x;
    if (right < 0)
      slider->pos.x = slider->drag_limits ? slider->drag_limits->pos.x : 0;
    else if (right > strip->size.x)
      slider->pos.x = end;
  }
  show_if(border_image, true);

  const Value& entry = m->hero_data[hero_name.c_str()];
  // Empty for a hero without stats; the branches below and the skill loop depend on this.
  const auto stats = hero_roster::get_hero_stats(hero_name, m->hero_data, slot);
  HeroRoomView* room = room_of(this);
  auto rv = [room](const char* id) { return room ? room->get_child_by_id(id) : nullptr; };
  if (stats) {
    if (zui::ZView* lv = rv("hero_room_xp_level"))
      lv->set_image(fmt::sprintf("heroroom_heroBadge_numbers_%04i", stats->level));
    set_text(rv("hero_room_xp_level_number"), std::to_string(stats->level));
    if (zui::ZView* bar = rv("hero_room_xp_bar")) bar->scale.x = stats->level_progress;
    if (zui::ZView* icon = rv("hero_room_stat_damage_icon"))
      icon->set_image(stats->damage_icon_name);
    set_text(rv("hero_room_stat_health"), fmt::sprintf("%d", static_cast<int>(stats->health)));
    set_text(rv("hero_room_stat_armor"), stats->armor);
    set_text(rv("hero_room_stat_damage"), stats->damage);
    set_text(rv("hero_room_stat_attack_rate"), stats->attack_rate);
  } else {
    // A hero still to come: its portrait, lock and price, no stats or skills yet.
    const int start = std::clamp(entry["starting_level"].int_or(1), 1, 10);
    if (zui::ZView* lv = rv("hero_room_xp_level"))
      lv->set_image(fmt::sprintf("heroroom_heroBadge_numbers_%04i", start));
    set_text(rv("hero_room_xp_level_number"), std::to_string(start));
    if (zui::ZView* bar = rv("hero_room_xp_bar")) bar->scale.x = 0;
    if (zui::ZView* icon = rv("hero_room_stat_damage_icon"))
      icon->set_image(hero_roster::damage_icon_name(std::nullopt));
    for (const char* id : {"hero_room_stat_health", "hero_room_stat_armor", "hero_room_stat_damage",
                           "hero_room_stat_attack_rate"})
      set_text(rv(id), "-");
  }
  if (zui::ZView* p = rv("hero_room_portrait"))
    p->set_image(fmt::sprintf("heroroom_bigPortraits_%04i", m->hero_icon_idx(hero_name)));
  set_text(rv("hero_room_hero_name"), i18n::_(hero_roster::hero_key(hero_name) + "_NAME"));
  if (with_flash) {
    flash(m, flash_view, FLASH);
    flash(m, rv("hero_room_portrait_flash"), FLASH);
  }
  show_if(rv("hero_room_portrait_onsale"), on_sale(iap, entry, hero_name, sales));

  // The skills.
  if (zui::ZView* reset = rv("hero_room_reset_button")) reset->disable();
  zui::ZView* skills = rv("hero_room_skills");
  std::vector<HeroSkillItemView*> slots;
  if (skills)
    for (zui::ZView* c : skills->child_views())
      if (auto* s = dynamic_cast<HeroSkillItemView*>(c)) slots.push_back(s);
  // The same hero shown again (after a training, a purchase or a store's sync) keeps the skill
  // the player picked; another hero starts on its first.
  std::string kept;
  // Read before the slots are loaded: load() overwrites their hero_name, and at this point it
  // still tells which hero was shown last.
  if (skills && !slots.empty() && slots.front()->hero_name == hero_name &&
      skills->props["selected_view"].is_string())
    kept = skills->props["selected_view"].as_string();
  size_t loaded = 0;
  if (stats) {
    for (int i = 1; i <= static_cast<int>(slots.size()); ++i) {
      // Skill positions count from 1 and the loop stops at the first gap: with names at 1, 2 and
      // 4, two slots are loaded.
      auto it = stats->skill_names.find(i);
      if (it == stats->skill_names.end()) break;
      const auto sk = stats->skills.find(it->second);
      if (sk == stats->skills.end()) break;
      Value rec = Value::map({{"level", sk->second.level}});
      Value costs = Value::table();
      // Costs are pushed in level order, the first for training from level 0 to 1. An absent list
      // leaves the table empty, and load() then shows no price.
      for (int c : sk->second.hr_cost.value_or(std::vector<int>{})) costs.push(c);
      rec.set("hr_cost", costs);
      if (sk->second.hr_icon) rec.set("hr_icon", *sk->second.hr_icon);
      if (sk->second.key) rec.set("key", *sk->second.key);
      // load() enables the reset button when a skill has a level above 0. That is why the button
      // is disabled before this loop and not after it.
      slots[static_cast<size_t>(i - 1)]->load(hero_name, it->second, rec, stats->remaining_points);
      slots[static_cast<size_t>(i - 1)]->hidden = false;
      ++loaded;
    }
  }
  for (size_t i = loaded; i < slots.size(); ++i) {
    slots[i]->hidden = true;
    // An empty hero name makes the slot ignore taps and makes reset_skills() stop, so no former
    // hero stays behind in a hidden slot.
    slots[i]->hero_name.clear();
  }
  if (loaded > 0) {
    HeroSkillItemView* picked = slots.front();
    for (size_t i = 0; i < loaded; ++i)
      if (!kept.empty() && slots[i]->skill_name == kept) picked = slots[i];
    // Done once the slots are loaded, because select() takes its title, text and cost from them
    // and sets the train button by the points left.
    picked->select();
  } else {
    set_text(rv("hero_room_skill_title"), "");
    set_text(rv("hero_room_skill_desc"), "");
    // Clears the picked skill, so the train handler finds no name and does nothing.
    if (skills) skills->props.set("selected_view", Value());
  }
  const int remaining = stats ? stats->remaining_points : 0;
  set_text(rv("hero_room_remaining_points"), std::to_string(remaining));
  if (zui::ZView* train = rv("hero_room_train_button"); train && remaining <= 0) train->disable();
  // A hero without skills to show (one still to come) has nothing to train or reset.
  for (const char* id : {"hero_room_points_caption", "hero_room_remaining_points",
                         "hero_room_train_button", "hero_room_reset_button"})
    show_if(rv(id), loaded > 0);

  // The selection control.
  for (const char* id :
       {"hero_room_help_2", "hero_room_help_fullads_crowns", "hero_room_help_fullads_gems"})
    show_if(rv(id), false);
  // The controls share one place, so all of them are hidden before the switch reveals what fits
  // the hero.
  if (zui::ZView* sel = rv("hero_room_sel"))
    for (zui::ZView* c : sel->child_views()) c->hidden = true;
  show_if(rv("hero_room_restore_button"), false);
  show_if(rv("hero_room_fullads_counter"), false);
  init_fullads_counter();
  // The four outcomes exclude one another, so controls for one state do not show beside those of
  // another.
  switch (hero_roster::availability(hero_name, entry, slot, iap)) {
    case hero_roster::Availability::selected:
      show_if(rv("hero_room_sel_selected"), true);
      break;
    case hero_roster::Availability::locked:
      set_text(rv("hero_room_sel_unlocks"),
               zcore::try_format_values(i18n::_("MAP_HERO_ROOM_UNLOCK"),
                                        {Value(entry["available_at_stage"].int_or(0))})
                   .value_or(i18n::_("MAP_HERO_ROOM_UNLOCK")));
      show_if(rv("hero_room_sel_unlocks"), true);
      break;
    case hero_roster::Availability::for_sale:
      // With the advert-funded store running and a layout that has the crowns button, the hero is
      // offered for crowns or gems. Otherwise the single price and the restore button appear.
      if (rv("hero_room_sel_crowns") && platform_services::running_fullads()) {
        show_fullads_sale(*m);
        break;
      }
      set_text(rv("hero_room_sel_getit"), price_text(iap, hero_name));
      show_if(rv("hero_room_sel_getit"), true);
      show_if(rv("hero_room_restore_button"), true);
      break;
    case hero_roster::Availability::available:
      // A hero still to come cannot be chosen: its battle would play without a hero.
      if (!hero_roster::playable(hero_name)) break;
      show_if(rv("hero_room_sel_select"), true);
      if (!m->is_seen("hero_room_sel_help")) {
        // Marked as seen before the balloon opens, so it appears for the first hero that can be
        // chosen and not again.
        m->set_seen("hero_room_sel_help");
        if (auto* b = dynamic_cast<zui::Showable*>(rv("hero_room_help_2"))) b->show();
      }
      break;
  }
}

void HeroSliderItemView::show_fullads_sale(ScreenMap& m) {
  platform_services::Fullads* fa = platform_services::running_fullads();
  const Value slot = m.active_slot();
  auto rv = [this](const char* id) { return in_room(this, id); };
  // Handles both currencies by the same steps: the button's id, the slot field that holds the
  // amount, and the key of the button's text.
  for (const auto& [id, currency, key] :
       {std::tuple{"hero_room_sel_crowns", "crowns", "FULLADS_BUTTON_HIRE"},
        {"hero_room_sel_gems", "gems", "FULLADS_BUTTON_UNLOCK"}}) {
    zui::ZView* b = rv(id);
    const std::optional<int> price = fa ? fa->price(hero_name, currency) : std::nullopt;
    // A currency without a price keeps its button hidden, as show() left it.
    if (!b || !price) continue;
    const std::string fmt = i18n::_(key);
    // If the translated text cannot be formatted with the price, it is shown as it stands. On
    // affordability, a price of 20 disables the button at 19 and enables it at exactly 20.
    set_text(b, zcore::try_format_values(fmt, {Value(*price)}).value_or(fmt));
    show_if(b, true);
    // Each disabled while the slot holds less.
    if (slot[currency].int_or(0) < *price)
      b->disable();
    else
      b->enable();
  }
  if (!m.is_seen("fullads_hero_room_sel_help")) {
    m.set_seen("fullads_hero_room_sel_help");
    for (const char* id : {"hero_room_help_fullads_crowns", "hero_room_help_fullads_gems"})
      if (auto* b = dynamic_cast<zui::Showable*>(rv(id))) b->show();
  }
}

void HeroSliderItemView::init_fullads_counter() {
  ScreenMap* m = map();
  platform_services::Fullads* fa = platform_services::running_fullads();
  if (!m) return;
  // Stops this item's earlier count first, since show() runs again and again and two timers would
  // otherwise write the same label.
  m->map_timer().cancel(counter_);
  counter_ = {};
  zui::ZView* label = in_room(this, "hero_room_fullads_counter");
  // A hero without a running lease needs no counter; the label was hidden by show() just before.
  if (!fa || !label || !fa->lease_left(hero_name)) return;
  // Looks up the store and the time left at each tick and does not count down by itself, so a
  // lease that is extended or withdrawn shows at the next tick.
  auto tick = [this, m, label] {
    platform_services::Fullads* f = platform_services::running_fullads();
    std::optional<double> left = f ? f->lease_left(hero_name) : std::nullopt;
    // Run out: the store's purchase sync takes the hero back (a lease ends once more than its
    // time has passed, so at its last second the hero stays and the counter shows 0).
    if (f && left && *left <= 0) {
      f->sync_purchases();
      // Asked again after the sync, because the sync may have ended the lease. Only an empty
      // result counts as ended.
      left = f->lease_left(hero_name);
    }
    if (!left) {
      // The lease ended: the room shows the hero for sale again.
      m->map_timer().cancel(counter_);
      counter_ = {};
      // Hero data is refreshed before show(), which reads it for the price, the lock and the sale
      // mark.
      m->update_hero_data();
      show(false);
      return;
    }
    // Fractions of a second are dropped and time below zero counts as 0. With 3725 seconds left,
    // the hours are 1, the minutes 62 % 60 = 2 and the seconds 5, shown as 01:02:05.
    const int s = int(std::max(0.0, *left));
    set_text(label, fmt::sprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60));
  };
  show_if(label, true);
  // Run once at once, so the label has its text without waiting for the first second to pass.
  tick();
  counter_ = m->map_timer().every(1, tick);
}

void HeroSliderItemView::select() {
  ScreenMap* m = map();
  // Checked here as well as in show(), so that a hero that cannot be played is not stored as the
  // choice.
  if (!m || !hero_roster::playable(hero_name)) return;
  for (HeroSliderItemView* i : slider_items(parent_view())) show_if(i->check_image, i == this);
  Value slot = m->active_slot();
  if (!slot.is_table()) return;
  // Has to come before the line that stores the choice: it makes the "heroes" table when the slot
  // lacks one.
  const Value s = hero_status(slot, hero_name);
  slot["heroes"].set("selected", hero_name);
  const int start = m->hero_data[hero_name.c_str()]["starting_level"].int_or(1);
  const double least = hero_roster::least_xp_of_level(start);
  // Lifts the experience to the start of the hero's first level and does not lower it: if that
  // level begins at 300, 0 becomes 300 and 450 stays.
  if (s["xp"].number_or(0) < least) s.set("xp", least);
  // A failed save is logged and the room is still redrawn.
  if (!storage.save_slot(slot)) log().error("the choice of hero %s could not be saved", hero_name);
  show(false);
  // Started after show(), which is called without a flash, so this one runs with its own duration.
  flash(m, in_room(this, "hero_room_portrait_flash"), SELECT_FLASH);
  // Worked out from the slot as changed above, with the raised experience. A hero without a taunt
  // plays no sound.
  const auto stats = hero_roster::get_hero_stats(hero_name, m->hero_data, slot);
  if (stats && !stats->taunt.empty()) m->queue_sound(stats->taunt);
  m->update_badges();
}

// The hero's name doubles as the product name. A refused purchase shows the error message and ends
// here; a started one puts up the progress view, unless the caller says it completes at once.
void HeroSliderItemView::buy_iap(const std::string& currency, bool immediate) {
  ScreenMap* m = map();
  if (!m) return;
  // The currency matters only to the advert-funded store, which sells for crowns or gems.
  platform_services::IapStore* iap = platform_services::running_iap();
  log().info("hero room: buying %s", hero_name);
  if (!iap || !iap->purchase_product(hero_name, currency)) {
    m->show_message("iap_error");
    log().error("Error trying to purchase product %s", hero_name);
    return;
  }
  if (!immediate) m->show_iap_progress();
}

void HeroSliderItemView::restore_iap() {
  ScreenMap* m = map();
  platform_services::IapStore* iap = platform_services::running_iap();
  // Only a connected store can restore; elsewhere the progress would never come down.
  if (!m || !iap || !iap->get_status().truthy()) {
    log().info("restore purchases: no connected store");
    return;
  }
  log().info("restore purchases started");
  m->show_iap_progress();
  iap->restore_purchases();
  show(false);
}

// --- HeroSkillItemView -------------------------------------------------------------------------

void HeroSkillItemView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  on_click = [this](int, double, double, bool, bool) {
    // Slots without a hero, as show() leaves the unused ones, ignore taps.
    if (hero_name.empty()) return false;
    if (ScreenMap* m = map()) m->queue_sound("GUIQuickMenuOpen");
    select();
    return false;
  };
}

ScreenMap* HeroSkillItemView::map() {
  HeroRoomView* r = room_of(this);
  return r ? r->map : nullptr;
}

void HeroSkillItemView::load(const std::string& hero, const std::string& skill, const Value& record,
                             int remaining) {
  hero_name = hero;
  skill_name = skill;
  remaining_points = remaining;
  // Levels run from 0, untrained, to 3, fully trained. The array and text lookups below rely on
  // this range.
  level = std::clamp(record["level"].int_or(0), 0, 3);
  const Value& costs = record["hr_cost"];
  // The price of the next level. With costs 1, 2, 3 and level 1 it is the second, 2; at level 3
  // there is no next level and so no cost.
  cost = level < 3 && costs[level + 1].is_number() ? std::optional<int>(costs[level + 1].int_or(0))
                                                   : std::nullopt;
  // The title names the level to be bought, not the one reached: level 1 shows II, levels 2 and 3
  // show III.
  const char* suffix = level == 0 ? "" : level == 1 ? "II" : "III";
  const std::string hk = hero_roster::hero_key(hero),
                    sk = hero_roster::skill_key(
                        skill, record["key"].is_string() ? std::optional(record["key"].as_string())
                                                         : std::nullopt);
  title = i18n::_(fmt::sprintf("%s_%s_TITLE", hk, sk));
  if (*suffix) title += std::string(" ") + suffix;
  // The description also looks ahead by one level: level 0 uses text 1, level 2 text 3, and level
  // 3 stays at 3 because of the clamp.
  desc = i18n::_(fmt::sprintf("%s_%s_DESCRIPTION_%i", hk, sk, std::clamp(level + 1, 1, 3)));
  if (zui::ZView* points = get_child_by_id("skill_points")) {
    int j = 0;
    // The count goes up with each mark, so at level 2 the first two marks show and the third is
    // hidden.
    for (zui::ZView* mark : points->child_views()) show_if(mark, level >= ++j);
  }
  if (zui::ZView* icon = get_child_by_id("skill_icon"))
    icon->set_image(fmt::sprintf("heroroom_upgradeIcons_%04i", record["hr_icon"].int_or(0)));
  show_if(get_child_by_id("skill_selected"), false);
  if (zui::ZView* price = get_child_by_id("skill_price")) {
    price->hidden = !cost;
    set_text(price, cost ? std::to_string(*cost) : "");
  }
  // One trained skill is enough to make a reset worthwhile. The button is only switched on here,
  // so an untrained skill loaded later does not switch it off.
  if (level > 0)
    if (zui::ZView* reset = in_room(this, "hero_room_reset_button")) reset->enable();
}

void HeroSkillItemView::select() {
  if (zui::ZView* p = parent_view()) {
    for (zui::ZView* c : p->child_views())
      if (auto* s = dynamic_cast<HeroSkillItemView*>(c))
        show_if(s->get_child_by_id("skill_selected"), false);
    // The picked skill is stored by name in the container, where show() finds it to keep the
    // choice and the train button finds it to know what to train.
    p->props.set("selected_view", Value(skill_name));
  }
  show_if(get_child_by_id("skill_selected"), true);
  set_text(in_room(this, "hero_room_skill_title"), title);
  set_text(in_room(this, "hero_room_skill_desc"), desc);
  if (zui::ZView* train = in_room(this, "hero_room_train_button")) {
    // Having just enough is enough: 2 points for a cost of 2 enable the button. Without a cost, at
    // full level, it is disabled.
    if (cost && remaining_points >= *cost)
      train->enable();
    else
      train->disable();
  }
}

void HeroSkillItemView::train() {
  ScreenMap* m = map();
  // Stops at the top level or in an empty slot. Points are not compared here: the caller has to
  // have checked that the train button is enabled, which select() decides by the cost.
  if (!m || hero_name.empty() || level >= 3) return;
  Value slot = m->active_slot();
  if (!slot.is_table()) return;
  const Value s = hero_status(slot, hero_name);
  // Counts up from the level in the slot, with a missing entry as 0. The new level reaches this
  // view through show() below.
  s["skills"].set(skill_name, s["skills"][skill_name.c_str()].int_or(0) + 1);
  if (!storage.save_slot(slot))
    log().error("the training of %s's %s could not be saved", hero_name, skill_name);
  log().info("hero %s trained %s to level %d", hero_name, skill_name, level + 1);
  // Copied, because show() reloads the skill slots, which overwrites the name held in this view.
  const std::string skill = skill_name;
  zui::ZView* parent = parent_view();
  for (HeroSliderItemView* i : slider_items(in_room(this, "hero_room_heroes_slider")))
    if (i->hero_name == hero_name) i->show(false);
  // The rebuilt slots: this one again, with its new level and the points left.
  HeroSkillItemView* again = this;
  if (parent)
    for (zui::ZView* c : parent->child_views())
      if (auto* it = dynamic_cast<HeroSkillItemView*>(c); it && it->skill_name == skill) again = it;
  // Selected anew, so the price, the texts and the train button go by the level just reached and
  // the points that remain.
  again->select();
  if (parent) {
    auto fx = shop_views::BuyFxParticlesView::make("upgrade_fx_particle", 1);
    // Position plus half the size is the slot's centre: a slot at 100 that is 40 wide puts the
    // effect at 120.
    fx->pos = again->pos + again->size * 0.5;
    parent->add_child(fx);
  }
}

void HeroSkillItemView::reset_skills(const std::vector<zui::ZView*>& items) {
  // The hero is taken from the first skill slot, since show() loads the slots for one hero at a
  // time.
  HeroSkillItemView* first = nullptr;
  for (zui::ZView* v : items)
    if (auto* s = dynamic_cast<HeroSkillItemView*>(v)) {
      first = s;
      break;
    }
  if (!first || first->hero_name.empty()) return;
  ScreenMap* m = first->map();
  if (!m) return;
  const std::string hero = first->hero_name;
  Value slot = m->active_slot();
  if (!slot.is_table()) return;
  const Value s = hero_status(slot, hero);
  // Sets the recorded skills to 0 and keeps their entries. hero_status() has made sure the skills
  // table exists, so it can be read without a test.
  for (const Value& k : s["skills"].as_table()->keys()) s["skills"].set(k, 0);
  if (!storage.save_slot(slot)) log().error("the skill reset of %s could not be saved", hero);
  log().info("hero %s skills reset", hero);
  // show() reloads the skills from the slot and works out the points again; the reset itself does
  // no sum of points.
  for (HeroSliderItemView* i : slider_items(in_room(first, "hero_room_heroes_slider")))
    if (i->hero_name == hero) i->show(false);
}

// --- classes -----------------------------------------------------------------------------------

void register_classes() {
  gg::register_like<HeroRoomView>("HeroRoomView", "ZView");
  gg::register_like<HeroSliderItemView>("HeroSliderItemView", "ZImageView", {}, {"hero_name"});
  gg::register_like<HeroSkillItemView>("HeroSkillItemView", "ZView");
}

}  // namespace hero_room

// --- the map's side ------------------------------------------------------------------------------

namespace {

namespace zui = zframe::zui;
using zcore::Value;

void pass_input_all(zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = true;
  v.propagate_drag = true;
  // Goes down through the children too: a single child that kept its taps would stop them from
  // reaching the veil beneath.
  for (zui::ZView* c : v.child_views()) pass_input_all(*c);
}

hero_room::HeroSliderItemView* item_named(zui::ZView* slider, const std::string& name) {
  for (auto* i : hero_room::slider_items(slider))
    if (i->hero_name == name) return i;
  return nullptr;
}

hero_room::HeroSliderItemView* selected_item(ScreenMap& m) {
  zui::ZView* slider = m.view("hero_room_heroes_slider");
  if (!slider) return nullptr;
  // This is the hero on display, which may differ from the one chosen for battle. It is null when
  // nothing has been shown yet.
  const Value& name = slider->props["selected_view"];
  return name.is_string() ? item_named(slider, name.as_string()) : nullptr;
}

std::vector<zui::ZView*> skill_slots(ScreenMap& m) {
  zui::ZView* skills = m.view("hero_room_skills");
  return skills ? skills->child_views() : std::vector<zui::ZView*>{};
}

}  // namespace

bool ScreenMap::hero_room_open() {
  zui::ZView* v = view("hero_room_view");
  return v && !v->hidden;
}

void ScreenMap::wire_hero_room() {
  auto* room = dynamic_cast<hero_room::HeroRoomView*>(view("hero_room_view"));
  if (!room) {
    hero_roster::logger().error("the map's window has no hero room");
    return;
  }
  // Set before the portraits are made, because their map() calls find the screen through this
  // pointer.
  room->map = this;
  if (zui::ZView* b = view("map_hero_button")) {
    b->hidden = false;
    b->on_click = [this](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      // Balloons that announce news about heroes are closed first; the hidden test leaves alone
      // those that are not open.
      for (const char* id : {"map_balloon_hero_unlocked_view", "map_balloon_level_up_view"})
        if (auto* balloon = dynamic_cast<zui::Showable*>(view(id)); balloon && !view(id)->hidden)
          balloon->hide();
      show_hero_room();
      return false;
    };
  }
  auto click = [this](const char* id, const char* sound, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) return;
    // The sound is kept as a plain pointer for the life of the handler, so callers must pass text
    // that lasts, such as the literals below.
    v->on_click = [this, sound, action](int, double, double, bool, bool) {
      queue_sound(sound);
      action();
      return false;
    };
  };
  click("hero_room_done_button", "GUIButtonCommon", [this] { hide_hero_room(); });
  click("hero_room_sel_select", "GUIBuyUpgrade", [this] {
    // The portrait is looked up at tap time, so the buttons follow whichever hero is on display.
    if (auto* i = selected_item(*this)) i->select();
  });
  click("hero_room_sel_getit", "GUIBuyUpgrade", [this] {
    if (auto* i = selected_item(*this)) i->buy_iap();
  });
  // The advert-funded store's hire and unlock: no overlay, the purchase completes at once.
  click("hero_room_sel_crowns", "GUIBuyUpgrade", [this] {
    if (auto* i = selected_item(*this)) i->buy_iap("crowns", true);
  });
  click("hero_room_sel_gems", "GUIBuyUpgrade", [this] {
    if (auto* i = selected_item(*this)) i->buy_iap("gems", true);
  });
  click("hero_room_restore_button", "GUIButtonCommon", [this] {
    if (auto* i = selected_item(*this)) i->restore_iap();
  });
  click("hero_room_reset_button", "GUIButtonCommon", [this] {
    zui::ZView* reset = view("hero_room_reset_button");
    // Tested inside the action, after the click sound has been queued, so a disabled button
    // changes nothing in the slot.
    if (reset && reset->is_disabled()) return;
    hero_room::HeroSkillItemView::reset_skills(skill_slots(*this));
    if (reset) reset->disable();
  });
  click("hero_room_train_button", "GUIBuyUpgrade", [this] {
    zui::ZView* train = view("hero_room_train_button");
    zui::ZView* skills = view("hero_room_skills");
    if (!skills || (train && train->is_disabled())) return;
    const Value& name = skills->props["selected_view"];
    if (!name.is_string()) return;
    // The name is matched against the slots as loaded now, and the return matters: train() reloads
    // the slots this loop is walking over.
    for (zui::ZView* c : skills->child_views())
      if (auto* s = dynamic_cast<hero_room::HeroSkillItemView*>(c);
          s && s->skill_name == name.as_string()) {
        s->train();
        return;
      }
  });
  // The help balloons lie on the veil: a tap on them dismisses the help as well.
  for (const char* id : {"hero_room_help_1", "hero_room_help_2"})
    if (zui::ZView* b = view(id)) pass_input_all(*b);
  if (zui::ZView* bg = view("hero_room_help_bg")) {
    // The veil keeps its input, unlike the balloons above it, so a tap that dismisses the help
    // does not also press something in the room.
    bg->propagate_on_down = bg->propagate_on_up = bg->propagate_on_click = false;
    bg->propagate_drag = false;
    bg->on_click = [this](int, double, double, bool, bool) {
      // Closing the help marks it as seen, so show_hero_room() leaves it out from then on unless
      // the debug switch is set.
      set_seen("hero_room_help");
      if (zui::ZView* b = view("hero_room_help_bg")) b->hidden = true;
      for (const char* id : {"hero_room_help_1", "hero_room_help_2"})
        if (zui::ZView* b = view(id)) b->hidden = true;
      return false;
    };
  }

  // The slider, in the order in force now; it is never rebuilt during this entry.
  zui::ZView* slider = view("hero_room_heroes_slider");
  zui::ZView* strip = view("hero_room_heroes");
  const zui::ClassInfo* item_class = zui::find_class("HeroSliderItemView");
  if (!slider || !strip || !item_class) return;
  // Drops any earlier portraits before new ones are added.
  slider->remove_children();
  double item_w = 0;
  int n = 0;
  for (const std::string& name : hero_order) {
    auto item = std::dynamic_pointer_cast<hero_room::HeroSliderItemView>(item_class->create());
    if (!item) continue;
    item->id = "hero_room_item_" + name;
    // Attached before init_hero(), which finds the map through the parents to get the portrait's
    // number.
    slider->add_child(item);
    item->init_hero(name);
    item_w = item->size.x;
    // One unit of space between portraits: with a width of 90, the third one, n = 2, sits at 182.
    // n counts only the items that were made, so a failed one leaves no gap.
    item->pos = {n * (item_w + 1), 0};
    ++n;
  }
  slider->size.x = static_cast<double>(hero_order.size()) * (item_w + 1);
  slider->pos.x = 0;
  slider->can_drag = true;
  // The width is the distance to scroll and is negative: a strip of 500 and a slider of 910 give
  // -411, so the slider moves between 0 and -411.
  slider->drag_limits = zcore::Rect{{0, slider->pos.y}, {strip->size.x - slider->size.x - 1, 0}};
  // Comes last because it needs the drag limits set just above.
  start_slider_arrows();
}

void ScreenMap::start_slider_arrows() {
  zui::ZView* slider = view("hero_room_heroes_slider");
  if (!slider || !slider->drag_limits) return;
  const double length = slider->drag_limits->size.x;
  for (const char* side : {"hero_room_slider_fx_left", "hero_room_slider_fx_right"}) {
    const bool left = std::string(side) == "hero_room_slider_fx_left";
    auto cycle = [this, side, left, length] {
      zui::ZView* group = view(side);
      zui::ZView* sl = view("hero_room_heroes_slider");
      if (!group || !sl) return;
      // The length is negative. At -400 the left arrows show once the slider has moved to -40 or
      // further, and the right ones hide beyond -360, so an arrow disappears near the end it
      // points to.
      group->hidden = left ? !(sl->pos.x <= 0.1 * length) : !(sl->pos.x >= 0.9 * length);
      platform::Timer& t = map_timer();
      std::vector<zui::ZView*> arrows;
      zui::ZView* shine = nullptr;
      for (zui::ZView* c : group->child_views()) {
        if (c->id == std::string(side) + "_shine")
          shine = c;
        else
          arrows.push_back(c);
      }
      // Each cycle starts from transparent arrows, which then fade in one after another.
      for (zui::ZView* a : arrows) a->alpha = 0;
      if (shine) {
        shine->alpha = 1;
        shine->pos.x = -shine->size.x / 2;
        t.tween(1.2, &shine->pos.x, 100, platform::Ease("linear"));
        t.tween(1.2, &shine->alpha, 0, platform::Ease("in-quad"));
      }
      for (size_t i = 0; i < arrows.size(); ++i) {
        zui::ZView* a = arrows[i];
        // Arrows start 0.2 seconds apart. With three of them, the last fades in at 0.4 and out at
        // 0.6 + 0.4 = 1.0 seconds. The timers keep plain pointers to them, so the arrows must live
        // on until then.
        t.after(0.2 * static_cast<double>(i),
                [this, a] { map_timer().tween(0.3, &a->alpha, 1, platform::Ease("linear")); });
        t.after(0.2 * static_cast<double>(arrows.size()) + 0.2 * static_cast<double>(i),
                [this, a] { map_timer().tween(0.3, &a->alpha, 0, platform::Ease("linear")); });
      }
    };
    map_timer().after(SLIDER_ARROWS_WAIT, [this, cycle] {
      // The first run comes straight after the wait; every() adds the repeats.
      cycle();
      map_timer().every(SLIDER_ARROWS_CYCLE, cycle);
    });
  }
}

void ScreenMap::show_hero_room(const std::optional<std::string>& show_hero_name,
                               bool just_purchased) {
  tween_show_view(view("modal_bg_view"));
  zui::ZView* room = view("hero_room_view");
  if (!room) return;
  // A room already open is not tweened in again, so a call after a purchase only refreshes it.
  if (room->hidden) tween_show_view(room);
  // A name passed in wins; otherwise the hero chosen in the slot is shown. If neither is in the
  // strip, the first portrait is used, so the room does not open empty.
  const std::string name =
      show_hero_name.value_or(active_slot()["heroes"]["selected"].string_or(""));
  zui::ZView* slider = view("hero_room_heroes_slider");
  if (auto* item = item_named(slider, name)) {
    item->show(just_purchased);
  } else {
    const auto items = hero_room::slider_items(slider);
    if (!items.empty()) items.front()->show(false);
  }
  if (!is_seen("hero_room_help") || shop_views::DBG_SHOW_BALLOONS) {
    if (zui::ZView* bg = view("hero_room_help_bg")) bg->hidden = false;
    for (const char* id : {"hero_room_help_1", "hero_room_help_2"})
      if (auto* b = dynamic_cast<zui::Showable*>(view(id))) b->show();
  }
}

void ScreenMap::hide_hero_room() {
  // Badges are brought up to date on leaving, since training or a purchase in the room may have
  // changed what they announce.
  update_badges();
  tween_hide_view(view("modal_bg_view"));
  tween_hide_view(view("hero_room_view"));
}

std::optional<std::string> ScreenMap::hero_on_display() {
  auto* i = selected_item(*this);
  // Returns a copy of the name, so the result stays good if the portraits are rebuilt.
  return i ? std::optional<std::string>(i->hero_name) : std::nullopt;
}
