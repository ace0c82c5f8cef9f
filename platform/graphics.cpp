// The drawing state, batching, textures, canvases and shaders.
#include "platform/graphics.h"

#include <epoxy/gl.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "lib/zcore/log.h"
#include "platform/filesystem.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace {

// The child logger is looked up on the first call and its reference kept, so later messages skip
// the lookup by name.
zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("graphics");
  return l;
}

// Held in pixels of the current target with y running down; apply_scissor turns it into OpenGL's
// coordinates. The comparison lets set_scissor see that nothing changed and leave the batch whole.
struct ScissorRect {
  int x, y, w, h;
  bool operator==(const ScissorRect&) const = default;
};

// Vertices can share one draw call while this stays the same. Colour and transform are absent
// because they are worked into the vertices; shader, blend mode, canvas and scissor are absent
// because their setters flush before changing them.
struct BatchKey {
  unsigned texture = 0;
  bool operator==(const BatchKey&) const = default;
};

// Set once the state is gone at exit. Programs that quit through the shell empty the asset
// databases first; a program that does not (a test, a tool) may still free a font from a static
// database after this, and then finds nothing to unregister from.
bool state_destroyed = false;

// The single instance, reached through st(), holds what the next vertex needs and mirrors what
// OpenGL was last told. The working rule is to flush first and change second: queued vertices must
// be drawn under the state they were queued with.
struct State {
  // Declared first so it is destroyed last: fonts unregister from it as they go.
  std::vector<std::pair<void*, void (*)(void*, uint64_t)>> font_trims;
  // At exit the objects below are destroyed without a context to free them in.
  ~State() {
    // The destructor body runs before the members go. Textures, canvases and shaders test this
    // flag when they are destroyed, and with it false they make no OpenGL calls.
    context = false;
    state_destroyed = true;
  }

  bool context = false;
  bool gles = false;
  int screen_w = 0, screen_h = 0;

  // Objects owned by the layer.
  unsigned vao = 0, vbo = 0;
  // Bytes allocated for the vertex buffer, not bytes in use; flush enlarges it and a new context
  // starts again from 0.
  size_t vbo_capacity = 0;
  unsigned white = 0;
  ShaderPtr default_shader;

  // Current drawing state.
  Color color;
  Color background{0, 0, 0, 255};
  BlendMode blend = BlendMode::alpha;
  BlendAlphaMode blend_alpha = BlendAlphaMode::alphamultiply;
  ShaderPtr shader;
  FontPtr font;
  double line_width = 1;
  double point_size = 1;
  CanvasPtr canvas;
  std::optional<ScissorRect> scissor;
  bool screen_unseen = false;  // window::set_picture_unseen
  std::optional<std::pair<CompareMode, int>> stencil_test;
  bool writing_stencil = false;
  std::vector<Transform> transforms{Transform{}};

  // Batch.
  std::vector<graphics::detail::Vertex> vertices;
  BatchKey key;
  // The texture the batch draws from, held until the batch is sent: a texture whose last
  // handle goes between a draw and the flush must not be freed under its pending draws.
  std::shared_ptr<const Texture> key_owner;
  // The program last given to glUseProgram, so that flush can skip binding it again. 0 means that
  // none is known to be bound and makes the next flush bind one.
  unsigned bound_program = 0;

  // The end of the frame last presented, waited for at the next present.
  GLsync frame_fence = nullptr;

  // Statistics.
  uint64_t frame = 0;
  int drawcalls = 0, canvas_switches = 0, shader_switches = 0;
  graphics::Stats last;
  int images = 0, canvases = 0, fonts = 0;
  size_t texture_memory = 0;
};

State& st() {
  static State s;
  return s;
}

// The reference points into the vector, so a push may leave it dangling; take it anew afterwards.
// There is an entry to return because pop leaves the last one in place.
Transform& top() {
  return st().transforms.back();
}

// The first test is written as a negation so that NaN gives 0 as well. Values are rounded, not
// cut: 127.5 gives 128, while -3 gives 0 and 300 gives 255.
uint8_t to_byte(double c) {
  if (!(c > 0)) return 0;
  if (c >= 255) return 255;
  return uint8_t(std::lround(c));
}

GLint gl_filter(FilterMode m) {
  return m == FilterMode::nearest ? GL_NEAREST : GL_LINEAR;
}

GLint gl_wrap(WrapMode m) {
  switch (m) {
    case WrapMode::repeat:
      return GL_REPEAT;
    case WrapMode::mirrored_repeat:
      return GL_MIRRORED_REPEAT;
    default:
      return GL_CLAMP_TO_EDGE;
  }
}

// --- shader source -----------------------------------------------------------------------------

const char* kDefaultPixel = R"(
vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
  return Texel(tex, texture_coords) * color;
}
)";

// Used when a shader brings no vertex code. Positions were already transformed on the CPU, so the
// matrix passed in is the projection alone.
const char* kDefaultVertex = R"(
vec4 position(mat4 transform_projection, vec4 vertex_position) {
  return transform_projection * vertex_position;
}
)";

// GLSL wants the version directive ahead of other code, so both source builders begin with this.
// OpenGL ES gives fragment shaders no default float precision, hence the precision lines.
std::string version_header(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              : "#version 330 core\n";
}

// The user's code supplies position(), and main here calls it. The three locations must match the
// attribute pointers set in on_context_created. The #line directive makes compile messages count
// lines from the start of the user's code.
std::string vertex_source(bool gles, std::string_view user) {
  std::string s = version_header(gles);
  s += R"(
layout(location = 0) in vec2 VertexPosition;
layout(location = 1) in vec2 VertexTexCoord;
layout(location = 2) in vec4 VertexColor;
uniform mat4 vh_projection;
out vec2 VaryingTexCoord;
out vec4 VaryingColor;
#define extern uniform
#line 1
)";
  s += user.empty() ? std::string_view(kDefaultVertex) : user;
  s += R"(
void main() {
  VaryingTexCoord = VertexTexCoord;
  VaryingColor = VertexColor;
  gl_Position = position(vh_projection, vec4(VertexPosition, 0.0, 1.0));
}
)";
  return s;
}

// The user's code supplies effect(). The defines turn Image, Texel and extern into plain GLSL, so
// they have to stand before it. vh_screen holds a scale and a shift for the row: in a 600-high
// window they are -1 and 600, so gl_FragCoord.y = 599.5 becomes 0.5, counted from the top.
std::string pixel_source(bool gles, std::string_view user) {
  std::string s = version_header(gles);
  s += R"(
#define Image sampler2D
#define Texel texture
#define extern uniform
in vec2 VaryingTexCoord;
in vec4 VaryingColor;
out vec4 vh_frag_color;
uniform sampler2D vh_texture;
uniform vec4 vh_screen;
#line 1
)";
  s += user.empty() ? std::string_view(kDefaultPixel) : user;
  s += R"(
void main() {
  vec2 sc = vec2(gl_FragCoord.x, gl_FragCoord.y * vh_screen.z + vh_screen.w);
  vh_frag_color = effect(VaryingColor, vh_texture, VaryingTexCoord, sc);
}
)";
  return s;
}

// The shader object is returned even when compilation failed, and the caller deletes it. Messages
// are appended under a stage prefix in either case, so the warnings of a shader that compiles are
// kept too.
unsigned compile(GLenum type, const std::string& src, std::string& log_out, bool& ok) {
  GLuint sh = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint status = 0, len = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &status);
  glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
  // The reported length counts the closing zero, so 1 means an empty log.
  if (len > 1) {
    std::string msg(size_t(len), '\0');
    glGetShaderInfoLog(sh, len, nullptr, msg.data());
    msg.resize(std::strlen(msg.c_str()));
    log_out += (type == GL_VERTEX_SHADER ? "vertex: " : "pixel: ") + msg;
  }
  ok = status == GL_TRUE;
  return sh;
}

// --- matrices ------------------------------------------------------------------------------------

void ortho(float* m, float l, float r, float b, float t) {
  std::fill(m, m + 16, 0.f);
  // The layout is column by column. With l = 0 and r = 800 the scale is 2/800 and the shift -1, so
  // x = 400 lands on 0. Passing the height as b and 0 as t makes the y scale negative, which puts
  // y = 0 at the top.
  m[0] = 2.f / (r - l);
  m[5] = 2.f / (t - b);
  m[10] = -1.f;
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[15] = 1.f;
}

int target_w() {
  return st().canvas ? st().canvas->get_width() : st().screen_w;
}
int target_h() {
  return st().canvas ? st().canvas->get_height() : st().screen_h;
}

// Brings OpenGL's scissor in line with the state. bind_target calls it as well, because the result
// depends on which target is bound and on the window's height.
void apply_scissor() {
  State& s = st();
  if (!s.context) return;
  // An empty rectangle with the test on discards what is drawn to the window, while canvases are
  // drawn as usual. The user's own scissor stays stored and applies again once the flag is
  // cleared.
  if (s.screen_unseen && !s.canvas) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    return;
  }
  if (!s.scissor) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  const ScissorRect& r = *s.scissor;
  // OpenGL counts window rows from the bottom: in a 600-high window, y = 10 with h = 100 becomes
  // 490. A canvas has its top at row 0, so its y passes through unchanged.
  int y = s.canvas ? r.y : s.screen_h - r.y - r.h;
  glScissor(r.x, y, std::max(0, r.w), std::max(0, r.h));
}

GLenum gl_compare(CompareMode m) {
  // The test reads "stencil compare value"; OpenGL's reads "value func stencil", so the
  // ordered modes swap sides.
  switch (m) {
    case CompareMode::equal:
      return GL_EQUAL;
    case CompareMode::notequal:
      return GL_NOTEQUAL;
    // With value 2 a stencil of 1 should pass; OpenGL puts the value first and asks 2 > 1, hence
    // GL_GREATER.
    case CompareMode::less:
      return GL_GREATER;
    case CompareMode::lequal:
      return GL_GEQUAL;
    case CompareMode::gequal:
      return GL_LEQUAL;
    case CompareMode::greater:
      return GL_LESS;
    case CompareMode::never:
      return GL_NEVER;
    default:
      return GL_ALWAYS;
  }
}

void apply_stencil_test() {
  State& s = st();
  // While stencil() runs its callback, the stencil set-up belongs to it. A test set inside the
  // callback is stored, and takes effect when stencil() calls this function at its end.
  if (!s.context || s.writing_stencil) return;
  if (!s.stencil_test) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(gl_compare(s.stencil_test->first), s.stencil_test->second, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // The mask is closed so that ordinary drawing leaves the stencil alone. Code that writes or
  // clears the stencil has to open it first.
  glStencilMask(0);
}

void apply_blend() {
  State& s = st();
  if (!s.context) return;
  // Premultiplied colours already contain their alpha, so their source factor is one; multiplying
  // again would darken soft edges.
  bool pre = s.blend_alpha == BlendAlphaMode::premultiplied;
  GLenum src_rgb = GL_ONE, dst_rgb = GL_ZERO, src_a = GL_ONE, dst_a = GL_ZERO;
  GLenum eq = GL_FUNC_ADD;
  switch (s.blend) {
    // A colour of 200 at half alpha over 100 gives 200 * 0.5 + 100 * 0.5 = 150. The alpha channel
    // takes the source whole, so half over opaque stays opaque: 0.5 + 1 * 0.5 = 1.
    case BlendMode::alpha:
      src_rgb = pre ? GL_ONE : GL_SRC_ALPHA;
      dst_rgb = GL_ONE_MINUS_SRC_ALPHA;
      src_a = GL_ONE;
      dst_a = GL_ONE_MINUS_SRC_ALPHA;
      break;
    // Alpha factors of zero and one keep the target's alpha as it was while the colours add up.
    case BlendMode::add:
      src_rgb = pre ? GL_ONE : GL_SRC_ALPHA;
      dst_rgb = GL_ONE;
      src_a = GL_ZERO;
      dst_a = GL_ONE;
      break;
    // Reverse subtraction means target minus source. The equation covers alpha too, where the zero
    // source factor again keeps the target's value.
    case BlendMode::subtract:
      eq = GL_FUNC_REVERSE_SUBTRACT;
      src_rgb = pre ? GL_ONE : GL_SRC_ALPHA;
      dst_rgb = GL_ONE;
      src_a = GL_ZERO;
      dst_a = GL_ONE;
      break;
    case BlendMode::multiply:
      src_rgb = src_a = GL_DST_COLOR;
      dst_rgb = dst_a = GL_ZERO;
      break;
    // GL_MAX and GL_MIN ignore the blend factors, so the starting values of one and zero can stay.
    case BlendMode::lighten:
      eq = GL_MAX;
      break;
    case BlendMode::darken:
      eq = GL_MIN;
      break;
    case BlendMode::screen:
      src_rgb = src_a = GL_ONE;
      dst_rgb = dst_a = GL_ONE_MINUS_SRC_COLOR;
      break;
    case BlendMode::replace:
    case BlendMode::none:
      break;
  }
  // Both modes store the source as it is, which is what OpenGL does with blending off. The common
  // path below turns it on again for the next mode that needs it.
  if (s.blend == BlendMode::none || s.blend == BlendMode::replace) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendEquation(eq);
  glBlendFuncSeparate(src_rgb, dst_rgb, src_a, dst_a);
}

// A null user shader stands for the default one. The result is null when neither exists, and flush
// then drops the batch.
ShaderPtr active_shader() {
  return st().shader ? st().shader : st().default_shader;
}

// Points OpenGL at the current canvas or the window and fits viewport and scissor to it. Code that
// binds another framebuffer for its own work calls this afterwards to get the target back.
void bind_target() {
  State& s = st();
  if (!s.context) return;
  int w = target_w(), h = target_h();
  glBindFramebuffer(GL_FRAMEBUFFER, s.canvas ? s.canvas->gl_framebuffer() : 0);
  glViewport(0, 0, w, h);
  apply_scissor();
}

// Uniform values belong to a program, and the target may have changed since this one last ran, so
// flush sets them again at each draw call. The program must be in use already. A location of -1
// means that the shader does not use the name.
void use_program_uniforms(Shader& sh) {
  State& s = st();
  float m[16];
  int w = target_w(), h = target_h();
  // A canvas keeps y = 0 in its first row, so its texture later reads like an uploaded image, top
  // row first. The window needs the flipped axis because OpenGL's row 0 is its bottom.
  if (s.canvas)
    ortho(m, 0, float(w), 0, float(h));
  else
    ortho(m, 0, float(w), float(h), 0);
  GLint loc = glGetUniformLocation(sh.gl_program(), "vh_projection");
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m);
  loc = glGetUniformLocation(sh.gl_program(), "vh_screen");
  if (loc >= 0) {
    if (s.canvas)
      glUniform4f(loc, float(w), float(h), 1.f, 0.f);
    else
      glUniform4f(loc, float(w), float(h), -1.f, float(h));
  }
  loc = glGetUniformLocation(sh.gl_program(), "vh_texture");
  if (loc >= 0) glUniform1i(loc, 0);
}

}  // namespace

// --- object construction helpers
// ------------------------------------------------------------------

ImagePtr GraphicsAccess::make_image() {
  // The object comes out bare. The caller fills in texture, size and memory and raises the
  // counters in st(), which the Texture destructor lowers again.
  return ImagePtr(new Image());
}
CanvasPtr GraphicsAccess::make_canvas() {
  return CanvasPtr(new Canvas());
}
ShaderPtr GraphicsAccess::make_shader() {
  return ShaderPtr(new Shader());
}

// Records the active uniforms once after linking, so that the send methods can check type and
// length without asking OpenGL. A uniform that is declared but has no effect is usually not
// active, and sending to it then ends in a warning.
void GraphicsAccess::load_uniforms(Shader& s) {
  GLint n = 0;
  glGetProgramiv(s.program_, GL_ACTIVE_UNIFORMS, &n);
  int next_unit = 1;  // unit 0 is the drawn texture
  for (GLint i = 0; i < n; ++i) {
    char name[256];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(s.program_, GLuint(i), sizeof name, &len, &size, &type, name);
    std::string nm(name, size_t(len));
    // OpenGL reports an array as "name[0]"; the suffix is cut so that callers send by the plain
    // name.
    if (auto br = nm.find('['); br != std::string::npos) nm = nm.substr(0, br);
    // use_program_uniforms sets the layer's own vh_ names; leaving them out keeps the send methods
    // from reaching them.
    if (nm.rfind("vh_", 0) == 0) continue;
    Shader::Uniform u;
    u.location = glGetUniformLocation(s.program_, nm.c_str());
    u.type = type;
    u.count = size;
    // Samplers get units 1, 2 and so on in the order they are listed, so flush can bind their
    // textures without disturbing the drawn one.
    if (type == GL_SAMPLER_2D) u.texture_unit = next_unit++;
    s.uniforms_[nm] = u;
  }
}

// --- Texture ----------------------------------------------------------------------------------

Texture::~Texture() {
  State& s = st();
  // A batch that was given this texture's handle keeps it alive until it is sent, so no flush is
  // needed before the deletion.
  if (texture_ && s.context) glDeleteTextures(1, &texture_);
  // The amount is capped at the running total, so the unsigned counter cannot wrap around below
  // zero.
  s.texture_memory -= std::min(s.texture_memory, memory_bytes_);
  if (is_canvas_)
    --s.canvases;
  else
    --s.images;
}

// The modes are stored even without a texture or context. Filtering belongs to the texture and not
// to a draw, so sprites already queued from it must go out first, or they would be drawn with the
// new filter.
void Texture::set_filter(FilterMode min, FilterMode mag) {
  min_ = min;
  mag_ = mag;
  if (!texture_ || !st().context) return;
  graphics::flush();
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(min));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(mag));
}

// Wrapping belongs to the texture object too, so the pending batch is sent under the old mode
// first.
void Texture::set_wrap(WrapMode h, WrapMode v) {
  if (!texture_ || !st().context) return;
  graphics::flush();
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(h));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(v));
}

// Overwrites the pixels in place, so filter, wrap and existing handles stay good. The size must
// match exactly, and compressed images are refused because RGBA rows do not fit their storage.
// When it returns false, nothing was changed.
bool Image::replace_pixels(const ImageData& data) {
  if (compressed_ || data.get_width() != width_ || data.get_height() != height_ || !texture_ ||
      !st().context)
    return false;
  // Draws already queued are meant to show the old pixels.
  graphics::flush();
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
  return true;
}

// Frees what a canvas has beyond a texture. The base destructor runs afterwards, deletes the
// colour texture and lowers the counts.
Canvas::~Canvas() {
  if (st().context) {
    if (st().canvas.get() == this) st().canvas.reset();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (stencil_) glDeleteRenderbuffers(1, &stencil_);
  }
}

// Reads the pixels back, which makes the CPU wait for the drawing to finish. Rows are not flipped,
// because a canvas stores its top row first, unlike the window in capture_screenshot.
ImageDataPtr Canvas::new_image_data() const {
  if (!st().context || !framebuffer_) return nullptr;
  graphics::flush();
  auto data = std::make_shared<ImageData>(width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, data->data());
  // The read bound this canvas's framebuffer, which need not be the current target.
  bind_target();
  return data;
}

// --- Shader -------------------------------------------------------------------------------------

Shader::~Shader() {
  State& s = st();
  if (program_ && s.context) {
    // Pending vertices go out before the program does. The record is then cleared because OpenGL
    // may give the same number to a later program, which flush would take for already bound.
    if (s.bound_program == program_) {
      graphics::flush();
      s.bound_program = 0;
    }
    glDeleteProgram(program_);
  }
}

const Shader::Uniform* Shader::find(const std::string& name) const {
  auto it = uniforms_.find(name);
  return it == uniforms_.end() ? nullptr : &it->second;
}

bool Shader::has_uniform(const std::string& name) const {
  return find(name) != nullptr;
}

namespace {

// The count of values that one element of the type takes; matrices count their cells, 9 for a 3x3.
// 0 marks a type that send refuses.
int components_of(GLenum type) {
  switch (type) {
    case GL_FLOAT:
      return 1;
    case GL_FLOAT_VEC2:
      return 2;
    case GL_FLOAT_VEC3:
      return 3;
    case GL_FLOAT_VEC4:
      return 4;
    case GL_FLOAT_MAT2:
      return 4;
    case GL_FLOAT_MAT3:
      return 9;
    case GL_FLOAT_MAT4:
      return 16;
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
      return 1;
    case GL_INT_VEC2:
      return 2;
    case GL_INT_VEC3:
      return 3;
    case GL_INT_VEC4:
      return 4;
    default:
      return 0;
  }
}

// Binds the shader's program for a uniform upload; the batch drawn with it is flushed first.
void begin_uniform(Shader& s) {
  // A uniform holds for a whole draw call, so vertices queued earlier have to leave with the old
  // value.
  graphics::flush();
  glUseProgram(s.gl_program());
  // The program was bound outside flush, so the record must follow, or flush could skip a bind
  // that it needs.
  st().bound_program = s.gl_program();
}

}  // namespace

void Shader::send(const std::string& name, double value) {
  float f = float(value);
  send(name, std::span<const float>(&f, 1));
}

void Shader::send(const std::string& name, std::initializer_list<float> values) {
  send(name, std::span<const float>(values.begin(), values.size()));
}

void Shader::send(const std::string& name, std::span<const float> v) {
  const Uniform* u = find(name);
  if (!u || !st().context) {
    log().warning("shader has no uniform %s", name);
    return;
  }
  int comp = components_of(u->type);
  // For a vec2 array of 4, six values make 3 elements and pass. Five do not divide evenly and ten
  // would make 5 elements, so both are refused with a warning and the uniform keeps its value.
  if (comp == 0 || v.empty() || v.size() % size_t(comp) != 0 ||
      v.size() / size_t(comp) > size_t(u->count)) {
    log().warning("uniform %s: %d values do not fit its type", name, int(v.size()));
    return;
  }
  GLsizei n = GLsizei(v.size() / size_t(comp));
  begin_uniform(*this);
  switch (u->type) {
    case GL_FLOAT:
      glUniform1fv(u->location, n, v.data());
      break;
    case GL_FLOAT_VEC2:
      glUniform2fv(u->location, n, v.data());
      break;
    case GL_FLOAT_VEC3:
      glUniform3fv(u->location, n, v.data());
      break;
    case GL_FLOAT_VEC4:
      glUniform4fv(u->location, n, v.data());
      break;
    case GL_FLOAT_MAT2:
      glUniformMatrix2fv(u->location, n, GL_FALSE, v.data());
      break;
    case GL_FLOAT_MAT3:
      glUniformMatrix3fv(u->location, n, GL_FALSE, v.data());
      break;
    case GL_FLOAT_MAT4:
      glUniformMatrix4fv(u->location, n, GL_FALSE, v.data());
      break;
    // What remains are integer, boolean and sampler types, which take integers. The floats lose
    // their fraction on the way: 2.9 becomes 2.
    default: {
      std::vector<GLint> iv(v.begin(), v.end());
      switch (comp) {
        case 1:
          glUniform1iv(u->location, n, iv.data());
          break;
        case 2:
          glUniform2iv(u->location, n, iv.data());
          break;
        case 3:
          glUniform3iv(u->location, n, iv.data());
          break;
        case 4:
          glUniform4iv(u->location, n, iv.data());
          break;
      }
    }
  }
}

// Goes straight to OpenGL without passing through float, which cannot hold every whole number
// above 16,777,216. The uniform's type is not compared with the value here.
void Shader::send_int(const std::string& name, int value) {
  const Uniform* u = find(name);
  if (!u || !st().context) {
    log().warning("shader has no uniform %s", name);
    return;
  }
  begin_uniform(*this);
  glUniform1i(u->location, value);
}

// Colours are kept as 0 to 255 and reach the shader as 0 to 1. Four values are sent, so a vec4
// uniform fits while a vec3 is refused.
void Shader::send_color(const std::string& name, Color c) {
  send(name, {float(c.r / 255), float(c.g / 255), float(c.b / 255), float(c.a / 255)});
}

void Shader::send(const std::string& name, const TexturePtr& texture) {
  const Uniform* u = find(name);
  if (!u || u->texture_unit < 0 || !st().context) {
    log().warning("shader has no image uniform %s", name);
    return;
  }
  begin_uniform(*this);
  // The sampler learns its unit number now, but the texture itself is bound in flush, since other
  // code may bind textures in between. A null texture is accepted here and skipped there.
  glUniform1i(u->location, u->texture_unit);
  bound_textures_[u->texture_unit] = texture;
}

// --- Transform ----------------------------------------------------------------------------------

Transform Transform::placement(double x, double y, double r, double sx, double sy, double ox,
                               double oy, double kx, double ky) {
  // T(x,y) * R(r) * K(kx,ky) * S(sx,sy) * T(-ox,-oy)
  double c = std::cos(r), s = std::sin(r);
  // The product is written out by hand. a and b say where the x axis ends up, c and d where the y
  // axis does, and e and f are the shift.
  Transform t;
  // R * K
  double rk_a = c - s * ky, rk_b = s + c * ky;
  double rk_c = c * kx - s, rk_d = s * kx + c;
  t.a = rk_a * sx;
  t.b = rk_b * sx;
  t.c = rk_c * sy;
  t.d = rk_d * sy;
  // The shift is chosen so that the point (ox, oy) lands on (x, y). With no rotation or shear, x =
  // 100, ox = 16 and a scale of 2 give e = 100 - 32 = 68, and 16 * 2 + 68 is 100 again.
  t.e = x - (t.a * ox + t.c * oy);
  t.f = y - (t.b * ox + t.d * oy);
  return t;
}

// The right-hand operand acts first. A shift of 10 times a scale of 2 sends 5 to 20; the other
// order would send it to 30.
Transform Transform::operator*(const Transform& o) const {
  Transform t;
  t.a = a * o.a + c * o.b;
  t.b = b * o.a + d * o.b;
  t.c = a * o.c + c * o.d;
  t.d = b * o.c + d * o.d;
  t.e = a * o.e + c * o.f + e;
  t.f = b * o.e + d * o.f + f;
  return t;
}

Transform Transform::inverse() const {
  double det = a * d - b * c;
  // A zero determinant means that the plane is flattened and the transform cannot be undone. The
  // result is then a default Transform, the same value that origin() sets.
  if (det == 0) return {};
  Transform t;
  t.a = d / det;
  t.b = -b / det;
  t.c = -c / det;
  t.d = a / det;
  // The shift is computed from the inverted matrix, so a to d must be set before it. A scale of 2
  // with a shift of 10 inverts to 0.5 and -5, which takes 30 back to 10.
  t.e = -(t.a * e + t.c * f);
  t.f = -(t.b * e + t.d * f);
  return t;
}

// --- detail ---------------------------------------------------------------------------------

namespace graphics::detail {

// The new texture is left bound, which new_streamed_png relies on to fill it afterwards. Null
// pixels reserve the storage with undefined content. The caller owns the returned name and has to
// delete it.
unsigned upload_rgba(const uint8_t* pixels, int w, int h, FilterMode min, FilterMode mag) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One level, said before the upload: with the default filter (a mipmapped one) a driver may
  // store a whole mipmap chain, a third more memory that nothing ever samples.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(min));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(mag));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return tex;
}

bool on_context_created(int w, int h, bool gles, std::string* error) {
  State& s = st();
  // Set before the objects are made because new_shader refuses to work without it; it is taken
  // back when the default shader fails.
  s.context = true;
  s.gles = gles;
  s.screen_w = w;
  s.screen_h = h;
  // The vertex array object remembers the attribute layout and the buffer behind it, so the
  // pointers are set just once here. The buffer has no storage until the first flush.
  glGenVertexArrays(1, &s.vao);
  glBindVertexArray(s.vao);
  glGenBuffers(1, &s.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  s.vbo_capacity = 0;
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, x));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, u));
  // GL_TRUE scales the colour bytes, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        (void*)offsetof(Vertex, r));
  // One white pixel lets untextured shapes use the same shader as images: white times the vertex
  // colour is that colour.
  const uint8_t white[4] = {255, 255, 255, 255};
  s.white = upload_rgba(white, 1, 1, FilterMode::nearest, FilterMode::nearest);
  std::string err;
  s.default_shader = graphics::new_shader({}, {}, &err);
  if (!s.default_shader) {
    if (error) *error = "default shader: " + err;
    s.context = false;
    return false;
  }
  // Values may have been set before there was a context. The reset puts the defaults in place and
  // sends them to OpenGL.
  graphics::reset();
  return true;
}

// Must run while the context is still current. The flag stays true until the end, so objects whose
// last handle is dropped here can free what they hold in OpenGL. The vertices go first, which
// leaves the flush in the shader destructor nothing to send. A second call does nothing.
void on_context_destroyed() {
  State& s = st();
  if (!s.context) return;
  s.vertices.clear();
  s.key_owner.reset();
  s.shader.reset();
  // The current font's line textures go with the context, not at the end of the program.
  s.font.reset();
  s.canvas.reset();
  s.default_shader.reset();
  if (s.frame_fence) glDeleteSync(s.frame_fence);
  s.frame_fence = nullptr;
  glDeleteTextures(1, &s.white);
  glDeleteBuffers(1, &s.vbo);
  glDeleteVertexArrays(1, &s.vao);
  s.white = s.vbo = s.vao = 0;
  s.bound_program = 0;
  s.context = false;
}

// What is queued was laid out for the old size and is sent first. Viewport and scissor depend on
// the window's size and are then set again; with a canvas current, that waits until the window
// becomes the target.
void on_drawable_resized(int w, int h) {
  flush();
  st().screen_w = w;
  st().screen_h = h;
  if (!st().canvas) bind_target();
}

bool has_context() {
  return st().context;
}
bool is_gles() {
  return st().gles;
}
unsigned white_texture() {
  return st().white;
}
uint64_t frame_index() {
  return st().frame;
}
void count_font(int delta) {
  if (!state_destroyed) st().fonts += delta;
}

// present calls trim with the owner and the frame number once a frame. The owner must unregister
// before it dies, and trim must not register or unregister, as present is walking the list at that
// moment.
void register_font_cache_trim(void* owner, void (*trim)(void*, uint64_t)) {
  st().font_trims.emplace_back(owner, trim);
}

void unregister_font_cache_trim(void* owner) {
  if (state_destroyed) return;
  auto& v = st().font_trims;
  v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == owner; }), v.end());
}

void add_triangles(unsigned texture, const Vertex* v, size_t count,
                   std::shared_ptr<const Texture> owner) {
  State& s = st();
  if (!s.context) return;
  if (texture == 0) texture = s.white;
  // A draw call samples one drawn texture, so a change of texture sends what is queued. Drawing A,
  // A, B, A takes three calls, while A, A, A, B would take two.
  if (s.key.texture != texture && !s.vertices.empty()) flush();
  s.key.texture = texture;
  // Without an owner the earlier handle stays. It belongs to the same texture, because a change of
  // texture would have flushed the batch and let the handle go.
  if (owner) s.key_owner = std::move(owner);
  s.vertices.insert(s.vertices.end(), v, v + count);
  // The size is tested after adding, so a large call goes out in one piece. Exactly 60,000
  // vertices, or 10,000 quads, still wait for more.
  if (s.vertices.size() > 60000) flush();
}

// Transform and colour are applied here, on the CPU, which is why set_color and the transform
// functions need no flush.
Vertex make_vertex(double x, double y, double u, double v) {
  State& s = st();
  auto [tx, ty] = top().apply(x, y);
  return Vertex{float(tx),          float(ty),          float(u),           float(v),
                to_byte(s.color.r), to_byte(s.color.g), to_byte(s.color.b), to_byte(s.color.a)};
}

void add_quad(unsigned texture, const Transform& placement, double qx, double qy, double qw,
              double qh, double u0, double v0, double u1, double v1,
              std::shared_ptr<const Texture> owner) {
  State& s = st();
  if (!s.context) return;
  // The placement acts first and the current transform second, so a sprite is placed within the
  // local coordinates that push, translate and the others have set up.
  Transform t = top() * placement;
  uint8_t r = to_byte(s.color.r), g = to_byte(s.color.g), b = to_byte(s.color.b),
          a = to_byte(s.color.a);
  auto corner = [&](double x, double y, double u, double v) {
    auto [px, py] = t.apply(x, y);
    return Vertex{float(px), float(py), float(u), float(v), r, g, b, a};
  };
  Vertex q[6];
  // The two triangles share the edge from top right to bottom left. Their common corners are
  // stored twice because the batch is drawn without an index buffer.
  q[0] = corner(qx, qy, u0, v0);
  q[1] = corner(qx + qw, qy, u1, v0);
  q[2] = corner(qx, qy + qh, u0, v1);
  q[3] = q[1];
  q[4] = corner(qx + qw, qy + qh, u1, v1);
  q[5] = q[2];
  add_triangles(texture, q, 6, std::move(owner));
}

}  // namespace graphics::detail

// --- graphics
// -------------------------------------------------------------------------------------

namespace graphics {

using detail::Vertex;

namespace {

// The rows of 8-bit RGBA PNG pages are uploaded as they are decoded, a band at a time, so a
// page's whole pixels never sit in memory beside its texture (a 2048-pixel page would hold
// 8 MB twice while it is read). Only that form (every page the asset pipeline writes): the
// others are decoded whole.
constexpr int kBandRows = 32;

// The bytes are borrowed and must outlive the decoder; `at` is the position of the next read.
struct PngSource {
  const std::string* bytes;
  size_t at;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return: png_quiet_error jumps back to the latest setjmp, so the copy below
  // is not reached when the data runs short.
  if (src->at + n > src->bytes->size()) png_error(png, "truncated data");
  std::memcpy(out, src->bytes->data() + src->at, n);
  src->at += n;
}

// Without a handler of its own libpng prints warnings to stderr; here they are dropped.
void png_quiet_warning(png_structp, png_const_charp) {}
// A fault is told by the result: the whole decode that follows (or not) says what is wrong.
void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// No object with a destructor lives in these two frames across the decoder's calls, which
// may jump back to their setjmp.
bool read_png_header(PngSource* src, png_structp png, png_infop info, int* w, int* h) {
  // A decoder error comes back here with a non-zero value. read_png_bands sets its own jump point,
  // because jumping into a function that has already returned is undefined.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, png_read_bytes);
  png_read_info(png, info);
  png_uint_32 pw = 0, ph = 0;
  int depth = 0, color = 0, interlace = 0;
  png_get_IHDR(png, info, &pw, &ph, &depth, &color, &interlace, nullptr, nullptr);
  // With the form fixed, a row is w * 4 bytes and needs no conversion. Interlaced files deliver
  // their rows in several passes, which does not suit bands from top to bottom. A false result
  // sends new_image to the whole decode.
  if (depth != 8 || color != PNG_COLOR_TYPE_RGBA || interlace != PNG_INTERLACE_NONE || pw == 0 ||
      ph == 0 || pw > 16384 || ph > 16384)
    return false;
  png_read_update_info(png, info);
  *w = int(pw);
  *h = int(ph);
  return true;
}

// The rows into the bound texture, a band of `band` at a time.
bool read_png_bands(png_structp png, int w, int h, uint8_t* band) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_bytep rows[kBandRows];
  // The pointers are set once for the whole image. The band can be overwritten each time round
  // because glTexSubImage2D has taken its copy when it returns.
  for (int k = 0; k < kBandRows; ++k) rows[k] = band + size_t(k) * size_t(w) * 4;
  for (int y = 0; y < h; y += kBandRows) {
    // The last band may be shorter: 70 rows go as 32, 32 and 6.
    const int n = std::min(kBandRows, h - y);
    png_read_rows(png, rows, nullptr, png_uint_32(n));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, n, GL_RGBA, GL_UNSIGNED_BYTE, band);
  }
  return true;
}

// The page at `path` read into a texture band by band; nullptr with `*other_form` set when the
// file is not an 8-bit RGBA PNG without interlacing (or not read at all).
ImagePtr new_streamed_png(const std::string& path, bool* other_form, std::string* error) {
  *other_form = true;
  std::string err;
  auto bytes = fs::read(path, &err);
  // A file that cannot be read or lacks the PNG signature leaves `*other_form` set. new_image then
  // tries ImageData, and the message reported is the one from there.
  if (!bytes || bytes->size() < 8 ||
      png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes->data()), 0, 8))
    return nullptr;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  PngSource src{&*bytes, 0};
  int w = 0, h = 0;
  if (!info || !read_png_header(&src, png, info, &w, &h)) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return nullptr;
  }
  *other_form = false;
  // One band for a 2048-pixel page takes 2048 * 4 * 32 = 262,144 bytes.
  std::vector<uint8_t> band(size_t(w) * 4 * kBandRows);
  graphics::flush();
  // This texture has to stay bound until the last band is in, so nothing in between may bind
  // another.
  unsigned tex = graphics::detail::upload_rgba(nullptr, w, h, FilterMode::linear,
                                               FilterMode::linear);
  const bool read = read_png_bands(png, w, h, band.data());
  png_destroy_read_struct(&png, &info, nullptr);
  if (!read) {
    // Rows sent before the error leave the texture half filled, so it is thrown away and no image
    // is made.
    glDeleteTextures(1, &tex);
    if (error) *error = path + ": cannot decode image";
    return nullptr;
  }
  ImagePtr img = GraphicsAccess::make_image();
  GraphicsAccess::texture(*img) = tex;
  GraphicsAccess::width(*img) = w;
  GraphicsAccess::height(*img) = h;
  // Four bytes a pixel go onto the image and into the total; the destructor later subtracts the
  // amount kept on the image.
  const size_t memory = size_t(w) * size_t(h) * 4;
  GraphicsAccess::memory(*img) = memory;
  st().texture_memory += memory;
  ++st().images;
  return img;
}

}  // namespace

ImagePtr new_image(const std::string& path, std::string* error) {
  std::string err;
  if (st().context) {
    bool other_form = false;
    if (ImagePtr img = new_streamed_png(path, &other_form, &err)) return img;
    // The file had the right form but its rows were broken, so decoding it a second time would not
    // help.
    if (!other_form) {
      if (error) *error = err;
      return nullptr;
    }
  }
  // This is reached without a context as well. A bad file is then reported as such, and a good one
  // fails in the overload below for want of a context.
  auto data = ImageData::from_file(path, &err);
  if (!data) {
    if (error) *error = err;
    return nullptr;
  }
  return new_image(*data, error);
}

ImagePtr new_image(const ImageData& data, std::string* error) {
  State& s = st();
  if (!s.context) {
    if (error) *error = "no graphics context";
    return nullptr;
  }
  if (data.get_width() <= 0 || data.get_height() <= 0) {
    if (error) *error = "empty image";
    return nullptr;
  }
  // The batch goes out before this function starts changing texture bindings.
  flush();
  ImagePtr img = GraphicsAccess::make_image();
  GraphicsAccess::texture(*img) = detail::upload_rgba(
      data.data(), data.get_width(), data.get_height(), FilterMode::linear, FilterMode::linear);
  GraphicsAccess::width(*img) = data.get_width();
  GraphicsAccess::height(*img) = data.get_height();
  GraphicsAccess::memory(*img) = data.size_bytes();
  s.texture_memory += data.size_bytes();
  ++s.images;
  return img;
}

namespace {

GLenum gl_compressed(CompressedFormat f) {
  switch (f) {
    // ETC2 decoders read ETC1 data as it stands, so both use the same OpenGL format.
    case CompressedFormat::ETC1:
    case CompressedFormat::ETC2_RGB:
      return GL_COMPRESSED_RGB8_ETC2;
    case CompressedFormat::ETC2_RGBA:
      return GL_COMPRESSED_RGBA8_ETC2_EAC;
    case CompressedFormat::ASTC_4x4:
      return 0x93B0;  // GL_COMPRESSED_RGBA_ASTC_4x4_KHR
    case CompressedFormat::DXT3:
      return 0x83F2;  // GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
  }
  return 0;
}

}  // namespace

ImagePtr new_image(const CompressedImageData& data, std::string* error) {
  State& s = st();
  if (!s.context) {
    if (error) *error = "no graphics context";
    return nullptr;
  }
  if (!is_compressed_format_supported(data.format)) {
    if (error)
      *error =
          std::string("compressed format not supported: ") + compressed_format_name(data.format);
    return nullptr;
  }
  flush();
  // Errors left by earlier calls are emptied out, so that the check after the upload speaks of
  // that upload alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, gl_compressed(data.format), data.width, data.height, 0,
                         GLsizei(data.bytes.size()), data.bytes.data());
  // OpenGL refuses, among other things, a byte count that does not fit the size and format. The
  // texture has no owner yet, so it must be deleted here.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    glDeleteTextures(1, &tex);
    if (error) *error = fmt::sprintf("compressed upload failed (GL error 0x%x)", unsigned(e));
    return nullptr;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ImagePtr img = GraphicsAccess::make_image();
  GraphicsAccess::texture(*img) = tex;
  GraphicsAccess::width(*img) = data.width;
  GraphicsAccess::height(*img) = data.height;
  GraphicsAccess::memory(*img) = data.bytes.size();
  // replace_pixels looks at this mark to refuse the image.
  GraphicsAccess::compressed(*img) = true;
  s.texture_memory += data.bytes.size();
  ++s.images;
  return img;
}

// The first four values are pixels within the texture and the last two its full size; the draw
// functions divide one by the other to get texture coordinates.
Quad new_quad(double x, double y, double w, double h, double sw, double sh) {
  return Quad{x, y, w, h, sw, sh};
}

CanvasPtr new_canvas(int width, int height, int msaa, std::string* error) {
  State& s = st();
  if (!s.context) {
    if (error) *error = "no graphics context";
    return nullptr;
  }
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (width <= 0 || height <= 0 || width > max_size || height > max_size) {
    if (error) *error = fmt::sprintf("bad canvas size %dx%d", width, height);
    return nullptr;
  }
  flush();
  CanvasPtr c = GraphicsAccess::make_canvas();
  // Marked and counted before anything can fail. If the framebuffer check below does, dropping the
  // handle runs the destructor, which lowers the canvas count and not the image count. The
  // framebuffer is stored ahead of its check for the same reason.
  GraphicsAccess::is_canvas(*c) = true;
  ++s.canvases;
  GraphicsAccess::texture(*c) =
      detail::upload_rgba(nullptr, width, height, FilterMode::linear, FilterMode::linear);
  GraphicsAccess::width(*c) = width;
  GraphicsAccess::height(*c) = height;
  size_t bytes = size_t(width) * size_t(height) * 4;
  GraphicsAccess::memory(*c) = bytes;
  s.texture_memory += bytes;
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->gl_texture(), 0);
  GraphicsAccess::framebuffer(*c) = fb;
  // Multisampling of canvases is not used by the game: a canvas is always single-sampled, and
  // the asked count is kept for get_msaa.
  GraphicsAccess::msaa(*c) = 0;
  (void)msaa;
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // Making the canvas bound its own framebuffer, so the previous target is bound again on this
    // way out as on the normal one.
    bind_target();
    if (error) *error = fmt::sprintf("canvas framebuffer incomplete (0x%x)", unsigned(status));
    return nullptr;
  }
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  bind_target();
  return c;
}

ShaderPtr new_shader(std::string_view pixel_code, std::string_view vertex_code,
                     std::string* error) {
  State& s = st();
  if (!s.context) {
    if (error) *error = "no graphics context";
    return nullptr;
  }
  flush();
  std::string msgs;
  bool vok = false, fok = false;
  // Both stages are compiled even if the first fails, so the error text can hold the messages of
  // both.
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_source(s.gles, vertex_code), msgs, vok);
  GLuint fs = compile(GL_FRAGMENT_SHADER, pixel_source(s.gles, pixel_code), msgs, fok);
  if (!vok || !fok) {
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (error) *error = msgs.empty() ? "shader compile failed" : msgs;
    return nullptr;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // Attribute locations are fixed at link time, so these calls have to come before glLinkProgram.
  glBindAttribLocation(prog, 0, "VertexPosition");
  glBindAttribLocation(prog, 1, "VertexTexCoord");
  glBindAttribLocation(prog, 2, "VertexColor");
  glLinkProgram(prog);
  // The program keeps its attached shaders alive; this marks them to go when it does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0, len = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
  if (len > 1) {
    std::string m(size_t(len), '\0');
    glGetProgramInfoLog(prog, len, nullptr, m.data());
    m.resize(std::strlen(m.c_str()));
    msgs += "link: " + m;
  }
  if (!ok) {
    glDeleteProgram(prog);
    if (error) *error = msgs.empty() ? "shader link failed" : msgs;
    return nullptr;
  }
  ShaderPtr sh = GraphicsAccess::make_shader();
  GraphicsAccess::program(*sh) = prog;
  // Messages from a shader that linked are kept as warnings and do not count as failure.
  GraphicsAccess::warnings(*sh) = msgs;
  GraphicsAccess::load_uniforms(*sh);
  return sh;
}

// --- state ---------------------------------------------------------------------------------------

void set_color(Color c) {
  st().color = c;
}
Color get_color() {
  return st().color;
}
void set_background_color(Color c) {
  st().background = c;
}
Color get_background_color() {
  return st().background;
}

void set_blend_mode(BlendMode mode, BlendAlphaMode alpha_mode) {
  State& s = st();
  // Asking for the mode already in force leaves the batch whole.
  if (s.blend == mode && s.blend_alpha == alpha_mode) return;
  flush();
  s.blend = mode;
  s.blend_alpha = alpha_mode;
  apply_blend();
}

std::pair<BlendMode, BlendAlphaMode> get_blend_mode() {
  return {st().blend, st().blend_alpha};
}

// The batch goes out with the old shader first. The new program is bound by the next flush that
// has vertices, so setting a shader and drawing nothing with it costs no program switch. Null
// selects the default shader.
void set_shader(ShaderPtr shader) {
  State& s = st();
  if (s.shader == shader) return;
  flush();
  s.shader = std::move(shader);
}

ShaderPtr get_shader() {
  return st().shader;
}

void set_font(FontPtr font) {
  st().font = std::move(font);
}

FontPtr get_font() {
  State& s = st();
  // reset leaves the font null. The first reader then gets a default font of size 12, which stays
  // current from there on.
  if (!s.font) s.font = new_default_font(12);
  return s.font;
}

void set_line_width(double w) {
  // Zero, negative and NaN widths fall back to 1.
  st().line_width = w > 0 ? w : 1;
}
double get_line_width() {
  return st().line_width;
}
void set_point_size(double p) {
  st().point_size = p > 0 ? p : 1;
}
double get_point_size() {
  return st().point_size;
}

// The batch must reach the old target before the canvas changes. Binding the new one also refits
// viewport and scissor, as both depend on the target. Null selects the window.
void set_canvas(CanvasPtr canvas) {
  State& s = st();
  if (s.canvas == canvas) return;
  flush();
  s.canvas = std::move(canvas);
  ++s.canvas_switches;
  bind_target();
}

CanvasPtr get_canvas() {
  return st().canvas;
}
int get_width() {
  return target_w();
}
int get_height() {
  return target_h();
}
std::pair<int, int> get_dimensions() {
  return {target_w(), target_h()};
}

void set_scissor(int x, int y, int w, int h) {
  // Negative sizes become 0 before the comparison, so the new rectangle and the stored one are
  // compared in the same form.
  ScissorRect r{x, y, std::max(0, w), std::max(0, h)};
  if (st().scissor == r) return;
  flush();
  st().scissor = r;
  apply_scissor();
}

void set_scissor() {
  if (!st().scissor) return;
  flush();
  st().scissor.reset();
  apply_scissor();
}

void intersect_scissor(int x, int y, int w, int h) {
  auto cur = st().scissor;
  if (!cur) {
    set_scissor(x, y, w, h);
    return;
  }
  // Edges are compared, not sizes: (0, 0, 100, 100) and (50, 50, 100, 100) give (50, 50, 50, 50).
  // Without an overlap the size becomes 0 and nothing is drawn, which is not the same as having no
  // scissor.
  int x1 = std::max(cur->x, x), y1 = std::max(cur->y, y);
  int x2 = std::min(cur->x + cur->w, x + w), y2 = std::min(cur->y + cur->h, y + h);
  set_scissor(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
}

namespace detail {
// Acts beneath the user's scissor, so get_scissor reports the same rectangle whether the window is
// hidden or not.
void set_screen_unseen(bool unseen) {
  if (st().screen_unseen == unseen) return;
  flush();
  st().screen_unseen = unseen;
  apply_scissor();
}

bool is_screen_unseen() {
  return st().screen_unseen;
}
}  // namespace detail

std::optional<std::array<int, 4>> get_scissor() {
  auto& r = st().scissor;
  if (!r) return std::nullopt;
  return std::array<int, 4>{r->x, r->y, r->w, r->h};
}

namespace {

// A canvas gets its stencil buffer when one is first asked for, so canvases that do without spend
// no memory on it.
bool ensure_stencil_buffer() {
  State& s = st();
  if (!s.canvas) return true;  // the window was made with a stencil buffer
  Canvas& c = *s.canvas;
  if (GraphicsAccess::stencil(c)) return true;
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, c.get_width(), c.get_height());
  glBindFramebuffer(GL_FRAMEBUFFER, c.gl_framebuffer());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteRenderbuffers(1, &rb);
    log().error("cannot add a stencil buffer to a canvas");
    return false;
  }
  // Recorded once the framebuffer has passed its check. From here on clear() includes the stencil,
  // and the Canvas destructor frees the buffer.
  GraphicsAccess::stencil(c) = rb;
  // 24 bits of depth and 8 of stencil make four bytes a pixel.
  size_t bytes = size_t(c.get_width()) * size_t(c.get_height()) * 4;
  GraphicsAccess::memory(c) += bytes;
  s.texture_memory += bytes;
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  return true;
}

// Plain increment stops at 255 and plain decrement at 0, while the wrapping forms run on from 255
// to 0 and from 0 to 255. The default writes the value passed to stencil().
GLenum gl_stencil_op(StencilAction a) {
  switch (a) {
    case StencilAction::increment:
      return GL_INCR;
    case StencilAction::decrement:
      return GL_DECR;
    case StencilAction::increment_wrap:
      return GL_INCR_WRAP;
    case StencilAction::decrement_wrap:
      return GL_DECR_WRAP;
    case StencilAction::invert:
      return GL_INVERT;
    default:
      return GL_REPLACE;
  }
}

}  // namespace

// Runs the callback with colour output off, so its shapes mark the stencil buffer instead of
// showing. A later set_stencil_test then limits drawing by those marks. With a context but no
// stencil buffer to be had, the callback is not run.
void stencil(const std::function<void()>& draw, StencilAction action, int value, bool keep_values) {
  State& s = st();
  // The callback still runs without a context, so whatever else it does takes place.
  if (!s.context) {
    if (draw) draw();
    return;
  }
  flush();
  if (!ensure_stencil_buffer()) return;
  if (!keep_values) {
    // apply_stencil_test may have closed the mask, and glClear respects it.
    glStencilMask(0xff);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
  s.writing_stencil = true;
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xff);
  glStencilFunc(GL_ALWAYS, value, 0xff);
  // The comparison passes whatever the stencil holds, and reset turned the depth test off, so the
  // third operation is the one that applies.
  glStencilOp(GL_KEEP, GL_KEEP, gl_stencil_op(action));
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (draw) {
    try {
      draw();
    } catch (...) {
      // Shapes queued before the exception belong to the mask. They are sent while colour output
      // is still off, or they would turn up later as visible drawing.
      flush();
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      s.writing_stencil = false;
      apply_stencil_test();
      throw;
    }
  }
  // The callback's last shapes may still be queued and must go before colour output returns.
  flush();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  s.writing_stencil = false;
  apply_stencil_test();
}

// Drawing passes where the stencil stands in the asked relation to the value: with greater and 0,
// it shows where stencil() left a 1. There is no check for an unchanged test, so each call ends
// the batch.
void set_stencil_test(CompareMode compare, int value) {
  flush();
  if (st().context) ensure_stencil_buffer();
  bind_target();
  st().stencil_test = std::make_pair(compare, value);
  apply_stencil_test();
}

void set_stencil_test() {
  flush();
  st().stencil_test.reset();
  apply_stencil_test();
}

std::optional<std::pair<CompareMode, int>> get_stencil_test() {
  return st().stencil_test;
}

void clear(Color c) {
  State& s = st();
  if (!s.context) return;
  // Sent first, the pending vertices are wiped by the clear, as the order of calls says; kept
  // back, they would appear on top of it.
  flush();
  glClearColor(float(c.r / 255), float(c.g / 255), float(c.b / 255), float(c.a / 255));
  GLbitfield bits = GL_COLOR_BUFFER_BIT;
  // A canvas has stencil bits to clear once ensure_stencil_buffer has given it some. The mask must
  // be open for this; apply_stencil_test closes it again below when a test is set.
  if (!s.canvas || GraphicsAccess::stencil(*s.canvas)) {
    glStencilMask(0xff);
    glClearStencil(0);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  // Clearing ignores the scissor, as the framework's clear does.
  glDisable(GL_SCISSOR_TEST);
  glClear(bits);
  // An unseen window gets its empty scissor back here, so the clear reaches it but later drawing
  // does not.
  apply_scissor();
  apply_stencil_test();
}

void clear() {
  clear(st().background);
}

void reset() {
  State& s = st();
  // Queued vertices leave under the old state before it is overwritten.
  flush();
  s.color = Color{};
  s.background = Color{0, 0, 0, 255};
  s.blend = BlendMode::alpha;
  s.blend_alpha = BlendAlphaMode::alphamultiply;
  s.shader.reset();
  s.font.reset();
  s.line_width = 1;
  s.point_size = 1;
  s.canvas.reset();
  s.scissor.reset();
  s.stencil_test.reset();
  // Has to be false before apply_stencil_test below, which does nothing while it is set.
  s.writing_stencil = false;
  s.transforms.assign(1, Transform{});
  // The assignments above went around the setters, so OpenGL is brought in line here in one go.
  // The target comes first, as viewport and scissor follow from it.
  if (s.context) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    bind_target();
    apply_blend();
    apply_stencil_test();
  }
}

// --- transform stack
// --------------------------------------------------------------------------------

void push() {
  auto& v = st().transforms;
  // The stack stops at 256 entries, so pushes without matching pops end in a logged error and not
  // in growing memory.
  if (v.size() >= 256) {
    log().error("transform stack overflow");
    return;
  }
  v.push_back(v.back());
}

void pop() {
  auto& v = st().transforms;
  // The last entry stays, so a surplus pop does nothing.
  if (v.size() > 1) v.pop_back();
}

void origin() {
  top() = Transform{};
}

// The new step acts before the existing transform and is measured in its units: after scale(2, 2),
// translate(10, 0) moves by 20 pixels.
void translate(double dx, double dy) {
  top() = top() * Transform{1, 0, 0, 1, dx, dy};
}

// The angle is in radians. Positive values turn the x axis towards y, which is clockwise on a
// target whose y runs down.
void rotate(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  top() = top() * Transform{c, s, -s, c, 0, 0};
}

void scale(double sx, double sy) {
  top() = top() * Transform{sx, 0, 0, sy, 0, 0};
}
// x moves by kx * y and y by ky * x, the same meaning as in Transform::placement.
void shear(double kx, double ky) {
  top() = top() * Transform{1, ky, kx, 1, 0, 0};
}
void apply_transform(const Transform& t) {
  top() = top() * t;
}
void replace_transform(const Transform& t) {
  top() = t;
}
Transform get_transform() {
  return top();
}
std::pair<double, double> transform_point(double x, double y) {
  return top().apply(x, y);
}
// Takes a point of the target back to local coordinates. Under a transform that cannot be undone,
// the point goes through the default Transform from inverse() instead.
std::pair<double, double> inverse_transform_point(double x, double y) {
  return top().inverse().apply(x, y);
}

// --- drawing
// ------------------------------------------------------------------------------------------

void draw(const Texture& t, double x, double y, double r, double sx, double sy, double ox,
          double oy, double kx, double ky) {
  // For a texture that no shared handle owns, the lock gives null. The draw still works, but the
  // caller then has to keep the texture alive until the flush.
  detail::add_quad(t.gl_texture(), Transform::placement(x, y, r, sx, sy, ox, oy, kx, ky), 0, 0,
                   t.get_width(), t.get_height(), 0, 0, 1, 1, t.weak_from_this().lock());
}

void draw(const Texture& t, const Quad& q, const Transform& placement) {
  // Guards the divisions below; such a quad is skipped and not stretched over the whole texture,
  // unlike in SpriteBatch::write.
  if (q.sw <= 0 || q.sh <= 0) return;
  // Pixels become fractions of the texture: x = 64 and w = 32 in a width of 256 give u from 0.25
  // to 0.375.
  detail::add_quad(t.gl_texture(), placement, 0, 0, q.w, q.h, q.x / q.sw, q.y / q.sh,
                   (q.x + q.w) / q.sw, (q.y + q.h) / q.sh, t.weak_from_this().lock());
}

void draw(const Texture& t, const Quad& q, double x, double y, double r, double sx, double sy,
          double ox, double oy, double kx, double ky) {
  draw(t, q, Transform::placement(x, y, r, sx, sy, ox, oy, kx, ky));
}

void draw(const SpriteBatch& batch, double x, double y, double r, double sx, double sy, double ox,
          double oy, double kx, double ky) {
  State& s = st();
  if (!s.context || !batch.get_texture()) return;
  // Worked out once for the whole batch; write() has already applied the placement of each single
  // sprite.
  Transform t = top() * Transform::placement(x, y, r, sx, sy, ox, oy, kx, ky);
  const auto& src = batch.vertices();
  // Sprite colours are multiplied by the current colour, as for every other draw.
  double cr = s.color.r / 255, cg = s.color.g / 255, cb = s.color.b / 255, ca = s.color.a / 255;
  std::vector<Vertex> tris;
  tris.reserve(src.size() / 4 * 6);
  // The tint is a factor from 0 to 1 for ordinary colours, so the product stays within a byte: 200
  // under a tint of 128 gives 100.
  auto conv = [&](const SpriteBatch::Vertex& v) {
    auto [px, py] = t.apply(v.x, v.y);
    return Vertex{
        float(px),         float(py),        v.u, v.v, to_byte(v.r * cr), to_byte(v.g * cg),
        to_byte(v.b * cb), to_byte(v.a * ca)};
  };
  // Corners are stored as top left, top right, bottom left, bottom right; the triangles a, b, c
  // and b, d, c cover the rectangle. Ten sprites turn 40 vertices into 60.
  for (size_t i = 0; i + 3 < src.size(); i += 4) {
    Vertex a = conv(src[i]), b = conv(src[i + 1]), c = conv(src[i + 2]), d = conv(src[i + 3]);
    tris.insert(tris.end(), {a, b, c, b, d, c});
  }
  detail::add_triangles(batch.get_texture()->gl_texture(), tris.data(), tris.size(),
                        batch.get_texture());
}

// --- frame
// --------------------------------------------------------------------------------------------

void flush() {
  State& s = st();
  // With nothing queued this returns without touching OpenGL, so the many flushes made ahead of
  // state changes cost little.
  if (!s.context || s.vertices.empty()) return;
  ShaderPtr sh = active_shader();
  if (!sh) {
    s.vertices.clear();
    s.key_owner.reset();
    return;
  }
  if (s.bound_program != sh->gl_program()) {
    glUseProgram(sh->gl_program());
    s.bound_program = sh->gl_program();
    ++s.shader_switches;
  }
  use_program_uniforms(*sh);
  // Textures given through Shader::send are bound to their own units just before the draw, because
  // uploads in between may have changed the bindings.
  for (auto& [unit, tex] : GraphicsAccess::bound_textures(*sh)) {
    if (!tex) continue;
    glActiveTexture(GL_TEXTURE0 + unsigned(unit));
    glBindTexture(GL_TEXTURE_2D, tex->gl_texture());
  }
  // Unit 0 is made active last: the upload and filter code binds textures without choosing a unit
  // and counts on this one.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.key.texture);
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  size_t bytes = s.vertices.size() * sizeof(Vertex);
  // The buffer starts at 65,536 bytes or more and is not made smaller while the context lasts.
  if (bytes > s.vbo_capacity) {
    s.vbo_capacity = std::max(bytes, size_t(1) << 16);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vbo_capacity), nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan the old storage so the driver need not wait for the previous draw.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vbo_capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), s.vertices.data());
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(s.vertices.size()));
  ++s.drawcalls;
  s.vertices.clear();
  // Sent: a texture that only the batch still held may go now.
  std::shared_ptr<const Texture> sent = std::move(s.key_owner);
}

ImageDataPtr capture_screenshot() {
  State& s = st();
  if (!s.context || s.screen_w <= 0 || s.screen_h <= 0) return nullptr;
  flush();
  int w = s.screen_w, h = s.screen_h;
  std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
  // The window is read even while a canvas is current; bind_target then gives the canvas back.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  bind_target();
  auto data = std::make_shared<ImageData>(w, h);
  size_t stride = size_t(w) * 4;
  // OpenGL delivers the bottom row first: with h = 3, row 0 of the result comes from row 2.
  for (int y = 0; y < h; ++y)
    std::memcpy(data->data() + size_t(y) * stride, rows.data() + size_t(h - 1 - y) * stride,
                stride);
  // The window has no meaningful alpha: a screenshot is opaque.
  for (size_t i = 3; i < data->size_bytes(); i += 4) data->data()[i] = 255;
  return data;
}

void present_swap();  // window.cpp

void present() {
  State& s = st();
  if (!s.context) return;
  flush();
  if (s.canvas) {
    log().error("present called while a canvas is set; drawing to the window again");
    set_canvas(nullptr);
  }
  present_swap();
  // Swapping an off-screen surface (the headless runs) submits nothing: the driver would keep
  // every frame's commands, and the vertex storage they read, until the next flush, which
  // never comes. On a window the swap has flushed already, so this costs nothing there.
  glFlush();
  // At most one frame in flight: the next frame is built while this one is drawn, and waits for
  // it at its own present. A driver that queues frames without a bound (the software renderer,
  // when the frames come faster than its threads draw them) holds every queued frame's memory.
  if (s.frame_fence) {
    // The wait lasts one second at most, 1,000,000,000 nanoseconds, after which the frame goes on
    // regardless.
    glClientWaitSync(s.frame_fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1000000000));
    glDeleteSync(s.frame_fence);
  }
  s.frame_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The counters are copied and zeroed at the end of a frame, so get_stats reports a finished
  // frame and not one in progress.
  s.last.drawcalls = s.drawcalls;
  s.last.canvas_switches = s.canvas_switches;
  s.last.shader_switches = s.shader_switches;
  s.drawcalls = s.canvas_switches = s.shader_switches = 0;
  ++s.frame;
  // The batch is empty by now and the frame number already raised, so a trim can compare it with
  // when something was last used.
  for (auto& [owner, trim] : s.font_trims) trim(owner, s.frame);
}

bool is_active() {
  return st().context;
}

RendererInfo get_renderer_info() {
  RendererInfo info;
  if (!st().context) return info;
  auto str = [](GLenum e) {
    const GLubyte* p = glGetString(e);
    // glGetString may give null, from which a std::string must not be built.
    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
  };
  info.name = st().gles ? "OpenGL ES" : "OpenGL";
  info.version = str(GL_VERSION);
  info.vendor = str(GL_VENDOR);
  info.device = str(GL_RENDERER);
  return info;
}

// Apart from clampzero the answers depend on there being a context; the driver is not asked.
std::vector<std::pair<std::string, bool>> get_supported() {
  bool c = st().context;
  return {{"canvas", c},
          {"multicanvas", c},
          {"npot", c},
          {"glsl3", c},
          {"instancing", c},
          {"fullnpot", c},
          {"pixelshaderhighp", c},
          {"clampzero", false},
          {"lighten", c},
          {"shaderderivatives", c}};
}

std::vector<std::pair<std::string, double>> get_system_limits() {
  std::vector<std::pair<std::string, double>> out;
  if (!st().context) return out;
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  out.emplace_back("texturesize", v);
  glGetIntegerv(GL_MAX_SAMPLES, &v);
  out.emplace_back("canvasmsaa", v);
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &v);
  out.emplace_back("multicanvas", v);
  GLfloat range[2] = {1, 1};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
  out.emplace_back("pointsize", range[1]);
  return out;
}

std::map<CompressedFormat, bool> get_compressed_formats() {
  std::map<CompressedFormat, bool> out;
  // The five formats are entered as false first, so the map has the same keys with and without a
  // context.
  for (auto f : {CompressedFormat::ETC1, CompressedFormat::ETC2_RGB, CompressedFormat::ETC2_RGBA,
                 CompressedFormat::ASTC_4x4, CompressedFormat::DXT3})
    out[f] = false;
  if (!st().context) return out;
  GLint n = 0;
  glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &n);
  std::vector<GLint> fmts(size_t(std::max(n, 0)));
  if (n > 0) glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, fmts.data());
  auto has = [&](GLint f) { return std::find(fmts.begin(), fmts.end(), f) != fmts.end(); };
  // ETC2 is core in OpenGL ES 3.0 and in OpenGL 4.3 (ARB_ES3_compatibility).
  bool etc2 = st().gles || has(GL_COMPRESSED_RGB8_ETC2) ||
              epoxy_has_gl_extension("GL_ARB_ES3_compatibility") || epoxy_gl_version() >= 43;
  out[CompressedFormat::ETC2_RGB] = etc2;
  out[CompressedFormat::ETC2_RGBA] = etc2;
  // ETC1 data can be loaded as ETC2, so support for the newer format is enough.
  out[CompressedFormat::ETC1] =
      etc2 || epoxy_has_gl_extension("GL_OES_compressed_ETC1_RGB8_texture");
  out[CompressedFormat::ASTC_4x4] =
      has(0x93B0) || epoxy_has_gl_extension("GL_KHR_texture_compression_astc_ldr");
  out[CompressedFormat::DXT3] =
      has(0x83F2) || epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  return out;
}

bool is_compressed_format_supported(CompressedFormat f) {
  static std::map<CompressedFormat, bool> cache;
  static bool cached_for_context = false;
  // Calls made without a context return before the cache is filled, so their false is not
  // remembered.
  if (!st().context) return false;
  if (!cached_for_context) {
    cache = get_compressed_formats();
    cached_for_context = true;
  }
  return cache[f];
}

// The draw counts are those of the last presented frame, while object counts and texture memory
// are those of this moment.
Stats get_stats() {
  State& s = st();
  Stats out = s.last;
  out.images = s.images;
  out.canvases = s.canvases;
  out.fonts = s.fonts;
  out.texture_memory = s.texture_memory;
  return out;
}

}  // namespace graphics

// --- SpriteBatch
// ---------------------------------------------------------------------------------------

SpriteBatch::SpriteBatch(TexturePtr texture, int capacity)
    : texture_(std::move(texture)), capacity_(std::max(1, capacity)) {
  // A sprite takes four corners; room for the full capacity is set aside at once, so adding
  // sprites up to it does not move the vertices.
  vertices_.reserve(size_t(capacity_) * 4);
}

void SpriteBatch::set_buffer_size(int capacity) {
  capacity_ = std::max(1, capacity);
  // Shrinking drops the sprites added last: going from 12 sprites to a capacity of 10 keeps 40
  // vertices, and indices 10 and 11 are gone.
  if (vertices_.size() > size_t(capacity_) * 4) vertices_.resize(size_t(capacity_) * 4);
}

void SpriteBatch::write(size_t at, const Quad& q, double x, double y, double r, double sx,
                        double sy, double ox, double oy, double kx, double ky) {
  // The four vertices from `at` must exist already. Positions are stored in the batch's own
  // coordinates with the batch's own colour; the current transform and colour come in when it is
  // drawn.
  Transform t = Transform::placement(x, y, r, sx, sy, ox, oy, kx, ky);
  // A quad without a reference size covers the whole texture, 0 to 1, which also avoids dividing
  // by zero.
  double u0 = q.sw > 0 ? q.x / q.sw : 0, v0 = q.sh > 0 ? q.y / q.sh : 0;
  double u1 = q.sw > 0 ? (q.x + q.w) / q.sw : 1, v1 = q.sh > 0 ? (q.y + q.h) / q.sh : 1;
  uint8_t cr = to_byte(color_.r), cg = to_byte(color_.g), cb = to_byte(color_.b),
          ca = to_byte(color_.a);
  auto v = [&](double px, double py, double u, double vv) {
    auto [tx, ty] = t.apply(px, py);
    return Vertex{float(tx), float(ty), float(u), float(vv), cr, cg, cb, ca};
  };
  vertices_[at] = v(0, 0, u0, v0);
  vertices_[at + 1] = v(q.w, 0, u1, v0);
  vertices_[at + 2] = v(0, q.h, u0, v1);
  vertices_[at + 3] = v(q.w, q.h, u1, v1);
}

int SpriteBatch::add(double x, double y, double r, double sx, double sy, double ox, double oy,
                     double kx, double ky) {
  // The whole texture serves as the quad here, so without a texture there is no size to use.
  if (!texture_) return -1;
  double w = texture_->get_width(), h = texture_->get_height();
  return add(Quad{0, 0, w, h, w, h}, x, y, r, sx, sy, ox, oy, kx, ky);
}

int SpriteBatch::add(const Quad& q, double x, double y, double r, double sx, double sy, double ox,
                     double oy, double kx, double ky) {
  // A full batch refuses the sprite and does not grow.
  if (get_count() >= capacity_) return -1;
  size_t at = vertices_.size();
  vertices_.resize(at + 4);
  write(at, q, x, y, r, sx, sy, ox, oy, kx, ky);
  // The index to pass to set(): with 12 vertices already present, the new sprite is number 3.
  return int(at / 4);
}

void SpriteBatch::set(int index, const Quad& q, double x, double y, double r, double sx, double sy,
                      double ox, double oy, double kx, double ky) {
  // An index outside the batch, such as the -1 of a refused add, is ignored.
  if (index < 0 || index >= get_count()) return;
  write(size_t(index) * 4, q, x, y, r, sx, sy, ox, oy, kx, ky);
}

}  // namespace platform
