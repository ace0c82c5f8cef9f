// The news service (kind "news", registry name "news_qn"): a small JSON news feed and its pictures
// fetched over the HTTPS service, the last feed kept in memory, pictures added to the image
// database, and whether the player has news he has not seen yet (the seen marks live in the
// global record's `news`: `last_seen_time`, `last_refresh_id`).
//
//   news.cache_news();        // then SGN_PS_NEWS_CACHED("news", ok, rid, status)
//   news.cache_image(path);   // then SGN_PS_NEWS_IMAGE_CACHED("image", ok, rid, status)
//   zframe::image_db.i(news_image_name(path))   // the picture, once cached
//
// Only a 2xx answer replaces the feed. Pictures are named apart from the game's frames (a feed
// cannot replace a sprite), in the group "cached_news_images" at `texture_scale`, and go when
// that group is unloaded.
// Main thread only: callbacks run inside the registry's update.
#pragma once

#include <string_view>

#include <map>
#include <optional>
#include <string>

#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "platform/graphics.h"

namespace platform_services {

// The image database's name of a news picture.
std::string news_image_name(const std::string& path);

// The longest news list and picture either news client takes, and the most pixels a picture
// may have: a feed cannot fill the game's memory.
inline constexpr size_t NEWS_LIST_MAX_BYTES = size_t(1) << 20;
inline constexpr size_t NEWS_PICTURE_MAX_BYTES = size_t(4) << 20;
inline constexpr long long NEWS_PICTURE_MAX_PIXELS = 2048LL * 2048;
// A news picture decoded only as the formats the feed may carry (PNG and JPEG, told by their
// first bytes, never by what the server says) and only when its header gives at most
// NEWS_PICTURE_MAX_PIXELS; nullptr and *error otherwise.
platform::ImageDataPtr decode_news_picture(std::string_view bytes, std::string* error);

// The feed's state both news providers keep: the last feed, whether the player has seen it
// (the global record's "news"), and the feed's dates.
class NewsFeed {
 public:
  // The feed's items when it has at least one.
  std::optional<zcore::Value> get_news() const;
  bool has_force_show() const;
  bool has_unseen() const;
  void mark_seen();
  zcore::Value load_news_data() const;
  void save_news_data(const zcore::Value& news);

  // The first "YYYY-MM-DDThh:mm" in the text as local time; a bare day reads as 12:00; a text
  // with neither gives now; nullopt for a date the device's time type cannot hold.
  static std::optional<double> date_to_time(const std::string& text);
  static std::string time_to_date(double time);
  // The headers every news request carries: the game, the edition, the player's locale and
  // local time, and the feed's id and store.
  static HeaderTable feed_headers(const std::string& news_id, const std::string& news_store);

  // The last feed (nil before one came).
  zcore::Value cached_data;
};

class NewsQnHttps final : public Provider, public NewsFeed {
 public:
  static constexpr const char* TEXTURE_GROUP = "cached_news_images";
  NewsQnHttps();

  // Needs the HTTPS service running and params `news_id` and `news_store`.
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }
  zcore::Value get_status() override { return {}; }

  std::optional<int> cache_news();
  std::optional<int> cache_image(const std::string& path);

  struct Response {
    std::string url;
    double ts = 0;
    int code = 0;
    HeaderTable header;
    std::optional<std::string> body;
  };
  const Response* get_cached_request(int rid) const;

  // The feed's URL (no path) or a picture's; nullopt without a news URL.
  std::optional<std::string> get_url(const std::optional<std::string>& path = std::nullopt) const;
  HeaderTable get_headers(const std::string& url) const;

  // The pictures' reference scale.
  double texture_scale = 1;
  std::string texture_group = TEXTURE_GROUP;

 private:
  void store_response(int rid, std::string url, const HttpResponse& r);
  bool add_picture(const std::string& path, const std::string& bytes);
  std::map<int, Response> cache_;
  std::string news_id_, news_store_;
};

NewsQnHttps& news_qn();
// The started news service of the registry, or nullptr.
NewsQnHttps* running_news();

}  // namespace platform_services
