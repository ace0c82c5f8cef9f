/*
 * Drives the news service and its two download workers against a loopback HTTPS server and checks
 * what comes out: request ids, statuses, signals, log lines and queue lengths. A request goes from
 * `cache_image` or `cache_news` into a waiting list, `update_requests` hands it to an idle worker,
 * and a status poll collects the result. Some tests take these steps by hand to pin down their
 * order; others let the registry's update run them and wait for a signal. The service is one
 * shared object, so the fixture resets it before each test and undoes its hooks afterwards.
 */
#include "all/services/platform_services_news_qn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "all/services/remote_config.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/http_test_support.h"
#include "tests/support/gl_window.h"

namespace {

namespace ps = platform_services;
namespace dl = ps::http_download_thread;
using zcore::Value;

// A 3 by 2 picture with one opaque red pixel, small but a real PNG, so the routes that serve it
// get through the decode. A failed encode gives an empty body, which then shows up as a failed
// request in the test.
std::string png_bytes() {
  platform::ImageData img(3, 2);
  img.set_pixel(1, 1, platform::Color{255, 0, 0, 255});
  return img.encode_png().value_or("");
}

// The download-worker news against the loopback server, with a window for the pictures. The
// workers' exchanges go through a recorder of the commands they were handed.
class NewsWorkers : public test_support::WithGlWindow<HttpServiceTest> {
 protected:
  void SetUp() override {
    WithGlWindow::SetUp();
    // A skip in the base only leaves the base's own SetUp. Without this check the rest would go on
    // to use a window that is not there.
    if (IsSkipped()) return;
    // The process id keeps parallel test runs apart and the counter keeps the tests of one run
    // apart, so no two share a directory.
    static std::atomic<int> n{0};
    dir = std::filesystem::temp_directory_path() /
          ("vh_news_workers_" + std::to_string(getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    storage.init(std::make_shared<storage_io::DirectoryFileSystem>(dir));
    // The service outlives a single test. Workers and a decoded feed left by the test before would
    // otherwise count towards this one's slots and `get_news`.
    news().shutdown("news");
    news().cached_data = Value();
    // Called on the worker threads, so it may only touch what `mutex` guards. A URL with "/crash"
    // in it throws out of the worker's exchange; the others are really downloaded.
    news().download_fn = [this](const dl::Command& c) {
      {
        // The lock ends with this block, before the download. Held longer, it would make the two
        // workers take turns and block `handed_now` for as long as a slow route takes.
        std::lock_guard lock(mutex);
        handed.push_back(std::to_string(c.rid) + " " + c.url);
      }
      if (c.url.find("/crash") != std::string::npos) throw std::runtime_error("worker crashed");
      return dl::download(c);
    };
    entries.set("news", Value::map({{"enabled", true},
                                    {"name", "news_qn"},
                                    {"src", "platform_services_news_qn"},
                                    {"params", Value::map({{"news_id", "vhf-standalone"},
                                                           {"news_store", "web"}})}}));
    news_registry.init(false);
    ASSERT_TRUE(news().inited);
    // Each signal becomes one line of kind, outcome, request id and status, such as "image failed
    // 7 -20". `heard` has no lock, so these signals have to be emitted on the test's own thread,
    // from the registry's update.
    handles.push_back(signals::register_handler(
        SGN_PS_NEWS_CACHED, [this](const std::string& k, bool ok, int rid, int status) {
          heard.push_back(k + (ok ? " ok " : " failed ") + std::to_string(rid) + " " +
                          std::to_string(status));
        }));
    handles.push_back(signals::register_handler(
        SGN_PS_NEWS_IMAGE_CACHED, [this](const std::string& k, bool ok, int rid, int status) {
          heard.push_back(k + (ok ? " ok " : " failed ") + std::to_string(rid) + " " +
                          std::to_string(status));
        }));
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // The handlers capture this fixture, so they go first; a signal sent during the shutdown below
    // then finds no listener here.
    for (signals::Handle h : handles) signals::remove(h);
    news_registry.shutdown();
    // The hook captures `this` too, and the service object stays after the fixture is gone.
    news().download_fn = nullptr;
    // Pictures from this test sit in the shared image database under the service's group. They are
    // unloaded so that a later test cannot find them already there.
    zframe::image_db.unload_atlas(news().texture_group, news().texture_scale);
    rc.set("news_url", Value());
    HttpServiceTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  static ps::NewsQnWorkers& news() { return ps::news_qn_workers(); }
  std::vector<std::string> handed_now() {
    // Returns a copy made under the lock, so the caller can loop over it while a worker is still
    // adding.
    std::lock_guard lock(mutex);
    return handed;
  }
  // The news registry's polls (a fake second each) until `done` or the real time runs out.
  template <class Done>
  void poll_news(Done done, double real_seconds = 10) {
    // The limit is real time because the downloads are real. The fake clock only moves the
    // registry along.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The clock moves before the update, so the registry sees a full second pass each time. At
      // about 10 ms a turn, the default limit allows up to roughly 1000 fake seconds.
      now += 1;
      news_registry.update(1);
    }
  }
  // Waits (real time) until `rid`'s status is no longer pending.
  int settle(int rid) {
    int status = ps::REQ_PENDING;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Asking for the status is also what frees a worker: its slot keeps the request id until a
    // poll finds the result. If the time runs out, the caller gets REQ_PENDING back and its
    // expectation fails.
    while ((status = news().get_request_status(rid)) == ps::REQ_PENDING &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status;
  }

  std::filesystem::path dir;
  Value entries = Value::table();
  // The registry asks for `entries` through the lambda, so they have to be filled in before
  // `init`.
  ps::Registry news_registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
  // Guards `handed` alone, the one list here that the workers write to.
  std::mutex mutex;
  std::vector<std::string> handed;
};

TEST_F(NewsWorkers, TwoWorkersTakeTheFirstTwoAndTheThirdWaitsForAnIdleOne) {
  server.route("/1.png", {.code = 200, .headers = "Content-Type:image/png", .body = png_bytes()});
  // The half-second delay keeps the second worker busy, so the first one is the one that comes
  // free for the third picture.
  server.route(
      "/2.png",
      {.code = 200, .headers = "Content-Type:image/png", .body = png_bytes(), .delay = 0.5});
  server.route("/3.png", {.code = 200, .headers = "Content-Type:image/png", .body = png_bytes()});
  const int a = *news().cache_image(server.url("/1.png"));
  const int b = *news().cache_image(server.url("/2.png"));
  const int c = *news().cache_image(server.url("/3.png"));
  // Three requests were made, so the first id is the last one minus 2.
  EXPECT_EQ(a, news().last_rid() - 2);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1) << "ids grow by one";
  EXPECT_EQ(news().get_request_status(c), ps::REQ_PENDING);

  // One pass fills both slots in the order of the requests: `a` in slot 0, `b` in slot 1. Only `c`
  // is left waiting.
  news().update_requests(0);
  ASSERT_EQ(news().threads().size(), 2u);
  ASSERT_TRUE(news().threads()[0] && news().threads()[1]) << "both workers start at once";
  EXPECT_EQ(news().threads()[0]->rid, a);
  EXPECT_EQ(news().threads()[1]->rid, b);
  ASSERT_EQ(news().pending_urls().size(), 1u);
  EXPECT_EQ(news().pending_urls()[0].first, c);

  // Even if the first picture has arrived by now, nobody has asked for its status, so its worker
  // still counts as busy and `c` stays where it is.
  news().update_requests(0);
  EXPECT_EQ(news().pending_urls().size(), 1u) << "no worker was polled idle yet";
  EXPECT_EQ(settle(a), ps::REQ_OK);
  EXPECT_FALSE(news().threads()[0]->rid) << "polled idle";
  news().update_requests(0);
  EXPECT_TRUE(news().pending_urls().empty());
  EXPECT_EQ(news().threads()[0]->rid, c);
  EXPECT_EQ(settle(b), ps::REQ_OK);
  EXPECT_EQ(settle(c), ps::REQ_OK);
  EXPECT_EQ(zframe::image_db.db_atlas.count(ps::news_image_name(server.url("/3.png"))), 1u);
  ASSERT_TRUE(news().get_cached_request(c));
  // The route sends `Content-Type`, but the header is looked up in lower case.
  EXPECT_EQ(news().get_cached_request(c)->header.at("content-type"), "image/png");
  for (int rid : {a, b, c}) news().cancel_request(rid);
}

TEST_F(NewsWorkers, AFeedThatIsNotThereFailsWithMinusTwenty) {
  rc.set("news_url", server.url("/missing.json"));
  const std::optional<int> rid = news().cache_news();
  ASSERT_TRUE(rid);
  LogCapture log({"platform_services"});
  // Waits for the signal and not for a status, because the registry's update is what turns a
  // finished download into a signal.
  poll_news([&] { return !heard.empty(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"news failed " + std::to_string(*rid) + " -20"}));
  EXPECT_EQ(log.count("HTTP code: 404", "WARNING"), 1u);

  // A feed that is there replaces the decode; a picture at a path fails too.
  server.route("/feed.json", {.code = 200,
                              .headers = "Content-Type:application/json",
                              .body = R"({"items":[{"image":"/x.png"}]})"});
  // `cache_news` takes the address at the time of the call, so changing it here is enough for the
  // next request.
  rc.set("news_url", server.url("/feed.json"));
  // `poll_news` stops as soon as `heard` holds something; with the old line still in it, it would
  // return before the feed arrives.
  heard.clear();
  const int feed = *news().cache_news();
  poll_news([&] { return !heard.empty(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"news ok " + std::to_string(feed) + " 0"}));
  ASSERT_TRUE(news().get_news());
  heard.clear();
  // A bare path names no host, so there is nothing to download. It ends with the same -20 as the
  // 404 above.
  const int path = *news().cache_image("/x.png");
  poll_news([&] { return !heard.empty(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"image failed " + std::to_string(path) + " -20"}));
}

TEST_F(NewsWorkers, APictureThatDoesNotDecodeLeavesNoRecord) {
  server.route("/bad.png",
               {.code = 200, .headers = "Content-Type:image/png", .body = "not a picture"});
  // The download itself succeeds with a 200. The failure comes a step later, at the decode, and
  // has its own status: -30 and not the -20 of a failed download.
  const int rid = *news().cache_image(server.url("/bad.png"));
  LogCapture log({"platform_services"});
  poll_news([&] { return !heard.empty(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"image failed " + std::to_string(rid) + " -30"}));
  // The record is gone once the signal has been told, so nobody can read the undecodable body back
  // through the request id.
  EXPECT_EQ(news().get_cached_request(rid), nullptr);
  EXPECT_EQ(log.count("Image could not be created from URL: " + server.url("/bad.png"), "ERROR"),
            1u);
}

// The workers' exchange keeps to https as the main transport does: a redirect to plain http, a
// certificate no trusted CA signed, a host name the certificate does not name and a body past
// the bound are each refused; a redirect that stays on https is followed.
TEST_F(NewsWorkers, TheExchangeKeepsToCheckedHttps) {
  const std::string port = std::to_string(server.port());
  server.route("/feed.json",
               {.code = 200, .headers = "Content-Type:application/json", .body = "{}"});
  server.route("/to_http",
               {.code = 302, .headers = "Location:http://127.0.0.1:" + port + "/feed.json"});
  server.route("/to_https", {.code = 302, .headers = "Location:" + server.url("/feed.json")});
  // One byte more than the bound, the smallest body that has to be refused.
  server.route("/huge", {.code = 200, .body = std::string(ps::NEWS_PICTURE_MAX_BYTES + 1, 'x')});
  HttpsFixture other;  // its own certificate, which the CA file does not vouch for
  other.route("/feed.json", {.code = 200, .body = "{}"});
  struct Case {
    const char* name;
    std::string url;
    bool ok;
    const char* why = "";  // in the error: refused for this reason, not by chance
  };
  // The two good rows and the bad ones share a server and mostly the same feed, so a refusal comes
  // from the one thing a row changes. The `localhost` row, for example, reaches the same port
  // under a name the certificate does not have.
  const Case cases[] = {
      {"https", server.url("/feed.json"), true},
      {"a redirect on https", server.url("/to_https"), true},
      {"a redirect to plain http", server.url("/to_http"), false, "http"},
      {"plain http", "http://127.0.0.1:" + port + "/feed.json", false, "http"},
      {"another CA's certificate", other.url("/feed.json"), false, "certificate"},
      {"a host name the certificate lacks", "https://localhost:" + port + "/feed.json", false,
       "localhost"},
      {"a body past the bound", server.url("/huge"), false, "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dl::Command cmd;
    cmd.url = c.url;
    // Called directly on the test's thread, without the workers, so the exchange can be read as it
    // is.
    const dl::Exchange e = dl::download(cmd);
    // Code and error text have to agree: a refused exchange neither reports 200 nor leaves the
    // error empty.
    EXPECT_EQ(e.code == 200, c.ok) << e.error;
    EXPECT_EQ(e.error.empty(), c.ok) << e.error;
    // Rows that expect success leave `why` empty, and an empty text is found at position 0 of any
    // string, so they pass this line too.
    EXPECT_NE(e.error.find(c.why), std::string::npos) << e.error;
    if (c.ok) {
      EXPECT_EQ(e.body, "{}");
    }
  }
}

TEST_F(NewsWorkers, AWorkerThatStopsWithAnErrorIsReplaced) {
  // No route is needed: the recorder throws for this URL before any download starts.
  const int rid = *news().cache_image(server.url("/crash.png"));
  LogCapture log({"platform_services"});
  poll_news([&] { return !heard.empty(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"image failed " + std::to_string(rid) + " -10"}));
  EXPECT_EQ(log.count("error:worker crashed", "ERROR"), 1u);
  // The broken worker's slot is filled again by an update pass, so one more pass runs before the
  // slots are looked at.
  news().update_requests(0);
  EXPECT_TRUE(news().threads()[0] && news().threads()[1]) << "a new worker in its slot";
  EXPECT_TRUE(news().threads()[0]->thread->is_running());
}

TEST_F(NewsWorkers, ALateResultIsNeverTakenForTheNextRequests) {
  server.route("/slow.json", {.code = 200, .body = "slow", .delay = 0.6});
  server.route("/fast.json", {.code = 200, .body = "fast"});
  const int slow = *news().cache_image(server.url("/slow.json"));
  news().update_requests(0);
  // With nothing waiting, a further pass must leave the running download alone.
  news().update_requests(0);
  news().cancel_request(slow);  // its worker is free again, its download still runs
  // A cancelled request that still waits never starts.
  const int gone = *news().cache_image(server.url("/gone.json"));
  news().cancel_request(gone);
  EXPECT_TRUE(news().pending_urls().empty());

  // If this goes to the worker that is still downloading "slow", that result comes in first. It
  // has to be dropped by its id, or this request would end with the wrong body.
  const int fast = *news().cache_image(server.url("/fast.json"));
  news().update_requests(0);
  // The body is no picture and still the status is OK, because the status covers only the
  // download. The decode belongs to the registry's update, which this test never runs.
  EXPECT_EQ(settle(fast), ps::REQ_OK);
  ASSERT_TRUE(news().get_cached_request(fast));
  EXPECT_EQ(news().get_cached_request(fast)->body, "fast");
  // The recorder notes each URL a worker is given, so a missing "gone" shows that the cancelled
  // request never left the waiting list.
  for (const std::string& h : handed_now()) EXPECT_EQ(h.find("gone"), std::string::npos);
  news().cancel_request(fast);
}

TEST_F(NewsWorkers, ShutdownSendsEveryWorkerItsQuitAndNeverWaits) {
  // A download far longer than any wait below: the busy worker is still in it when the test
  // reads the queues, however slow the machine (the server ends it when the test does).
  server.route("/long.json", {.code = 200, .body = "x", .delay = 60});
  news().cache_image(server.url("/long.json"));
  news().update_requests(0);
  ASSERT_TRUE(news().threads()[0] && news().threads()[1]);
  // The slots are emptied by the shutdown, so the test keeps its own handles on both command
  // queues to count what is left in them.
  auto first = news().threads()[0]->commands, second = news().threads()[1]->commands;
  const auto start = std::chrono::steady_clock::now();
  news().shutdown("news");
  // The download lasts 60 s, so a shutdown that waited for it would go far past these 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(news().threads()[0] || news().threads()[1]);
  EXPECT_FALSE(news().inited);
  // The idle worker takes its quit at once; the busy one finds it after its download.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Two quits are sent, one to each queue. The idle worker takes its own, which brings the sum
  // from 2 to 1; the last one stays until the long download ends. A sum of 0 would mean that the
  // busy worker was sent nothing.
  while (first->get_count() + second->get_count() > 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(first->get_count() + second->get_count(), 1u);
}

}  // namespace
