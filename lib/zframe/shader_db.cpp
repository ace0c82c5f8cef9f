/*
 * Loads pixel shaders by name and keeps each compiled one in a map, so a later request costs a
 * lookup. init must come first: it derives the folder and the kind of files from the renderer's
 * name and sets the flag without which get returns null. get then goes to the plain source loader
 * or to the loader of binary pairs, and both fill the same map. With preloading, init requests
 * every shader in the folder and then draws once with each.
 */
#include "lib/zframe/shader_db.h"

#include <chrono>
#include <sstream>
#include <vector>

#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"

namespace zframe {

ShaderDb shader_db;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("shader_db");
  return l;
}

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The size test comes first because the subtraction is unsigned: for a suffix longer than the text
// it would wrap to a huge position.
bool ends_with(const std::string& s, const std::string& e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

void ShaderDb::init(const std::string& shader_path, bool preload) {
  shaders.clear();
  bgfx_subpath.reset();
  // Stays false until the folder is known, so after the early return below get hands out null
  // instead of looking in an old path.
  ready = false;
  std::string name = renderer_name_override ? *renderer_name_override
                                            : platform::graphics::get_renderer_info().name;
  if (name.empty()) log().error("renderer query failed. using defaults");
  if (name.rfind("BGFX", 0) == 0) {
    std::istringstream words(name);
    std::string first, type;
    // The second word selects the folder: "BGFX D3D11" gives type D3D11, and with shader_path
    // "shaders" the path becomes "shaders/bgfx/Direct3D11".
    words >> first >> type;
    if (type.empty()) {
      log().error("error finding bgfx compiled shaders path for renderer %s", name);
      return;
    }
    static const std::map<std::string, std::string> sub = {
        {"D3D11", "bgfx/Direct3D11"}, {"D3D12", "bgfx/Direct3D11"}, {"Metal", "bgfx/Metal"}};
    if (auto it = sub.find(type); it != sub.end()) bgfx_subpath = it->second;
  }
  path = bgfx_subpath ? shader_path + "/" + *bgfx_subpath : shader_path;
  ready = true;
  if (!preload) return;
  for (const auto& n : asset_files::list(path)) {
    if (!asset_files::is_file(path + "/" + n)) continue;
    std::string ext = bgfx_subpath ? ".vbin" : ".c";
    // The name is the file name without its extension, "blur.c" giving "blur". For binary pairs
    // only the .vbin half is matched, so a pair is requested once.
    if (ends_with(n, ext)) get(n.substr(0, n.size() - ext.size()));
  }
  warm();
}

// A driver may finish a program only at its first draw: one tiny draw with each shader now,
// while the game loads, keeps that out of the first battle frame that uses it.
void ShaderDb::warm() {
  namespace g = platform::graphics;
  if (shaders.empty()) return;
  const platform::CanvasPtr target = g::new_canvas(2, 2);
  const platform::CanvasPtr source = g::new_canvas(2, 2);
  if (!target || !source) return;
  // The caller's canvas and shader are kept and put back at the end, since the loop replaces both.
  const platform::CanvasPtr was_canvas = g::get_canvas();
  const platform::ShaderPtr was_shader = g::get_shader();
  g::set_canvas(target);
  for (const auto& [name, shader] : shaders) {
    if (!shader) continue;
    g::set_shader(shader);
    g::draw(*source);
    g::flush();
  }
  g::set_shader(was_shader);
  g::set_canvas(was_canvas);
}

platform::ShaderPtr ShaderDb::get(const std::string& name) {
  if (!ready) return nullptr;
  return bgfx_subpath ? get_bgfx(name) : get_c(name);
}

platform::ShaderPtr ShaderDb::get_c(const std::string& name) {
  // Only successful loads are stored, so a name that failed is read again, and its error logged
  // again, at the next request.
  if (auto it = shaders.find(name); it != shaders.end()) return it->second;
  double start = now_seconds();
  std::string file = path + "/" + name + ".c";
  log().debug("loading shader:%s from file %s", name, file);
  std::string err;
  platform::ShaderPtr s;
  if (auto code = asset_files::read(file)) {
    s = platform::graphics::new_shader(*code, {}, &err);
  } else {
    err = "file not found";
  }
  if (!s) {
    log().error("error loading shader:%s from file:%s\n%s", name, file, err);
    return nullptr;
  }
  shaders[name] = s;
  log().debug("    time:%s", now_seconds() - start);
  return s;
}

platform::ShaderPtr ShaderDb::get_bgfx(const std::string& name) {
  if (auto it = shaders.find(name); it != shaders.end()) return it->second;
  double start = now_seconds();
  std::string vfile = path + "/" + name + ".vbin", ffile = path + "/" + name + ".fbin";
  log().debug("loading shader:%s from files %s %s", name, vfile, ffile);
  std::string err;
  platform::ShaderPtr s;
  auto v = asset_files::read(vfile), f = asset_files::read(ffile);
  if (v && f) {
    // The fragment code is the first argument and the vertex code the second; both files must have
    // been read.
    s = platform::graphics::new_shader(*f, *v, &err);
  } else {
    err = "file not found";
  }
  if (!s) {
    log().error("error loading shader:%s from files:%s,%s\n%s", name, vfile, ffile, err);
    return nullptr;
  }
  shaders[name] = s;
  log().debug("    time:%s", now_seconds() - start);
  return s;
}

}  // namespace zframe
