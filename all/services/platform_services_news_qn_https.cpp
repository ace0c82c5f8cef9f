/*
 * Fetches a JSON feed and its pictures through the HTTP service, keeps the last feed in memory and
 * works out whether the player still has news to see. A request starts in cache_news or
 * cache_image, which build the URL and headers and return a request id. The callback later stores
 * the response under that id, parses the feed or registers the picture, and emits a signal whether
 * or not that worked. The seen marks compare the feed's date and refresh id with those in the
 * global record. init has to succeed first, since the headers carry the id and store it reads.
 */
#include "all/services/platform_services_news_qn_https.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "all/i18n.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "globals.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"
#include "version.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  return logger();
}

// The framework's short name, as the news server knows the engine.
constexpr const char* ENGINE = "zframe";

// A response header's value by name, whatever the letter case of the name (HTTP/2 sends names
// in lower case).
std::optional<std::string> header_value(const HeaderTable& h, const std::string& name) {
  // The sizes are compared first because this form of std::equal would read past the end of a
  // shorter b. The casts matter too: tolower is undefined for a negative char.
  auto same = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (const auto& [k, v] : h)
    if (same(k, name)) return v;
  return std::nullopt;
}

// A response without a code counts as a failure.
bool is_2xx(const std::optional<int>& code) {
  return code && *code >= 200 && *code < 300;
}

}  // namespace

// The key is the path exactly as given to cache_image, not the resolved URL: "a/b.png" becomes
// "news_image:a/b.png". Look pictures up through this function, or the names will not match.
std::string news_image_name(const std::string& path) {
  // No frame of the game's atlases starts with this.
  return "news_image:" + path;
}

NewsQnHttps::NewsQnHttps() {
  SRV_DISPLAY_NAME = "News (HTTPS)";
  update_interval = 1;
  can_be_paused = true;
}

bool NewsQnHttps::init(const std::string& kind, const zcore::Value& params) {
  // A second init only adds a name. Its params are not read, so the id and store of the first one
  // stay in force.
  if (inited) {
    log().debug("service %s already inited", kind);
    add_name(kind);
    return true;
  }
  // The HTTP service has to be started before this one. Both request methods ask for it again, as
  // it may have stopped since.
  if (!running_http()) {
    log().error("platform_services_news_qn requires platform_services_http inited");
    return false;
  }
  if (!params["news_id"].is_string() || !params["news_store"].is_string()) {
    log().error("platform_services_news_qn requires news_id and news_store params");
    return false;
  }
  news_id_ = params["news_id"].as_string();
  news_store_ = params["news_store"].as_string();
  // Set only once both params are stored, so a failed init leaves running_news returning nullptr.
  inited = true;
  add_name(kind);
  return true;
}

// The base is read from the remote config on each call, so a changed value applies from the next
// request. A missing, empty or non-text value means no base, and then only an absolute path gives
// a URL.
std::optional<std::string> NewsQnHttps::get_url(const std::optional<std::string>& path) const {
  std::optional<std::string> base;
  if (const zcore::Value u = services::remote_config().v("news_url");
      u.is_string() && !u.as_string().empty())
    base = u.as_string();
  if (DEBUG) {
    if (const char* d = std::getenv("DEBUG_NEWS_URL"); d && *d) {
      // Remembers the value last logged, so the override is reported when it changes and not on
      // each request.
      static std::string told;
      if (told != d) log().error("overriding news url with debug value %s", std::string(d));
      told = d;
      base = d;
    }
  }
  if (!path) return base;
  if (path->rfind("http", 0) == 0) return *path;
  if (!base) return std::nullopt;
  if (!path->empty() && (*path)[0] == '/') {
    // scheme: // host path
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < base->size()) {
      size_t slash = base->find('/', at);
      if (slash == std::string::npos) slash = base->size();
      if (slash > at) pieces.push_back(base->substr(at, slash - at));
      at = slash + 1;
    }
    if (pieces.size() < 2) return std::nullopt;
    return pieces[0] + "//" + pieces[1] + *path;
  }
  return *base + "/" + *path;
}

HeaderTable NewsQnHttps::get_headers(const std::string&) const {
  return feed_headers(news_id_, news_store_);
}

// Built afresh for each request, because the locale and the local time can change between two of
// them.
HeaderTable NewsFeed::feed_headers(const std::string& news_id, const std::string& news_store) {
  return {
      {"accept", "application/json, image/jpeg, image/png"},
      {"qn_engine", ENGINE},
      {"accept-language", i18n::current_locale()},
      {"qn_appid", news_id},
      {"qn_appversion", std::string(version.string_short)},
      {"qn_bundle", std::string(version.bundle_id)},
      {"qn_store", news_store},
      {"qn_platform", std::string(VH_PLATFORM)},
      {"qn_game", std::string(VH_GAME)},
      {"qn_target", std::string(VH_TARGET)},
      {"qn_appversion_long", std::string(version.string)},
      {"qn_localtime", time_to_date(wall_now())},
  };
}

// Error pages are stored as well, and a missing code is stored as 0. For a picture, url holds the
// path the caller gave.
void NewsQnHttps::store_response(int rid, std::string url, const HttpResponse& r) {
  cache_[rid] = Response{std::move(url), wall_now(), r.code.value_or(0), r.headers, r.body};
}

// The pointer leads into the map. Inserting other ids leaves it valid, but a new response under
// the same id overwrites what it points to.
const NewsQnHttps::Response* NewsQnHttps::get_cached_request(int rid) const {
  auto it = cache_.find(rid);
  return it == cache_.end() ? nullptr : &it->second;
}

// nullopt means that no request was started, so no signal will follow.
std::optional<int> NewsQnHttps::cache_news() {
  const std::optional<std::string> url = get_url();
  HttpService* http = running_http();
  if (!url || !http) {
    log().debug("no news url: the news are not fetched");
    return std::nullopt;
  }
  const HeaderTable headers = get_headers(*url);
  // The callback runs after this method has returned, so it owns a copy of the URL. It also holds
  // this, so the service must outlive its requests.
  return http->get(
      *url, &headers,
      [this, url = *url](const HttpResponse& r) {
        bool ok = false;
        if (r.status == REQ_OK) {
          store_response(r.rid, url, r);
          if (!is_2xx(r.code)) {
            // An error page is no feed, whatever its body: the last feed stays.
            log().info("news answered %s: the last feed stays", r.code.value_or(0));
          } else if (!r.body) {
            // A 2xx without a body counts as a success and leaves the last feed in place.
            ok = true;
          } else if (std::optional<zcore::Value> feed = parse_json(*r.body)) {
            cached_data = *feed;
            ok = true;
          } else {
            // A 2xx whose body does not parse drops the last feed: get_news then gives nullopt,
            // and the signal carries ok = false.
            cached_data = zcore::Value();
          }
        }
        signals::emit(SGN_PS_NEWS_CACHED, std::string("news"), ok, r.rid, r.status);
      },
      std::nullopt, std::nullopt, NEWS_LIST_MAX_BYTES);
}

namespace {

// The caller must have checked that at + n lies within b, and n may be at most 4. The bytes 04 38
// give 4 * 256 + 56 = 1080. The cast keeps bytes above 0x7F from being sign-extended.
uint32_t big_endian(std::string_view b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | uint8_t(b[at + i]);
  return v;
}

// Width and height from a JPEG's frame header (the first SOF marker), or nullopt.
std::optional<std::pair<uint32_t, uint32_t>> jpeg_size(std::string_view b) {
  // Starts behind the two-byte start marker, which the caller has checked. The loop condition
  // keeps both the marker and its length field in bounds.
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (uint8_t(b[at]) != 0xFF) return std::nullopt;
    const uint8_t marker = uint8_t(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {  // no length
      at += 2;
      continue;
    }
    // The length counts its own two bytes, so less than 2 is malformed. With a length of 16 at
    // offset 2, the next marker is at 2 + 2 + 16 = 20.
    const uint32_t len = big_endian(b, at + 2, 2);
    if (len < 2) return std::nullopt;
    // C4, C8 and CC lie in the same range but are not frame headers, so no size can be read from
    // them.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The frame header holds the marker (2 bytes), length (2), precision (1), height (2) and
      // width (2), hence 9 bytes. Height comes first, so the two are swapped for the pair.
      if (at + 9 > b.size()) return std::nullopt;
      return std::make_pair(big_endian(b, at + 7, 2), big_endian(b, at + 5, 2));
    }
    at += 2 + len;
  }
  return std::nullopt;
}

}  // namespace

platform::ImageDataPtr decode_news_picture(std::string_view b, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return platform::ImageDataPtr();
  };
  std::optional<std::pair<uint32_t, uint32_t>> size;
  static constexpr std::string_view PNG = "\x89PNG\r\n\x1a\n";
  // The signature takes 8 bytes and the chunk length 4, then come "IHDR" at 12, the width at 16
  // and the height at 20: 24 bytes in all.
  if (b.size() >= 24 && b.substr(0, 8) == PNG && b.substr(12, 4) == "IHDR") {
    size = std::make_pair(big_endian(b, 16, 4), big_endian(b, 20, 4));
  } else if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
    size = jpeg_size(b);
    if (!size) return fail("a JPEG picture without a readable frame header");
  } else {
    return fail("not a PNG or JPEG picture");
  }
  const long long pixels = (long long)size->first * (long long)size->second;
  if (size->first == 0 || size->second == 0 || pixels > NEWS_PICTURE_MAX_PIXELS)
    return fail("a picture of " + std::to_string(size->first) + " x " +
                std::to_string(size->second) + " pixels is refused (at most " +
                std::to_string(NEWS_PICTURE_MAX_PIXELS) + ")");
  return platform::ImageData::from_memory(b, error);
}

// Decodes the bytes, then makes a graphics image of them. Both steps write to the same error text,
// so the log names the one that failed, and nothing is added to the database.
bool NewsQnHttps::add_picture(const std::string& path, const std::string& bytes) {
  std::string error;
  platform::ImageDataPtr data = decode_news_picture(bytes, &error);
  platform::ImagePtr image = data ? platform::graphics::new_image(*data, &error) : nullptr;
  if (!image) {
    log().error("Image could not be created from suffix: %s. error:%s", path,
                error.empty() ? std::string("unknown") : error);
    return false;
  }
  zframe::image_db.add_image(news_image_name(path), image, texture_group, texture_scale);
  return true;
}

// The callback keeps the path and not the URL, so a picture's name does not depend on the news URL
// in force.
std::optional<int> NewsQnHttps::cache_image(const std::string& path) {
  const std::optional<std::string> url = get_url(path);
  HttpService* http = running_http();
  if (!url || !http) return std::nullopt;
  const HeaderTable headers = get_headers(*url);
  return http->get(
      *url, &headers,
      [this, path](const HttpResponse& r) {
        bool ok = false;
        if (r.status == REQ_OK) {
          store_response(r.rid, path, r);
          const std::string type = header_value(r.headers, "Content-Type").value_or("");
          if (type == "image/png" || type == "image/jpeg")
            ok = add_picture(path, r.body.value_or(""));
          else
            ok = true;
        }
        signals::emit(SGN_PS_NEWS_IMAGE_CACHED, std::string("image"), ok, r.rid, r.status);
      },
      std::nullopt, std::nullopt, NEWS_PICTURE_MAX_BYTES);
}

std::optional<zcore::Value> NewsFeed::get_news() const {
  const zcore::Value& items = cached_data["items"];
  if (!items.is_table() || items.length() == 0) return std::nullopt;
  return items;
}

// News is unseen when its date is later than the saved mark, or when the date is not later but the
// refresh id differs. With a mark of 1000, a feed dated 1000 with the same id is seen; with
// another id it is unseen. Without a saved time, as on a first run, dated news is unseen.
bool NewsFeed::has_unseen() const {
  if (!get_news()) return false;
  const zcore::Value& updated = cached_data["lastUpdated"];
  if (!updated.is_string()) return false;
  const std::optional<double> t = date_to_time(updated.as_string());
  if (!t) return false;
  const zcore::Value seen = load_news_data();
  const zcore::Value& seen_time = seen["last_seen_time"];
  if (!seen_time.is_number() || seen_time.as_number() < *t) return true;
  return seen["last_refresh_id"] != cached_data["refreshId"];
}

// Marking the feed as seen also ends the forced showing. The flag must be a real boolean: a number
// or a text does not count.
bool NewsFeed::has_force_show() const {
  const zcore::Value& force = cached_data["forceShow"];
  return force.is_bool() && force.as_bool() && has_unseen();
}

void NewsFeed::mark_seen() {
  zcore::Value news = load_news_data();
  std::optional<double> t;
  if (const zcore::Value& updated = cached_data["lastUpdated"]; updated.is_string())
    t = date_to_time(updated.as_string());
  // Saves the feed's own date where it has one, so has_unseen compares two feed dates and a wrong
  // device clock does not matter.
  news.set("last_seen_time", t ? *t : wall_now());
  news.set("last_refresh_id", cached_data["refreshId"]);
  save_news_data(news);
}

// Gives an empty table when the record has none, so callers can index and set fields without
// checking.
zcore::Value NewsFeed::load_news_data() const {
  const zcore::Value& news = storage.load_global()["news"];
  return news.is_table() ? news : zcore::Value::table();
}

// Loads the whole global record and changes just two fields, so everything else in it survives.
// Pass both fields: one absent from news replaces the kept value.
void NewsFeed::save_news_data(const zcore::Value& news) {
  zcore::Value global = storage.load_global();
  zcore::Value kept = global["news"];
  if (!kept.is_table()) {
    kept = zcore::Value::table();
    global.set("news", kept);
  }
  for (const char* field : {"last_seen_time", "last_refresh_id"}) kept.set(field, news[field]);
  storage.save_global(global);
}

std::optional<double> NewsFeed::date_to_time(const std::string& text) {
  // The search with a time has to come first, as a text with a time also contains a bare day:
  // "2024-03-05T18:30" would otherwise read as noon.
  if (std::optional<DateFields> d = find_date(text, true)) {
    return local_time(d->year, d->month, d->day, *d->hour, *d->minute);
  }
  // A bare day is noon.
  if (std::optional<DateFields> d = find_date(text, false)) {
    return local_time(d->year, d->month, d->day, 12, 0);
  }
  return wall_now();
}

std::string NewsFeed::time_to_date(double time) {
  return platform_services::time_to_date(time);
}

NewsQnHttps& news_qn() {
  static NewsQnHttps n;
  return n;
}

NewsQnHttps* running_news() {
  Provider* p = registry().service("news");
  // Another provider may be registered as "news", so the address is compared. This also rules out
  // nullptr before p is dereferenced.
  if (p != &news_qn() || !p->inited) return nullptr;
  return &news_qn();
}

}  // namespace platform_services
