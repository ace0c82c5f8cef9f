// zframe::shader_db: the game's pixel shaders, compiled once and handed out by name. A
// shader N is the source file N.c of the shader folder (on BGFX renderers, not this build,
// a vertex and fragment pair N.vbin, N.fbin in a sub-folder per graphics interface).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/graphics.h"

namespace zframe {

class ShaderDb {
 public:
  void init(const std::string& shader_path, bool preload);
  platform::ShaderPtr get(const std::string& name);
  platform::ShaderPtr get_c(const std::string& name);
  platform::ShaderPtr get_bgfx(const std::string& name);
  void reset() { *this = ShaderDb(); }
  // Draws once with every loaded shader (preloading does it).
  void warm();

  std::map<std::string, platform::ShaderPtr> shaders;
  std::string path;
  std::optional<std::string> bgfx_subpath;
  bool ready = false;
  // The renderer's name, asked of the framework unless set (tests).
  std::optional<std::string> renderer_name_override;
};

extern ShaderDb shader_db;

}  // namespace zframe
