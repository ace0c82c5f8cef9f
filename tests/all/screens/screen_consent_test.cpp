// The consent form: the keypad's rules as a table of edge cases, the birth years' range at a
// fixed date, and the screen on a GL window tapped as a player taps it (the modal keypad,
// Continue refused until a birth year is entered, then disabled after the one outcome).
#include "all/screens/screen_consent.h"

#include <gtest/gtest.h>

#include "all-phone/hud/game_gui.h"
#include "all/director.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "constants.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_window.h"
#include "tests/all/services/link_cases.h"
#include "tests/support/gl_window.h"
#include "tests/support/screen_atlases.h"

namespace {

namespace zui = zframe::zui;
using screen_consent::Entry;
using zcore::Point;
using zcore::Value;

// Keys typed on a fresh entry: 'x' is Delete, 'k' is OK (the value it takes, or its shake).
struct KeypadCase {
  const char* what;
  Entry start;
  const char* keys;
  const char* text;          // the text after the keys
  int shakes;                // keys refused
  std::optional<int> value;  // the value OK takes, nullopt when it shakes
};

Entry month_of(const char* m) {
  return {m, m, std::pair{1, 12}};
}
Entry year_of(const char* y) {
  return {y, y, screen_consent::year_range(2026)};
}

TEST(ConsentKeypad, EdgeCases) {
  const KeypadCase cases[] = {
      {"month 0", month_of("05"), "0k", "0", 0, std::nullopt},
      {"month 00", month_of("05"), "00k", "00", 0, std::nullopt},
      {"month 13", month_of("05"), "13k", "13", 0, std::nullopt},
      {"month 1", month_of("05"), "1k", "1", 0, 1},
      {"month 01", month_of("05"), "01k", "01", 0, 1},
      {"a third month digit", month_of("05"), "121", "12", 1, 12},
      {"a fifth year digit", year_of("2026"), "19801", "1980", 1, 1980},
      {"delete on the untouched label", month_of("05"), "x", "05", 1, 5},
      {"deleting the only digit shows the placeholder", month_of("05"), "3x", "05", 0, 5},
      {"delete shortens", year_of("2026"), "198x", "19", 0, std::nullopt},
      {"the placeholder's digits typed are a full entry", month_of("05"), "057", "05", 1, 5},
      {"the placeholder's digits typed: delete shortens", month_of("05"), "05x", "0", 0,
       std::nullopt},
      {"the untouched current year is above the range", year_of("2026"), "", "2026", 0,
       std::nullopt},
      {"last year passes", year_of("2026"), "2025", "2025", 0, 2025},
      {"150 years back passes", year_of("2026"), "1876", "1876", 0, 1876},
      {"151 years back shakes", year_of("2026"), "1875", "1875", 0, std::nullopt},
      {"the template's placeholder is no number",
       {"MM", "MM", std::pair{1, 12}},
       "",
       "MM",
       0,
       std::nullopt},
  };
  for (const KeypadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Entry e = c.start;
    int shakes = 0;
    for (const char* k = c.keys; *k; ++k) {
      if (*k == 'k') continue;
      bool ok =
          *k == 'x' ? screen_consent::press_delete(e) : screen_consent::press_digit(e, *k - '0');
      shakes += !ok;
    }
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(shakes, c.shakes);
    EXPECT_EQ(screen_consent::valid_value(e), c.value);
  }
  // Typed digits are a value, the placeholder alone a hint, even with the same digits.
  Entry e = month_of("05");
  EXPECT_FALSE(screen_consent::entered(e));
  screen_consent::press_digit(e, 0);
  screen_consent::press_digit(e, 5);
  EXPECT_TRUE(screen_consent::entered(e)) << e.text;
  screen_consent::press_delete(e);
  screen_consent::press_delete(e);
  EXPECT_FALSE(screen_consent::entered(e)) << "back to the hint";
  EXPECT_EQ(screen_consent::year_range(2026), (std::pair{1876, 2025}));
  EXPECT_EQ(screen_consent::valid_value({"9999", "0000", std::nullopt}), 9999) << "no range";
}

class ConsentScreen : public test_support::WithScreen<screen_consent::ScreenConsent> {
 protected:
  void SetUp() override {
    WithScreen::SetUp();
    if (IsSkipped()) return;
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    screen.today = [] { return std::pair{5, 2026}; };
    screen.init(1136, 640, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  void TearDown() override {
    screen.destroy();
    sound_db.reset();
  }
  zui::ZView* v(const std::string& id) { return screen.view(id); }
  bool shown(const std::string& id) { return v(id) && !v(id)->hidden; }
  std::string text(const std::string& id) {
    auto* l = dynamic_cast<zui::ZLabel*>(v(id));
    return l ? l->text : "<none>";
  }
  void frames(double s) {
    for (double t = 0; t < s - 1e-9; t += 1.0 / 30) screen.update(1.0 / 30);
  }
  void tap_at(Point u) {
    zui::ZWindow* w = v("bg_view")->get_window();
    const Point px{u.x * w->scale.x + w->origin.x, u.y * w->scale.y + w->origin.y};
    for (auto type : {platform::EventType::mousepressed, platform::EventType::mousereleased}) {
      platform::Event e;
      e.type = type;
      e.x = px.x;
      e.y = px.y;
      e.button = 1;
      screen.on_input(e);
      frames(1.0 / 30);
    }
  }
  void tap(const std::string& id) {
    zui::ZView* view = v(id);
    ASSERT_TRUE(view) << id;
    tap_at(game_gui::GameGui::to_window(*view, {view->size.x / 2, view->size.y / 2}));
  }
  void type(const char* keys) {
    for (const char* k = keys; *k; ++k)
      tap(*k == 'x' ? "pp_kp_x" : *k == 'k' ? "pp_kp_ok" : std::string("pp_kp_") + *k);
  }

  screen_consent::ScreenConsent screen;
  std::vector<ScreenSwitch> outcomes;
};

TEST_F(ConsentScreen, ABirthDateMustBeEnteredThenContinueHandsTheAgeOnce) {
  // The current month and year are a dimmed hint, not a value.
  EXPECT_EQ(text("pp_age_month_button"), "05");
  EXPECT_EQ(text("pp_age_year_button"), "2026");
  EXPECT_LT(v("pp_age_month_button")->alpha, 0.6);
  EXPECT_LT(v("pp_age_year_button")->alpha, 0.6);
  EXPECT_EQ(text("pp_consent_welcome"), "WELCOME!");
  EXPECT_TRUE(shown("pp_age_ask"));
  EXPECT_FALSE(shown("pp_age_missing"));
  // Continue at once: both fields shake and the question's place says what is missing.
  tap("pp_confirm_button");
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(screen.shakes, (std::vector<std::string>{"pp_age_month_button", "pp_age_year_button"}));
  EXPECT_FALSE(shown("pp_age_ask"));
  EXPECT_TRUE(shown("pp_age_missing"));
  EXPECT_EQ(text("pp_age_missing"), "Tap the month and the year to enter your birth date.");
  // The month of the hint, typed, is a value.
  tap("pp_age_month");
  type("05k");
  EXPECT_EQ(text("pp_age_month_button"), "05");
  EXPECT_EQ(v("pp_age_month_button")->alpha, 1);
  tap("pp_confirm_button");
  EXPECT_EQ(text("pp_age_missing"), "Tap the year to enter the year of your birth.");
  EXPECT_EQ(screen.shakes.back(), "pp_age_year_button");
  EXPECT_GT(v("pp_age_year_button")->pos.x, 0.5) << "thrown to the right, on its way back";
  frames(0.6);
  EXPECT_NEAR(v("pp_age_year_button")->pos.x, 0, 1e-9);
  // The keypad is modal: taps on the veil around it do nothing; only a valid OK closes it.
  tap("pp_age_year");
  ASSERT_TRUE(shown("pp_keypad_view"));
  EXPECT_EQ(text("pp_kp_label"), "2026");
  tap_at({10, 10});
  tap_at({screen.sw - 10, 300});
  EXPECT_TRUE(shown("pp_keypad_view"));
  type("19k");
  EXPECT_TRUE(shown("pp_keypad_view")) << "19 is no year of birth";
  type("88k");
  EXPECT_FALSE(shown("pp_keypad_view"));
  EXPECT_FALSE(shown("pp_keypad_overlay"));
  EXPECT_EQ(text("pp_age_year_button"), "1988");
  // Reopened, the keypad starts from the field's value, which is full: digits shake.
  tap("pp_age_year");
  EXPECT_EQ(text("pp_kp_label"), "1988");
  type("7");
  EXPECT_EQ(text("pp_kp_label"), "1988");
  type("xx87k");
  EXPECT_EQ(text("pp_age_year_button"), "1987");
  tap("pp_confirm_button");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].prevent_loading);
  ASSERT_TRUE(outcomes[0].get<ConsentAnswer>());
  EXPECT_FALSE(outcomes[0].get<ConsentAnswer>()->simple);
  EXPECT_EQ(outcomes[0].get<ConsentAnswer>()->birth_month, 5);
  EXPECT_EQ(outcomes[0].get<ConsentAnswer>()->birth_year, 1987);
  EXPECT_TRUE(v("pp_confirm_button")->is_disabled());
  tap("pp_confirm_button");
  EXPECT_EQ(outcomes.size(), 1u) << "a second tap does nothing";
}

// The two links open the remote configuration's addresses for this app, and only web ones.
TEST_F(ConsentScreen, TheLinksOpenTheRemoteAddressesAndOnlyWebOnes) {
  rc.init();
  {
    link_test::LinkAddresses links;
    const Value pp = rc.url("url_privacy_policy"), tos = rc.url("url_terms_of_service");
    ASSERT_TRUE(pp.is_string() && tos.is_string());
    EXPECT_NE(pp, tos);
    links.address = Value();
    services::Scoped<services::RemoteConfig> real(rc);
    tap("pp_link_button");
    tap("tos_link_button");
    EXPECT_EQ(links.opened, (std::vector<std::string>{pp.as_string(), tos.as_string()}));
  }
  link_test::LinkAddresses links;
  for (const char* button : {"pp_link_button", "tos_link_button"}) {
    SCOPED_TRACE(button);
    link_test::check_every_case(links, [&] { tap(button); });
  }
  rc.clear();
}

// The form's answer through the director, as the screen table places it: the consent is given
// with the typed age, the services that waited for it start, and the menu follows without the
// loading doors.
TEST_F(ConsentScreen, TheDirectorRecordsTheAgeAndStartsTheWaitingServices) {
  struct Recorder : services::Consent, services::PlatformServices, services::Marketing {
    std::vector<std::string> calls;
    void give_consent_with_age(int month, int year) override {
      calls.push_back("consent " + std::to_string(month) + "/" + std::to_string(year));
    }
    void init(bool only_essential) override {
      calls.push_back(only_essential ? "essential services" : "all services");
    }
    void init() override { calls.push_back("marketing"); }
  } recorder;
  services::Scoped<services::Consent> c(recorder);
  services::Scoped<services::PlatformServices> p(recorder);
  services::Scoped<services::Marketing> m(recorder);
  director::Director d;
  d.item_props = (*zcore::read_data_text(
      "return {consent = {type = 'screen', src = 'screen_consent', next = 'slots'},"
      " slots = {type = 'screen', src = 'screen_slots', show_loading = true}}",
      "screens"));
  screen.init(1136, 640, [&d](const ScreenSwitch& o) { d.item_done_callback("consent", o); });
  tap("pp_age_month");
  type("11k");
  tap("pp_age_year");
  type("1999k");
  tap("pp_confirm_button");
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"consent 11/1999", "all services", "marketing"}));
  EXPECT_EQ(d.next_item_name, std::optional<std::string>("slots"));
  EXPECT_TRUE(d.next_item_prevent_loading);
}

}  // namespace
