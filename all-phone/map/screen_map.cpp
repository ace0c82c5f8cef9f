/*
 * Runs the world map screen from entry to exit. `init` reads the save slot, builds the window from
 * the `screen_map` template, wires its views and starts the flags; `update`, `draw` and `on_input`
 * then drive it until an outcome goes to `done_callback`. If the slot or the window fails,
 * `leave_for_slots` is set and `update` does the leaving later. `screen_map_item` hands out one
 * shared object, so `init` resets the state of the previous visit and `destroy` drops the window
 * together with the raw view pointers into it. The badges, rooms and flags all work from the
 * active slot that `storage` holds.
 */
#include "all-phone/map/screen_map.h"

#include <fmt/printf.h>

#include <algorithm>

#include "all-phone/map/challenges_room.h"
#include "all-phone/map/hero_roster.h"
#include "all-phone/map/upgrades_room.h"
#include "all/achievements.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/difficulty.h"
#include "all/editor/debug_view_editor.h"
#include "all/entity_db.h"
#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/screens/fullads_views.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/services/platform_services_ondal_sdk.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "all/utils_progress.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/image_pages.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"
#include "platform/event.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;

zcore::Logger& log() {
  return map_progress::logger();
}

// The locale's pick of four values: Simplified or Traditional Chinese, Japanese, Korean, other.
Value by_cjk_locale(const std::string& locale) {
  // The match is exact: both Chinese scripts share 1, while a bare "zh" falls through to false
  // like any other locale.
  if (locale == "zh-Hans" || locale == "zh-Hant") return 1;
  if (locale == "ja") return 2;
  if (locale == "ko") return 3;
  return false;
}

}  // namespace

// Builds the variables the `screen_map` template is evaluated with. Leaving `fullads` empty takes
// the running edition's own answer; `built_names` passes true to get the advert-funded layout
// whatever edition is running.
Value template_context(double sw, double sh, bool hide_strategy_guide, bool hide_leaderboards,
                       bool has_challenges, const std::string& locale,
                       std::optional<bool> fullads) {
  return Value::map({{"sw", sw},
                     {"sh", sh},
                     {"fullads", fullads.value_or(shop_views::fullads_edition())},
                     {"hide_strategy_guide", hide_strategy_guide},
                     {"hide_leaderboards", hide_leaderboards},
                     {"has_challenges", has_challenges},
                     {"CJK", by_cjk_locale(locale)}});
}

// Collects the names that are put together from prefixes, numbers and keys, along with the
// template contexts the map can be built with. A name assembled in a new way has to be added here
// too, because nothing derives this list from the views.
MapNames built_names(const CampaignRules& rules) {
  MapNames n;
  // Both ends are included and the number is padded to four digits: ("mapFlag_wings", 1, 15) gives
  // mapFlag_wings_0001 to mapFlag_wings_0015.
  auto frames = [&](const std::string& prefix, int from, int to) {
    for (int i = from; i <= to; ++i) n.frames.push_back(fmt::sprintf("%s_%04i", prefix, i));
  };
  frames("mapFlag", 1, 117);
  frames("mapFlag_wings", 1, 15);
  frames("mapFlag_star", 1, 18);
  frames("mapFlag_endless", 1, 3);
  frames("levelSelect_badges", 1, 6);
  frames("levelSelect_butModes", 1, 7);
  frames("levelSelect_difficulty", 1, 6);
  for (const char* d : {"Easy", "Normal", "Hard"})
    n.frames.push_back(std::string("levelSelect_Completed") + d);
  // Stages count from 1 to `last_level` inclusive, and each adds one thumbnail and four texts;
  // stage 3 gives thumb_stage3, LEVEL_3_TITLE, LEVEL_3_HISTORY and so on. The stage number is not
  // padded, unlike the frame numbers above.
  for (int i = 1; i <= rules.last_level; ++i) {
    n.frames.push_back(fmt::sprintf("thumb_stage%i", i));
    for (const char* k : {"TITLE", "HISTORY", "MODES_UPGRADES", "IRON_UNLOCK"})
      n.texts.push_back(fmt::sprintf("LEVEL_%i_%s", i, k));
  }
  for (int e = 1; e <= 2; ++e) {
    n.frames.push_back(fmt::sprintf("thumb_stage_endless_%i", e));
    n.texts.push_back(fmt::sprintf("ENDLESS_LEVEL_%i_TITLE", e));
    n.texts.push_back(fmt::sprintf("ENDLESS_LEVEL_%i_HISTORY", e));
  }
  n.sounds = {"GUIButtonCommon", "GUIWinStars", "GUIMapNewFlah", "MusicMap", "InAppEarnGems"};
  // The achievements list: its items, their icons and texts, the parchment's middle tile; the
  // countdowns' unit abbreviations.
  n.templates.insert(n.templates.end(), {"achievement_item_on_view", "achievement_item_off_view"});
  // The icon number comes from the row and not from its position, so rows can be reordered freely.
  // A row named X with icon 7 gives achievement_icon_0007, ACHIEVEMENT_X_NAME and
  // ACHIEVEMENT_X_DESCRIPTION.
  for (const AchievementRow& row : game_module().achievement_rows()) {
    n.frames.push_back(fmt::sprintf("achievement_icon_%04i", row.icon));
    n.texts.push_back("ACHIEVEMENT_" + row.name + "_NAME");
    n.texts.push_back("ACHIEVEMENT_" + row.name + "_DESCRIPTION");
  }
  n.frames.push_back("achievementsTileMid");
  for (const char* unit : {"DAYS", "HOURS", "MINUTES", "SECONDS"})
    n.texts.push_back(std::string(unit) + "_ABBREVIATION");
  // The challenges panel: its rows and the texts of its pages and messages.
  n.templates.push_back("challenge_item_view");
  for (const std::string& page : challenges_room::PAGES)
    n.texts.push_back(challenges_room::empty_key(page));
  for (const char* t : {"CHALLENGES_TIME_REMAINING", "CHALLENGE_DELETE_CONFIRM",
                        "CHALLENGE_LINK_COPIED", "CHALLENGE_WIN_TO_SHARE_TOOLTIP",
                        "CHALLENGE_HERO_NOT_PURCHASED", "CHALLENGE_HERO_STILL_LOCKED",
                        "CHALLENGE_LINK_PASTED", "CHALLENGE_CANNOT_START",
                        "CHALLENGE_ACCEPT_LINK_QUESTION", "CHALLENGE_EDITOR_NO_STAGE"})
    n.texts.push_back(t);
  // The upgrades room keeps its own list, which is appended here so that one call covers both.
  const upgrades_room::RoomNames room = upgrades_room::built_names();
  n.frames.insert(n.frames.end(), room.frames.begin(), room.frames.end());
  n.texts.insert(n.texts.end(), room.texts.begin(), room.texts.end());
  n.sounds.insert(n.sounds.end(), room.sounds.begin(), room.sounds.end());
  // The visible widths of the narrowest, a 16:9 and the widest phone.
  for (double sw : {480.0, 320 * 16.0 / 9, 320 * 2.165})
    for (int bits = 0; bits < 8; ++bits)
      n.template_contexts.push_back(template_context(sw, 320, bits & 1, bits & 2, bits & 4, "en"));
  // The advert-funded edition's map, on a 16:9 phone.
  n.template_contexts.push_back(
      template_context(320 * 16.0 / 9, 320, false, false, true, "en", true));
  // Three widths (480, about 569 and about 693) times the eight combinations of the three flags
  // make 24 contexts, and the advert-funded one makes 25. Bit 1 hides the guide, bit 2 hides the
  // leaderboards and bit 4 turns the challenges on; the locale is "en" throughout.
  return n;
}

ScreenMap& screen_map() {
  return *screen_map_item();
}

std::shared_ptr<ScreenMap> screen_map_item() {
  // Created on the first call and kept until the program ends. `screen_map` returns a reference
  // into the same object, so both functions reach one screen.
  static const std::shared_ptr<ScreenMap> item = std::make_shared<ScreenMap>();
  return item;
}

ScreenMap::ScreenMap() : timer_(std::make_unique<platform::Timer>()) {
  // The hero room plays the heroes' select taunts, which their battle groups hold too.
  required_sounds = {"common", "music_screen_map", "hero_room_taunts"};
  required_textures = {
      "screen_map",   "screen_map_opaque", "screens_common_LOCALE", "screen_map_decos",
      "achievements", "encyclopedia",      "encyclopedia_thumbs",   "screen_map_stage_thumbs",
      "gui_slices",   "gui_shop",          "gui_shop_bg",           "screen_map_road",
      "screen_map_hero_room", "screen_map_upgrades", "screen_map_challenges"};
  // The advert offers' pop-ups and icons, in the advert-funded edition only.
  if (shop_views::fullads_edition()) {
    required_textures.push_back("gui_fullads");
    required_sounds.push_back("fullads_sounds");
  }
  // The texture size is stored as a resolved alias, worked out once in the constructor and not
  // again on each visit.
  ref_res = texture_size_alias("iphone");
}

ScreenMap::~ScreenMap() = default;

// --- life cycle ------------------------------------------------------------------------------

void ScreenMap::init(double width, double height, DoneCallback done) {
  done_callback = std::move(done);
  // The object may still carry the last visit's state, so everything that is not rebuilt further
  // down is reset here. A tracked finger left set would make `on_input` ignore the first touch of
  // this visit.
  leave_for_slots = false;
  debug_slot = Value();
  debug_test_stage = 0;
  hero_roster::forget_warnings();
  tracking_touch_id.reset();
  top_left_bar = {};
  offer_shown = Value();
  rules = game_module().campaign_rules();
  // The services run again (a battle's advert may have paused them).
  services::platform_services().paused = false;
  if (!read_progress()) {
    // `init` does not call `leave` itself, because this screen may still be loading behind the
    // doors; `update` does it once the screen is the active item.
    leave_for_slots = true;
    return;
  }
  // Has to be known before `build_window`, which passes it to the template.
  challenges_on = challenges.enabled();
  // The stats the rooms show are those of normal difficulty.
  entity_db.load(EntityDb::modules());
  // The level is set before the templates are patched, and the hero data is refreshed after both.
  difficulty.set_level(DIFFICULTY_NORMAL);
  difficulty.patch_templates();
  update_hero_data();

  w = width;
  h = height;
  // Yields the visible size in interface units, the scale from those units to the window, and the
  // origin that places the area inside it. `w` and `h` keep the raw window size.
  const auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
  sw = area.sw;
  sh = area.sh;
  scale = area.scale;
  // These are static and shared by every GGLabel, so they are set before the window and its labels
  // are built.
  gg::GGLabel::font_scale = area.scale;
  gg::GGLabel::ref_h = GUI_REF_H;
  if (!build_window()) {
    leave_for_slots = true;
    return;
  }
  window->origin = area.origin;
  wire_controls();
  wire_gems();
  start_badge_pulse();
  wire_offer_icons();
  wire_difficulty();
  centre_overlays();
  wire_achievements();
  wire_upgrades();
  wire_encyclopedia();
  wire_level_panel();
  wire_endless_panel();
  wire_challenges();
  wire_hero_room();
  wire_one_time_offer();
  wire_rankings_button();
  wire_rating_panel();
  watch_room_pages();
  sound_db.queue("MusicMap");
  register_signal_handlers();
  start_services();
  // The start-up prompt: a slot without a (valid) difficulty chooses it first; closing the
  // choice shows the flags, the badges and the bars.
  start_prompt();
  // Only a slot that already has a difficulty goes on at once. The bars follow half a second later
  // on the timer that `build_window` has just made, and `destroy` clears that timer, so the
  // callback cannot run after the screen is gone.
  if (map_progress::slot_difficulty(active_slot())) {
    update_badges();
    timer_->after(0.5, [this] { show_bars(); });
    if (map_view) map_view->show_flags();
  }
  // The defeat panel's get-gems button comes back with the shop open.
  if (const MapArgs* a = args.get<MapArgs>(); a && a->show == "shop") show_shop();
  if (platform_services::Analytics* a = platform_services::running_analytics())
    a->log_event("vh_screen_init", "file", "screen_map");
  inject_view_editor();
  // The publisher channel asked the game to quit: its message box, now or when it asks.
  if (platform_services::OndalSdk* sdk = platform_services::running_ondal_sdk())
    if (sdk->quit_requested) show_channel_quit(sdk->quit_message.value_or(""));
}

bool ScreenMap::read_progress() {
  // The file is read afresh: the battle or another program may have written it.
  Value slot;
  // With no active index `slot` stays a non-table value, so "no slot" and "unreadable slot" meet
  // in the one check below; the log message tells them apart.
  if (storage.active_slot_idx) slot = storage.load_slot(std::nullopt, true);
  if (!slot.is_table()) {
    log().error("the map needs an active save slot with valid data (%s); back to the save slots",
                storage.active_slot_idx
                    ? "slot " + std::to_string(*storage.active_slot_idx) + " could not be read"
                    : std::string("no slot is active"));
    return false;
  }
  // Emptied first, since both calls below fill it for the flags' reveal to read through
  // `unlock_data`. A leftover from the last visit would otherwise be mixed in.
  unlock_data_ = {};
  const bool merged = map_progress::merge_victory(slot, rules, unlock_data_);
  if (merged) storage.save_slot(slot);
  // Runs on the slot as the merge left it and saves again only if it reports a change. A visit
  // with no new victory and nothing to repair therefore writes nothing.
  if (map_progress::repair_unlocks(slot, rules, unlock_data_)) storage.save_slot(slot);
  spent_stars = 0;
  // Counted after the merge, so stars from the victory just merged are already in the total.
  total_stars = utils::count_stars(slot).total;
  // A store that delivers only when asked gets a silent purchase sync.
  if (platform_services::IapStore* iap = platform_services::running_iap();
      iap && iap->get_status().truthy() && !iap->async_purchases)
    iap->sync_purchases(true);
  return true;
}

bool ScreenMap::build_window() {
  // A fresh timer drops whatever was scheduled before, so anything meant for this visit must be
  // scheduled after this point.
  timer_ = std::make_unique<platform::Timer>();
  // The encyclopedia's guide and the leaderboards follow consent.
  const bool hide_guide = !services::consent().can_show("strategy") ||
                          services::features().feature("hide_strategy_guide");
  // Each entry is hidden unless consent allows it; the guide can also be hidden by a feature
  // switch, which the leaderboards do not have.
  const bool hide_boards = !services::consent().can_show("leaderboards");
  const Value ctx = template_context(sw, sh, hide_guide, hide_boards, challenges_on,
                                     i18n::current_locale());
  const Value node = zframe::zui_db.get_table("screen_map", ctx);
  window = node.is_table() ? zui::build_as<zui::ZWindow>(node) : nullptr;
  if (!window) {
    log().error("the map window could not be built from the template screen_map");
    return false;
  }
  window->scale = {scale, scale};
  window->size = {sw, sh};
  window->drag_threshold = 10;
  map_view = dynamic_cast<map_views::MapViewBase*>(view("map_view"));
  if (!map_view) {
    log().error("the template screen_map has no map view");
    return false;
  }
  // The map's views reach the screen through this pointer, so it must be set before `show_flags`
  // is called.
  map_view->host = this;
  // The map fills the width (scale 1 to 2) and is dragged within its own edges.
  const double mw = map_view->size.x, mh = map_view->size.y;
  // A map of unknown width keeps scale 1. For example, a 600 by 400 map on a 690 by 320 screen
  // gets scale 1.15 and may be dragged by 0 sideways and 140 upwards; on a 480 by 320 screen it
  // keeps scale 1 and may be dragged 120 sideways and 80 upwards.
  const double s = mw > 0 ? std::clamp(sw / mw, 1.0, 2.0) : 1;
  map_view->scale = {s, s};
  map_view->drag_limits = zcore::Rect{{0, 0}, {-(mw * s - sw), -(mh * s - sh)}};
  map_view->can_drag = true;
  if (zui::ZView* v = view("vignette_view"); v && v->size.x > 0 && v->size.y > 0) {
    // Two per cent larger than the screen and moved back by one per cent, so the edges overlap the
    // border: with `sw` at 480 it is 489.6 wide and placed at -4.8. The size check above avoids
    // dividing by zero.
    v->scale = {1.02 * sw / v->size.x, 1.02 * sh / v->size.y};
    v->pos = {-0.01 * sw, -0.01 * sh};
  }
  return true;
}

void ScreenMap::centre_overlays() {
  for (const char* id : {"modal_bg_view",
                         "modal_bg_light_view",
                         "modal_bg_transparent_view",
                         "achievements_view",
                         "challenges_view",
                         "challenge_editor_view",
                         "upgrades_view",
                         "encyclopedia_view",
                         "encyclopedia_tips_view",
                         "encyclopedia_towers_view",
                         "encyclopedia_enemies_view",
                         "level_view",
                         "endless_level_view",
                         "hero_room_view",
                         "shop_view",
                         "difficulty_view",
                         "gems_store_view",
                         "one_time_offer_view",
                         "iap_progress_view",
                         "message_view",
                         "ask_for_rating_view"})
    if (zui::ZView* v = view(id)) v->pos.x = sw / 2;
  // The rooms drawn edge to edge over their whole width shrink to a narrower screen (3:2 shows
  // 480 units of their 592), kept in the middle of its height, so no button falls off it.
  for (const char* id : {"hero_room_view", "encyclopedia_view", "encyclopedia_tips_view",
                         "encyclopedia_towers_view", "encyclopedia_enemies_view"}) {
    zui::ZView* v = view(id);
    // A room that already fits keeps its scale and its height position, so only narrow screens are
    // affected.
    if (!v || v->size.x <= sw || v->size.x <= 0) continue;
    // For the 592-unit room on 480 units, k is about 0.81; if it is 320 high on a 320-high screen
    // it shrinks to about 259 and starts about 30 down. One factor for both axes keeps the
    // proportions.
    const double k = sw / v->size.x;
    v->scale = {k, k};
    v->pos.y = (sh - v->size.y * k) / 2;
  }
}

void ScreenMap::update(double dt) {
  if (leave_for_slots) {
    // Only the shown screen leaves: the warm-up update comes behind the loading doors.
    director::Director* d = director::get();
    // Until this screen is the active item the flag stays set and the check repeats on each
    // update.
    if (d && d->active_item.get() == this) {
      // Cleared before leaving, so the outcome is sent once and not again on later updates.
      leave_for_slots = false;
      leave(ScreenSwitch::to(Screen::slots));
    }
    return;
  }
  if (window) window->update(dt);
  timer_->update(dt);
  // Comes last, so a room opened or closed by the window or the timer in this update has its pages
  // handled in the same update.
  follow_room_pages();
}

void ScreenMap::watch_room_pages() {
  // The groups drawn by some rooms only, with the views that show them; the shop's and the
  // encyclopedia's pages hold a picture or two each and are read as they are drawn.
  struct Room {
    const char* group;
    // True reads all pages of the group when a room opens; false leaves them to be read as they
    // are drawn. Both kinds are given back on closing.
    bool read_on_open;
    std::vector<const char*> views;
  };
  static const Room ROOMS[] = {
      {"screen_map_hero_room", true, {"hero_room_view", "one_time_offer_view"}},
      {"screen_map_upgrades", true, {"upgrades_view"}},
      {"screen_map_challenges", true, {"challenges_view", "challenge_editor_view"}},
      {"gui_shop", false, {"shop_view", "gems_store_view"}},
      {"gui_shop_bg", false, {"shop_view"}},
      {"encyclopedia", false, {"encyclopedia_towers_view", "encyclopedia_enemies_view"}},
  };
  room_pages_.clear();
  for (const Room& room : ROOMS) {
    RoomPages r;
    r.group = room.group;
    r.read_on_open = room.read_on_open;
    bool loaded_here = false;
    for (const LoadedGroups& groups : loaded)
      for (const auto& [name, scale] : groups.atlases)
        if (name == room.group) {
          // The page calls need the scale the group was loaded at, so it is copied from the loaded
          // list. A group that is not in that list, such as one this build does not load, is not
          // followed at all.
          r.scale = scale;
          loaded_here = true;
        }
    if (!loaded_here) continue;
    // These are raw pointers into the window, which is why `destroy` empties `room_pages_` as
    // well. Views the template left out are skipped, and a group with none left is dropped.
    for (const char* id : room.views)
      if (zui::ZView* v = view(id)) r.views.push_back(v);
    if (!r.views.empty()) room_pages_.push_back(std::move(r));
  }
}

void ScreenMap::follow_room_pages() {
  for (RoomPages& r : room_pages_) {
    // One visible view is enough to hold the group: going from `challenges_view` to
    // `challenge_editor_view` within one update leaves screen_map_challenges in place. Only the
    // view's own `hidden` flag counts, not its parents'.
    const bool shown = std::any_of(r.views.begin(), r.views.end(),
                                   [](const zui::ZView* v) { return !v->hidden; });
    // Pages are touched only when visibility changes, not on every frame.
    if (shown == r.shown) continue;
    r.shown = shown;
    if (shown && r.read_on_open) {
      zframe::image_db.load_pages(r.group, r.scale, [](const std::string&) { return true; });
    } else if (!shown) {
      zframe::give_back_pages(zframe::image_db, r.group, r.scale);
    }
  }
}

void ScreenMap::draw() {
  if (window) window->draw();
}

void ScreenMap::show_channel_quit(const std::string& text) {
  log().info("channel quit requested: %s", text);
  if (auto* box = dynamic_cast<shop_views::MessageView*>(view("message_view")))
    box->show("channel_quit_game", Value(text));
  else
    log().warning("no message box for the channel's quit message");
}

void ScreenMap::destroy() {
  // First: a signal after leaving reaches nothing of this screen.
  signal_handlers.remove_all();
  // Pending callbacks capture this screen and its views, so they go before the window does.
  timer_->clear();
  if (window) window->destroy();
  // Needs the window's address, so it comes before the reset. The raw `map_view` pointer is
  // cleared right after, since the view it named belonged to the window.
  shop_views::unhost_fullads_popups(window.get());
  window.reset();
  map_view = nullptr;
  tracking_touch_id.reset();
  room_pages_.clear();
}

// Returns the id of the window it disabled, or nothing if there was no window to disable.
std::optional<std::string> ScreenMap::disable_window() {
  if (!window) return std::nullopt;
  window->disable();
  return window->id;
}

Value ScreenMap::shown_progress() {
  // Falls back to the real slot unless a debug slot table is set; `init` empties that slot at each
  // visit.
  return debug_slot.is_table() ? debug_slot : active_slot();
}

Value ScreenMap::active_slot() {
  return storage.load_slot();
}

zui::ZView* ScreenMap::find_view(const std::string& id) {
  return window ? window->get_child_by_id(id) : nullptr;
}

void ScreenMap::queue_sound(const std::string& id) {
  sound_db.queue(id);
}

// --- seen marks and badges -------------------------------------------------------------------

bool ScreenMap::is_seen(const std::string& key) {
  return active_slot()["seen"][key].truthy();
}

void ScreenMap::set_seen(const std::string& key) {
  Value slot = active_slot();
  if (!slot.is_table()) return;
  // The table is created with the first mark. Every call saves the slot at once, so a mark
  // survives leaving the map in any way.
  if (!slot["seen"].is_table()) slot.set("seen", Value::table());
  slot["seen"].set(key, true);
  storage.save_slot(slot);
}

void ScreenMap::update_badges() {
  const Value slot = active_slot();
  bool all_bought = true;
  if (slot["upgrades"].is_table())
    slot["upgrades"].as_table()->for_each([&](const Value&, const Value& lvl) {
      // One upgrade at a level other than 5 is enough to keep the label possible; a level that is
      // not a number counts as 0.
      if (lvl.int_or(0) != 5) all_bought = false;
    });
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("upgrade_points_to_spend_view"))) {
    const int left = total_stars - spent_stars;
    l->text = std::to_string(left);
    // With 30 stars and 24 spent the label shows 6. It hides at zero or below, and also when every
    // upgrade is at 5, even if stars are left over.
    l->hidden = all_bought || left < 1;
  }
  // The selected hero's free skill points and portrait on the hero button.
  const std::string selected = slot["heroes"]["selected"].string_or("");
  // No selected hero, or one without stats, gives an empty result, and both the points label and
  // the portrait are hidden below.
  const auto stats = selected.empty()
                         ? std::nullopt
                         : hero_roster::get_hero_stats(selected, hero_data, slot);
  auto* points = dynamic_cast<zui::ZLabel*>(view("hero_points_to_spend_view"));
  zui::ZView* portrait = view("map_hero_button_portrait");
  if (stats) {
    if (points) {
      points->text = std::to_string(stats->remaining_points);
      points->hidden = stats->remaining_points < 1;
    }
    if (portrait) {
      // The icon index is padded to four digits, so index 3 shows mapButtons_portrait_hero_0003.
      portrait->set_image(fmt::sprintf("mapButtons_portrait_hero_%04i", hero_icon_idx(selected)));
      portrait->hidden = false;
    }
  } else {
    if (points) points->hidden = true;
    if (portrait) portrait->hidden = true;
  }
  update_challenges_badge();
}

// --- controls --------------------------------------------------------------------------------

void ScreenMap::wire_controls() {
  // Gives a button the common click sound followed by its action, replacing any handler it had. An
  // id missing from the template is skipped. The action is copied into the handler because the
  // handler outlives this call.
  auto click = [this](const char* id, std::function<void()> action) {
    zui::ZView* v = view(id);
    if (!v) return;
    v->on_click = [this, action](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      action();
      return false;
    };
  };
  click("map_settings_button", [this] {
    if (zui::ZView* s = view("map_settings_view")) s->hidden = !s->hidden;
  });
  click("map_settings_home_button", [this] { quit_to_slots(); });
  click("map_achievements_button", [this] { show_achievements(); });
  if (zui::ZView* s = view("map_settings_view")) {
    // The panel keeps presses, clicks and drags from the map beneath it.
    s->propagate_on_down = s->propagate_on_up = s->propagate_on_click = false;
    s->propagate_drag = false;
  }
  struct Toggle {
    const char* id;
    const char* setting;
    void (sound::SoundDb::*set_gain)(double);
  };
  const Toggle toggles[] = {
      {"map_settings_sounds_button", "volume_fx", &sound::SoundDb::set_main_gain_fx},
      {"map_settings_music_button", "volume_music", &sound::SoundDb::set_main_gain_music}};
  for (const Toggle& t : toggles) {
    auto* b = dynamic_cast<gg::GGToggleButton*>(view(t.id));
    if (!b) continue;
    // Copied out of the local array, since the handler runs long after `toggles` is gone.
    const std::string setting = t.setting;
    const auto set_gain = t.set_gain;
    b->on_change = [setting, set_gain](bool on) {
      const double gain = on ? 1 : 0;
      (sound_db.*set_gain)(gain);
      // The gain is already applied at this point, so unreadable settings only mean that the
      // choice is not stored. The settings are loaded afresh so that a change made by the other
      // toggle is kept.
      Value s = storage.load_settings();
      if (!s.is_table()) return;
      s.set(setting, std::clamp(gain, 0.0, 1.0));
      storage.save_settings(s);
    };
    // The button's existing click handler is kept and called after the sound; replacing it
    // outright would lose what it does on a click.
    auto flip = b->on_click;
    b->on_click = [this, flip](int bt, double x, double y, bool touch, bool moved) {
      queue_sound("GUIButtonCommon");
      return flip ? flip(bt, x, y, touch, moved) : false;
    };
  }
  // Every entry applies both volumes and writes them back as 0 or 1.
  const Value settings = storage.load_settings();
  // A second loop, so that both buttons have their `on_change` before a value is set.
  for (const Toggle& t : toggles) {
    if (auto* b = dynamic_cast<gg::GGToggleButton*>(view(t.id))) {
      const Value& v = settings[t.setting];
      // Only a stored 0 means off. A missing setting counts as on, and so does 0.5, which is then
      // written back as 1.
      b->set_value(!(v.is_number() && v.as_number() == 0));
    }
  }
  if (auto* l = dynamic_cast<zui::ZLabel*>(view("map_stars_label")))
    l->text = std::to_string(total_stars) + "/" + std::to_string(rules.max_stars);
}

// --- leaving ---------------------------------------------------------------------------------

void ScreenMap::leave(const ScreenSwitch& outcome) {
  if (done_callback) done_callback(outcome);
}

void ScreenMap::start_level(int idx, int mode) {
  Value slot = active_slot();
  storage.save_slot(slot, std::nullopt, true);
  BattleRequest r = battle_request::for_stage(battle_request::level_name(idx), mode);
  // Without a valid difficulty in the slot, the request keeps the one `for_stage` gave it.
  if (auto d = map_progress::slot_difficulty(slot)) r.level_difficulty = *d;
  leave(ScreenSwitch::to(Screen::game, r));
}

void ScreenMap::quit_to_slots() {
  Value slot = active_slot();
  // A slot that could not be loaded is not written back, but the screen still leaves.
  if (slot.is_table()) storage.save_slot(slot, std::nullopt, true);
  leave(ScreenSwitch::to(Screen::slots));
}

// --- input -----------------------------------------------------------------------------------

void ScreenMap::back_key() {
  struct Entry {
    const char* id;
    std::function<void()> close;
  };
  // The order decides which view closes when several are visible: the gems store goes before the
  // shop, and the panels before the rooms. The three encyclopedia pages reopen the encyclopedia's
  // front page, so a second press is needed to close that.
  const Entry order[] = {
      {"gems_store_view", [this] { hide_gems_store(); }},
      {"shop_view", [this] { hide_shop(); }},
      {"fullads_rewards_view",
       [this] {
         if (auto* p = dynamic_cast<shop_views::FulladsRewardsView*>(view("fullads_rewards_view")))
           p->hide();
       }},
      // During the spin the wheel stays: its hide does nothing then.
      {"fullads_wheel_view",
       [this] {
         if (auto* p = dynamic_cast<shop_views::FulladsWheelView*>(view("fullads_wheel_view")))
           p->hide();
       }},
      {"endless_level_view", [this] { hide_endless_level(); }},
      {"level_view", [this] { hide_level(); }},
      {"hero_room_view", [this] { hide_hero_room(); }},
      {"upgrades_view", [this] { hide_upgrades(); }},
      {"encyclopedia_enemies_view",
       [this] {
         hide_encyclopedia_enemies();
         show_encyclopedia();
       }},
      {"encyclopedia_towers_view",
       [this] {
         hide_encyclopedia_towers();
         show_encyclopedia();
       }},
      {"encyclopedia_tips_view",
       [this] {
         hide_encyclopedia_tips();
         show_encyclopedia();
       }},
      {"encyclopedia_view", [this] { hide_encyclopedia(); }},
      {"challenges_view", [this] { hide_challenges(); }},
      {"challenge_editor_view", [this] { hide_challenge_editor(); }},
      {"achievements_view", [this] { hide_achievements(); }},
  };
  for (const Entry& e : order) {
    zui::ZView* v = view(e.id);
    if (v && !v->hidden) {
      e.close();
      // One press closes one view. It is used up even when the close does nothing, as with the
      // spinning wheel, so it cannot go on to leave the map.
      return;
    }
  }
  quit_to_slots();
}

bool ScreenMap::on_input(const platform::Event& e) {
  using T = platform::EventType;
  if (!window) return false;
  switch (e.type) {
    case T::keypressed:
      // Repeats from a held key are ignored; otherwise holding it would close view after view and
      // then leave the map.
      if (e.key == "escape" && !e.isrepeat) back_key();
      if (DEBUG) debug_key(e.key, e.isrepeat);
      if (DEBUG && debug_view_editor::flags().any_map())
        debug_view_editor::keypressed(debug_view_editor::host("screen_map"), e.key, e.isrepeat);
      return false;
    case T::mousepressed:
    case T::mousereleased:
      // A finger's presses come as touches.
      if (e.istouch) return false;
      return window->on_input(e);
    case T::touchpressed:
      // One finger drives the window at a time. A second finger's press is refused, and its
      // release is refused below because its id differs.
      if (tracking_touch_id) return false;
      tracking_touch_id = e.id;
      return window->mousepressed(e.x, e.y, 1, true);
    case T::touchreleased:
      // An empty tracker differs from every id, so a release whose press was not taken here, such
      // as one begun before this visit, is ignored.
      if (tracking_touch_id != e.id) return false;
      // Freed before the window handles the release, so the next touch is accepted whatever the
      // click sets off.
      tracking_touch_id.reset();
      return window->mousereleased(e.x, e.y, 1, true);
    default:
      return window->on_input(e);
  }
}
