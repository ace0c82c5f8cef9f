#include "all/render_frame.h"

#include <algorithm>
#include <utility>

namespace render {

bool draws_before(const RenderFrame& a, const RenderFrame& b) {
  if (a.z != b.z) return a.z < b.z;
  const double da = a.depth();
  const double db = b.depth();
  if (da != db) return da > db;
  if (a.draw_order != b.draw_order) return a.draw_order < b.draw_order;
  return a.pos.x < b.pos.x;
}

void sort_frames(std::vector<RenderFramePtr>& frames) {
  const size_t n = frames.size();
  for (size_t i = 1; i < n; ++i) {
    if (!draws_before(*frames[i], *frames[i - 1])) continue;
    RenderFramePtr moving = std::move(frames[i]);
    size_t j = i;
    while (j > 0 && draws_before(*moving, *frames[j - 1])) {
      frames[j] = std::move(frames[j - 1]);
      --j;
    }
    frames[j] = std::move(moving);
  }
}

void sweep_removed(std::vector<RenderFramePtr>& frames) {
  std::erase_if(frames, [](const RenderFramePtr& f) { return !f || f->removed; });
}

zcore::Point anchor_origin(const zframe::AtlasFrame& ss, zcore::Point anchor) {
  return zcore::Point{anchor.x * ss.size[0] - ss.trim[0], (1 - anchor.y) * ss.size[1] - ss.trim[1]};
}

}  // namespace render
