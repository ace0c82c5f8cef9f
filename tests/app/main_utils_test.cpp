/*
 * Follows a parameter record from saved settings and command-line options to the values the game
 * starts with. `start` runs the parse, check, default and apply steps in that order for the
 * build's own target, while some tests call single steps to pin a rule to one of them or to try
 * another target. The device is played by scripted phone-bridge properties, which the fixture
 * clears around each test, and `LogCapture` collects the warnings by hooking the root logger.
 */
#include <gtest/gtest.h>

#include <map>

#include "all/i18n.h"
#include "app/main_utils.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/dump.h"
#include "lib/zcore/log.h"
#include "platform/frame_rate.h"
#include "platform/phone_bridge.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Value;

// Lines logged while a test runs (warnings included).
class LogCapture {
 public:
  // The output function holds `this`, so the object must stay where it was built until the
  // destructor unhooks it. The `main_utils` logger can have a level of its own, hence the second
  // setting, and it is tested for null because it may not have been made yet.
  LogCapture() {
    zcore::log::root().print_fn = [this](const std::string& line) { lines.push_back(line); };
    saved_ = zcore::log::root().level;
    zcore::log::root().level = zcore::log::WARNING_LEVEL;
    if (auto* l = zcore::log::find("main_utils")) l->level = zcore::log::WARNING_LEVEL;
  }
  // The root output goes back to null rather than to an earlier function, so captures cannot be
  // nested: the end of the inner one would unhook the outer.
  ~LogCapture() {
    // Loggers made meanwhile copied the capture; they go back to their parent's output.
    if (auto* l = zcore::log::find("main_utils")) l->print_fn = nullptr;
    zcore::log::root().print_fn = nullptr;
    zcore::log::root().level = saved_;
  }
  bool has(const std::string& text) const {
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  int saved_;
};

Value table(const char* text) {
  return *zcore::read_data_text(text, "test");
}

// A parameter record as the shell builds it: settings, options, checks, defaults, apply.
Value start(const char* settings, std::vector<std::string> args) {
  // The order carries the rules: options are written over saved settings, the check then removes
  // unusable values, and the defaults fill what is missing after that. A saved width of -5 thus
  // becomes nil and then 1024; with the defaults first, the removed value would leave a hole.
  Value p = table(settings);
  main_utils::parse_args(args, p);
  main_utils::check_params(p);
  main_utils::default_params(p, VH_GAME, VH_TARGET, VH_PLATFORM);
  main_utils::apply_params(p, VH_GAME, VH_TARGET, VH_PLATFORM);
  return p;
}

class StartupParams : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace b = platform::phone_bridge;
    // API level 33 and no menu key give a full-screen phone, and a device without a locale gives
    // English; tests that need another device overwrite these.
    b::clear_scripted();
    b::set_property("API_LEVEL", "33");
    b::set_property("HAS_PERMANENT_MENU_KEY", "false");
    b::set_property("CURRENT_LOCALE", std::nullopt);
  }
  void TearDown() override { platform::phone_bridge::clear_scripted(); }
};

TEST_F(StartupParams, OptionParsing) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, Value> want;  // nil: the key stays unset
    // A null here means the log is not looked at, not that it must be empty.
    const char* warning = nullptr;
  };
  // `-windowed` beats `-fullscreen` in either order, and of a repeated option the first value
  // counts, so `-level 3 -level 5` gives 3. Width and height are already numbers after parsing,
  // while level, mode and msaa are still text that a later step turns into numbers.
  const Case cases[] = {
      {{"-fullscreen"}, {{"fullscreen", true}}},
      {{"-fullscreen", "-windowed"}, {{"fullscreen", false}}},
      {{"-windowed", "-fullscreen"}, {{"fullscreen", false}}},
      {{"-width", "800", "-height", "600"}, {{"width", 800}, {"height", 600}}},
      {{"-width", "wide"}, {{"width", Value()}}, "is not a number"},
      {{"-vsync", "-highdpi", "-nojit", "-large_pointer", "-pause_on_switch", "-profiler", "-debug",
        "-localuser"},
       {{"vsync", true},
        {"highdpi", true},
        {"nojit", true},
        {"large_pointer", true},
        {"pause_on_switch", true},
        {"profiler", true},
        {"debug", true},
        {"localuser", true}}},
      {{"-draw-stats"}, {{"draw_stats", true}}},
      {{"-draw_stats"}, {{"draw_stats", Value()}}, "unknown option -draw_stats"},
      {{"-level", "3", "-level", "5"}, {{"level", "3"}}},
      {{"-mode", "2", "-diff", "3", "-screen", "map", "-custom", "x", "-challenge", "c7"},
       {{"mode", "2"}, {"diff", "3"}, {"screen", "map"}, {"custom", "x"}, {"challenge", "c7"}}},
      {{"-log_file", "run.log", "-log_level", "4", "-repl", "127.0.0.1:9001"},
       {{"log_file", "run.log"}, {"log_level", "4"}, {"repl", "127.0.0.1:9001"}}},
      // A value is whatever follows, even an option; that option still counts where it stands.
      {{"-log_file", "-fullscreen"}, {{"log_file", "-fullscreen"}, {"fullscreen", true}}},
      {{"-audio_mode", "stream", "-texture_size", "ipadhd", "-msaa", "4", "-fps", "60",
        "-colorspace", "srgb"},
       {{"audio_mode", "stream"},
        {"texture_size", "ipadhd"},
        {"msaa", "4"},
        {"fps", "60"},
        {"colorspace", "srgb"}}},
      {{"-custom_script", "headless"}, {{"custom_script", "headless"}}},
      {{"-locale"}, {{"locale", Value()}}},
      {{"stray", "-bogus"}, {}, "unknown option -bogus"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    Value p = Value::table();
    p.set("locale", "fr");  // a saved value that "-locale" given last clears
    main_utils::parse_args(c.args, p);
    std::string what;
    for (auto& a : c.args) what += a + " ";
    for (const auto& [k, v] : c.want) EXPECT_EQ(p[Value(k)], v) << what << "key " << k;
    if (c.warning) {
      EXPECT_TRUE(log.has(c.warning)) << what;
    }
  }
}

TEST_F(StartupParams, WindowPositionIsAListOfTexts) {
  Value p = Value::table();
  main_utils::parse_args({"-wpos", "100,200"}, p);
  ASSERT_TRUE(p["wpos"].is_table());
  EXPECT_EQ(p["wpos"].length(), 2);
  EXPECT_EQ(p["wpos"][1], Value("100"));
  EXPECT_EQ(p["wpos"][2], Value("200"));
  main_utils::parse_args({"-wpos", ",5,,"}, p);
  // Empty pieces between commas are skipped: ",5,," has four pieces, of which one is kept, at
  // index 1 since tables count from 1.
  EXPECT_EQ(p["wpos"].length(), 1);
  EXPECT_EQ(p["wpos"][1], Value("5"));
  LogCapture log;
  main_utils::parse_args({"-wpos"}, p);
  EXPECT_TRUE(p["wpos"].is_nil());
  EXPECT_TRUE(log.has("needs a value"));
}

TEST_F(StartupParams, PhoneDefaultsFillWhatIsUnset) {
  Value p = start("{}", {});
  EXPECT_EQ(p["width"], Value(1024));
  EXPECT_EQ(p["height"], Value(768));
  EXPECT_EQ(p["fullscreen"], Value(true));
  EXPECT_TRUE(p["highdpi"].is_nil());
  EXPECT_EQ(p["vsync"], Value(true));
  EXPECT_EQ(p["msaa"], Value(0));
  EXPECT_EQ(p["fps"], Value(30));
  EXPECT_EQ(p["texture_size"], Value("iphonehd"));
  EXPECT_EQ(p["image_db_uses_canvas"], Value(true));
  EXPECT_EQ(p["skip_settings_dialog"], Value(true));
  EXPECT_EQ(p["volume_music"], Value(0.5));
  EXPECT_EQ(p["volume_fx"], Value(1));
  EXPECT_EQ(p["locale"], Value("en"));
  EXPECT_TRUE(p["pause_on_switch"].is_nil());
  EXPECT_EQ(DRAW_FPS, 30);
  EXPECT_EQ(TICK_LENGTH, 1.0 / 30);
}

TEST_F(StartupParams, TheFrameRateIsForcedTo30OnThePhone) {
  // Sixty as a saved value, sixty as an option, and the two at odds: the phone's rate replaces
  // them all, unlike the defaults for width or full screen, which yield to a value already
  // present.
  for (auto [settings, args] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"{fps = 60}", {}}, {"{}", {"-fps", "60"}}, {"{fps = 60}", {"-fps", "120"}}}) {
    Value p = start(settings, args);
    EXPECT_EQ(p["fps"], Value(30)) << settings;
    EXPECT_EQ(DRAW_FPS, 30);
    EXPECT_EQ(TICK_LENGTH, 1.0 / 30);
  }
}

TEST_F(StartupParams, FullScreenByApiLevelAndMenuKey) {
  struct Case {
    std::optional<std::string> api;
    const char* menu;
    bool fullscreen;
  };
  // Below level 19 the menu key decides: 18 without one is windowed, 18 with one is full screen. A
  // level that is missing or not a number is treated like 19 and above.
  const Case cases[] = {{"18", "false", false},          {"19", "false", true},
                        {std::nullopt, "false", true},   {"18", "true", true},
                        {"not a number", "false", true}, {"33", "false", true}};
  for (const auto& c : cases) {
    platform::phone_bridge::set_property("API_LEVEL", c.api);
    platform::phone_bridge::set_property("HAS_PERMANENT_MENU_KEY", std::string(c.menu));
    Value p = start("{highdpi = true}", {});
    EXPECT_EQ(p["fullscreen"], Value(c.fullscreen)) << c.api.value_or("none") << " " << c.menu;
    // Full screen clears highdpi (not on iOS).
    EXPECT_EQ(p["highdpi"].is_nil(), c.fullscreen);
  }
  // Saved values win over the defaults.
  Value p = start("{fullscreen = false, width = 1280, height = 720}", {});
  EXPECT_EQ(p["fullscreen"], Value(false));
  EXPECT_EQ(p["width"], Value(1280));
  EXPECT_EQ(p["height"], Value(720));
}

TEST_F(StartupParams, DeviceLocales) {
  struct Case {
    std::optional<std::string> device;
    const char* locale;
  };
  // A script tag after `#` is enough even without a region, as in `zh__#Hant`. Untagged Chinese
  // goes by region: TW and HK give Hant, while SG, MO or no region give Hans. Other languages keep
  // just the part before `_`, so `de_DE` gives `de`, and an unsupported one such as `it` ends at
  // English.
  const Case cases[] = {
      {"zh_CN_#Hans", "zh-Hans"},
      {"zh__#Hant", "zh-Hant"},
      {"pt_BR", "pt"},
      {"de_DE", "de"},
      {"zh_TW", "zh-Hant"},
      {"zh_HK", "zh-Hant"},
      {"zh_SG", "zh-Hans"},
      {"zh", "zh-Hans"},
      {"zh_MO", "zh-Hans"},
      {"it_IT", "en"},
      {"ja_JP", "ja"},
      {std::nullopt, "en"},
      {"x", "en"},
      {"ko_KR_#Kore", "ko"},
  };
  for (const auto& c : cases) {
    platform::phone_bridge::set_property("CURRENT_LOCALE", c.device);
    Value p = start("{}", {});
    EXPECT_EQ(p["locale"], Value(c.locale)) << c.device.value_or("none");
  }
}

TEST_F(StartupParams, ASavedOrGivenLocaleThatIsNotSupportedFallsBackToEnglish) {
  test_log::ExpectErrors expected({"main_utils.ERROR"});
  // German is a supported locale, so if the fallback asked the device the result would be `de` and
  // the test would notice.
  platform::phone_bridge::set_property("CURRENT_LOCALE", "de_DE");
  {
    LogCapture log;
    Value p = start("{locale = \"xx\"}", {});
    EXPECT_EQ(p["locale"], Value("en"));  // not the device's German
    EXPECT_TRUE(log.has("Invalid locale xx in settings. Falling back to default."));
  }
  Value p = start("{locale = \"xx\"}", {"-locale", "fr"});
  EXPECT_EQ(p["locale"], Value("fr"));
  p = start("{locale = 7}", {});
  EXPECT_EQ(p["locale"], Value("en"));
  // The feature table's default locale, when it names one, comes before English.
  p = table("{locale = \"xx\"}");
  // `check_params` is not called here, so it is `default_params` itself that rejects `xx`; it has
  // to look at a locale that is already set, not just at a missing one.
  main_utils::default_params(p, VH_GAME, VH_TARGET, VH_PLATFORM, std::string("es"));
  EXPECT_EQ(p["locale"], Value("es"));
}

TEST_F(StartupParams, UnusableValuesAreDroppedForTheDefaultsWithAWarning) {
  LogCapture log;
  Value p =
      start("{width = -5, height = \"tall\", msaa = 3.5, fullscreen = \"yes\", volume_music = 7}",
            {"-log_level", "9"});
  // The saved values are unusable in different ways: negative, text, a fraction, the wrong type,
  // out of range. They are dropped before the defaults run, so what stands here is the same as for
  // an empty record.
  EXPECT_EQ(p["width"], Value(1024));
  EXPECT_EQ(p["height"], Value(768));
  EXPECT_EQ(p["msaa"], Value(0));
  EXPECT_EQ(p["fullscreen"], Value(true));
  EXPECT_EQ(p["volume_music"], Value(0.5));
  EXPECT_TRUE(p["log_level"].is_nil());
  EXPECT_TRUE(log.has("width -5 is not a whole number"));
  EXPECT_TRUE(log.has("log_level"));
  // Numbers given as text become numbers.
  p = start("{}", {"-msaa", "4", "-log_level", "3"});
  EXPECT_EQ(p["msaa"], Value(4));
  EXPECT_EQ(p["log_level"], Value(3));
}

// The battle options, as a careless user types them: what is out of range is dropped with a
// warning, so the battle plays (and the slot records) the fallback, never the number typed.
TEST_F(StartupParams, BattleOptionsOutOfRangeFallBackWithAWarning) {
  struct Case {
    std::vector<std::string> args;
    // These stay nil through `default_params` too: the fallback named in the warning is not
    // written into the record.
    Value level, mode, diff;  // nil: dropped, the director's default stands
    std::vector<std::string> warnings;
  };
  const Value nil;
  // `nan`, `inf` and `1e300` can be read as floating-point numbers but have no int value, so range
  // and wholeness must be settled before any conversion. Both ends of the level range are tried: 0
  // and 100 are dropped, 1 and 98 kept.
  const std::vector<Case> cases = {
      {{"-level", "5", "-mode", "99", "-diff", "99"},
       Value(5),
       nil,
       nil,
       {"mode 99 is not a whole number from 1 to 4; using campaign (1)",
        "diff 99 is not a whole number from 1 to 3; using normal (2)"}},
      {{"-level", "-7"}, nil, nil, nil, {"level -7 is not a whole number from 1 to 99"}},
      {{"-level", "nan"}, nil, nil, nil, {"level nan is not a whole number"}},
      {{"-level", "1e300"}, nil, nil, nil, {"level 1e300 is not a whole number"}},
      {{"-level", "0"}, nil, nil, nil, {"level 0 is not a whole number"}},
      {{"-level", "100"}, nil, nil, nil, {"level 100 is not a whole number"}},
      {{"-level", "3.5", "-mode", "2.5"}, nil, nil, nil, {"level 3.5", "mode 2.5"}},
      {{"-level", "x", "-diff", "inf"}, nil, nil, nil, {"level x", "diff inf"}},
      {{"-level", "98", "-mode", "4", "-diff", "1"}, Value(98), Value(4), Value(1), {}},
      {{"-level", "1", "-mode", "0", "-diff", "-2"}, Value(1), nil, nil, {"mode 0", "diff -2"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    LogCapture log;
    Value p = start("{}", c.args);
    EXPECT_EQ(p["level"], c.level) << shown;
    EXPECT_EQ(p["mode"], c.mode) << shown;
    EXPECT_EQ(p["diff"], c.diff) << shown;
    for (const std::string& w : c.warnings) EXPECT_TRUE(log.has(w)) << shown << ": " << w;
    if (c.warnings.empty()) {
      // gtest evaluates the streamed message only when the expectation fails, and then there is at
      // least one line, so `lines[0]` exists whenever it is read. The row requires that the whole
      // of `start` logs nothing from warning level up.
      EXPECT_TRUE(log.lines.empty()) << shown << ": " << log.lines[0];
    }
  }
}

TEST_F(StartupParams, LevelOrScreenSkipTheSettingsDialog) {
  for (const char* opt : {"-level", "-screen"}) {
    Value p = table("{}");
    main_utils::parse_args({opt, "3"}, p);
    // The defaults step is left out because the phone's sets `skip_settings_dialog` by itself;
    // with a desktop target and no defaults, a true value can come only from the option given.
    main_utils::apply_params(p, VH_GAME, "desktop", "desktop");
    EXPECT_EQ(p["skip_settings_dialog"], Value(true)) << opt;
  }
}

TEST_F(StartupParams, OtherTargetsDefaults) {
  Value d = table("{}");
  // Target and platform are passed in, so one phone build can check the choices for the others;
  // the build's own constants would reach just the phone's.
  main_utils::default_params(d, VH_GAME, "desktop", "desktop");
  EXPECT_EQ(d["fps"], Value(60));
  EXPECT_EQ(d["vsync"], Value(false));
  EXPECT_EQ(d["texture_size"], Value("fullhd"));
  EXPECT_TRUE(d["fullscreen"].is_nil());
  EXPECT_TRUE(d["skip_settings_dialog"].is_nil());
  EXPECT_EQ(d["pause_on_switch"], Value(false));
  Value saved = table("{fps = 144}");
  main_utils::default_params(saved, VH_GAME, "desktop", "desktop");
  EXPECT_EQ(saved["fps"], Value(144));  // not forced on the desktop
  Value c = table("{fps = 60}");
  main_utils::default_params(c, VH_GAME, "console", "xbox");
  EXPECT_EQ(c["fps"], Value(30));
  EXPECT_EQ(c["width"], Value(1920));
  EXPECT_EQ(c["nojit"], Value(true));
  Value t = table("{}");
  main_utils::default_params(t, VH_GAME, "tablet", "ios");
  EXPECT_EQ(t["texture_size"], Value("ipadhd"));
  EXPECT_EQ(t["fullscreen"], Value(false));
  EXPECT_EQ(t["highdpi"], Value(true));
}

TEST_F(StartupParams, TextBlocks) {
  std::string v = main_utils::get_version_info(version);
  EXPECT_EQ(
      v.rfind("\n-- VERSION INFO -- \nidentity  : vexhold_farmarch\ntitle     : Vexhold Farmarch\n",
              0),
      0u)
      << v;
  EXPECT_NE(v.find("string    : vh2-phone-6.3.02\n"), std::string::npos);
  EXPECT_EQ(main_utils::get_graphics_features().rfind("\n-- GRAPHICS FEATURES -- \n", 0), 0u);
  // The nested `wpos` is there for the dump: its second text, "2", is found at the end only if
  // inner tables are opened.
  Value params = table("{width = 3, wpos = {\"1\", \"2\"}}");
  std::string d = main_utils::get_debug_info(params);
  EXPECT_NE(d.find("------------------- DEBUG IS ON -----------------------"), std::string::npos);
  EXPECT_NE(d.find("VH_GAME-VH_TARGET VH_PLATFORM: vh2-phone android\n"), std::string::npos);
  for (const char* line : {"source base dir: ", "working dir    : ", "real dir       : ",
                           "save dir       : ", "user dir       : "}) {
    EXPECT_NE(d.find(std::string("\n") + line), std::string::npos) << line;
  }
  // Both module search lists, the framework's trying the plain name first.
  std::string list;
  for (const std::string& p : main_utils::module_search_path())
    list += (list.empty() ? "" : ";") + p;
  EXPECT_NE(d.find("\nmodule path    : " + list + "\n"), std::string::npos) << d;
  EXPECT_NE(d.find("\nloader path    : ?.tbl;?/init.tbl;" + list + "\n"), std::string::npos) << d;
  // The full dump of the parameters, nested tables opened.
  EXPECT_NE(d.find("-- STARTING PARAMS \n" + zcore::getfulldump(params)), std::string::npos) << d;
  EXPECT_NE(d.find("['wpos']"), std::string::npos) << d;
  EXPECT_NE(d.find("  ->  2"), std::string::npos) << d;
}

TEST_F(StartupParams, ModulesAreSearchedInTheGameThenTheFamilyThenTheAssets) {
  // The order decides which file is found first when a module exists in several places: the game's
  // own target before the game, then the shared folders, the libraries and last the assets.
  EXPECT_EQ(main_utils::module_search_path(),
            (std::vector<std::string>{
                VH_PATH_ROOT + "?.tbl", VH_PATH_GAME_TARGET + "/?.tbl", VH_PATH_GAME + "/?.tbl",
                VH_PATH_ALL_TARGET + "/?.tbl", VH_PATH_ALL + "/?.tbl", VH_PATH_ROOT + "lib/?.tbl",
                VH_PATH_ROOT + "lib/?/init.tbl", VH_PATH_ASSETS_GAME_TARGET + "/?.tbl",
                VH_PATH_ASSETS_ALL_TARGET + "/?.tbl"}));
  // The expected list above is built from the path constants themselves, so a wrong constant could
  // pass there. Two entries are therefore spelled out as plain text; their indices 1 and 7 depend
  // on the order of the list.
  EXPECT_EQ(main_utils::module_search_path()[1], "vh2-phone/?.tbl");
  EXPECT_EQ(main_utils::module_search_path()[7], "_assets/vh2-phone/?.tbl");
}

TEST_F(StartupParams, LogFilePathIsRelativeToTheSaveDirectoryUnlessAbsolute) {
  EXPECT_EQ(main_utils::log_file_path(table("{}")), "");
  EXPECT_EQ(main_utils::log_file_path(table("{log_file = \"/tmp/x.log\"}")), "/tmp/x.log");
  std::string rel = main_utils::log_file_path(table("{log_file = \"logs.txt\"}"));
  // The save directory depends on the machine, so only the last 9 characters are compared, the
  // length of "/logs.txt"; the slash shows that the name was joined on as a path.
  EXPECT_EQ(rel.substr(rel.size() - 9), "/logs.txt");
}

}  // namespace
