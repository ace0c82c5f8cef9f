#include "all/render_frame.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace render {

namespace {

// A frame's sort keys side by side, for the merge of a list that many frames moved in: its
// comparisons walk one dense array instead of following a pointer to each frame.
struct SortKey {
  double z, depth, draw_order, x;
  uint32_t at;  // position in the list before the sort
};

SortKey key_of(const RenderFrame& f, uint32_t at = 0) {
  return SortKey{f.z, f.depth(), f.draw_order, f.pos.x, at};
}

inline bool key_before(const SortKey& a, const SortKey& b) {
  if (a.z != b.z) return a.z < b.z;
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.draw_order != b.draw_order) return a.draw_order < b.draw_order;
  return a.x < b.x;
}

void merge_sort_frames(std::vector<RenderFramePtr>& frames) {
  const size_t n = frames.size();
  // Kept between ticks: no allocation once the list has reached its size.
  thread_local std::vector<SortKey> keys;
  thread_local std::vector<RenderFramePtr> sorted;
  keys.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const RenderFrame& f = *frames[i];
    keys[i] = SortKey{f.z, f.depth(), f.draw_order, f.pos.x, static_cast<uint32_t>(i)};
  }
  std::stable_sort(keys.begin(), keys.end(), key_before);
  sorted.resize(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = std::move(frames[keys[i].at]);
  frames.swap(sorted);
  sorted.clear();
}

}  // namespace

void sort_frames(std::vector<RenderFramePtr>& frames) {
  const size_t n = frames.size();
  // An insertion sort: one pass when nothing moved since the previous tick, a few shifts when
  // a few frames did. A crowd on the move (hundreds of creeps walking up the screen) would make
  // it quadratic: past a few shifts a frame the rest is merged. The part sorted so far keeps
  // equal frames in their old order, so the merge gives the order the insertion sort would.
  // The keys of the last frame of the part sorted so far are carried to the next comparison,
  // so a pass that moves nothing reads each frame once.
  if (n < 2) return;
  const size_t most_shifts = 4 * n + 64;
  size_t shifts = 0;
  SortKey last = key_of(*frames[0]);
  for (size_t i = 1; i < n; ++i) {
    const SortKey here = key_of(*frames[i]);
    if (!key_before(here, last)) {
      last = here;
      continue;
    }
    if (shifts > most_shifts) {
      merge_sort_frames(frames);
      return;
    }
    RenderFramePtr moving = std::move(frames[i]);
    size_t j = i;
    while (j > 0 && draws_before(*moving, *frames[j - 1])) {
      frames[j] = std::move(frames[j - 1]);
      --j;
    }
    frames[j] = std::move(moving);
    shifts += i - j;
    last = key_of(*frames[i]);  // what was last before, moved up by one
  }
}

void sweep_removed(std::vector<RenderFramePtr>& frames) {
  std::erase_if(frames, [](const RenderFramePtr& f) { return !f || f->removed; });
}

zcore::Point anchor_origin(const zframe::AtlasFrame& ss, zcore::Point anchor) {
  return zcore::Point{anchor.x * ss.size[0] - ss.trim[0], (1 - anchor.y) * ss.size[1] - ss.trim[1]};
}

}  // namespace render
