// Deep links, dynamic links and push messages over the desktop activity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_firebase_m.h"
#include "all/signals.h"
#include "platform/phone_bridge.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

// Starts three services through one registry over the desktop's imitation of the phone. Tests
// change what the phone holds, step a shared clock with run(), and compare the signals noted in
// `heard`. The services and the desktop phone are shared by the whole program, so SetUp and
// TearDown both put them back.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    pb::desktop().reset();
    pb::desktop().set_clock([this] { return now; });
    ps::set_monotonic_clock([this] { return now; });
    ps::deep_links().reset();
    for (ps::Provider* p : {static_cast<ps::Provider*>(&ps::deep_links()),
                            static_cast<ps::Provider*>(&ps::push_messages()),
                            static_cast<ps::Provider*>(&ps::dynamic_links())}) {
      // The clock starts at 10 again in each test, while the services keep their timing from the
      // last one. Left alone, a later time from an earlier test would upset when the first watch
      // falls.
      p->last_ts.reset();
      p->ts = 0;
    }
    entries.set("deep_links",
                Value::map({{"enabled", true},
                            {"name", "deep_links"},
                            {"src", "platform_services_deep_links"},
                            {"params", Value::map({{"url", "https://vh2.example.com"}})}}));
    entries.set(
        "push_noti",
        Value::map({{"enabled", true}, {"name", "fbm"}, {"src", "platform_services_firebase_m"}}));
    entries.set("dynamiclinks", Value::map({{"enabled", true},
                                            {"name", "fbdl"},
                                            {"src", "platform_services_firebase_dl"}}));
    handles.push_back(signals::register_handler(
        SGN_PS_DEEP_LINK_CHANGED, [this](const std::string& name, const Value& link) {
          // The link is written by describe(), so no link reads as nil and a text appears in
          // quotes.
          heard.push_back("changed " + name + " " + link.describe());
        }));
    handles.push_back(signals::register_handler(
        SGN_PS_PUSH_NOTI_SHOULD_SHOW_RATIONALE,
        [this](const std::string& name) { heard.push_back("rationale " + name); }));
    handles.push_back(signals::register_handler(
        SGN_PS_PUSH_NOTI_PERMISSION_FINISHED, [this](const std::string& kind, bool ok, int rid) {
          heard.push_back("permission " + kind + " " + (ok ? "ok " : "failed ") +
                          std::to_string(rid));
        }));
  }
  void TearDown() override {
    // The handlers and clocks hold `this`. The handlers are removed first so that shutdown notes
    // nothing, and the clocks are dropped once the registry has stopped using them.
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    ps::deep_links().reset();
    ps::set_monotonic_clock(nullptr);
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
  }
  void run(double seconds) {
    // Steps of a whole second, at least one for any positive length: run(3) makes three updates
    // and moves the clock by 3.
    for (double t = 0; t < seconds; t += 1) {
      now += 1;
      registry.update(1);
    }
  }
  pb::Service& phone(int srvid) { return *pb::desktop().service(srvid); }

  double now = 10;
  Value entries = Value::table();
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(Links, TheFirstWatchTellsWhatThePhoneHoldsEvenNothing) {
  registry.init(false);
  // The url from the entry's params has been handed on to the phone during init.
  EXPECT_EQ(pb::desktop().params().at("url"), "https://vh2.example.com");
  ps::DeepLinks& links = ps::deep_links();
  run(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"changed deep_links nil"}));
  EXPECT_FALSE(links.get_link());
  // Nine more seconds hold several watches, so the single entry shows that an unchanged nil is not
  // told again.
  run(9);
  EXPECT_EQ(heard.size(), 1u) << "no change since";
}

TEST_F(Links, TheSameLinkTwiceIsTwoChangesAndStaysPendingUntilAccepted) {
  registry.init(false);
  run(1);
  heard.clear();
  ps::DeepLinks& links = ps::deep_links();
  const std::string link = "https://vh2.example.com/challenge?acid=AB12";
  pb::desktop().open_deep_link(90, link);
  // Watches are 3 s apart, and the last one was in the run(1) above, so three steps are needed to
  // reach the next.
  run(3);
  EXPECT_EQ(heard, (std::vector<std::string>{"changed deep_links \"" + link + "\""}));
  EXPECT_EQ(links.get_link(), link);
  EXPECT_EQ(links.get_epoch(), 1);
  links.accept_link("https://vh2.example.com/other");
  EXPECT_EQ(links.get_link(), link) << "another text leaves it pending";
  // Only the exact pending text clears the link, and its epoch goes with it. A caller that handles
  // an older link cannot drop a newer one by mistake.
  links.accept_link(link);
  EXPECT_FALSE(links.get_link());
  EXPECT_FALSE(links.get_epoch());
  pb::desktop().open_deep_link(90, link);
  run(3);
  // Two in all, one for each opening: accepting the link sent no signal of its own.
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(links.get_link(), link) << "given again after the new epoch";
}

TEST_F(Links, WatchingStopsWhilePausedAndOnlyFullUpdatesWatch) {
  registry.init(false);
  run(1);
  heard.clear();
  pb::desktop().open_deep_link(90, "https://vh2.example.com/challenge?acid=1");
  // Half a second is short of the next watch, and the clock has not moved, so the waiting link
  // goes untold.
  registry.update(0.5);
  EXPECT_TRUE(heard.empty()) << "3 s between watches";
  ps::deep_links().paused = true;
  // Longer than the 3 s between watches, so the silence can only come from the pause.
  run(4);
  EXPECT_TRUE(heard.empty());
  ps::deep_links().paused = false;
  run(3);
  // The link that arrived before the pause is not lost; the first watch after it tells it, once.
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Links, WithoutItsUrlTheDeepLinkServiceRefusesToStart) {
  // The entry stays enabled and only loses its url. The service then logs an error, stays
  // uninitialised and is not listed by the registry.
  entries["deep_links"].set("params", Value::table());
  LogCapture log(ps::logger());
  registry.init(false);
  EXPECT_TRUE(log.has("deep_links requires url param", "ERROR"));
  EXPECT_FALSE(ps::deep_links().inited);
  EXPECT_FALSE(registry.service("deep_links"));
}

TEST_F(Links, DynamicLinksGiveThePhonesLastLink) {
  registry.init(false);
  EXPECT_FALSE(ps::dynamic_links().get_deep_link());
  // Set after init, which shows that the link is read from the phone when asked for and not kept
  // from the start.
  phone(53).values["dynamic_link"] = "https://vh2.example.com/x";
  EXPECT_EQ(ps::dynamic_links().get_deep_link(), "https://vh2.example.com/x");
}

TEST_F(Links, ThePushPermissionFlow) {
  registry.init(false);
  run(1);  // the deep-link service's first watch
  ps::PushMessages& push = ps::push_messages();
  LogCapture log(ps::logger());
  struct Case {
    const char* granted;
    const char* rationale;
    const char* may_ask;
    std::vector<std::string> heard;
    int asks;
  };
  // The checks go in order, and the first that applies ends the flow. A granted permission does
  // nothing more, a needed rationale is only announced, and the phone is asked only when neither
  // holds and asking is allowed. In the third row (false, false, true) the request goes out at
  // once and ends well.
  const Case cases[] = {
      {"true", "true", "true", {}, 0},
      {"false", "true", "true", {"rationale fbm"}, 0},
      {"false", "false", "true", {"permission push_noti ok 1"}, 1},
      {"false", "false", "false", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.granted) + c.rationale + c.may_ask);
    // The reset wipes the phone's values and services' state on it, so the registry is started
    // again before this case's answers are set.
    pb::desktop().reset();
    registry.init(false);
    phone(52).values = {{"permission_granted", c.granted},
                        {"should_show_rationale", c.rationale},
                        {"should_request_permission", c.may_ask}};
    phone(52).fallback = pb::Outcome::ending(0, 0.5);
    heard.clear();
    push.check_permission();
    run(5);
    EXPECT_EQ(heard, c.heard);
    int asks = 0;
    // Each matching line adds one. The log tells whether a request was made, apart from how it
    // ended.
    for (const std::string& l : log.lines)
      asks += l.find("showing push noti permission") != std::string::npos;
    EXPECT_EQ(asks, c.asks);
    // One capture serves all the cases, so a line left here would be counted again in the next.
    log.clear();
  }
  // The rationale panel's yes: the request, failing this time.
  phone(52).fallback = pb::Outcome{};
  heard.clear();
  // Called directly, the request goes out without the checks of check_permission(). The returned
  // id is the one the finished signal carries, also on failure.
  const int rid = push.request_permission();
  run(5);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"permission push_noti failed " + std::to_string(rid)}));
  // Pins the signal's text name, which listeners using the name depend on.
  EXPECT_EQ(std::string(SGN_PS_PUSH_NOTI_PERMISSION_FINISHED.name),
            "platform-service-push-noti-permission-finished");
  EXPECT_FALSE(push.get_token());
  phone(52).values["messaging_token"] = "tok";
  EXPECT_EQ(push.get_token(), "tok");
}

}  // namespace
