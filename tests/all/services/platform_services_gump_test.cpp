/*
 * Follows consent requests of the gump provider from creation to their finished signal, their
 * time-out or their refusal. The registry starts the provider for the kind cmp and polls it; the
 * desktop activity ends each request with a scripted status after a scripted delay. Both read the
 * same fake clock, which run() advances by a second per update. The single test is one continuous
 * story, so its later counts of heard lines and pending requests depend on the steps before.
 */
#include "all/services/platform_services_gump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/signals.h"
#include "platform/phone_bridge.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

// The consent platform over the desktop activity on a fake clock: its status comes from the
// device's values, its requests end after a scripted delay.
class Gump : public ::testing::Test {
 protected:
  void SetUp() override {
    ps::set_monotonic_clock([this] { return now; });
    pb::desktop().set_clock([this] { return now; });
    pb::desktop().reset();
    pb::Service* s = pb::desktop().service("gump");
    // The activity holds values as text; the provider hands this one back as the number 2.
    s->values["consent_status"] = "2";
    // Every request without an outcome of its own succeeds 5 seconds after it is made, until a
    // test changes the fallback.
    s->fallback.status = 0;
    s->fallback.after = 5;
    // The three signals share one signature, so a single handler shape serves them and the
    // captured pointer supplies the name.
    for (auto* sig : {&SGN_PS_SYNC_CONSENT_STATUS_FINISHED, &SGN_PS_SHOW_CONSENT_FORM_FINISHED,
                      &SGN_PS_SHOW_CONSENT_OPTIONS_FINISHED})
      handles.push_back(
          signals::register_handler(*sig, [this, sig](const std::string& kind, bool ok) {
            heard.push_back(std::string(sig->name) + " " + kind + " " + (ok ? "ok" : "failed"));
          }));
  }
  void TearDown() override {
    for (auto h : handles) signals::remove(h);
    // The provider is shared between fixtures, so it is stopped here by kind, while the activity
    // still has its clock.
    ps::gump().shutdown("cmp");
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
    ps::set_monotonic_clock(nullptr);
  }
  // The registry's polls of the provider for `seconds`.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 1) {
      now += 1;
      registry.update(1);
    }
  }

  double now = 10;
  ps::Registry registry{
      [](const std::string&) -> ps::Provider* { return &ps::gump(); },
      [] {
        // With sync_on_init set, starting the service sends a consent status request of its own.
        return Value::map(
            {{"cmp", Value::map({{"enabled", true},
                                 {"name", "gump"},
                                 {"src", "platform_services_gump"},
                                 {"params", Value::map({{"sync_on_init", true}})}})}});
      }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(Gump, SyncsOnceAtStartAndCompletesTheFormsAfterTheirDelay) {
  test_log::FixtureGap gap({"jni_android.ERROR"});
  LogCapture log(ps::logger(), zcore::log::INFO_LEVEL);
  registry.init(false);
  EXPECT_EQ(ps::gump().get_pending_requests()->size(), 1u);
  registry.init(false);
  // A second init adds no request, so the startup sync is sent once.
  EXPECT_EQ(ps::gump().get_pending_requests()->size(), 1u);
  EXPECT_EQ(ps::gump().get_consent_status(), 2);
  EXPECT_EQ(pb::desktop().service("gump")->init_calls, 1);

  const std::optional<int> form = ps::gump().show_consent_form();
  ASSERT_TRUE(form);
  EXPECT_EQ(ps::gump().get_pending_requests()->find(*form)->timeout, ps::Gump::LONG_TIMEOUT);
  // Both requests were made at the same clock time and end after 5 seconds, so six polls cover the
  // pair, and they finish in the order they were made.
  run(6);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"platform-service-sync-consent-status-finished cmp ok",
                                      "platform-service-show-consent-form-finished cmp ok"}));
  EXPECT_EQ(log.count("sync_consent_status complete for req.id:1 status:0", "INFO"), 1u);
  EXPECT_TRUE(ps::gump().get_pending_requests()->empty());

  // A form the player keeps open past 900 s is dropped without a signal.
  pb::desktop().service("gump")->fallback.after = 2000;
  const std::optional<int> options = ps::gump().show_consent_options();
  ASSERT_TRUE(options);
  // 899 seconds is just inside the 900 second limit; the three after it make 902 and pass it, long
  // before the scripted 2000.
  run(899);
  EXPECT_TRUE(ps::gump().get_pending_requests()->contains(*options));
  run(3);
  EXPECT_FALSE(ps::gump().get_pending_requests()->contains(*options));
  // Still the two lines from the first part, so the dropped request told nobody.
  EXPECT_EQ(heard.size(), 2u);

  // A failed form tells so; a request the activity could not make queues nothing.
  pb::desktop().service("gump")->fallback = pb::Outcome{};
  ps::gump().show_consent_options();
  run(2);
  EXPECT_EQ(heard.back(), "platform-service-show-consent-options-finished cmp failed");
  pb::set_current(nullptr);  // a run without an activity
  LogCapture errors(ps::logger());
  EXPECT_FALSE(ps::gump().show_consent_form());
  // The current activity is global, so it is put back before the remaining checks and TearDown.
  pb::set_current(&pb::desktop());
  EXPECT_EQ(errors.count("error creating show_consent_form request", "ERROR"), 1u);
  EXPECT_TRUE(ps::gump().get_pending_requests()->empty());
}

}  // namespace
