/*
 * Tests the news service from request to stored picture, with a loopback server in place of the
 * real feed. A fetch goes through the HTTPS service, ends in a signal noted in `heard`, and leaves
 * the parsed feed in the news object, from which the unseen and force-show answers are worked out
 * together with the global record on disk. Dates, picture addresses and the decoding of picture
 * bytes are checked as well. The news object, remote config, image store and wall clock are shared
 * by the program, so the fixture sets them before each test and puts them back after.
 */
#include "all/services/platform_services_news_qn_https.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "all/i18n.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/scoped_time_zone.h"
#include "tests/all/services/http_test_support.h"
#include "tests/support/gl_window.h"
#include "version.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

std::string served_png_bytes() {
  platform::ImageData img(3, 2);
  // One red pixel on an otherwise untouched picture. If encoding fails the text is empty, and the
  // picture test then fails on its PNG case.
  img.set_pixel(1, 1, platform::Color{255, 0, 0, 255});
  return img.encode_png().value_or("");
}

std::string jpeg_bytes() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
  // 64 KiB, far more than a 4 x 4 picture needs; the stream cannot grow past it.
  std::vector<char> buf(1 << 16);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
  std::string out;
  // The 0 keeps the stream open after saving, so its position can still be read. That position is
  // the number of bytes written, and only those are copied out of the buffer.
  if (s && rw && IMG_SaveJPG_RW(s, rw, 0, 90) == 0) out.assign(buf.data(), size_t(SDL_RWtell(rw)));
  if (rw) SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

// The news service over the HTTPS service, against the loopback server, with the global record
// in a save folder of the test's own and a window for the pictures.
class News : public test_support::WithGlWindow<HttpServiceTest> {
 protected:
  void SetUp() override {
    WithGlWindow::SetUp();
    // A skip in the base SetUp leaves only that function, so it has to be checked here before
    // anything uses the window or the server.
    if (IsSkipped()) return;
    static std::atomic<int> n{0};
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for tests within one program.
    dir = std::filesystem::temp_directory_path() /
          ("vh_news_" + std::to_string(getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    storage.init(std::make_shared<storage_io::DirectoryFileSystem>(dir));
    ps::set_wall_clock([this] { return wall; });
    rc.set("news_url", server.url("/a/b.json"));
    // The news object is shared, so a feed kept from the last test is dropped and the object is
    // initialised afresh.
    news().cached_data = Value();
    news().inited = false;
    ASSERT_TRUE(news().init(
        "news", Value::map({{"news_id", "vhf-googleplay"}, {"news_store", "google play"}})));
    handles.push_back(signals::register_handler(
        SGN_PS_NEWS_CACHED, [this](const std::string& k, bool ok, int rid) {
          heard.push_back(k + (ok ? " ok " : " failed ") + std::to_string(rid));
        }));
    handles.push_back(signals::register_handler(
        SGN_PS_NEWS_IMAGE_CACHED, [this](const std::string& k, bool ok, int rid, int status) {
          heard.push_back(k + (ok ? " ok " : " failed ") + std::to_string(rid) + " " +
                          std::to_string(status));
        }));
  }
  void TearDown() override {
    if (IsSkipped()) return;
    for (signals::Handle h : handles) signals::remove(h);
    // The group is unloaded by name and scale, so this has to come before the scale goes back to
    // 1. A test that loaded pictures at scale 2 would otherwise leave them behind.
    zframe::image_db.unload_atlas(ps::NewsQnHttps::TEXTURE_GROUP, news().texture_scale);
    news().texture_scale = 1;
    rc.set("news_url", Value());
    ps::set_wall_clock(nullptr);
    HttpServiceTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  static ps::NewsQnHttps& news() { return ps::news_qn(); }
  // Fetches the feed served as `body` with `code`; whether it came.
  bool fetch(const std::string& body, int code = 200) {
    server.route("/a/b.json",
                 {.code = code, .headers = "Content-Type:application/json", .body = body});
    heard.clear();
    const std::optional<int> rid = news().cache_news();
    // No id means that nothing was asked, so there would be no signal to wait for.
    if (!rid) return false;
    last_rid = *rid;
    poll_until([&] { return !heard.empty(); });
    // True only for a single signal that is ok and carries this request's id; a failed fetch also
    // ends the wait, but gives false.
    return heard.size() == 1 && heard[0] == "news ok " + std::to_string(*rid);
  }
  std::filesystem::path dir;
  double wall = 1700000000;
  int last_rid = 0;
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(News, TheFeedIsAskedWithTheNewsHeaders) {
  // The time header is the local time, so the zone is fixed. The fixture's wall clock of
  // 1700000000 is 2023-11-14 22:13:20 in UTC, the value expected below.
  ScopedTimeZone tz("UTC");
  ASSERT_TRUE(fetch(R"({"items": [{"text": "hello"}]})"));
  const std::vector<HttpsFixture::Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/a/b.json");
  const std::map<std::string, std::string> want = {
      {"accept", "application/json, image/jpeg, image/png"},
      {"qn_engine", "zframe"},
      {"accept-language", i18n::current_locale()},
      {"qn_appid", "vhf-googleplay"},
      {"qn_appversion", std::string(version.string_short)},
      {"qn_bundle", std::string(version.bundle_id)},
      {"qn_store", "google play"},
      {"qn_platform", "android"},
      {"qn_game", "vh2"},
      {"qn_target", "phone"},
      {"qn_appversion_long", std::string(version.string)},
      {"qn_localtime", "2023-11-14T22:13:20Z"},
  };
  // Only the listed headers are compared, so others added by the HTTP layer do no harm. The count
  // comes first because at() throws for a missing name.
  for (const auto& [k, v] : want) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(seen[0].headers.count(k));
    EXPECT_EQ(seen[0].headers.at(k), v);
  }
  ASSERT_TRUE(news().get_news());
  // The items are numbered from 1.
  EXPECT_EQ((*news().get_news())[1]["text"], Value("hello"));
  const ps::NewsQnHttps::Response* r = news().get_cached_request(last_rid);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->url, server.url("/a/b.json"));
  EXPECT_EQ(r->code, 200);
  // The answer is stamped from the wall clock, which stands still here, so the times are equal.
  EXPECT_EQ(r->ts, wall);
}

TEST_F(News, OnlyATwoHundredAnswerReplacesTheFeed) {
  ASSERT_TRUE(fetch(R"({"items": [{"text": "kept"}]})"));
  LogCapture log(ps::logger(), zcore::log::INFO_LEVEL);
  // Valid JSON with an error code: the body must not be used, or the empty list would replace the
  // kept item.
  EXPECT_FALSE(fetch(R"({"items": []})", 500));
  EXPECT_FALSE(fetch(R"({"items": []})", 404));
  ASSERT_TRUE(news().get_news());
  EXPECT_EQ((*news().get_news())[1]["text"], Value("kept"));
  // A body that is no JSON drops the feed.
  EXPECT_FALSE(fetch("{"));
  EXPECT_TRUE(log.has("invalid json:", "ERROR"));
  EXPECT_FALSE(news().get_news());
  // Without a news URL nothing is asked.
  rc.set("news_url", "");
  // No request id is given, so a caller must not wait for a signal.
  EXPECT_FALSE(news().cache_news());
}

TEST_F(News, TheUnseenRule) {
  ScopedTimeZone tz("Europe/Paris");
  struct Case {
    const char* name;
    std::string feed;
    bool mark_first;
    bool unseen, force;
  };
  // News is unseen only with at least one item and a date later than the last time seen.
  // Force-show needs that and a forceShow of exactly true, so the 1 in the last case gives unseen
  // but not forced.
  const Case cases[] = {
      {"no items", R"({"forceShow": true, "lastUpdated": "2023-01-02T10:00"})", false, false,
       false},
      {"empty items even forced",
       R"({"items": [], "forceShow": true, "lastUpdated": "2023-01-02T10:00"})", false, false,
       false},
      {"never seen", R"({"items": [{}], "forceShow": true, "lastUpdated": "2023-01-02T10:00"})",
       false, true, true},
      {"seen", R"({"items": [{}], "forceShow": true, "lastUpdated": "2023-01-02T10:00"})", true,
       false, false},
      {"no date", R"({"items": [{}], "forceShow": true})", false, false, false},
      {"a bare day, seen", R"({"items": [{}], "forceShow": true, "lastUpdated": "2023-01-02"})",
       true, false, false},
      {"forceShow not exactly true",
       R"({"items": [{}], "forceShow": 1, "lastUpdated": "2023-01-02T10:00"})", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seen mark lives in the global record, so a mark from an earlier case would hide the news
    // of this one.
    storage.save_global(Value::table());
    ASSERT_TRUE(fetch(c.feed));
    if (c.mark_first) {
      news().mark_seen();
      wall += 60;  // a later check sees the same news as seen
    }
    EXPECT_EQ(news().has_unseen(), c.unseen);
    EXPECT_EQ(news().has_force_show(), c.force);
  }
  // A new refresh id with the same date is news again; seen, it is not.
  storage.save_global(Value::table());
  ASSERT_TRUE(fetch(
      R"({"items": [{}], "forceShow": true, "lastUpdated": "2023-01-02T10:00", "refreshId": 1})"));
  // Stores the refresh id along with the time seen. The next feed has the same date, so only its
  // id can make it news: "2" differs from the stored 1.
  news().mark_seen();
  EXPECT_FALSE(news().has_unseen());
  EXPECT_EQ(storage.load_global()["news"]["last_refresh_id"], Value(1));
  ASSERT_TRUE(fetch(
      R"({"items": [{}], "forceShow": true, "lastUpdated": "2023-01-02T10:00", "refreshId": "2"})"));
  EXPECT_TRUE(news().has_unseen());
  EXPECT_TRUE(news().has_force_show());
  // The id may be a number or a text; marking the feed with the text id settles it in the same
  // way.
  news().mark_seen();
  EXPECT_FALSE(news().has_unseen());
  // With no feed, marking stores now and no refresh id.
  news().cached_data = Value();
  // Without a feed there is no id to store, and the one from the last marking is gone from the
  // record too, not left over.
  news().mark_seen();
  EXPECT_EQ(storage.load_global()["news"]["last_seen_time"], Value(wall));
  EXPECT_TRUE(storage.load_global()["news"]["last_refresh_id"].is_nil());
}

TEST_F(News, DatesInLocalTime) {
  ScopedTimeZone tz("America/New_York");
  // The reference for a day without a usable time, built in the same zone the dates are read in.
  const double noon = *ps::local_time(2021, 12, 31, 12, 0);
  // The seconds and the Z are ignored: 23:59:59Z is read as 23:59 local time, not as UTC.
  EXPECT_EQ(ps::NewsQnHttps::date_to_time("2021-12-31T23:59:59Z"),
            *ps::local_time(2021, 12, 31, 23, 59));
  EXPECT_EQ(ps::NewsQnHttps::date_to_time("on 2021-12-31"), noon) << "a bare day is noon";
  EXPECT_EQ(ps::NewsQnHttps::date_to_time("2021-12-31T7:05"), noon) << "no two-digit hour";
  EXPECT_EQ(ps::NewsQnHttps::date_to_time("2021-12-30, 2021-12-31T10:30"),
            *ps::local_time(2021, 12, 31, 10, 30))
      << "a day with its time is taken before an earlier bare day";
  // A text with no date in the expected form gives the present time.
  EXPECT_EQ(ps::NewsQnHttps::date_to_time("31/12/2021"), wall);
  // 2040 lies past January 2038, where signed 32-bit seconds end, so the narrow setting gives no
  // time at all. The setting is shared and has to be turned off again before the next call.
  ps::set_narrow_time(true);
  EXPECT_FALSE(ps::NewsQnHttps::date_to_time("2040-01-01T10:00"));
  ps::set_narrow_time(false);
  // The Z is part of the written form only. Noon in New York is written as 12:00, not shifted to
  // 17:00.
  EXPECT_EQ(ps::NewsQnHttps::time_to_date(noon), "2021-12-31T12:00:00Z");
}

TEST_F(News, PictureUrls) {
  rc.set("news_url", "https://news.example.com/a/b.json");
  EXPECT_EQ(news().get_url(), "https://news.example.com/a/b.json");
  // A leading slash replaces the whole path after the host, while a bare name is added behind the
  // full feed address, file name included. A complete address is used as it is, which is why it
  // still works below without a news URL.
  EXPECT_EQ(news().get_url("/x.png"), "https://news.example.com/x.png");
  EXPECT_EQ(news().get_url("img.png"), "https://news.example.com/a/b.json/img.png");
  EXPECT_EQ(news().get_url("https://cdn.example.com/y.jpg"), "https://cdn.example.com/y.jpg");
  rc.set("news_url", "");
  EXPECT_FALSE(news().get_url("/x.png"));
  EXPECT_EQ(news().get_url("http://cdn.example.com/y.jpg"), "http://cdn.example.com/y.jpg");
}

TEST_F(News, PicturesOfTheTwoImageTypesLandInTheNewsGroup) {
  // The scale becomes part of the group's key, so the frames are looked for under scale 2 further
  // down.
  news().texture_scale = 2;
  server.route("/p.png", {.code = 200, .headers = "Content-Type:image/png", .body = served_png_bytes()});
  const std::string jpeg = jpeg_bytes();
  ASSERT_FALSE(jpeg.empty());
  // The header name is in lower case here and capitalised for the PNG; both have to be recognised.
  server.route("/q.jpg", {.code = 200, .headers = "content-type:image/jpeg", .body = jpeg});
  server.route("/t.txt",
               {.code = 200, .headers = "Content-Type:text/plain", .body = "not a picture"});
  server.route("/bad.png",
               {.code = 200, .headers = "Content-Type:image/png", .body = "not a picture"});
  // A feed whose picture is named as a game frame does not replace that frame.
  zframe::image_db.add_image("gui_frame", platform::graphics::new_image(platform::ImageData(1, 1)),
                             "game");
  struct Case {
    std::string path;
    bool ok, added;
  };
  // A fetch can end well without adding a picture. /t.txt arrives as plain text and is not
  // decoded, so it is ok but not added, while /bad.png claims to be a PNG and fails because its
  // bytes cannot be decoded.
  const Case cases[] = {{"/p.png", true, true},
                        {"/q.jpg", true, true},
                        {"/t.txt", true, false},
                        {"/bad.png", false, false},
                        {"gui_frame", true, false}};
  // "gui_frame" has no leading slash, so it is asked for behind the feed's own path.
  server.route("/a/b.json/gui_frame",
               {.code = 200, .headers = "Content-Type:text/plain", .body = ""});
  LogCapture log(ps::logger());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    heard.clear();
    const std::optional<int> rid = news().cache_image(c.path);
    ASSERT_TRUE(rid);
    poll_until([&] { return !heard.empty(); });
    // The status is 0 even for the failed picture, since the request itself went through; only the
    // ok flag tells them apart.
    EXPECT_EQ(heard, (std::vector<std::string>{std::string("image ") + (c.ok ? "ok " : "failed ") +
                                               std::to_string(*rid) + " 0"}));
    // Looked up by news_image_name(), which gives a name of its own: "gui_frame" counts 0 here
    // although a frame of that plain name is in the store.
    EXPECT_EQ(zframe::image_db.db_atlas.count(ps::news_image_name(c.path)), c.added ? 1u : 0u);
    if (c.added) {
      auto frame = zframe::image_db.db_atlas[ps::news_image_name(c.path)];
      EXPECT_EQ(frame->group, zframe::group_key(ps::NewsQnHttps::TEXTURE_GROUP, 2));
    }
    // The request is remembered for failed pictures too, under the path as the caller gave it and
    // not the full address.
    ASSERT_TRUE(news().get_cached_request(*rid));
    EXPECT_EQ(news().get_cached_request(*rid)->url, c.path);
  }
  EXPECT_EQ(log.count("Image could not be created from suffix: /bad.png. error:", "ERROR"), 1u);
  // The game's frame still has its own group and scale, so the feed did not take it over.
  EXPECT_EQ(zframe::image_db.db_atlas["gui_frame"]->group, zframe::group_key("game", 1));
  // The pictures go with their group.
  zframe::image_db.unload_atlas(ps::NewsQnHttps::TEXTURE_GROUP, 2);
  EXPECT_EQ(zframe::image_db.db_atlas.count(ps::news_image_name("/p.png")), 0u);
  // Unloading the news group leaves other groups alone. The frame was added by this test, so it is
  // removed by hand from the shared store.
  EXPECT_EQ(zframe::image_db.db_atlas.count("gui_frame"), 1u);
  zframe::image_db.remove_image("gui_frame");
}

// News pictures are decoded only as PNG or JPEG, told by their first bytes, and only within
// the pixel bound: a picture of 30,000 x 30,000 pixels is refused before it is decoded.
TEST(NewsPictures, OnlyTheFeedsFormatsWithinThePixelBound) {
  // The length is given because the bytes contain zeros, at which a text built from the pointer
  // alone would end.
  const std::string png_2x2(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
      "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63"
      "\xf8\xcf\xc0\xf0\x1f\x84\x19\x60\x0c\x00\x47\xca\x07\xf9\x67\x59\x6e\xb7\x00\x00\x00\x00"
      "\x49\x45\x4e\x44\xae\x42\x60\x82",
      74);
  // The header of a PNG of 30,000 x 30,000 pixels, and a JPEG's frame header of the same.
  const std::string png_huge(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x75\x30\x00\x00"
      "\x75\x30\x08\x06\x00\x00\x00\x66\x27\xf8\xba",
      33);
  // The length is given here too, for the same reason. Headers are enough for the two huge
  // pictures, since they must be refused before any pixel data is read.
  const std::string jpeg_huge(
      "\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x75\x30\x75\x30"
      "\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
      27);
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // nullptr: decoded
  };
  // At 30,000 x 30,000 a picture has 900 million pixels, about 3.6 GB at four bytes each, so the
  // size has to be judged from the header alone. The other refusals are for bytes of another kind,
  // for none at all, and for a JPEG that ends before telling its size.
  const Case cases[] = {
      {"a small PNG", png_2x2, nullptr},
      {"a PNG too large", png_huge, "30000 x 30000 pixels is refused"},
      {"a JPEG too large", jpeg_huge, "30000 x 30000 pixels is refused"},
      {"a JPEG without a frame", std::string("\xff\xd8\xff\xd9", 4), "without a readable frame"},
      {"a GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", "not a PNG or JPEG"},
      {"a bitmap", "BM\x1e\x00\x00\x00\x00\x00\x00\x00\x1a\x00\x00\x00", "not a PNG or JPEG"},
      {"nothing", "", "not a PNG or JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    platform::ImageDataPtr d = platform_services::decode_news_picture(c.bytes, &error);
    // The width shows that a real picture came out, not just a non-null result.
    if (!c.error) {
      ASSERT_TRUE(d) << error;
      EXPECT_EQ(d->get_width(), 2);
    } else {
      EXPECT_FALSE(d);
      // Only a part of the message is compared, so its other wording may change.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
