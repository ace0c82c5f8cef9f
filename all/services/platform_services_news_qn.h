// The news service that downloads by itself (kind "news"): the same feed, seen marks, pictures
// and signals as the news over the HTTPS service, fetched by at most two worker threads of its
// own (`http_download_thread`) that talk to the main loop only through their two channels:
//
//   news.cache_news();       // then SGN_PS_NEWS_CACHED("news", ok, rid, status)
//   news.cache_image(url);   // then SGN_PS_NEWS_IMAGE_CACHED("image", ok, rid, status)
//   zframe::image_db.i(news_image_name(url))   // the picture, once cached
//
// The registry's poll (once a second) starts missing workers, hands the oldest waiting URL to
// each idle one and collects results as it asks for the requests' statuses (1 pending, 0 done,
// -10 the worker stopped with an error, -20 an HTTP code other than 200 or no exchange, -30 a
// picture that does not decode). Every command and result carries its request id: a result that
// arrives for a request that was cancelled meanwhile is dropped, never taken for the next one's,
// and a cancelled request that still waits is taken off the waiting list.
// Quitting never waits for a download: stopped workers are left to end on their own.
// Main thread only (the workers run the download function alone).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_news_qn_https.h"  // news_image_name
#include "platform/thread.h"

namespace platform_services {

namespace http_download_thread {

// A command on the worker's command channel: a download, or the order to leave its loop.
struct Command {
  bool quit = false;
  int rid = 0;
  std::string method = "GET";
  std::string url;
  HeaderTable headers;
};

// A packet on the worker's result channel: "OK" (HTTP code 200), "ERROR", or "DONE" when the
// worker left its loop.
struct Result {
  std::string kind;
  int rid = 0;
  std::string url;
  // The HTTP code, or the client's error text when no exchange took place.
  std::variant<int, std::string> code;
  HeaderTable header;  // names in lower case
  std::string body;
};

// One exchange: the code, lower-case header names and body, or an error text.
struct Exchange {
  std::optional<int> code;
  std::string error;
  HeaderTable header;
  std::string body;
};
using DownloadFn = std::function<Exchange(const Command&)>;

// The exchange over libcurl, as the HTTPS transport's: https only, redirects only to https,
// certificates and host names checked, the body bounded.
Exchange download(const Command& c);

// The worker's loop: waits for commands, performs them with `fn`, posts their results; "DONE"
// after the quit command.
void run(platform::ChannelPtr<Command> commands, platform::ChannelPtr<Result> results,
         DownloadFn fn);

}  // namespace http_download_thread

class NewsQnWorkers final : public Provider, public NewsFeed {
 public:
  static constexpr int MAX_THREADS = 2;
  static constexpr int REQ_THREAD_STOPPED = -10;
  static constexpr int REQ_DOWNLOAD_FAILED = -20;
  static constexpr int REQ_BAD_IMAGE = -30;
  NewsQnWorkers();
  ~NewsQnWorkers() override;

  // Takes `news_id` and `news_store` from the params when there are any; always true.
  bool init(const std::string& kind, const zcore::Value& params) override;
  // A quit command to each worker, last first; the worker list ends empty.
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override { return {}; }
  void update_requests(double dt) override;
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  int get_request_status(int rid) override;
  void cancel_request(int rid) override;

  void queue_url(int rid, const std::string& url);
  std::optional<int> cache_news();
  std::optional<int> cache_image(const std::string& url);

  struct Response {
    std::string url;
    double ts = 0;
    HeaderTable header;
    std::string body;
  };
  const Response* get_cached_request(int rid) const;
  HeaderTable get_headers() const;

  // The pictures' group and scale.
  std::string texture_group = "cached_news_images";
  double texture_scale = 1;

  // ---- what tests look at and replace
  struct Worker {
    std::shared_ptr<platform::Thread> thread;
    platform::ChannelPtr<http_download_thread::Command> commands;
    platform::ChannelPtr<http_download_thread::Result> results;
    std::optional<int> rid;
  };
  // Worker slots 1 and 2 (empty: no worker in that slot).
  const std::vector<std::optional<Worker>>& threads() const { return threads_; }
  const std::vector<std::pair<int, std::string>>& pending_urls() const { return pending_urls_; }
  int last_rid() const { return last_rid_; }
  // The exchange the workers perform (by default http_download_thread::download).
  http_download_thread::DownloadFn download_fn;

 private:
  int next_rid() { return ++last_rid_; }
  void abandon_workers();
  std::unique_ptr<PendingRequests> prq_;
  std::vector<std::optional<Worker>> threads_;
  std::vector<std::pair<int, std::string>> pending_urls_;
  std::map<int, Response> cache_;
  int last_rid_ = 0;
  std::string news_id_, news_store_;
};

NewsQnWorkers& news_qn_workers();
// The started download-worker news service of the registry, or nullptr.
NewsQnWorkers* running_news_workers();

}  // namespace platform_services
