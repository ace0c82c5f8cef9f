/*
 * Gives the game one plain C++ function for each platform service, and turns each into a call by
 * method name, signature and argument list. The wrapper picks a helper by the result it expects,
 * the helper goes through call, and call hands over to the backend that was set or, with none set,
 * to desktop_call, which looks the method up on the current activity. The way back narrows the
 * variant result to the expected kind and replaces a failure with that helper's fallback: -1,
 * false or an empty optional. The only state kept here is the backend and the logger, both created
 * on first use.
 */
#include "all-phone/jni_android.h"

#include <exception>

namespace jni_android {

namespace {

// The backend lives in a function-local static, so it exists before the first use even when
// another static initialiser makes a call. It starts empty, which call reads as "use
// desktop_call".
Backend& backend() {
  static Backend b;
  return b;
}

// Nullopt means the call itself failed; a method that ran and gave null comes back as a Null value
// instead. result_as depends on this difference to decide what to log.
std::optional<Arg> call(std::string_view name, std::string_view signature, const Args& args = {}) {
  const Backend& b = backend();
  return b ? b(name, signature, args) : desktop_call(name, signature, args);
}

// The result as the wrapper's kind, or nullopt when the call failed or gave another kind.
template <class T>
std::optional<T> result_as(const std::optional<Arg>& r, std::string_view name) {
  // A failed call is passed on without a message here, since desktop_call has already logged its
  // own failures.
  if (!r) return std::nullopt;
  // The kind must match exactly, with no conversion: a method that gives a bool where an int is
  // asked ends as nullopt, not as 0 or 1.
  if (const T* v = std::get_if<T>(&*r)) return *v;
  // Null is an accepted answer for every kind and passes silently as nullopt; only a real value of
  // the wrong kind is an error.
  if (!std::holds_alternative<platform::phone_bridge::Null>(*r))
    logger().error("method %s gave a result of another kind", std::string(name));
  return std::nullopt;
}

// For calls that give a request id: -1 stands for a failed call, a null and a result of another
// kind alike.
int request_id(std::string_view name, std::string_view sig, const Args& args) {
  return result_as<int>(call(name, sig, args), name).value_or(-1);
}
// Unlike request_id, keeps a failure apart from every int, so a real -1 or 0 from the method still
// reaches the caller.
std::optional<int> integer(std::string_view name, std::string_view sig, const Args& args) {
  return result_as<int>(call(name, sig, args), name);
}
// A failure reads as false, so the caller can't tell "no" from "could not ask".
bool flag(std::string_view name, std::string_view sig, const Args& args) {
  return result_as<bool>(call(name, sig, args), name).value_or(false);
}
// A null text gives nil; `empty_is_nil` also an empty one.
std::optional<std::string> text(std::string_view name, std::string_view sig, const Args& args,
                                bool empty_is_nil = false) {
  // Without empty_is_nil, "" stays a valid text and only a null or a failure gives nullopt.
  auto t = result_as<std::string>(call(name, sig, args), name);
  if (empty_is_nil && t && t->empty()) return std::nullopt;
  return t;
}
// For methods without a result: whatever comes back is dropped, so a failure shows only in the
// log.
void invoke(std::string_view name, std::string_view sig, const Args& args = {}) {
  call(name, sig, args);
}

// Keeps a missing text distinct from an empty one by sending Null. Wrappers that need no such
// distinction send "" through value_or instead.
Arg text_arg(const std::optional<std::string>& s) {
  if (!s) return platform::phone_bridge::Null{};
  return *s;
}
// Slots counted from 1 in the game, from 0 in the activity.
Arg slot_arg(int idx) {
  // Slot 1 goes out as 0 and slot 3 as 2. There is no range check, so a 0 would go out as -1.
  return idx - 1;
}

// Builds signatures that contain texts, where S stands for a text: "IS" with "V" is an int and a
// text, no result. Signatures without texts are written out in full by the wrappers. The string is
// a temporary that the helpers take as a view; it lives until the wrapper's whole expression ends,
// so a backend must copy it to keep it longer.
std::string sig(std::string_view args, std::string_view ret) {
  return platform::phone_bridge::signature(args, ret);
}

}  // namespace

// The child logger is looked up once and its reference kept for later calls.
zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("jni_android");
  return l;
}

// Takes effect from the next call on; an empty backend brings desktop_call back. The swap takes no
// lock, so it must not overlap a call on another thread.
void set_backend(Backend b) {
  backend() = std::move(b);
}

std::optional<Arg> desktop_call(std::string_view name, std::string_view signature,
                                const Args& args) {
  const std::string n(name), s(signature);
  platform::phone_bridge::Activity* activity = platform::phone_bridge::current();
  if (!activity) {
    logger().error("error in get_activity() for method:%s %s", n, s);
    return std::nullopt;
  }
  // Both name and signature select the method, so a wrapper's signature has to change together
  // with the activity's entry, or the lookup fails here.
  const platform::phone_bridge::Method* m = activity->method(name, signature);
  if (!m) {
    logger().error("error in GetMethodID for method:%s %s", n, s);
    return std::nullopt;
  }
  std::optional<Arg> r;
  try {
    r = (*m)(args);
  } catch (const std::exception&) {
    // A method that throws gives its failure value, as a Java exception does.
    logger().debug("cleaning up pending exceptions");
    // The wrapper then gives its usual fallback, for example -1 from a request. Only exceptions
    // derived from std::exception are turned into a failure.
    return std::nullopt;
  }
  logger().paranoid("jnia call ok");
  return r;
}

// ---- system properties

std::optional<std::string> get_system_property(const std::optional<std::string>& key) {
  return text("getSystemProperty", sig("S", "S"), {key.value_or("")});
}

// ---- requests

int get_request_status(int rid) {
  // The status goes through the same helper as a request id, so -1 also covers a status that could
  // not be read.
  return request_id("getRequestStatus", "(I)I", {rid});
}
std::optional<std::string> get_request_error_message(int rid) {
  return text("getRequestErrorMessage", sig("I", "S"), {rid});
}
void delete_request(int rid) {
  invoke("deleteRequest", "(I)V", {rid});
}

// ---- services

void set_service_param(const std::string& key, const std::string& value) {
  invoke("setServiceParam", sig("SS", "V"), {key, value});
}
std::optional<int> init_service(int srvid) {
  // Three answers are kept apart: nullopt when the call failed, 1 for true, 0 for false. The flag
  // helper would merge the first with the last.
  auto r = result_as<bool>(call("initService", "(I)Z", {srvid}), "initService");
  if (!r) return std::nullopt;
  return *r ? 1 : 0;
}
std::optional<int> get_service_status(int srvid) {
  return integer("getServiceStatus", "(I)I", {srvid});
}

// ---- sign-in, achievements, leaderboards

void do_signin(int srvid) {
  invoke("doServiceSignIn", "(I)V", {srvid});
}
void do_signout(int srvid) {
  invoke("doServiceSignOut", "(I)V", {srvid});
}
int create_request_do_signin(int srvid) {
  return request_id("createRequestDoSignIn", "(I)I", {srvid});
}
void unlock_achievement(int srvid, const std::string& ach_id) {
  invoke("unlockAchievement", sig("IS", "V"), {srvid, ach_id});
}
void show_achievements(int srvid) {
  invoke("showAchievements", "(I)V", {srvid});
}
void show_leaderboard(int srvid, const std::string& board_id) {
  invoke("showLeaderboard", sig("IS", "V"), {srvid, board_id});
}
void submit_score(int srvid, const std::string& board_id, int score) {
  invoke("submitScore", sig("ISI", "V"), {srvid, board_id, score});
}

// ---- cloud slots

std::optional<std::string> get_cached_slot(int srvid, int idx) {
  return text("getCachedSlot", sig("II", "S"), {srvid, slot_arg(idx)});
}
int create_request_sync_slots(int srvid, const std::vector<int>& progress) {
  // The progress list goes as one int array, in the order given; no slot number is sent, so
  // nothing is shifted by one here.
  return request_id("createRequestSyncSlots", "(I[I)I", {srvid, progress});
}
int create_request_push_slot(int srvid, int idx, const std::string& name, int progress,
                             const std::string& data, std::optional<bool> overwrite) {
  // The argument order must follow the letters IISISZ: service, slot, name, progress, data,
  // overwrite. For slot 2 the second int is 1, and an overwrite left unset goes as false.
  return request_id("createRequestPushSlot", sig("IISISZ", "I"),
                    {srvid, slot_arg(idx), name, progress, data, overwrite.value_or(false)});
}
int create_request_delete_slot(int srvid, int idx) {
  return request_id("createRequestDeleteSlot", "(II)I", {srvid, slot_arg(idx)});
}

// ---- store

std::string get_formatted_currency(double amount_micros,
                                   const std::optional<std::string>& currency_code) {
  // A missing currency code is sent as USD, and "?" is returned when no text came back, so the
  // caller has something to display. An empty text is returned as it is.
  return text("getFormattedCurrency", sig("DS", "S"),
              {amount_micros, currency_code.value_or("USD")})
      .value_or("?");
}
std::optional<std::string> get_cached_products(int srvid) {
  return text("getCachedProducts", sig("I", "S"), {srvid});
}
std::optional<std::string> get_cached_purchases(int srvid) {
  return text("getCachedPurchases", sig("I", "S"), {srvid});
}
std::optional<std::string> get_cached_purchase_history(int srvid) {
  return text("getCachedPurchaseHistory", sig("I", "S"), {srvid});
}
std::optional<std::string> query_purchases(int srvid) {
  return text("queryPurchases", sig("I", "S"), {srvid});
}
int create_request_query_purchases(int srvid) {
  return request_id("createRequestQueryPurchases", "(I)I", {srvid});
}
int create_request_query_purchase_history(int srvid) {
  return request_id("createRequestQueryPurchaseHistory", "(I)I", {srvid});
}
int create_request_sync_products(int srvid, const std::string& products_string) {
  return request_id("createRequestSyncProducts", sig("IS", "I"), {srvid, products_string});
}
int create_request_purchase_product(int srvid, const std::string& pid, bool) {
  return request_id("createRequestPurchaseProduct", sig("IS", "I"), {srvid, pid});
}
int create_request_consume_product(int srvid, const std::string& token) {
  return request_id("createRequestConsumeProduct", sig("IS", "I"), {srvid, token});
}
int create_request_acknowledge_product(int srvid, const std::string& token) {
  return request_id("createRequestAcknowledgeProduct", sig("IS", "I"), {srvid, token});
}
void show_game_assistant(int srvid) {
  invoke("showGameAssistant", "(I)V", {srvid});
}
void hide_game_assistant(int srvid) {
  invoke("hideGameAssistant", "(I)V", {srvid});
}

// ---- adverts

bool has_video_ad(int srvid, const std::string& style) {
  return flag("hasVideoAd", sig("IS", "Z"), {srvid, style});
}
void cache_video_ad(int srvid, const std::string& style) {
  invoke("cacheVideoAd", sig("IS", "V"), {srvid, style});
}
int create_request_show_video_ad(int srvid, const std::string& style) {
  return request_id("createRequestShowVideoAd", sig("IS", "I"), {srvid, style});
}
void launch_mediation_test(int srvid) {
  invoke("launchMediationTest", "(I)V", {srvid});
}

// ---- analytics and crash reports

void log_analytics_event(int srvid, const std::string& name, const std::optional<std::string>& key,
                         const std::optional<std::string>& value) {
  // All four arguments go out each time; a missing key or value becomes "" because the signature
  // has a fixed length.
  invoke("logAnalyticsEvent", sig("ISSS", "V"),
         {srvid, name, key.value_or(""), value.value_or("")});
}
void crashlytics_log_and_crash(const std::string& msg) {
  invoke("crashWithLog", sig("S", "V"), {msg});
}
void crashlytics_set_collection(bool value) {
  invoke("setCrashCollection", "(Z)V", {value});
}
void crashlytics_crash_test() {
  invoke("crashTest", "()V");
}

// ---- push messages

std::optional<std::string> get_messaging_token(int srvid) {
  // An empty token counts as none, so callers test only for nullopt. The ids, links and remote
  // configuration texts below follow the same rule.
  return text("getMessagingToken", sig("I", "S"), {srvid}, true);
}
std::optional<std::string> get_messaging_ids(int srvid) {
  return text("getMessagingIds", sig("I", "S"), {srvid}, true);
}
bool get_messaging_should_request_permission(int srvid) {
  return flag("getMessagingShouldRequestPermission", "(I)Z", {srvid});
}
bool get_messaging_should_show_rationale(int srvid) {
  return flag("getMessagingShouldShowRationale", "(I)Z", {srvid});
}
bool get_messaging_permission_granted(int srvid) {
  return flag("getMessagingPermissionGranted", "(I)Z", {srvid});
}
int create_request_messaging_ask_permission(int srvid) {
  return request_id("createRequestMessagingAskPermission", "(I)I", {srvid});
}

// ---- deep and dynamic links

std::optional<std::string> get_deep_link(int srvid) {
  return text("getDeepLink", sig("I", "S"), {srvid}, true);
}
int get_deep_link_epoch(int srvid) {
  // 0 stands for an epoch that could not be read.
  return integer("getDeepLinkEpoch", "(I)I", {srvid}).value_or(0);
}
std::optional<std::string> get_dynamic_link(int srvid) {
  return text("getDynamicLink", sig("I", "S"), {srvid}, true);
}

// ---- remote configuration

std::optional<std::string> get_remote_config_string(int srvid, const std::string& key) {
  // A key whose value is an empty text looks the same as a key without a value or a failed call.
  return text("getRemoteConfigString", sig("IS", "S"), {srvid, key}, true);
}
std::optional<std::string> get_remote_config_keys(int srvid) {
  return text("getRemoteConfigKeys", sig("I", "S"), {srvid}, true);
}
int create_request_sync_remote_config(int srvid) {
  return request_id("createRequestSyncRemoteConfig", "(I)I", {srvid});
}

// ---- HTTPS

int create_request_https(int srvid, const std::string& method, const std::string& url,
                         const std::string& headers, const std::optional<std::string>& body) {
  // A request without a body sends Null, so the other side can tell it from a body that is present
  // but empty.
  return request_id("createRequestHttps", sig("ISSSS", "I"),
                    {srvid, method, url, headers, text_arg(body)});
}
std::optional<int> get_https_response_code(int srvid, int rid) {
  return integer("getHttpsResponseCode", "(II)I", {srvid, rid});
}
std::optional<std::string> get_https_response_headers(int srvid, int rid) {
  return text("getHttpsResponseHeaders", sig("II", "S"), {srvid, rid});
}
std::optional<std::string> get_https_response_data(int srvid, int rid) {
  // The raw result is kept beside the converted one so that the two failures differ: a failed call
  // leaves got empty, while a null or another kind leaves only r empty and gets the extra message
  // with the request id.
  auto got = call("getHttpsResponseData", "(II)[B", {srvid, rid});
  auto r = result_as<platform::phone_bridge::Bytes>(got, "getHttpsResponseData");
  if (got && !r) logger().paranoid("error getting https byte array for rid %s", rid);
  if (!r) return std::nullopt;
  // Moves the bytes out of the local copy that result_as made, which spares a second copy of a
  // large response.
  return std::move(r->data);
}
void delete_https_response(int srvid, int rid) {
  invoke("deleteHttpsResponse", "(II)V", {srvid, rid});
}

// ---- consent

std::optional<int> get_consent_status(int srvid) {
  return integer("getConsentStatus", "(I)I", {srvid});
}
int create_request_sync_consent_status(int srvid) {
  return request_id("createRequestSyncConsentStatus", "(I)I", {srvid});
}
int create_request_show_consent_form(int srvid) {
  return request_id("createRequestShowConsentForm", "(I)I", {srvid});
}
int create_request_show_consent_options(int srvid) {
  return request_id("createRequestShowConsentOptions", "(I)I", {srvid});
}
void reset_consent_status(int srvid) {
  invoke("resetConsentStatus", "(I)V", {srvid});
}
void add_consent_test_device(int srvid, const std::string& deviceid) {
  invoke("addConsentTestDevice", sig("IS", "V"), {srvid, deviceid});
}
void add_consent_test_geography(int srvid, const std::string& location) {
  invoke("addConsentTestGeography", sig("IS", "V"), {srvid, location});
}

// ---- publisher SDK

bool has_more_games(int srvid) {
  return flag("hasMoreGames", "(I)Z", {srvid});
}
void show_more_games(int srvid) {
  invoke("showMoreGames", "(I)V", {srvid});
}
void open_channel_url(int srvid, const std::string& url) {
  invoke("openChannelUrl", sig("IS", "V"), {srvid, url});
}
std::optional<std::string> get_channel_url(int srvid, const std::string& id) {
  return text("getChannelUrl", sig("IS", "S"), {srvid, id});
}
std::optional<std::string> check_quit_game_status(int srvid) {
  return text("checkQuitGameStatus", sig("I", "S"), {srvid});
}
int create_request_quit_game(int srvid) {
  return request_id("createRequestQuitGame", "(I)I", {srvid});
}
bool should_hide_quit_prompt(int srvid) {
  // A failed call gives false, the same as an answer that the prompt need not be hidden.
  return flag("shouldHideQuitPrompt", "(I)Z", {srvid});
}
void debug_set_quit_game_status(int srvid, const std::string& msg) {
  invoke("debugSetQuitGameStatus", sig("IS", "V"), {srvid, msg});
}

// ---- the store page

void launch_market() {
  invoke("launchMarket", "()V");
}

}  // namespace jni_android
