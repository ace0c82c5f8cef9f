/*
 * Plays an optional video, then the logo animation, then calls the callback given to init() once.
 * init() picks the native video, the file video or the logo alone, and a video that cannot be
 * shown falls through to start_animation(). update() advances the clock and the timer that carries
 * the tweens and delays, and watches for the video's end or time-out. skip() replaces the pending
 * steps with a short fade to done(). The tweens write straight into the views, so the timer must
 * be cleared before the views are released.
 */
#include "all/screens/screen_splash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "all/director.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/services/platform_services_zvideo.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_video.h"
#include "lib/zframe/zui_window.h"
#include "platform/audio.h"
#include "platform/filesystem.h"
#include "version.h"

namespace screen_splash {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_splash");
  return l;
}

// Empty pieces are kept and the end of the text closes the last one, so even an empty text gives
// one element; choose_native_video() relies on that when it takes [0].
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// "16x9" -> 16/9; nullopt for a text that is not two numbers joined by "x".
std::optional<double> aspect_ratio(const std::string& text) {
  auto parts = split(text, 'x');
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) return std::nullopt;
  char* end = nullptr;
  double a = std::strtod(parts[0].c_str(), &end);
  if (*end) return std::nullopt;
  double b = std::strtod(parts[1].c_str(), &end);
  if (*end || b <= 0) return std::nullopt;
  return a / b;
}

// The walk over named videos: the chosen aspect text, "Landscape", an item without width at
// once, else the width strictly nearest `width`.
std::optional<std::string> pick_item(const std::vector<std::string>& items,
                                     const std::string& aspect, double width) {
  std::optional<std::string> best;
  double best_d = 99999;
  for (const std::string& item : items) {
    // The last four characters are taken as the extension: "16x9_Landscape_1920.mp4" splits into
    // "16x9", "Landscape" and "1920".
    if (item.size() <= 4) continue;
    auto parts = split(item.substr(0, item.size() - 4), '_');
    if (parts.size() < 2 || parts[0] != aspect || parts[1] != "Landscape") continue;
    if (parts.size() == 2) return item;
    char* end = nullptr;
    double iw = std::strtod(parts[2].c_str(), &end);
    // An empty third part also leaves end at the terminator, so without its own test it would
    // count as width 0.
    if (parts[2].empty() || *end) continue;
    // For a width of 1700, an item of 1280 is 420 away and one of 1920 is 220 away, so the second
    // replaces the first; an equal distance would not.
    if (std::abs(iw - width) < best_d) {
      best_d = std::abs(iw - width);
      best = item;
    }
  }
  return best;
}

// The aspect text of (ratio, text) pairs nearest `aspect`: the first strictly nearer one
// wins, starting from "4x3" at distance 9999.
template <class Pairs>
std::string nearest_aspect(const Pairs& pairs, double aspect) {
  double best_d = 9999;
  std::string chosen = "4x3";
  for (const auto& [ratio, text] : pairs) {
    // The order of the pairs decides ties, so each caller orders them for the side it wants. With
    // choose_file_video()'s table and an aspect of 1.7, the distances begin 0.467, 0.078, 0.1 and
    // then grow, which leaves "16x9".
    if (std::abs(aspect - ratio) < best_d) {
      best_d = std::abs(aspect - ratio);
      chosen = text;
    }
  }
  return chosen;
}

std::shared_ptr<zui::ZView> make_view(const char* klass, zui::InitArgs args = {}) {
  const zui::ClassInfo* c = zui::find_class(klass);
  return c ? std::dynamic_pointer_cast<zui::ZView>(c->create(args)) : nullptr;
}

// A logo view of the atlas frame, or a plain one of the fallback size when the frame is
// missing (said once), so the timeline runs the same.
std::shared_ptr<zui::ZView> logo_view(const std::string& name, zcore::Point fallback) {
  bool has = bool(zframe::image_db.s(name, true));
  auto v = has ? make_view("ZImageView", {{"image_name", Value(name)}}) : make_view("ZImageView");
  if (!v) return nullptr;
  v->id = name;
  if (!has) {
    static bool warned = false;
    if (!warned) log().warning("the splash frame %s is missing; the logo shows blank", name);
    warned = true;
    // start_animation() places the logo halves by their sizes, so a blank view needs one too.
    v->size = fallback;
  }
  return v;
}

// The game's name (its locale's "GAME_TITLE_<GAME>"), written across the logo's text panel and
// shrunk to fit inside its border; nothing when the locale has no name.
void write_name(zui::ZView& panel, double scale) {
  std::string key = "GAME_TITLE_" + std::string(VH_GAME);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  const std::string name = i18n::_(key);
  if (name == key || panel.size.x < 1 || panel.size.y < 1) return;
  // The label takes the splash's units when it is made; the next screen finds the statics as
  // they were.
  const double old_scale = gg::GGLabel::font_scale, old_ref_h = gg::GGLabel::ref_h;
  gg::GGLabel::font_scale = scale;
  gg::GGLabel::ref_h = 1080;
  auto view = make_view("GGLabel");
  // Restored before the cast is tested, so the early return leaves the statics as they were too.
  gg::GGLabel::font_scale = old_scale;
  gg::GGLabel::ref_h = old_ref_h;
  auto* label = dynamic_cast<gg::GGLabel*>(view.get());
  if (!label) return;
  label->id = "logo_name";
  label->text = name;
  label->font_name = "h";
  label->font_size = 96;
  label->fit_lines = 2;
  label->text_align = "center";
  label->vertical_align = "middle";
  label->text_shadow = true;
  label->text_shadow_offset = {3, 3};
  label->colors.text = platform::Color{255, 214, 90, 255};
  // Inside the panel's border.
  label->pos = panel.size * 0.08;
  // 0.84 is 1 - 2 * 0.08, which keeps the margins equal: a panel 760 wide gets a label of 638.4
  // starting at 60.8.
  label->size = panel.size * 0.84;
  panel.add_child(view);
}

}  // namespace

namespace {

// The registry's native video player, as the splash drives it.
class NativeVideo final : public VideoService {
 public:
  explicit NativeVideo(platform_services::ZVideo& p) : p_(p) {}
  void set_video_name(const std::string& name, bool absolute) override {
    p_.set_video_name(name, absolute);
  }
  void play() override { p_.play(); }
  bool is_finished() override { return p_.is_finished(); }
  void stop() override { p_.stop(); }

 private:
  platform_services::ZVideo& p_;
};

}  // namespace

namespace {

// A duration in seconds from the features table: its default when unset, and when the value is
// not a number of seconds at least `least` (logged).
double seconds_setting(const char* key, double fallback, double least) {
  const Value& v = services::features().get(key);
  if (v.is_nil()) return fallback;
  // isfinite keeps out NaN and infinity; an infinite time-out would never stop a stuck video. A
  // time-out of 0.5 is below its least of 1, so it is logged and becomes 30.
  if (v.is_number() && std::isfinite(v.as_number()) && v.as_number() >= least) return v.as_number();
  log().warning("the features setting %s is not a duration of at least %g s (%s): %g s it is", key,
                least, v.describe(), fallback);
  return fallback;
}

}  // namespace

VideoSettings features_video_settings() {
  VideoSettings v;
  if (const Value& service = services::features().get("splash_video_service");
      service.is_string()) {
    v.service = service.as_string();
    const Value& items = services::features().get("splash_video_service_items");
    // Entries count from 1. The is_table test sits in the loop condition, so a setting of another
    // type simply gives no items.
    for (int i = 1; items.is_table() && i <= items.length(); ++i)
      if (items[i].is_string()) v.service_items.push_back(items[i].as_string());
    v.service_path = services::features().get("splash_video_service_path").string_or("");
  }
  v.video_path = services::features().get("splash_video_path").string_or("");
  v.fade_out_duration = seconds_setting("splash_fade_out_duration", v.fade_out_duration, 0);
  v.video_timeout = seconds_setting("splash_video_timeout", v.video_timeout, 1);
  v.file_url = !platform::fs::is_fused();
  return v;
}

std::optional<std::string> choose_native_video(const std::vector<std::string>& items, double sw,
                                               double sh, double w) {
  std::vector<std::pair<double, std::string>> pairs;
  for (const std::string& item : items) {
    std::string text = split(item, '_')[0];
    if (auto r = aspect_ratio(text)) pairs.emplace_back(*r, text);
  }
  // Ascending order hands a tie in nearest_aspect() to the smaller ratio. If no item has a
  // readable aspect, the pairs are empty and "4x3" is looked for.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return pick_item(items, nearest_aspect(pairs, sw / sh), w);
}

std::optional<std::string> choose_file_video(const std::vector<std::string>& items, double w,
                                             double h, double sw) {
  // Listed from widest to narrowest, so a tie goes to the larger ratio. The aspect comes from this
  // table, not from the folder: if no item carries the chosen text, the result is empty even when
  // other aspects are there.
  static const std::pair<double, const char*> table[] = {{19.5 / 9, "19.5x9"},
                                                         {16.0 / 9, "16x9"},
                                                         {16.0 / 10, "16x10"},
                                                         {4.3 / 3, "4.3x3"},
                                                         {4.0 / 3, "4x3"}};
  return pick_item(items, nearest_aspect(table, w / h), sw);
}

ScreenSplash::ScreenSplash() {
  log();  // the screen's logger exists from the start (tests capture it)
  required_textures = {"screen_splash"};
  ref_res =
      texture_size_alias(VH_TARGET == "desktop" || VH_TARGET == "console" ? "fullhd" : "ipadhd");
  load_global = [] { return storage.load_global(); };
  load_settings = [] { return storage.load_settings(); };
  // The source is kept in shimmer_ so that destroy() can stop a sound still playing. A failure
  // here costs only the sound.
  play_shimmer = [this](double volume) {
    std::string path = sound_db.files_path + "/logo_shimmer.ogg", err;
    auto src = platform::audio::Source::create(path, platform::audio::SourceType::Stream, &err);
    if (!src) {
      log().warning("the shimmer %s cannot be played: %s", path, err);
      return;
    }
    src->set_volume(volume);
    src->play();
    shimmer_ = src;
  };
  // A service that is not a ZVideo or is not initialised gives null, and play_video_hw() then goes
  // straight to the logo.
  find_video_service = [](const std::string& name) -> std::shared_ptr<VideoService> {
    auto* p = dynamic_cast<platform_services::ZVideo*>(platform_services::registry().service(name));
    if (!p || !p->inited) {
      log().warning("no video service %s in this build", name);
      return nullptr;
    }
    return std::make_shared<NativeVideo>(*p);
  };
  video_settings = features_video_settings();
  list_folder = [](const std::string& folder) { return platform::fs::get_directory_items(folder); };
}

void ScreenSplash::init(double ww, double hh, DoneCallback cb) {
  // Callbacks left from an earlier run would act on the new state, so the timer is emptied first.
  // done_ is set before the views are made, because the failure path below reports through done().
  timer_.clear();
  done_ = std::move(cb);
  w = ww;
  h = hh;
  skipped = animation_started = false;
  clock_ = video_start_ts_ = 0;
  video.reset();
  video_service.reset();
  auto area = screen_utils::clamp_window_aspect(w, h, std::nullopt, 1080);
  sw = area.sw;
  sh = area.sh;
  scale = area.scale;
  auto layers = screen_utils::make_fade_window(area);
  if (!layers) {
    log().error("the splash views cannot be made; going on without the splash");
    done();
    return;
  }
  window_ = layers->window;
  content = layers->content;
  overlay = layers->overlay;

  Value global = load_global ? load_global() : Value();
  first_launch = !global.is_table() || global["first_launch_time"].is_nil();

  // The native service wins when both kinds of video are set. Its start waits on the timer, so a
  // skip within 0.1 s cancels it.
  if (!video_settings.service.empty())
    timer_.after(0.1, [this] { play_video_hw(); });
  else if (!video_settings.video_path.empty())
    play_video_sw();
  else
    start_animation();
}

void ScreenSplash::start_animation() {
  if (skipped || animation_started) return;
  animation_started = true;
  Value settings = load_settings ? load_settings() : Value();
  const Value& vfx = settings.is_table() ? settings["volume_fx"] : Value();
  double volume = vfx.is_number() ? vfx.as_number() : 1;

  logo_image = logo_view("logo_image", {420, 420});
  logo_text = logo_view("logo_text", {760, 300});
  if (!logo_image || !logo_text) {
    done();
    return;
  }
  double wi = logo_image->size.x, wt = logo_text->size.x;
  // The image hangs by its right edge and the text by its left, so their x positions are the edges
  // facing each other, and the stretch below grows outward from there.
  logo_image->anchor = {wi, logo_image->size.y / 2};
  logo_text->anchor = {0, logo_text->size.y / 2};
  logo_image->pos.y = logo_text->pos.y = sh / 2;
  content->add_child(logo_image);
  content->add_child(logo_text);
  write_name(*logo_text, scale);

  shine = logo_view("logo_image_shine_0001", logo_image->size);
  if (shine) {
    shine->animation = zui::Animation{.prefix = "logo_image_shine", .from = 1, .to = 16};
    shine->loop = false;
    shine->ts = -1;
    shine->hidden = true;
    logo_image->add_child(shine);
  }

  // The tweens hold raw addresses inside the views; the members keep those views alive while the
  // timer runs.
  for (auto* v : {logo_image.get(), logo_text.get()}) {
    v->alpha = 0;
    v->scale.x = 2;
    timer_.tween(0.2, {{&v->alpha, 1.0}, {&v->scale.x, 1.0}}, "linear");
  }
  // cx is the seam's x when both halves together are centred. With sw 1920 and widths 420 and 760,
  // iw is 1180 and cx is 960 - 590 + 420 = 790; the halves start at 580 and 1000 and end at 769
  // and 811, a gap of 42.
  double iw = std::floor(wi + wt);
  double cx = sw / 2 - iw / 2 + wi;
  logo_image->pos.x = cx - wi / 2;
  logo_text->pos.x = cx + wi / 2;
  double fade = video_settings.fade_out_duration;
  timer_.tween(0.6, &logo_image->pos.x, cx - 0.05 * wi, "in-bounce");
  // Both slides last 0.6 s, so the follow-up hangs on just one of them; on both it would run
  // twice. volume and fade are locals, hence captured by value.
  timer_.tween(0.6, &logo_text->pos.x, cx + 0.05 * wi, "in-bounce", [this, volume, fade] {
    if (play_shimmer) play_shimmer(volume);
    if (shine) {
      shine->ts = 0;
      shine->hidden = false;
      timer_.after(17.0 / 30, [this] { shine->hidden = true; });
    }
    timer_.after(1.5, [this, fade] {
      timer_.tween(fade, {{&logo_image->alpha, 0.0}, {&logo_text->alpha, 0.0}}, "linear");
      // The fade gets 0.2 s of margin before the hand-over. A fade of 2 s puts the outcome at 0.6
      // + 1.5 + 2.2 = 4.3 s.
      timer_.after(fade + 0.2, [this] { done(); });
    });
  });
}

void ScreenSplash::play_video_hw() {
  auto name = choose_native_video(video_settings.service_items, sw, sh, w);
  if (!name) {
    log().warning("could not find video");
    start_animation();
    return;
  }
  std::string path =
      video_settings.service_path.empty() ? *name : video_settings.service_path + "/" + *name;
  bool absolute = false;
  if (video_settings.file_url) {
    // An unpackaged game: the player gets the file in the development layout's resources.
    path = "file://" + VH_FULLPATH_BASE + "/_assets/_resources/" + std::string(version.bundle_id) +
           "/splash_videos/" + *name;
    absolute = true;
    log().info("PLAYING ABSOLUTE VIDEO: %s", path);
  }
  video_service = find_video_service ? find_video_service(video_settings.service) : nullptr;
  if (!video_service) {
    start_animation();
    return;
  }
  video_service->set_video_name(path, absolute);
  video_service->play();
  log().info("the splash video %s plays", path);
  video_start_ts_ = clock_;
}

void ScreenSplash::play_video_sw() {
  std::string path = VH_PATH_ASSETS_ROOT + "/" + video_settings.video_path;
  if (!path.empty() && path.back() == '*') {
    std::string folder = path.substr(0, path.size() >= 2 ? path.size() - 2 : 0);
    auto name =
        choose_file_video(list_folder ? list_folder(folder) : std::vector<std::string>{}, w, h, sw);
    if (!name) {
      log().warning("could not find video");
      start_animation();
      return;
    }
    path = folder + "/" + *name;
  }
  auto v = std::dynamic_pointer_cast<zui::ZVideoView>(
      make_view("ZVideoView", {{"video_name", Value(path)}}));
  if (!v || !v->video) {
    log().warning("the splash video %s cannot be played", path);
    start_animation();
    return;
  }
  double vw = v->video->get_width(), vh = v->video->get_height();
  // Scales the video to cover the whole area and lets the longer side overflow. A 1920x1080 video
  // on 1440x1080 is the wider one, so k = 1080 / 1080 = 1 and 240 units fall outside on each side.
  double k = vw / vh <= sw / sh ? sw / vw : sh / vh;
  v->size = {vw, vh};
  v->scale = {k, k};
  v->anchor = {vw / 2, vh / 2};
  v->pos = {sw / 2, sh / 2};
  v->video->play();
  content->add_child(v);
  video = v;
  video_start_ts_ = clock_;
}

void ScreenSplash::after_video() {
  // The pause runs on the timer, so a skip during it also cancels the logo.
  timer_.after(0.25, [this] { start_animation(); });
}

void ScreenSplash::update(double dt) {
  clock_ += dt;
  // The timer runs before elapsed is taken: play_video_hw() may start in this very call and set
  // video_start_ts_ to the clock_ just advanced, which makes elapsed 0.
  timer_.update(dt);
  WindowScreen::update(dt);
  double elapsed = clock_ - video_start_ts_;
  if (video_service) {
    bool finished = video_service->is_finished();
    if (finished || elapsed > video_settings.video_timeout) {
      if (!finished)
        log().warning("the splash video did not end after %.0f s; stopped",
                      video_settings.video_timeout);
      else
        log().info("the splash video ended");
      video_service->stop();
      // Released before after_video(), so the next frame does not enter this branch and queue the
      // logo again.
      video_service.reset();
      after_video();
    }
  } else if (video && !skipped && elapsed > 0.5) {
    // Not asked during the first 0.5 s, so a video slow to begin is not taken for one that has
    // ended. After a skip the video stays in place under the darkening overlay.
    bool playing = video->video && video->video->is_playing() && !video->video->at_end();
    if (!playing || elapsed > video_settings.video_timeout) {
      if (playing)
        log().warning("the splash video did not end after %.0f s; stopped",
                      video_settings.video_timeout);
      video->destroy();
      video->remove_from_parent();
      video.reset();
      after_video();
    }
  }
}

bool ScreenSplash::on_input(const platform::Event& e) {
  using K = platform::EventType;
  switch (e.type) {
    case K::keypressed:
    case K::mousepressed:
    case K::touchpressed:
    case K::gamepadpressed:
      skip();
      return true;
    default:
      return false;
  }
}

void ScreenSplash::skip() {
  if (first_launch) {
    log().debug("cannot skip in first launch");
    return;
  }
  // overlay is null before init() has built the window and after destroy(). A second press must
  // not restart the fade.
  if (skipped || !overlay) return;
  skipped = true;
  // Drops the logo's pending steps, its own call of done() among them. The native player is
  // stopped next because it draws above the game and would cover the fade.
  timer_.clear();
  if (video_service) {
    video_service->stop();
    video_service.reset();
  }
  overlay->hidden = false;
  overlay->alpha = 0;
  overlay->order_to_front();
  timer_.tween(0.25, &overlay->alpha, 1.0, "linear", [this] { done(); });
}

void ScreenSplash::done() {
  if (!done_) return;
  // The callback is moved out and the member emptied before the call, so a callback that leads
  // back into done() or destroy() finds nothing left to hand over.
  DoneCallback cb = std::move(done_);
  done_ = nullptr;
  ScreenSwitch outcome;
  outcome.args = SplashDone{};
  outcome.prevent_loading = VH_TARGET == "phone";
  cb(outcome);
}

void ScreenSplash::destroy() {
  // The order matters: pending tweens point into the views released below, and emptying done_
  // makes sure no outcome follows a destroyed screen.
  timer_.clear();
  done_ = nullptr;
  if (video_service) video_service->stop();
  video_service.reset();
  if (shimmer_) shimmer_->stop();
  shimmer_.reset();
  WindowScreen::destroy();
  content = overlay = logo_image = logo_text = shine = nullptr;
  video = nullptr;
}

void register_screen() {
  director::register_screen("screen_splash", [] { return std::make_shared<ScreenSplash>(); });
}

}  // namespace screen_splash
