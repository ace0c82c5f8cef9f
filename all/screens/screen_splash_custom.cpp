/*
 * Shows a still picture and a line of text between two fades, then calls the callback given to
 * init(). init() builds the window and passes on to start_animation(), which reads the features
 * record, fills content and queues the fades on the timer that update() advances. The overlay does
 * all the fading: alpha 1 is black, 0 shows the content. skip() swaps the queued steps for a
 * shorter fade, and both routes end in done().
 */
#include "all/screens/screen_splash_custom.h"

#include "all/director.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/services/services.h"
#include "all/storage.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_window.h"
#include "version.h"

namespace screen_splash_custom {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_splash_custom");
  return l;
}

constexpr double REF_H = 1080;
// SHOWN_UNTIL counts from the start of the sequence and includes the fade-in, so the picture is
// fully visible for 2 - 0.5 = 1.5 s.
constexpr double FADE_IN = 0.5, SHOWN_UNTIL = 2, FADE_OUT = 0.5, SKIP_FADE = 0.25;

std::shared_ptr<zui::ZView> make_view(const char* klass, zui::InitArgs args = {}) {
  const zui::ClassInfo* c = zui::find_class(klass);
  return c ? std::dynamic_pointer_cast<zui::ZView>(c->create(args)) : nullptr;
}

// The picture as an image of its own (named after its file), or empty when it cannot be read.
std::string load_picture(const std::string& file) {
  // The image is registered under this name, so a later showing finds it here and does not read
  // the file again.
  const std::string name = "splash_custom:" + file;
  if (zframe::image_db.s(name, true)) return name;
  const size_t slash = file.rfind('/');
  auto loaded = zframe::image_db.load_image_file(file.substr(slash + 1), file.substr(0, slash));
  if (!loaded || !loaded->image) return {};
  zframe::image_db.add_image(name, loaded->image, "splash_custom");
  return name;
}

}  // namespace

std::string image_path(const std::string& bundle_id, const std::string& path,
                       const std::string& image) {
  std::string out = "_assets/_resources/" + bundle_id;
  // An empty path adds no segment, which avoids a double slash: "app", "" and "b.png" give
  // "_assets/_resources/app/b.png".
  if (!path.empty()) out += "/" + path;
  return out + "/" + image;
}

ScreenSplashCustom::ScreenSplashCustom() {
  log();  // the screen's logger exists from the start (tests capture it)
  ref_res =
      texture_size_alias(VH_TARGET == "desktop" || VH_TARGET == "console" ? "fullhd" : "ipadhd");
  load_global = [] { return storage.load_global(); };
  settings = [] { return services::features().get("show_splash_custom"); };
}

void ScreenSplashCustom::init(double ww, double hh, DoneCallback cb) {
  timer_.clear();
  done_ = std::move(cb);
  w = ww;
  h = hh;
  skipped = prevent_skip = false;
  picture = text = nullptr;
  const auto area = screen_utils::clamp_window_aspect(w, h, std::nullopt, REF_H);
  sw = area.sw;
  sh = area.sh;
  // Set before start_animation() makes the text, because a label takes these statics when it is
  // made.
  gg::GGLabel::font_scale = area.scale;
  gg::GGLabel::ref_h = REF_H;
  auto layers = screen_utils::make_fade_window(area);
  if (!layers) {
    log().error("the custom splash views cannot be made; going on without the splash");
    done();
    return;
  }
  window_ = layers->window;
  content = layers->content;
  overlay = layers->overlay;
  overlay->hidden = false;

  const Value global = load_global ? load_global() : Value();
  first_launch = !global.is_table() || global["first_launch_time"].is_nil();
  start_animation();
}

void ScreenSplashCustom::start_animation() {
  const Value record = settings ? settings() : Value();
  if (record.is_nil() || record == Value(false)) {
    log().error("features.show_splash_custom missing!");
    // A black screen for the splash's time, then the outcome: the edition goes on.
    overlay->alpha = 1;
    timer_.after(SHOWN_UNTIL + FADE_OUT, [this] { done(); });
    return;
  }
  if (skipped) return;
  const Value& image = record["image"];
  if (image.is_string()) {
    const std::string file = image_path(std::string(version.bundle_id),
                                        record["path"].string_or(""), image.as_string());
    const bool exists = zframe::asset_files::is_file(file);
    if (exists)
      log().info("IMAGE FILE: %s exists:%s", file, "true");
    else
      log().error("IMAGE FILE: %s exists:%s", file, "false");
    // A file that is absent or cannot be read leaves the name empty; the text and the fades go on
    // without the picture.
    const std::string name = exists ? load_picture(file) : "";
    if (!name.empty()) picture = make_view("ZImageView", {{"image_name", Value(name)}});
    if (picture) {
      picture->anchor = {picture->size.x / 2, picture->size.y / 2};
      picture->pos = {sw / 2, sh / 2};
      content->add_child(picture);
    }
  }
  const Value& key = record["text_key"];
  if (key.is_string()) {
    const std::string translated = i18n::_(key.as_string());
    text = make_view("GGLabel");
    if (auto* label = dynamic_cast<gg::GGLabel*>(text.get())) {
      // A lookup that returns the key itself counts as untranslated, and a blank line is shown
      // instead of the raw key.
      label->text = translated == key.as_string() ? std::string() : translated;
      label->font_name = "sans_bold";
      label->font_size = 28;
      label->text_align = "center";
      label->vertical_align = "middle";
      label->colors.text = platform::Color{255, 255, 255, 255};
    }
    if (text) {
      // The anchor is half the size, so pos is the box's centre. At 1920x1080 the box is 960x270
      // around (960, 864), from 729 to 999 in height.
      text->size = {sw / 2, sh / 4};
      text->anchor = {sw / 4, sh / 8};
      text->pos = {sw / 2, 4 * sh / 5};
      content->add_child(text);
    }
  }
  // Held until the fade-in's callback: skip() sets the overlay's alpha to 0, which during the
  // fade-in would make the picture jump out of the black.
  prevent_skip = true;
  overlay->alpha = 1;
  timer_.tween(FADE_IN, &overlay->alpha, 0.0, "linear", [this] { prevent_skip = false; });
  // Queued beside the fade-in, not after it, so the two times do not add up.
  timer_.after(SHOWN_UNTIL, [this] {
    timer_.tween(FADE_OUT, &overlay->alpha, 1.0, "linear", [this] { done(); });
  });
}

void ScreenSplashCustom::skip() {
  if (first_launch) {
    log().debug("cannot skip in first launch");
    return;
  }
  if (prevent_skip || skipped || !overlay) return;
  skipped = true;
  // Cancels the queued fade-out and its done(). A skip at 2.2 s, already partway into that fade,
  // begins again from clear and hands over at 2.45 s.
  timer_.clear();
  overlay->alpha = 0;
  overlay->hidden = false;
  timer_.tween(SKIP_FADE, &overlay->alpha, 1.0, "linear", [this] { done(); });
}

void ScreenSplashCustom::update(double dt) {
  timer_.update(dt);
  WindowScreen::update(dt);
}

bool ScreenSplashCustom::on_input(const platform::Event& e) {
  using K = platform::EventType;
  switch (e.type) {
    case K::keypressed:
    case K::mousepressed:
    case K::touchpressed:
      skip();
      return true;
    default:
      return false;
  }
}

void ScreenSplashCustom::done() {
  if (!done_) return;
  // Emptied before the call, so the outcome is handed over once even if the callback comes back
  // here.
  DoneCallback cb = std::move(done_);
  done_ = nullptr;
  ScreenSwitch outcome;
  outcome.args = SplashDone{};
  outcome.prevent_loading = VH_TARGET == "phone";
  cb(outcome);
}

void ScreenSplashCustom::destroy() {
  // Cleared first, since the tweens write into the overlay released below.
  timer_.clear();
  done_ = nullptr;
  WindowScreen::destroy();
  content = overlay = picture = text = nullptr;
}

void register_screen() {
  director::register_screen("screen_splash_custom",
                            [] { return std::make_shared<ScreenSplashCustom>(); });
}

}  // namespace screen_splash_custom
