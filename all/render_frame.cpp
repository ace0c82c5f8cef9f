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
  // The keys side by side first (one visit of each frame), then an insertion sort over them
  // that moves the frames along: one pass when nothing moved since the previous tick, a few
  // shifts when a few frames did. A crowd on the move (hundreds of creeps walking up the
  // screen) would make it quadratic: past a few shifts a frame the rest is merged. The part
  // sorted so far keeps equal frames in their old order, so the merge gives the order the
  // insertion sort would.
  thread_local std::vector<SortKey> keys;
  keys.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const RenderFrame& f = *frames[i];
    keys[i] = SortKey{f.z, f.depth(), f.draw_order, f.pos.x, static_cast<uint32_t>(i)};
  }
  const size_t most_shifts = 4 * n + 64;
  size_t shifts = 0;
  for (size_t i = 1; i < n; ++i) {
    if (!key_before(keys[i], keys[i - 1])) continue;
    if (shifts > most_shifts) {
      merge_sort_frames(frames);
      return;
    }
    const SortKey moving_key = keys[i];
    RenderFramePtr moving = std::move(frames[i]);
    size_t j = i;
    while (j > 0 && key_before(moving_key, keys[j - 1])) {
      keys[j] = keys[j - 1];
      frames[j] = std::move(frames[j - 1]);
      --j;
    }
    keys[j] = moving_key;
    frames[j] = std::move(moving);
    shifts += i - j;
  }
}

void sweep_removed(std::vector<RenderFramePtr>& frames) {
  std::erase_if(frames, [](const RenderFramePtr& f) { return !f || f->removed; });
}

zcore::Point anchor_origin(const zframe::AtlasFrame& ss, zcore::Point anchor) {
  return zcore::Point{anchor.x * ss.size[0] - ss.trim[0], (1 - anchor.y) * ss.size[1] - ss.trim[1]};
}

}  // namespace render
