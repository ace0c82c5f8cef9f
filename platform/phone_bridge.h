// The desktop activity: the phone activity's methods, answered on the desktop.
//
// The game reaches the phone's activity through all-phone/jni_android, which calls activity
// methods by name and JNI signature ("getSystemProperty",
// "(Ljava/lang/String;)Ljava/lang/String;"). On the desktop those calls land here. What a desktop
// can honour is honoured (system properties describe this machine as a phone, a crash report is
// written to the save directory); the phone-only services behave as on a device where they exist
// but are offline: they start, read as not signed in, and every request they are asked for stays
// pending for a moment and then fails (REQ_OFFLINE with an error text). Tests, the device
// configuration and the console can change any of it: a service may refuse to start, report another
// status, hold cached values, and end its requests with another status, error text, values or HTTPS
// response.
//
// System properties, in the order they are looked up:
//   1. scripted answers (set_property),
//   2. environment variables VH_PROP_<KEY> (VH_PROP_SAFE_AREA="0,80,0,0"; an empty value
//      reports the property as absent),
//   3. the device configuration file (load_config / VH_DEVICE_CONFIG: a table of KEY = "value"),
//   4. the desktop's own answers: "API_LEVEL" "33", "HAS_PERMANENT_MENU_KEY" "false",
//      "CURRENT_LOCALE" from LANG/LC_ALL ("de_DE.UTF-8" gives "de_DE"), "PHONE_TYPE"
//      "desktop", the display's DPI; "SAFE_AREA" absent.
// The device's screen (what "full screen" means for the stand-in) is the key "DEVICE_SCREEN"
// ("1440x720" by default; "native" for the real display's full screen), read the same way
// (VH_DEVICE_SCREEN also works).
//
// The device configuration may also hold a section per service, under the service's name
// (SERVICE_NAMES):
//   gps = {
//     init = false,                  -- initService refuses (default: starts)
//     status = 1,                    -- what getServiceStatus reports once started (default 0)
//     values = {slot_0 = "...", deep_link = "vh2://x"},   -- a link without an epoch gets one
//     signin = {status = 1, after = 2},  -- how doServiceSignIn ends (default: signed out)
//     requests = {                   -- how requests end, by method ("default" for the rest)
//       default = {status = 2, after = 0.5, error = "offline"},
//       createRequestDoSignIn = {status = 0, after = 1, service_status = 1},
//       createRequestHttps = {status = 0, response = {code = 200, headers = "", body = "{}"}},
//       -- (without it, HTTPS requests are real exchanges: platform/https_transport)
//     },
//   },
// Cached values are texts under the names the methods read ("products", "purchases",
// "purchase_history", "slot_0".."slot_2", "remote_config.KEY", "deep_link", "deep_link_epoch",
// "dynamic_link", "consent_status", "messaging_token", "messaging_ids", "quit_status",
// "channel_url.pp", "video_ad.rewarded", "more_games", "permission_granted",
// "should_show_rationale", "should_request_permission", ...; a flag is "true"). A cloud slot
// that no value holds is read from the cloud folder of the save directory (CLOUD_SLOTS).
//
// The store (service 2) and the advert networks (10, 12) have stand-ins of their own
// (platform/phone_bridge_store.h, platform/phone_bridge_ads.h): a catalogue and an account, and
// videos that preload and show over the game.
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/zcore/value.h"
#include "platform/https_transport.h"

namespace platform {
struct Event;
}

namespace platform::phone_bridge {

// ---- values crossing the bridge, as JNI passes them

// A null object (a null string), and the result of a void method.
struct Null {
  bool operator==(const Null&) const = default;
};
// A Java byte[].
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};
// int, double, boolean, String, int[], byte[] or null.
using Arg = std::variant<Null, int, double, bool, std::string, std::vector<int>, Bytes>;
using Args = std::vector<Arg>;
// An activity method. Throwing stands for a Java exception raised by the method.
using Method = std::function<Arg(const Args&)>;

// A JNI signature from a short form: "IS", "Z" gives "(ILjava/lang/String;)Z" ("S" a String).
std::string signature(std::string_view args, std::string_view ret);

// An activity: its methods by name and JNI signature.
class Activity {
 public:
  virtual ~Activity() = default;
  // The method, or nullptr when the activity has none of that name and signature.
  const Method* method(std::string_view name, std::string_view signature) const;
  // Defines (or replaces) a method; an empty function removes it.
  void define(const std::string& name, const std::string& signature, Method m);
  // The same with the signature in its short form (see signature()).
  void define(const std::string& name, std::string_view args, std::string_view ret, Method m) {
    define(name, signature(args, ret), std::move(m));
  }

 protected:
  std::map<std::pair<std::string, std::string>, Method, std::less<>> methods_;
};

// The activity the bridge calls: the desktop activity unless set; nullptr stands for a run
// whose framework gives no activity.
Activity* current();
void set_current(Activity* activity);

// ---- the desktop activity's services and requests

// The status a request of an offline service ends with.
inline constexpr int REQ_OFFLINE = 2;

// Service numbers and their names (the device configuration's sections).
const std::map<int, std::string>& service_names();

// An HTTPS response kept with its request.
struct Response {
  int code = 0;
  std::string headers;
  std::string body;
};

// How a request ends.
struct Outcome {
  int status = REQ_OFFLINE;
  // Seconds it stays pending (status 1).
  double after = 0.5;
  std::string error;
  // Cached values of the service that a successful end sets.
  std::map<std::string, std::string> values;
  // What getServiceStatus reports after a successful end (a sign-in).
  std::optional<int> service_status;
  std::optional<Response> response;

  // An outcome with that status after that many seconds.
  static Outcome ending(int status, double after) {
    Outcome o;
    o.status = status;
    o.after = after;
    return o;
  }
};

struct Service {
  int srvid = 0;
  std::string name;
  bool refuses_init = false;
  bool started = false;
  int init_calls = 0;
  int status = 0;  // reported once started
  std::map<std::string, std::string> values;
  // By create-request method name; the fallback for the others.
  std::map<std::string, Outcome> outcomes;
  Outcome fallback;
};

struct Request {
  int id = 0;
  int srvid = 0;
  std::string method;
  double created = 0;
  Outcome outcome;
  bool settled = false;  // its end applied (values, slot texts)
  // Cached values a successful end removes (a deleted cloud slot).
  std::vector<std::string> erases;
  // Save-directory files a successful end writes (a text) or removes (nullopt): the phone side's
  // own storage, such as the cloud slots.
  std::map<std::string, std::optional<std::string>> files;
  std::optional<Response> response;
  // A real exchange (an HTTPS request the device configuration does not script).
  std::shared_ptr<https_transport::Job> job;
  // Whether a frame has waited for the exchange (on the frame clock).
  bool waited = false;
  // The stand-in's own end of the request (a store payment, an advert shown): called once when
  // the request settles, before its values apply; it may change the outcome.
  std::function<void(Request&)> on_settle;
  // The device forgets the request when it settles: it then reads as unknown (-1).
  bool forgotten = false;
};

class DesktopActivity;

// The desktop's store and advert networks (platform/phone_bridge_store.h,
// platform/phone_bridge_ads.h).
class StoreStandIn;
class AdvertStandIn;

class DesktopActivity final : public Activity {
 public:
  DesktopActivity();
  ~DesktopActivity() override;

  // Back to a fresh device: services (with the device configuration's sections), requests,
  // parameters and its own methods.
  void reset();

  // The service under its number or name; nullptr for one the device does not know.
  Service* service(int srvid);
  Service* service(std::string_view name);
  const std::map<int, Service>& services() const { return services_; }
  const std::map<int, Request>& requests() const { return requests_; }
  // Parameters set with setServiceParam (values are never logged).
  const std::map<std::string, std::string>& params() const { return params_; }
  // Analytics events logged, oldest first ("name key=value"), the last EVENTS_KEPT.
  static constexpr size_t EVENTS_KEPT = 100;
  const std::vector<std::string>& events() const { return events_; }
  int market_launches() const { return market_launches_; }

  // Starts a request of the service; its outcome is the one scripted for `method`.
  int create_request(int srvid, const std::string& method);
  // Whether the device configuration or a test scripted the end of `method` of the service.
  bool scripted(int srvid, const std::string& method);
  Request* find_request(int rid);
  // The billing stand-ins (service 2, and the second store's service 61) and the advert
  // networks' stand-in (services 10 and 12).
  StoreStandIn& store() { return *store_; }
  StoreStandIn& store(int srvid) { return srvid == store_srvid() ? *store_ : *second_store_; }
  // A store's floating game assistant: whether it shows and how often it was shown and hidden.
  struct Assistant {
    bool shown = false;
    int shows = 0, hides = 0;
  };
  Assistant assistant(int srvid) const;
  AdvertStandIn& adverts() { return *adverts_; }
  // An HTTPS request: the response scripted for createRequestHttps when the service has one,
  // else a real exchange over the desktop's HTTPS transport.
  int create_https_request(int srvid, https_transport::Exchange e);
  // 1 while pending, then its outcome's status; -1 for an unknown request.
  int request_status(int rid);
  // A link arrives (the epoch changes also for the same link again).
  void open_deep_link(int srvid, const std::string& link);

  // What the stand-in phone keeps in the save directory, beside the game's own files: the game
  // services' unlocks and scores (one line each, "achievement ID", "score BOARD N"), its cloud
  // slots (one file per slot, counted from 0 as the activity counts them) and every analytics
  // event (one JSON object a line: name, key, value).
  static constexpr const char* GPS_RECORDS = "device/gps_records.txt";
  static constexpr const char* CLOUD_SLOTS = "device/gps_cloud";
  static constexpr const char* ANALYTICS_EVENTS = "device/analytics_events.jsonl";
  // A cached value of the service, or nullopt.
  std::optional<std::string> cached(int srvid, const std::string& key);
  // The cloud's text of a slot (counted from 0): the cached value, else the cloud file.
  std::optional<std::string> cloud_slot(int srvid, int idx0);
  static std::string cloud_slot_file(int idx0);
  // How the next sign-in of the service ends: after `after` seconds the service reports
  // `status` (1: signed in; 0: the player is not signed in).
  void script_signin(int srvid, int status, double after);

  // Applies a device-configuration section to the service `name`; false (logged) when the
  // section or the name is wrong.
  bool configure(const std::string& name, const zcore::Value& section);

  // The clock requests, payments and adverts wait on (seconds); empty: the game's clock
  // (platform::clock::get_game_time: frames in a headless run, the wall clock in a window).
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
  double now() const;
  // Whether the game's clock is the frames' (a fixed step): real HTTPS exchanges then answer
  // HTTPS_ROUND_TRIP seconds of frame time after they start, the frame waiting up to HTTPS_WAIT
  // wall-clock seconds for the server.
  static bool on_frame_clock();
  static constexpr double HTTPS_ROUND_TRIP = 0.1;
  static constexpr double HTTPS_WAIT = 5;

  // One line per service and per request (the console).
  std::vector<std::string> describe() const;

 private:
  void define_methods();
  void define_store_methods();
  void define_advert_methods();
  // The game services, analytics and links (phone_bridge_services.cpp).
  void define_service_methods();
  Request* settle(int rid);
  // Applies the sign-ins of the service that have ended.
  void settle_signins(int srvid);

  static int store_srvid();
  std::unique_ptr<StoreStandIn> store_;
  std::unique_ptr<StoreStandIn> second_store_;
  std::unique_ptr<AdvertStandIn> adverts_;
  std::map<int, Assistant> assistants_;

  std::map<int, Service> services_;
  std::map<int, Request> requests_;
  std::map<std::string, std::string> params_;
  std::vector<std::string> events_;
  int next_request_ = 1;
  int market_launches_ = 0;
  std::function<double()> clock_;
};

// The one desktop activity.
DesktopActivity& desktop();

// The phone's own work in each of the game's frames, whether or not the game calls it: the
// store's requests end on its clock.
void device_frame();

// What the phone draws over the game (an advert while it shows), after the game's frame.
void draw_overlay();
// Whether the overlay took the event (it takes every pointer and key while it shows).
bool overlay_input(const platform::Event& e);

// ---- system properties, configuration, crash reports

// The desktop activity's "getSystemProperty".
std::optional<std::string> get_system_property(const std::string& key);
// Scripted property answers: a value, or nullopt to report the property as absent.
void set_property(const std::string& key, std::optional<std::string> value);
// Forgets the scripted properties and restores the desktop activity's own methods.
void clear_scripted();

// Reads the device configuration from a table-literal file (properties and service sections);
// false (and the error logged) when it cannot be read. Without a call, VH_DEVICE_CONFIG names
// the file, when set.
bool load_config(const std::string& real_path);
// Property key/value pairs taken from a configuration (tests).
void set_config(std::map<std::string, std::string> config);

// "crashWithLog": records the report with the crash reporter stand-in (a file
// "crash_reports/crash-<time>.txt" in the save directory; standard error when there is no save
// directory) and returns, so the game can show its error screen.
void crash_with_log(const std::string& text);
// Save-directory paths of the reports written by this process, oldest first.
const std::vector<std::string>& crash_reports();

// The stand-in device's screen for full-screen windows; nullopt means the real display.
std::optional<std::pair<int, int>> device_screen();

}  // namespace platform::phone_bridge
