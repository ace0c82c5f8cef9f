/*
 * Runs HTTPS exchanges through the phone's transport and holds the text, JSON and date helpers
 * that go with them. get and post both end in request, which creates the exchange and queues a
 * callback under its id; when the queue reports the end, that callback collects the answer from
 * the phone side and passes it on. The date helpers share one process-wide state, a replaceable
 * clock and a switch for 32-bit time, so setting either affects every later conversion.
 */
#include "all/services/platform_services_http.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

#include "all-phone/jni_android.h"
#include "lib/zcore/log.h"
#include "lib/zcore/redact.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

struct TimeState {
  bool narrow = false;
  std::function<double()> clock;
};
TimeState& time_state() {
  static TimeState s;
  return s;
}

zcore::Value from_json(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return {};
    case nlohmann::json::value_t::boolean:
      return zcore::Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Integers become doubles as well, so whole numbers beyond 2^53 may lose their last digits.
      return zcore::Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return zcore::Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      zcore::Value t = zcore::Value::table();
      // A null keeps its place: the later items keep their indices.
      int i = 0;
      // Indices start at 1: in ["a", null, "b"] the text "b" lands at 3.
      for (const auto& item : j) t.set(zcore::Value(++i), from_json(item));
      return t;
    }
    case nlohmann::json::value_t::object: {
      zcore::Value t = zcore::Value::table();
      for (auto it = j.begin(); it != j.end(); ++it) t.set(zcore::Value(it.key()), from_json(*it));
      return t;
    }
    default:
      return {};
  }
}

}  // namespace

std::optional<double> local_time(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  // The C calendar counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  // A negative value lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  // mktime carries fields that are out of range: 30 February 2023 becomes 2 March 2023 instead of
  // failing.
  const std::time_t t = std::mktime(&tm);
  // -1 is mktime's error value but also the second just before the epoch, so it is taken as a
  // failure only for years that cannot contain that moment.
  if (t == std::time_t(-1) && !(year == 1969 || year == 1970)) return std::nullopt;
  if (time_state().narrow && (t > INT32_MAX || t < INT32_MIN)) return std::nullopt;
  return double(t);
}

// ---- the service

HttpService::HttpService() {
  SRV_ID = ID;
  SRV_DISPLAY_NAME = "Http client";
  can_be_paused = true;
  update_interval = 1;
}

bool HttpService::init(const std::string& kind, const zcore::Value&) {
  return start_phone_service(*this, kind, prq_, "platform_services_http init failed");
}

void HttpService::shutdown(const std::string&) {
  // Requests still queued stay with the transport; the registry stops polling.
  inited = false;
}

int HttpService::get_request_status(int rid) {
  return jni_android::get_request_status(rid);
}

void HttpService::cancel_request(int rid) {
  // Ids that are not queued here are ignored. For the others, the response held on the phone side
  // is dropped before the request itself is cancelled.
  if (!prq_ || !prq_->contains(rid)) return;
  jni_android::delete_https_response(SRV_ID, rid);
  cancel_phone_request(prq_.get(), rid);
}

int HttpService::get(const std::string& url, const HeaderTable* headers, HttpCallback callback,
                     std::optional<double> timeout, std::optional<std::string> display_url,
                     std::optional<size_t> max_body) {
  return request("GET", url, headers, std::nullopt, std::move(callback), timeout,
                 std::move(display_url), max_body);
}

int HttpService::post(const std::string& url, const HeaderTable* headers, const std::string& body,
                      HttpCallback callback, std::optional<double> timeout,
                      std::optional<std::string> display_url, std::optional<size_t> max_body) {
  // The body is passed even when empty, so the transport gets an empty text here and no body at
  // all for a GET.
  return request("POST", url, headers, body, std::move(callback), timeout, std::move(display_url),
                 max_body);
}

int HttpService::request(const std::string& method, const std::string& url,
                         const HeaderTable* headers, const std::optional<std::string>& body,
                         HttpCallback callback, std::optional<double> timeout,
                         std::optional<std::string> display_url, std::optional<size_t> max_body) {
  if (!prq_) prq_ = new_prq();
  // This form goes into the log line and the request's kind; the transport and the callback's
  // response get the full URL, so callbacks should not log r.url.
  const std::string shown = display_url ? *display_url : url_for_logs(url);
  // The phone side bounds the next request's body by this parameter.
  if (max_body) jni_android::set_service_param("https_max_body", std::to_string(*max_body));
  const int rid =
      jni_android::create_request_https(SRV_ID, method, url, header_to_string(headers), body);
  const std::string kind = (method == "POST" ? "http_post:" : "http_get:") + shown;
  prq_->add(
      rid, kind,
      [this, url, max_body, callback = std::move(callback)](int status, RequestItem& item) {
        // A request that has left the queue gets no callback, even if its answer still arrives.
        if (!prq_ || !prq_->contains(item.id)) return;
        HttpResponse r;
        r.status = status;
        r.rid = item.id;
        r.url = url;
        // For any other status the callback still runs, but with code, headers and body unset. An
        // HTTP error such as 404 counts as finished and shows up in the code.
        if (status == REQ_OK) {
          r.code = jni_android::get_https_response_code(SRV_ID, item.id).value_or(0);
          r.headers = string_to_header(
              jni_android::get_https_response_headers(SRV_ID, item.id).value_or(""));
          r.body = jni_android::get_https_response_data(SRV_ID, item.id);
          // A phone side that does not bound bodies itself: refused here all the same.
          if (max_body && r.body && r.body->size() > *max_body) {
            log().warning("%s: the response body is longer than %s bytes; refused", item.kind,
                          *max_body);
            // The whole response is rebuilt, so the code and headers go as well as the body. With
            // a bound of 1000, a body of 1000 bytes passes and one of 1001 ends here.
            r = HttpResponse{REQ_BODY_TOO_LONG, item.id, url, std::nullopt, {}, std::nullopt};
          }
        }
        if (callback) callback(r);
      },
      timeout);
  log().debug("%s %s: request %s", method, shown, rid);
  return rid;
}

HttpService& http_service() {
  static HttpService s;
  return s;
}

HttpService* running_http() {
  Provider* p = registry().service("http");
  if (p != &http_service() || !p->inited) return nullptr;
  return &http_service();
}

// ---- text helpers

HeaderTable string_to_header(const std::string& text) {
  HeaderTable out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    // The last line may lack a line feed; it then ends at the end of the text, and the next
    // position lies past it, which stops the loop.
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    const size_t colon = line.find(':');
    // "A:1", "B:", ":x" and "C:a:b" on four lines give only A = "1" and C = "a:b".
    if (colon == std::string::npos || colon == 0 || colon + 1 == line.size()) continue;
    out[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return out;
}

std::string header_to_string(const HeaderTable* headers) {
  std::string out;
  if (!headers) return out;
  // The map is ordered, so the lines come out sorted by name, not in the order they were added.
  for (const auto& [name, value] : *headers) {
    if (!out.empty()) out += '\n';
    out += name + ":" + value;
  }
  return out;
}

std::optional<zcore::Value> parse_json(const std::string& text, std::string* error) {
  try {
    return from_json(nlohmann::json::parse(text));
  } catch (const nlohmann::json::parse_error& e) {
    // The reader's own message quotes what it last read: a piece of the body. The line says
    // where the text broke and how long it is instead.
    const std::string why = "parse error " + std::to_string(e.id) + " at byte " +
                            std::to_string(e.byte) + " of " + zcore::redacted(text, "text");
    log().error("invalid json: %s", why);
    if (error) *error = why;
    return std::nullopt;
  } catch (const std::exception&) {
    // Reached by failures other than a syntax error, which carry no byte position to report.
    const std::string why = "not readable as JSON: " + zcore::redacted(text, "text");
    log().error("invalid json: %s", why);
    if (error) *error = why;
    return std::nullopt;
  }
}

namespace {

// The number written by the up to `most` digits at `at` (at least `least`), moving `at` past them.
std::optional<int> read_digits(std::string_view text, size_t& at, int least, int most) {
  // Callers ask for at most four digits, so the value cannot overflow. The position moves even
  // when too few digits are found; find_date copes by starting again from its own start index.
  int value = 0, n = 0;
  while (n < most && at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    ++n;
  }
  if (n < least) return std::nullopt;
  return value;
}

bool read_char(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<DateFields> find_date(std::string_view text, bool need_time) {
  // Each position is tried afresh, so a date may sit anywhere in the text: in "x2024-03-05" the
  // try at 0 fails and the one at 1 succeeds. Only the digits are checked, not their ranges.
  for (size_t start = 0; start < text.size(); ++start) {
    size_t at = start;
    DateFields d;
    std::optional<int> year = read_digits(text, at, 4, 4);
    if (!year || !read_char(text, at, '-')) continue;
    std::optional<int> month = read_digits(text, at, 2, 2);
    if (!month || !read_char(text, at, '-')) continue;
    std::optional<int> day = read_digits(text, at, 2, 2);
    if (!day) continue;
    d.year = *year;
    d.month = *month;
    d.day = *day;
    if (need_time) {
      if (!read_char(text, at, 'T')) continue;
      d.hour = read_digits(text, at, 2, 2);
      if (!d.hour || !read_char(text, at, ':')) continue;
      d.minute = read_digits(text, at, 2, 2);
      if (!d.minute) continue;
      return d;
    }
    // From here each part is optional, and the results of the separator reads are ignored on
    // purpose. "2024-03-05T0930" gives 9 and 30, "2024-03-05T9" gives hour 9 and no minute, and a
    // bare date gives neither.
    read_char(text, at, 'T');
    d.hour = read_digits(text, at, 1, 2);
    read_char(text, at, ':');
    d.minute = read_digits(text, at, 1, 2);
    return d;
  }
  return std::nullopt;
}

double date_to_time(const std::string& text) {
  const std::optional<DateFields> d = find_date(text, false);
  if (!d) {
    log().error("invalid input date:%s. fallback to current date", text);
    return wall_now();
  }
  // A date without an hour is placed at noon.
  if (std::optional<double> t =
          local_time(d->year, d->month, d->day, d->hour.value_or(12), d->minute.value_or(0))) {
    return *t;
  }
  // Reached when the time type cannot hold the date. Years at either end are pulled to a day that
  // fits 32 bits: with narrow time on, "2040-05-01" becomes 1 January 2038, 00:00. Other failures
  // give the current time.
  std::optional<double> t;
  if (d->year >= 2038)
    t = local_time(2038, 1, 1, 0, 0);
  else if (d->year <= 1902)
    t = local_time(1902, 1, 1, 0, 0);
  return t ? *t : wall_now();
}

// Fractions of a second are dropped. date_to_time reads the result back as local time too, but
// without its seconds: 12:30:45 returns as 12:30:00.
std::string time_to_date(double time) {
  const std::time_t t = std::time_t(time);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%TZ", &tm);
  return buf;
}

void set_narrow_time(bool narrow) {
  time_state().narrow = narrow;
}

void set_wall_clock(std::function<double()> clock) {
  time_state().clock = std::move(clock);
}

double wall_now() {
  // A clock that was set replaces the system's for every caller, including the slot sync times
  // when the game services have no clock of their own. The system time is cut to whole seconds.
  if (time_state().clock) return time_state().clock();
  using namespace std::chrono;
  return double(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::string url_for_logs(const std::string& url) {
  return zcore::link_for_logs(url);
}

}  // namespace platform_services
