#include "all/services/platform_services_news_qn.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "all/i18n.h"
#include "all/services/platform_services_news_qn_https.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "globals.h"
#include "lib/zcore/redact.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"
#include "platform/https_transport.h"
#include "version.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

// The body as it arrives, refused past its bound.
struct BodySink {
  std::string* text;
  size_t max;
  bool too_long = false;
};

size_t on_body(char* data, size_t size, size_t n, void* out) {
  BodySink& sink = *static_cast<BodySink*>(out);
  if (sink.text->size() + size * n > sink.max) {
    sink.too_long = true;
    return 0;  // ends the exchange with a write error
  }
  sink.text->append(data, size * n);
  return size * n;
}

size_t on_header(char* data, size_t size, size_t n, void* out) {
  std::string line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const size_t colon = line.find(':');
  auto& h = *static_cast<HeaderTable*>(out);
  if (line.rfind("HTTP/", 0) == 0) {
    h.clear();  // a redirect's or an interim answer's headers are not the response's
  } else if (colon != std::string::npos) {
    std::string name = line.substr(0, colon), value = line.substr(colon + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const size_t first = value.find_first_not_of(" \t");
    h[name] = first == std::string::npos ? std::string() : value.substr(first);
  }
  return size * n;
}

// Workers stopped at a shutdown, left to end on their own: never joined, never freed, so
// neither the shutdown nor the program's exit waits for a download in flight.
void abandon(NewsQnWorkers::Worker w) {
  static auto* m = new std::mutex;
  static auto* left = new std::vector<std::shared_ptr<platform::Thread>>;
  std::lock_guard lock(*m);
  left->push_back(std::move(w.thread));
}

}  // namespace

namespace http_download_thread {

Exchange download(const Command& c) {
  Exchange out;
  if (platform::https_transport::is_reserved_host(c.url)) {
    out.error = "the host is in the reserved .invalid domain";
    return out;
  }
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.error = "the HTTP client could not start an exchange";
    return out;
  }
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : c.headers) headers = curl_slist_append(headers, (k + ":" + v).c_str());
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, c.url.c_str());
  // As the main transport: https only, and a redirect keeps to it (a plain http one would
  // carry the request's headers in the clear).
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca = platform::https_transport::ca_file();
  if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  BodySink sink{&out.body, std::max(NEWS_LIST_MAX_BYTES, NEWS_PICTURE_MAX_BYTES)};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.header);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  if (c.method != "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, c.method.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    out.code = int(code);
  } else {
    out.error = sink.too_long
                    ? "the response body is longer than " + std::to_string(sink.max) + " bytes"
                    : std::string(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    out.body.clear();
    out.header.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return out;
}

void run(platform::ChannelPtr<Command> commands, platform::ChannelPtr<Result> results,
         DownloadFn fn) {
  while (true) {
    std::optional<Command> c = commands->demand();
    if (!c || c->quit) break;
    Exchange e = fn ? fn(*c) : download(*c);
    Result r;
    r.kind = e.code && *e.code == 200 ? "OK" : "ERROR";
    r.rid = c->rid;
    r.url = c->url;
    if (e.code)
      r.code = *e.code;
    else
      r.code = e.error;
    r.header = std::move(e.header);
    r.body = std::move(e.body);
    results->push(std::move(r));
  }
  Result done;
  done.kind = "DONE";
  results->push(std::move(done));
}

}  // namespace http_download_thread

NewsQnWorkers::NewsQnWorkers() {
  SRV_DISPLAY_NAME = "News from Quennick";
  update_interval = 1;
  can_be_paused = true;
  has_update_requests = true;
  threads_.resize(MAX_THREADS);
}

NewsQnWorkers::~NewsQnWorkers() {
  abandon_workers();
}

void NewsQnWorkers::abandon_workers() {
  for (int i = MAX_THREADS - 1; i >= 0; --i) {
    if (!threads_[i]) continue;
    http_download_thread::Command quit;
    quit.quit = true;
    threads_[i]->commands->push(quit);
    abandon(std::move(*threads_[i]));
    threads_[i].reset();
  }
}

bool NewsQnWorkers::init(const std::string& kind, const zcore::Value& params) {
  if (!inited) {
    if (params.is_table()) {
      if (params["news_id"].is_string()) news_id_ = params["news_id"].as_string();
      if (params["news_store"].is_string()) news_store_ = params["news_store"].as_string();
    }
    prq_ = new_prq();
    inited = true;
  }
  add_name(kind);
  return true;
}

void NewsQnWorkers::shutdown(const std::string&) {
  abandon_workers();
  inited = false;
}

HeaderTable NewsQnWorkers::get_headers() const {
  return feed_headers(news_id_, news_store_);
}

void NewsQnWorkers::update_requests(double) {
  for (int i = 0; i < MAX_THREADS; ++i) {
    std::optional<Worker>& slot = threads_[i];
    if (!slot) {
      Worker w;
      w.thread = std::make_shared<platform::Thread>("http_download_thread");
      w.commands = platform::new_channel<http_download_thread::Command>();
      w.results = platform::new_channel<http_download_thread::Result>();
      w.thread->start([c = w.commands, r = w.results, fn = download_fn] {
        http_download_thread::run(c, r, fn);
      });
      slot = std::move(w);
    }
    if (!slot->rid && !pending_urls_.empty()) {
      const auto [rid, url] = pending_urls_.front();
      pending_urls_.erase(pending_urls_.begin());
      http_download_thread::Command c;
      c.rid = rid;
      c.method = "GET";
      c.url = url;
      c.headers = get_headers();
      slot->commands->push(std::move(c));
      slot->rid = rid;
    }
  }
}

int NewsQnWorkers::get_request_status(int rid) {
  for (const auto& [id, url] : pending_urls_)
    if (id == rid) return REQ_PENDING;
  int at = -1;
  for (int i = MAX_THREADS - 1; i >= 0; --i) {
    if (threads_[i] && threads_[i]->rid == rid) {
      at = i;
      break;
    }
  }
  if (at < 0) return REQ_NONE;
  Worker& w = *threads_[at];
  if (!w.thread->is_running()) {
    log().error("Thread %s error:%s", w.thread->get_name(), w.thread->get_error());
    threads_[at].reset();
    return REQ_THREAD_STOPPED;
  }
  std::optional<http_download_thread::Result> r;
  // Results of requests cancelled while they downloaded are not this request's: dropped.
  while ((r = w.results->pop())) {
    if (r->kind == "DONE" || r->rid == rid) break;
    log().debug("dropping the late result of cancelled request %s", r->rid);
  }
  if (!r) return REQ_PENDING;
  w.rid.reset();
  if (r->kind == "DONE") {
    threads_[at].reset();
    return REQ_NONE;
  }
  if (r->kind == "ERROR") {
    const std::string code = std::holds_alternative<int>(r->code)
                                 ? std::to_string(std::get<int>(r->code))
                                 : std::get<std::string>(r->code);
    log().warning("Error downloading: %s. HTTP code: %s", zcore::link_for_logs(r->url), code);
    return REQ_DOWNLOAD_FAILED;
  }
  auto type = r->header.find("content-type");
  if (type != r->header.end() && (type->second == "image/png" || type->second == "image/jpeg")) {
    std::string error;
    platform::ImageDataPtr data = decode_news_picture(r->body, &error);
    platform::ImagePtr image = data ? platform::graphics::new_image(*data, &error) : nullptr;
    if (!image) {
      log().error("Image could not be created from URL: %s (%s)", zcore::link_for_logs(r->url),
                  error);
      return REQ_BAD_IMAGE;
    }
    zframe::image_db.add_image(news_image_name(r->url), image, texture_group, texture_scale);
  }
  cache_[rid] = Response{r->url, wall_now(), r->header, r->body};
  return REQ_OK;
}

void NewsQnWorkers::cancel_request(int rid) {
  if (!prq_ || !prq_->contains(rid)) return;
  for (std::optional<Worker>& w : threads_)
    if (w && w->rid == rid) w->rid.reset();
  // A cancelled download that still waits is not started at all.
  pending_urls_.erase(std::remove_if(pending_urls_.begin(), pending_urls_.end(),
                                     [rid](const auto& p) { return p.first == rid; }),
                      pending_urls_.end());
  prq_->remove(rid);
}

void NewsQnWorkers::queue_url(int rid, const std::string& url) {
  pending_urls_.emplace_back(rid, url);
}

std::optional<int> NewsQnWorkers::cache_news() {
  std::optional<std::string> url;
  if (const zcore::Value u = services::remote_config().v("news_url");
      u.is_string() && !u.as_string().empty())
    url = u.as_string();
  if (DEBUG) {
    if (const char* d = std::getenv("DEBUG_NEWS_URL"); d && *d) {
      static std::string told;
      if (told != d) log().error("overriding news url with debug value %s", std::string(d));
      told = d;
      url = d;
    }
  }
  if (!url) {
    log().debug("no news url: the news are not fetched");
    return std::nullopt;
  }
  if (!prq_) prq_ = new_prq();
  const int rid = next_rid();
  queue_url(rid, *url);
  prq_->add(rid, "cache_news", [this](int status, RequestItem& item) {
    if (!prq_ || !prq_->contains(item.id)) return;
    bool ok = status == REQ_OK;
    if (ok) {
      const Response* r = get_cached_request(item.id);
      if (r && !r->body.empty()) {
        std::string error;
        if (std::optional<zcore::Value> feed = parse_json(r->body, &error)) {
          cached_data = *feed;
        } else {
          cached_data = zcore::Value();
          ok = false;
          log().error("invalid json: %s", error);
        }
      }
    }
    signals::emit(SGN_PS_NEWS_CACHED, std::string("news"), ok, item.id, status);
  });
  return rid;
}

std::optional<int> NewsQnWorkers::cache_image(const std::string& url) {
  if (!prq_) prq_ = new_prq();
  const int rid = next_rid();
  queue_url(rid, url);
  prq_->add(rid, "cache_image", [this](int status, RequestItem& item) {
    if (!prq_ || !prq_->contains(item.id)) return;
    signals::emit(SGN_PS_NEWS_IMAGE_CACHED, std::string("image"), status == REQ_OK, item.id,
                  status);
  });
  return rid;
}

const NewsQnWorkers::Response* NewsQnWorkers::get_cached_request(int rid) const {
  auto it = cache_.find(rid);
  return it == cache_.end() ? nullptr : &it->second;
}

NewsQnWorkers& news_qn_workers() {
  static NewsQnWorkers n;
  return n;
}

NewsQnWorkers* running_news_workers() {
  Provider* p = registry().service("news");
  if (p != &news_qn_workers() || !p->inited) return nullptr;
  return &news_qn_workers();
}

}  // namespace platform_services
