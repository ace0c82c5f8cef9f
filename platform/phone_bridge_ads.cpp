/*
 * Simulates advert networks on the device clock: each service id maps to a Network whose ready_at
 * tells when its one preloaded video can be shown. cache() sets that time, has_video() compares
 * the clock with it, and show() spends the video and writes the planned end into a request created
 * by the activity. At most one Show is kept, and showing() drops it once it is over, so draw(),
 * input(), close() and command() ask it before they touch show_. reset() has to run before
 * configure(), because it throws away what was configured. The bridge methods at the end only
 * unpack their arguments and forward to this object.
 */
#include "platform/phone_bridge_ads.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/zcore/log.h"
#include "platform/event.h"
#include "platform/graphics.h"
#include "platform/phone_bridge.h"

namespace platform::phone_bridge {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("phone_bridge_ads");
  return l;
}

// Stands for "no preload asked for". A comparison such as now() >= NEVER is false, so a network
// without a preload has no video and needs no separate flag.
constexpr double NEVER = std::numeric_limits<double>::infinity();

// The whole text must be a number: "2.5" gives 2.5, while "2s" stops at the s and is refused.
// Empty text needs its own test because strtod leaves end on the terminator there. Writing !(v >=
// 0) refuses NaN along with negatives. On failure out keeps its value.
bool read_seconds(const std::string& s, double& out) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !(v >= 0)) return false;
  out = v;
  return true;
}

}  // namespace

// Gives the two named networks their default settings. Other services have no entry, and so no
// adverts, unless configure() adds one.
void AdvertStandIn::reset() {
  networks_.clear();
  for (const auto& [id, name] : service_names())
    if (name == "admob" || name == "chartboost") networks_[id] = Network{};
  show_.reset();
}

// The pointer leads into the map's own node: adding another network leaves it valid, reset() does
// not.
AdvertStandIn::Network* AdvertStandIn::network(int srvid) {
  auto it = networks_.find(srvid);
  return it == networks_.end() ? nullptr : &it->second;
}

// Keys absent from the table leave their settings as they are, so command() can pass a table
// holding only an ending without disturbing the times.
void AdvertStandIn::configure(int srvid, const zcore::Value& advert) {
  if (!advert.is_table()) return;
  // The publisher SDK shows adverts of its own once the device gives it a supply.
  const bool sdk = !network(srvid) && act_.service(srvid) &&
                   act_.service(srvid)->name == "ondal_sdk";
  // The index operator creates the entry, which is why the network is looked up again on the next
  // line.
  if (sdk) networks_[srvid].preloads_itself = true;
  Network* n = network(srvid);
  if (!n) return;
  if (advert["preload_after"].is_number())
    n->preload_after = std::max(0.0, advert["preload_after"].as_number());
  // Negative times are raised to zero: a duration of -2 becomes 0.
  if (advert["duration"].is_number()) n->duration = std::max(0.0, advert["duration"].as_number());
  if (advert["status"].is_number()) n->fail_status = advert["status"].int_or(NO_FILL);
  if (advert["ending"].is_string()) {
    const std::string& e = advert["ending"].as_string();
    if (e == "watched")
      n->ending = Ending::watched;
    else if (e == "failed")
      n->ending = Ending::failed;
    else if (e == "forgotten")
      n->ending = Ending::forgotten;
    else
      log().error("device configuration: advert ending %s is not watched, failed or forgotten", e);
  }
  // The SDK starts its first preload as the device starts.
  if (n->preloads_itself) cache(srvid, "rewarded");
}

// One ready time serves all video types; the type is only logged. With preload_after 1, a call at
// clock 10 sets 11, and a second call at 10.5 leaves it at 11.
void AdvertStandIn::cache(int srvid, const std::string& type) {
  Network* n = network(srvid);
  if (!n) return;
  // A preload already under way or done keeps its time.
  if (n->ready_at == NEVER) n->ready_at = act_.now() + n->preload_after;
  log().debug("service %d preloads a %s video", srvid, type);
}

// Asking can change state: a network that preloads by itself starts its next video here, after
// show() has spent the last one.
bool AdvertStandIn::has_video(int srvid, const std::string& type) {
  Network* n = network(srvid);
  if (n && n->preloads_itself && n->ready_at == NEVER) cache(srvid, type);
  // A video scripted as ready (the cached value "video_ad.TYPE") is ready at once.
  if (Service* s = act_.service(srvid)) {
    // This answer does not depend on n, so a scripted value also counts for a service without a
    // network.
    auto it = s->values.find("video_ad." + type);
    if (it != s->values.end() && it->second == "true") return true;
  }
  return n && act_.now() >= n->ready_at;
}

// Returns the request id in every case; how the show ends is written into the request's outcome.
// Without a network, without a request, or with a scripted answer, the request is left as
// create_request() made it.
int AdvertStandIn::show(int srvid, const std::string& type) {
  Network* n = network(srvid);
  const bool scripted = act_.scripted(srvid, "createRequestShowVideoAd");
  const int rid = act_.create_request(srvid, "createRequestShowVideoAd");
  Request* r = act_.find_request(rid);
  if (!n || !r || scripted) return rid;
  r->outcome = Outcome{};
  if (!has_video(srvid, type)) {
    r->outcome.status = NO_FILL;
    r->outcome.after = 0.2;
    r->outcome.error = "no video ready";
    return rid;
  }
  n->ready_at = NEVER;  // the video is spent
  // Spending and counting come before the ending is looked at, so a show that fails also uses up
  // its video and raises the count.
  ++n->shows;
  // A failed show returns before show_ is set, so no overlay appears for it.
  if (n->ending == Ending::failed) {
    r->outcome.status = n->fail_status;
    r->outcome.after = 0.2;
    r->outcome.error = "the advert network failed to show the video";
    return rid;
  }
  r->outcome.status = 0;
  r->outcome.after = n->duration;
  r->forgotten = n->ending == Ending::forgotten;
  // The duration is copied, so a later "duration" command affects the next show and not the one on
  // screen.
  show_ = Show{rid, srvid, act_.now(), n->duration};
  log().info("service %d shows a %s video (request %d, %.1f s)", srvid, type, rid, n->duration);
  return rid;
}

// The end of a show is noticed here, on demand, not by a timer. It is over when its request is
// gone or settled, or when its time has run out: started at 10 with duration 4, it is dropped at
// 14. The returned pointer leads into show_ and is valid until that is reset.
const AdvertStandIn::Show* AdvertStandIn::showing() {
  if (!show_) return nullptr;
  const Request* r = act_.find_request(show_->rid);
  if (!r || r->settled || act_.now() - show_->started >= show_->duration) {
    show_.reset();
    return nullptr;
  }
  return &*show_;
}

bool AdvertStandIn::close() {
  if (!showing()) return false;
  if (Request* r = act_.find_request(show_->rid)) {
    r->outcome.status = CLOSED_EARLY;
    r->outcome.error = "the video was closed before its end";
    // The delay counts from the request's creation, so this makes it due now: created at 10 and
    // closed at 12.5 gives 2.5.
    r->outcome.after = act_.now() - r->created;
    // Takes back the mark show() may have set, so the early close replaces a forgotten ending.
    r->forgotten = false;
  }
  log().info("advert %d closed before its end", show_->rid);
  show_.reset();
  return true;
}

// Shared by draw() and input(), so the mark is tapped where it is drawn. In an 800 by 600 window
// the radius is 600 * 0.045 = 27 and the centre is (751.4, 48.6). The radius does not go below 14,
// which keeps the mark usable in small windows.
AdvertStandIn::Mark AdvertStandIn::close_mark() const {
  const double w = graphics::get_width(), h = graphics::get_height();
  const double r = std::max(14.0, std::min(w, h) * 0.045);
  return {w - r * 1.8, r * 1.8, r};
}

void AdvertStandIn::draw() {
  const Show* s = showing();
  if (!s) return;
  namespace g = platform::graphics;
  const double w = g::get_width(), h = g::get_height();
  const double left = std::max(0.0, s->duration - (act_.now() - s->started));
  const auto name_it = service_names().find(s->srvid);
  const std::string name = name_it != service_names().end() ? name_it->second : "advert";
  const double pw = w * 0.62, ph = h * 0.56, px = (w - pw) / 2, py = (h - ph) / 2;
  // The default font, scaled: the overlay keeps no graphics object of its own past a frame.
  const double unit = std::min(w, h);
  // For a short side of 600 the scales are 3.75 and 2; the lower bounds keep the text readable in
  // small windows.
  const double big = std::max(1.5, unit / 160), small = std::max(1.0, unit / 300);
  // The wrap width is divided by the scale because the text is enlarged afterwards; centred lines
  // then still span the panel.
  auto text = [&](const std::string& t, double y, double scale) {
    g::printf(t, px, y, pw / scale, platform::AlignMode::center, 0, scale, scale);
  };
  g::push();
  // Drops the game's transform, so the overlay is laid out in window pixels, the same coordinates
  // close_mark() uses.
  g::origin();
  const platform::Color before = g::get_color();
  g::set_color(12, 14, 24, 235);
  g::rectangle(platform::DrawMode::fill, 0, 0, w, h);
  // The "video": a panel with a moving stripe so a screenshot shows it plays.
  g::set_color(40, 110, 190);
  g::rectangle(platform::DrawMode::fill, px, py, pw, ph, 12);
  // With duration 4 and 1 second left this is 0.75. The test avoids dividing by a zero duration.
  const double progress = s->duration > 0 ? 1 - left / s->duration : 1;
  g::set_color(250, 200, 60);
  g::rectangle(platform::DrawMode::fill, px, py + ph - 10, pw * progress, 10);
  g::set_color(255, 255, 255);
  text("ADVERT", py + ph * 0.22, big);
  text(name + " - rewarded video", py + ph * 0.5, small);
  // Rounding up makes 3.2 seconds left read as 4, so the count does not reach 0 while the advert
  // is still up.
  text(fmt::sprintf("reward in %d s", int(std::ceil(left))), py + ph * 0.66, small);
  // The close mark.
  const Mark m = close_mark();
  g::set_color(235, 235, 235);
  g::circle(platform::DrawMode::fill, m.x, m.y, m.r);
  g::set_color(30, 30, 30);
  g::set_line_width(std::max(2.0, m.r * 0.18));
  const double k = m.r * 0.45;
  g::line(m.x - k, m.y - k, m.x + k, m.y + k);
  g::line(m.x - k, m.y + k, m.x + k, m.y - k);
  g::set_line_width(1);
  g::set_color(before);
  g::pop();
}

// True means the advert took the event. Without an advert on screen everything is left to the
// game.
bool AdvertStandIn::input(const platform::Event& e) {
  if (!showing()) return false;
  using T = platform::EventType;
  switch (e.type) {
    case T::mousepressed:
    case T::touchpressed: {
      const Mark m = close_mark();
      // The touch area is 1.3 times the drawn radius, about 35 pixels for a radius of 27. A press
      // that misses it is still taken.
      if (std::hypot(e.x - m.x, e.y - m.y) <= m.r * 1.3) close();
      return true;
    }
    // Window, focus and joystick connection events describe lasting changes the game has to
    // follow, so they pass even during an advert.
    case T::quit:
    case T::resize:
    case T::focus:
    case T::visible:
    case T::joystickadded:
    case T::joystickremoved:
      return false;
    default:
      // The advert has the screen: the game hears nothing while it shows.
      return true;
  }
}

std::string AdvertStandIn::command(const std::vector<std::string>& a) {
  const std::string usage =
      "usage: activity ads [close | ready NAME | ending NAME watched|failed [STATUS]|forgotten | "
      "duration NAME SECONDS | preload NAME SECONDS]";
  if (a.empty()) {
    std::string out;
    for (auto& [id, n] : networks_)
      out += fmt::sprintf("%s%s: %s, %d shown", out.empty() ? "" : "; ", service_names().at(id),
                          act_.now() >= n.ready_at ? "video ready"
                          : n.ready_at == NEVER    ? "no video"
                                                   : "preloading",
                          n.shows);
    if (showing()) out += fmt::sprintf("; showing request %d", show_->rid);
    return out;
  }
  // Handled before the service lookup because it takes no name; the commands below need a known
  // network in a[1].
  if (a[0] == "close" && a.size() == 1) return close() ? "ok" : "no advert showing";
  Service* s = a.size() >= 2 ? act_.service(a[1]) : nullptr;
  Network* n = s ? network(s->srvid) : nullptr;
  if (!n) return usage;
  double secs = 0;
  if (a[0] == "ready" && a.size() == 2) {
    // Overrides a preload under way, or stands in for one that was not asked for.
    n->ready_at = act_.now();
    return "ok";
  }
  if (a[0] == "duration" && a.size() == 3 && read_seconds(a[2], secs)) {
    n->duration = secs;
    return "ok";
  }
  if (a[0] == "preload" && a.size() == 3 && read_seconds(a[2], secs)) {
    // Counts from the next preload; a ready time already set is not moved.
    n->preload_after = secs;
    return "ok";
  }
  if (a[0] == "ending" && (a.size() == 3 || a.size() == 4)) {
    zcore::Value t = zcore::Value::map({{"ending", a[2]}});
    if (a.size() == 4) t.set("status", std::atoi(a[3].c_str()));
    // The word is checked here so that a wrong one answers with the usage text; configure() would
    // only log it.
    if (a[2] != "watched" && a[2] != "failed" && a[2] != "forgotten") return usage;
    configure(s->srvid, t);
    return "ok";
  }
  return usage;
}

// ---- the desktop activity's advert methods

void DesktopActivity::define_advert_methods() {
  // A missing argument or one of another type reads as service 0 or an empty type.
  auto args_of = [](const Args& a) {
    int srvid = 0;
    std::string type;
    if (!a.empty())
      if (const int* v = std::get_if<int>(&a[0])) srvid = *v;
    if (a.size() > 1)
      if (const std::string* v = std::get_if<std::string>(&a[1])) type = *v;
    return std::make_pair(srvid, type);
  };
  define("hasVideoAd", signature("IS", "Z"), [this, args_of](const Args& a) -> Arg {
    auto [srvid, type] = args_of(a);
    return adverts_->has_video(srvid, type);
  });
  define("cacheVideoAd", signature("IS", "V"), [this, args_of](const Args& a) -> Arg {
    auto [srvid, type] = args_of(a);
    adverts_->cache(srvid, type);
    return Null{};
  });
  // The name matches the one show() passes to scripted() and create_request(), so a script for
  // this method is found there.
  define("createRequestShowVideoAd", signature("IS", "I"), [this, args_of](const Args& a) -> Arg {
    auto [srvid, type] = args_of(a);
    return adverts_->show(srvid, type);
  });
}

void draw_overlay() {
  desktop().adverts().draw();
}

bool overlay_input(const platform::Event& e) {
  return desktop().adverts().input(e);
}

}  // namespace platform::phone_bridge
