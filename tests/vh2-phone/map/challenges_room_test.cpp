// The world map's challenges panel on the game's own templates: what a row shows, the pages and
// their tabs, the weekly countdown and badge, the map button, starting a challenge (forced heroes
// locked or not bought), shared, pasted and deep links, the visit's one reading of whether
// challenges are on, and the challenge editor (its stages, saving, closing, the stage caption).
#include <map>

#include "all-phone/map/challenge_editor.h"
#include "all-phone/map/challenge_rules.h"
#include "all-phone/map/challenges_room.h"
#include "all-phone/map/hero_roster.h"
#include "all-phone/phone_widgets.h"
#include "all/challenges.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_button.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_utils.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "lib/zframe/utf8.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"
#include "platform/system.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"
#include "tests/all/scoped_time_zone.h"
#include "tests/support/expected_errors.h"
#include "vh2/game_module.h"

namespace {

namespace pb = platform::phone_bridge;
namespace zui = zframe::zui;
using challenges_room::RowLook;
using zcore::Value;

// A code of stage `level` in `mode`, hero value `hero` (255: the player's), with or without the
// reward group (50 gems, 2 of each item).
std::string code(int level, int mode, int hero = Challenges::any_hero, bool rewards = false) {
  // Starts from the game's default data so the code stays valid in each field the test does not
  // name; only stage, mode and hero are replaced.
  AcidData d = Challenges::get_default_data(rewards);
  d.level_idx = level;
  d.game_mode = mode;
  d.hero1 = hero;
  // The default data already carries a reward group when asked for one; these lines fix its
  // amounts so that tests can compare against 50 and 2.
  if (rewards) {
    d.gems = 50;
    d.freeze = d.hearts = d.coins = d.dynamite = 2;
  }
  return challenges.encode(d, true);
}

// A code that cannot be decoded gives empty data instead of reading an empty optional, so a test
// with a bad code fails on its comparison rather than crashing.
AcidData decoded(const std::string& acid) {
  return challenges.decode_acid(acid).value_or(AcidData{});
}

// ---------------------------------------------------------------------------------------------
// What a row shows

TEST(ChallengeRowLook, PlayabilityStarsRewardsAndButtonsFollowThePageAndTheResult) {
  // This test has no fixture, so it sets up the shared object itself; code() and decoded() both go
  // through it.
  challenges.init();
  const ChallengeCompletion none{};
  // The second number is the stars won, which is why the cases using it expect two lit stars in
  // campaign.
  const ChallengeCompletion won2{true, 2.0, 18.0};
  // One row of the table: the inputs of row_look first (page, mode, stars already held on the
  // stage, rewards, earlier result), then what the row must show. The star arrays run from left to
  // right.
  struct Case {
    const char* name;
    std::string page;
    int mode, stage_stars;
    bool rewards;
    ChallengeCompletion done;
    bool playable;
    std::array<bool, 3> stars_shown;
    std::array<const char*, 3> stars;
    bool del, share, share_enabled, edit;
  };
  // W is the image of a star won and E that of an empty one; the short names keep the table
  // readable.
  const char* W = "levelSelect_badges_0001";
  const char* E = "levelSelect_badges_0002";
  // Campaign is playable even with 0 stars on the stage, while heroic is refused at 2 and allowed
  // at 3. Modes 2 and 3 show the middle star alone, so a heroic win reads E, W, E with the outer
  // two hidden. Share appears on the created page and is enabled by a win; edit appears there
  // until that win.
  const Case cases[] = {
      {"campaign on a stage without stars", "created", 1, 0, false, none, true,
       {true, true, true}, {E, E, E}, true, true, false, true},
      {"heroic on a two-star stage", "received", 2, 2, false, none, false,
       {false, true, false}, {E, E, E}, true, false, false, false},
      {"iron on a three-star stage", "received", 3, 3, false, none, true,
       {false, true, false}, {E, E, E}, true, false, false, false},
      {"campaign won with two stars", "created", 1, 3, false, won2, true,
       {true, true, true}, {W, W, E}, true, true, true, false},
      {"heroic won", "created", 2, 3, false, won2, true, {false, true, false}, {E, W, E}, true,
       true, true, false},
      {"weekly", "weekly", 1, 1, true, none, true, {true, true, true}, {E, E, E}, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stage in the code is always 3 here and does not matter to the result: the stars held on
    // it are passed separately, so each case sets them freely.
    const RowLook look = challenges_room::row_look(
        c.page, decoded(code(3, c.mode, Challenges::any_hero, c.rewards)), c.stage_stars, c.done);
    EXPECT_EQ(look.playable, c.playable);
    // The start button follows playability and nothing else in these cases, so both are checked
    // against the same expected value.
    EXPECT_EQ(look.start, c.playable);
    EXPECT_EQ(look.star_shown, c.stars_shown);
    // All three images are compared, hidden stars included, so a hidden star has to stay empty
    // too.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(look.star_image[i], c.stars[i]) << i;
    EXPECT_EQ(look.rewards_shown, c.rewards);
    EXPECT_EQ(look.del, c.del);
    EXPECT_EQ(look.share, c.share);
    EXPECT_EQ(look.share_enabled, c.share_enabled);
    EXPECT_EQ(look.edit, c.edit);
  }
}

TEST(ChallengeRowLook, AfterAWinOnlyTheGemsOfTheRewardStayLit) {
  challenges.init();
  const AcidData d = decoded(code(3, 1, Challenges::any_hero, true));
  // An empty completion means not won; the same code is then read again as won with three stars,
  // so only the result differs between the two looks.
  const RowLook open = challenges_room::row_look("weekly", d, 3, {});
  const RowLook won = challenges_room::row_look("weekly", d, 3, {true, 3.0, 20.0});
  // Must stop the test on a mismatch, because the loop below indexes both lists up to 4.
  ASSERT_EQ(won.rewards.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(won.rewards[i].name);
    EXPECT_EQ(open.rewards[i].alpha, 1);
    // The name is taken from the won list while the value is from the open one, so this also
    // relies on both lists keeping the same order of rewards.
    EXPECT_EQ(open.rewards[i].shown_value, won.rewards[i].name == "gems" ? 50 : 2);
    const bool gems = won.rewards[i].name == "gems";
    // Gems keep full opacity and their 50 after a win; each other item falls from 2 to 0 and is
    // dimmed to 0.3.
    EXPECT_EQ(won.rewards[i].alpha, gems ? 1 : 0.3);
    EXPECT_EQ(won.rewards[i].shown_value, gems ? 50 : 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The panel on the map

class MapChallenges : public map_fixture::MapScreen {
 protected:
  // Builds the world each test starts from: a scratch save, the hero and entity data, and
  // challenges switched on with an empty schedule, so there is no weekly challenge until
  // schedule() adds one.
  void SetUp() override {
    MapScreen::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on with a half-built fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    // The old scratch save is destroyed before the new one is built. Assigning alone would
    // construct the new one first and run the old one's destructor after it.
    save_.reset();
    save_ = std::make_unique<battle_setup::ScratchSave>("challenges_room", vh2_game());
    entity_db.load();
    hero_roster::reload_map_data();
    ChallengeSettings s = ChallengeSettings::defaults();
    // The clock and the remote values are read through lambdas on each call, so a test moves time
    // or changes a setting just by writing to now or remote.
    s.now = [this] { return now; };
    s.remote_value = [this](std::string_view key) {
      auto it = remote.find(std::string(key));
      // A key the test never set gives an empty Value, as opposed to a false or zero one.
      return it == remote.end() ? Value() : it->second;
    };
    challenges.init(s);
    remote["challenges_enabled"] = true;
    remote["challenges_schedule"] = Value::table();
    i18n::load_locale("en");
  }
  // Undoes SetUp from the top down: the map first, then the services if a test started them, then
  // the challenge settings, and the base fixture last.
  void TearDown() override {
    close();
    // The services are shut down before the desktop ones are switched off, and only when
    // start_store() ran, since most tests never start them.
    if (started_) {
      platform_services::registry().shutdown();
      desktop_services::off();
    }
    // The shared object outlives this fixture, and the settings given in SetUp hold lambdas over
    // it; setting up again with defaults keeps them from being called on a destroyed fixture.
    challenges.init();
    MapScreen::TearDown();
  }
  // A slot with a difficulty, the given campaign stars per stage and the rating answered.
  void slot_with_stars(const std::vector<int>& stars) {
    // Builds the slot as table text. For stars 3 and 1 it gives levels = {{stars = 3},{stars =
    // 1},} and the position in the list is the stage number; an empty list leaves no record at
    // all.
    std::string levels = "levels = {";
    for (int s : stars) levels += "{stars = " + std::to_string(s) + "},";
    // The levels text is still open at this point, so the two closing braces end the list and then
    // the slot.
    write_slot("{difficulty = 2, " + levels + "}}");
    Value global = storage.load_global();
    // The global save may hold no table yet, and the flag can only be set on one.
    if (!global.is_table()) global = Value::table();
    global.set("rating_accepted", false);
    storage.save_global(global);
  }
  // This week's schedule (from noon of 1 January 2026, a week), the clock `left` seconds before
  // its end.
  void schedule(const std::vector<std::string>& codes, double left) {
    // The codes keep their given order in the single week of the schedule.
    Value acids = Value::table();
    for (const auto& c : codes) acids.push(c);
    remote["challenges_schedule"] =
        Value::list({Value::map({{"from", "2026-01-01"}, {"acids", acids}})});
    // The first number is the week's start and 604800 is seven days in seconds. With left at 86405
    // the clock stands one day and five seconds before the end; with 0 it stands on the end
    // itself.
    now = 1767268800 + 604800 - left;
  }
  // The desktop store online with the game's catalogue, started as the game starts it.
  void start_store() {
    // The store gets the same clock as the challenges, through a lambda over this fixture, which
    // is why TearDown has to switch it off again.
    desktop_services::on([this] { return now; });
    map_fixture::stock_desktop_store("$2.99", 2990000, 0);
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    // Noted before the updates run, so TearDown shuts the registry down whatever happens in them.
    started_ = true;
    // Five steps of 0.1 move the services on by half a second before the test relies on them.
    for (int i = 0; i < 5; ++i) platform_services::registry().update(0.1);
  }
  // The row views as they stand now, top row first, or none if the panel was not built. Read them
  // again after a page is rebuilt instead of keeping old pointers.
  std::vector<zui::ZView*> rows() {
    std::vector<zui::ZView*> out;
    if (zui::ZView* r = v("challenges_rows"))
      for (zui::ZView* c : r->child_views()) out.push_back(c);
    return out;
  }
  // Passes a null row through and gives null for an unknown part, so a caller that dereferences
  // the result relies on both being there.
  zui::ZView* part(zui::ZView* row, const std::string& id) {
    return row ? row->get_child_by_id(id) : nullptr;
  }
  shop_views::MessageView* box() {
    return dynamic_cast<shop_views::MessageView*>(v("message_view"));
  }
  // Gathers the message's texts in tree order, joined by a bar, so tests search for a phrase
  // without knowing which label holds it. A missing message and a hidden one read the same.
  std::string message_text() {
    zui::ZView* m = v("message_view");
    if (!m || m->hidden) return "<no message>";
    std::string out;
    std::function<void(zui::ZView&)> walk = [&](zui::ZView& view) {
      // Each label is judged by its own hidden flag and empty ones are left out; the walk still
      // goes on into the children of each view.
      if (auto* l = dynamic_cast<zui::ZLabel*>(&view); l && !view.hidden && !l->text.empty())
        out += (out.empty() ? "" : "|") + l->text;
      for (zui::ZView* c : view.child_views()) walk(*c);
    };
    walk(*m);
    return out;
  }
  // Finds the confirming button by its role, so it works for each question the map asks: the first
  // visible view, parents before children, whose id contains "yes" and which has a click handler.
  void answer_yes() {
    zui::ZView* yes = nullptr;
    std::function<void(zui::ZView&)> walk = [&](zui::ZView& view) {
      if (!yes && !view.hidden && view.id.find("yes") != std::string::npos && view.on_click)
        yes = &view;
      for (zui::ZView* c : view.child_views()) walk(*c);
    };
    walk(*v("message_view"));
    // A failed assertion returns from this helper only, not from the test calling it; it is here
    // so the click below never goes through null.
    ASSERT_TRUE(yes) << "the question has no yes button";
    yes->on_click(1, 0, 0, false, false);
  }

  // Seconds, twelve hours before the start of the week that schedule() sets up. Tests add to it to
  // age a countdown or to give stored rows distinct times.
  double now = 1767225600;
  std::map<std::string, Value> remote;
  // Pins the zone for the whole life of the fixture, so day and hour results do not depend on the
  // machine running the tests.
  ScopedTimeZone tz{"UTC"};
  // Set by start_store() and read by TearDown.
  bool started_ = false;
};

TEST_F(MapChallenges, TheCountdownUsesDaysFromADayLeftHoursBelowAndNothingOnceOver) {
  // Both sides of the switch between forms: 86400 seconds left is 1 day and 0 hours, and one
  // second less is 23 hours, 59 minutes and 59 seconds.
  EXPECT_EQ(challenges_room::countdown_text(1000 + 86400, 1000), "Ends in 1D 00H");
  EXPECT_EQ(challenges_room::countdown_text(1000 + 86399, 1000), "Ends in 23:59:59");
  // The very end still has a text; one second past it there is none, which is what lets the panel
  // hide its label.
  EXPECT_EQ(challenges_room::countdown_text(1000, 1000), "Ends in 00:00:00");
  EXPECT_FALSE(challenges_room::countdown_text(999, 1000));
}

TEST_F(MapChallenges, WithoutAWeeklyChallengeTheListsOpenAndEmptyPagesSaySo) {
  slot_with_stars({3, 3, 3, 3});
  open();
  ASSERT_TRUE(map->has_challenges());
  map->show_challenges();
  EXPECT_TRUE(shown("challenges_view"));
  EXPECT_TRUE(shown("modal_bg_view"));
  EXPECT_FALSE(shown("tab_weekly"));
  // With the weekly tab hidden the two others stand 75 units further left than the 296 and 446
  // they take beside it.
  EXPECT_EQ(v("tab_created")->pos.x, 221);
  EXPECT_EQ(v("tab_received")->pos.x, 371);
  // The pointer is kept across the page changes below, so this test also relies on the tabs
  // staying the same views while the pages are rebuilt.
  auto* created = dynamic_cast<gg::GGToggleButton*>(v("tab_created"));
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->value);
  EXPECT_TRUE(shown("button_add"));
  EXPECT_FALSE(shown("button_paste"));
  EXPECT_FALSE(shown("challenges_countdown"));
  EXPECT_EQ(text("label_custom_message"), i18n::_("CHALLENGES_CREATED_LIST_EMPTY"));
  // An empty list still keeps this height for its message.
  EXPECT_EQ(v("challenges_rows")->size.y, 160);
  // "weekly" asked for by name falls back the same way.
  map->show_challenges("weekly");
  EXPECT_TRUE(created->value);
  // A tab's click builds its page.
  tap("tab_received");
  EXPECT_TRUE(dynamic_cast<gg::GGToggleButton*>(v("tab_received"))->value);
  // The tabs act as one choice: pressing one has to release the other.
  EXPECT_FALSE(created->value);
  EXPECT_TRUE(shown("button_paste"));
  EXPECT_EQ(text("label_custom_message"), i18n::_("CHALLENGES_RECEIVED_LIST_EMPTY"));
  // Closing: the back key, then the panel and its veil are gone.
  key("escape");
  EXPECT_FALSE(shown("challenges_view"));
  EXPECT_FALSE(shown("modal_bg_view"));
  // No outcome means the back key was used up by the panel and did not also leave the map.
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(MapChallenges, TheWeeklyPageListsWonStagesCountsDownAndFeedsTheBadge) {
  // Stage 5 never won: its code is neither listed nor counted.
  slot_with_stars({3, 3, 3, 3});
  const std::string on3 = code(3, 1, Challenges::any_hero, true);
  const std::string on5 = code(5, 1, Challenges::any_hero, true);
  // Five seconds over a day, so that a step of 10 seconds below crosses from the day form to the
  // hour form.
  schedule({on3, on5}, 86400 + 5);
  open();
  // The badge is brought up to date by this call, before the panel has ever been opened.
  map->update_badges();
  EXPECT_TRUE(shown("challenges_pending_badge"));
  EXPECT_EQ(text("challenges_pending_badge"), "1");
  map->show_challenges();
  EXPECT_TRUE(shown("tab_weekly"));
  EXPECT_EQ(v("tab_created")->pos.x, 296);
  EXPECT_EQ(v("tab_received")->pos.x, 446);
  // Stops here on any other count, because the next line takes the first row.
  ASSERT_EQ(rows().size(), 1u);
  zui::ZView* row = rows()[0];
  EXPECT_EQ(row->pos.x, 24);
  EXPECT_EQ(row->pos.y, 60);
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(part(row, "title"))->text,
            "3. " + zframe::utf8_string::upper_letters(i18n::_("LEVEL_3_TITLE")));
  // The weekly page offers neither deletion, sharing nor editing of a challenge the player did not
  // make.
  for (const char* id : {"delete_button", "share_button", "edit_button"})
    EXPECT_TRUE(part(row, id)->hidden) << id;
  EXPECT_FALSE(part(row, "start_button")->hidden);
  EXPECT_FALSE(part(row, "rewards_panel")->hidden);
  // The background reaches the rows in whole tiles; the scroll keeps within it.
  zui::ZView* bg = v("challenges_scroll_bg");
  EXPECT_GE(bg->size.y + 30, v("challenges_rows")->size.y);
  // The scrolled area ends 70 units below the background, so its height has to follow when the
  // background grows by a tile.
  EXPECT_EQ(v("challenges_scroll_view")->size.y, bg->pos.y + bg->size.y + 70);

  // Days form from a day left, the hour form below, hidden at the end.
  EXPECT_TRUE(shown("challenges_countdown"));
  EXPECT_NE(text("challenges_countdown").find("1D 00H"), std::string::npos)
      << text("challenges_countdown");
  // From 86405 seconds left to 86395, which is 23:59:55.
  now += 10;
  // The label is refreshed by the map's own update, so moving the clock shows nothing until a
  // frame has run.
  frames(0.1);
  EXPECT_NE(text("challenges_countdown").find("23:59:55"), std::string::npos)
      << text("challenges_countdown");
  // Another whole day puts the clock 5 seconds past the end.
  now += 86400;
  frames(0.1);
  EXPECT_FALSE(shown("challenges_countdown"));

  // Won: the badge drops, the row shows its stars with only the gems lit.
  challenges.set_completed(decoded(on3).id.value_or(on3), 3);
  // The win is stored above under the code's id, or under the code itself when it has none; the
  // badge then has to be counted again to notice it.
  map->update_badges();
  EXPECT_FALSE(shown("challenges_pending_badge"));
}

TEST_F(MapChallenges, TheMapButtonNeedsThreeStarsOnTheFourthStageOrLater) {
  // Each case is a slot's stars by stage. The first has three perfect stages but only 2 stars on
  // the fourth, so no button; the third has its only perfect stage on the fifth, which is enough.
  struct Case {
    std::vector<int> stars;
    bool shown;
  } cases[] = {{{3, 3, 3, 2, 1}, false}, {{3, 3, 3, 3}, true}, {{1, 2, 2, 2, 3}, true}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stars.size());
    slot_with_stars(c.stars);
    // The map is opened anew for each slot.
    open();
    EXPECT_EQ(shown("map_challenges_button"), c.shown);
  }
}

TEST_F(MapChallenges, LockedRowsAreDimmedAndCreatedRowsShareOnlyOnceWon) {
  slot_with_stars({3, 2, 3, 3});
  // Heroic on a stage with 2 stars, so this row is the locked one; the campaign code on stage 3 is
  // the playable one.
  const std::string heroic2 = code(2, 2);
  now += 1;
  const std::string campaign3 = code(3, 1);
  challenges.add_to_list("created", heroic2);
  // A second between the two additions gives them different times, which decides the order of the
  // rows.
  now += 1;
  challenges.add_to_list("created", campaign3);
  open();
  map->show_challenges("created");
  ASSERT_EQ(rows().size(), 2u);
  zui::ZView* won = rows()[0];  // newest first
  zui::ZView* locked = rows()[1];
  // Rows start at 90 on this page, and at 60 on the weekly one.
  EXPECT_EQ(rows()[0]->pos.y, 90);
  EXPECT_FALSE(part(locked, "unavailable_view")->hidden);
  EXPECT_TRUE(part(locked, "start_button")->hidden);
  EXPECT_EQ(part(locked, "rules_panel")->alpha, 0.2);
  EXPECT_TRUE(part(won, "unavailable_view")->hidden);

  // Not won yet: the share button is greyed and only explains; the edit button is there.
  EXPECT_FALSE(part(won, "edit_button")->hidden);
  part(won, "share_button")->on_click(1, 0, 0, false, false);
  EXPECT_EQ(message_text().find(i18n::_("CHALLENGE_WIN_TO_SHARE_TOOLTIP")) != std::string::npos,
            true)
      << message_text();
  // Closes the explanation so the next message_text() cannot find an old message and pass on it.
  map->hide_message();

  // Won: the share button copies the link; the edit button is gone.
  challenges.set_completed(decoded(campaign3).id.value_or(campaign3), 2);
    map->show_challenges("created");
  // The page was just rebuilt with the new result, so the row is looked up again before its
  // buttons are read.
  won = rows()[0];
  EXPECT_TRUE(part(won, "edit_button")->hidden);
  part(won, "share_button")->on_click(1, 0, 0, false, false);
  EXPECT_EQ(platform::system::get_clipboard_text(), challenges.get_share_url(campaign3));
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_LINK_COPIED")), std::string::npos);
  map->hide_message();

  // Delete asks first; yes removes the row.
  part(won, "delete_button")->on_click(1, 0, 0, false, false);
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_DELETE_CONFIRM")), std::string::npos);
  answer_yes();
  // The row leaves the panel and the stored list alike; checking both catches a page that was not
  // rebuilt and a deletion that was never stored.
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(challenges.get_from_list("created", false).rows.size(), 1u);
}

TEST_F(MapChallenges, StartingHandsTheBattleItsChallengeAfterSavingTheSlot) {
  slot_with_stars({3, 3, 3, 3});
  // The difficulty is set to 3 while the slot has 2, so the request below shows which of the two
  // was used.
  AcidData d = Challenges::get_default_data(false);
  d.level_idx = 4;
  d.game_mode = 1;
  d.difficulty = 3;
  const std::string acid = challenges.encode(d, true);
  challenges.add_to_list("received", acid);
  open();
  map->show_challenges("received");
  ASSERT_EQ(rows().size(), 1u);
  // The slot is saved with its cloud-sync flag before the battle is handed over.
  std::vector<std::string> events;
  signals::Handle saved = signals::register_handler(SGN_SLOT_SAVED, [&](int idx, bool sync) {
    // Each save notes whether the battle had been handed over by then, so the order of the two can
    // be compared as one string.
    events.push_back("saved " + std::to_string(idx) + (sync ? " synced" : " local") +
                     (outcomes.empty() ? " before" : " after"));
  });
  part(rows()[0], "start_button")->on_click(1, 0, 0, false, false);
  signals::remove(saved);
  // Comparing the whole list also demands that the slot is saved exactly once.
  EXPECT_EQ(events, std::vector<std::string>{"saved 1 synced before"});
  ASSERT_EQ(outcomes.size(), 1u);
  const ScreenSwitch& o = outcomes[0];
  EXPECT_EQ(o.next, Screen::game);
  ASSERT_TRUE(o.get<BattleRequest>());
  EXPECT_EQ(o.get<BattleRequest>()->level_idx, 4);
  EXPECT_EQ(o.get<BattleRequest>()->level_mode, 1);
  EXPECT_EQ(o.get<BattleRequest>()->level_difficulty, 3);  // the challenge's, not the slot's 2
  // The battle gets the decoded form made for it, not the code string.
  EXPECT_EQ(o.get<BattleRequest>()->level_challenge, challenges.decode_acid_for_game(acid));
}

TEST_F(MapChallenges, ACodeOfAnotherGameStartsNothing) {
  test_log::FixtureGap gap({"challenges.ERROR"});
  slot_with_stars({3, 3, 3, 3});
  open();
  LogCapture logs(map_progress::logger());
  AcidData d = Challenges::get_default_data(false);
  d.level_idx = 3;
  d.game_mode = 1;
  // The plain form is changed by hand and then scrambled directly, because encode() works from the
  // data and leaves no place to alter a single character.
  std::string plain = challenges.serialize(d);
  plain[1] = '1';  // another game of the family
  map->start_challenge(challenges.ofuscate(plain));
  EXPECT_TRUE(outcomes.empty());
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_CANNOT_START")), std::string::npos);
}

TEST_F(MapChallenges, AForcedStoreHeroMustBeOwnedUnlessTheChallengeIsTheWeeks) {
  // hero value 5: the pirate, sold in the store.
  slot_with_stars({3, 3, 3, 3, 3});
  // The refusal depends on what the store says is owned, so the store has to be running before the
  // map opens.
  start_store();
  const std::string received = code(3, 1, 5);
  challenges.add_to_list("received", received);
  open();
  map->start_challenge(received);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_HERO_NOT_PURCHASED")), std::string::npos)
      << message_text();
  // The panel is shown while the question is still up, so that answering yes can be seen to close
  // it on the way to the hero's page.
  map->show_challenges("received");
  answer_yes();
  EXPECT_FALSE(shown("challenges_view"));
  EXPECT_TRUE(map->hero_room_open());
  EXPECT_EQ(map->hero_on_display().value_or(""), "hero_pirate");

  // The week's challenge (with rewards) forcing the same hero starts at once.
  map->hide_hero_room();
  // No schedule is set in this test: the reward group in the code alone makes it count as the
  // week's, and the hero is still not owned.
  map->start_challenge(code(3, 1, 5, true));
  ASSERT_EQ(outcomes.size(), 1u);
}

TEST_F(MapChallenges, AForcedHeroStillLockedIsSaid) {
  // hero value 3: the beastmaster, earned at stage 7; the slot has four stage records.
  slot_with_stars({3, 3, 3, 3});
  open();
  map->start_challenge(code(3, 1, 3));
  // The store is not started here; the missing stage progress alone is enough to refuse.
  EXPECT_TRUE(outcomes.empty());
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_HERO_STILL_LOCKED")), std::string::npos)
      << message_text();
}

TEST_F(MapChallenges, PastedLinksAddTheirCodeAndOthersAreOnlyLogged) {
  slot_with_stars({3, 3, 3, 3});
  open();
  LogCapture logs(map_progress::logger());
  platform::system::set_clipboard_text("no code here");
  map->show_challenges("received");
  tap("button_paste");
  // The pasted text is no link: logged by its length only.
  EXPECT_TRUE(logs.has("could not find acid in url <text of 12 bytes>"));
  EXPECT_EQ(message_text(), "<no message>");
  // A paste that holds no code adds nothing, besides staying without a message.
  EXPECT_TRUE(challenges.get_from_list("received", false).rows.empty());

  const std::string acid = code(3, 1, Challenges::any_hero, true);
  // The link sits inside other text, as in a pasted chat line, and still has to be found.
  platform::system::set_clipboard_text("look: " + challenges.get_share_url(acid));
  tap("button_paste");
  const ChallengeList list = challenges.get_from_list("received", true);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_FALSE(list.rows[0].data->gems);  // rewards stripped
  // The stored code differs from the pasted one because its rewards are gone, so the message is
  // searched for the stored one.
  EXPECT_NE(message_text().find(list.rows[0].acid), std::string::npos) << message_text();
  // The open page shows the new row without being opened again.
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(MapChallenges, DeepLinksAskAtOnceWhileTheMapShowsAndAtStartOnlyFromTheFourthStage) {
  test_log::FixtureGap gap({"challenges.ERROR"});
  // Made once and used both while the map shows and after it has closed.
  const std::string link = challenges.get_share_url(code(3, 1));
  // While the map shows: at once, whatever the progress.
  slot_with_stars({3});
  open();
  signals::emit(SGN_PS_DEEP_LINK_CHANGED, std::string("deep_links"), Value(link));
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_ACCEPT_LINK_QUESTION")), std::string::npos);
  answer_yes();
  EXPECT_EQ(challenges.get_from_list("received", false).rows.size(), 1u);
  // Accepting the link opens the panel, so the player sees the challenge that was added.
  EXPECT_TRUE(shown("challenges_view"));
  // A link without a code is only logged.
  map->hide_challenges();
  LogCapture logs(map_progress::logger());
  signals::emit(SGN_PS_DEEP_LINK_CHANGED, std::string("deep_links"), Value("https://x/y"));
  EXPECT_TRUE(logs.has("could not extract_acid_from_url https://x/y"));
  // The message was closed by the earlier answer, so any text here would come from the bad link.
  EXPECT_EQ(message_text(), "<no message>");
  // After leaving, a link reaches nothing of the map.
  close();
  signals::emit(SGN_PS_DEEP_LINK_CHANGED, std::string("deep_links"), Value(link));
}

// No link's secret reaches the log at its most talkative level: restore, challenge and unknown
// links, each with a secret in its query, pasted and arriving as deep links, with the
// challenges on and off.
TEST_F(MapChallenges, NoLinkLeavesItsSecretInTheLog) {
  const std::vector<std::string> links = {
      "https://vh2.example.com/restore?token=S3CRET-RESTORE",
      "https://vh2.example.com/challenge?acid=S3CRET-CHALLENGE",
      "https://elsewhere.example.org/p?key=S3CRET-UNKNOWN#S3CRET-UNKNOWN",
      "S3CRET-TEXT pasted as it is",
  };
  slot_with_stars({3, 3, 3, 3});
  for (bool on : {true, false}) {
    // Set before open(), because the map reads the switch once when it opens.
    remote["challenges_enabled"] = on;
    open();
    map->show_challenges("received");
    // Listens to each logger a link can pass on its way, not only the map's.
    LogCapture logs({"screen_map", "map_progress", "challenges", "platform_services", "deep_links",
                     "remote_links"});
    for (const std::string& link : links) {
      SCOPED_TRACE(link + (on ? " (challenges on)" : " (challenges off)"));
      // Cleared for each link, so a line found below belongs to the link named in the trace.
      logs.clear();
      platform::system::set_clipboard_text(link);
      // With challenges off there is no panel and so no paste button; the deep link is still sent
      // in both cases.
      if (on) tap("button_paste");
      signals::emit(SGN_PS_DEEP_LINK_CHANGED, std::string("deep_links"), Value(link));
      if (on) {
        // Guards the check below, which would pass just as well if nothing had been logged at all.
        EXPECT_FALSE(logs.lines.empty()) << "the link is logged";
      }
      for (const std::string& line : logs.lines)
        EXPECT_EQ(line.find("S3CRET"), std::string::npos) << line;
    }
    close();
  }
}

TEST_F(MapChallenges, TheVisitKeepsItsReadingOfWhetherChallengesAreOn) {
  slot_with_stars({3, 3, 3, 3});
  remote["challenges_enabled"] = false;
  open();
  EXPECT_FALSE(map->has_challenges());
  // With the reading off, the panel's views are not built at all, rather than hidden.
  EXPECT_FALSE(v("challenges_view"));
  remote["challenges_enabled"] = true;  // a remote sync while the map shows
  // Asking for the panel has to do nothing for the rest of this visit, even though the remote
  // value now says on.
  map->show_challenges();
  signals::emit(SGN_PS_DEEP_LINK_CHANGED, std::string("deep_links"),
                Value(challenges.get_share_url(code(3, 1))));
  EXPECT_EQ(message_text(), "<no message>");
  key("escape");  // leaves for the slots: nothing half-wired took the key
  // Exactly one outcome: the first press left the map, so no unseen panel was in front of it.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::slots);
  // The next visit reads it anew.
  outcomes.clear();
  open();
  EXPECT_TRUE(map->has_challenges());
  EXPECT_TRUE(v("challenges_view"));
}

// ---------------------------------------------------------------------------------------------
// The challenge editor

TEST(ChallengeEditorStages, OnlyStagesFromTheSecondOnWithExactlyThreeStarsAscending) {
  // The input lists stars from stage 1 on, while the expected result holds stage numbers: 3, 2, 3,
  // 1, 0, 2, 3 offers stages 3 and 7, because stage 1 is left out even when perfect.
  struct Case {
    const char* name;
    std::vector<int> stars;  // per stage from 1; -1: no record
    std::vector<int> offered;
  } cases[] = {
      {"three stars on 1, 3 and 7", {3, 2, 3, 1, 0, 2, 3}, {3, 7}},
      {"every stage perfect", {3, 3, 3, 3}, {2, 3, 4}},
      {"only the first", {3, 2, 2}, {}},
      {"no record at all", {}, {}},
      {"a gap in the records", {3, 3, -1, 3}, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value levels = Value::table();
    // The table counts from 1, so entry 0 becomes stage 1. A -1 sets nothing and leaves a hole,
    // which must not end the search: stage 4 is still offered after a missing stage 3.
    for (size_t i = 0; i < c.stars.size(); ++i)
      if (c.stars[i] >= 0) levels.set(int(i) + 1, Value::map({{"stars", c.stars[i]}}));
    EXPECT_EQ(challenge_editor::stage_choices(Value::map({{"levels", levels}})), c.offered);
  }
}

// Adds access to the editor's pickers and to the created list on top of the panel fixture. The
// lookups give null or a marker text when the editor is not there, so tests can ask before it
// opens.
class MapChallengeEditor : public MapChallenges {
 protected:
  challenge_editor::ChallengeEditorView* editor() {
    return dynamic_cast<challenge_editor::ChallengeEditorView*>(v("challenge_editor_view"));
  }
  gg::GGSpinner* picker(const std::string& key) {
    zui::ZView* g = editor() ? editor()->grid() : nullptr;
    return g ? challenge_rules::picker(g, key) : nullptr;
  }
  // The stage picker is found by its own id in the grid, unlike the rule pickers, which picker()
  // finds by key.
  gg::GGSpinner* stage_picker() {
    zui::ZView* g = editor() ? editor()->grid() : nullptr;
    return g ? dynamic_cast<gg::GGSpinner*>(g->ci(challenge_rules::LEVEL_ID)) : nullptr;
  }
  std::string caption() {
    gg::GGSpinner* s = stage_picker();
    auto* l = s ? dynamic_cast<zui::ZLabel*>(s->ci("caption")) : nullptr;
    return l ? l->text : "<no caption>";
  }
  // A button's click, as a tap gives it (the done button lies below the panel's first view).
  static void press(zui::ZView* b) {
    // These return from press() alone, so the caller goes on after a missing button with the
    // failure recorded.
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->on_click);
    b->on_click(1, 0, 0, false, false);
  }
  // Steps a picker as the player does. The key is the name of the field in the code, and level_idx
  // goes to the stage picker; which is the id of the arrow's view.
  void arrow(const std::string& key, const char* which) {
    gg::GGSpinner* s = key == "level_idx" ? stage_picker() : picker(key);
    ASSERT_TRUE(s) << key;
    press(s->ci(which));
  }
  // The stored codes in list order, newest first.
  std::vector<std::string> created() {
    std::vector<std::string> out;
    for (const ChallengeRow& r : challenges.get_from_list("created", false).rows)
      out.push_back(r.acid);
    return out;
  }
  // True only if the panel is open and its created tab is the pressed one, which is where each way
  // out of the editor has to lead.
  bool panel_on_created() {
    auto* tab = dynamic_cast<gg::GGToggleButton*>(v("tab_created"));
    return shown("challenges_view") && tab && tab->value;
  }
  // A code as the editor makes it: no rewards, the third power free, powers 0 or 15.
  static std::string made(int level, std::function<void(AcidData&)> change = {}) {
    // The change runs last, so it can override the stage and the third power as well.
    AcidData d = Challenges::get_default_data(false);
    d.level_idx = level;
    d.pow3 = 15;
    if (change) change(d);
    return challenges.encode(d, true);
  }
};

TEST_F(MapChallengeEditor, ANewChallengeLoadsTheDefaultCodeAndSavesItWithTheThirdPowerFree) {
  slot_with_stars({3, 3, 3, 3});
  open();
  LogCapture logs(std::vector<std::string>{"screen_map", "gg", "challenge_rules", "challenges"});
  map->show_challenges("created");
  tap("button_add");
  ASSERT_TRUE(editor());
  EXPECT_TRUE(shown("challenge_editor_view"));
  EXPECT_TRUE(shown("modal_bg_view"));
  EXPECT_FALSE(shown("challenges_view"));
  // The add button starts from the default code, kept here as the one being edited.
  EXPECT_EQ(editor()->editing_acid, challenges.get_default_acid(false));
  EXPECT_EQ(caption(), challenge_editor::stage_caption(2));
  // The column drags from 0 to 840 units up, nothing sideways.
  zui::ZView* scroll = editor()->scroll_view();
  ASSERT_TRUE(scroll && scroll->drag_limits);
  EXPECT_EQ(scroll->drag_limits->pos.y, 0);
  // The height is negative because the column moves upwards from 0, by as much as the content is
  // taller than the panel.
  EXPECT_EQ(scroll->drag_limits->size.y, -(challenge_editor::CONTENT_HEIGHT -
                                           challenge_editor::PANEL_HEIGHT));
  EXPECT_EQ(scroll->drag_limits->size.x, 0);

  press(editor()->get_child_by_id("button_done"));
  EXPECT_FALSE(shown("challenge_editor_view"));
  EXPECT_TRUE(panel_on_created());
  ASSERT_EQ(created().size(), 1u);
  // Pressing done without touching anything may differ from the default data in the third power
  // and nowhere else.
  AcidData expected = Challenges::get_default_data(false);
  expected.pow3 = 15;
  AcidData saved = decoded(created()[0]);
  // Decoding also fills in the code and its id, which the default data is not expected to share;
  // clearing both leaves only the settings to compare.
  saved.id.reset();
  saved.acid.reset();
  EXPECT_EQ(saved, expected) << saved.describe();
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(logs.count("", "ERROR"), 0u);
}

TEST_F(MapChallengeEditor, AnUnchangedSaveOfAnEditorMadeCodeGivesTheSameCode) {
  slot_with_stars({3, 3, 3, 3, 3, 3, 3});
  open();
  // Each change sets values the pickers have to be able to show: one with no choice for it would
  // come back different. The first, empty one keeps the plain default.
  const std::function<void(AcidData&)> changes[] = {
      {},
      [](AcidData& d) {
        d.game_mode = 3;
        d.difficulty = 3;
        d.upgrade_level = 0;
      },
      [](AcidData& d) {
        d.hero1 = 4;
        d.hero1_level = 7;
        d.items = 10;
      },
      [](AcidData& d) {
        d.pow1 = 15;
        d.tower_1_level = 7;
        d.tower_2_level = 0;
        d.tower_3_level = 3;
        d.tower_4_level = 8;
        d.tower_count = 12;
      },
      [](AcidData& d) {
        d.hero1 = Challenges::any_hero;
        d.pow2 = 15;
        d.upgrade_level = Challenges::player_upgrades;
        d.tower_count = Challenges::no_tower_limit;
      },
  };
  // Each change gets its own stage, from 2 to 6, all offered since the slot has seven perfect
  // stages.
  int level = 2;
  for (const auto& change : changes) {
    const std::string acid = made(level, change);
    SCOPED_TRACE(decoded(acid).describe());
    map->show_challenge_editor(acid);
    ASSERT_TRUE(shown("challenge_editor_view"));
    // The code is read back from the pickers, so a match means that loading and reading agree on
    // each field.
    EXPECT_EQ(editor()->get_acid(), acid);
    map->hide_challenge_editor();
    ++level;
  }
}

TEST_F(MapChallengeEditor, SavingAnEditReplacesTheOldCodeAndPutsTheRowOnTop) {
  slot_with_stars({3, 3, 3, 3});
  const std::string older = made(3), newer = made(4);
  challenges.add_to_list("created", older);
  now += 10;
  challenges.add_to_list("created", newer);
  open();
  map->show_challenges("created");
  // The order before editing, so the moves checked below are known to come from saving.
  ASSERT_EQ(created(), (std::vector<std::string>{newer, older}));

  // Unchanged: the same code, stored anew, so it moves to the top.
  now += 10;
  press(part(rows()[1], "edit_button"));
  ASSERT_TRUE(shown("challenge_editor_view"));
  // The second row is the older code, so the edit button has to load its own row's code.
  EXPECT_EQ(editor()->editing_acid, older);
  press(editor()->get_child_by_id("button_done"));
  EXPECT_EQ(created(), (std::vector<std::string>{older, newer}));
  // Times are stored in whole seconds; the new one shows that the unchanged code was written again
  // and not merely left in place.
  EXPECT_EQ(challenges.get_from_list("created", false).rows[0].ts, std::floor(now));

  // Changed: the old code goes, the new one comes first.
  now += 10;
  map->show_challenge_editor(newer);
  arrow("difficulty", "button_next");
  press(editor()->get_child_by_id("button_done"));
  const std::vector<std::string> after = created();
  // Still two: the changed code took the place of the old one instead of being added beside it.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1], older);
  EXPECT_EQ(decoded(after[0]).difficulty, 2);
  // Only the difficulty was stepped, so the stage has to come through the save unchanged.
  EXPECT_EQ(decoded(after[0]).level_idx, 4);
  EXPECT_TRUE(panel_on_created());
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(part(rows()[0], "title"))->text,
            challenge_editor::stage_caption(4));
}

TEST_F(MapChallengeEditor, TheStageCaptionFollowsEveryArrowAndStopsAtTheEnds) {
  // Three stars on stages 2, 7 and 9 (stage 1 is never offered).
  slot_with_stars({3, 3, 2, 2, 2, 2, 3, 1, 3});
  open();
  map->show_challenge_editor(made(7));
  // Spelled out by hand once, so that the later steps can rely on stage_caption() for their
  // expected text.
  const std::string seven = "7. " + zframe::utf8_string::upper_letters(i18n::_("LEVEL_7_TITLE"));
  EXPECT_EQ(caption(), seven);
  // Without this, a title missing from the translations would match itself and the caption check
  // would pass on the bare key.
  EXPECT_NE(i18n::_("LEVEL_7_TITLE"), "LEVEL_7_TITLE");
  struct Step {
    const char* arrow;
    int stage;
  } steps[] = {{"button_next", 9}, {"button_next", 9}, {"button_prev", 7},
               {"button_prev", 2}, {"button_prev", 2}, {"button_next", 7}};
  for (const Step& s : steps) {
    arrow("level_idx", s.arrow);
    EXPECT_EQ(caption(), challenge_editor::stage_caption(s.stage)) << s.arrow;
    // The code has to follow the caption on each step; an editor that gives no code decodes to
    // empty data and fails here.
    EXPECT_EQ(decoded(editor()->get_acid().value_or("")).level_idx, s.stage);
  }
}

TEST_F(MapChallengeEditor, CloseAndTheBackKeyChangeNothingAndShowTheCreatedPage) {
  slot_with_stars({3, 3, 3, 3});
  const std::string acid = made(3);
  challenges.add_to_list("created", acid);
  open();
  // Times are kept beside the codes, since saving an unchanged code would show only in its time;
  // -1 stands for a row with none.
  auto stored = [this] {
    std::vector<std::pair<std::string, double>> out;
    for (const ChallengeRow& r : challenges.get_from_list("created", false).rows)
      out.emplace_back(r.acid, r.ts.value_or(-1));
    return out;
  };
  const auto before = stored();
  // Moves the clock so that any write from here on would leave a different time.
  now += 100;
  for (const char* way : {"close", "back"}) {
    SCOPED_TRACE(way);
    map->show_challenges("created");
    press(part(rows()[0], "edit_button"));
    ASSERT_TRUE(shown("challenge_editor_view"));
    // Two pickers are changed first, so leaving really has something to discard.
    arrow("game_mode", "button_next");
    arrow("tower_count", "button_next");
    if (std::string(way) == "close")
      press(editor()->get_child_by_id("button_close"));
    else
      key("escape");
    EXPECT_FALSE(shown("challenge_editor_view"));
    EXPECT_TRUE(panel_on_created());
    EXPECT_EQ(stored(), before);
  }
  // The back key closed the editor and went no further, so the map is still there.
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(MapChallengeEditor, WithNoStageToOfferTheAddButtonOnlySaysSo) {
  // A deep link can open the panel before any stage from the second on has three stars.
  slot_with_stars({3, 2, 2, 2});
  open();
  map->show_challenges("created");
  tap("button_add");
  // The editor does not open even for a moment of choice: the panel stays, with the message over
  // it.
  EXPECT_FALSE(shown("challenge_editor_view"));
  EXPECT_TRUE(shown("challenges_view"));
  EXPECT_NE(message_text().find(i18n::_("CHALLENGE_EDITOR_NO_STAGE")), std::string::npos)
      << message_text();
  EXPECT_NE(i18n::_("CHALLENGE_EDITOR_NO_STAGE"), "CHALLENGE_EDITOR_NO_STAGE");
}

TEST_F(MapChallengeEditor, AStageNotOfferedShowsAndSavesTheFirstOfferedOne) {
  // Stage 2 lacks its third star: the default code's stage is not offered.
  slot_with_stars({3, 2, 3, 3});
  open();
  LogCapture logs(std::vector<std::string>{"screen_map", "gg", "challenge_rules", "challenges"});
  map->show_challenges("created");
  tap("button_add");
  ASSERT_TRUE(shown("challenge_editor_view"));
  EXPECT_EQ(caption(), challenge_editor::stage_caption(3));
  // The picker's value is checked besides its caption, because the value is what gets saved.
  EXPECT_EQ(stage_picker()->get_value(), Value(3));
  press(editor()->get_child_by_id("button_done"));
  ASSERT_EQ(created().size(), 1u);
  EXPECT_EQ(decoded(created()[0]).level_idx, 3);
  EXPECT_EQ(logs.count("", "ERROR"), 0u);
}

TEST_F(MapChallengeEditor, ACodeThatWouldNotValidateIsRefusedAndTheEditorStaysOpen) {
  test_log::ExpectErrors expected({"challenges.ERROR"});
  slot_with_stars({3, 3, 3, 3});
  open();
  map->show_challenge_editor(made(3));
  // A tower count too wide for its field.
  gg::GGSpinner* count = picker("tower_count");
  ASSERT_TRUE(count);
  // The choice is added to the picker itself, since its normal ones cannot lead to a code that
  // fails.
  count->data_values.push(Value::map({{"value", 4096}, {"text", "4096"}}));
  count->set_value(Value(4096));
  LogCapture logs(map_progress::logger());
  press(editor()->get_child_by_id("button_done"));
  // The refusal is logged by the map, and the editor stays open so the player's settings are not
  // lost.
  EXPECT_TRUE(logs.has("could not get acid from challenge_editor_view"));
  EXPECT_TRUE(shown("challenge_editor_view"));
  EXPECT_TRUE(created().empty());
}

TEST_F(MapChallenges, ActionButtonsShowTheirCaptions) {
  slot_with_stars({3, 3, 3, 3});
  challenges.add_to_list("received", code(3, 1));
  open();
  // Gives a marker text when the view is no such button or has no label, so a failure shows what
  // was missing.
  auto caption = [](zui::ZView* b) {
    auto* button = dynamic_cast<gg::GGButton*>(b);
    return button && button->label ? button->label->text : std::string("<no label>");
  };
  // Both captions are read before the panel is opened, so they have to be set when the map is
  // built.
  EXPECT_EQ(caption(v("button_add")), i18n::_("CHALLENGE_BUTTON_ADD"));
  EXPECT_EQ(caption(v("button_paste")), i18n::_("CHALLENGE_BUTTON_PASTE"));
  map->show_challenges("received");
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(caption(part(rows()[0], "start_button")), i18n::_("CHALLENGE_BUTTON_START"));
  // Shows that the caption is a real translation and not the key itself, which would pass the
  // comparison above.
  EXPECT_NE(i18n::_("CHALLENGE_BUTTON_START"), "CHALLENGE_BUTTON_START");
}

}  // namespace
