// The simple consent screen on a GL window: the edition's texts over the template's, the links
// through the publisher channel or remote configuration (web addresses only), Continue once,
// and Continue handing the acceptance once.
#include "all/screens/screen_consent_simple.h"
#include "all/services/services.h"

#include <gtest/gtest.h>

#include "all-phone/hud/game_gui.h"
#include "all/director.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/publisher_sdk_api.h"
#include "all/services/remote_config.h"
#include "all/services/remote_links.h"
#include "all/sound_db.h"
#include "lib/zframe/zui_window.h"
#include "platform/system.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/link_cases.h"
#include "tests/support/gl_window.h"
#include "tests/support/screen_atlases.h"

namespace {

namespace zui = zframe::zui;
using screen_consent_simple::ScreenConsentSimple;
using zcore::Point;
using zcore::Value;

// Fixture that plays the screen from outside: open() builds it with a given record, tap() sends
// real mouse events through the window, and two lists gather the effects. The screen's callback
// fills outcomes, and the system's URL hook fills opened, so a test can tell leaving the screen
// from opening a link.
class ConsentSimple : public test_support::WithScreen<ScreenConsentSimple> {
 protected:
  // Links and other remote values are read through the installed remote configuration.
  services::Scoped<services::RemoteConfig> rc_installed_{rc};

  void SetUp() override {
    WithScreen::SetUp();
    // A skip raised in the base SetUp only returns from that call, so it is checked again here
    // before the assets are touched.
    if (IsSkipped()) return;
    rc.init();
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    remote_links::logger();  // exists before a test listens to it
    // The hook holds this fixture's address, so TearDown takes it out again before the fixture
    // dies.
    platform::system::set_open_url_hook([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no screen was ever built.
    if (screen) screen->destroy();
    platform::system::set_open_url_hook(nullptr);
    rc.clear();
    sound_db.reset();
  }
  // Can be called more than once in a test: the former screen is destroyed first, but outcomes and
  // opened keep what they have gathered. The record goes in before init, since tests read the
  // labels right after it without an update.
  void open(Value record) {
    if (screen) screen->destroy();
    screen = std::make_unique<ScreenConsentSimple>();
    screen->settings = [record] { return record; };
    screen->init(1136, 640, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  // A missing view and a view that is no label both give the marker text, since a dynamic_cast of
  // null is null. A comparison then fails with the id in its message instead of crashing.
  std::string text(const std::string& id) {
    auto* l = dynamic_cast<zui::ZLabel*>(screen->view(id));
    return l ? l->text : "<no label " + id + ">";
  }
  // Presses and releases at the view's centre. The centre is turned into window units, then into
  // pixels by the window's scale and origin: 100 units at scale 2 and origin 8 give pixel 208. A
  // missing view fails the test but returns only from this helper.
  void tap(const std::string& id) {
    zui::ZView* view = screen->view(id);
    ASSERT_TRUE(view) << id;
    const Point u = game_gui::GameGui::to_window(*view, {view->size.x / 2, view->size.y / 2});
    zui::ZWindow* w = view->get_window();
    const Point px{u.x * w->scale.x + w->origin.x, u.y * w->scale.y + w->origin.y};
    for (auto type : {platform::EventType::mousepressed, platform::EventType::mousereleased}) {
      platform::Event e;
      e.type = type;
      e.x = px.x;
      e.y = px.y;
      e.button = 1;
      screen->on_input(e);
      // A frame follows the press and another the release, so one tap moves the screen's time on
      // by 2/30 s.
      screen->update(1.0 / 30);
    }
  }

  std::unique_ptr<ScreenConsentSimple> screen;
  std::vector<ScreenSwitch> outcomes;
  std::vector<std::string> opened;
};

TEST_F(ConsentSimple, TheEditionsKeysReplaceTheTemplatesTexts) {
  open(Value::map({{"template", "screen_consent_simple"}}));
  ASSERT_TRUE(screen->view("pp_consent_view"));
  EXPECT_DOUBLE_EQ(screen->view("pp_consent_view")->pos.x, screen->sw / 2);
  EXPECT_DOUBLE_EQ(screen->view("bg_view")->pos.x, screen->sw / 2);
  EXPECT_EQ(text("pp_consent_welcome"), "WELCOME!");
  // The template's own texts are kept as copies, because the next open() destroys the screen they
  // come from.
  const std::string own_message = text("pp_consent_msg");
  const std::string own_link = text("pp_link_button");
  EXPECT_EQ(own_message, i18n::_("PRIVACY_POLICY_CONSENT_SHORT"));
  open(Value::map({{"template", "screen_consent_simple"},
                   {"consent_key", "CLOUD_SAVE_DISABLE_EXTRA"},
                   {"pp_key", "CLOUD_SAVE_ON"},
                   {"tos_key", "CLOUD_SAVE_OFF"}}));
  EXPECT_EQ(text("pp_consent_msg"), i18n::_("CLOUD_SAVE_DISABLE_EXTRA"));
  EXPECT_EQ(text("pp_link_button"), i18n::_("CLOUD_SAVE_ON"));
  EXPECT_EQ(text("tos_link_button"), i18n::_("CLOUD_SAVE_OFF"));
  // Without this the test would also pass if the template's link already had the text of the
  // replacing key.
  EXPECT_NE(text("pp_link_button"), own_link);
}

TEST_F(ConsentSimple, TheLinksOpenRemoteAddressesOnTheWebOnly) {
  rc.set("url_privacy_policy", Value::map({{"default", "https://example.com/pp"}}));
  // An address that is set but is not a web one, so the refusal comes from its scheme and not from
  // a missing value.
  rc.set("url_terms_of_service", Value::map({{"default", "ftp://example.com/tos"}}));
  open(Value::table());
  LogCapture log({"remote_links"});
  tap("pp_link_button");
  tap("tos_link_button");
  // Comparing the whole list also proves that the second tap opened nothing.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/pp"});
  EXPECT_TRUE(log.has("url_terms_of_service link is not an http or https address"));
  EXPECT_TRUE(outcomes.empty());
}

// Every case of address through both links: web ones open, the rest are refused.
TEST_F(ConsentSimple, EveryKindOfAddressOpensOnlyOnTheWeb) {
  open(Value::table());
  link_test::LinkAddresses links;
  for (const char* button : {"pp_link_button", "tos_link_button"}) {
    SCOPED_TRACE(button);
    // The tap is handed in as a callback, so both buttons go through the same cases.
    link_test::check_every_case(links, [&] { tap(button); });
  }
  EXPECT_TRUE(outcomes.empty());
}

// A publisher channel with addresses of its own.
class Channel final : public platform_services::ChannelApi {
 public:
  bool has_more_games() override { return false; }
  std::string get_more_games_i18n_key() override { return {}; }
  void show_more_games() override {}
  std::optional<int> quit_game() override { return std::nullopt; }
  bool should_hide_quit_prompt() override { return false; }
  std::optional<std::string> get_pp_url() override { return "https://publisher.example.com/pp"; }
  std::optional<std::string> get_tos_url() override { return "https://publisher.example.com/tos"; }
  // Kept in the channel's own list, apart from the fixture's, to show which way a link went. An
  // absent address is recorded as an empty string, so such a call still counts.
  void open_url(const std::optional<std::string>& url) override {
    opened.push_back(url.value_or(""));
  }
  std::vector<std::string> opened;
};

TEST_F(ConsentSimple, WithAChannelTheLinksAreTheChannels) {
  // A remote address is set as well, so the test shows that the channel's address wins over it.
  rc.set("url_privacy_policy", Value::map({{"default", "https://example.com/pp"}}));
  Channel ch;
  if (screen) screen->destroy();
  // Built by hand instead of through open(), which calls init before a test could put the channel
  // in.
  screen = std::make_unique<ScreenConsentSimple>();
  screen->settings = [] { return Value::table(); };
  screen->channel = [&ch]() -> platform_services::ChannelApi* { return &ch; };
  screen->init(1136, 640, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  tap("pp_link_button");
  tap("tos_link_button");
  EXPECT_EQ(ch.opened, (std::vector<std::string>{"https://publisher.example.com/pp",
                                                 "https://publisher.example.com/tos"}));
  EXPECT_TRUE(opened.empty()) << "nothing through the framework";
}

// The director stores the acceptance and the skip check then passes the screen over (the
// screen registry's test); here the screen hands it once.
TEST_F(ConsentSimple, ContinueHandsTheAcceptanceOnce) {
  open(Value::table());
  tap("pp_confirm_button");
  tap("pp_confirm_button");
  // An assertion that stops the test, since the lines below index the first outcome.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].prevent_loading);
  ASSERT_TRUE(outcomes[0].get<ConsentAnswer>());
  EXPECT_TRUE(outcomes[0].get<ConsentAnswer>()->simple);
  EXPECT_TRUE(screen->view("pp_confirm_button")->is_disabled());
  // The refused second tap must not ask for the click sound either; if it did, the count would be
  // 2.
  EXPECT_EQ(std::count_if(sound_db.request_queue.begin(), sound_db.request_queue.end(),
                          [](const auto& r) { return r.id == "GUIButtonCommon"; }),
            1);
}

}  // namespace
