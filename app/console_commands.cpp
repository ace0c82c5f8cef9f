#include "app/console_commands.h"

#include <cstdlib>

#include "all/i18n.h"
#include "all/services/platform_services.h"
#include "all/shell.h"
#include "lib/zcore/log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/event.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"

namespace console_commands {

void register_all() {
  namespace c = platform::console;
  using Args = std::vector<std::string>;
  c::register_command("fps", "frames per second and the frame rate asked for", [](const Args&) {
    return fmt::sprintf("%.1f fps (DRAW_FPS %s)", platform::clock::get_fps(),
                        zcore::Value(DRAW_FPS).describe());
  });
  c::register_command("param", "param KEY: a start-up parameter", [](const Args& a) {
    if (a.empty()) return std::string("usage: param KEY");
    return shell::main.params[zcore::Value(a[0])].describe();
  });
  c::register_command("locale", "locale [NAME]: the current locale, or switch to NAME",
                      [](const Args& a) {
                        if (!a.empty()) {
                          if (!i18n::is_supported(a[0])) return "unsupported locale " + a[0];
                          shell::main.set_locale(a[0]);
                        }
                        return i18n::current_locale();
                      });
  c::register_command("tr", "tr KEY: the translation of a text key", [](const Args& a) {
    return a.empty() ? std::string("usage: tr KEY") : i18n::_(a[0]);
  });
  c::register_command("log_level", "log_level N: the root logger's level (0..5)",
                      [](const Args& a) {
                        if (!a.empty()) {
                          char* end = nullptr;
                          long n = std::strtol(a[0].c_str(), &end, 10);
                          if (*end || n < 0 || n > 5) return std::string("usage: log_level 0..5");
                          zcore::log::root().level = int(n);
                        }
                        return std::to_string(zcore::log::root().level);
                      });
  c::register_command("ps", "the platform services: key, name, clock, status and queued requests",
                      [](const Args&) {
                        std::string out;
                        for (const std::string& l : platform_services::registry().describe())
                          out += (out.empty() ? "" : "; ") + l;
                        return out.empty() ? std::string("no platform service started") : out;
                      });
  c::register_command("stats", "draw calls and texture memory of the last frame", [](const Args&) {
    auto s = platform::graphics::get_stats();
    return fmt::sprintf("drawcalls %d, images %d, canvases %d, fonts %d, texture memory %.1f MB",
                        s.drawcalls, s.images, s.canvases, s.fonts,
                        double(s.texture_memory) / 1048576.0);
  });
  c::register_command("key", "key NAME: press and release a key", [](const Args& a) {
    if (a.empty()) return std::string("usage: key NAME");
    platform::Event p, r;
    p.type = platform::EventType::keypressed;
    r.type = platform::EventType::keyreleased;
    p.key = r.key = a[0];
    platform::event::push(p);
    platform::event::push(r);
    return std::string("ok");
  });
  c::register_command("quit", "quit the game", [](const Args&) {
    platform::event::push_quit();
    return std::string("bye");
  });
}

}  // namespace console_commands
