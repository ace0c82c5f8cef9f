/*
 * Fills the map's achievements panel and shows or hides it. wire_achievements connects the close
 * button and the icon taps, then has the panel build its items from the achievement rows and the
 * active slot's earned table. Building also sizes the background, the footer and the drag range,
 * each from the height of the one before. Showing and hiding afterwards only move the finished
 * panel's views, and find no panel unless the view was made as an AchievementsView.
 */
#include "all-phone/map/achievements_room.h"

#include <fmt/printf.h>

#include "all-phone/map/map_progress.h"
#include "all-phone/map/screen_map.h"
#include "all/gg_classes.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/platform_services_gps.h"
#include "lib/zframe/zui_db.h"

namespace achievements_room {

namespace {

using zcore::Value;

zcore::Logger& log() {
  return map_progress::logger();
}

// An item's child by id (every item has the same ids).
zui::ZView* part(zui::ZView& item, const char* id) {
  return item.get_child_by_id(id);
}

}  // namespace

// Takes effect once; later calls return at once. The view must already be owned by a shared_ptr,
// because shared_from_this is used for the clipping. window_h sets how far the list can be
// dragged.
void AchievementsView::build(const std::vector<AchievementRow>& rows, const Value& earned,
                             double window_h) {
  if (built_) return;
  zui::ZView* scroll = get_child_by_id("achievements_scroll_view");
  zui::ZView* bg = get_child_by_id("achievements_scroll_bg");
  zui::ZView* list = get_child_by_id("achievements_rows");
  zui::ZView* footer = get_child_by_id("achievements_scroll_footer");
  if (!scroll || !bg || !list) {
    log().error("the achievements panel lacks its scroll view, background or rows");
    return;
  }
  // Set only after the needed views were found, so a call that fails for lack of them does not
  // block a later one.
  built_ = true;
  // Items wholly outside the panel are not drawn.
  list->clip_view = std::static_pointer_cast<zui::ZView>(shared_from_this());
  list->size.y = 0;
  const Value on_node = zframe::zui_db.get_table(ITEM_ON);
  const Value off_node = zframe::zui_db.get_table(ITEM_OFF);
  for (size_t k = 0; k < rows.size(); ++k) {
    const int i = int(k) + 1;
    const AchievementRow& row = rows[k];
    // An earned value that is not a table counts as nothing earned, and each row then takes the
    // ITEM_OFF template.
    const bool have = earned.is_table() && earned[row.name].truthy();
    // Each item is built from its own deep copy, so changes to one item's node cannot reach the
    // template or its siblings.
    auto item = zui::build_as<zui::ZView>(zcore::deep_copy(have ? on_node : off_node));
    if (!item) {
      log().error("the achievement item template %s could not be built", have ? ITEM_ON : ITEM_OFF);
      built_ = false;
      return;
    }
    auto* title = dynamic_cast<gg::GGLabel*>(part(*item, "achievement_item_title"));
    auto* desc = dynamic_cast<zui::ZLabel*>(part(*item, "achievement_item_desc"));
    zui::ZView* icon = part(*item, "achievement_item_icon");
    // The texts go in before the description is placed, since its position depends on how the
    // title wraps: a title at y 10 with two lines of 20 puts the description at 50.
    if (title) title->text = i18n::_("ACHIEVEMENT_" + row.name + "_NAME");
    if (desc) desc->text = i18n::_("ACHIEVEMENT_" + row.name + "_DESCRIPTION");
    if (icon) {
      // The number is padded to four digits: icon 7 is achievement_icon_0007.
      icon->set_image(fmt::sprintf("achievement_icon_%04i", row.icon));
      if (have) {
        // The handler outlives this loop and the caller's rows, so it keeps its own copy of the
        // name. on_earned_icon is looked up at the tap, not now.
        const std::string id = row.name;
        icon->on_click = [this, id](int, double, double, bool, bool) {
          log().debug("achievement icon tapped: %s", id);
          if (on_earned_icon) on_earned_icon(id);
          return false;
        };
        // The icon takes its tap; the list still drags when the finger moves.
        icon->propagate_on_click = false;
      }
    }
    // A title on two lines pushes its description down by a line.
    if (title && desc)
      desc->pos.y = title->pos.y + title->get_wrap_lines().count * title->get_font_height();
    item->pos = {i % 2 == 1 ? LEFT_X : RIGHT_X, (item->size.y + LINE_GAP) * ((i - 1) / 2)};
    list->size.y = item->pos.y + item->size.y;
    list->add_child(item);
    ++items_;
    if (have) lit_.push_back(row.name);
  }
  // The background in whole middle tiles, then the footer that closes it.
  bg->size.y = 0;
  // Adds tiles until the list is covered to within TILE_SLACK. A list of 250 with tiles of 100
  // takes three, unless the slack is 50 or more, when two will do.
  while (bg->size.y + TILE_SLACK < list->size.y) {
    auto tile = zui::build_as<zui::ZView>(
        Value::map({{"class", "ZImageView"}, {"image_name", "achievementsTileMid"}}));
    // A tile without height would never bring the loop closer to its end.
    if (!tile || tile->size.y <= 0) {
      log().error("the achievements background tile has no height");
      break;
    }
    tile->pos = {0, bg->size.y};
    bg->size.y += tile->size.y;
    bg->add_child(tile);
  }
  if (footer) footer->pos.y = bg->size.y + bg->pos.y;
  scroll->size.y = bg->size.y + bg->pos.y + BOTTOM_ROOM;
  scroll->can_drag = true;
  // The list moves up as it is dragged, so the limit is negative: 1500 of content in a window of
  // 600 can go to -900.
  scroll->drag_limits = zcore::Rect{{scroll->pos.x, 0}, {0, -(scroll->size.y - window_h)}};
}

void AchievementsView::to_top() {
  if (zui::ZView* scroll = get_child_by_id("achievements_scroll_view")) scroll->pos.y = 0;
}

void register_classes() {
  gg::register_like<AchievementsView>("AchievementsView", "ZView");
}

}  // namespace achievements_room

// --- the screen's achievements panel -------------------------------------------------------------

void ScreenMap::wire_achievements() {
  namespace zui = zframe::zui;
  if (zui::ZView* b = view("achievements_close_button")) {
    b->on_click = [this](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      hide_achievements();
      return false;
    };
  }
  auto* panel = dynamic_cast<achievements_room::AchievementsView*>(view("achievements_view"));
  if (!panel) {
    map_progress::logger().error("the map has no achievements panel");
    return;
  }
  panel->on_earned_icon = [](const std::string& id) {
    // Without running game services the tap does nothing.
    if (platform_services::GameServices* gps = platform_services::running_gps("achievements"))
      gps->unlock_achievement(id);
  };
  panel->build(achievements.rows(), active_slot()["achievements"], sh);
}

void ScreenMap::show_achievements() {
  auto* panel = dynamic_cast<achievements_room::AchievementsView*>(view("achievements_view"));
  if (!panel) return;
  tween_show_view(view("modal_bg_view"));
  // Rewinds the list before the panel appears, so it opens at its first line whatever the last
  // drag left.
  panel->to_top();
  tween_show_view(panel);
  std::string lit;
  // Each id brings its own leading space, so the log line reads "lit: A B" and ends at "lit:" when
  // nothing is earned.
  for (const std::string& id : panel->lit()) lit += " " + id;
  map_progress::logger().info("achievements shown: %d of %d lit:%s", int(panel->lit().size()),
                              panel->item_count(), lit);
}

void ScreenMap::hide_achievements() {
  tween_hide_view(view("modal_bg_view"));
  tween_hide_view(view("achievements_view"));
}
