// The world map's challenges: the map button, the panel's pages and rows, starting a challenge,
// pasted links and deep links, and the pending badge.
#include <fmt/printf.h>

#include <algorithm>

#include "all-phone/map/challenge_editor.h"
#include "all-phone/map/challenge_rules.h"
#include "all-phone/map/challenges_room.h"
#include "all-phone/map/screen_map.h"
#include "all-phone/phone_widgets.h"
#include "all/challenges.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/editor/debug_view_editor.h"
#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/storage.h"
#include "all/utils_progress.h"
#include "lib/zcore/format.h"
#include "lib/zcore/log.h"
#include "lib/zcore/redact.h"
#include "lib/zframe/utf8.h"
#include "lib/zframe/zui_db.h"
#include "platform/system.h"
#include "globals.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;
using challenge_editor::ChallengeEditorView;
using challenges_room::ChallengesView;

zcore::Logger& log() {
  return map_progress::logger();
}

// With no analytics running the event is dropped silently, so callers log without checking first.
void log_event(const char* name, const std::optional<std::string>& key, const Value& value) {
  if (platform_services::Analytics* a = platform_services::running_analytics())
    a->log_event(name, key, value);
}

// The count of the slot's stage records, numbered without a gap from 1.
int stage_records(const Value& slot) {
  // Counting stops at the first missing record: records 1, 2 and 4 give 2, and a slot with none
  // gives 0.
  int n = 0;
  while (slot["levels"][n + 1].is_table()) ++n;
  return n;
}

// A stage without a record counts as 0 stars.
int stage_stars(const Value& slot, int idx) {
  return slot["levels"][idx]["stars"].int_or(0);
}

// Accepts null, so the result of a part lookup can be passed straight in.
void set_alpha(zui::ZView* v, double a) {
  if (v) v->alpha = a;
}

}  // namespace

// --- wiring (once a visit) ----------------------------------------------------------------------

void ScreenMap::on_button(zui::ZView* v, std::function<void()> action) {
  // A view the template lacks is skipped. The handler keeps its own copy of `action` and runs long
  // after this call returns, so actions must capture strings and codes by value, not by reference.
  if (!v) return;
  v->on_click = [this, action](int, double, double, bool, bool) {
    queue_sound("GUIButtonCommon");
    action();
    return false;
  };
}

void ScreenMap::wire_challenges() {
  auto* panel = dynamic_cast<ChallengesView*>(view("challenges_view"));
  if (!challenges_on || !panel) return;
  // The panel's clock is the one show_challenge_page uses for the first countdown text, so both
  // count from the same time.
  panel->now = [] { return challenges.now(); };
  panel->show_page = [this](const std::string& page) { show_challenge_page(page); };
  // The map button: once a stage from the fourth on has been won with three stars.
  if (zui::ZView* button = view("map_challenges_button")) {
    // Only the last index in the list is compared, which relies on the indexes coming in ascending
    // order. The empty test has to stay first, because back() on an empty vector is undefined.
    const std::vector<int> perfect = utils::filter_level_indexes(
        active_slot(), [](const Value& r) { return r["stars"].int_or(0) == 3; });
    button->hidden =
        perfect.empty() || perfect.back() < Challenges::enable_when_level_completed;
  }
  auto click = [this](zui::ZView* v, std::function<void()> action) {
    on_button(v, std::move(action));
  };
  click(view("map_challenges_button"), [this] { show_challenges(); });
  click(view("challenges_close_button"), [this] { hide_challenges(); });
  for (const std::string& page : challenges_room::PAGES) {
    // PAGES drives both this wiring and the tab switching in show_challenge_page, so a page added
    // there gets its tab handled in both places.
    auto* tab = dynamic_cast<gg::GGToggleButton*>(view(challenges_room::tab_id(page)));
    if (!tab) continue;
    // A press does not flip a tab: the page it opens sets all three.
    on_button(tab, [this, page] { show_challenge_page(page); });
  }
  click(view("button_add"),
        [this] { show_challenge_editor(challenges.get_default_acid(false)); });
  click(view("button_paste"), [this] { paste_challenge_link(); });
  if (auto* editor = dynamic_cast<ChallengeEditorView*>(view("challenge_editor_view"))) {
    editor->play_sound = [this](const std::string& sound) { queue_sound(sound); };
    // The editor closes through hide_challenge_editor, which also brings the panel back.
    editor->close = [this] { hide_challenge_editor(); };
  }
}

// --- the panel ------------------------------------------------------------------------------------

void ScreenMap::show_challenges(std::optional<std::string> page) {
  // Also serves as the refresh after a challenge was deleted, pasted or accepted from a link:
  // calling it with the panel already open re-reads the lists, lays out the tabs and rebuilds the
  // page.
  auto* panel = dynamic_cast<ChallengesView*>(view("challenges_view"));
  if (!challenges_on || !panel) return;
  const bool weekly = !challenges.get_from_list("weekly", true).rows.empty();
  if (zui::ZView* tab = view("tab_weekly")) tab->hidden = !weekly;
  // Without a weekly tab the other two take their alternative x. Both cases are set on each
  // opening, so the tabs move back once a weekly challenge is in force again; a tab without the
  // number stays where it is.
  for (const char* id : {"tab_created", "tab_received"})
    if (zui::ZView* tab = view(id)) {
      const Value& x = tab->props[weekly ? "pos_x" : "alt_pos_x"];
      if (x.is_number()) tab->pos.x = x.as_number();
    }
  if (zui::ZView* bg = view("modal_bg_view")) bg->hidden = false;
  if (zui::ZView* scroll = view("challenges_scroll_view")) scroll->pos.y = 0;
  std::string shown = page.value_or("weekly");
  // The fallback covers a caller that asked for "weekly" as well as the default, since the weekly
  // tab is hidden in that case.
  if (shown == "weekly" && !weekly) shown = "created";
  show_challenge_page(shown);
  tween_show_view(panel);
}

// The rows stay in the hidden panel; the next opening replaces them.
void ScreenMap::hide_challenges() {
  if (zui::ZView* bg = view("modal_bg_view")) bg->hidden = true;
  if (zui::ZView* panel = view("challenges_view")) tween_hide_view(panel);
}

// Clears the page completely, then builds it from the top down: rows first, parchment tiles to the
// height of the rows, footer under the tiles, and last the scroll height and drag limits. Each
// step reads the height the step before it left, so the order matters.
void ScreenMap::show_challenge_page(const std::string& page) {
  auto* panel = dynamic_cast<ChallengesView*>(view("challenges_view"));
  zui::ZView* scroll = view("challenges_scroll_view");
  zui::ZView* rows = view("challenges_rows");
  zui::ZView* bg = view("challenges_scroll_bg");
  // Checked before anything is changed, so a failure here leaves the panel as it was.
  if (!panel || !scroll || !rows || !bg) {
    log().error("the challenges panel lacks its scroll view, rows or background");
    return;
  }
  log_event("vh_ch_shown", "page", page);
  scroll->pos.y = 0;
  scroll->size.y = 0;
  rows->remove_children();
  bg->remove_children();
  // Both heights must restart at zero: the tile loop below adds to the background's height, and a
  // value left from a longer page would leave the parchment without tiles.
  rows->size.y = bg->size.y = 0;
  panel->page = page;
  // Only the weekly branch sets a target again, so the other pages do not inherit its countdown.
  panel->countdown_to.reset();
  for (const std::string& p : challenges_room::PAGES)
    if (auto* tab = dynamic_cast<gg::GGToggleButton*>(view(challenges_room::tab_id(p))))
      tab->set_value(p == page);
  zui::ZView* message = view("label_custom_message");
  if (message) message->hidden = true;

  const ChallengeList list = challenges.get_from_list(page, true);
  if (list.rows.empty()) {
    // Gives an empty page a height too, so the tile loop still lays parchment behind the message.
    rows->size.y = challenges_room::EMPTY_HEIGHT;
    if (auto* l = dynamic_cast<zui::ZLabel*>(message)) {
      l->text = i18n::_(challenges_room::empty_key(page));
      l->hidden = false;
    }
  }
  const std::optional<double> margin = challenges_room::top_margin(page);
  if (!margin) {
    log().error("unknown page %s", page);
    return;
  }
  if (zui::ZView* add = view("button_add")) add->hidden = page != "created";
  if (zui::ZView* paste = view("button_paste")) paste->hidden = page != "received";
  if (zui::ZView* countdown = view("challenges_countdown")) {
    countdown->hidden = page != "weekly" || list.rows.empty();
    if (!countdown->hidden) {
      panel->countdown_to = list.countdown_to;
      // Three cases: a target with a text shows it, a target without a text hides the label, and
      // no target leaves the label visible with the text it has. The cast is unchecked, so the
      // template must keep "challenges_countdown" a ZLabel.
      if (auto text = list.countdown_to
                          ? challenges_room::countdown_text(*list.countdown_to, challenges.now())
                          : std::nullopt)
        static_cast<zui::ZLabel*>(countdown)->text = *text;
      else
        countdown->hidden = list.countdown_to.has_value();
    }
  }
  const Value slot = active_slot();
  for (size_t i = 0; i < list.rows.size(); ++i) {
    std::shared_ptr<zui::ZView> row = build_challenge_row(page, list.rows[i], slot);
    if (!row) continue;
    // With a margin of 20, rows 100 high and a gap of 10, the rows stand at 20, 130 and 240. The
    // spacing uses the row's own height, so it holds only while all rows are equally high, as they
    // are when built from one template.
    row->pos = {challenges_room::ROW_X, *margin + (row->size.y + challenges_room::ROW_GAP) * double(i)};
    // Ends as the bottom edge of the last row, 340 in that example, which is the height the
    // parchment has to cover.
    rows->size.y = row->pos.y + row->size.y;
    rows->add_child(row);
  }
  // The parchment in whole tiles under the rows, closed by the footer.
  while (bg->size.y + challenges_room::TILE_SLACK < rows->size.y) {
    auto tile = zui::build_as<zui::ZView>(
        Value::map({{"class", "ZImageView"}, {"image_name", "achievementsTileMid"}}));
    // A tile without height would never bring the loop to its end.
    if (!tile || tile->size.y <= 0) {
      log().error("the challenges background tile has no height");
      break;
    }
    tile->pos = {0, bg->size.y};
    // Grows by whole tiles. With tiles of 100 and a slack of 10, rows of 340 need four tiles (300
    // + 10 is still less than 340), while rows of 305 make do with three and overhang by 5.
    bg->size.y += tile->size.y;
    bg->add_child(tile);
  }
  // The background's own offset is added because the footer is not placed relative to the
  // background.
  if (zui::ZView* footer = view("challenges_scroll_footer"))
    footer->pos.y = bg->pos.y + bg->size.y;
  scroll->size.y = bg->pos.y + bg->size.y + challenges_room::BOTTOM_ROOM;
  scroll->can_drag = true;
  // The zero width pins x where it is. The negative height lets y run upwards by the part that
  // does not fit: a scroll view of 1000 on a visible height of 768 moves between 0 and -232, and
  // one that fits does not move.
  scroll->drag_limits =
      zcore::Rect{{scroll->pos.x, 0}, {0, -std::max(0.0, scroll->size.y - sh)}};
}

std::shared_ptr<zui::ZView> ScreenMap::build_challenge_row(const std::string& page,
                                                           const ChallengeRow& entry,
                                                           const Value& slot) {
  // A null result means "no row", and the caller skips it.
  if (!entry.data) return nullptr;
  const AcidData& data = *entry.data;
  const Value node = zframe::zui_db.get_table(
      "challenge_item_view", Value::map({{"edit", false}, {"sw", sw}, {"sh", sh}}));
  std::shared_ptr<zui::ZView> row = node.is_table() ? zui::build_as<zui::ZView>(node) : nullptr;
  if (!row) {
    log().error("the challenge row template challenge_item_view could not be built");
    return nullptr;
  }
  auto part = [&row](const std::string& id) { return row->get_child_by_id(id); };
  // A challenge without a stage is treated as stage 1, for the stars looked up as well as for the
  // caption.
  const int idx = data.level_idx.value_or(1);
  const ChallengeCompletion done = challenges.is_completed(entry.acid);
  // row_look decides what the row shows and which buttons it has; the rest of this method only
  // applies that to the views. Changes to those rules belong there.
  const challenges_room::RowLook look =
      challenges_room::row_look(page, data, stage_stars(slot, idx), done);

  if (zui::ZView* lock = part("unavailable_view")) lock->hidden = look.playable;
  for (const char* id : {"spinner_level_idx", "rules_panel", "towers_panel", "rewards_panel"})
    set_alpha(part(id), look.playable ? 1 : 0.2);
  if (zui::ZView* grid = part("challenge_item_contents")) {
    // Lists the stages 1 to last_level, not just those the player has won. The max keeps a
    // negative last_level from turning into a huge vector size.
    std::vector<int> stages(size_t(std::max(0, rules.last_level)));
    for (size_t i = 0; i < stages.size(); ++i) stages[i] = int(i) + 1;
    challenge_rules::set_level_entries(grid, stages);
    challenge_rules::set_any_hero_image(grid, challenge_rules::any_hero_icon(*this, slot));
    challenge_rules::load(grid, data);
  }
  if (auto* title = dynamic_cast<zui::ZLabel*>(part("title")))
    title->text = challenge_editor::stage_caption(idx);
  for (int i = 0; i < 3; ++i)
    if (zui::ZView* star = part(fmt::sprintf("star_%i", i + 1))) {
      star->hidden = !look.star_shown[size_t(i)];
      star->set_image(std::optional<std::string>(look.star_image[size_t(i)]));
    }
  if (zui::ZView* strip = part("rewards_panel")) strip->hidden = !look.rewards_shown;
  for (const auto& reward : look.rewards) {
    set_alpha(part("reward_" + reward.name), reward.alpha);
    zui::ZView* label = part("reward_" + reward.name + "_value");
    set_alpha(label, reward.alpha);
    if (auto* l = dynamic_cast<zui::ZLabel*>(label)) l->text = std::to_string(reward.shown_value);
  }

  auto click = [this](zui::ZView* v, std::function<void()> action) {
    on_button(v, std::move(action));
  };
  // The handlers outlive the list this entry belongs to, which is local to show_challenge_page, so
  // they capture a copy of the code.
  const std::string acid = entry.acid;
  if (zui::ZView* b = part("start_button")) {
    b->hidden = !look.start;
    click(b, [this, acid] { start_challenge(acid); });
  }
  if (zui::ZView* b = part("delete_button")) {
    b->hidden = !look.del;
    click(b, [this, page, acid] {
      // The list changes only after a yes. Reopening the panel then destroys this row, which is
      // why the answer carries its own copies of page and code and runs from the message box.
      show_question(i18n::_("CHALLENGE_DELETE_CONFIRM"), [this, page, acid] {
        challenges.remove_from_list(page, acid);
        show_challenges(page);
      });
    });
  }
  if (zui::ZView* b = part("share_button")) {
    b->hidden = !look.share;
    if (look.share_enabled) {
      click(b, [this, acid] {
        platform::system::set_clipboard_text(challenges.get_share_url(acid));
        show_message("custom_text", Value(i18n::_("CHALLENGE_LINK_COPIED")));
        log_event("vh_ch_shared", "acid", acid);
      });
    } else {
      // Greyed, yet it answers: a challenge is shared once won.
      b->apply_disabled_tint();
      click(b, [this] {
        show_message("custom_text", Value(i18n::_("CHALLENGE_WIN_TO_SHARE_TOOLTIP")));
      });
    }
  }
  if (zui::ZView* b = part("edit_button")) {
    b->hidden = !look.edit;
    click(b, [this, acid] { show_challenge_editor(acid); });
  }
  return row;
}

// --- starting -------------------------------------------------------------------------------------

void ScreenMap::start_challenge(const std::string& acid) {
  // Works through its refusals first (undecodable code, locked hero, hero not bought). The slot is
  // saved and the map left only when none applies, so a refused start changes nothing in the slot.
  Value slot = active_slot();
  const std::optional<LevelChallenge> game = challenges.decode_acid_for_game(acid);
  if (!game) {
    // A code that passed validation but is not one of this game's: nothing starts.
    log().error("challenge %s does not decode for this game; nothing starts", acid);
    show_message("custom_text", Value(i18n::_("CHALLENGE_CANNOT_START")));
    return;
  }
  const ChallengeRestrictions& r = game->restrictions;
  // The two hero tests apply only to a challenge without `rewards` whose forced hero comes without
  // `locked_hero`; the others go straight to the battle.
  if (!game->rewards && r.forced_hero && !r.locked_hero) {
    const std::string hero = *r.forced_hero;
    const Value& entry = hero_data[hero];
    const Value& stage = entry["available_at_stage"];
    // A hero available at stage 4 is refused with 3 stage records and accepted with 4. An entry
    // without a number here is not held back by progress.
    if (stage.is_number() && stage.as_number() > stage_records(slot)) {
      show_message("custom_text", Value(i18n::_("CHALLENGE_HERO_STILL_LOCKED")));
      return;
    }
    platform_services::IapStore* iap = platform_services::running_iap();
    // Ownership is tested only while a store is running and knows the hero as a product; otherwise
    // the challenge starts.
    if (entry["iap"].truthy() && iap) {
      const Value product = iap->get_product(hero);
      if (product.is_table() && !product["owned"].truthy()) {
        // A yes leads to the hero's page in the hero room. The challenge is not started
        // afterwards: the player has to tap its button again.
        show_question(i18n::_("CHALLENGE_HERO_NOT_PURCHASED"), [this, hero] {
          hide_challenges();
          show_hero_room(hero);
        });
        return;
      }
    }
  }
  storage.save_slot(slot, std::nullopt, true);
  // The challenge goes to the battle as it is, its rules with it.
  BattleRequest request = battle_request::for_stage(battle_request::level_name(game->level_idx),
                                                    game->game_mode, game->difficulty);
  request.level_challenge = *game;
  leave(ScreenSwitch::to(Screen::game, request));
}

// --- links -------------------------------------------------------------------------------------

void ScreenMap::paste_challenge_link() {
  const std::string text = platform::system::get_clipboard_text();
  const std::optional<std::string> acid = challenges.extract_acid_from_url(text);
  if (!acid) {
    // The clipboard may hold anything the player copied, so the text goes to the log only through
    // link_for_logs. The player gets no message.
    log().info("could not find acid in url %s", zcore::link_for_logs(text));
    return;
  }
  // Added before the panel is shown, because the page is built from the list at that moment.
  challenges.add_to_list("received", *acid);
  show_challenges("received");
  show_message("custom_text",
               Value(zcore::format_values(i18n::_("CHALLENGE_LINK_PASTED"), {Value(*acid)})));
}

void ScreenMap::process_deep_link(const std::string& link) {
  // This return and the one for an unreadable link come before accept_link, so the link service is
  // told only of links that lead to a question.
  if (!challenges_on) return;
  const std::optional<std::string> acid = challenges.extract_acid_from_url(link);
  if (!acid) {
    log().info("could not extract_acid_from_url %s. skipping deep link change.",
               zcore::link_for_logs(link));
    return;
  }
  // Reported before the question is answered, so a no counts as having dealt with the link just as
  // a yes does.
  if (platform_services::DeepLinks* links = platform_services::running_deep_links())
    links->accept_link(link);
  const std::string code = *acid;
  show_question(i18n::_("CHALLENGE_ACCEPT_LINK_QUESTION"), [this, code] {
    challenges.add_to_list("received", code);
    show_challenges("received");
    log_event("vh_ch_received", "acid", code);
  });
}

bool ScreenMap::challenge_link_due() {
  // Counts stage records whatever their stars, unlike the map button, which wants three stars on a
  // stage that far. A link can therefore open the panel while the button is still hidden.
  if (!challenges_on || stage_records(active_slot()) < Challenges::enable_when_level_completed)
    return false;
  platform_services::DeepLinks* links = platform_services::running_deep_links();
  return links && links->get_link().has_value();
}

// --- the editor ------------------------------------------------------------------------------

void ScreenMap::show_challenge_editor(const std::string& acid) {
  auto* editor = dynamic_cast<ChallengeEditorView*>(view("challenge_editor_view"));
  if (!challenges_on || !editor) return;
  const Value slot = active_slot();
  std::vector<int> stages = challenge_editor::stage_choices(slot);
  // A challenge link can open the panel before any stage from the second on has three stars:
  // there is nothing to make a challenge of yet.
  if (stages.empty()) {
    // Returns before the panel is hidden, so the message appears over the panel and the player
    // stays there.
    show_message("custom_text", Value(i18n::_("CHALLENGE_EDITOR_NO_STAGE")));
    return;
  }
  hide_challenges();
  // hide_challenges has just hidden the backdrop the two panels share, so it is shown again for
  // the editor; swapping these two steps would leave the editor without it.
  if (zui::ZView* bg = view("modal_bg_view")) bg->hidden = false;
  // The stage choices, hero picture and visible size are handed over before show, so that they are
  // in place when the editor opens on the code.
  editor->stages = std::move(stages);
  editor->any_hero_icon = challenge_rules::any_hero_icon(*this, slot);
  editor->sw = sw;
  editor->sh = sh;
  editor->show(acid);
  if (DEBUG && debug_view_editor::flags().DBG_CHALLENGES_EDITOR)
    debug_view_editor::inject_editor(*editor, debug_view_editor::host("screen_map"), "screen_map");
  tween_show_view(editor);
  log_event("vh_ch_editor_shown", std::nullopt, Value());
}

void ScreenMap::hide_challenge_editor() {
  // Hidden first, then the panel is reopened, which puts the backdrop back and rebuilds the list
  // with whatever the editor changed.
  if (zui::ZView* editor = view("challenge_editor_view")) tween_hide_view(editor);
  show_challenges("created");
}

// --- badge and questions ----------------------------------------------------------------------

void ScreenMap::update_challenges_badge() {
  zui::ZView* badge = view("challenges_pending_badge");
  if (!badge) return;
  // Stays 0 on a visit without challenges, which hides the badge. With three weekly challenges and
  // one completed the badge shows 2.
  int pending = 0;
  if (challenges_on) {
    const ChallengeList weekly = challenges.get_from_list("weekly", false);
    int completed = 0;
    for (const ChallengeRow& row : weekly.rows)
      if (challenges.is_completed(row.acid).completed) ++completed;
    pending = std::max(0, int(weekly.rows.size()) - completed);
  }
  if (auto* l = dynamic_cast<zui::ZLabel*>(badge)) l->text = std::to_string(pending);
  badge->hidden = pending < 1;
}

void ScreenMap::show_question(const std::string& text, std::function<void()> yes_fn) {
  shop_views::MessageActions actions;
  actions.yes_fn = std::move(yes_fn);
  // Without a message box the question is only logged and `yes_fn` never runs, so a missing box
  // counts as a no.
  if (auto* box = dynamic_cast<shop_views::MessageView*>(view("message_view")))
    box->show("yes_no_question", Value::map({{"text", text}}), std::move(actions));
  else
    log().warning("no message box for the question %s", text);
}
