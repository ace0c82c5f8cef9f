#include "all/services/platform_services_zvideo.h"

namespace platform_services {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("platform_services_zvideo");
  return l;
}

}  // namespace

ZVideo::ZVideo() {
  log();  // the logger exists from the start, so its level can be set before its first line
  SRV_DISPLAY_NAME = "Native video";
  update_interval = 1;
  can_be_paused = false;
  has_status = true;
}

bool ZVideo::init(const std::string& name, const zcore::Value&) {
  if (inited) {
    log().debug("service %s already inited", name);
  } else {
    std::unique_ptr<NativeLibrary> lib = load_library("zvideo");
    if (!lib) {
      log().error("ZVideo library could not be loaded from %s", get_library_file("zvideo"));
      return false;
    }
    auto initialize = lib->function<bool()>("zvideo_initialize");
    is_finished_ = lib->function<bool()>("zvideo_is_finished");
    set_video_ = lib->function<void(const char*, bool)>("zvideo_set_video");
    play_ = lib->function<void()>("zvideo_play");
    stop_ = lib->function<void()>("zvideo_stop");
    if (!initialize || !is_finished_ || !set_video_ || !play_ || !stop_) {
      // A library without the player's calls is no player.
      log().error("ZVideo library could not be loaded from %s", get_library_file("zvideo"));
      is_finished_ = nullptr;
      set_video_ = nullptr;
      play_ = stop_ = nullptr;
      return false;
    }
    lib_ = std::move(lib);
    if (initialize()) log().info("Zvideo inited properly");
    inited = true;
  }
  add_name(name);
  return true;
}

bool ZVideo::is_finished() {
  // Without a player there is nothing to wait for.
  return !is_finished_ || is_finished_();
}

void ZVideo::set_video_name(const std::string& name, bool absolute) {
  if (set_video_) set_video_(name.c_str(), absolute);
}

void ZVideo::play() {
  if (play_) play_();
}

void ZVideo::stop() {
  if (stop_) stop_();
}

ZVideo& zvideo() {
  static ZVideo v;
  return v;
}

}  // namespace platform_services
