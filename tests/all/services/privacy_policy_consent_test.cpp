#include "all/services/privacy_policy_consent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "all/services/platform_services_http.h"
#include "all/storage.h"
#include "features_settings.h"
#include "features_table.h"
#include "lib/zcore/log.h"
#include "tests/all/log_capture.h"
#include "tests/all/scoped_time_zone.h"
#include "tests/all/services/http_test_support.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"
#include "version.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

constexpr const char* API_KEY = "dGVzdGtleXRlc3RrZXl0ZXN0a2V5dGVzdGtleXRlc3RrZXl0ZXN0a2V5";
constexpr const char* PATH = "/api/v1/privacy/consent";

// Consent against the loopback consent server, on a fresh save folder, in a fixed time zone and
// on a fake wall clock; the consent server's address and key are the settings of a test file.
class Consent : public HttpServiceTest {
 protected:
  void SetUp() override {
    HttpServiceTest::SetUp();
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("vh_consent_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    StorageConfig c = StorageConfig::defaults();
    c.now = [this] { return wall; };
    storage.init(std::make_shared<storage_test::FaultyFileSystem>(dir), c);
    std::ofstream(dir / "settings.tbl") << "return { consent_api_url = \"" << server.url("")
                                        << "\", consent_api_key = \"" << API_KEY << "\" }";
    build_settings::set_file((dir / "settings.tbl").string());
    ps::set_wall_clock([this] { return wall; });
    privacy_policy_consent.reset();
  }
  void TearDown() override {
    for (const char* kind : {"news", "push_noti"})
      features::get("platform_services")[kind].set("enabled", true);
    privacy_policy_consent.reset();
    ps::set_wall_clock(nullptr);
    build_settings::set_file("");
    std::filesystem::remove_all(dir);
    HttpServiceTest::TearDown();
  }
  // A run's start: the stored token loaded, the server asked and its answer handled.
  void start_run() {
    privacy_policy_consent.reset();
    const size_t asked = server.seen().size();
    privacy_policy_consent.init();
    if (server.seen().size() == asked && !http->get_pending_requests()->empty())
      poll_until([&] { return http->get_pending_requests()->empty(); });
  }
  Value stored() { return storage.load_global()["privacy_policy_token"]; }
  void store(Value token) { privacy_policy_consent.save_token(token); }
  void answer(int code, const std::string& body) {
    server.route(PATH, {code, "Content-Type:application/json", body});
  }

  ScopedTimeZone tz{"UTC"};
  std::filesystem::path dir;
  double wall = ps::date_to_time("2026-06-15T10:00");
};

TEST_F(Consent, FirstRunWithTheServerAsksAndKeepsTheServersToken) {
  answer(200, R"({"deviceId":"D1","age":16,"bundleId":"b","region":"eu"})");
  LogCapture log(PrivacyPolicyConsent::logger());
  LogCapture http_log(ps::logger());
  start_run();
  EXPECT_TRUE(privacy_policy_consent.should_ask_consent());
  EXPECT_FALSE(privacy_policy_consent.has_consent());
  EXPECT_TRUE(privacy_policy_consent.is_underage());
  ASSERT_EQ(server.seen().size(), 1u);
  const HttpsFixture::Seen req = server.seen()[0];
  EXPECT_EQ(req.path, PATH);
  EXPECT_EQ(req.headers.at("x-functions-key"), API_KEY);
  EXPECT_EQ(req.headers.at("accept"), "application/json");
  EXPECT_EQ(req.headers.at("qn-deviceid"), "NONE");
  EXPECT_EQ(req.headers.at("qn-bundleid"), std::string(version.bundle_id));

  privacy_policy_consent.give_consent_with_age(3, 2001);
  const Value t = stored();
  EXPECT_EQ(t["region"], Value("eu"));
  EXPECT_EQ(t["deviceId"], Value("D1"));
  EXPECT_EQ(t["birthdate"], Value("2001-03-01"));
  EXPECT_EQ(t["dateOfConsent"], Value("2026-06-15T10:00:00Z"));
  EXPECT_TRUE(privacy_policy_consent.has_consent());
  EXPECT_FALSE(privacy_policy_consent.is_underage());
  EXPECT_FALSE(privacy_policy_consent.should_ask_consent());
  // Of age: the news and push messages start with the other services.
  EXPECT_EQ(features::get("platform_services")["news"]["enabled"], Value(true));
  EXPECT_EQ(features::get("platform_services")["push_noti"]["enabled"], Value(true));
  for (const LogCapture* l : {&log, &http_log})
    for (const std::string& line : l->lines) {
      EXPECT_EQ(line.find(API_KEY), std::string::npos) << line;
      EXPECT_EQ(line.find("region"), std::string::npos) << line;
    }
}

TEST_F(Consent, WithoutTheServerTheTokenIsMadeOfflineAndConfirmedSilentlyLater) {
  test_log::FixtureGap gap({"platform_services.ERROR", "privacy_policy_consent.ERROR"});
  // No token from an answer that is not a 2xx, even one with a JSON object.
  struct Case {
    int code;
    const char* body;
  };
  // An object past the consent answer's bound is refused as it arrives.
  const std::string huge =
      R"({"deviceId":")" + std::string(PrivacyPolicyConsent::CONSENT_MAX_BYTES, 'x') + R"("})";
  for (const Case& c : {Case{500, R"({"error":"down"})"}, Case{404, ""}, Case{200, "[]"},
                        Case{200, "{"}, Case{200, ""}, Case{200, huge.c_str()}}) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(std::string(c.body).size()));
    answer(c.code, c.body);
    start_run();
    EXPECT_TRUE(privacy_policy_consent.should_ask_consent());
    EXPECT_EQ(privacy_policy_consent.token()["offline"], Value(true));
    EXPECT_TRUE(privacy_policy_consent.token()["error"].is_nil());
  }
  privacy_policy_consent.give_consent_with_age(3, 2001);
  Value t = stored();
  EXPECT_EQ(t["offline"], Value(true));
  EXPECT_EQ(t["deviceId"], Value("NONE"));
  EXPECT_EQ(t["age"], Value(16));
  EXPECT_EQ(t["birthdate"], Value("2001-03-01"));
  EXPECT_EQ(t["dateOfConsent"], Value("2026-06-15T10:00:00Z"));

  // The next run reaches the server: of age by its age of consent, confirmed without asking.
  answer(200, R"({"deviceId":"D2","age":18})");
  start_run();
  EXPECT_FALSE(privacy_policy_consent.should_ask_consent());
  t = stored();
  EXPECT_EQ(t["age"], Value(18));
  EXPECT_TRUE(t["offline"].is_nil());
  EXPECT_EQ(t["deviceId"], Value("NONE"));

  // And the run after that asks nobody.
  const size_t asked = server.seen().size();
  start_run();
  EXPECT_EQ(server.seen().size(), asked);
  EXPECT_TRUE(privacy_policy_consent.has_consent());
}

// A token missing its dates is reported by what it lacks, never by what it holds (the player's
// device and birth date).
TEST_F(Consent, ATokenWithoutItsDatesIsReportedWithoutItsContent) {
  test_log::FixtureGap gap({"privacy_policy_consent.ERROR"});
  LogCapture log(PrivacyPolicyConsent::logger());
  Value no_consent_date = Value::table();
  no_consent_date.set("deviceId", "DEVICE-SECRET-1");
  no_consent_date.set("birthdate", "1990-03-01");
  Value no_birth_date = Value::table();
  no_birth_date.set("deviceId", "DEVICE-SECRET-1");
  no_birth_date.set("dateOfConsent", "2024-01-01T00:00:00Z");
  EXPECT_GT(privacy_policy_consent.time_of_consent(no_consent_date), wall);
  EXPECT_GT(privacy_policy_consent.time_overage(no_birth_date), wall);
  EXPECT_EQ(log.count("the consent token has no dateOfConsent", "ERROR"), 1u);
  EXPECT_EQ(log.count("the consent token has no birthdate", "ERROR"), 1u);
  for (const std::string& line : log.lines) {
    EXPECT_EQ(line.find("DEVICE-SECRET-1"), std::string::npos) << line;
    EXPECT_EQ(line.find("1990"), std::string::npos) << line;
    EXPECT_EQ(line.find("2024"), std::string::npos) << line;
  }
}

TEST_F(Consent, APlayerComeOfAgeIsAskedAgainAndTheStoredTokenStays) {
  store(Value::map({{"deviceId", "NONE"},
                    {"age", 16},
                    {"birthdate", "2009-01-01"},
                    {"dateOfConsent", "2020-05-01T10:00:00Z"}}));
  answer(200, R"({"deviceId":"D3","age":16})");
  start_run();
  EXPECT_EQ(server.seen().size(), 1u);
  EXPECT_TRUE(privacy_policy_consent.should_ask_consent());
  EXPECT_EQ(privacy_policy_consent.token()["deviceId"], Value("D3"));
  EXPECT_EQ(stored()["dateOfConsent"], Value("2020-05-01T10:00:00Z"));
  EXPECT_EQ(stored()["deviceId"], Value("NONE"));
}

TEST_F(Consent, UnderageEndsSixteenTimes365DaysAfterTheBirthMonth) {
  // Consented underage, and not of age yet at the start: nothing to ask the server.
  wall = ps::date_to_time("2024-01-01");
  store(Value::map({{"age", 16}, {"birthdate", "2008-03-01"}, {"dateOfConsent", "2020-01-01"}}));
  start_run();
  EXPECT_TRUE(server.seen().empty());
  const double overage = privacy_policy_consent.time_overage(privacy_policy_consent.token());
  // Four 29 Februaries lie between: four days before the sixteenth birthday month.
  EXPECT_EQ(ps::time_to_date(overage), "2024-02-26T12:00:00Z");
  struct Case {
    double at;
    bool underage;
  };
  for (const Case& c : {Case{overage - 1, true}, Case{overage, false}, Case{overage + 1, false}}) {
    wall = c.at;
    EXPECT_EQ(privacy_policy_consent.is_underage(), c.underage);
    EXPECT_TRUE(privacy_policy_consent.can_show("cloudsave"));
    EXPECT_EQ(privacy_policy_consent.can_show("leaderboards"), !c.underage);
  }
}

TEST_F(Consent, AnUnderagePlayersNewsAndPushAreOffBeforeTheFullStart) {
  // A valid stored token, offline: the rule holds at once, before the server answers.
  store(Value::map({{"offline", true},
                    {"age", 16},
                    {"birthdate", "2015-03-01"},
                    {"dateOfConsent", "2025-01-01T10:00:00Z"}}));
  server.route(PATH, {200, "", "{}", 60});
  privacy_policy_consent.init();
  EXPECT_TRUE(privacy_policy_consent.has_consent());
  EXPECT_TRUE(privacy_policy_consent.is_underage());
  const Value& entries = features::get("platform_services");
  EXPECT_EQ(entries["news"]["enabled"], Value(false));
  EXPECT_EQ(entries["push_noti"]["enabled"], Value(false));
  EXPECT_EQ(entries["cmp"]["enabled"], Value(true));
}

TEST_F(Consent, TheTestTokensShowTheirCheckOnTheNextRun) {
  using Op = bool (PrivacyPolicyConsent::*)();
  const Op overage_now = &PrivacyPolicyConsent::test_overage_now;
  const Op new_age = &PrivacyPolicyConsent::test_was_overage_with_new_age_of_consent;
  struct Case {
    Op op;
    int code;
    const char* body;
    // The token stored by the operation.
    int age;
    bool offline;
    const char* consented;
    // The next run.
    bool asks;
    bool underage;
    int stored_age;
    bool stored_offline;
  };
  // Now is 2026-06-15T10:00Z: 20 years of 365 days back is 2006-06-20.
  const Case cases[] = {
      // Consented at 10, of age now: asked again, the stored token kept until then.
      {overage_now, 200, R"({"deviceId":"D4","age":16})", 16, false, "2016-06-17T10:00:00Z", true,
       true, 16, false},
      // Of age at consent by the server's 16: confirmed silently.
      {new_age, 200, R"({"deviceId":"D5","age":16})", 99, true, "2025-06-15T10:00:00Z", false,
       false, 16, false},
      // Not by the server's 21: the server's token, and the player is asked.
      {new_age, 200, R"({"deviceId":"D6","age":21})", 99, true, "2025-06-15T10:00:00Z", true, true,
       99, true},
      // No server: the offline token keeps working, underage by its own 99.
      {new_age, 500, "{}", 99, true, "2025-06-15T10:00:00Z", false, true, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    privacy_policy_consent.delete_token();
    answer(c.code, c.body);
    LogCapture log(PrivacyPolicyConsent::logger());
    if (!DEBUG) {
      // A release build refuses them and leaves the player's consent as it is.
      EXPECT_FALSE((privacy_policy_consent.*c.op)());
      EXPECT_EQ(log.count("for development builds only", "ERROR"), 1u);
      EXPECT_FALSE(stored().is_table() && stored()["birthdate"].is_string());
      continue;
    }
    ASSERT_TRUE((privacy_policy_consent.*c.op)());
    EXPECT_EQ(log.count("restart the game", "INFO"), 1u);
    Value t = stored();
    EXPECT_EQ(t["deviceId"], Value("NONE"));
    EXPECT_EQ(t["age"], Value(c.age));
    EXPECT_EQ(t["offline"].truthy(), c.offline);
    EXPECT_EQ(t["birthdate"], Value("2006-06-01"));
    EXPECT_EQ(t["dateOfConsent"], Value(c.consented));

    start_run();
    EXPECT_EQ(privacy_policy_consent.should_ask_consent(), c.asks);
    EXPECT_EQ(privacy_policy_consent.is_underage(), c.underage);
    t = stored();
    EXPECT_EQ(t["age"], Value(c.stored_age));
    EXPECT_EQ(t["offline"].truthy(), c.stored_offline);
    EXPECT_EQ(t["dateOfConsent"], Value(c.consented));
    // The level tag (a phase is named REMOTE_TOKEN_ERROR).
    EXPECT_EQ(log.count(".ERROR "), 0u);
  }
}

}  // namespace
