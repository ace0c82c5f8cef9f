/*
 * Plays the part of a phone's activity on a desktop: method calls are found by name and signature
 * in a table, and their answers come from scripted values, the device configuration or built-in
 * defaults. Requests carry the asynchronous part: creating one fixes its outcome and start time,
 * and polling it through settle is what completes it and applies its effects to the service.
 * Nothing advances between polls. One State object holds the properties, the configuration and the
 * chosen activity, while the desktop activity holds services and requests. Its reset rebuilds all
 * of that and then applies the stored configuration sections again, so loading a configuration
 * goes through a reset.
 */
#include "platform/phone_bridge.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/phone_bridge_ads.h"
#include "platform/phone_bridge_args.h"
#include "platform/phone_bridge_store.h"

namespace platform::phone_bridge {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("phone_bridge");
  return l;
}

struct State {
  // An empty optional is an entry too: it scripts the property as absent and hides the other
  // sources.
  std::map<std::string, std::optional<std::string>> scripted_props;
  std::map<std::string, std::string> config;
  bool config_loaded = false;
  std::vector<std::string> reports;
  // Numbers crash reports, so that two written within the same second get different names.
  int report_count = 0;
  // Service sections of the device configuration, applied again by every reset.
  std::vector<std::pair<std::string, zcore::Value>> sections;
  Activity* current = nullptr;
  // Tells "set to null" apart from "not set": current() returns a null `current` when this is true
  // and the desktop activity otherwise.
  bool current_set = false;
};

State& st() {
  static State s;
  return s;
}

void ensure_config() {
  State& s = st();
  if (s.config_loaded) return;
  // Set before loading, so a configuration that cannot be read is tried once and not again at each
  // lookup.
  s.config_loaded = true;
  if (const char* p = std::getenv("VH_DEVICE_CONFIG"); p && *p) load_config(p);
}

// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" give nothing.
std::optional<std::string> desktop_locale() {
  const char* v = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    v = std::getenv(name);
    if (v && *v) break;
  }
  // Tested again because the loop may end on a last variable that is unset or empty.
  if (!v || !*v) return std::nullopt;
  std::string s = v;
  s = s.substr(0, s.find_first_of(".@"));
  if (s.empty() || s == "C" || s == "POSIX") return std::nullopt;
  return s;
}

std::optional<std::string> display_dpi(int which) {
  float d = 0, h = 0, v = 0;
  // Without a video subsystem or a reported density the answer is 160. There is always a value,
  // which the diagonal calculation below relies on when it dereferences the result.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayDPI(0, &d, &h, &v) != 0) return "160";
  float val = which == 0 ? d : which == 1 ? h : v;
  return std::to_string(int(std::lround(val)));
}

std::optional<std::string> desktop_property(const std::string& key) {
  if (key == "API_LEVEL") return "33";
  if (key == "HAS_PERMANENT_MENU_KEY") return "false";
  if (key == "CURRENT_LOCALE") return desktop_locale();
  if (key == "PHONE_TYPE") return "desktop";
  if (key == "DENSITY_DPI") return display_dpi(0);
  if (key == "X_DPI") return display_dpi(1);
  if (key == "Y_DPI") return display_dpi(2);
  if (key == "DIAGONAL_SIZE_INCHES") {
    // Pixel diagonal over density: 1440x720 at 160 dpi is 1609.97 / 160, printed as "10.1".
    // device_screen() looks up DEVICE_SCREEN, a different key, so the lookup does not come back
    // here.
    auto screen = device_screen();
    double dpi = std::atof(display_dpi(0)->c_str());
    if (!screen || dpi <= 0) return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::hypot(screen->first, screen->second) / dpi);
    return std::string(buf);
  }
  if (key == "DEVICE_SCREEN") return "1440x720";
  return std::nullopt;
}

// The first source that knows the key decides: scripted value, environment, configuration, desktop
// default. An empty text in the environment or the configuration means the property is absent and
// does not fall through to the next source.
std::optional<std::string> lookup_property(const std::string& key) {
  State& s = st();
  if (auto it = s.scripted_props.find(key); it != s.scripted_props.end()) return it->second;
  if (const char* e = std::getenv(("VH_PROP_" + key).c_str())) {
    if (!*e) return std::nullopt;
    return std::string(e);
  }
  ensure_config();
  if (auto it = s.config.find(key); it != s.config.end()) {
    if (it->second.empty()) return std::nullopt;
    return it->second;
  }
  return desktop_property(key);
}

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Booleans become "true" and "false", the texts the flag methods compare against.
std::string config_text(const zcore::Value& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_bool()) return v.as_bool() ? "true" : "false";
  return v.describe();
}

}  // namespace

// Builds a JNI signature from a shorthand where S stands for a string: "IS" and "V" give
// "(ILjava/lang/String;)V". Each capital S is expanded, so a class name containing one cannot be
// passed spelled out.
std::string signature(std::string_view args, std::string_view ret) {
  auto expand = [](std::string_view s) {
    std::string out;
    for (char c : s) {
      if (c == 'S')
        out += "Ljava/lang/String;";
      else
        out += c;
    }
    return out;
  };
  return "(" + expand(args) + ")" + expand(ret);
}

// ---------------------------------------------------------------------------------------------
// Activities

const Method* Activity::method(std::string_view name, std::string_view signature) const {
  // Name and signature must both match exactly, so overloads are separate entries. The returned
  // pointer goes stale once define removes the entry or the desktop activity is reset.
  auto it = methods_.find(std::make_pair(std::string(name), std::string(signature)));
  return it == methods_.end() ? nullptr : &it->second;
}

// An empty method removes the entry, so a later lookup finds nothing, as on a device that lacks
// the method.
void Activity::define(const std::string& name, const std::string& signature, Method m) {
  if (m)
    methods_[{name, signature}] = std::move(m);
  else
    methods_.erase({name, signature});
}

Activity* current() {
  // Loads the configuration before handing out the activity, because loading resets the desktop
  // and would undo anything the caller had just set up on it.
  ensure_config();
  State& s = st();
  return s.current_set ? s.current : &desktop();
}

void set_current(Activity* activity) {
  st().current = activity;
  // Passing the desktop activity returns to the default. Any other pointer, null included, is kept
  // as it is and not owned.
  st().current_set = activity != &desktop();
}

// The services this device has. reset creates one Service for each entry, so an id missing here
// gets null from service() and -1 from create_request.
const std::map<int, std::string>& service_names() {
  static const std::map<int, std::string> names = {
      {1, "gps"},          {2, "gpiab"},        {4, "gump"},        {10, "chartboost"},
      {12, "admob"},       {50, "firebase_rc"}, {51, "firebase_a"}, {52, "firebase_m"},
      {53, "firebase_dl"}, {61, "hwpms"},       {71, "ondal_sdk"},  {80, "http"},
      {90, "deep_links"},
  };
  return names;
}

// ---------------------------------------------------------------------------------------------
// The desktop activity

DesktopActivity::DesktopActivity()
    : store_(std::make_unique<StoreStandIn>(*this)),
      second_store_(std::make_unique<StoreStandIn>(*this, StoreStandIn::SECOND_SRVID)),
      adverts_(std::make_unique<AdvertStandIn>(*this)) {
  reset();
}

DesktopActivity::~DesktopActivity() = default;

// Returns the activity to its starting state. Pointers obtained earlier from service(),
// find_request() or settle() are invalid afterwards, and request ids start at 1 again, so an id
// kept from before may name another request.
void DesktopActivity::reset() {
  services_.clear();
  for (const auto& [id, name] : service_names()) {
    Service s;
    s.srvid = id;
    s.name = name;
    s.fallback.error = name + ": the service is offline on this device";
    services_[id] = std::move(s);
  }
  requests_.clear();
  next_request_ = 1;
  params_.clear();
  events_.clear();
  market_launches_ = 0;
  store_->reset();
  second_store_->reset();
  assistants_.clear();
  adverts_->reset();
  // Clearing first also drops methods added or replaced through define since the last reset.
  methods_.clear();
  define_methods();
  define_store_methods();
  define_advert_methods();
  for (const auto& [name, section] : st().sections) configure(name, section);
}

int DesktopActivity::store_srvid() {
  return StoreStandIn::SRVID;
}

DesktopActivity::Assistant DesktopActivity::assistant(int srvid) const {
  auto it = assistants_.find(srvid);
  return it == assistants_.end() ? Assistant{} : it->second;
}

Service* DesktopActivity::service(int srvid) {
  auto it = services_.find(srvid);
  return it == services_.end() ? nullptr : &it->second;
}

Service* DesktopActivity::service(std::string_view name) {
  for (auto& [id, s] : services_)
    if (s.name == name) return &s;
  return nullptr;
}

bool DesktopActivity::scripted(int srvid, const std::string& method) {
  Service* s = service(srvid);
  // Counts only outcomes given for this very method; the service's fallback does not make a method
  // scripted.
  return s && s->outcomes.count(method) > 0;
}

// Looks only, without moving the request forward; settle is the one that completes it.
Request* DesktopActivity::find_request(int rid) {
  auto it = requests_.find(rid);
  return it == requests_.end() ? nullptr : &it->second;
}

double DesktopActivity::now() const {
  return clock_ ? clock_() : platform::clock::get_game_time();
}

bool DesktopActivity::on_frame_clock() {
  return platform::clock::get_fixed_step().has_value();
}

// Returns the new id, or -1 when the service does not exist. The outcome is copied into the
// request here, so scripting the service differently later does not change requests already made.
int DesktopActivity::create_request(int srvid, const std::string& method) {
  Service* s = service(srvid);
  if (!s) {
    log().warning("%s: no service %d on this device", method, srvid);
    return -1;
  }
  Request r;
  r.id = next_request_++;
  r.srvid = srvid;
  r.method = method;
  r.created = now();
  auto it = s->outcomes.find(method);
  // A method without an outcome of its own gets the service's fallback, which after a reset
  // carries the offline message.
  r.outcome = it != s->outcomes.end() ? it->second : s->fallback;
  log().debug("%s request %d: %s", s->name, r.id, method);
  int id = r.id;
  requests_[id] = std::move(r);
  return id;
}

int DesktopActivity::create_https_request(int srvid, https_transport::Exchange e) {
  Service* s = service(srvid);
  // Checked before the request is made. A scripted outcome wins and no exchange starts; otherwise
  // the copied fallback is replaced by an empty outcome to be filled from the real exchange.
  const bool scripted = s && s->outcomes.count("createRequestHttps");
  const int rid = create_request(srvid, "createRequestHttps");
  if (rid < 0 || scripted) return rid;
  Request& r = requests_[rid];
  r.outcome = Outcome{};
  // On the frame clock the answer comes a phone's round trip later, in frames; on the wall
  // clock as soon as the exchange ends.
  r.outcome.after = on_frame_clock() ? HTTPS_ROUND_TRIP : 0;
  r.job = https_transport::start(std::move(e));
  return rid;
}

// Completes a request when its time has come and returns it, still pending or settled. Null means
// the id is unknown or the request was marked forgotten and has just been removed. Callers must
// look at `settled` before reading the outcome.
Request* DesktopActivity::settle(int rid) {
  auto it = requests_.find(rid);
  if (it == requests_.end()) return nullptr;
  Request& r = it->second;
  if (r.job) {
    // Holds back an exchange that is already done until its round trip has passed, so a fast
    // answer does not arrive early.
    if (r.settled || now() - r.created < r.outcome.after) return &r;
    // On the frame clock the frame waits for the exchange once its round trip is over, so the
    // answer arrives in the same frame however long the machine took; an answer the server
    // holds back longer than HTTPS_WAIT stays pending (a slow server), and is taken in the frame
    // that first finds it.
    if (!r.job->done() && on_frame_clock() && !r.waited) {
      // Limits the blocking wait to one per request; without it each later poll of a slow exchange
      // would stall again for up to HTTPS_WAIT.
      r.waited = true;
      r.job->wait(HTTPS_WAIT);
    }
    if (!r.job->done()) return &r;
    const https_transport::Result& res = r.job->result();
    r.settled = true;
    if (res.finished) {
      // Status 0 means that the exchange finished, whatever the server said: a 404 is also status
      // 0, with the 404 in the response code.
      r.outcome.status = 0;
      r.response = Response{res.code, res.headers, res.body};
    } else {
      r.outcome.status = REQ_OFFLINE;
      r.outcome.error = res.error;
      log().debug("https request %d failed: %s", rid, res.error);
    }
    return &r;
  }
  // With created = 10.0 and after = 0.5 the request stays pending until the clock reads 10.5. A
  // settled one returns here too, so its effects are applied once.
  if (r.settled || now() - r.created < r.outcome.after) return &r;
  // Marked before the callback, so that a callback polling this same request gets it back and does
  // not run a second time. What the callback changes in the outcome counts, as the outcome is read
  // after it.
  r.settled = true;
  if (r.on_settle) r.on_settle(r);
  // A forgotten request still runs its callback, but its response and effects on the service are
  // dropped, and its status is -1 from then on.
  if (r.forgotten) {
    requests_.erase(it);
    return nullptr;
  }
  // The response is kept for failures as well; the changes below need status 0.
  r.response = r.outcome.response;
  if (r.outcome.status != 0) return &r;
  Service& s = services_[r.srvid];
  for (const auto& [k, v] : r.outcome.values) s.values[k] = v;
  // Erasing follows writing, so a key found in both ends up removed.
  for (const std::string& k : r.erases) s.values.erase(k);
  for (const auto& [file, text] : r.files) {
    std::string err;
    // A file that is not there is as good as removed.
    const bool ok = text ? fs::write(file, *text, &err) : fs::remove(file, &err);
    if (!ok) log().debug("%s request %d: %s", s.name, rid, err);
  }
  if (r.outcome.service_status) s.status = *r.outcome.service_status;
  return &r;
}

// -1 for an unknown request, 1 while pending, otherwise the outcome's status, where 0 is success.
// A scripted status of 1 would therefore look pending.
int DesktopActivity::request_status(int rid) {
  Request* r = settle(rid);
  if (!r) return -1;
  return r->settled ? r->outcome.status : 1;
}

void DesktopActivity::open_deep_link(int srvid, const std::string& link) {
  Service* s = service(srvid);
  if (!s) return;
  s->values["deep_link"] = link;
  // The count lets a reader notice the same link opened twice. A missing epoch reads as empty
  // text, which atoi turns into 0, so the first link gets "1".
  int epoch = std::atoi(s->values["deep_link_epoch"].c_str());
  s->values["deep_link_epoch"] = std::to_string(epoch + 1);
}

bool DesktopActivity::configure(const std::string& name, const zcore::Value& section) {
  Service* s = service(name);
  if (!s || !section.is_table()) {
    log().error("device configuration: %s is not a service section", name);
    return false;
  }
  // Takes the starting outcome by value and overwrites only the fields the table gives with the
  // right type. From a default with after = 2, an entry holding just status = 0 keeps the delay of
  // 2.
  auto read_outcome = [&](const zcore::Value& t, Outcome o) {
    if (!t.is_table()) return o;
    if (t["status"].is_number()) o.status = int(t["status"].as_number());
    if (t["after"].is_number()) o.after = std::max(0.0, t["after"].as_number());
    if (t["error"].is_string()) o.error = t["error"].as_string();
    if (t["service_status"].is_number()) o.service_status = int(t["service_status"].as_number());
    if (t["values"].is_table())
      t["values"].as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
        if (k.is_string()) o.values[k.as_string()] = config_text(v);
      });
    if (const zcore::Value& r = t["response"]; r.is_table()) {
      Response resp;
      // The response starts fresh: fields missing here take Response's defaults, not those of the
      // starting outcome's response.
      if (r["code"].is_number()) resp.code = int(r["code"].as_number());
      if (r["headers"].is_string()) resp.headers = r["headers"].as_string();
      if (r["body"].is_string()) resp.body = r["body"].as_string();
      o.response = resp;
    }
    return o;
  };
  if (section["init"].is_bool()) s->refuses_init = !section["init"].as_bool();
  if (s->srvid == StoreStandIn::SRVID) store_->configure(section);
  if (s->srvid == StoreStandIn::SECOND_SRVID) second_store_->configure(section);
  if (section["advert"].is_table()) adverts_->configure(s->srvid, section["advert"]);
  if (section["status"].is_number()) s->status = int(section["status"].as_number());
  if (const zcore::Value& values = section["values"]; values.is_table()) {
    values.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (k.is_string()) s->values[k.as_string()] = config_text(v);
    });
    // A link the device holds at start arrives as links do: with an epoch of its own.
    if (values["deep_link"].is_string() && values["deep_link_epoch"].is_nil())
      open_deep_link(s->srvid, values["deep_link"].as_string());
  }
  // A sign-in section without a status uses 1, and without a delay half a second; negative delays
  // become 0.
  if (const zcore::Value& signin = section["signin"]; signin.is_table())
    script_signin(s->srvid, signin["status"].int_or(1),
                  std::max(0.0, signin["after"].number_or(0.5)));
  if (const zcore::Value& reqs = section["requests"]; reqs.is_table()) {
    // Read before the named requests, whatever its place in the table, because each of them starts
    // from this fallback. That is also why the loop skips "default".
    s->fallback = read_outcome(reqs["default"], s->fallback);
    reqs.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (k.is_string() && k.as_string() != "default")
        s->outcomes[k.as_string()] = read_outcome(v, s->fallback);
    });
  }
  return true;
}

std::vector<std::string> DesktopActivity::describe() const {
  std::vector<std::string> out;
  for (const auto& [id, s] : services_) {
    // Leaves out services that nobody tried to start, unless they are set to refuse.
    if (!s.started && !s.refuses_init && s.init_calls == 0) continue;
    std::string line = fmt::sprintf("activity %s (%d): %s, status %d", s.name, id,
                                    s.started        ? "started"
                                    : s.refuses_init ? "refuses to start"
                                                     : "not started",
                                    s.status);
    if (!s.values.empty()) {
      line += ", cached";
      // Lists the keys alone; the values do not go into the description.
      for (const auto& [k, v] : s.values) line += " " + k;
    }
    out.push_back(line);
  }
  const double t = now();
  // Only reports, without settling: a request whose time has passed is shown as pending until
  // something polls it.
  for (const auto& [id, r] : requests_) {
    // at() finds the service because create_request refuses ids without one and reset clears
    // requests and services together.
    const std::string& name = services_.at(r.srvid).name;
    out.push_back(fmt::sprintf(
        "activity request %d %s %s: %s, %.1f s old", id, name, r.method,
        r.settled ? "status " + std::to_string(r.outcome.status) : std::string("pending"),
        t - r.created));
  }
  for (const auto& [id, a] : assistants_)
    out.push_back(fmt::sprintf("activity %s (%d) game assistant: %s, shown %d, hidden %d",
                               services_.at(id).name, id, a.shown ? "shown" : "hidden", a.shows,
                               a.hides));
  if (!params_.empty()) {
    std::string line = "activity params:";
    for (const auto& [k, v] : params_) line += " " + k;
    out.push_back(line);
  }
  return out;
}

// Every method of the phone's activity, with the desktop's answers.
void DesktopActivity::define_methods() {
  auto def = [this](const char* name, std::string_view args, std::string_view ret, Method m) {
    define(name, signature(args, ret), std::move(m));
  };
  // Reads a cached value of the service whose id is the first argument. Nothing comes back both
  // for an unknown service and for a missing key, so methods built on it treat the two alike.
  auto value = [this](const Args& a, const std::string& key) -> std::optional<std::string> {
    Service* s = service(int_arg(a, 0));
    if (!s) return std::nullopt;
    auto it = s->values.find(key);
    if (it == s->values.end()) return std::nullopt;
    return it->second;
  };
  // Only the exact text "true" counts; a missing value is false.
  auto flag = [value](const std::string& key) {
    return [value, key](const Args& a) -> Arg { return value(a, key) == "true"; };
  };
  auto cached = [value](const std::string& key) {
    return [value, key](const Args& a) -> Arg { return text_or_null(value(a, key)); };
  };
  auto nothing = [](const Args&) -> Arg { return Null{}; };
  // A create-request method of a service: "(I...)I".
  auto request = [this, def](const char* name, std::string_view args) {
    // The method name doubles as the key for its outcome, so a configuration scripts it under
    // requests by that name. Arguments after the service id are not looked at.
    def(name, args, "I", [this, n = std::string(name)](const Args& a) -> Arg {
      return create_request(int_arg(a, 0), n);
    });
  };

  // System properties and crash reports.
  def("getSystemProperty", "S", "S",
      [](const Args& a) -> Arg { return text_or_null(lookup_property(text_or_empty(a, 0))); });
  def("crashWithLog", "S", "V", [](const Args& a) -> Arg {
    crash_with_log(text_or_empty(a, 0));
    return Null{};
  });
  def("setCrashCollection", "Z", "V", [this](const Args& a) -> Arg {
    // 51 is firebase_a in service_names, so the entry exists after each reset.
    services_[51].values["crash_collection"] = bool_arg(a, 0) ? "true" : "false";
    return Null{};
  });
  def("crashTest", "", "V", [](const Args&) -> Arg {
    crash_with_log("crash test");
    return Null{};
  });

  // Requests.
  def("getRequestStatus", "I", "I",
      [this](const Args& a) -> Arg { return request_status(int_arg(a, 0)); });
  def("getRequestErrorMessage", "I", "S", [this](const Args& a) -> Arg {
    Request* r = settle(int_arg(a, 0));
    // A pending or successful request, or an unknown one, has no message and gives null.
    if (!r || !r->settled || r->outcome.status == 0) return Null{};
    return r->outcome.error;
  });
  def("deleteRequest", "I", "V", [this](const Args& a) -> Arg {
    // Deleting a pending request also cancels its effects, since those are applied only when it
    // settles.
    requests_.erase(int_arg(a, 0));
    return Null{};
  });

  // Services.
  def("setServiceParam", "SS", "V", [this](const Args& a) -> Arg {
    params_[text_or_empty(a, 0)] = text_or_empty(a, 1);
    return Null{};
  });
  def("initService", "I", "Z", [this](const Args& a) -> Arg {
    Service* s = service(int_arg(a, 0));
    if (!s) {
      log().warning("initService: no service %d on this device", int_arg(a, 0));
      return false;
    }
    // Counted before the refusal, so that describe also shows attempts that failed.
    ++s->init_calls;
    if (s->refuses_init) return false;
    s->started = true;
    return true;
  });
  // Store.
  def("getFormattedCurrency", "DS", "S", [](const Args& a) -> Arg {
    std::string code = text_arg(a, 1).value_or("USD");
    // The amount comes in millionths of the currency unit: 4990000 with EUR gives "4.99 EUR". A
    // null code is printed as USD.
    return fmt::sprintf("%.2f %s", double_arg(a, 0) / 1e6, code);
  });
  def("getCachedProducts", "I", "S", cached("products"));
  def("getCachedPurchases", "I", "S", cached("purchases"));
  def("getCachedPurchaseHistory", "I", "S", cached("purchase_history"));
  def("queryPurchases", "I", "S", cached("purchases"));
  request("createRequestQueryPurchases", "I");
  request("createRequestQueryPurchaseHistory", "I");
  request("createRequestSyncProducts", "IS");
  request("createRequestPurchaseProduct", "IS");
  request("createRequestConsumeProduct", "IS");
  request("createRequestAcknowledgeProduct", "IS");
  // The floating game assistant of a store: counted, and logged at each call.
  auto assistant = [this](bool show) {
    return [this, show](const Args& a) -> Arg {
      const int srvid = int_arg(a, 0);
      Service* s = service(srvid);
      if (!s) return Null{};
      Assistant& st = assistants_[srvid];
      st.shown = show;
      // The choice yields the counter itself and not a copy, so the increment reaches the stored
      // one.
      ++(show ? st.shows : st.hides);
      log().info("%s: game assistant %s", s->name, show ? "shown" : "hidden");
      return Null{};
    };
  };
  def("showGameAssistant", "I", "V", assistant(true));
  def("hideGameAssistant", "I", "V", assistant(false));

  // Adverts.
  def("hasVideoAd", "IS", "Z", [value](const Args& a) -> Arg {
    // Each advert has its own key: for the argument "bonus" the value "video_ad.bonus" must be
    // "true".
    return value(a, "video_ad." + text_or_empty(a, 1)) == "true";
  });
  def("cacheVideoAd", "IS", "V", nothing);
  request("createRequestShowVideoAd", "IS");
  def("launchMediationTest", "I", "V", nothing);

  // Push messages.
  def("getMessagingToken", "I", "S", cached("messaging_token"));
  def("getMessagingIds", "I", "S", cached("messaging_ids"));
  def("getMessagingShouldRequestPermission", "I", "Z", flag("should_request_permission"));
  def("getMessagingShouldShowRationale", "I", "Z", flag("should_show_rationale"));
  def("getMessagingPermissionGranted", "I", "Z", flag("permission_granted"));
  request("createRequestMessagingAskPermission", "I");

  // Links.
  def("getDynamicLink", "I", "S", cached("dynamic_link"));

  // Remote configuration.
  def("getRemoteConfigString", "IS", "S", [value](const Args& a) -> Arg {
    return text_or_null(value(a, "remote_config." + text_or_empty(a, 1)));
  });
  def("getRemoteConfigKeys", "I", "S", [this](const Args& a) -> Arg {
    Service* s = service(int_arg(a, 0));
    if (!s) return Null{};
    std::string keys;
    const std::string prefix = "remote_config.";
    // Returns the names without their prefix: remote_config.a and remote_config.b give "a,b". No
    // keys give an empty text, an unknown service gives null.
    for (const auto& [k, v] : s->values)
      if (k.compare(0, prefix.size(), prefix) == 0)
        keys += (keys.empty() ? "" : ",") + k.substr(prefix.size());
    return keys;
  });
  request("createRequestSyncRemoteConfig", "I");

  // HTTPS: the response is kept with its request until deleteHttpsResponse or deleteRequest.
  def("createRequestHttps", "ISSSS", "I", [this](const Args& a) -> Arg {
    https_transport::Exchange e;
    e.method = text_or_empty(a, 1);
    e.url = text_or_empty(a, 2);
    e.headers = text_or_empty(a, 3);
    e.body = text_arg(a, 4);
    // The bound the game set for this request's body (setServiceParam "https_max_body" just
    // before it): a longer body ends the exchange as a failure.
    if (auto it = params_.find("https_max_body"); it != params_.end()) {
      char* end = nullptr;
      const unsigned long long max = std::strtoull(it->second.c_str(), &end, 10);
      // Accepts only text that is a number to its end and above 0; anything else leaves the bound
      // alone. The minimum means the game can lower the default bound but not raise it.
      if (end && !*end && max > 0) e.max_body = std::min<unsigned long long>(max, e.max_body);
      // Used up by this request, so the bound does not carry over to the next one.
      params_.erase(it);
    }
    return create_https_request(int_arg(a, 0), std::move(e));
  });
  auto response = [this](const Args& a) -> Response* {
    // The request id is the second argument; the service id before it is not checked. Going
    // through settle means that reading the response can itself complete the request.
    Request* r = settle(int_arg(a, 1));
    return r && r->response ? &*r->response : nullptr;
  };
  def("getHttpsResponseCode", "II", "I", [response](const Args& a) -> Arg {
    Response* r = response(a);
    // 0 says that there is no response: pending, failed without one, deleted or unknown.
    return r ? r->code : 0;
  });
  def("getHttpsResponseHeaders", "II", "S", [response](const Args& a) -> Arg {
    Response* r = response(a);
    return r ? Arg(r->headers) : Arg(Null{});
  });
  def("getHttpsResponseData", "II", "[B", [response](const Args& a) -> Arg {
    Response* r = response(a);
    return r ? Arg(Bytes{r->body}) : Arg(Null{});
  });
  def("deleteHttpsResponse", "II", "V", [this](const Args& a) -> Arg {
    if (auto it = requests_.find(int_arg(a, 1)); it != requests_.end()) {
      it->second.response.reset();
      // The outcome's copy has to go as well: a scripted request deleted before it settles would
      // otherwise get its response back from there. The request itself stays, and its status can
      // still be asked.
      it->second.outcome.response.reset();
    }
    return Null{};
  });

  // Consent.
  def("getConsentStatus", "I", "I", [value](const Args& a) -> Arg {
    return std::atoi(value(a, "consent_status").value_or("0").c_str());
  });
  request("createRequestSyncConsentStatus", "I");
  request("createRequestShowConsentForm", "I");
  request("createRequestShowConsentOptions", "I");
  def("resetConsentStatus", "I", "V", [this](const Args& a) -> Arg {
    // With the value gone, getConsentStatus falls back to 0.
    if (Service* s = service(int_arg(a, 0))) s->values.erase("consent_status");
    return Null{};
  });
  def("addConsentTestDevice", "IS", "V", nothing);
  def("addConsentTestGeography", "IS", "V", nothing);

  // Publisher SDK.
  def("hasMoreGames", "I", "Z", flag("more_games"));
  def("showMoreGames", "I", "V", nothing);
  def("openChannelUrl", "IS", "V", nothing);
  def("getChannelUrl", "IS", "S", [value](const Args& a) -> Arg {
    return text_or_null(value(a, "channel_url." + text_or_empty(a, 1)));
  });
  // Gives an empty text where the cached getters give null.
  def("checkQuitGameStatus", "I", "S",
      [value](const Args& a) -> Arg { return value(a, "quit_status").value_or(""); });
  request("createRequestQuitGame", "I");
  def("shouldHideQuitPrompt", "I", "Z", flag("hide_quit_prompt"));
  def("debugSetQuitGameStatus", "IS", "V", [this](const Args& a) -> Arg {
    if (Service* s = service(int_arg(a, 0))) s->values["quit_status"] = text_or_empty(a, 1);
    return Null{};
  });

  // The store page.
  def("launchMarket", "", "V", [this](const Args&) -> Arg {
    ++market_launches_;
    log().info("the store page would open here");
    return Null{};
  });
  define_service_methods();
}

// Created on first use. Its constructor reaches st() through reset, so the State is complete first
// and is destroyed after the activity.
DesktopActivity& desktop() {
  static DesktopActivity a;
  return a;
}

// ---------------------------------------------------------------------------------------------
// Properties, configuration, crash reports

std::optional<std::string> get_system_property(const std::string& key) {
  return lookup_property(key);
}

void set_property(const std::string& key, std::optional<std::string> value) {
  // An empty value scripts the property as absent; it does not remove the entry. clear_scripted is
  // what brings the other sources back.
  st().scripted_props[key] = std::move(value);
}

// Drops scripted properties and everything set on the desktop activity. The loaded configuration
// stays, and reset applies its sections again.
void clear_scripted() {
  st().scripted_props.clear();
  desktop().reset();
  set_current(&desktop());
}

bool load_config(const std::string& real_path) {
  zcore::FileRead file = zcore::read_file(real_path);
  if (!file.ok()) {
    log().error("device configuration %s cannot be read; using the desktop's answers", real_path);
    return false;
  }
  // The file is data: a table of KEY = "value" and service sections; nothing in it is run.
  std::string err;
  auto data = zcore::read_data_text(file.bytes, real_path, nullptr, &err);
  if (!data || !data->is_table()) {
    log().error("device configuration %s: %s; using the desktop's answers", real_path,
                data ? std::string("not a table") : err);
    return false;
  }
  // Collected in locals and moved into the state at the end, so a file that fails to load leaves
  // the earlier configuration in force.
  std::map<std::string, std::string> cfg;
  std::vector<std::pair<std::string, zcore::Value>> sections;
  data->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    if (!k.is_string()) return;
    if (v.is_table()) {
      // Unknown sections are sorted out now, because those kept are passed to configure at each
      // reset and would log an error each time.
      if (desktop().service(k.as_string()))
        sections.emplace_back(k.as_string(), v);
      else
        log().error("device configuration %s: no service %s; its section is left out", real_path,
                    k.as_string());
    } else if (v.is_string() || v.is_number() || v.is_bool())
      cfg[k.as_string()] = config_text(v);
    else
      log().warning("device configuration %s: %s is not a text", real_path, k.as_string());
  });
  st().config = std::move(cfg);
  st().config_loaded = true;
  // Stored before the reset, which reads them from here.
  st().sections = std::move(sections);
  desktop().reset();
  return true;
}

void set_config(std::map<std::string, std::string> config) {
  st().config = std::move(config);
  st().config_loaded = true;
  // Replaces the properties and drops service sections. The desktop is reset only if there were
  // sections to undo; otherwise its requests and values survive the call.
  if (!st().sections.empty()) {
    st().sections.clear();
    desktop().reset();
  }
}

// Saves the text as a report and returns; it does not end the process. Without a save directory,
// or when writing fails, the whole text goes to stderr so that it is not lost.
void crash_with_log(const std::string& text) {
  State& s = st();
  std::string name =
      "crash_reports/crash-" + timestamp() + "-" + std::to_string(++s.report_count) + ".txt";
  std::string err;
  if (!fs::get_save_directory().empty() && fs::write(name, text, &err)) {
    s.reports.push_back(name);
    std::fprintf(stderr, "crash report written to %s\n", fs::save_path(name).c_str());
    return;
  }
  std::fprintf(stderr, "crash report (not saved%s%s):\n%s\n", err.empty() ? "" : ": ", err.c_str(),
               text.c_str());
}

const std::vector<std::string>& crash_reports() {
  return st().reports;
}

// The screen to imitate, in pixels. Nothing is returned for "native" or an absent property; a text
// that does not parse gives 1440x720 with a warning.
std::optional<std::pair<int, int>> device_screen() {
  std::optional<std::string> v;
  if (const char* e = std::getenv("VH_DEVICE_SCREEN"); e && *e)
    v = e;
  else
    v = lookup_property("DEVICE_SCREEN");
  if (!v || *v == "native") return std::nullopt;
  int w = 0, h = 0;
  char x = 0;
  std::istringstream in(*v);
  // Needs a number, an x in either case and a number, both above 0. "1440" alone fails; text after
  // the second number is ignored.
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w <= 0 || h <= 0) {
    log().warning("bad device screen %s (want WIDTHxHEIGHT); using 1440x720", *v);
    return std::make_pair(1440, 720);
  }
  return std::make_pair(w, h);
}

}  // namespace platform::phone_bridge
