// The battle's sprite-batch renderer: draws runs of render frames through a pool of sprite
// batches, one draw call per run of frames that share an atlas and a shader, at most
// BATCH_SIZE sprites each.
//
//   render_utils::init(backend);            // battle start
//   render_utils::new_frame();              // every draw, before the first pass
//   int last = render_utils::draw_frames_range(store.render_frames, 1, Z_GUI_DECALS - 1);
//   last = render_utils::draw_frames_range(store.render_frames, last + 1, Z_SCREEN_FIXED - 1);
//   render_utils::destroy();                // battle end
//
// It knows nothing of entities: it reads render frames, their atlas frame records and the atlas
// images. Drawing goes through a Backend, so that the game uses the framework's sprite batches
// and the tests a recorder. Main loop only; state lives in the module, as one battle draws at a
// time (the editor uses the same pool when it runs instead).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/render_frame.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "platform/graphics.h"

namespace render_utils {

constexpr int BATCHES_COUNT = 30;  // batches the pool starts with
constexpr int BATCH_SIZE = 50;     // sprites per batch
constexpr int BATCHES_GROWTH = 10;
constexpr int BATCHES_WARNING = 1000;

// An atlas image as the renderer binds it: its name (what the recorder sees) and the texture.
struct Texture {
  std::string name;
  platform::TexturePtr texture;
  bool operator==(const Texture& o) const { return name == o.name && texture == o.texture; }
};

// One sprite batch of the pool.
class Batch {
 public:
  virtual ~Batch() = default;
  virtual void clear() = 0;
  virtual void set_texture(const Texture& t) = 0;
  // The colour of the sprites added from now on.
  virtual void set_color(const platform::Color& c) = 0;
  virtual void add(const platform::Quad& q, double x, double y, double r, double sx, double sy,
                   double ox, double oy) = 0;
  // Draws the batch under the current transform.
  virtual void draw() = 0;
};

// What the renderer needs of the framework.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<Batch> new_batch(int capacity) = 0;
  // The atlas image by name, or nothing (the image database has logged the miss).
  virtual std::optional<Texture> image(const std::string& atlas) = 0;
  // Makes a shader active (nullptr: the default) and sends it the arguments (nil: none).
  virtual void set_shader(const platform::ShaderPtr& shader, const zcore::Value& args) = 0;
  virtual void set_color(const platform::Color& c) = 0;
};

// The framework's sprite batches, images from zframe::image_db.
std::unique_ptr<Backend> framework_backend();

// Draw parameters of one frame: the quad and its placement, y turned over for the screen.
struct DrawParams {
  platform::Quad quad;
  double x = 0, y = 0, r = 0, sx = 1, sy = 1, ox = 0, oy = 0;
};
DrawParams frame_draw_params(const RenderFrame& f);

// Starts the pool over the backend (the framework's one when none is given).
void init(std::unique_ptr<Backend> backend = nullptr);
void destroy();
void new_frame();
void add_batches(int count);
// Draws the frames from `start_idx` (1-based) while their z is below `max_z`; returns the index
// of the last frame consumed (start_idx - 1 when none was).
int draw_frames_range(const std::vector<RenderFramePtr>& frames, int start_idx, double max_z);

// State, for tools and tests.
int pool_size();
int batch_index();  // bi: 1-based index of the batch the next draw fills
bool too_many_batches();
const std::optional<Texture>& last_texture();
Backend* backend();
// Batches drawn since the last new_frame.
int batches_drawn_this_frame();

zcore::Logger& log();

}  // namespace render_utils
