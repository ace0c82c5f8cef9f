#include "all/render_frame.h"

#include <algorithm>
#include <cstdint>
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

namespace {

// A frame's sort keys side by side, so that the comparisons walk one dense array instead of
// following a pointer to each frame.
struct SortKey {
  double z, depth, draw_order, x;
  uint32_t at;  // position in the list before the sort
};

bool key_before(const SortKey& a, const SortKey& b) {
  if (a.z != b.z) return a.z < b.z;
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.draw_order != b.draw_order) return a.draw_order < b.draw_order;
  return a.x < b.x;
}

}  // namespace

void sort_frames(std::vector<RenderFramePtr>& frames) {
  const size_t n = frames.size();
  if (n < 2) return;
  // Kept between ticks: no allocation once the list has reached its size.
  thread_local std::vector<SortKey> keys;
  thread_local std::vector<RenderFramePtr> moved;
  keys.resize(n);
  size_t first_out = 0;  // the first position out of order, 0 when none
  for (size_t i = 0; i < n; ++i) {
    const RenderFrame& f = *frames[i];
    keys[i] = SortKey{f.z, f.depth(), f.draw_order, f.pos.x, static_cast<uint32_t>(i)};
    if (!first_out && i > 0 && key_before(keys[i], keys[i - 1])) first_out = i;
  }
  if (!first_out) return;
  // An insertion sort (stable, and cheap for the few frames that move between ticks) from the
  // first frame out of order.
  // Many frames on the move (a crowd walking up the screen) would make it quadratic: past a
  // few shifts a frame the rest is merged instead. The sorted part keeps equal frames in their
  // old order, so the stable sort of the whole gives the same order the insertion sort would.
  const size_t most_shifts = 8 * n + 64;
  size_t shifts = 0;
  for (size_t i = first_out; i < n; ++i) {
    if (!key_before(keys[i], keys[i - 1])) continue;
    if (shifts > most_shifts) {
      std::stable_sort(keys.begin(), keys.end(), key_before);
      break;
    }
    const SortKey moving = keys[i];
    size_t j = i;
    while (j > 0 && key_before(moving, keys[j - 1])) {
      keys[j] = keys[j - 1];
      --j;
    }
    keys[j] = moving;
    shifts += i - j;
  }
  moved.resize(n);
  for (size_t i = 0; i < n; ++i) moved[i] = std::move(frames[keys[i].at]);
  frames.swap(moved);
  moved.clear();
}

void sweep_removed(std::vector<RenderFramePtr>& frames) {
  std::erase_if(frames, [](const RenderFramePtr& f) { return !f || f->removed; });
}

zcore::Point anchor_origin(const zframe::AtlasFrame& ss, zcore::Point anchor) {
  return zcore::Point{anchor.x * ss.size[0] - ss.trim[0], (1 - anchor.y) * ss.size[1] - ss.trim[1]};
}

}  // namespace render
