// The main menu's options panel and language chooser on the menu itself: the toggles on real
// settings records, the links and the consent platform's options form, the underage layout,
// the chooser's grid, its question and the reload in the new language, and escape through the
// stacked panels.
#include "all-phone/screens/options_view.h"

#include <gtest/gtest.h>

#include "all-phone/screens/language_view.h"
#include "all/gg_button.h"
#include "all/i18n.h"
#include "all/services/platform_services_gump.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/shell.h"
#include "platform/system.h"
#include "tests/all-phone/screens/menu_panels_test_support.h"
#include "tests/all/services/link_cases.h"

namespace {

namespace zui = zframe::zui;

using menu_test::MenuPanels;
using zcore::Point;
using zcore::Value;

// The consent module's answer as the panel asks it, through the installed service.
struct AgeConsent : services::Consent {
  // Adult by default, so the tests that never set it get the full panel with its social buttons.
  // The field is read at the time of the question, so a test can change it between openings
  // without installing the service again.
  bool underage = false;
  bool is_underage() override { return underage; }
};

// Records the addresses the panel asks to open instead of passing them to the system. The menu
// itself, with its save folder and sound queue, comes from MenuPanels.
class Options : public MenuPanels {
 protected:
  void SetUp() override {
    MenuPanels::SetUp();
    platform::system::set_open_url_hook([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to go before the fixture does.
    platform::system::set_open_url_hook(nullptr);
    MenuPanels::TearDown();
    // The locale outlives a test. Without this reset, the test that switches to Russian would
    // leave "ru" for the next ones, which expect to start from "en".
    shell::main.set_locale("en");
  }
  // The menu opened and the options panel shown and settled.
  void open_options() {
    // The waits let the opening animations settle, so that the taps land on buttons at rest. Loops
    // call this once per row, and whatever the layout depends on, such as the player's age, must
    // be set before the call.
    open();
    frames(1.1);
    tap("button_options");
    frames(0.5);
    ASSERT_TRUE(shown("options_view"));
  }
  // Null when the view is missing or is not a toggle.
  gg::GGToggleButton* toggle(const char* id) { return dynamic_cast<gg::GGToggleButton*>(v(id)); }
  std::vector<std::string> opened;
  // Declared before installed_, which refers to it: members are destroyed in reverse order, so the
  // service is uninstalled while this object still exists.
  AgeConsent consent_;
  services::Scoped<services::Consent> installed_{consent_};
};

TEST_F(Options, TheTogglesReadTheSettingsRecordAndWriteOnOrOffBack) {
  struct Case {
    const char* name;
    Value settings;  // nil: no record
    bool music, fx;
  };
  const Case cases[] = {
      {"a half volume counts as on", Value::map({{"volume_music", 0.5}, {"volume_fx", 1}}), true,
       true},
      {"exactly 0 is off", Value::map({{"volume_music", 1}, {"volume_fx", 0}}), true, false},
      {"no record: both on", Value(), true, true},
      {"a record without volumes: both on", Value::map({{"locale", "en"}}), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the menu writes the record back, so each row starts by removing what the row before
    // left. Storage is then initialised again on the cleaned folder.
    std::filesystem::remove(save_->path() / "settings.tbl");
    storage.init(std::make_shared<storage_io::DirectoryFileSystem>(save_->path()));
    if (c.settings.is_table()) {
      ASSERT_TRUE(storage.save_settings(c.settings));
    }
    open();
    EXPECT_EQ(toggle("button_music")->value, c.music);
    EXPECT_EQ(toggle("button_sounds")->value, c.fx);
    // Nothing has been tapped yet: opening alone rounds the stored volumes to 1 or 0. In the first
    // row 0.5 reads as on, and the record then holds 1; in the row with no record, both volumes
    // are now stored as 1.
    const Value stored = storage.load_settings();
    EXPECT_EQ(stored["volume_music"], Value(c.music ? 1 : 0));
    EXPECT_EQ(stored["volume_fx"], Value(c.fx ? 1 : 0));
    EXPECT_DOUBLE_EQ(sound_db.group_gains["MUSIC"], c.music ? 1 : 0);
  }
  // A tap turns the music off: gain 0 and 0 stored, with the button sound.
  open_options();
  // Drops the sounds queued while opening the panel, so that the count below belongs to the music
  // tap alone.
  sound_db.request_queue.clear();
  tap("button_music");
  EXPECT_FALSE(toggle("button_music")->value);
  EXPECT_EQ(storage.load_settings()["volume_music"], Value(0));
  EXPECT_DOUBLE_EQ(sound_db.group_gains["MUSIC"], 0);
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
}

TEST_F(Options, ThePolicyButtonOpensTheConsentOptionsOnlyForAnAdultWhoNeedsThem) {
  start_services();
  ASSERT_TRUE(platform_services::running_cmp());
  struct Case {
    const char* name;
    bool underage;
    const char* consent_status;
    bool form;
  };
  const Case cases[] = {
      {"adult, consent required", false, "2", true},
      {"adult, consent status unknown", false, "0", true},
      {"consent not required", false, "1", false},
      {"underage", true, "2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    consent_.underage = c.underage;
    // The status is set before the panel opens; as the rows name them, "0" is unknown, "1" not
    // required and "2" required.
    platform::phone_bridge::desktop().service(4)->values["consent_status"] = c.consent_status;
    opened.clear();
    open_options();
    // Counts the consent form requests in the bridge's list. The loop does not empty that list, so
    // each row compares the count before and after its tap.
    auto forms = [] {
      int n = 0;
      for (const auto& [id, r] : platform::phone_bridge::desktop().requests())
        n += r.method == "createRequestShowConsentOptions";
      return n;
    };
    const int before = forms();
    tap("button_policy");
    EXPECT_EQ(forms() - before, c.form ? 1 : 0);
    // The tap has one result or the other: the form with no address opened, or the privacy
    // policy's address with no form.
    EXPECT_EQ(opened, c.form ? std::vector<std::string>{}
                             : std::vector<std::string>{rc.url("url_privacy_policy").as_string()});
  }
}

// The panel's links open through the one opener: web addresses only, whatever the remote
// configuration says.
TEST_F(Options, TheSocialLinksOpenOnlyWebAddresses) {
  link_test::LinkAddresses links;
  open_options();
  for (const char* button : {"button_facebook", "button_twitter"}) {
    SCOPED_TRACE(button);
    link_test::check_every_case(links, [&] {
      tap(button);
      frames(0.1);
    });
  }
  EXPECT_TRUE(shown("options_view"));
}

TEST_F(Options, AnUnderagePlayerHasNoSocialButtonsAndThePolicyInTheMiddle) {
  for (bool underage : {false, true}) {
    SCOPED_TRACE(underage);
    consent_.underage = underage;
    opened.clear();
    open_options();
    // For an underage player the buttons are absent from the view tree, not merely hidden.
    EXPECT_EQ(v("button_facebook") != nullptr, !underage);
    EXPECT_EQ(v("button_twitter") != nullptr, !underage);
    EXPECT_DOUBLE_EQ(v("button_policy")->pos.x, underage ? 225 : 337.5);
    if (!underage) {
      tap("button_facebook");
      tap("button_twitter");
      EXPECT_EQ(opened, (std::vector<std::string>{rc.url("url_facebook").as_string(),
                                                  rc.url("url_twitter").as_string()}));
    }
    // The close button hides the panel and the veil, without the button sound.
    sound_db.request_queue.clear();
    tap("options_close");
    frames(0.5);
    EXPECT_FALSE(shown("options_view"));
    EXPECT_FALSE(shown("overlay_view"));
    EXPECT_EQ(sounds("GUIButtonCommon"), 0);
  }
}

TEST_F(Options, TheChooserListsTheLocalesOnTheGridInTheirOwnNames) {
  open_options();
  // The entries exist as soon as the options panel is open, before the chooser has been shown.
  zui::ZView* container = v("languages_container");
  ASSERT_TRUE(container);
  const auto entries = container->child_views();
  // Must stop the test on a mismatch, since the loop indexes both lists together.
  ASSERT_EQ(entries.size(), i18n::supported_locales.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    const int i = int(k) + 1;
    const std::string locale(i18n::supported_locales[k]);
    SCOPED_TRACE(locale);
    EXPECT_EQ(entries[k]->props["locale"], Value(locale));
    EXPECT_EQ(dynamic_cast<zui::ZLabel*>(entries[k])->text, i18n::locale_names().at(locale));
    // Two columns filled row by row, with i counted from 1 and integer division giving the row.
    // For i = 5 the column is 0 and the row 2, so (116, 128); for i = 10 they are 1 and 4, so
    // (296, 208).
    EXPECT_EQ(entries[k]->pos, (Point{116 + 180.0 * ((i - 1) % 2), 48 + 40.0 * ((i - 1) / 2)}));
    // Anchored at its middle, so the grid point is the entry's centre whatever the length of the
    // name.
    EXPECT_EQ(entries[k]->anchor, (Point{entries[k]->size.x / 2, entries[k]->size.y / 2}));
  }
  // Written out to pin the order and spelling independently of the tables. These indices count
  // from 0, so entries[4] is the one entry_position calls 5.
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(entries[4])->text, "日本語");
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(entries[9])->text, "中文 (繁體)");
}

TEST_F(Options, PickingTheCurrentLocaleAgainClosesWithoutAQuestion) {
  open_options();
  tap("button_locale");
  frames(0.5);
  ASSERT_TRUE(shown("locale_view"));
  EXPECT_EQ(v("language_selector")->pos, language_view::entry_position(2));  // "en"
  // A pick only moves the selector. Done looks at the final pick, so going to Russian and back to
  // English counts as no change.
  tap("language_ru");
  EXPECT_EQ(v("language_selector")->pos, language_view::entry_position(8));
  tap("language_en");
  tap("button_language_done");
  frames(0.5);
  EXPECT_FALSE(shown("locale_change_confirm_view"));
  EXPECT_FALSE(shown("locale_view"));
  EXPECT_TRUE(shown("options_view")) << "the options panel stays beneath";
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(Options, EscapeClosesTheQuestionThenTheChooserThenTheOptionsThenAsksToQuit) {
  open_options();
  tap("button_locale");
  frames(0.5);
  tap("language_ja");
  tap("button_language_done");
  ASSERT_TRUE(shown("locale_change_confirm_view"));
  key("escape");
  EXPECT_FALSE(shown("locale_change_confirm_view"));
  EXPECT_TRUE(shown("locale_view"));
  // Escape withdraws only the question; the Japanese pick survives it, which is why Done can ask
  // again at once.
  EXPECT_EQ(v("language_selector")->pos, language_view::entry_position(5));
  // Done asks again.
  tap("button_language_done");
  EXPECT_TRUE(shown("locale_change_confirm_view"));
  // The first escape takes the question, the second the chooser beneath it.
  key("escape");
  key("escape");
  frames(0.5);
  EXPECT_FALSE(shown("locale_view"));
  EXPECT_TRUE(shown("options_view"));
  key("escape");
  frames(0.5);
  EXPECT_FALSE(shown("options_view"));
  // One escape closes one layer: the press that closed the options must not also raise the quit
  // question.
  EXPECT_FALSE(shown("quit_confirm_view"));
  key("escape");
  EXPECT_TRUE(shown("quit_confirm_view"));
  EXPECT_EQ(i18n::current_locale(), "en");
}

// Unlike escape, which returns to the chooser, both ways of declining close the chooser too and
// drop the pick.
TEST_F(Options, DecliningTheQuestionClosesTheChooserButKeepsTheOptions) {
  for (const char* button :
       {"locale_change_confirm_no_button", "locale_change_confirm_close_button"}) {
    SCOPED_TRACE(button);
    open_options();
    tap("button_locale");
    frames(0.5);
    tap("language_de");
    tap("button_language_done");
    tap(button);
    frames(0.5);
    EXPECT_FALSE(shown("locale_change_confirm_view"));
    EXPECT_FALSE(shown("locale_view"));
    EXPECT_TRUE(shown("options_view"));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(i18n::current_locale(), "en");
  }
}

TEST_F(Options, ConfirmingStoresTheLocaleSwitchesTheTablesAndReloadsTheMenu) {
  open_options();
  std::vector<std::string> switched;
  // Wraps the switch to observe its order, and still has to perform it, or the locale and the
  // reopened menu's texts below would stay English.
  screen->languages.set_locale = [&](const std::string& l) {
    // The record is written before the tables switch.
    EXPECT_EQ(storage.load_settings()["locale"], Value("ru"));
    switched.push_back(l);
    shell::main.set_locale(l);
  };
  tap("button_locale");
  frames(0.5);
  tap("language_ru");
  tap("button_language_done");
  tap("locale_change_confirm_yes_button");
  EXPECT_EQ(switched, std::vector<std::string>{"ru"});
  EXPECT_EQ(i18n::current_locale(), "ru");
  ASSERT_EQ(outcomes.size(), 1u);
  // The menu reloads by handing itself as the next screen, with the reload forced.
  EXPECT_EQ(outcomes[0].next, Screen::slots);
  EXPECT_TRUE(outcomes[0].force_reload);
  // The reloaded menu shows our Russian texts, and its locale atlas follows.
  open();
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(v("button_start")->child_views()[0])->text, "Играть");
  // The LOCALE part of an atlas name is replaced by the current locale, here "ru".
  EXPECT_EQ(director::replace_locale({"screens_common_LOCALE"}),
            std::vector<std::string>{"screens_common_ru"});
}

}  // namespace
