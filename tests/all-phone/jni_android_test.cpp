/*
 * Runs the JNI wrapper functions against scripted activities on the desktop and checks both their
 * answers and what they log. A table pairs wrapper calls with the Java method name and signature
 * they must look up, and one test walks it twice per row, first on a filled desktop activity and
 * then on one with no methods. The other tests script single methods to look at argument
 * conversion, HTTPS response bodies, exceptions and a null activity. The current activity, the
 * desktop activity and the logger are shared between tests, so the fixture resets them around each
 * one and collects the log in a vector.
 */
#include "all-phone/jni_android.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/phone_bridge.h"

namespace bridge = platform::phone_bridge;
namespace jni = jni_android;

namespace {

// The show overloads turn a wrapper's result into text, so the return type counts as well as the
// value: an int 1 prints 1 while a bool prints true. A wrapper that changed from int to bool would
// therefore fail its row.
std::string show(int v) {
  return std::to_string(v);
}
std::string show(bool v) {
  return v ? "true" : "false";
}
std::string show(const std::optional<int>& v) {
  return v ? std::to_string(*v) : "nil";
}
std::string show(const std::string& v) {
  return "'" + v + "'";
}
// Delegates to the quoting overload, so a text that is present always has quotes around it. A
// returned text of nil prints as 'nil' with quotes and can't be mistaken for a missing value.
std::string show(const std::optional<std::string>& v) {
  return v ? show(*v) : "nil";
}
// Calls f and gives its result as text, so that wrappers of different return types fit one table.
// A void wrapper yields the fixed word nothing.
template <class F>
std::string run(F f) {
  // This has to be if constexpr: the branch not taken is dropped at compile time, and show(f())
  // would not compile for a void f.
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    return "nothing";
  } else {
    return show(f());
  }
}

class JniAndroid : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge::clear_scripted();
    // Debug level lets messages below error through too; the exception test looks for one of
    // those.
    jni::logger().level = zcore::log::DEBUG_LEVEL;
    // The callback holds this fixture's address and appends to its lines, so it must not stay
    // installed once the fixture is gone.
    jni::logger().print_fn = [this](const std::string& line) { lines.push_back(line); };
  }
  void TearDown() override {
    // Detached first, because the logger lives on after this fixture and would otherwise call into
    // a destroyed object.
    jni::logger().print_fn = nullptr;
    jni::logger().level = zcore::log::ERROR_LEVEL;
    bridge::clear_scripted();
  }
  // Picks the captured lines that contain ERROR, in the order they were logged. It filters again
  // on each call, so the result follows lines.clear().
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("ERROR") != std::string::npos) out.push_back(l);
    return out;
  }
  // The desktop activity holding a value of each kind the table reads.
  void fill_desktop() {
    // The keys set here are tied to the arguments in the table. Slot 1 in a wrapper call reads
    // slot_0, ad kind rewarded reads video_ad.rewarded, and the remote config keys are expected
    // back without their prefix as 'empty,k'. Change a key or value together with its row.
    bridge::DesktopActivity& a = bridge::desktop();
    a.service(1)->values = {{"slot_0", "first"}, {"products", "p1"}, {"purchases", ""}};
    a.service(1)->status = 1;
    a.service(4)->values = {{"consent_status", "2"}};
    a.service(12)->values = {{"video_ad.rewarded", "true"}};
    a.service(50)->values = {{"remote_config.empty", ""}, {"remote_config.k", "v"}};
    a.service(52)->values = {{"messaging_token", ""}, {"messaging_ids", "ids"}};
    a.service(71)->values = {{"quit_status", ""}, {"channel_url.pp", ""}};
    a.service(90)->values = {{"deep_link", ""}, {"deep_link_epoch", "3"}};
    // The getSystemProperty row passes no name at all and expects this value back, so an absent
    // name has to arrive at the activity as the key used here.
    bridge::set_property("", std::string("the empty key"));
  }

  std::vector<std::string> lines;
};

// One row of the table. The call is wrapped in a std::function returning text, so it can be run
// repeatedly, once for each activity, and compared with the two expected texts below.
struct Case {
  const char* method;
  const char* signature;
  std::function<std::string()> call;
  std::string desktop;  // the desktop activity's answer (fill_desktop)
  std::string missing;  // the failure value
};

// Every wrapper, with the desktop's answer and the failure value of an activity without it.
// Request ids of the desktop start at 1 in a fresh activity.
std::vector<Case> cases() {
  using namespace jni;
  // In many rows both expected texts are equal, as with -1 for the status of request 99, which was
  // never created, or nothing for a void method. For those only the error lines tell the two
  // activities apart. The currency row shows the unit of the amount: 990000 divided by 1000000 is
  // 0.99, printed as '$0.99' with the default currency.
  return {
      {"getSystemProperty", "(Ljava/lang/String;)Ljava/lang/String;",
       [] { return run([] { return get_system_property(std::nullopt); }); }, "'the empty key'",
       "nil"},
      {"getRequestStatus", "(I)I", [] { return run([] { return get_request_status(99); }); }, "-1",
       "-1"},
      {"getRequestErrorMessage", "(I)Ljava/lang/String;",
       [] { return run([] { return get_request_error_message(99); }); }, "nil", "nil"},
      {"deleteRequest", "(I)V", [] { return run([] { delete_request(99); }); }, "nothing",
       "nothing"},
      {"setServiceParam", "(Ljava/lang/String;Ljava/lang/String;)V",
       [] { return run([] { set_service_param("consent", "true"); }); }, "nothing", "nothing"},
      {"initService", "(I)Z", [] { return run([] { return init_service(1); }); }, "1", "nil"},
      {"getServiceStatus", "(I)I", [] { return run([] { return get_service_status(1); }); }, "0",
       "nil"},
      {"doServiceSignIn", "(I)V", [] { return run([] { do_signin(1); }); }, "nothing", "nothing"},
      {"doServiceSignOut", "(I)V", [] { return run([] { do_signout(1); }); }, "nothing", "nothing"},
      {"createRequestDoSignIn", "(I)I",
       [] { return run([] { return create_request_do_signin(71); }); }, "1", "-1"},
      {"unlockAchievement", "(ILjava/lang/String;)V",
       [] { return run([] { unlock_achievement(1, "a"); }); }, "nothing", "nothing"},
      {"showAchievements", "(I)V", [] { return run([] { show_achievements(1); }); }, "nothing",
       "nothing"},
      {"showLeaderboard", "(ILjava/lang/String;)V",
       [] { return run([] { show_leaderboard(1, "b"); }); }, "nothing", "nothing"},
      {"submitScore", "(ILjava/lang/String;I)V",
       [] { return run([] { submit_score(1, "b", 5); }); }, "nothing", "nothing"},
      {"getCachedSlot", "(II)Ljava/lang/String;",
       [] { return run([] { return get_cached_slot(1, 1); }); }, "'first'", "nil"},
      {"createRequestSyncSlots", "(I[I)I",
       [] { return run([] {
              return create_request_sync_slots(1, {1, 2, 3});
            }); }, "1", "-1"},
      {"createRequestPushSlot", "(IILjava/lang/String;ILjava/lang/String;Z)I",
       [] { return run([] { return create_request_push_slot(1, 2, "n", 3, "d"); }); }, "1", "-1"},
      {"createRequestDeleteSlot", "(II)I",
       [] { return run([] { return create_request_delete_slot(1, 3); }); }, "1", "-1"},
      {"getFormattedCurrency", "(DLjava/lang/String;)Ljava/lang/String;",
       [] { return run([] { return get_formatted_currency(990000); }); }, "'$0.99'", "'?'"},
      {"getCachedProducts", "(I)Ljava/lang/String;",
       [] { return run([] { return get_cached_products(1); }); }, "'p1'", "nil"},
      // An empty text stays an empty text outside the six operations.
      {"getCachedPurchases", "(I)Ljava/lang/String;",
       [] { return run([] { return get_cached_purchases(1); }); }, "''", "nil"},
      {"getCachedPurchaseHistory", "(I)Ljava/lang/String;",
       [] { return run([] { return get_cached_purchase_history(1); }); }, "nil", "nil"},
      {"queryPurchases", "(I)Ljava/lang/String;",
       [] { return run([] { return query_purchases(1); }); }, "''", "nil"},
      {"createRequestQueryPurchases", "(I)I",
       [] { return run([] { return create_request_query_purchases(2); }); }, "1", "-1"},
      {"createRequestQueryPurchaseHistory", "(I)I",
       [] { return run([] { return create_request_query_purchase_history(2); }); }, "1", "-1"},
      {"createRequestSyncProducts", "(ILjava/lang/String;)I",
       [] { return run([] { return create_request_sync_products(2, "a,b"); }); }, "1", "-1"},
      {"createRequestPurchaseProduct", "(ILjava/lang/String;)I",
       [] { return run([] { return create_request_purchase_product(2, "a", true); }); }, "1", "-1"},
      {"createRequestConsumeProduct", "(ILjava/lang/String;)I",
       [] { return run([] { return create_request_consume_product(2, "t"); }); }, "1", "-1"},
      {"createRequestAcknowledgeProduct", "(ILjava/lang/String;)I",
       [] { return run([] { return create_request_acknowledge_product(2, "t"); }); }, "1", "-1"},
      {"showGameAssistant", "(I)V", [] { return run([] { show_game_assistant(61); }); }, "nothing",
       "nothing"},
      {"hideGameAssistant", "(I)V", [] { return run([] { hide_game_assistant(61); }); }, "nothing",
       "nothing"},
      {"hasVideoAd", "(ILjava/lang/String;)Z",
       [] { return run([] { return has_video_ad(12, "rewarded"); }); }, "true", "false"},
      {"cacheVideoAd", "(ILjava/lang/String;)V",
       [] { return run([] { cache_video_ad(12, "rewarded"); }); }, "nothing", "nothing"},
      {"createRequestShowVideoAd", "(ILjava/lang/String;)I",
       [] { return run([] { return create_request_show_video_ad(12, "rewarded"); }); }, "1", "-1"},
      {"launchMediationTest", "(I)V", [] { return run([] { launch_mediation_test(12); }); },
       "nothing", "nothing"},
      {"logAnalyticsEvent", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
       [] { return run([] { log_analytics_event(51, "e"); }); }, "nothing", "nothing"},
      {"setCrashCollection", "(Z)V", [] { return run([] { crashlytics_set_collection(true); }); },
       "nothing", "nothing"},
      {"getMessagingToken", "(I)Ljava/lang/String;",
       [] { return run([] { return get_messaging_token(52); }); }, "nil", "nil"},
      {"getMessagingIds", "(I)Ljava/lang/String;",
       [] { return run([] { return get_messaging_ids(52); }); }, "'ids'", "nil"},
      {"getMessagingShouldRequestPermission", "(I)Z",
       [] { return run([] { return get_messaging_should_request_permission(52); }); }, "false",
       "false"},
      {"getMessagingShouldShowRationale", "(I)Z",
       [] { return run([] { return get_messaging_should_show_rationale(52); }); }, "false",
       "false"},
      {"getMessagingPermissionGranted", "(I)Z",
       [] { return run([] { return get_messaging_permission_granted(52); }); }, "false", "false"},
      {"createRequestMessagingAskPermission", "(I)I",
       [] { return run([] { return create_request_messaging_ask_permission(52); }); }, "1", "-1"},
      {"getDeepLink", "(I)Ljava/lang/String;", [] { return run([] { return get_deep_link(90); }); },
       "nil", "nil"},
      {"getDeepLinkEpoch", "(I)I", [] { return run([] { return get_deep_link_epoch(90); }); }, "3",
       "0"},
      {"getDynamicLink", "(I)Ljava/lang/String;",
       [] { return run([] { return get_dynamic_link(53); }); }, "nil", "nil"},
      {"getRemoteConfigString", "(ILjava/lang/String;)Ljava/lang/String;",
       [] { return run([] { return get_remote_config_string(50, "empty"); }); }, "nil", "nil"},
      {"getRemoteConfigKeys", "(I)Ljava/lang/String;",
       [] { return run([] { return get_remote_config_keys(50); }); }, "'empty,k'", "nil"},
      {"createRequestSyncRemoteConfig", "(I)I",
       [] { return run([] { return create_request_sync_remote_config(50); }); }, "1", "-1"},
      {"createRequestHttps",
       "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I",
       [] {
         // The service id is followed by four texts, matching the four String parameters in the
         // signature. The last is absent here, and a request id is still expected.
         return run([] { return create_request_https(80, "GET", "https://x", "", std::nullopt); });
       },
       "1", "-1"},
      {"getHttpsResponseCode", "(II)I",
       [] { return run([] { return get_https_response_code(80, 9); }); }, "0", "nil"},
      {"getHttpsResponseHeaders", "(II)Ljava/lang/String;",
       [] { return run([] { return get_https_response_headers(80, 9); }); }, "nil", "nil"},
      {"getHttpsResponseData", "(II)[B",
       [] { return run([] { return get_https_response_data(80, 9); }); }, "nil", "nil"},
      {"deleteHttpsResponse", "(II)V", [] { return run([] { delete_https_response(80, 9); }); },
       "nothing", "nothing"},
      {"getConsentStatus", "(I)I", [] { return run([] { return get_consent_status(4); }); }, "2",
       "nil"},
      {"createRequestSyncConsentStatus", "(I)I",
       [] { return run([] { return create_request_sync_consent_status(4); }); }, "1", "-1"},
      {"createRequestShowConsentForm", "(I)I",
       [] { return run([] { return create_request_show_consent_form(4); }); }, "1", "-1"},
      {"createRequestShowConsentOptions", "(I)I",
       [] { return run([] { return create_request_show_consent_options(4); }); }, "1", "-1"},
      {"resetConsentStatus", "(I)V", [] { return run([] { reset_consent_status(4); }); }, "nothing",
       "nothing"},
      {"addConsentTestDevice", "(ILjava/lang/String;)V",
       [] { return run([] { add_consent_test_device(4, "d"); }); }, "nothing", "nothing"},
      {"addConsentTestGeography", "(ILjava/lang/String;)V",
       [] { return run([] { add_consent_test_geography(4, "EEA"); }); }, "nothing", "nothing"},
      {"hasMoreGames", "(I)Z", [] { return run([] { return has_more_games(71); }); }, "false",
       "false"},
      {"showMoreGames", "(I)V", [] { return run([] { show_more_games(71); }); }, "nothing",
       "nothing"},
      {"openChannelUrl", "(ILjava/lang/String;)V",
       [] { return run([] { open_channel_url(71, "https://x"); }); }, "nothing", "nothing"},
      {"getChannelUrl", "(ILjava/lang/String;)Ljava/lang/String;",
       [] { return run([] { return get_channel_url(71, "pp"); }); }, "''", "nil"},
      {"checkQuitGameStatus", "(I)Ljava/lang/String;",
       [] { return run([] { return check_quit_game_status(71); }); }, "''", "nil"},
      {"createRequestQuitGame", "(I)I",
       [] { return run([] { return create_request_quit_game(71); }); }, "1", "-1"},
      {"shouldHideQuitPrompt", "(I)Z",
       [] { return run([] { return should_hide_quit_prompt(71); }); }, "false", "false"},
      {"debugSetQuitGameStatus", "(ILjava/lang/String;)V",
       [] { return run([] { debug_set_quit_game_status(71, "q"); }); }, "nothing", "nothing"},
      {"launchMarket", "()V", [] { return run([] { launch_market(); }); }, "nothing", "nothing"},
      {"crashTest", "()V", [] { return run([] { crashlytics_crash_test(); }); }, "nothing",
       "nothing"},
  };
}

TEST_F(JniAndroid, EveryWrapperAgainstTheDesktopActivityAndOneLackingEveryMethod) {
  // Nothing is defined on this activity, so each method lookup on it fails.
  bridge::Activity empty;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.method);
    // The desktop activity has every method: its answer, no error line.
    bridge::clear_scripted();
    // Filled anew for each row after the reset above. The reset also restarts the request ids,
    // which is why each row that creates a request can expect id 1 wherever it stands in the
    // table.
    fill_desktop();
    // Drops whatever the setup logged, so that the checks see only what the call itself writes.
    lines.clear();
    EXPECT_EQ(c.call(), c.desktop);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(errors().empty()) << errors().front();
    // One without it: the failure value and one error line naming method and signature.
    bridge::set_current(&empty);
    // Cleared again so that the count of one below belongs to this second call alone.
    lines.clear();
    EXPECT_EQ(c.call(), c.missing);
    // An ASSERT rather than an EXPECT, because the following check indexes element 0.
    ASSERT_EQ(errors().size(), 1u);
    // For getRequestStatus the line must contain "error in GetMethodID for method:getRequestStatus
    // (I)I". This is what ties the signature column to the one the wrapper really asks for; find()
    // allows any log prefix before it.
    EXPECT_NE(errors()[0].find(std::string("error in GetMethodID for method:") + c.method + " " +
                               c.signature),
              std::string::npos)
        << errors()[0];
    // The next row starts from the desktop's answer again, and the pointer must not outlive the
    // local activity after the last row.
    bridge::set_current(&bridge::desktop());
  }
}

// What the activity receives: slots from 0, defaults for absent arguments, lists in order.
TEST_F(JniAndroid, ArgumentsReachTheActivityConverted) {
  bridge::DesktopActivity& a = bridge::desktop();
  std::vector<std::pair<std::string, bridge::Args>> got;
  // Replaces a desktop method with one that notes its name and arguments and returns a fixed
  // answer. The inner lambda copies name and answer, since record's parameters are gone by the
  // time the method is called; got is taken by reference so that all handlers append to one list.
  auto record = [&](const std::string& name, const std::string& sig, bridge::Arg answer) {
    a.define(name, sig, [&got, name, answer](const bridge::Args& args) {
      got.emplace_back(name, args);
      return answer;
    });
  };
  const std::string S = "Ljava/lang/String;";
  record("getCachedSlot", "(II)" + S, bridge::Null{});
  // substr(1) drops the leading L of S because the literal before it already ends in L. The result
  // is (IILjava/lang/String;ILjava/lang/String;Z)I, the same signature as in the table; the
  // numeric answers differ per method, so an id can't come from the wrong handler unnoticed.
  record("createRequestPushSlot", "(IIL" + S.substr(1) + "IL" + S.substr(1) + "Z)I", 7);
  record("createRequestDeleteSlot", "(II)I", 8);
  record("createRequestSyncSlots", "(I[I)I", 9);
  record("logAnalyticsEvent", "(I" + S + S + S + ")V", bridge::Null{});
  record("getFormattedCurrency", "(D" + S + ")" + S, std::string("x"));
  record("createRequestHttps", "(I" + S + S + S + S + ")I", 10);
  record("createRequestPurchaseProduct", "(I" + S + ")I", 11);
  jni::get_cached_slot(1, 1);
  // Wrapper slots count from 1 and the activity's from 0, so slot 3 must arrive as 2.
  jni::get_cached_slot(1, 3);
  EXPECT_EQ(jni::create_request_push_slot(1, 3, "name", 40, "data"), 7);
  EXPECT_EQ(jni::create_request_delete_slot(1, 1), 8);
  // Unlike a single slot argument, the list is passed as it is: 30, 0, 12 arrives neither reduced
  // by one nor sorted.
  EXPECT_EQ(jni::create_request_sync_slots(1, {30, 0, 12}), 9);
  jni::log_analytics_event(51, "level_won");
  // The amount arrives undivided as 1.5e6, so turning it into currency units is the activity's
  // work, and the left-out currency arrives as USD.
  jni::get_formatted_currency(1.5e6);
  // An absent body must arrive as Null, not as a text.
  jni::create_request_https(80, "GET", "https://h/x", "A: b\n", std::nullopt);
  // The third argument has no place in the signature (ILjava/lang/String;)I, so only the service
  // id and the product are expected on the other side.
  jni::create_request_purchase_product(2, "gems_1", true);
  using V = std::vector<int>;
  const std::vector<std::pair<std::string, bridge::Args>> want = {
      {"getCachedSlot", {1, 0}},
      {"getCachedSlot", {1, 2}},
      {"createRequestPushSlot", {1, 2, std::string("name"), 40, std::string("data"), false}},
      {"createRequestDeleteSlot", {1, 0}},
      {"createRequestSyncSlots", {1, V{30, 0, 12}}},
      {"logAnalyticsEvent", {51, std::string("level_won"), std::string(), std::string()}},
      {"getFormattedCurrency", {1.5e6, std::string("USD")}},
      {"createRequestHttps",
       {80, std::string("GET"), std::string("https://h/x"), std::string("A: b\n"), bridge::Null{}}},
      {"createRequestPurchaseProduct", {2, std::string("gems_1")}},
  };
  // Compares the whole list at once, so an extra, missing or reordered call fails as well as a
  // wrong argument.
  EXPECT_EQ(got, want);
}

TEST_F(JniAndroid, ResponseBodiesComeBackWholeAndRequestsFollowTheActivity) {
  bridge::DesktopActivity& a = bridge::desktop();
  // A clock standing at 0, together with an outcome due after 0, makes the request finished at the
  // first status query without any waiting.
  a.set_clock([] { return 0.0; });
  // The explicit length 4 keeps the zero bytes; built from the literal alone, the string would end
  // at the first one. A wrapper that handled the body as a C string would lose them too.
  for (const std::string& body : {std::string(), std::string("\0a\0\0", 4)}) {
    SCOPED_TRACE(body.size());
    bridge::Outcome ok;
    ok.status = 0;
    ok.after = 0;
    ok.response = bridge::Response{200, "Content-Type: x", body};
    // Scripted under the Java method name, and before the request is created, so that the call
    // below picks it up.
    a.service(80)->outcomes["createRequestHttps"] = ok;
    int rid = jni::create_request_https(80, "POST", "https://h", "", std::string("{}"));
    // Failure gives -1, and the checks that follow make sense only with a real request id.
    ASSERT_GT(rid, 0);
    EXPECT_EQ(jni::get_request_status(rid), 0);
    EXPECT_EQ(jni::get_https_response_code(80, rid), 200);
    EXPECT_EQ(jni::get_https_response_headers(80, rid), "Content-Type: x");
    EXPECT_EQ(jni::get_https_response_data(80, rid), body);
    // The response and the request are deleted separately: this call takes away the body, while
    // the request's own record goes with delete_request below, after which its status is -1, as
    // for an unknown id.
    jni::delete_https_response(80, rid);
    EXPECT_EQ(jni::get_https_response_data(80, rid), std::nullopt);
    jni::delete_request(rid);
    EXPECT_EQ(jni::get_request_status(rid), -1);
  }
  // Takes the fixed clock off the shared desktop activity again.
  a.set_clock(nullptr);
}

// A service that refuses gives 0, and only 1 counts as started; a method that throws gives
// its failure value without an error line; a run without an activity names its accessor.
TEST_F(JniAndroid, StartsThrowsAndAMissingActivity) {
  bridge::desktop().service(2)->refuses_init = true;
  // Together with the table this gives three results to tell apart: 1 for started, 0 for refused,
  // and no value when the activity lacks the method.
  EXPECT_EQ(jni::init_service(1), 1);
  EXPECT_EQ(jni::init_service(2), 0);
  // Stands in for a Java method that throws. The return type is spelled out because a lambda that
  // only throws would otherwise be deduced as void, which doesn't fit a method that must return an
  // Arg.
  bridge::desktop().define("createRequestSyncProducts", "(ILjava/lang/String;)I",
                           [](const bridge::Args&) -> bridge::Arg {
                             throw std::runtime_error("java.lang.IllegalStateException");
                           });
  lines.clear();
  EXPECT_EQ(jni::create_request_sync_products(2, "a"), -1);
  EXPECT_TRUE(errors().empty());
  // Guards lines.back() below. The exception does leave a trace in the log, only not as an ERROR
  // line.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("cleaning up pending exceptions"), std::string::npos);
  bridge::set_current(nullptr);
  lines.clear();
  // With no activity there is nothing to look the method up on, so the error names get_activity()
  // instead of GetMethodID, still in exactly one line.
  EXPECT_EQ(jni::get_system_property("API_LEVEL"), std::nullopt);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("error in get_activity() for method:getSystemProperty "
                             "(Ljava/lang/String;)Ljava/lang/String;"),
            std::string::npos);
  bridge::set_current(&bridge::desktop());
  // The same call works once an activity is back, so the earlier failure must not be remembered by
  // the wrapper.
  EXPECT_EQ(jni::get_system_property("API_LEVEL"), "33");
}

}  // namespace
