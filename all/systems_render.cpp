#include "all/systems_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "all/components/core.h"
#include "all/components/render.h"
#include "all/render_frame.h"
#include "all/systems_particles.h"
#include "all/utils.h"
#include "lib/zcore/rounding.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/battle_time.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"

namespace {

// What the system looks up once per battle.
struct RenderState {
  zframe::AtlasFramePtr bar_frame;  // one pixel, tinted and scaled into a bar
  std::string texture_size;
  platform::Color bar_black, bar_bg, bar_fg;
  // Frames of removed entities are marked at once and taken out of the list by the next
  // refresh: one pass a tick, however many entities went (a pass each made a crowd's deaths
  // cost the square of the frames). The drawing passes over marked frames.
  bool sweep_due = false;
};

platform::Color to_color(const Rgba& c) {
  return platform::Color{c.r, c.g, c.b, c.a};
}
platform::Color to_color(const Color& c) {
  platform::Color out;
  if (c.size() > 0) out.r = c[0];
  if (c.size() > 1) out.g = c[1];
  if (c.size() > 2) out.b = c[2];
  if (c.size() > 3) out.a = c[3];
  return out;
}

// The frames of sprites and bars come from blocks of one size cut from large chunks, kept for
// the process and handed out again as frames go: every tick walks every frame, and frames side
// by side lie on far fewer memory pages than frames spread over the heap among the entities'
// other records, so the walk misses the address translation cache far less often.
template <size_t Size, size_t Align>
class BlockPool {
 public:
  static void* take() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!free_) grow();
    Node* n = free_;
    free_ = n->next;
    return n;
  }
  static void give(void* p) {
    std::lock_guard<std::mutex> hold(mutex_);
    put(p);
  }

 private:
  struct Node {
    Node* next;
  };
  static constexpr size_t kAlign = std::max(Align, alignof(Node));
  static constexpr size_t kBlock = (std::max(Size, sizeof(Node)) + kAlign - 1) / kAlign * kAlign;
  static constexpr size_t kBlocksPerChunk = 128;
  static void put(void* p) {
    Node* n = static_cast<Node*>(p);
    n->next = free_;
    free_ = n;
  }
  static void grow() {
    char* c = static_cast<char*>(::operator new(kBlock* kBlocksPerChunk, std::align_val_t(kAlign)));
    // Handed out from the chunk's start.
    for (size_t i = kBlocksPerChunk; i-- > 0;) put(c + i * kBlock);
  }
  static inline std::mutex mutex_;
  static inline Node* free_ = nullptr;
};

template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}  // NOLINT: rebinding
  T* allocate(size_t n) {
    if (n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T*>(BlockPool<sizeof(T), alignof(T)>::take());
  }
  void deallocate(T* p, size_t n) {
    if (n != 1) return std::allocator<T>().deallocate(p, n);
    BlockPool<sizeof(T), alignof(T)>::give(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

RenderFramePtr new_frame() {
#if defined(__SANITIZE_ADDRESS__)
  return std::make_shared<RenderFrame>();  // each frame its own block, so misuse is caught
#else
  return std::allocate_shared<RenderFrame>(PoolAllocator<RenderFrame>());
#endif
}

// Marks the frames removed and lets go of them; false when there were none.
bool mark_removed(SystemOwned<RenderFrame>& frames) {
  if (frames.empty()) return false;
  for (const auto& f : frames) {
    if (f) f->removed = true;
  }
  frames.clear();
  return true;
}

// Takes the frames out of the list at once.
void take_out(Store* store, SystemOwned<RenderFrame>& frames) {
  if (mark_removed(frames)) render::sweep_removed(store->render_frames);
}

// Marks the frames removed, to be taken out of the list at the next refresh.
void mark_out(RenderState& st, SystemOwned<RenderFrame>& frames) {
  if (mark_removed(frames)) st.sweep_due = true;
}

void init_state(RenderState& st, Store* store) {
  st.sweep_due = false;
  store->drawing_behind = false;
  store->render_frames.clear();
  store->render_frames_unsorted = false;
  // The animations' frame lists are taken afresh for each battle (a test or tool may have
  // written the frames directly).
  zframe::image_db.frames_changed();
  auto f = std::make_shared<zframe::AtlasFrame>();
  const auto& q = HEALTH_BAR_CORNER_DOT_QUAD;
  f->quad = platform::Quad{q[0], q[1], q[2], q[3], q[4], q[5]};
  f->ref_scale = 1;
  f->trim = {0, 0, 0, 0};
  f->size = {1, 1};
  st.bar_frame = std::move(f);
  st.texture_size = store->texture_size;
  st.bar_black = to_color(HEALTH_BAR_COLORS.black);
  st.bar_bg = to_color(HEALTH_BAR_COLORS.bg);
  st.bar_fg = to_color(HEALTH_BAR_COLORS.fg);
}

// The draw order of sprite `i` (0-based) of entity `id`.
inline double sprite_draw_order(const Sprite& s, size_t i, int id) {
  return 100000 * s.draw_order.value_or(static_cast<double>(i + 1)) + id;
}

// The draw-order step of bar part k (0 black, 1 background, 2 foreground).
double bar_draw_order(const HealthBar& b, int k, int id) {
  return (b.draw_order ? 100000 * *b.draw_order + k : 200001 + k) + id;
}

bool insert_frames(const RenderState& st, const EntityPtr& e, Store* store) {
  if (e->render) {
    Render& r = *e->render;
    // Frames of an earlier insertion of the same entity are replaced.
    if (!r.frames.empty()) take_out(store, r.frames);
    for (size_t i = 0; i < r.sprites.size(); ++i) {
      Sprite& s = r.sprites[i];
      auto f = new_frame();
      f->z = s.z;
      f->sort_y = s.sort_y;
      f->sort_y_offset = s.sort_y_offset;
      f->draw_order = sprite_draw_order(s, i, e->id);
      if (s.color) f->color = to_color(*s.color);
      if (s.shader) f->shader = zframe::shader_db.get(*s.shader);
      f->shader_args = s.shader_args.value;
      if (s.random_ts) s.ts = utils::frandom(-*s.random_ts, 0);
      r.frames.push_back(f);
      store->render_frames.push_back(std::move(f));
    }
  }
  if (e->health_bar) {
    HealthBar& b = *e->health_bar;
    if (!b.frames.empty()) take_out(store, b.frames);
    const HealthBarSize size = health_bar_size(st.texture_size, b.type);
    auto make = [&](int k, const std::optional<Color>& own, const platform::Color& def) {
      auto f = new_frame();
      f->ss = st.bar_frame;
      f->color = own ? to_color(*own) : def;
      f->draw_order = bar_draw_order(b, k, e->id);
      f->scale = Point{size.x, size.y};
      f->bar_width = size.x;
      f->offset = Point{b.offset.x - size.x / 2, b.offset.y};
      f->z = Z_OBJECTS;
      f->sort_y_offset = b.sort_y_offset;
      return f;
    };
    const HealthBarColorSet colors = b.colors.value_or(HealthBarColorSet{});
    RenderFramePtr black;
    if (b.black_bar_hp) black = make(0, colors.black, st.bar_black);
    RenderFramePtr bg = make(1, colors.bg, st.bar_bg);
    RenderFramePtr fg = make(2, colors.fg, st.bar_fg);
    for (RenderFramePtr* f : {&bg, &fg, &black}) {
      if (!*f) continue;
      b.frames.push_back(*f);
      store->render_frames.push_back(*f);
    }
  }
  // The new frames stand at the end of the list until it is sorted.
  store->render_frames_unsorted = true;
  return true;
}

// Whether the frame already shows position `index` of the animation (or will, once drawn): most
// ticks of most sprites, which then change nothing. A position whose atlas frame is missing is
// looked up again.
inline bool still_shown(const RenderFrame& f, const std::shared_ptr<zframe::AnimationDef>& def,
                        int index) {
  return f.anim_shown == def && index == f.anim_index && (f.ss || f.ss_due);
}

// The frame name and atlas frame of position `index` of an animation: the atlas frame looked
// up once for the animation (every sprite that plays it shares the list), again after the
// frames change.
const zframe::AtlasStep& atlas_step_at(zframe::AnimationDef& d, int index) {
  const uint64_t stamp = zframe::image_db.frames_stamp();
  const std::vector<const std::string*>& names = d.frame_names();
  if (d.atlas_stamp != stamp || d.atlas_steps.size() != names.size()) {
    d.atlas_steps.assign(names.size(), zframe::AtlasStep{});
    for (size_t i = 0; i < names.size(); ++i) d.atlas_steps[i].name = names[i];
    d.atlas_stamp = stamp;
  }
  // frame_name_at's position: the sequence's, held to its bounds.
  const size_t at =
      static_cast<size_t>(std::clamp<int>(index, 1, static_cast<int>(names.size())) - 1);
  zframe::AtlasStep& step = d.atlas_steps[at];
  if (!step.frame) step.frame = zframe::image_db.s(*step.name);
  return step;
}

// Points the frame at position `index` of an animation; a tick that stays on the same position
// changes nothing. The frame's atlas frame is left for the drawing (a missing one is not: it is
// looked up each tick).
void show_step(Sprite& s, RenderFrame& f, const std::shared_ptr<zframe::AnimationDef>& def,
               int index) {
  if (f.anim_shown != def) {
    f.anim_shown = def;
    f.anim_index = 0;
  }
  if (index == f.anim_index && (f.ss || f.ss_due)) return;
  f.anim_index = index;
  const zframe::AtlasStep& step = atlas_step_at(*def, index);
  if (!step.frame) {
    f.ss = nullptr;
    f.ss_due = false;
  } else {
    f.ss_due = true;
  }
  f.ss_stamp = 0;  // no longer the still sprite's frame
  s.frame_name = zcore::KeptString::Kept{*step.name};  // the animation's names are kept ones
}

// Brings the frame's atlas frame to the animation position the ticks since the last drawing
// left it at.
inline void catch_up_step(RenderFrame& f) {
  if (!f.ss_due) return;
  f.ss = atlas_step_at(*f.anim_shown, f.anim_index).frame;
  f.ss_due = false;
}

// Sets the sprite's atlas frame at the battle clock and updates its run counters. An animation
// is found once (again only when the sprite's prefix or name changes); a tick computes only the
// position in its sequence.
void resolve_frame_fully(Sprite& s, RenderFrame& f, double now) {
  const double t = now - s.ts + s.time_offset;
  if (!s.animation.is_nil()) {
    const zcore::Value& v = s.animation.value;
    const void* src = v.is_table() ? static_cast<const void*>(v.as_table().get()) : nullptr;
    if (!f.anim || f.anim_source != src) {
      f.anim = std::make_shared<zframe::AnimationDef>(zframe::AnimationDef::from_value(v));
      f.anim_source = src;
    }
    const zframe::AnimationStep a = zframe::animation_db.step(*f.anim, t, s.loop, s.fps);
    s.runs = a.runs;
    s.frame_idx = a.index;
    if (!still_shown(f, f.anim, a.index)) show_step(s, f, f.anim, a.index);
    return;
  }
  if (s.animated) {
    const uint64_t prefix_stamp = s.prefix ? s.prefix->stamp() : 0;
    if (!f.anim_looked_up || f.anim_name_stamp != s.name.stamp() ||
        f.anim_prefix_stamp != prefix_stamp) {
      f.anim_name_stamp = s.name.stamp();
      f.anim_prefix_stamp = prefix_stamp;
      f.named_anim =
          zframe::animation_db.find(s.prefix ? *s.prefix + "_" + s.name.str() : s.name.str());
      f.named_length = f.named_anim ? static_cast<int>(f.named_anim->sequence().size()) : 0;
      f.anim_looked_up = true;
    }
    if (!f.named_anim) {
      // Missing from the table: one pass that ends as soon as the start is past.
      s.runs = zframe::time_exceeded(now - s.ts, 0) ? 1 : 0;
      s.frame_idx = 1;
      s.frame_name.reset();
      f.ss = nullptr;
      f.ss_due = false;
      f.anim_index = 0;
      return;
    }
    const zframe::AnimationStep a =
        zframe::animation_db.step_of_length(f.named_length, t, s.loop, s.fps);
    s.runs = a.runs;
    s.frame_idx = a.index;
    if (!still_shown(f, f.named_anim, a.index)) show_step(s, f, f.named_anim, a.index);
    return;
  }
  s.runs = 0;
  s.frame_idx = 1;
  f.anim_index = 0;
  if (!f.ss || f.ss_stamp != s.name.stamp()) {
    f.ss = zframe::image_db.s(s.name.str());
    f.ss_due = false;
    f.ss_stamp = s.name.stamp();
  }
}

// resolve_frame_fully's two common cases taken inline: a named animation found by the present
// name and prefix, and a still sprite whose frame is the present name's.
inline void resolve_frame(Sprite& s, RenderFrame& f, double now) {
  if (s.animation.is_nil()) {
    if (s.animated) {
      if (f.anim_looked_up && f.named_anim && f.anim_name_stamp == s.name.stamp() &&
          f.anim_prefix_stamp == (s.prefix ? s.prefix->stamp() : 0)) {
        const double t = now - s.ts + s.time_offset;
        const zframe::AnimationStep a =
            zframe::animation_db.step_of_length(f.named_length, t, s.loop, s.fps);
        s.runs = a.runs;
        s.frame_idx = a.index;
        if (!still_shown(f, f.named_anim, a.index)) show_step(s, f, f.named_anim, a.index);
        return;
      }
    } else if (f.ss && f.ss_stamp == s.name.stamp()) {
      s.runs = 0;
      s.frame_idx = 1;
      f.anim_index = 0;
      return;
    }
  }
  resolve_frame_fully(s, f, now);
}

// Brings the sprite's animation state (runs, frame index, frame name, sync flag, hiding after
// its runs) to the battle clock: what the battle reads back of it, every tick.
void advance_sprite(Sprite& s, RenderFrame& f, double now) {
  const int last_runs = s.runs;
  resolve_frame(s, f, now);

  if (s.sync_idx) {
    s.sync_flag = s.frame_idx == *s.sync_idx;
  } else if (!f.sync_started) {
    s.sync_flag = s.frame_idx == 1;
  } else {
    s.sync_flag = s.runs != last_runs;
  }
  f.sync_started = true;

  if (s.hide_after_runs && s.runs >= *s.hide_after_runs) s.hidden = true;
}

// Brings the frame to the sprite's state, before a drawing. Returns whether a key of the drawing
// order (layer, depth, draw order, x) changed: when none did anywhere, the list stays in order
// and is not walked again.
bool draw_sprite(const Sprite& s, RenderFrame& f, const Pos* pos, size_t i, int id, double now) {
  catch_up_step(f);
  f.hidden = s.hidden || !zframe::time_reached(now - s.ts, 0);
  // A hidden frame is never drawn, so its drawing state waits until it shows again (the tick
  // that shows it copies the whole state before the frames are sorted and drawn). It keeps its
  // place in the list by the keys it had.
  if (f.hidden) return false;
  const Point at = s.pos ? *s.pos : pos ? Point{pos->x, pos->y} : f.pos;
  const double order = sprite_draw_order(s, i, id);
  const bool reordered = at.x != f.pos.x || at.y != f.pos.y || s.z != f.z || s.sort_y != f.sort_y ||
                         s.sort_y_offset != f.sort_y_offset || order != f.draw_order;
  if (reordered) {
    f.pos = at;
    f.z = s.z;
    f.sort_y = s.sort_y;
    f.sort_y_offset = s.sort_y_offset;
    f.draw_order = order;
  }
  f.flip_x = s.flip_x;
  f.flip_y = s.flip_y;
  f.anchor = s.anchor;
  f.offset = s.offset;
  f.r = s.r;
  f.scale = s.scale;
  f.alpha = s.alpha;
  return reordered;
}

// Brings the bar's frames to the entity's position and health; returns whether a key of the
// drawing order changed (as refresh_sprite).
bool refresh_bar(const Entity& e, HealthBar& b) {
  if (b.frames.empty()) return false;
  if (b.hidden) {
    for (const auto& f : b.frames) f->hidden = true;
    return false;
  }
  bool reordered = false;
  const Point pos =
      e.pos ? Point{zcore::quick_floor(e.pos->x), zcore::quick_ceil(e.pos->y)} : Point{};
  const int parts[3] = {1, 2, 0};  // frames 1, 2, 3 are background, foreground, black
  for (size_t i = 0; i < b.frames.size(); ++i) {
    RenderFrame& f = *b.frames[i];
    f.hidden = false;
    const double order = bar_draw_order(b, parts[i], e.id);
    if (pos.x != f.pos.x || pos.y != f.pos.y || b.z != f.z || order != f.draw_order ||
        b.sort_y_offset != f.sort_y_offset) {
      reordered = true;
      f.pos = pos;
      f.z = b.z;
      f.draw_order = order;
      f.sort_y_offset = b.sort_y_offset;
    }
    const double ref_scale = f.ss ? f.ss->ref_scale : 1;
    f.offset = Point{b.offset.x - f.bar_width * ref_scale / 2, b.offset.y};
  }
  if (!e.health || b.frames.size() < 2) return reordered;
  const Health& h = *e.health;
  const double hp_max = h.hp_max.value();
  const double hp = h.hp.value_or(hp_max);
  RenderFrame& bg = *b.frames[0];
  RenderFrame& fg = *b.frames[1];
  if (b.black_bar_hp && b.frames.size() > 2) {
    if (fg.scale) fg.scale->x = hp / *b.black_bar_hp * fg.bar_width;
    if (bg.scale) bg.scale->x = hp_max / *b.black_bar_hp * bg.bar_width;
  } else if (fg.scale) {
    fg.scale->x = hp_max != 0 ? hp / hp_max * fg.bar_width : 0;
  }
  return reordered;
}

// The refresh of one entity reads a chain of records on scattered cache lines: the entity's
// slots, its render record, the sprites and frames lists, each sprite and frame, and the
// health bar's record, frames and the hit points. Each link's address is known only once the one
// before it is loaded, so a walk that waits for each in turn stalls on every link. The walk asks
// for the lines a few entities ahead instead, one link further at each step, so that by the time an
// entity is refreshed its records are mostly in the cache. Asking changes nothing that is
// read or written.
inline void ask_lines(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at);
}

// The bytes from a record's start to one of its fields.
template <class T, class F>
inline size_t bytes_before(const T& rec, const F& field) {
  return static_cast<size_t>(reinterpret_cast<const char*>(&field) -
                             reinterpret_cast<const char*>(&rec));
}

// The entity's slots the refresh reads (undrawn: the render record's alone).
template <bool Drawing>
inline void ask_slots(const Entity& e) {
  if constexpr (Drawing) {
    __builtin_prefetch(&e.pos);
    __builtin_prefetch(&e.health_bar);
  }
  __builtin_prefetch(&e.render);
}

// The render and bar records, the position and the hit points (slots asked for earlier).
template <bool Drawing>
inline void ask_records(const Entity& e) {
  if (const Render* r = e.render.get()) __builtin_prefetch(r);
  if constexpr (Drawing) {
    if (const Pos* p = e.pos.get()) __builtin_prefetch(p);
    if (const HealthBar* b = e.health_bar.get()) {
      __builtin_prefetch(b);
      __builtin_prefetch(&e.health);
    }
  }
}

// The lists of sprites and frames (records asked for earlier).
template <bool Drawing>
inline void ask_lists(const Entity& e) {
  if (const Render* r = e.render.get()) {
    __builtin_prefetch(r->sprites.data());
    __builtin_prefetch(r->frames.data());
  }
  if constexpr (Drawing) {
    if (const HealthBar* b = e.health_bar.get()) {
      __builtin_prefetch(b->frames.data());
      if (const Health* h = e.health.get()) __builtin_prefetch(h);
    }
  }
}

// Each sprite's fields read every tick and each frame's (lists asked for earlier): undrawn, the
// sprite's animation fields and the frame's bookkeeping alone.
template <bool Drawing>
inline void ask_sprites(const Entity& e) {
  const Render* r = e.render.get();
  if (!r) return;
  const size_t n = std::min(r->sprites.size(), r->frames.size());
  for (size_t i = 0; i < n; ++i) {
    const Sprite& s = r->sprites[i];
    ask_lines(&s, Drawing ? bytes_before(s, s.frame_name) : bytes_before(s, s.r));
    if (const RenderFrame* f = r->frames[i].get()) {
      ask_lines(f, Drawing ? bytes_before(*f, f->color) : bytes_before(*f, f->ss));
    }
  }
  if constexpr (Drawing) {
    if (const HealthBar* b = e.health_bar.get()) {
      for (const auto& f : b->frames) {
        if (f) ask_lines(f.get(), bytes_before(*f, f->color));
      }
    }
  }
}

// Every entity's sprites walked for a tick (`Drawing` false: each animation brought to the
// battle clock) or for a drawing (true: each frame and bar brought to its entity). Returns
// whether a key of the drawing order changed (a drawing's walk only).
template <bool Drawing>
bool walk_entities(Store* store, double now) {
  bool reordered = false;
  const auto& list = entity_list(store);
  const size_t count = list.size();
  // How far ahead of the entity refreshed each link is asked for.
  constexpr size_t kSlots = 12, kRecords = 9, kLists = 6, kSprites = 3;
  for (size_t k = 0; k < std::min(count, kSlots); ++k) ask_slots<Drawing>(*list[k].second);
  for (size_t k = 0; k < count; ++k) {
    if (k + kSlots < count) ask_slots<Drawing>(*list[k + kSlots].second);
    if (k + kRecords < count) ask_records<Drawing>(*list[k + kRecords].second);
    if (k + kLists < count) ask_lists<Drawing>(*list[k + kLists].second);
    if (k + kSprites < count) ask_sprites<Drawing>(*list[k + kSprites].second);
    const EntityPtr& e = list[k].second;
    if (e->render) {
      Render& r = *e->render;
      const size_t n = std::min(r.sprites.size(), r.frames.size());
      for (size_t i = 0; i < n; ++i) {
        if constexpr (Drawing) {
          reordered |= draw_sprite(r.sprites[i], *r.frames[i], e->pos.get(), i, e->id, now);
        } else {
          advance_sprite(r.sprites[i], *r.frames[i], now);
        }
      }
    }
    if constexpr (Drawing) {
      if (e->health_bar) reordered |= refresh_bar(*e, *e->health_bar);
    }
  }
  return reordered;
}

// Each tick's refresh: every sprite's animation brought to the battle clock. The frames' drawing
// state is left for the drawing, which brings it up to date once after the ticks since it last
// drew (render_frames_in_order): a battle nobody watches never keeps it.
void refresh_all(RenderState& st, Store* store, double now) {
  if (st.sweep_due) {
    render::sweep_removed(store->render_frames);
    st.sweep_due = false;
  }
  walk_entities<false>(store, now);
  store->drawing_behind = true;
}

}  // namespace

System render_system() {
  auto st = std::make_shared<RenderState>();
  System s;
  s.name = "render";
  s.init = [st](Store* store) { init_state(*st, store); };
  s.on_insert = [st](const EntityPtr& e, Store* store) { return insert_frames(*st, e, store); };
  s.on_remove = [st](const EntityPtr& e, Store*) {
    if (e->render) mark_out(*st, e->render->frames);
    if (e->health_bar) mark_out(*st, e->health_bar->frames);
    return true;
  };
  s.on_update = [st](double, double ts, Store* store) { refresh_all(*st, store, ts); };
  return s;
}

const std::vector<RenderFramePtr>& render_frames_in_order(Store* store) {
  if (store->drawing_behind) {
    // The drawing state as the last tick left the battle: every sprite's frame and bar, and the
    // particles' frames. The list is sorted again only when an order key changed or a frame came
    // in.
    if (walk_entities<true>(store, store->tick_ts)) store->render_frames_unsorted = true;
    particles::bring_frames_up_to_date(store);
    store->drawing_behind = false;
  }
  if (store->render_frames_unsorted) {
    render::sort_frames(store->render_frames);
    store->render_frames_unsorted = false;
  }
  return store->render_frames;
}
