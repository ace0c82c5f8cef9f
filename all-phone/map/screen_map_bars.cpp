// The map's panel transitions and its four bars: on the phone a panel shows and hides at once;
// the bars slide in from outside the visible area to the safe frame and bring at most one
// balloon.
#include "all-phone/map/screen_map.h"

#include "all/game_module.h"
#include "all/screen_utils.h"
#include "all/storage.h"
#include "lib/zframe/zui_mixins.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;

constexpr double BAR_SLIDE = 0.5;

void show_balloon(zui::ZView* v) {
  if (auto* b = dynamic_cast<zui::Showable*>(v)) b->show();
}

}  // namespace

void ScreenMap::tween_show_view(zui::ZView* v, bool) {
  if (v) v->hidden = false;
}

void ScreenMap::tween_hide_view(zui::ZView* v, bool) {
  if (v) v->hidden = true;
}

void ScreenMap::show_bars() {
  const SafeFrame sf = screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H);
  platform::Timer& t = map_timer();
  const platform::Ease ease("out-back");
  if (zui::ZView* b = view("top_right_bar_view")) {
    b->pos = {sw - sf.r, -b->size.y};
    t.tween(BAR_SLIDE, &b->pos.y, sf.t, ease);
  }
  // The advert-funded edition's offers stand where the offer icons' bar does.
  if (zui::ZView* b = view("fullads_bar_view")) {
    b->pos = {sf.l, -b->size.y};
    t.tween(BAR_SLIDE, &b->pos.y, sf.t, ease);
  }
  if (zui::ZView* b = view("bottom_left_bar_view")) {
    b->pos = {sf.l, sh + b->size.y};
    t.tween(BAR_SLIDE, &b->pos.y, sh - sf.b, ease);
  }
  if (zui::ZView* b = view("bottom_right_bar_view")) {
    b->pos = {sw - sf.r, sh + b->size.y};
    t.tween(BAR_SLIDE, &b->pos.y, sh - sf.b, ease);
  }
  // The gem counter.
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("map_gems_label")))
    l->text = std::to_string(active_slot()["gems"].int_or(0));
  // At most one balloon: the upgrades after the first win of stage 1, else the hero's first
  // level-up (once per slot).
  if (unlock_data_.new_level == 2) {
    show_balloon(view("map_balloon_upgrades_view"));
    return;
  }
  const std::string hero = game_module().default_hero();
  const std::vector<double>& xp = game_module().numbers().hero_xp_thresholds;
  const Value slot = active_slot();
  const Value& heroes = slot["heroes"];
  const std::string balloon = "map_balloon_level_up_view";
  if (!hero.empty() && !xp.empty() && !is_seen(balloon) &&
      heroes["selected"].string_or("") == hero &&
      heroes["status"][hero]["xp"].number_or(0) > xp.front()) {
    set_seen(balloon);
    show_balloon(view(balloon));
    return;
  }
  // A newly unlocked stage that brings a hero of the table in use.
  if (unlock_data_.new_level && hero_data.is_table()) {
    bool brings = false;
    hero_data.as_table()->for_each([&](const Value&, const Value& entry) {
      if (entry["available_at_stage"].is_number() &&
          entry["available_at_stage"].int_or(-1) == *unlock_data_.new_level)
        brings = true;
    });
    if (brings) show_balloon(view("map_balloon_hero_unlocked_view"));
  }
}

void ScreenMap::hide_bars() {
  platform::Timer& t = map_timer();
  const platform::Ease ease("in-back");
  for (const char* id : {"top_left_bar_view", "top_right_bar_view", "fullads_bar_view"})
    if (zui::ZView* b = view(id)) t.tween(BAR_SLIDE, &b->pos.y, -b->size.y, ease);
  for (const char* id : {"bottom_left_bar_view", "bottom_right_bar_view"})
    if (zui::ZView* b = view(id)) t.tween(BAR_SLIDE, &b->pos.y, sh + b->size.y, ease);
}

void ScreenMap::show_top_left_bar() {
  zui::ZView* b = view("top_left_bar_view");
  if (!b || !b->hidden) return;
  const SafeFrame sf = screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H);
  b->pos = {sf.l, -b->size.y};
  b->hidden = false;
  top_left_bar.showing = true;
  top_left_bar.tweener =
      map_timer().tween(BAR_SLIDE, &b->pos.y, sf.t, platform::Ease("out-back"), [this] {
        top_left_bar.showing = false;
        top_left_bar.tweener = {};
      });
}

void ScreenMap::hide_top_left_bar() {
  zui::ZView* b = view("top_left_bar_view");
  if (!b || b->hidden) return;
  if (top_left_bar.showing) {
    top_left_bar.showing = false;
    map_timer().cancel(top_left_bar.tweener);
  }
  top_left_bar.tweener = {};
  b->hidden = true;
}
