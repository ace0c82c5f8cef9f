// The native video player (the splash's hardware-played intro): a thin layer over the native
// library "zvideo" that starts it once and forwards its four calls. A build turns it on by
// naming its registry entry in the feature `splash_video_service`; the splash then takes it from
// the registry under that name:
//
//   video.set_video_name("file:///.../intro.mp4", true);
//   video.play();  ... until video.is_finished() ...  video.stop();
//
// The status (true while started) is checked by the registry once a second and reported under
// every name the service was started under. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "all/services/platform_services.h"

namespace platform_services {

class ZVideo final : public Provider {
 public:
  ZVideo();

  // Loads and starts the library, or adds the name to a started service; false when the
  // library cannot be loaded.
  bool init(const std::string& name, const zcore::Value& params) override;
  // Only clears the started mark: the library stays loaded, a playing video plays on.
  void shutdown(const std::string& name) override { inited = false; }
  zcore::Value get_status() override { return zcore::Value(inited); }

  bool is_finished();
  void set_video_name(const std::string& name, bool absolute);
  void play();
  void stop();

 private:
  std::unique_ptr<NativeLibrary> lib_;
  bool (*is_finished_)() = nullptr;
  void (*set_video_)(const char*, bool) = nullptr;
  void (*play_)() = nullptr;
  void (*stop_)() = nullptr;
};

ZVideo& zvideo();

}  // namespace platform_services
