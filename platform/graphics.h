// The framework's graphics: images, quads, canvases, shaders, fonts and draw calls.
//
// A small immediate-mode 2D drawing layer over OpenGL 3.3 core (and OpenGL ES 3.0: only the
// features common to both are used). Game code never talks to OpenGL; it draws through these
// calls, in the framework's own terms:
//
//   auto img = platform::graphics::new_image("_assets/all-phone/images/x.png");
//   platform::Quad q = platform::graphics::new_quad(0, 0, 32, 32, img->get_width(),
//   img->get_height()); platform::graphics::set_color(255, 255, 255, 128);
//   platform::graphics::draw(*img, q, 100, 50, /*r=*/0, /*sx=*/2);
//
// Conventions
// - Coordinates are pixels of the current render target, origin top-left, y down. Angles are
//   radians, clockwise on screen (y down).
// - Colours are RGBA with components 0..255 (as the game's content writes them).
// - Everything that touches OpenGL runs on the main thread, after the window is open
//   (platform::window::set_mode). Before that, drawing calls are ignored and object creation
//   returns nullptr with an error text. ImageData, CompressedImageData and parse_* functions are
//   plain memory and may be used from any thread (the image database decodes on workers).
// - Objects are shared handles (std::shared_ptr): an image stays alive while a frame, a batch or
//   a cache holds it. Destroying a handle frees its GPU memory (main thread).
// - Paths name files in the virtual file system (platform/filesystem.h); a path that is not
//   found there but names a real file (absolute path) is read from the real file system.
// - Draw calls are batched: consecutive draws with the same texture, shader, blend mode,
//   scissor, stencil state and target become one OpenGL draw.
//
// Shaders (new_shader) are written as a pixel function and, optionally, a vertex function:
//   vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
//     return Texel(tex, texture_coords) * color;
//   }
//   vec4 position(mat4 transform_projection, vec4 vertex_position) {
//     return transform_projection * vertex_position;
//   }
// `Image` is the sampler type, `Texel` samples it, `screen_coords` are target pixels with the
// origin top-left. Uniforms are declared with `uniform` / `extern` as usual and set with
// Shader::send. The version line and precision qualifiers are added for the running driver.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// RGBA, each 0..255.
struct Color {
  double r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Pixel data in memory (any thread).

// 8-bit RGBA pixels, rows top to bottom.
class ImageData {
 public:
  ImageData(int width, int height);  // transparent black
  ImageData(int width, int height, std::vector<uint8_t> rgba);

  // Decodes a PNG or JPEG file (SDL2_image). nullptr and *error set on failure.
  static std::shared_ptr<ImageData> from_file(const std::string& path,
                                              std::string* error = nullptr);
  static std::shared_ptr<ImageData> from_memory(std::string_view bytes,
                                                std::string* error = nullptr);

  int get_width() const { return width_; }
  int get_height() const { return height_; }
  // A pixel outside the image reads as transparent black; writes outside are ignored.
  Color get_pixel(int x, int y) const;
  void set_pixel(int x, int y, Color c);
  // Copies a rectangle of src to (dx, dy), clipped to both images.
  void paste(const ImageData& src, int dx, int dy, int sx, int sy, int sw, int sh);

  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  size_t size_bytes() const { return pixels_.size(); }

  // PNG encoding: to bytes, or to a file of the virtual file system's save directory (a path
  // beginning with "/" that is not inside the save directory is written as a real path).
  std::optional<std::string> encode_png() const;
  bool write_png(const std::string& path, std::string* error = nullptr) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};
using ImageDataPtr = std::shared_ptr<ImageData>;

// GPU-compressed texture formats of the asset pages.
enum class CompressedFormat { ETC1, ETC2_RGB, ETC2_RGBA, ASTC_4x4, DXT3 };
const char* compressed_format_name(CompressedFormat f);

// One level of compressed texture data.
struct CompressedImageData {
  CompressedFormat format = CompressedFormat::ETC1;
  int width = 0, height = 0;  // the picture's size in pixels
  std::string bytes;          // the blocks, as the format lays them out
};
using CompressedImageDataPtr = std::shared_ptr<CompressedImageData>;

// File parsers: ETC1/ETC2 ".pkm", ASTC ".astc" (4x4 blocks only), DXT3 ".dds".
std::optional<CompressedImageData> parse_pkm(std::string_view bytes, std::string* error = nullptr);
std::optional<CompressedImageData> parse_astc(std::string_view bytes, std::string* error = nullptr);
std::optional<CompressedImageData> parse_dds(std::string_view bytes, std::string* error = nullptr);
// Picks the parser by the file's extension (".pkm", ".astc", ".dds").
CompressedImageDataPtr load_compressed_image_data(const std::string& path,
                                                  std::string* error = nullptr);

// ---------------------------------------------------------------------------------------------
// Textures: images and canvases.

enum class FilterMode { linear, nearest };
enum class WrapMode { clamp, repeat, mirrored_repeat };

// Shared handles only (the drawing layer holds a drawn texture until its batch is sent).
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int get_width() const { return width_; }
  int get_height() const { return height_; }
  std::pair<int, int> get_dimensions() const { return {width_, height_}; }
  void set_filter(FilterMode min, FilterMode mag);
  std::pair<FilterMode, FilterMode> get_filter() const { return {min_, mag_}; }
  void set_wrap(WrapMode horizontal, WrapMode vertical);
  // Bytes of GPU memory this texture takes (approximately, for statistics).
  size_t get_memory_bytes() const { return memory_bytes_; }
  bool is_canvas() const { return is_canvas_; }

  // Implementation detail of the drawing layer.
  unsigned gl_texture() const { return texture_; }

 protected:
  Texture() = default;
  unsigned texture_ = 0;
  int width_ = 0, height_ = 0;
  size_t memory_bytes_ = 0;
  bool is_canvas_ = false;
  FilterMode min_ = FilterMode::linear, mag_ = FilterMode::linear;
  friend struct GraphicsAccess;
};
using TexturePtr = std::shared_ptr<Texture>;

class Image : public Texture {
 public:
  // Replaces the pixels (same size only); false otherwise.
  bool replace_pixels(const ImageData& data);
  bool is_compressed() const { return compressed_; }

 private:
  Image() = default;
  bool compressed_ = false;
  friend struct GraphicsAccess;
};
using ImagePtr = std::shared_ptr<Image>;

// A render target. Drawing goes to it between set_canvas(c) and set_canvas(nullptr).
// Its contents are undefined until cleared or drawn.
class Canvas : public Texture {
 public:
  ~Canvas() override;
  // Reads the canvas's pixels back (top row first). nullptr when no context exists.
  ImageDataPtr new_image_data() const;
  int get_msaa() const { return msaa_; }

  unsigned gl_framebuffer() const { return framebuffer_; }

 private:
  Canvas() = default;
  unsigned framebuffer_ = 0;
  unsigned stencil_ = 0;  // made on first stencil use
  int msaa_ = 0;
  friend struct GraphicsAccess;
};
using CanvasPtr = std::shared_ptr<Canvas>;

// A rectangle of a texture, in pixels of a reference size (sw x sh, the texture's size as a rule).
struct Quad {
  double x = 0, y = 0, w = 0, h = 0;
  double sw = 1, sh = 1;
  std::pair<double, double> get_viewport_size() const { return {w, h}; }
  bool operator==(const Quad&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Shaders.

class Shader {
 public:
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Whether the compiled program uses a uniform of that name (unused ones are optimised away).
  bool has_uniform(const std::string& name) const;
  // Uniform values. The number of floats must fill the uniform's type (float, vec2..vec4,
  // mat2..mat4, or arrays of them); a mismatch or an unknown name logs a warning and does nothing.
  void send(const std::string& name, double value);
  void send(const std::string& name, std::span<const float> values);
  void send(const std::string& name, std::initializer_list<float> values);
  void send_int(const std::string& name, int value);
  void send_color(const std::string& name, Color c);  // as vec4 0..1
  void send(const std::string& name, const TexturePtr& texture);
  // Compiler and linker messages (warnings included).
  const std::string& get_warnings() const { return warnings_; }

  unsigned gl_program() const { return program_; }

 private:
  Shader() = default;
  struct Uniform {
    int location = -1;
    unsigned type = 0;
    int count = 1;
    int texture_unit = -1;
  };
  const Uniform* find(const std::string& name) const;
  unsigned program_ = 0;
  std::map<std::string, Uniform, std::less<>> uniforms_;
  std::map<int, TexturePtr> bound_textures_;  // unit -> texture, kept alive while bound
  std::string warnings_;
  friend struct GraphicsAccess;
};
using ShaderPtr = std::shared_ptr<Shader>;

// ---------------------------------------------------------------------------------------------
// Fonts.

enum class Hinting { normal, light, mono, none };
enum class AlignMode { left, center, right, justify };
// "left", "center", "right", "justify"; anything else gives left.
AlignMode align_mode_from_name(std::string_view name);

class Font {
 public:
  virtual ~Font();
  // Pixel metrics at the font's size.
  virtual double get_height() const = 0;
  virtual double get_ascent() const = 0;
  virtual double get_descent() const = 0;  // negative: below the baseline
  double get_baseline() const { return get_ascent(); }
  // Width of one line of text (a "\n" ends the measure at the widest line).
  virtual double get_width(std::string_view text) const = 0;
  // Whether every code point of the text has a glyph in this font.
  virtual bool has_glyphs(std::string_view text) const = 0;
  // Factor on the height between lines (1 by default).
  void set_line_height(double f) { line_height_ = f; }
  double get_line_height() const { return line_height_; }
  // Splits text into lines no wider than `limit` pixels: at explicit line breaks, between words,
  // and anywhere inside runs of CJK characters; a word wider than the limit is broken by
  // characters. Returns the widest line's width and the lines.
  std::pair<double, std::vector<std::string>> get_wrap(std::string_view text, double limit) const;
  // get_wrap's answer when the text takes at most `most_lines` lines; none, as soon as it is
  // known to take more (the lines past the limit are never measured).
  std::optional<std::pair<double, std::vector<std::string>>> get_wrap_within(
      std::string_view text, double limit, size_t most_lines) const;
  void set_filter(FilterMode min, FilterMode mag);
  double get_size() const { return size_; }

 protected:
  Font() = default;
  double size_ = 0;
  double line_height_ = 1;
  FilterMode min_ = FilterMode::linear, mag_ = FilterMode::linear;
  friend struct GraphicsAccess;
};
using FontPtr = std::shared_ptr<Font>;

// ---------------------------------------------------------------------------------------------
// Sprite batch: many quads of one texture drawn in one call.

class SpriteBatch {
 public:
  SpriteBatch(TexturePtr texture, int capacity = 1000);
  // Adds a sprite (the whole texture, or a quad of it); gives its index (0-based), or -1 when
  // the batch is full.
  int add(double x, double y, double r = 0, double sx = 1, double sy = 1, double ox = 0,
          double oy = 0, double kx = 0, double ky = 0);
  int add(const Quad& q, double x, double y, double r = 0, double sx = 1, double sy = 1,
          double ox = 0, double oy = 0, double kx = 0, double ky = 0);
  // Replaces sprite `index`.
  void set(int index, const Quad& q, double x, double y, double r = 0, double sx = 1, double sy = 1,
           double ox = 0, double oy = 0, double kx = 0, double ky = 0);
  // The colour of the sprites added from now on (255 each by default).
  void set_color(Color c) { color_ = c; }
  void set_color(double r, double g, double b, double a = 255) { color_ = {r, g, b, a}; }
  void clear() { vertices_.clear(); }
  int get_count() const { return int(vertices_.size() / 4); }
  int get_buffer_size() const { return capacity_; }
  void set_buffer_size(int capacity);
  const TexturePtr& get_texture() const { return texture_; }
  void set_texture(TexturePtr t) { texture_ = std::move(t); }

  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };
  const std::vector<Vertex>& vertices() const { return vertices_; }

 private:
  void write(size_t at, const Quad& q, double x, double y, double r, double sx, double sy,
             double ox, double oy, double kx, double ky);
  TexturePtr texture_;
  int capacity_;
  Color color_;
  std::vector<Vertex> vertices_;
};
using SpriteBatchPtr = std::shared_ptr<SpriteBatch>;

// ---------------------------------------------------------------------------------------------
// 2D affine transform: x' = a*x + c*y + e, y' = b*x + d*y + f.

struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // The transform of a drawable placed at (x, y), rotated r, scaled (sx, sy), with origin
  // offset (ox, oy) and shear (kx, ky): the framework's usual placement order.
  static Transform placement(double x, double y, double r = 0, double sx = 1, double sy = 1,
                             double ox = 0, double oy = 0, double kx = 0, double ky = 0);
  Transform operator*(const Transform& o) const;  // this applied after o
  Transform inverse() const;
  std::pair<double, double> apply(double x, double y) const {
    return {a * x + c * y + e, b * x + d * y + f};
  }
  bool operator==(const Transform&) const = default;
};

// ---------------------------------------------------------------------------------------------
// The drawing state and draw calls.

enum class DrawMode { fill, line };
enum class ArcType { pie, open, closed };
enum class BlendMode { alpha, replace, add, subtract, multiply, lighten, darken, screen, none };
enum class BlendAlphaMode { alphamultiply, premultiplied };
enum class CompareMode { equal, notequal, less, lequal, gequal, greater, never, always };
enum class StencilAction { replace, increment, decrement, increment_wrap, decrement_wrap, invert };

namespace graphics {

// --- objects
ImagePtr new_image(const std::string& path, std::string* error = nullptr);
ImagePtr new_image(const ImageData& data, std::string* error = nullptr);
// Compressed pages upload as they are where the driver supports the format. ETC1 data is
// uploaded as ETC2 RGB (ETC1 is a subset of it) where ETC2 is supported. An unsupported format
// gives nullptr with an error: the caller decodes on the CPU and uses new_image(ImageData).
ImagePtr new_image(const CompressedImageData& data, std::string* error = nullptr);
Quad new_quad(double x, double y, double w, double h, double sw, double sh);
// msaa > 0 makes a multisampled canvas (resolved when drawn or read).
CanvasPtr new_canvas(int width, int height, int msaa = 0, std::string* error = nullptr);
// Compiles pixel (and optionally vertex) code; nullptr and *error (the compiler's log) on failure.
ShaderPtr new_shader(std::string_view pixel_code, std::string_view vertex_code = {},
                     std::string* error = nullptr);
// A vector font (TrueType / OpenType, SDL2_ttf) at a size in pixels.
FontPtr new_font(const std::string& path, double size, Hinting hinting = Hinting::normal,
                 std::string* error = nullptr);
// The same from file data already in memory or mapped (shared by every size made from it).
FontPtr new_font(std::shared_ptr<const std::string> file_data, double size,
                 Hinting hinting = Hinting::normal, std::string* error = nullptr);
FontPtr new_font(std::shared_ptr<const std::string_view> file_data, double size,
                 Hinting hinting = Hinting::normal, std::string* error = nullptr);
// An image font: glyphs laid side by side in a strip, separated by columns of the colour of the
// top-left pixel; `glyphs` (UTF-8) names them left to right.
FontPtr new_image_font(const ImageData& strip, std::string_view glyphs, double extra_spacing = 0,
                       std::string* error = nullptr);
// The framework's default font (DejaVu Sans) at a size in pixels.
FontPtr new_default_font(double size);

// --- state
void set_color(Color c);
inline void set_color(double r, double g, double b, double a = 255) {
  set_color(Color{r, g, b, a});
}
Color get_color();
void set_background_color(Color c);
Color get_background_color();
void set_blend_mode(BlendMode mode, BlendAlphaMode alpha_mode = BlendAlphaMode::alphamultiply);
std::pair<BlendMode, BlendAlphaMode> get_blend_mode();
void set_shader(ShaderPtr shader);  // nullptr: the default shader
ShaderPtr get_shader();
void set_font(FontPtr font);
FontPtr get_font();  // the default font at 12 px until one is set
void set_line_width(double w);
double get_line_width();
void set_point_size(double s);
double get_point_size();

// Render target: nullptr draws to the window. The transform stack is not changed.
void set_canvas(CanvasPtr canvas);
CanvasPtr get_canvas();
// Size of the current target in pixels (the window's drawable size, or the canvas).
int get_width();
int get_height();
std::pair<int, int> get_dimensions();

// Scissor in target pixels (unaffected by the transform). No argument: none.
void set_scissor(int x, int y, int w, int h);
void set_scissor();
// The intersection with the current scissor (or the rectangle itself when none is set).
void intersect_scissor(int x, int y, int w, int h);
std::optional<std::array<int, 4>> get_scissor();

// Stencil: `draw` renders shapes whose pixels get `action` with `value` in the stencil buffer
// (colour writes are off meanwhile). Unless keep_values, the stencil is cleared to 0 first.
void stencil(const std::function<void()>& draw, StencilAction action = StencilAction::replace,
             int value = 1, bool keep_values = false);
// Only pixels whose stencil value compares to `value` (stencil `compare` value) are drawn:
// set_stencil_test(CompareMode::greater, 0) draws where the stencil was marked.
void set_stencil_test(CompareMode compare, int value);
void set_stencil_test();  // off
std::optional<std::pair<CompareMode, int>> get_stencil_test();

// Clears the current target to the colour (and the stencil to 0, when it has one).
void clear(Color c);
void clear();  // to the background colour
// Resets colour, blend mode, shader, font, line width, scissor, stencil test, canvas and the
// transform to their defaults.
void reset();

// --- transform stack
void push();
void pop();     // a pop without a push is ignored
void origin();  // the identity
void translate(double dx, double dy);
void rotate(double angle);
void scale(double sx, double sy);
inline void scale(double s) {
  scale(s, s);
}
void shear(double kx, double ky);
void apply_transform(const Transform& t);
void replace_transform(const Transform& t);
Transform get_transform();
std::pair<double, double> transform_point(double x, double y);
std::pair<double, double> inverse_transform_point(double x, double y);

// --- drawing (all go through the current transform, colour, blend mode, shader)
void draw(const Texture& texture, double x = 0, double y = 0, double r = 0, double sx = 1,
          double sy = 1, double ox = 0, double oy = 0, double kx = 0, double ky = 0);
void draw(const Texture& texture, const Quad& quad, double x = 0, double y = 0, double r = 0,
          double sx = 1, double sy = 1, double ox = 0, double oy = 0, double kx = 0, double ky = 0);
void draw(const Texture& texture, const Quad& quad, const Transform& placement);
void draw(const SpriteBatch& batch, double x = 0, double y = 0, double r = 0, double sx = 1,
          double sy = 1, double ox = 0, double oy = 0, double kx = 0, double ky = 0);

// Shapes. rx/ry round the corners of a rectangle. Polygons are lists x1, y1, x2, y2, ...;
// filled polygons must be convex. Arcs run from angle1 to angle2 (radians).
void rectangle(DrawMode mode, double x, double y, double w, double h, double rx = 0, double ry = -1,
               int segments = 0);
void circle(DrawMode mode, double x, double y, double radius, int segments = 0);
void ellipse(DrawMode mode, double x, double y, double rx, double ry, int segments = 0);
void arc(DrawMode mode, ArcType type, double x, double y, double radius, double angle1,
         double angle2, int segments = 0);
void polygon(DrawMode mode, std::span<const double> points);
void line(std::span<const double> points);
void line(double x1, double y1, double x2, double y2);
void points(std::span<const double> points);

// Text with the current font (or the given one). `print` breaks only at "\n"; `printf` wraps
// to `limit` pixels and aligns each line within it.
void print(std::string_view text, double x = 0, double y = 0, double r = 0, double sx = 1,
           double sy = 1, double ox = 0, double oy = 0, double kx = 0, double ky = 0);
void printf(std::string_view text, double x, double y, double limit,
            AlignMode align = AlignMode::left, double r = 0, double sx = 1, double sy = 1,
            double ox = 0, double oy = 0, double kx = 0, double ky = 0);
void print(const Font& font, std::string_view text, double x, double y);
void printf(const Font& font, std::string_view text, double x, double y, double limit,
            AlignMode align = AlignMode::left);

// --- frame
// Sends what is batched to the driver (draw calls do this by themselves when needed).
void flush();
// Shows the frame (swaps the window's buffers).
void present();
// The window's current frame as pixels (read back before present). nullptr without a window.
ImageDataPtr capture_screenshot();
// Whether a window with a context is open and drawing is possible.
bool is_active();

// --- information
struct RendererInfo {
  std::string name, version, vendor, device;
};
RendererInfo get_renderer_info();
// Feature name -> supported (e.g. "canvas", "multicanvas", "glsl3", "instancing", "npot").
std::vector<std::pair<std::string, bool>> get_supported();
// Limit name -> value (e.g. "texturesize", "canvasmsaa", "pointsize").
std::vector<std::pair<std::string, double>> get_system_limits();
// Which compressed formats the driver takes (ETC1 counts as supported where ETC2 is).
std::map<CompressedFormat, bool> get_compressed_formats();
bool is_compressed_format_supported(CompressedFormat f);
struct Stats {
  int drawcalls = 0;        // in the last presented frame
  int canvas_switches = 0;  // in the last presented frame
  int shader_switches = 0;  // in the last presented frame
  int images = 0, canvases = 0, fonts = 0;
  size_t texture_memory = 0;  // bytes
};
Stats get_stats();

}  // namespace graphics

// ---------------------------------------------------------------------------------------------
// UTF-8 helpers used by text layout (and available to the game).
namespace utf8 {
// Decodes the code point at `i` and advances `i`; invalid bytes give U+FFFD.
char32_t next(std::string_view s, size_t& i);
size_t length(std::string_view s);
std::string encode(char32_t cp);
}  // namespace utf8

}  // namespace platform
