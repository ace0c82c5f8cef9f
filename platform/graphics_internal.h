// Internal glue between the window, the graphics state and the graphics objects.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics.h"

namespace platform {

// Gives the drawing layer access to the objects' private parts.
struct GraphicsAccess {
  static ImagePtr make_image();
  static CanvasPtr make_canvas();
  static ShaderPtr make_shader();
  static unsigned& texture(Texture& t) { return t.texture_; }
  static int& width(Texture& t) { return t.width_; }
  static int& height(Texture& t) { return t.height_; }
  static size_t& memory(Texture& t) { return t.memory_bytes_; }
  static bool& compressed(Image& i) { return i.compressed_; }
  static bool& is_canvas(Texture& t) { return t.is_canvas_; }
  static std::map<int, TexturePtr>& bound_textures(Shader& s) { return s.bound_textures_; }
  static unsigned& framebuffer(Canvas& c) { return c.framebuffer_; }
  static unsigned& stencil(Canvas& c) { return c.stencil_; }
  static int& msaa(Canvas& c) { return c.msaa_; }
  static unsigned& program(Shader& s) { return s.program_; }
  static std::string& warnings(Shader& s) { return s.warnings_; }
  static void load_uniforms(Shader& s);
  static double& font_size(Font& f) { return f.size_; }
  static std::pair<FilterMode, FilterMode> font_filter(const Font& f) { return {f.min_, f.mag_}; }
};

namespace graphics::detail {

// Called by the window when a context is made (drawable size in pixels) and before it goes.
bool on_context_created(int drawable_w, int drawable_h, bool gles, std::string* error);
void on_context_destroyed();
void on_drawable_resized(int drawable_w, int drawable_h);
bool has_context();
bool is_gles();
// window::set_picture_unseen: draws to the screen reach none of its pixels while set.
void set_screen_unseen(bool unseen);
bool is_screen_unseen();

// Batched quad/triangle output used by the text and shape code.
struct Vertex {
  float x, y, u, v;
  uint8_t r, g, b, a;
};
// Adds triangles (3 vertices each) in target space, already transformed, drawn with `texture`
// (0: the plain white texture). `owner`, the texture object behind the id, is held until the
// batch is sent; ids of textures that their owner frees only after a flush need none.
void add_triangles(unsigned texture, const Vertex* v, size_t count,
                   std::shared_ptr<const Texture> owner = nullptr);
// Adds a textured quad with the current transform and colour.
void add_quad(unsigned texture, const Transform& placement, double qx, double qy, double qw,
              double qh, double u0, double v0, double u1, double v1,
              std::shared_ptr<const Texture> owner = nullptr);
Vertex make_vertex(double x, double y, double u, double v);  // current transform and colour
unsigned white_texture();
// Frame counter, advanced at present (text caches evict by it).
uint64_t frame_index();
// Fonts register so their caches can be trimmed and their textures dropped with the context.
void register_font_cache_trim(void* owner, void (*trim)(void*, uint64_t frame));
void unregister_font_cache_trim(void* owner);
// Counts for statistics.
void count_font(int delta);
// Texture upload helper: RGBA8 pixels, top row first.
unsigned upload_rgba(const uint8_t* pixels, int w, int h, FilterMode min, FilterMode mag);

}  // namespace graphics::detail

}  // namespace platform
