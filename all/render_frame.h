// Render frames: the draw records of the battle, one per sprite, health-bar part and particle.
//
// The render system puts `store.render_frames` in drawing order (layer, then depth, then draw
// order, then x); the battle screen draws it in bands of layers and the sprite-batch renderer
// draws a band. The particle-system system puts its particle frames into the same list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "constants.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"

struct RenderFrame {
  using Point = zcore::Point;

  // Bookkeeping of the systems that own the frame (not drawing state). What the render
  // system's tick reads for every sprite comes first, together: most ticks change nothing.
  // The stamp of the sprite name `ss` was looked up by (a still sprite).
  uint64_t ss_stamp = 0;
  // The sprite's named animation, found by prefix and name (none: missing from the table), and
  // the stamps of the name and prefix it was found by (0: no prefix; stamps start at 1).
  uint64_t anim_name_stamp = 0;
  uint64_t anim_prefix_stamp = 0;
  std::shared_ptr<zframe::AnimationDef> named_anim;
  int named_length = 0;  // the length of named_anim's sequence
  // The animation shown and its position (0: none yet); the atlas frames of its positions are
  // the animation's own list, shared by every sprite that plays it.
  std::shared_ptr<zframe::AnimationDef> anim_shown;
  int anim_index = 0;
  bool anim_looked_up = false;
  bool sync_started = false;  // the sprite's sync flag has been set once
  bool removed = false;       // taken out of the list at the owner's next sweep
  // The animation moved to `anim_index` on a tick the battle was not drawn and `ss` was left as
  // it was: the next tick that draws brings it up to date from the animation's list.
  bool ss_due = false;

  // Drawing state.
  zframe::AtlasFramePtr ss;  // the atlas frame to draw; none: not drawn
  bool flip_x = false;
  bool flip_y = false;
  bool hidden = false;
  Point pos;                   // world position
  Point anchor;                // within the untrimmed frame, fractions, y up
  Point offset;                // added to pos
  double r = 0;                // radians, counter-clockwise
  std::optional<Point> scale;  // none: 1
  double z = Z_OBJECTS;        // draw layer
  std::optional<double> sort_y;
  std::optional<double> sort_y_offset;
  double draw_order = 0;
  double alpha = 255;
  std::optional<platform::Color> color;  // tint; none: white
  platform::ShaderPtr shader;
  zcore::Value shader_args;  // uniform name -> value
  double bar_width = 0;      // health-bar frames: the full width of the bar

  // Rarer bookkeeping: an inline animation record, and the particles' frame names.
  const void* anim_source = nullptr;  // the inline animation record `anim` was read from
  std::shared_ptr<zframe::AnimationDef> anim;
  std::string ss_name;  // the name `ss` was looked up by

  // The depth key: sort_y, else pos.y + sort_y_offset.
  double depth() const { return sort_y ? *sort_y : pos.y + sort_y_offset.value_or(0); }
};
using RenderFramePtr = std::shared_ptr<RenderFrame>;

// A live particle of an emitter.
struct Particle {
  zcore::Point pos;
  double r = 0;
  zcore::Point speed;
  double spin = 0;
  zcore::Point scale_factor{1, 1};
  double ts = 0;       // birth time
  double last_ts = 0;  // time of the last move
  double lifetime = 0;
  int name_idx = 0;  // 1-based into the emitter's names; 0 when names are not used
  RenderFramePtr f;
  // An animated emitter's record for this particle's name, found at its first frame (none:
  // missing from the table), and the position of it the frame shows (0: none yet).
  std::shared_ptr<zframe::AnimationDef> anim;
  bool anim_looked_up = false;
  int anim_index = 0;
};

namespace render {

// Whether frame a is drawn before frame b: lower layer; at equal layers the higher depth key
// (frames higher up are covered by lower ones); at exactly equal keys the lower draw order;
// then the lower x.
// Inline: the sort asks it for every neighbouring pair every tick.
inline bool draws_before(const RenderFrame& a, const RenderFrame& b) {
  if (a.z != b.z) return a.z < b.z;
  const double da = a.depth();
  const double db = b.depth();
  if (da != db) return da > db;
  if (a.draw_order != b.draw_order) return a.draw_order < b.draw_order;
  return a.pos.x < b.pos.x;
}

// Sorts the list in place, stably by draws_before: an insertion sort, one pass when nothing
// moved since the previous tick (positions change little between ticks), a merge sort over the
// frames' keys when many frames moved.
void sort_frames(std::vector<RenderFramePtr>& frames);

// Takes the frames marked `removed` out of the list, keeping the order of the others.
void sweep_removed(std::vector<RenderFramePtr>& frames);

// The point of the stored (trimmed) rectangle, in page pixels from its top-left corner, that
// lies on the anchor point: (ax x w - left, (1 - ay) x h - top), the anchor being fractions of
// the untrimmed size with y counted from the bottom. The quad is drawn with this point as its
// origin, scaled (and mirrored) about it.
zcore::Point anchor_origin(const zframe::AtlasFrame& ss, zcore::Point anchor);

}  // namespace render
