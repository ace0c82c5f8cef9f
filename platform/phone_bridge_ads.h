// The desktop's advert networks (services 10 "chartboost" and 12 "admob", and the publisher
// SDK's adverts, service 71, once its section has an `advert` table), standing in for the
// phone's advert SDKs behind the desktop activity. The publisher SDK preloads by itself: a
// video is under way whenever none is ready.
//
// A preload (cacheVideoAd) makes a video ready after `preload_after` seconds; hasVideoAd answers
// true from then on. A show takes the ready video and draws a placeholder advert over the game
// (draw_overlay, after the game's frame), which takes every tap and key while it shows. It ends
// after `duration` seconds with 0, or with 31 as soon as its close mark is tapped; a network
// scripted to fail ends the show at once with its status; one scripted to forget the request
// shows it and then no longer knows it (status -1), as a network that lost its show does. A
// show without a ready video fails with NO_FILL.
//
//   admob = { advert = { preload_after = 1, duration = 4, ending = "watched" } },
//   chartboost = { advert = { ending = "failed", status = 3 } },    -- or "forgotten"
//
// Main thread only.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/value.h"

namespace platform {
struct Event;
}

namespace platform::phone_bridge {

class DesktopActivity;

class AdvertStandIn {
 public:
  static constexpr int CLOSED_EARLY = 31;
  static constexpr int NO_FILL = 3;

  enum class Ending { watched, failed, forgotten };
  struct Network {
    double preload_after = 1;
    double duration = 4;
    Ending ending = Ending::watched;
    int fail_status = NO_FILL;
    // When the preloaded video is ready (device clock); infinity: none asked for.
    double ready_at = std::numeric_limits<double>::infinity();
    int shows = 0;
    // Preloads by itself (the publisher SDK): asked whether a video is ready, it starts one.
    bool preloads_itself = false;
  };
  struct Show {
    int rid = 0;
    int srvid = 0;
    double started = 0;
    double duration = 0;
  };

  explicit AdvertStandIn(DesktopActivity& activity) : act_(activity) {}

  void reset();
  // Takes the `advert` table of a service section of an advert network.
  void configure(int srvid, const zcore::Value& advert);
  // The network of the service, nullptr for a service that shows no adverts.
  Network* network(int srvid);

  void cache(int srvid, const std::string& type);
  bool has_video(int srvid, const std::string& type);
  int show(int srvid, const std::string& type);

  // The advert on screen, if any.
  const Show* showing();
  // Closes the advert on screen (its close mark tapped): the request ends with 31.
  bool close();
  void draw();
  bool input(const platform::Event& e);
  // The console's "activity ads ..." (ready NAME, ending NAME watched|failed [STATUS]|forgotten,
  // duration NAME S, close).
  std::string command(const std::vector<std::string>& args);

 private:
  // The close mark in window pixels: centre and radius.
  struct Mark {
    double x, y, r;
  };
  Mark close_mark() const;

  DesktopActivity& act_;
  std::map<int, Network> networks_;
  std::optional<Show> show_;
};

}  // namespace platform::phone_bridge
