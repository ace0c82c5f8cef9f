// The game's director as start-up connects it: a battle is prepared over the stage loaded from
// its files, the stage's groups load with the battle's, and the comic before a campaign battle
// (a comic without pages until the comic player exists) hands over to the battle.
#include "app/screen_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/director.h"
#include "all/level_files.h"
#include "all/services/services.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/store.h"
#include "constants.h"
#include "features_table.h"
#include "lib/zcore/data_reader.h"
#include "tests/support/expected_errors.h"
#include "vh2/game_module.h"

namespace {

using zcore::Value;

// Every atlas and sound group by name; queued groups are ready at the next pump.
struct NamedAssets : director::Assets {
  std::vector<std::string>* calls;
  explicit NamedAssets(std::vector<std::string>* c) : calls(c) {}
  void init_databases(const Value&) override {}
  void load_atlas(double, const std::string&, const std::string& name, bool) override {
    calls->push_back("load atlas " + name);
  }
  void load_catalogue(double, const std::string&, const std::string& name) override {
    calls->push_back("load catalogue " + name);
  }
  int load_pages(const std::string& name, double,
                 const std::function<bool(const std::string&)>&) override {
    calls->push_back("load pages " + name);
    return 0;
  }
  void unload_atlas(const std::string& name, double) override {
    calls->push_back("unload atlas " + name);
  }
  bool atlas_queue_done() override { return true; }
  void set_sound_source_mode(const std::optional<std::string>&) override {}
  void load_sound_group(const std::string& name, bool) override {
    calls->push_back("load sounds " + name);
  }
  void unload_sound_group(const std::string& name) override {
    calls->push_back("unload sounds " + name);
  }
  bool sound_queue_done() override { return true; }
  void update_sounds(double) override {}
};

// The battle screen, reduced to what the director hands it.
struct RecordedBattle : director::BattleItem {
  int inits = 0;
  void init(double, double, OutcomeCallback) override { ++inits; }
};

// A window of a phone's shape, and a comic script for every comic.
struct StandInFramework : director::Framework {
  std::pair<int, int> window_size() override { return {1440, 720}; }
  std::optional<std::string> read_file(const std::string&) override { return "comic"; }
};

// The game's own modules with only the battle's set-up under test: no storage, achievements or
// older save here, and the slot's hero a test one.
struct BattleSetUpOnly : screen_registry::GameServices {
  BattleSetUpOnly() : GameServices(Value::table()) {}
  void init_achievements() override {}
  void import_old_save(const std::string&) override {}
  std::optional<std::string> selected_hero() override { return "hero_test"; }
};

class GameDirector : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
    level_files::set_dirs(dir, dir);
    screen_registry::register_all();
    director::register_screen("game", [this] { return battle; });
    d = std::make_unique<director::Director>();
    d->assets = std::make_unique<NamedAssets>(&calls);
    d->framework = std::make_unique<StandInFramework>();
    d->game_services = std::make_unique<BattleSetUpOnly>();
    Value params = Value::table();
    params.set("texture_size", "iphonehd");
    d->init(params, (*zcore::read_data_text(R"(return { item_props = {
        game = {type = "game", show_loading = false} } })",
                                            "screens"))["item_props"]);
  }
  void TearDown() override {
    d.reset();
    director::unregister_screen("game");
    level_files::set_dirs("", "");
  }
  void ask_battle(int level_idx, int mode) {
    d->item_done_callback(
        "splash", ScreenSwitch::to(Screen::game, battle_request::for_stage(
                                                     battle_request::level_name(level_idx), mode)));
  }
  int run_until_battle() {
    for (int i = 1; i <= 20; ++i) {
      d->update(0.1);  // nothing is drawn: no window here
      if (d->active_item == battle) return i;
    }
    return -1;
  }
  bool called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  std::vector<std::string> calls;
  std::shared_ptr<RecordedBattle> battle = std::make_shared<RecordedBattle>();
  std::unique_ptr<director::Director> d;
};

TEST_F(GameDirector, TheStageIsLoadedWithTheBattleAndItsComicHandsOver) {
  test_log::ExpectErrors expected({"screen_comics.ERROR", "sound_db.ERROR"});
  ask_battle(97, GAME_MODE_CAMPAIGN);
  d->update(0.1);
  ASSERT_TRUE(battle->battle_store && battle->battle_store->level);
  EXPECT_EQ(battle->battle_store->level->name, "level97");
  ASSERT_TRUE(d->queued_item);
  EXPECT_EQ(d->queued_item->item_name, "comics");
  for (const char* c :
       {"load catalogue go_enemies_desert", "load atlas go_stages_desert",
        "load sounds music_stage97", "load catalogue go_hero_test", "load sounds hero_test",
        "load atlas comic_2"})
    EXPECT_TRUE(called(c)) << c;
  // The unit groups' pages wait for the battle to say which it draws.
  EXPECT_FALSE(called("load pages go_enemies_desert"));

  // The stand-in comic ends as soon as it is shown; the battle follows over the same store.
  ASSERT_GT(run_until_battle(), 0);
  EXPECT_EQ(battle->inits, 1);
  EXPECT_TRUE(called("load pages go_enemies_desert"));
  EXPECT_TRUE(called("load pages go_hero_test"));
  // The stage set, loaded whole, is asked only for the deferred pages the battle can draw.
  EXPECT_TRUE(called("load atlas go_stages_desert"));
  EXPECT_TRUE(called("load pages go_stages_desert"));
  EXPECT_TRUE(called("unload atlas comic_2"));
  EXPECT_FALSE(called("unload atlas go_stages_desert"));
  EXPECT_EQ(battle->battle_store->level->name, "level97");
}

TEST_F(GameDirector, AHeroicBattleStartsAtOnceWithTheStagesGroups) {
  ask_battle(97, GAME_MODE_HEROIC);
  ASSERT_GT(run_until_battle(), 0);
  EXPECT_TRUE(called("load atlas go_stages_desert"));
  EXPECT_FALSE(called("load atlas comic_2"));
  EXPECT_EQ(battle->battle_store->level_mode, GAME_MODE_HEROIC);
}

// The services start-up installs: the simple consent screen's acceptance reaches the global
// record through the director, and an edition that shows that screen asks until it was
// accepted once (the flag is the player's, not the features table's).
TEST_F(GameDirector, TheSimpleConsentIsKeptInTheGlobalRecord) {
  battle_setup::ScratchSave save("screen_registry_consent", vh2_game());
  services::Consent* consent = services::install(static_cast<services::Consent*>(nullptr));
  services::Features* flags = services::install(static_cast<services::Features*>(nullptr));
  services::PlatformServices* platform =
      services::install(static_cast<services::PlatformServices*>(nullptr));
  screen_registry::install_services();
  Value table = zcore::deep_copy(features::table());
  table.set("show_consent_simple", Value::map({{"style", "default"}}));
  features::set_table(table);
  const auto skip = d->skip_checks["check_skip_consent_simple"];
  EXPECT_FALSE(skip());
  ScreenSwitch outcome;
  outcome.args = ConsentAnswer{true, 0, 0};
  d->item_done_callback("consent_simple", outcome);
  EXPECT_EQ(storage.load_global()["simple_privacy_policy_accepted"], Value(true));
  EXPECT_TRUE(skip());
  features::set_table(Value());
  services::install(consent);
  services::install(flags);
  services::install(platform);
}

}  // namespace
