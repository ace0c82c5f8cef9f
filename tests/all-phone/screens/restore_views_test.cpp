// The main menu's save-restore panel against the loopback restore server: the token taken from
// the link and kept out of every log line, the request's address and headers, the five error
// codes, the answer that never comes, a newer link overruling an older one, and the slot choice
// on real slot files (a used slot replaced with its old file kept, an empty one saved, both
// with the sync flag; the delete question's buttons inert).
#include "all-phone/screens/restore_views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "all/signals.h"
#include "platform/signal.h"
#include "tests/all-phone/screens/menu_panels_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "version.h"

namespace {

namespace zui = zframe::zui;

namespace ps = platform_services;
using menu_test::MenuPanels;
using restore_views::RestoreView;
using zcore::Value;

constexpr const char* TOKEN = "s3cr3t-T0ken";
constexpr const char* GOOD = R"({"game": "vh2", "restore_gems": 120,
  "restore_levels": {"last_unlocked_index": 4, "difficulty": 2, "stars": 3},
  "restore_hero_levels": {"hero_alric": 3}, "restore_achievements": ["FIRST_BLOOD"]})";

// The server's answer for a path: a code, a body, after a delay.
HttpsFixture::Route answer(int code, std::string body, double delay = 0) {
  HttpsFixture::Route r;
  r.code = code;
  r.body = std::move(body);
  r.delay = delay;
  return r;
}

HttpsFixture::Route dropped() {
  HttpsFixture::Route r;
  r.drop = true;
  return r;
}

std::string link_with(const std::string& token) {
  return "https://links.example.com/restore?token=" + token;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RestorePanel : public MenuPanels {
 protected:
  void SetUp() override {
    MenuPanels::SetUp();
    if (IsSkipped()) return;
    start_services();
    open();
    frames(1);
    panel = screen->restore_view();
    ASSERT_TRUE(panel);
    saved_handle = signals::register_handler(SGN_SLOT_SAVED, [this](int idx, bool sync) {
      saved.push_back(std::to_string(idx) + (sync ? " synced" : " local"));
    });
  }
  void TearDown() override {
    if (!IsSkipped()) signals::remove(saved_handle);
    MenuPanels::TearDown();
  }
  void serve(const std::string& token, HttpsFixture::Route r) {
    server.route("/restore/" + token, std::move(r));
  }
  // Shows the link and polls until the panel leaves its progress state.
  void restore(const std::string& link) {
    panel->show(link);
    poll_until([&] { return !shown("restore_in_progress"); });
  }
  bool error_state() { return shown("restore_error_label") && !shown("restore_slots"); }
  std::string label(const char* id) {
    auto* l = dynamic_cast<zui::ZLabel*>(v("restore_new_stats")->ci(id));
    return l ? l->text : "<none>";
  }
  std::filesystem::path file(const std::string& name) { return save_->path() / name; }

  RestoreView* panel = nullptr;
  std::vector<std::string> saved;
  signals::Handle saved_handle{};
};

TEST_F(RestorePanel, EachFailureShowsItsCodeAndLeavesTheSlotsAlone) {
  ASSERT_TRUE(storage.save_slot(storage.create_slot(2), 2));
  const std::string slot1 = read_file(file("slot_1.tbl"));
  const std::string slot2 = read_file(file("slot_2.tbl"));
  saved.clear();
  struct Case {
    const char* name;
    std::string link;
    std::optional<HttpsFixture::Route> route;
    bool no_body = false;
    int code;
  };
  const Case cases[] = {
      {"no token in the link", "https://links.example.com/challenge?acid=ACIDSECRET9", std::nullopt,
       false, restore_views::ERROR_RESTORE_INVALID_LINK},
      {"the request failed", link_with("drop"), dropped(), false,
       restore_views::ERROR_RESTORE_REQUEST_FAILED},
      {"no body", link_with("empty"), std::nullopt, true,
       restore_views::ERROR_RESTORE_REQUEST_DATA_EMPTY},
      {"not JSON", link_with("text"), answer(200, "<html>BODYSECRET8"), false,
       restore_views::ERROR_RESTORE_JSON_PARSE_FAILED},
      {"JSON but not a record", link_with("list"), answer(200, "[1, 2]"), false,
       restore_views::ERROR_RESTORE_DATA_STRUCTURE_INVALID},
      {"another game's record", link_with("other"), answer(200, R"({"game": "vh1"})"), false,
       restore_views::ERROR_RESTORE_DATA_STRUCTURE_INVALID},
      {"no game at all", link_with("nogame"), answer(404, R"({"error": "unknown token"})"), false,
       restore_views::ERROR_RESTORE_DATA_STRUCTURE_INVALID},
  };
  // The capture takes the error lines (the loggers that exist) and checks them below.
  restore_views::logger();
  LogCapture logs({"restore_views", "platform_services", "storage"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    const size_t requests_before = server.seen().size();
    auto& https = platform::phone_bridge::desktop().service(80)->outcomes;
    https.erase("createRequestHttps");
    if (c.route) serve(c.link.substr(c.link.rfind('=') + 1), *c.route);
    if (c.no_body) {
      platform::phone_bridge::Outcome o = platform::phone_bridge::Outcome::ending(0, 0);
      https["createRequestHttps"] = o;
    }
    restore(c.link);
    EXPECT_TRUE(error_state());
    EXPECT_TRUE(shown("restore_view")) << "the error stays until the player closes it";
    EXPECT_EQ(panel->error_code_text(), "ERROR CODE:" + std::to_string(c.code));
    if (c.code == restore_views::ERROR_RESTORE_INVALID_LINK) {
      EXPECT_EQ(server.seen().size(), requests_before) << "no request without a token";
    }
    EXPECT_EQ(read_file(file("slot_1.tbl")), slot1);
    EXPECT_FALSE(std::filesystem::exists(file("slot_3.tbl")));
    EXPECT_EQ(read_file(file("slot_2.tbl")), slot2);
    EXPECT_TRUE(saved.empty());
    // The log tells the failure, never the link's values or the body's text; a request that
    // got no answer is the network's outcome, a warning.
    EXPECT_EQ(logs.count("showing error code " + std::to_string(c.code)), 1u);
    EXPECT_EQ(logs.count("showing error code", "ERROR"),
              c.code == restore_views::ERROR_RESTORE_REQUEST_FAILED ? 0u : 1u);
    for (const std::string& line : logs.lines)
      for (const char* secret : {"ACIDSECRET9", "BODYSECRET8"})
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  platform::phone_bridge::desktop().service(80)->outcomes.erase("createRequestHttps");
  // The close cross hides the panel, with the button sound.
  sound_db.request_queue.clear();
  tap("restore_view_close_button");
  EXPECT_FALSE(shown("restore_view"));
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
}

TEST_F(RestorePanel, TheLastTokenOfTheLinkGoesEncodedIntoThePathWithTheHeaders) {
  test_log::FixtureGap gap({"format.ERROR", "storage.ERROR"});
  serve("last", answer(500, GOOD));
  restore("https://links.example.com/restore?token=first/restore?token=last");
  const std::vector<HttpsFixture::Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/restore/last");
  EXPECT_EQ(seen[0].headers.at("accept"), "application/text");
  EXPECT_EQ(seen[0].headers.at("qn-bundleid"), std::string(version.bundle_id));
  EXPECT_EQ(seen[0].headers.at("qn_bundle"), std::string(version.bundle_id));
  EXPECT_EQ(seen[0].headers.at("qn_appversion"), std::string(version.string_short));
  EXPECT_TRUE(shown("restore_slots")) << "the HTTP code is not examined";

  // A token cannot change the host or the path: it is one encoded path segment.
  EXPECT_EQ(restore_views::request_url("../../admin?x=1#y"),
            server.url("/restore/..%2F..%2Fadmin%3Fx%3D1%23y"));
  // A link that ends right after the marker asks for the bare path.
  EXPECT_EQ(restore_views::extract_token(link_with(""), restore_views::token_pattern()),
            std::optional<std::string>(""));
  EXPECT_EQ(restore_views::request_url(""), server.url("/restore/"));
  // A format that format_url refuses falls back to the default one.
  const std::string fallback =
      *zcore::format_url(rc.v_defaults()["restore_url_fmt"].as_string(), "abc");
  for (const char* bad : {"https://evil.example.com/%s/%s", "https://evil.example.com/", "%d"}) {
    SCOPED_TRACE(bad);
    rc.set("restore_url_fmt", bad);
    EXPECT_EQ(restore_views::request_url("abc"), fallback);
  }
}

TEST_F(RestorePanel, NoLogLineHoldsTheToken) {
  restore_views::logger();  // exists before the test listens to it, whatever ran before
  LogCapture logs({"restore_views", "platform_services", "phone_bridge", "storage"});
  serve(TOKEN, answer(200, "not json"));
  restore(link_with(TOKEN));
  ASSERT_EQ(panel->error_code_text(), "ERROR CODE:3");
  // An answer that never comes: dropped after 30 s without a callback, the progress stays.
  serve(std::string(TOKEN) + "slow", answer(200, GOOD, 4));
  panel->show(link_with(std::string(TOKEN) + "slow"));
  for (const std::string& line : ps::registry().describe()) logs.lines.push_back(line);
  const double sent = clock;
  poll_until([&] { return logs.has("timed out"); }, 3);
  ASSERT_EQ(logs.count("timed out (30)"), 1u) << "the request is dropped once, after its 30 s";
  EXPECT_GE(clock - sent, 30);
  EXPECT_LE(clock - sent, 32);
  // The dropped request's answer, had it come, is no longer waited for.
  poll_until([] { return false; }, 0.3);
  EXPECT_EQ(logs.count("timed out"), 1u);
  EXPECT_TRUE(shown("restore_in_progress"));
  EXPECT_FALSE(shown("restore_error_label"));
  EXPECT_TRUE(shown("restore_view"));
  ASSERT_FALSE(logs.lines.empty());
  for (const std::string& line : logs.lines) EXPECT_EQ(line.find(TOKEN), std::string::npos) << line;
  tap("restore_view_close_button");
  EXPECT_FALSE(shown("restore_view"));
}

TEST_F(RestorePanel, ANewerLinkOverrulesTheRequestUnderWay) {
  test_log::FixtureGap gap({"storage.ERROR"});
  serve("older", answer(200, R"({"game": "vh2", "restore_gems": 1})", 0.6));
  serve("newer", answer(200, GOOD));
  panel->show(link_with("older"));
  const int older = panel->current_request();
  // Closed while it runs; a new link later.
  panel->hide();
  panel->show(link_with("newer"));
  EXPECT_NE(panel->current_request(), older);
  EXPECT_TRUE(shown("restore_in_progress")) << "the new request's own state";
  poll_until([&] { return shown("restore_slots"); });
  ASSERT_TRUE(shown("restore_slots"));
  EXPECT_EQ(panel->new_slot()["gems"], Value(120));
  // The older answer, had it come, changes nothing.
  poll_until([] { return false; }, 1.2);
  EXPECT_EQ(panel->new_slot()["gems"], Value(120));
  EXPECT_TRUE(shown("restore_slots"));
}

TEST_F(RestorePanel, TheChoiceReplacesAUsedSlotKeepingItsFileOrFillsAnEmptyOne) {
  test_log::FixtureGap gap({"storage.ERROR"});
  Value old = storage.create_slot(1);
  old.set("gems", 7);
  ASSERT_TRUE(storage.save_slot(old, 1));
  const std::string old_text = read_file(file("slot_1.tbl"));
  serve("good", answer(200, GOOD));
  restore(link_with("good"));
  ASSERT_TRUE(shown("restore_slots"));
  EXPECT_TRUE(shown("restore_pick_slot_label"));
  EXPECT_TRUE(shown("restore_new_stats"));
  const SlotStats stats = storage.get_slot_stats(panel->new_slot());
  EXPECT_GT(stats.progress, 0);
  EXPECT_EQ(label("l_stars"), std::to_string(int(stats.progress)) + "/110");
  EXPECT_EQ(label("l_heroic"), std::to_string(stats.heroic));
  EXPECT_EQ(label("l_iron"), std::to_string(stats.iron));
  auto* card1 = dynamic_cast<slot_card::SlotView*>(v("restore_slot_1"));
  auto* card2 = dynamic_cast<slot_card::SlotView*>(v("restore_slot_2"));
  ASSERT_TRUE(card1 && card2);
  EXPECT_TRUE(card1->face.used);
  EXPECT_FALSE(card2->face.used);
  // The delete question's buttons do nothing inside the panel.
  card1->show_delete_question();
  tap(card1->ci("button_slot_delete_yes"));
  EXPECT_EQ(read_file(file("slot_1.tbl")), old_text);
  card1->show();
  saved.clear();
  sound_db.request_queue.clear();
  tap(card1->ci("button_slot"));
  EXPECT_FALSE(shown("restore_view"));
  EXPECT_EQ(sounds("GUIButtonCommon"), 0) << "the choice plays no sound";
  EXPECT_EQ(saved, std::vector<std::string>{"1 synced"});
  EXPECT_EQ(read_file(file("slot_1.replaced-1.tbl")), old_text) << "the replaced slot is kept";
  EXPECT_EQ(storage.load_slot(1, true)["gems"], Value(120));
  EXPECT_TRUE(dynamic_cast<slot_card::SlotView*>(v("slot_1"))->face.used);

  // An empty slot only saves.
  restore(link_with("good"));
  saved.clear();
  tap(card2->ci("button_slot_new"));
  EXPECT_EQ(saved, std::vector<std::string>{"2 synced"});
  EXPECT_FALSE(std::filesystem::exists(file("slot_2.replaced-1.tbl")));
  EXPECT_EQ(storage.load_slot(2, true)["gems"], Value(120));
}

// A save folder whose slot writes fail at the last step, as on a full device.
class FailingWrites : public storage_io::DirectoryFileSystem {
 public:
  using DirectoryFileSystem::DirectoryFileSystem;
  bool rename(const std::string& from, const std::string& to, bool replace,
              std::string& message) override {
    if (to == "slot_1.tbl") {
      message = "no space left on device";
      return false;
    }
    return DirectoryFileSystem::rename(from, to, replace, message);
  }
};

TEST_F(RestorePanel, AFailedSaveLosesNothingAndKeepsThePanelOpen) {
  test_log::ExpectErrors expected(
      {"restore_views.ERROR", "storage.ERROR", "storage_io_generic.ERROR"});
  Value old = storage.create_slot(1);
  old.set("gems", 7);
  ASSERT_TRUE(storage.save_slot(old, 1));
  const std::string old_text = read_file(file("slot_1.tbl"));
  serve("good", answer(200, GOOD));
  restore(link_with("good"));
  ASSERT_TRUE(shown("restore_slots"));
  storage.init(std::make_shared<FailingWrites>(save_->path()));
  saved.clear();
  EXPECT_FALSE(panel->choose_slot(1));
  EXPECT_EQ(read_file(file("slot_1.tbl")), old_text) << "the slot holds what it held";
  EXPECT_TRUE(shown("restore_slots")) << "the player may pick another slot";
  EXPECT_TRUE(saved.empty());
}

}  // namespace
