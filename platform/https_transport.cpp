/*
 * Runs an HTTPS request through libcurl on a detached thread and hands the outcome over through a
 * shared Job. start() refuses reserved hosts on the spot; otherwise it initialises libcurl once
 * and launches run(), which fills the job's result and sets done_ last. The caller may read the
 * result only after done() is true, since that release and acquire pair is what orders the two
 * threads. The CA file setting has its own mutex and is read anew for each exchange.
 */
#include "platform/https_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::https_transport {

namespace {

std::mutex& settings_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& ca_setting() {
  static std::optional<std::string> s;
  return s;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body as it arrives, refused past its bound.
struct BodySink {
  std::string text;
  size_t max = 0;
  bool too_long = false;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  BodySink& sink = *static_cast<BodySink*>(user);
  // Checked before appending, so text never grows past max; too_long lets run() tell this stop
  // from other write errors.
  if (sink.text.size() + size * n > sink.max) {
    sink.too_long = true;
    return 0;  // ends the exchange with a write error
  }
  sink.text.append(data, size * n);
  return size * n;
}

// Header lines of the last response only (a redirect or a 100 Continue starts a new set).
size_t on_header(char* data, size_t size, size_t n, void* user) {
  std::string line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::string& out = *static_cast<std::string*>(user);
  if (line.rfind("HTTP/", 0) == 0) {
    out.clear();
    return size * n;
  }
  if (line.empty()) return size * n;
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return size * n;
  // The value as the server wrote it, without the blank HTTP puts after the colon.
  size_t v = colon + 1;
  while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
  if (!out.empty()) out += '\n';
  // "Content-Type: text/html" is stored as "Content-Type:text/html", the same form
  // Exchange::headers uses.
  out += line.substr(0, colon) + ":" + line.substr(v);
  return size * n;
}

}  // namespace

void set_ca_file(std::string path) {
  std::lock_guard<std::mutex> lock(settings_mutex());
  ca_setting() = std::move(path);
}

std::string ca_file() {
  std::lock_guard<std::mutex> lock(settings_mutex());
  // A path set to empty still counts as set: it overrides the environment and selects the system's
  // store.
  if (ca_setting()) return *ca_setting();
  const char* env = std::getenv("VH_HTTPS_CA_FILE");
  return env ? env : "";
}

bool is_reserved_host(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  if (!host.empty() && host[0] != '[') {
    if (size_t colon = host.rfind(':'); colon != std::string::npos) host = host.substr(0, colon);
  }
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  while (!host.empty() && host.back() == '.') host.pop_back();
  const std::string tld = ".invalid";
  return host == "invalid" ||
         (host.size() > tld.size() && host.compare(host.size() - tld.size(), tld.size(), tld) == 0);
}

void run(const std::shared_ptr<Job>& job, const Exchange& e) {
  Result& r = job->result_;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "the HTTPS library could not start an exchange";
    job->done_.store(true, std::memory_order_release);
    return;
  }
  curl_slist* headers = nullptr;
  size_t at = 0;
  while (at <= e.headers.size() && !e.headers.empty()) {
    size_t nl = e.headers.find('\n', at);
    std::string line = e.headers.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty()) headers = curl_slist_append(headers, line.c_str());
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  BodySink body{{}, e.max_body, false};
  std::string header_text;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, e.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca = ca_file();
  if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(e.timeout * 1000));
  // Connecting may take 10 seconds at most, and less when the whole exchange has a shorter
  // timeout.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(e.timeout, 10.0) * 1000));
  // libcurl does not copy this list, so it is freed only after curl_easy_perform().
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &header_text);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  if (e.method == "POST") {
    const std::string& b = e.body ? *e.body : std::string();
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Must come before COPYPOSTFIELDS: libcurl then copies exactly this many bytes, where it would
    // otherwise stop at the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(b.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, b.c_str());
  }
  const CURLcode rc = curl_easy_perform(curl);
  // Any HTTP code ends up here, 404 as well; the other branches are for exchanges that broke off.
  if (rc == CURLE_OK) {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    r.finished = true;
    r.code = int(code);
    r.headers = std::move(header_text);
    r.body = std::move(body.text);
  } else if (body.too_long) {
    r.error = "the response body is longer than " + std::to_string(e.max_body) + " bytes";
  } else {
    // errbuf is more specific but may stay empty, and then the general text for rc is used.
    r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Comes after the last write to the result: once the flag is seen, another thread may read it.
  job->done_.store(true, std::memory_order_release);
}

// Looks at the flag about once a millisecond against a steady clock, so a change of the system
// time does not alter the wait.
bool Job::wait(double seconds) const {
  using namespace std::chrono;
  const auto until = steady_clock::now() + duration<double>(seconds);
  while (!done() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
  return done();
}

std::shared_ptr<Job> start(Exchange e) {
  auto job = std::make_shared<Job>();
  if (is_reserved_host(e.url)) {
    job->result_.error = "the host is in the reserved .invalid domain";
    job->done_.store(true, std::memory_order_release);
    return job;
  }
  global_init();
  // The thread holds its own share of job and owns e, so the caller may drop the job while it
  // runs.
  std::thread([job, e = std::move(e)] { run(job, e); }).detach();
  return job;
}

}  // namespace platform::https_transport
