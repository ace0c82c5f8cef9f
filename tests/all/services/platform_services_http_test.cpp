#include "all/services/platform_services_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "lib/zcore/dump.h"
#include "platform/clock.h"
#include "platform/https_transport.h"
#include "platform/phone_bridge.h"
#include "tests/all/log_capture.h"
#include "tests/all/scoped_time_zone.h"
#include "tests/all/services/http_test_support.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

TEST(HttpText, HeaderTextAndTables) {
  struct Case {
    const char* text;
    ps::HeaderTable table;
  };
  const Case cases[] = {
      {"", {}},
      {"Content-Type:image/png", {{"Content-Type", "image/png"}}},
      {"Content-Type: image/png", {{"Content-Type", " image/png"}}},
      {"A:1\n\n\nB:2\n", {{"A", "1"}, {"B", "2"}}},
      {"A:1\nA:2", {{"A", "2"}}},
      {"Location:https://x/y", {{"Location", "https://x/y"}}},
      {"no colon\n:no name\nno value:\nOk:1", {{"Ok", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ps::string_to_header(c.text), c.table);
  }
  EXPECT_EQ(ps::header_to_string(nullptr), "");
  const ps::HeaderTable empty;
  EXPECT_EQ(ps::header_to_string(&empty), "");
  const ps::HeaderTable two = {{"A", "1"}, {"B", " 2"}};
  EXPECT_EQ(ps::string_to_header(ps::header_to_string(&two)), two);
  EXPECT_EQ(ps::header_to_string(&two).find('\n'), 3u);
  EXPECT_EQ(ps::header_to_string(&two).back(), '2');
}

TEST(HttpText, ParseJson) {
  LogCapture log(ps::logger());
  std::string error;
  EXPECT_FALSE(ps::parse_json("{", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(log.count("invalid json:", "ERROR"), 1u);
  // The line says where a body broke, never what it holds (it may be anyone's response).
  for (const char* body : {R"({"token":"S3CRET")", R"({"token": S3CRET})", "S3CRET", "[1, 2"}) {
    log.clear();
    EXPECT_FALSE(ps::parse_json(body, &error)) << body;
    EXPECT_EQ(error.find("S3CRET"), std::string::npos) << error;
    ASSERT_EQ(log.lines.size(), 1u) << body;
    EXPECT_EQ(log.lines[0].find("S3CRET"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("invalid json: parse error"), std::string::npos) << log.lines[0];
  }
  std::optional<Value> list = ps::parse_json("[]");
  ASSERT_TRUE(list && list->is_table());
  EXPECT_EQ(list->length(), 0);
  std::optional<Value> obj = ps::parse_json(R"({"age": 16, "a": [1, "x", null, true]})");
  ASSERT_TRUE(obj);
  EXPECT_EQ((*obj)["age"], Value(16));
  EXPECT_EQ((*obj)["a"][2], Value("x"));
  EXPECT_EQ((*obj)["a"][4], Value(true));
}

TEST(HttpText, DatesInLocalTime) {
  ScopedTimeZone tz("America/New_York");
  ps::set_wall_clock([] { return 1234567890.0; });
  auto local = [](int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return double(std::mktime(&tm));
  };
  struct Case {
    const char* text;
    double want;
  };
  const Case cases[] = {
      {"2021-12-31", local(2021, 12, 31, 12, 0)},
      {"2021-12-31T23:59", local(2021, 12, 31, 23, 59)},
      {"born 2021-07-04T08:30:59.123Z!", local(2021, 7, 4, 8, 30)},
      {"2021-07-04T7", local(2021, 7, 4, 7, 0)},
      {"2021-07-04:05", local(2021, 7, 4, 12, 5)},
      {"id 12021-07-04", local(2021, 7, 4, 12, 0)},
      {"2021-7-04 then 2022-01-02", local(2022, 1, 2, 12, 0)},
      {"31/12/2021", 1234567890.0},
      {"", 1234567890.0},
  };
  LogCapture log(ps::logger());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ps::date_to_time(c.text), c.want);
  }
  EXPECT_EQ(log.count("invalid input date:31/12/2021. fallback to current date", "ERROR"), 1u);
  EXPECT_EQ(ps::time_to_date(ps::date_to_time("2021-03-04T17:05")), "2021-03-04T17:05:00Z");
  // A device whose time type ends in 2038.
  ps::set_narrow_time(true);
  EXPECT_EQ(ps::date_to_time("2040-06-01"), local(2038, 1, 1, 0, 0));
  EXPECT_EQ(ps::date_to_time("1890-06-01"), local(1902, 1, 1, 0, 0));
  ps::set_narrow_time(false);
  EXPECT_EQ(ps::date_to_time("2040-06-01"), local(2040, 6, 1, 12, 0));
  ps::set_wall_clock(nullptr);
}

TEST(HttpTransport, ReservedHosts) {
  EXPECT_TRUE(platform::https_transport::is_reserved_host("https://consent.example.invalid/x"));
  EXPECT_TRUE(platform::https_transport::is_reserved_host("https://u@a.invalid.:443/?q"));
  EXPECT_FALSE(platform::https_transport::is_reserved_host("https://invalid.example.com/"));
  EXPECT_FALSE(platform::https_transport::is_reserved_host("https://127.0.0.1:5/a.invalid"));
}

// The service over the desktop activity's real transport, against the loopback server. The
// registry's clock is fake (time-outs); the exchanges take real time, so a poll waits for them.
class HttpService : public HttpServiceTest {
 protected:
  // The request's answer (nullopt when no callback came).
  std::optional<ps::HttpResponse> exchange(bool post, const std::string& path,
                                           const ps::HeaderTable* headers = nullptr,
                                           const std::string& body = "") {
    std::optional<ps::HttpResponse> got;
    auto cb = [&](const ps::HttpResponse& r) { got = r; };
    const std::string url = server.url(path) + "?secret=s3cr3t";
    rid = post ? http->post(url, headers, body, cb) : http->get(url, headers, cb);
    poll_until([&] { return got.has_value(); });
    return got;
  }

  int rid = 0;
};

TEST_F(HttpService, GetAndPostCarryHeadersAndBodiesBothWays) {
  LogCapture log(ps::logger());
  std::string binary("\x89PNG\0\r\n\x1a\0\xff", 10);
  server.route("/get", {200, "Content-Type:application/json\nX-Answer:  two  ", "{\"ok\":true}"});
  server.route("/post", {201, "Content-Type:image/png", binary});
  server.route("/empty", {204, "", ""});
  const ps::HeaderTable headers = {{"Accept", "application/json"}, {"x-functions-key", "k3y"}};

  std::optional<ps::HttpResponse> r = exchange(false, "/get", &headers);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->rid, rid);
  EXPECT_EQ(r->url, server.url("/get") + "?secret=s3cr3t");
  EXPECT_EQ(r->code, 200);
  EXPECT_EQ(r->headers.at("Content-Type"), "application/json");
  EXPECT_EQ(r->headers.at("X-Answer"), "two  ");
  EXPECT_EQ(r->body, "{\"ok\":true}");
  // The response is dropped on the transport once its callback has run.
  EXPECT_EQ(pb::desktop().requests().count(rid), 0u);

  r = exchange(true, "/post", &headers, binary);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 201);
  EXPECT_EQ(r->headers.at("Content-Type"), "image/png");
  EXPECT_EQ(r->body, binary);

  r = exchange(false, "/empty");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 204);
  EXPECT_EQ(r->body, std::string());

  // A 404 is a finished exchange with its code.
  r = exchange(false, "/nowhere");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->code, 404);

  const std::vector<HttpsFixture::Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].headers.at("x-functions-key"), "k3y");
  EXPECT_EQ(seen[0].headers.at("accept"), "application/json");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].body, binary);
  EXPECT_EQ(seen[1].headers.at("x-functions-key"), "k3y");

  // Logs name the URL without its query; no header value or body.
  EXPECT_GT(log.count("/get"), 0u);
  for (const std::string& l : log.lines) {
    EXPECT_EQ(l.find("s3cr3t"), std::string::npos) << l;
    EXPECT_EQ(l.find("k3y"), std::string::npos) << l;
    EXPECT_EQ(l.find("\"ok\""), std::string::npos) << l;
  }
}

// A body past the request's bound ends the exchange and reaches the caller as a failure,
// without the body; one within it arrives whole.
TEST_F(HttpService, ABodyPastItsBoundIsAFailure) {
  const std::string big(300 << 10, 'x');
  server.route("/big", {200, "Content-Type:application/json", big});
  struct Case {
    std::optional<size_t> max;
    bool taken;
  };
  for (const Case& c :
       {Case{size_t(100) << 10, false}, Case{size_t(400) << 10, true}, Case{std::nullopt, true}}) {
    SCOPED_TRACE(c.max ? std::to_string(*c.max) : std::string("the transport's bound"));
    std::optional<ps::HttpResponse> got;
    http->get(
        server.url("/big"), nullptr, [&](const ps::HttpResponse& r) { got = r; }, std::nullopt,
        std::nullopt, c.max);
    poll_until([&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status == 0, c.taken);
    EXPECT_EQ(got->body.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(got->body->size(), big.size());
    }
  }
  // The transport's own bound holds for every request.
  EXPECT_EQ(platform::https_transport::Exchange{}.max_body, size_t(8) << 20);
}

TEST_F(HttpService, FailuresTimeOutsAndCancels) {
  // A dropped connection: a failure with no code, headers or body.
  server.route("/drop", {200, "", "", 0, true});
  std::optional<ps::HttpResponse> r = exchange(false, "/drop");
  ASSERT_TRUE(r);
  EXPECT_NE(r->status, 0);
  EXPECT_FALSE(r->code);
  EXPECT_TRUE(r->headers.empty());
  EXPECT_FALSE(r->body);

  // A certificate that the CA file does not vouch for fails too.
  platform::https_transport::set_ca_file("/nonexistent-ca.pem");
  r = exchange(false, "/drop");
  ASSERT_TRUE(r);
  EXPECT_NE(r->status, 0);
  platform::https_transport::set_ca_file(server.ca_file());

  // A server whose certificate another CA signed, and a host name the certificate does not
  // name, are refused; a redirect is never followed (to plain http least of all).
  HttpsFixture other;
  other.route("/x", {200, "", "theirs"});
  const std::string port = std::to_string(server.port());
  server.route("/x", {200, "", "ours"});
  server.route("/to_http", {302, "Location:http://127.0.0.1:" + port + "/x", ""});
  for (const std::string& url : {other.url("/x"), "https://localhost:" + port + "/x"}) {
    std::optional<ps::HttpResponse> got;
    http->get(url, nullptr, [&](const ps::HttpResponse& res) { got = res; });
    poll_until([&] { return got.has_value(); });
    ASSERT_TRUE(got) << url;
    EXPECT_NE(got->status, 0) << url;
    EXPECT_FALSE(got->body) << url;
  }
  r = exchange(false, "/to_http");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 302);
  EXPECT_NE(r->body, std::optional<std::string>("ours"));

  // A request the transport never finishes is dropped after its time-out, without a callback.
  server.route("/slow", {200, "", "late", 60});
  int calls = 0;
  LogCapture log(ps::logger());
  const int slow = http->get(
      server.url("/slow"), nullptr, [&](const ps::HttpResponse&) { ++calls; }, 30);
  for (int i = 0; i < 29; ++i) {
    now += 1;
    ps::registry().update(1);
  }
  EXPECT_TRUE(http->get_pending_requests()->contains(slow));
  now += 2;
  ps::registry().update(2);
  EXPECT_FALSE(http->get_pending_requests()->contains(slow));
  EXPECT_EQ(log.count("timed out", "ERROR"), 1u);
  EXPECT_EQ(log.count("http_get:" + server.url("/slow") + " timed out"), 1u);

  // A request cancelled before the poll never calls back.
  server.route("/fast", {200, "", "x"});
  const int cancelled =
      http->get(server.url("/fast"), nullptr, [&](const ps::HttpResponse&) { ++calls; });
  http->cancel_request(cancelled);
  poll_until([] { return false; }, 0.3);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(pb::desktop().requests().count(cancelled), 0u);
}

// On the frame clock (a headless run) a real exchange answers a round trip of frame time after
// it starts, in the same frame whether the server is quick or slow: that frame waits for it.
TEST_F(HttpService, OnTheFrameClockAnAnswerComesInTheSameFrameHoweverSlowTheServer) {
  namespace clock = platform::clock;
  server.route("/quick", {200, "", "q"});
  server.route("/slow", {200, "", "s", 0.4});
  clock::reset();
  clock::set_fixed_step(1.0 / 30);
  struct Answer {
    int frames = 0;
    int status = -1;
    double waited = 0;
  };
  auto fetch = [&](const std::string& path) {
    pb::DesktopActivity& a = pb::desktop();
    const double created = clock::get_game_time();
    const int rid = a.create_https_request(80, {"GET", server.url(path), "", std::nullopt});
    Answer got;
    while (got.frames < 100) {
      const auto start = std::chrono::steady_clock::now();
      got.status = a.request_status(rid);
      got.waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (got.status != 1) break;
      clock::step();
      ++got.frames;
    }
    EXPECT_GE(clock::get_game_time() - created, pb::DesktopActivity::HTTPS_ROUND_TRIP - 1e-9);
    return got;
  };
  const Answer quick = fetch("/quick");
  const Answer slow = fetch("/slow");
  clock::set_fixed_step(std::nullopt);
  clock::reset();
  EXPECT_EQ(quick.status, 0);
  EXPECT_EQ(slow.status, 0);
  EXPECT_GT(quick.frames, 0);
  EXPECT_EQ(slow.frames, quick.frames);
  EXPECT_GE(slow.waited, 0.3);
}

}  // namespace
