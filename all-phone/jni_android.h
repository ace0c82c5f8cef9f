// The phone bridge: the game's calls into the phone's activity, one function per activity
// method. Every provider that talks to the phone goes through it, and so do the start-up
// defaults, the safe frame, the error handler and the world map's rating prompt.
//
// A wrapper converts its arguments (slots counted from 1 reach the activity counted from 0;
// absent texts get their defaults), calls the method by name and JNI signature, and converts the
// result. It never fails: when the method cannot be reached (or throws) it gives its failure
// value (-1 for request ids and statuses, nil for other integers and texts, false for flags,
// "?" for a formatted price, 0 for the deep-link epoch) and one error line names the method and
// its signature. The bridge keeps no state.
//
// The calls go through a backend: on the desktop the desktop activity (platform/phone_bridge);
// in the phone's build the JNI backend (jni_android_jni.h), which the desktop game does not link.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/log.h"
#include "platform/phone_bridge.h"

namespace jni_android {

using Arg = platform::phone_bridge::Arg;
using Args = platform::phone_bridge::Args;

// Calls the activity method `name` with its JNI `signature`; nullopt when it could not be
// reached or threw (the backend logs why). A void method gives Null.
using Backend = std::function<std::optional<Arg>(std::string_view name, std::string_view signature,
                                                 const Args& args)>;
// The desktop backend unless set; an empty function restores it.
void set_backend(Backend backend);
// The desktop backend: the current activity of platform/phone_bridge.
std::optional<Arg> desktop_call(std::string_view name, std::string_view signature,
                                const Args& args);

// The bridge's logger ("jni_android").
zcore::Logger& logger();

// ---- system properties
std::optional<std::string> get_system_property(const std::optional<std::string>& key);

// ---- requests
int get_request_status(int rid);
std::optional<std::string> get_request_error_message(int rid);
void delete_request(int rid);

// ---- services
void set_service_param(const std::string& key, const std::string& value);
// 1 started, 0 refused; nullopt when the activity cannot be reached.
std::optional<int> init_service(int srvid);
std::optional<int> get_service_status(int srvid);

// ---- sign-in, achievements, leaderboards
void do_signin(int srvid);
void do_signout(int srvid);
int create_request_do_signin(int srvid);
void unlock_achievement(int srvid, const std::string& ach_id);
void show_achievements(int srvid);
void show_leaderboard(int srvid, const std::string& board_id);
void submit_score(int srvid, const std::string& board_id, int score);

// ---- cloud slots (1 to 3)
std::optional<std::string> get_cached_slot(int srvid, int idx);
int create_request_sync_slots(int srvid, const std::vector<int>& progress);
int create_request_push_slot(int srvid, int idx, const std::string& name, int progress,
                             const std::string& data, std::optional<bool> overwrite = {});
int create_request_delete_slot(int srvid, int idx);

// ---- store
std::string get_formatted_currency(double amount_micros,
                                   const std::optional<std::string>& currency_code = {});
std::optional<std::string> get_cached_products(int srvid);
std::optional<std::string> get_cached_purchases(int srvid);
std::optional<std::string> get_cached_purchase_history(int srvid);
std::optional<std::string> query_purchases(int srvid);
int create_request_query_purchases(int srvid);
int create_request_query_purchase_history(int srvid);
int create_request_sync_products(int srvid, const std::string& products_string);
// `consume` is accepted and not passed on: the activity knows its products.
int create_request_purchase_product(int srvid, const std::string& pid, bool consume = false);
int create_request_consume_product(int srvid, const std::string& token);
int create_request_acknowledge_product(int srvid, const std::string& token);
void show_game_assistant(int srvid);
void hide_game_assistant(int srvid);

// ---- adverts
bool has_video_ad(int srvid, const std::string& style);
void cache_video_ad(int srvid, const std::string& style);
int create_request_show_video_ad(int srvid, const std::string& style);
void launch_mediation_test(int srvid);

// ---- analytics and crash reports
void log_analytics_event(int srvid, const std::string& name,
                         const std::optional<std::string>& key = {},
                         const std::optional<std::string>& value = {});
void crashlytics_log_and_crash(const std::string& msg);
void crashlytics_set_collection(bool value);
void crashlytics_crash_test();

// ---- push messages (the texts are nil also when empty)
std::optional<std::string> get_messaging_token(int srvid);
std::optional<std::string> get_messaging_ids(int srvid);
bool get_messaging_should_request_permission(int srvid);
bool get_messaging_should_show_rationale(int srvid);
bool get_messaging_permission_granted(int srvid);
int create_request_messaging_ask_permission(int srvid);

// ---- deep and dynamic links (the texts are nil also when empty)
std::optional<std::string> get_deep_link(int srvid);
int get_deep_link_epoch(int srvid);
std::optional<std::string> get_dynamic_link(int srvid);

// ---- remote configuration (the texts are nil also when empty)
std::optional<std::string> get_remote_config_string(int srvid, const std::string& key);
std::optional<std::string> get_remote_config_keys(int srvid);
int create_request_sync_remote_config(int srvid);

// ---- HTTPS; a GET passes no body (a null string)
int create_request_https(int srvid, const std::string& method, const std::string& url,
                         const std::string& headers, const std::optional<std::string>& body);
std::optional<int> get_https_response_code(int srvid, int rid);
std::optional<std::string> get_https_response_headers(int srvid, int rid);
// The body byte for byte, zero bytes included.
std::optional<std::string> get_https_response_data(int srvid, int rid);
void delete_https_response(int srvid, int rid);

// ---- consent
std::optional<int> get_consent_status(int srvid);
int create_request_sync_consent_status(int srvid);
int create_request_show_consent_form(int srvid);
int create_request_show_consent_options(int srvid);
void reset_consent_status(int srvid);
void add_consent_test_device(int srvid, const std::string& deviceid);
void add_consent_test_geography(int srvid, const std::string& location);

// ---- publisher SDK
bool has_more_games(int srvid);
void show_more_games(int srvid);
void open_channel_url(int srvid, const std::string& url);
std::optional<std::string> get_channel_url(int srvid, const std::string& id);
std::optional<std::string> check_quit_game_status(int srvid);
int create_request_quit_game(int srvid);
bool should_hide_quit_prompt(int srvid);
void debug_set_quit_game_status(int srvid, const std::string& msg);

// ---- the store page
void launch_market();

}  // namespace jni_android
