/*
 * Turns a z-sorted run of render frames into as few batch draws as it can. draw_frames_range walks
 * the list, frame_draw_params works out each sprite's placement, and finish_batch draws a filled
 * batch and steps to the next one in the pool. The pool, the index bi and the last bound texture
 * live in one shared State, so successive ranges of the same screen draw carry on where the
 * previous one stopped. new_frame must come before the first range of a draw, since it alone
 * rewinds bi while the pool is kept; init sets up the backend before it asks it for batches.
 */
#include "all/render_batches.h"

#include "lib/zframe/image_db.h"

namespace render_utils {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("render_utils");
  return l;
}

namespace {

// Kept between calls. bi is 1-based, so the current batch is batches[bi - 1]. last_texture is
// bound to each batch as it is taken up, because a sprite whose atlas name is empty draws with
// whatever was bound last.
struct State {
  std::unique_ptr<Backend> backend;
  std::vector<std::unique_ptr<Batch>> batches;
  int bi = 1;
  std::optional<Texture> last_texture;
  bool too_many_batches = false;
};
State& state() {
  static State s;
  return s;
}

const platform::Color WHITE{255, 255, 255, 255};

class FrameworkBatch : public Batch {
 public:
  FrameworkBatch(platform::TexturePtr blank, int capacity) : batch_(std::move(blank), capacity) {}
  void clear() override { batch_.clear(); }
  void set_texture(const Texture& t) override { batch_.set_texture(t.texture); }
  void set_color(const platform::Color& c) override { batch_.set_color(c); }
  void add(const platform::Quad& q, double x, double y, double r, double sx, double sy, double ox,
           double oy) override {
    batch_.add(q, x, y, r, sx, sy, ox, oy);
  }
  void draw() override {
    // A batch can lack a texture when it was made before graphics was active and no atlas has been
    // bound since; it is then skipped.
    if (batch_.get_texture()) platform::graphics::draw(batch_);
  }

 private:
  platform::SpriteBatch batch_;
};

class FrameworkBackend : public Backend {
 public:
  std::unique_ptr<Batch> new_batch(int capacity) override {
    // A tiny blank canvas stands in until the first atlas is bound.
    if (!blank_ && platform::graphics::is_active()) {
      // Made once and shared by the batches created after it.
      blank_ = platform::graphics::new_canvas(2, 2);
    }
    return std::make_unique<FrameworkBatch>(blank_, capacity);
  }
  std::optional<Texture> image(const std::string& atlas) override {
    std::optional<zframe::ImageRef> ref = zframe::image_db.i(atlas);
    if (!ref || !ref->image) return std::nullopt;
    return Texture{atlas, ref->image};
  }
  // The shader is made active before its arguments are sent. A number goes out as a single value
  // and a table as a float array from index 1, with 0 for entries that are not numbers; other
  // kinds of value and keys that are not strings are passed over.
  void set_shader(const platform::ShaderPtr& shader, const zcore::Value& args) override {
    platform::graphics::set_shader(shader);
    if (!shader || !args.is_table()) return;
    args.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (!k.is_string()) return;
      const std::string& name = k.as_string();
      if (v.is_number()) {
        shader->send(name, v.as_number());
      } else if (v.is_table()) {
        std::vector<float> fs;
        for (int i = 1; i <= v.length(); ++i) fs.push_back(float(v[i].number_or(0)));
        shader->send(name, std::span<const float>(fs));
      }
    });
  }
  void set_color(const platform::Color& c) override { platform::graphics::set_color(c); }

 private:
  platform::TexturePtr blank_;
};

// Draws the batch at bi when it holds sprites and moves to the next one, growing the pool
// when the index passes its end.
void finish_batch(Batch*& batch, int& count) {
  State& s = state();
  // An empty batch is neither drawn nor left behind, so a change of atlas or shader before the
  // first sprite costs nothing.
  if (count == 0) return;
  batch->draw();
  s.bi += 1;
  // Growing here keeps bi within the pool: after batch 30 of 30, bi is 31 and the pool becomes 40.
  // The vector may move its pointers, but the batches themselves stay where they are.
  if (s.bi > int(s.batches.size())) add_batches(BATCHES_GROWTH);
  batch = s.batches[s.bi - 1].get();
  if (s.last_texture) batch->set_texture(*s.last_texture);
  count = 0;
}

}  // namespace

std::unique_ptr<Backend> framework_backend() {
  return std::make_unique<FrameworkBackend>();
}

// Needs f.ss to be set. Rotation changes sign along with y, and a flip is a negative scale, which
// mirrors the sprite about its origin (ox, oy).
DrawParams frame_draw_params(const RenderFrame& f) {
  DrawParams p;
  const zframe::AtlasFrame& ss = *f.ss;
  p.quad = ss.quad;
  p.x = f.pos.x + f.offset.x;
  p.y = REF_H - (f.pos.y + f.offset.y);
  p.r = -f.r;
  // A ref_scale of 0 counts as not set and draws at full size.
  const double base = ss.ref_scale == 0 ? 1 : ss.ref_scale;
  p.sx = f.flip_x ? -base : base;
  p.sy = f.flip_y ? -base : base;
  if (f.scale) {
    p.sx *= f.scale->x;
    p.sy *= f.scale->y;
  }
  // The origin is the anchor inside the trimmed quad. For a 100 x 80 frame trimmed by 10 and 5
  // with anchor (0.5, 0), ox is 50 - 10 = 40 and oy is 80 - 5 = 75.
  p.ox = f.anchor.x * ss.size[0] - ss.trim[0];
  p.oy = (1 - f.anchor.y) * ss.size[1] - ss.trim[1];
  return p;
}

void init(std::unique_ptr<Backend> backend) {
  State& s = state();
  s.batches.clear();
  s.backend = backend ? std::move(backend) : framework_backend();
  s.too_many_batches = false;
  add_batches(BATCHES_COUNT);
  s.bi = 1;
  s.last_texture.reset();
}

void destroy() {
  State& s = state();
  s.batches.clear();
  s.last_texture.reset();
  s.bi = 1;
}

void new_frame() {
  state().bi = 1;
}

void add_batches(int count) {
  State& s = state();
  if (!s.backend) s.backend = framework_backend();
  // Logged once until the next init, which clears the flag; the pool goes on growing afterwards.
  if (int(s.batches.size()) > BATCHES_WARNING && !s.too_many_batches) {
    log().error("1000 sprite batches per frame exceeded! Way too many batches!");
    s.too_many_batches = true;
  }
  for (int i = 0; i < count; ++i) s.batches.push_back(s.backend->new_batch(BATCH_SIZE));
}

int draw_frames_range(const std::vector<RenderFramePtr>& frames, int start_idx, double max_z) {
  State& s = state();
  if (s.batches.empty()) add_batches(BATCHES_COUNT);
  if (s.bi > int(s.batches.size())) add_batches(BATCHES_GROWTH);
  const int n = int(frames.size());
  int last = start_idx - 1;
  // A start past the end gives start_idx - 1, so callers can pass last + 1 without checking: with
  // 40 frames, a start of 41 returns 40.
  if (start_idx < 1 || start_idx > n) return last;

  Backend& be = *s.backend;
  Batch* batch = s.batches[s.bi - 1].get();
  std::optional<std::string> cur_atlas;
  platform::ShaderPtr cur_shader;
  bool shader_changed = false;
  platform::Color last_color;
  bool has_color = false;  // a colour was set on this batch
  int count = 0;

  batch->clear();
  if (s.last_texture) batch->set_texture(*s.last_texture);
  be.set_color(WHITE);

  for (int i = start_idx; i <= n; ++i) {
    const RenderFrame* f = frames[i - 1].get();
    // Stopping at the first z that reaches max_z is right only for a list already sorted by layer.
    // A null entry ends the range too.
    if (!f || f->z >= max_z) break;
    // Counted before the skip below, so hidden and removed frames are consumed and the next range
    // does not meet them again.
    last = i;
    if (!f->ss || f->hidden || f->removed) continue;  // removed: swept at the next tick
    const zframe::AtlasFrame& ss = *f->ss;
    const bool new_atlas = !ss.atlas.empty() && (!cur_atlas || *cur_atlas != ss.atlas);
    // Arguments are sent only when the shader changes, so neighbours with the same shader draw
    // with those of the first.
    const bool new_shader = f->shader != cur_shader;
    // With one atlas and one shader, 120 sprites go out as batches of 50, 50 and 20.
    if (count >= BATCH_SIZE || new_shader || new_atlas) {
      // This has to precede set_shader below, or the sprites already gathered would be drawn with
      // the new shader.
      finish_batch(batch, count);
      batch->clear();
      // A batch taken from the pool may hold a colour from earlier use, so the next sprite sets
      // its own again.
      has_color = false;
      if (!ss.atlas.empty()) {
        // A missing image keeps the texture the batch has; the lookup has logged the name.
        if (std::optional<Texture> t = be.image(ss.atlas)) {
          batch->set_texture(*t);
          s.last_texture = std::move(t);
        }
        // Recorded even when the image is missing, so the lookup is not repeated for every sprite
        // of that atlas.
        cur_atlas = ss.atlas;
      }
      count = 0;
      if (new_shader) {
        be.set_shader(f->shader, f->shader_args);
        cur_shader = f->shader;
        shader_changed = true;
      }
    }
    platform::Color c = WHITE;
    if (f->color) c = {f->color->r, f->color->g, f->color->b, 255};
    // Opacity comes from the frame's alpha alone; the alpha of the tint is not used.
    c.a = f->alpha;
    if (!has_color || !(last_color == c)) {
      batch->set_color(c);
      last_color = c;
      has_color = true;
    }
    const DrawParams p = frame_draw_params(*f);
    batch->add(p.quad, p.x, p.y, p.r, p.sx, p.sy, p.ox, p.oy);
    ++count;
  }
  finish_batch(batch, count);
  be.set_color(WHITE);
  if (shader_changed) be.set_shader(nullptr, zcore::Value());
  return last;
}

int pool_size() {
  return int(state().batches.size());
}
int batch_index() {
  return state().bi;
}
bool too_many_batches() {
  return state().too_many_batches;
}
const std::optional<Texture>& last_texture() {
  return state().last_texture;
}
Backend* backend() {
  return state().backend.get();
}
int batches_drawn_this_frame() {
  return state().bi - 1;
}

}  // namespace render_utils
