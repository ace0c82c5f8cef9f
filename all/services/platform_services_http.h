// The HTTPS client service (kind "http", service 80): GET and POST requests through the phone's
// activity (on the desktop, the desktop activity's real HTTPS transport), queued with the
// registry's pending requests and answered to the caller's callback when the registry polls
// them; and the text helpers its users share (header text, JSON, dates).
//
//   http.get("https://host/api", headers, [](const HttpResponse& r) { ... }, 15);
//
// Header values and bodies are never logged. A URL is logged (and names the request's kind, which
// time-out lines and error reports print) by its display form: the caller's, or the URL with its
// query's values left out, since they may hold a secret.
// Main thread only: callbacks run inside the registry's update.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "all/services/platform_services.h"
#include "lib/zcore/value.h"

namespace platform_services {

using HeaderTable = std::map<std::string, std::string>;

// The status of a request whose response body was longer than its bound.
inline constexpr int REQ_BODY_TOO_LONG = 41;

// What a callback receives. `code`, `headers` and `body` are set only when `status` is 0 (the
// exchange finished, whatever its HTTP code); `body` is absent when the transport gave none.
struct HttpResponse {
  int status = REQ_NONE;
  int rid = 0;
  std::string url;
  std::optional<int> code;
  HeaderTable headers;
  std::optional<std::string> body;
};
using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpService final : public Provider {
 public:
  static constexpr int ID = 80;
  HttpService();

  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

  // Starts a request and gives its id (negative when the transport made none; it is queued all
  // the same and dropped at the next poll). `timeout`: seconds, nullopt for the registry's
  // default, NO_TIMEOUT for never. `display_url`: how logs and the request's kind show the URL.
  // `max_body`: the longest body taken (nullopt: the transport's own bound); a longer one ends
  // the exchange, and the callback gets a failure.
  int get(const std::string& url, const HeaderTable* headers, HttpCallback callback,
          std::optional<double> timeout = std::nullopt,
          std::optional<std::string> display_url = std::nullopt,
          std::optional<size_t> max_body = std::nullopt);
  int post(const std::string& url, const HeaderTable* headers, const std::string& body,
           HttpCallback callback, std::optional<double> timeout = std::nullopt,
           std::optional<std::string> display_url = std::nullopt,
           std::optional<size_t> max_body = std::nullopt);

 private:
  int request(const std::string& method, const std::string& url, const HeaderTable* headers,
              const std::optional<std::string>& body, HttpCallback callback,
              std::optional<double> timeout, std::optional<std::string> display_url,
              std::optional<size_t> max_body);
  std::unique_ptr<PendingRequests> prq_;
};

// The provider of this build ("platform_services_http").
HttpService& http_service();
// The started HTTPS service of the registry, or nullptr.
HttpService* running_http();

// ---- text helpers

// "name:value" lines (blank lines skipped, the first colon splits, nothing trimmed; a later
// line wins; a line without a name or a value adds nothing).
HeaderTable string_to_header(const std::string& text);
// The pairs as "name:value" lines joined by a line feed; none gives "".
std::string header_to_string(const HeaderTable* headers);
// JSON decoded into a value (objects and arrays become tables, null nil); nullopt with the
// error in `error` (and the line "invalid json: %s" logged) when it is not JSON.
std::optional<zcore::Value> parse_json(const std::string& text, std::string* error = nullptr);
// The fields of a date found in a text: the first "YYYY-MM-DD[T][HH][:][MM]" (hour and minute
// absent when their digits are), or with `need_time` the first "YYYY-MM-DDTHH:MM".
struct DateFields {
  int year = 0, month = 0, day = 0;
  std::optional<int> hour, minute;
};
std::optional<DateFields> find_date(std::string_view text, bool need_time);
// The first "YYYY-MM-DD[T][HH][:][MM]" in the text as local time (12:00 without an hour); the
// current time (logged) when there is none.
double date_to_time(const std::string& text);
// The local time of the fields (seconds 0), or nullopt when the device's time type cannot hold
// it (see set_narrow_time).
std::optional<double> local_time(int year, int month, int day, int hour, int minute);
// Local time as "%Y-%m-%dT%TZ" (the Z is literal: the text is local time).
std::string time_to_date(double time);
// Whether the device's time type is 32 bits wide (years 1901 to 2038 only), as on older
// devices; tests set it, the desktop's is 64 bits.
void set_narrow_time(bool narrow);
// The clock date_to_time falls back to (seconds since the epoch); empty: the system clock.
void set_wall_clock(std::function<double()> clock);
double wall_now();

// How a URL is logged by default: zcore::link_for_logs (scheme, host, path, parameter names).
std::string url_for_logs(const std::string& url);

}  // namespace platform_services
