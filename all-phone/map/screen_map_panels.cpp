// The map's panels of this build: the difficulty choice of a new slot, the stage panel and the
// endless stage panel (their modes, badges, stamps, difficulty and start).
#include <fmt/printf.h>

#include <algorithm>

#include "all-phone/map/map_panels.h"
#include "all-phone/map/screen_map.h"
#include "all/gg_button.h"
#include "all/gui_utils.h"
#include "all/i18n.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui_mixins.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;
using map_panels::LevelModeButton;

zcore::Logger& log() {
  return map_progress::logger();
}

// Takes a null view, so callers can pass the result of view(id) without a check of their own.
void set_image(zui::ZView* v, const std::string& name) {
  if (v) v->set_image(name);
}

// The cast gives null both for a missing view and for one that is not a label, and either is
// skipped.
void set_text(zui::ZView* v, const std::string& text) {
  if (auto* l = dynamic_cast<zui::ZLabel*>(v)) l->text = text;
}

// The word becomes the end of an image name in show_level, so it must match the art's spelling. A
// value that is neither easy nor hard reads as "Normal".
const char* difficulty_word(int d) {
  return d == DIFFICULTY_EASY ? "Easy" : d == DIFFICULTY_HARD ? "Hard" : "Normal";
}

// The view keeps every press, release, click, touch and drag (an overlay that takes every tap).
void keep_input(zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = false;
  v.propagate_on_touch_down = v.propagate_on_touch_move = v.propagate_on_touch_up = false;
  v.propagate_drag = false;
}

// Keeps the order of the row's children. show_level depends on it: it treats the first button as
// the mode that is open at every star count and the later ones as those that need three stars.
std::vector<LevelModeButton*> mode_buttons(zui::ZView* row) {
  std::vector<LevelModeButton*> out;
  if (!row) return out;
  for (zui::ZView* c : row->child_views())
    if (auto* b = dynamic_cast<LevelModeButton*>(c)) out.push_back(b);
  return out;
}

}  // namespace

// --- difficulty ------------------------------------------------------------------------------

void ScreenMap::wire_difficulty() {
  const std::pair<const char*, int> choices[] = {{"difficulty_easy_button", DIFFICULTY_EASY},
                                                 {"difficulty_normal_button", DIFFICULTY_NORMAL},
                                                 {"difficulty_hard_button", DIFFICULTY_HARD}};
  if (zui::ZView* panel = view("difficulty_view")) keep_input(*panel);
  for (const auto& [id, d] : choices) {
    zui::ZView* b = view(id);
    if (!b) continue;
    // d refers into the local array, which is gone by the time of a click, so the handler captures
    // a copy.
    const int chosen = d;
    b->on_click = [this, chosen](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      Value slot = active_slot();
      // Without a slot table nothing is written, but the panel still closes below.
      if (slot.is_table()) {
        slot.set("difficulty", chosen);
        storage.save_slot(slot);
      }
      hide_difficulty();
      return false;
    };
  }
}

void ScreenMap::show_difficulty() {
  tween_show_view(view("difficulty_view"));
}

// Closes the choice and brings the map to life: the flags and badges are refreshed at once, and
// the bars follow after 1 s on the map's timer.
void ScreenMap::hide_difficulty() {
  tween_hide_view(view("difficulty_view"));
  if (map_view) map_view->show_flags();
  update_badges();
  map_timer().after(1, [this] { show_bars(); });
}

// --- difficulty button of both panels --------------------------------------------------------

void ScreenMap::set_difficulty(zui::ZView* button, int d) {
  auto* b = dynamic_cast<gg::GGImageButton*>(button);
  if (!b) return;
  // Each difficulty owns two consecutive images, the odd one at rest and the even one pressed: 1
  // uses 0001 and 0002, 2 uses 0003 and 0004, 3 uses 0005 and 0006.
  const std::string up = fmt::sprintf("levelSelect_difficulty_000%d", 2 * d - 1);
  b->default_image_name = b->hover_image_name = up;
  b->click_image_name = fmt::sprintf("levelSelect_difficulty_000%d", 2 * d);
  b->set_image(up);
  // The button writes the difficulty it stands for beside its icon.
  static const char* const names[] = {"LEVEL_SELECT_DIFFICULTY_CASUAL",
                                      "LEVEL_SELECT_DIFFICULTY_NORMAL",
                                      "LEVEL_SELECT_DIFFICULTY_VETERAN"};
  // The clamp keeps the index within the three names, so d = 2 picks the second one. The key is
  // stored along with the text translated from it.
  b->text_key = names[std::clamp(d, 1, 3) - 1];
  b->text = i18n::_(*b->text_key);
}

// Shared by both panels. The new value is saved to the slot before the button is redrawn; without
// a slot table the tap makes its sound and changes nothing.
void ScreenMap::cycle_difficulty(zui::ZView* button) {
  queue_sound("GUIButtonCommon");
  Value slot = active_slot();
  if (!slot.is_table()) return;
  // A value outside 1..3 counts as unset: the cycle starts from normal's predecessor.
  const int d = map_progress::slot_difficulty(slot).value_or(DIFFICULTY_EASY);
  // Steps 1 to 2, 2 to 3 and 3 back to 1, since 3 % 3 is 0.
  const int next = d % 3 + 1;
  slot.set("difficulty", next);
  storage.save_slot(slot);
  set_difficulty(button, next);
}

// --- the stage panel -------------------------------------------------------------------------

void ScreenMap::open_stage_panel(const char* panel, const char* thumb_view,
                                 const std::string& thumb) {
  tween_show_view(view("modal_bg_light_view"));
  tween_show_view(view(panel), true);
  // The stage's picture fades in over 1 s.
  if (zui::ZView* t = view(thumb_view)) {
    t->set_image(thumb);
    // Set back to 0 on each opening, as the fade of the last one left it at 1.
    t->alpha = 0;
    map_timer().tween(1, &t->alpha, 1, platform::Ease("linear"));
  }
}

// Connects the panel's controls without tying them to a stage. The handlers read level_idx and
// game_mode when they run, so show_level can reuse the same wiring for each stage it opens.
void ScreenMap::wire_level_panel() {
  zui::ZView* panel = view("level_view");
  if (!panel) return;
  keep_input(*panel);
  for (LevelModeButton* b : mode_buttons(view("level_mode_buttons_view"))) {
    b->timer = &map_timer();
    b->on_tap_sound = [this](LevelModeButton&) { queue_sound("GUIButtonCommon"); };
    b->on_selected = [this](LevelModeButton& sel) {
      // Selecting a mode stores it here, and the start button later passes it to start_level.
      game_mode = sel.mode;
      set_text(view("level_desc_label"), i18n::_(fmt::sprintf("LEVEL_%i_HISTORY", level_idx)));
      const std::pair<const char*, int> blocks[] = {{"level_campaign_info", GAME_MODE_CAMPAIGN},
                                                    {"level_heroic_info", GAME_MODE_HEROIC},
                                                    {"level_iron_info", GAME_MODE_IRON}};
      // Hides the two blocks of the other modes and shows the one that matches the selected
      // button.
      for (const auto& [id, mode] : blocks)
        if (zui::ZView* v = view(id)) v->hidden = mode != sel.mode;
    };
    b->on_locked_tap = [this](LevelModeButton& tapped) {
      zui::ZView* overlay = view("level_locked_mode_view");
      zui::ZView* balloon = view("level_locked_mode_balloon");
      zui::ZView* row = view("level_mode_buttons_view");
      if (overlay) overlay->hidden = false;
      if (auto* s = dynamic_cast<zui::Showable*>(balloon)) s->show();
      // Centres the balloon over the tapped button. The button's x counts from its row, so the
      // row's x is added: a button at 40, 60 wide, in a row at 100 gives 40 + 30 + 100 = 170.
      if (balloon && row) balloon->pos.x = tapped.pos.x + tapped.size.x / 2 + row->pos.x;
    };
  }
  // Gives one view a click handler and skips a missing view. The action is captured by copy
  // because this call's arguments are gone when the tap comes.
  auto on_tap = [this](const char* id, bool sound, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) return;
    v->on_click = [this, sound, action](int, double, double, bool, bool) {
      if (sound) queue_sound("GUIButtonCommon");
      action();
      return false;
    };
  };
  // Wired without the sound, as cycle_difficulty plays it already; with true here it would be
  // queued twice for one tap.
  on_tap("level_difficulty_button", false,
         [this] { cycle_difficulty(view("level_difficulty_button")); });
  on_tap("level_close_button", true, [this] { hide_level(); });
  // The stage and mode are read at the tap, so this starts what show_level and the last selected
  // mode button have set.
  on_tap("level_start_button", true, [this] { start_level(level_idx, game_mode); });
  on_tap("level_help_button", false, [this] {
    if (zui::ZView* h = view("level_help_view")) h->hidden = !h->hidden;
  });
  // Both overlays lie over the whole panel and take every tap while shown.
  for (const char* id : {"level_help_view", "level_locked_mode_view"}) {
    zui::ZView* overlay = view(id);
    if (!overlay) continue;
    keep_input(*overlay);
    overlay->on_click = [overlay](int, double, double, bool, bool) {
      overlay->hidden = true;
      return false;
    };
    // The overlay's children hand presses, releases and clicks on to it, so that a tap on its text
    // or picture closes it as well.
    for (zui::ZView* c : overlay->child_views())
      c->propagate_on_down = c->propagate_on_up = c->propagate_on_click = true;
  }
}

// Fills the whole panel for one stage. Each optional holds the difficulty at which that mode was
// won and is empty when it was not won.
void ScreenMap::show_level(int idx, int stars, std::optional<int> campaign,
                           std::optional<int> heroic, std::optional<int> iron) {
  // Stored before the mode buttons are touched below: their on_selected handler builds the
  // description's key from level_idx and would otherwise use the stage shown before.
  level_idx = idx;
  open_stage_panel("level_view", "level_thumb_view", fmt::sprintf("thumb_stage%i", idx));
  set_text(view("level_title_label"), i18n::_(fmt::sprintf("LEVEL_%i_TITLE", idx)));
  // With 2 stars, badges 1 and 2 get the first image and badge 3 the second.
  for (int i = 1; i <= 3; ++i)
    set_image(view(fmt::sprintf("level_badge_star_%d", i)),
              i <= stars ? "levelSelect_badges_0001" : "levelSelect_badges_0002");
  set_image(view("level_badge_heroic"),
            heroic ? "levelSelect_badges_0003" : "levelSelect_badges_0004");
  set_image(view("level_badge_iron"), iron ? "levelSelect_badges_0005" : "levelSelect_badges_0006");
  const std::pair<const char*, std::optional<int>> stamps[] = {
      {"level_campaign_completed_stamp", campaign},
      {"level_heroic_completed_stamp", heroic},
      {"level_iron_completed_stamp", iron}};
  for (const auto& [id, won] : stamps) {
    zui::ZView* s = view(id);
    if (!s) continue;
    // A mode not won hides its stamp and stops there, because the image and label below need the
    // difficulty held in the optional.
    s->hidden = !won;
    if (!won) continue;
    // The image name ends in the difficulty's word, so a win on hard asks for
    // levelSelect_CompletedHard.
    s->set_image(std::string("levelSelect_Completed") + difficulty_word(*won));
    set_text(view(std::string(id) + "_label"),
             gui_utils::difficulty_completed_desc(*won, false).value_or(""));
  }
  // The heroic and iron rules share one upgrades text; only the towers text is iron's own.
  const std::string upgrades = i18n::_(fmt::sprintf("LEVEL_%i_MODES_UPGRADES", idx));
  set_text(view("level_rules_heroic_upgrades_label"), upgrades);
  set_text(view("level_rules_iron_upgrades_label"), upgrades);
  set_text(view("level_rules_iron_towers_label"),
           i18n::_(fmt::sprintf("LEVEL_%i_IRON_UNLOCK", idx)));
  std::vector<LevelModeButton*> buttons = mode_buttons(view("level_mode_buttons_view"));
  // Starts at 1 to leave out the first button. The lock is set again on each opening, since the
  // same buttons served the stage shown before.
  for (size_t i = 1; i < buttons.size(); ++i) {
    if (stars == 3)
      buttons[i]->unlock();
    else
      buttons[i]->lock();
  }
  // The first mode is unlocked and selected last, so each opening starts from it whatever was
  // selected earlier. The test guards against a row without mode buttons.
  if (!buttons.empty()) {
    buttons[0]->unlock();
    buttons[0]->select();
  }
  // With no valid difficulty in the slot the button keeps the look it had.
  if (auto d = map_progress::slot_difficulty(active_slot()))
    set_difficulty(view("level_difficulty_button"), *d);
}

void ScreenMap::hide_level() {
  tween_hide_view(view("modal_bg_light_view"));
  tween_hide_view(view("level_view"), true);
}

// --- the endless panel -----------------------------------------------------------------------

void ScreenMap::wire_endless_panel() {
  zui::ZView* panel = view("endless_level_view");
  if (!panel) return;
  keep_input(*panel);
  auto on_tap = [this](const char* id, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) return;
    v->on_click = [action](int, double, double, bool, bool) {
      action();
      return false;
    };
  };
  // The record holds a separate score for each difficulty, so the labels are read again after the
  // slot has taken the new one.
  on_tap("endless_level_difficulty_button", [this] {
    cycle_difficulty(view("endless_level_difficulty_button"));
    load_endless_score();
  });
  on_tap("endless_level_close_button", [this] {
    queue_sound("GUIButtonCommon");
    hide_endless_level();
  });
  on_tap("endless_level_start_button", [this] {
    queue_sound("GUIButtonCommon");
    // This panel has no mode row, so the mode is fixed here and game_mode is left alone.
    start_level(endless_level_idx, GAME_MODE_ENDLESS);
  });
}

void ScreenMap::show_endless_level(int idx) {
  endless_level_idx = idx;
  // Endless stages are numbered from 81 in the slot and from 1 in the names of their images and
  // texts: stage 81 gives thumb_stage_endless_1 and ENDLESS_LEVEL_1_TITLE.
  const int n = idx - 80;
  open_stage_panel("endless_level_view", "endless_level_thumb_view",
                   fmt::sprintf("thumb_stage_endless_%i", n));
  set_text(view("endless_level_title_label"), i18n::_(fmt::sprintf("ENDLESS_LEVEL_%i_TITLE", n)));
  set_text(view("endless_level_desc_label"), i18n::_(fmt::sprintf("ENDLESS_LEVEL_%i_HISTORY", n)));
  if (auto d = map_progress::slot_difficulty(active_slot()))
    set_difficulty(view("endless_level_difficulty_button"), *d);
  // Needs endless_level_idx, which is set at the top of this method.
  load_endless_score();
}

void ScreenMap::load_endless_score() {
  // Zero stands for no endless stage opened yet. show_endless_level must have run first, or there
  // is no record to look up.
  if (endless_level_idx == 0) {
    log().error("endless_level_view has no level_idx value");
    return;
  }
  // Kept in a local for as long as the record looked up in it is in use.
  const Value slot = active_slot();
  const Value& rec = map_progress::level_record(slot, endless_level_idx);
  const auto d = map_progress::slot_difficulty(slot);
  // The record is indexed by difficulty, so at 2 the score is rec[2]. With no valid difficulty the
  // score is an empty value and both labels read 0.
  const Value& score = d ? rec[*d] : Value();
  set_text(view("endless_level_waves_label"), std::to_string(score["waves_survived"].int_or(0)));
  set_text(view("endless_level_score_label"), std::to_string(score["high_score"].int_or(0)));
}

void ScreenMap::hide_endless_level() {
  tween_hide_view(view("modal_bg_light_view"));
  tween_hide_view(view("endless_level_view"), true);
}
