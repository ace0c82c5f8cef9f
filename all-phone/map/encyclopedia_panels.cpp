// The map screen's side of the encyclopedia: wiring its four panels once per visit, opening and
// closing them over the light backdrop, the tip and page arrows and the strategy guide.
#include <fmt/printf.h>

#include <algorithm>

#include "all-phone/map/encyclopedia.h"
#include "all-phone/map/screen_map.h"
#include "all/game_module.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "lib/zcore/log.h"

namespace {

namespace zui = zframe::zui;
using zcore::Value;

constexpr double DISABLED_ARROW_ALPHA = 100.0 / 255;

// An arrow that cannot turn further is dimmed and takes no taps.
void set_arrow(zui::ZView* arrow, bool enabled) {
  // Arrows are fetched by id at each call, and a layout without one is accepted.
  if (!arrow) return;
  if (enabled) {
    arrow->enable();
    arrow->alpha = 1;
  } else {
    // The false leaves out the grey tint of a disabled view; the alpha set next does the dimming
    // instead, and the other branch puts it back to 1.
    arrow->disable(false);
    arrow->alpha = DISABLED_ARROW_ALPHA;
  }
}

// The page number a label holds (1 when unset).
int held(zui::ZView* label, const char* field) {
  // The count is kept in the label's props, so the screen needs no field for it. A value below 1
  // or one that is no number reads as 1.
  return label ? std::max(1, label->props[field].int_or(1)) : 1;
}

void hold(zui::ZView* label, const char* field, int value, const std::string& text) {
  if (!label) return;
  // Props may not be a table yet, and set() needs one to store the field in. The number is kept
  // apart from the shown text, so held() need not parse "2/5".
  if (!label->props.is_table()) label->props = Value::table();
  label->props.set(field, value);
  if (auto* l = dynamic_cast<zui::ZLabel*>(label)) l->text = text;
}

int tips_count() {
  // At least 1, which keeps the upper bound of the clamp in turn_encyclopedia_tip() from falling
  // below its lower bound of 1.
  return std::max(1, game_module().encyclopedia_rules().tips_count);
}

}  // namespace

// Has to run before a panel opens: it installs the tap handlers, fits the panels to the screen and
// gives the thumbnails their host. Handlers keep a pointer to this screen, so the views must not
// outlive it.
void ScreenMap::wire_encyclopedia() {
  auto tap = [this](const char* id, const char* sound, std::function<void()> action) {
    zui::ZView* v = view(id);
    // Only labels are wired. An id that is missing or belongs to a view of another class keeps
    // whatever handler it had.
    if (!v || !dynamic_cast<zui::ZLabel*>(v)) return;
    const std::string s = sound;
    v->on_click = [this, s, action](int, double, double, bool, bool) {
      queue_sound(s);
      action();
      return false;
    };
  };
  const char* common = "GUIButtonCommon";
  if (zui::ZView* b = view("map_encyclopedia_button")) b->hidden = false;
  tap("map_encyclopedia_button", common, [this] { show_encyclopedia(); });
  tap("encyclopedia_close_button", common, [this] { hide_encyclopedia(); });
  // Only the wired button leads to the guide; the plain picture of an underage player does not.
  tap("encyclopedia_strategy_button", common, [this] { open_strategy_guide(); });
  // The index and its three sections replace one another: a section button closes the index first,
  // and the section's close button brings the index back. Both hide and show also tween the shared
  // backdrop, so the hide has to come first for the backdrop to end up shown.
  tap("encyclopedia_tips_button", common, [this] {
    hide_encyclopedia();
    show_encyclopedia_tips();
  });
  tap("encyclopedia_towers_button", common, [this] {
    hide_encyclopedia();
    show_encyclopedia_towers();
  });
  tap("encyclopedia_enemies_button", common, [this] {
    hide_encyclopedia();
    show_encyclopedia_enemies();
  });
  tap("encyclopedia_tips_close_button", common, [this] {
    hide_encyclopedia_tips();
    show_encyclopedia();
  });
  tap("encyclopedia_towers_close_button", common, [this] {
    hide_encyclopedia_towers();
    show_encyclopedia();
  });
  tap("encyclopedia_enemies_close_button", common, [this] {
    hide_encyclopedia_enemies();
    show_encyclopedia();
  });
  const char* paper = "GUINotificationPaperOver";
  tap("encyclopedia_tips_prev_button", paper, [this] { turn_encyclopedia_tip(-1); });
  tap("encyclopedia_tips_next_button", paper, [this] { turn_encyclopedia_tip(1); });
  tap("encyclopedia_enemies_prev_button", paper, [this] { turn_encyclopedia_page(-1); });
  tap("encyclopedia_enemies_next_button", paper, [this] { turn_encyclopedia_page(1); });
  // The panels are laid out 592 units wide: a narrower screen shows them smaller, centred.
  constexpr double PANEL_W = 592;
  // On a screen 444 units wide the scale is 444 / 592 = 0.75; at 592 or wider it stays 1. The
  // height is scaled by the same factor before centring, so a panel 400 high counts as 300 at
  // 0.75.
  const double fit = std::min(1.0, sw / PANEL_W);
  for (const char* id : encyclopedia::TEMPLATES)
    if (zui::ZView* v = view(id)) {
      v->scale = {fit, fit};
      v->pos.y = (sh - v->size.y * fit) / 2;
    }
  // The towers' locks are fixed for the visit, read from the slot now.
  for (encyclopedia::EncycTowerThumbView* t :
       encyclopedia::tower_thumbs(view("encyclopedia_towers_view")))
    t->set_up(*this);
  for (encyclopedia::EncycEnemyThumbView* s :
       encyclopedia::enemy_slots(view("encyclopedia_enemies_view")))
    s->host = this;
}

void ScreenMap::show_encyclopedia() {
  tween_show_view(view("modal_bg_light_view"));
  tween_show_view(view("encyclopedia_view"));
}

void ScreenMap::hide_encyclopedia() {
  tween_hide_view(view("modal_bg_light_view"));
  tween_hide_view(view("encyclopedia_view"));
}

void ScreenMap::show_encyclopedia_tips() {
  tween_show_view(view("modal_bg_light_view"));
  tween_show_view(view("encyclopedia_tips_view"));
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("encyclopedia_tips_text_label")))
    l->text = i18n::_(encyclopedia::tip_key(1));
  // Opening starts again at tip 1, whatever tip was held when the panel was last closed. The
  // stored index is what the arrows count from.
  hold(view("encyclopedia_tips_page_label"), "tip_idx", 1, fmt::sprintf("1/%d", tips_count()));
  set_arrow(view("encyclopedia_tips_prev_button"), false);
  set_arrow(view("encyclopedia_tips_next_button"), tips_count() > 1);
}

void ScreenMap::hide_encyclopedia_tips() {
  tween_hide_view(view("modal_bg_light_view"));
  tween_hide_view(view("encyclopedia_tips_view"));
}

void ScreenMap::turn_encyclopedia_tip(int step) {
  const int count = tips_count();
  zui::ZView* label = view("encyclopedia_tips_page_label");
  // The clamp makes a step past either end stay put: with 5 tips, a step of 1 from tip 5 gives 5
  // again, and the next arrow is disabled below.
  const int tip = std::clamp(held(label, "tip_idx") + step, 1, count);
  hold(label, "tip_idx", tip, fmt::sprintf("%i/%i", tip, count));
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("encyclopedia_tips_text_label")))
    l->text = i18n::_(encyclopedia::tip_key(tip));
  set_arrow(view("encyclopedia_tips_prev_button"), tip > 1);
  set_arrow(view("encyclopedia_tips_next_button"), tip < count);
}

void ScreenMap::show_encyclopedia_towers() {
  tween_show_view(view("modal_bg_light_view"));
  const auto thumbs = encyclopedia::tower_thumbs(view("encyclopedia_towers_view"));
  // Asks for the reports that set_up() held back. The result is not needed, only the log entry,
  // and shown_entry() keeps a second opening from repeating it.
  for (encyclopedia::EncycTowerThumbView* t : thumbs)
    if (t->unshowable) encyclopedia::shown_entry(t->entity);
  // Calls select() and not on_click, so no page sound plays and the locked flag is not consulted.
  // The page is filled before its tween starts.
  if (!thumbs.empty()) thumbs.front()->select();
  tween_show_view(view("encyclopedia_towers_view"));
}

void ScreenMap::hide_encyclopedia_towers() {
  tween_hide_view(view("modal_bg_light_view"));
  tween_hide_view(view("encyclopedia_towers_view"));
}

void ScreenMap::show_encyclopedia_enemies() {
  tween_show_view(view("modal_bg_light_view"));
  zui::ZView* page = view("encyclopedia_enemies_view");
  tween_show_view(page);
  const auto slots = encyclopedia::enemy_slots(page);
  const auto list = game_module().encyclopedia_rules().enemies;
  // The page size is the number of slots found in the layout, not a constant. With 16 slots and 40
  // enemies there are 3 pages, and a layout without slots counts as one slot a page.
  const int pages = encyclopedia::page_count(static_cast<int>(list.size()),
                                             std::max<int>(1, static_cast<int>(slots.size())));
  // The slots have to be filled before the first one is tapped below, because its handler ignores
  // a slot without an enemy name.
  encyclopedia::EncycEnemyThumbView::load_page(slots, 1, list, *this);
  hold(view("encyclopedia_enemies_page_label"), "page_idx", 1, fmt::sprintf("1/%d", pages));
  set_arrow(view("encyclopedia_enemies_prev_button"), false);
  set_arrow(view("encyclopedia_enemies_next_button"), pages > 1);
  // The first enemy is always shown: its tap selects it, with the page-turn sound.
  if (!slots.empty() && slots.front()->on_click) slots.front()->on_click(1, 0, 0, false, false);
}

void ScreenMap::hide_encyclopedia_enemies() {
  tween_hide_view(view("modal_bg_light_view"));
  tween_hide_view(view("encyclopedia_enemies_view"));
}

void ScreenMap::turn_encyclopedia_page(int step) {
  // Slots and page count are worked out as in show_encyclopedia_enemies(), since load_page()
  // derives the first entry from the same slot count; a different size would skip or repeat
  // enemies.
  const auto slots = encyclopedia::enemy_slots(view("encyclopedia_enemies_view"));
  const auto list = game_module().encyclopedia_rules().enemies;
  const int pages = encyclopedia::page_count(static_cast<int>(list.size()),
                                             std::max<int>(1, static_cast<int>(slots.size())));
  zui::ZView* label = view("encyclopedia_enemies_page_label");
  const int page = std::clamp(held(label, "page_idx") + step, 1, pages);
  hold(label, "page_idx", page, fmt::sprintf("%d/%d", page, pages));
  // Only the grid changes here. The portrait and texts stay with the enemy selected last until a
  // slot is tapped.
  encyclopedia::EncycEnemyThumbView::load_page(slots, page, list, *this);
  set_arrow(view("encyclopedia_enemies_prev_button"), page > 1);
  set_arrow(view("encyclopedia_enemies_next_button"), page < pages);
}

void ScreenMap::open_strategy_guide() {
  remote_links::open(services::remote_config().url("url_strategy_guide"), "url_strategy_guide");
}
