/*
 * Emits particles from entities that carry a particle system, moves and ages them each tick, and
 * retires them along with their render frames. Each frame is shared between its particle and the
 * store's `render_frames`, so it is first marked `removed` and then swept from that list. The tick
 * changes only the particles and sets `drawing_behind`; bring_frames_up_to_date later copies
 * place, scale, alpha and atlas frame into the frames. An emitter past its `source_lifetime` stops
 * emitting but stays until its last particle has died.
 */
#include "all/systems_particles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "all/components/render.h"
#include "all/entity_db.h"
#include "all/render_frame.h"
#include "all/systems.h"
#include "all/utils.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/battle_time.h"
#include "lib/zframe/image_db.h"

namespace particles {

// Interpolates linearly between evenly spaced keys as the phase goes from 0 to 1. With keys {0,
// 255, 0} and phase 0.25, phase * m is 0.5, so the result lies halfway between the first two keys:
// 127.5.
double phase_value(const std::vector<double>& keys, double phase, double def) {
  const size_t n = keys.size();
  if (n == 0) return def;
  if (n == 1) return keys[0];
  const double m = static_cast<double>(n - 1);
  const double fi = std::floor(phase * m);
  const double p = phase * m - fi;
  // A phase of exactly 1 ends here too, because the last key has no successor; the caller then
  // gets the default, not the last key.
  if (fi < 0 || fi + 1 >= static_cast<double>(n)) {
    std::string list;
    for (double k : keys) list += (list.empty() ? "" : ", ") + std::to_string(k);
    systems_log().error("sys.particle_system:update phase_interp has nil values in {%s}", list);
    return def;
  }
  const size_t i = static_cast<size_t>(fi);
  return keys[i] + (keys[i + 1] - keys[i]) * p;
}

double phase_value(const std::optional<std::vector<double>>& keys, double phase, double def) {
  return keys ? phase_value(*keys, phase, def) : def;
}

}  // namespace particles

namespace {

using particles::phase_value;

// `name_idx` counts from 1. An index outside the list falls back to the single `name`, and the
// result is null when that is unset as well.
const std::string* particle_name(const ParticleSystem& s, int name_idx) {
  if (s.names && name_idx >= 1 && name_idx <= static_cast<int>(s.names->size())) {
    return &(*s.names)[static_cast<size_t>(name_idx - 1)];
  }
  return s.name ? &*s.name : nullptr;
}

// The atlas frame of a particle at its age: an animation frame, or a fixed frame looked up
// once (a frame's cached name saves the lookup).
void resolve_frame(const ParticleSystem& s, Particle& p, double age) {
  RenderFrame& f = *p.f;
  const std::string* name = particle_name(s, p.name_idx);
  if (!name) return;
  if (s.animated) {
    // An `animation_fps` of 15 halves the time given to the animation, so an age of 2 is looked up
    // as 1.
    const double t = s.animation_fps ? age * *s.animation_fps / 30 : age;
    // The record is found once a particle (its name never changes); a tick computes only the
    // position, and the atlas frame is looked up again only when the position moves on.
    if (!p.anim_looked_up) {
      p.anim = zframe::animation_db.find(*name);
      p.anim_looked_up = true;
    }
    // The lookup is not repeated, so a particle whose name has no animation stays without an atlas
    // frame for its whole life.
    if (!p.anim) {
      f.ss = nullptr;
      return;
    }
    const zframe::AnimationStep a = zframe::animation_db.step(*p.anim, t, s.loop);
    // The index alone is not enough: without the test of `f.ss`, a frame not looked up yet would
    // be skipped whenever the index happened to match.
    if (f.ss && a.index == p.anim_index) return;
    p.anim_index = a.index;
    const std::string& frame = p.anim->frame_name_at(a.index);
    if (!f.ss || f.ss_name != frame) {
      f.ss = zframe::image_db.s(frame);
      f.ss_name = frame;
    }
    return;
  }
  if (!f.ss || f.ss_name != *name) {
    f.ss = zframe::image_db.s(*name);
    f.ss_name = *name;
  }
}

void emit_particles(const EntityPtr& e, ParticleSystem& s, Store* store, double now, bool tracking,
                    std::optional<double> tracked_r) {
  const double rate = s.emission_rate;
  const double emit_ts = s.emit_ts.value_or(now);
  if (!(rate > 0) || !(now - emit_ts > 1 / rate)) return;
  // At a rate of 10 with 0.35 s elapsed, three particles are due, born 0.1, 0.2 and 0.3 s after
  // `emit_ts`.
  const int count = static_cast<int>(std::floor((now - emit_ts) * rate));
  const Point here = *e->pos;
  const Point last = s.last_pos.value_or(Point{});
  for (int i = 1; i <= count; ++i) {
    const double birth = emit_ts + i / rate;

    auto f = std::make_shared<RenderFrame>();
    f->anchor = s.anchor;
    f->scale = Point{1, 1};
    f->z = s.z;
    f->sort_y = s.sort_y;
    f->sort_y_offset = s.sort_y_offset;
    // With `draw_order` set, all particles of an emitter share one value, 200037 for order 2 and
    // entity 37. Otherwise the birth time in hundredths puts later particles higher.
    f->draw_order = s.draw_order ? 100000 * *s.draw_order + e->id : std::floor(birth * 100);
    store->render_frames.push_back(f);

    auto p = std::make_shared<Particle>();
    p->ts = birth;
    p->last_ts = birth;
    p->lifetime = utils::frandom(s.particle_lifetime.size() > 0 ? s.particle_lifetime[0] : 1,
                                 s.particle_lifetime.size() > 1 ? s.particle_lifetime[1] : 1);
    p->f = f;

    // Births are spread along the way the tracked emitter moved in this tick, so a fast one leaves
    // no clumps: with a count of 4 they stand at 0, 1/4, 1/2 and 3/4 of it.
    p->pos = tracking ? last + (here - last) * (static_cast<double>(i - 1) / count) : here;
    if (s.emit_area_spread) {
      const Point a = *s.emit_area_spread;
      p->pos.x += utils::frandom(-a.x / 2, a.x / 2);
      p->pos.y += utils::frandom(-a.y / 2, a.y / 2);
    }
    if (s.emit_offset) p->pos += *s.emit_offset;

    if (s.emit_speed && s.emit_speed->size() >= 2) {
      const double len = utils::frandom((*s.emit_speed)[0], (*s.emit_speed)[1]);
      const double angle = s.emit_direction + utils::frandom(-s.emit_spread, s.emit_spread);
      p->speed = Point{len * std::cos(angle), len * std::sin(angle)};
    }

    // A fixed rotation wins over the tracked sprite's, and the emission direction with its random
    // spread is the last resort.
    if (s.emit_rotation) {
      p->r = *s.emit_rotation;
    } else if (s.track_rotation && tracked_r) {
      p->r = *tracked_r;
    } else {
      p->r = s.emit_direction + utils::frandom(-s.emit_rotation_spread, s.emit_rotation_spread);
    }

    if (s.spin && s.spin->size() >= 2) p->spin = utils::frandom((*s.spin)[0], (*s.spin)[1]);

    if (s.scale_var && s.scale_var->size() >= 2) {
      const double fx = utils::frandom((*s.scale_var)[0], (*s.scale_var)[1]);
      const double fy =
          s.scale_same_aspect ? fx : utils::frandom((*s.scale_var)[0], (*s.scale_var)[1]);
      p->scale_factor = Point{fx, fy};
    }

    if (s.names && !s.names->empty()) {
      const int n = static_cast<int>(s.names->size());
      if (s.cycle_names) {
        // With three names the index runs 1, 2, 3 and then 3 % 3 + 1 = 1 again.
        p->name_idx = s._last_name_idx.value_or(0) % n + 1;
        s._last_name_idx = p->name_idx;
      } else {
        p->name_idx = zcore::random(n);
      }
    }
    s.particles.push_back(std::move(p));
  }
  // Advances only by the particles emitted, so the leftover fraction of an interval counts toward
  // the next one.
  s.emit_ts = emit_ts + count / rate;
}

// Moves and ages every particle; the dead ones leave with their frames. True when any left.
// Their frames are brought up to date by the drawing (draw_particles).
bool update_particles(ParticleSystem& s, double now) {
  bool retired = false;
  for (const auto& p : s.particles) {
    const double tp = now - p->last_ts;
    const double phase = (now - p->ts) / p->lifetime;
    // Negated so that a lifetime of 0, whose phase is infinite or NaN, retires the particle too.
    if (!(phase < 1)) {
      p->f->removed = true;
      retired = true;
      continue;
    }
    // Each step is measured from the particle's own `last_ts`, so one born partway through the
    // tick moves only for the time since its birth.
    p->last_ts = now;
    p->pos += p->speed * tp;
    p->r += p->spin * tp;
  }
  if (retired) {
    std::erase_if(s.particles, [](const std::shared_ptr<Particle>& p) { return p->f->removed; });
  }
  // The retired frames are still in the store's list; true tells the caller that a sweep is due.
  return retired;
}

// Brings the live particles' frames to the particles at the battle clock: place, turn, scale,
// alpha, depth offset and atlas frame, from each one's age.
void draw_particles(ParticleSystem& s, double now) {
  for (const auto& p : s.particles) {
    double phase = (now - p->ts) / p->lifetime;
    // A clock earlier than the birth would give a negative phase, which phase_value rejects with
    // an error.
    if (phase < 0) phase = 0;
    RenderFrame& f = *p->f;
    f.pos = p->pos;
    f.r = p->r;
    f.scale = Point{phase_value(s.scales_x, phase, 1) * p->scale_factor.x,
                    phase_value(s.scales_y, phase, 1) * p->scale_factor.y};
    f.alpha = phase_value(s.alphas, phase, 255);
    if (s.sort_y_offsets) f.sort_y_offset = phase_value(s.sort_y_offsets, phase, 1);
    resolve_frame(s, *p, now - p->ts);
  }
}

// The entity of an id in the battle's dense list (in id order); null when none has it.
const Entity* entity_in(const std::vector<std::pair<int, EntityPtr>>& list, int id) {
  auto at = std::lower_bound(list.begin(), list.end(), id,
                             [](const auto& p, int key) { return p.first < key; });
  return at != list.end() && at->first == id ? at->second.get() : nullptr;
}

void update_emitters(Store* store, double now) {
  // Collected over all emitters so that the shared frame list is swept at most once a tick.
  bool swept = false;
  const auto& list = entity_list(store);
  // The slots tested directly: the walk passes over every entity every tick.
  for (const auto& [id, e] : list) {
    if (!e->particle_system || !e->pos) continue;
    ParticleSystem& s = *e->particle_system;

    bool tracking = false;
    std::optional<double> tracked_r;
    if (s.track_id) {
      // Emitting queues entities, never inserts them: the list stays the table's.
      if (const Entity* tracked = entity_in(list, *s.track_id)) {
        const Entity& t = *tracked;
        tracking = true;
        // Must be taken before the position changes: emit_particles spreads the births between
        // this point and the new one.
        s.last_pos = Point(*e->pos);
        Point to = t.pos ? Point(*t.pos) : Point(*e->pos);
        if (s.track_offset) to += *s.track_offset;
        *e->pos = to;
        if (t.render && !t.render->sprites.empty()) tracked_r = t.render->sprites.front().r;
      } else {
        // When the tracked entity is gone, emission stops, and the zero lifetime lets the expiry
        // test below remove the emitter after its particles have died.
        s.emit = false;
        s.source_lifetime = 0;
      }
    }

    if (s.emit_duration && s.emit) {
      // The duration counts from the first tick that finds the emitter emitting, not from its
      // insertion.
      if (!s.emit_duration_ts) s.emit_duration_ts = now;
      if (zframe::time_exceeded(now - *s.emit_duration_ts, *s.emit_duration)) s.emit = false;
    }

    if (!s.emit) {
      // Kept current while emission is off; otherwise switching it on would release a burst for
      // all the idle time.
      s.emit_ts = now + s.ts_offset;
    } else {
      emit_particles(e, s, store, now, tracking, tracked_r);
    }

    if (update_particles(s, now)) swept = true;
    // Live particles move every tick, and new ones stand at the end of the list.
    if (!s.particles.empty()) store->render_frames_unsorted = true;

    if (s.source_lifetime && zframe::time_exceeded(now - s.ts.value_or(now), *s.source_lifetime)) {
      s.emit = false;
      if (s.particles.empty()) simulation.queue_remove_entity(e);
    }
  }
  if (swept) render::sweep_removed(store->render_frames);
  store->drawing_behind = true;
}

bool emitter_insert(const EntityPtr& e, Store* store) {
  if (!e->particle_system) return true;
  ParticleSystem& s = *e->particle_system;
  // A preset `emit_ts` is kept as the starting point, else the insertion tick is used; `ts_offset`
  // shifts either one.
  s.emit_ts = s.emit_ts.value_or(store->tick_ts) + s.ts_offset;
  s.ts = store->tick_ts;
  s.last_pos = Point{};
  return true;
}

bool emitter_remove(const EntityPtr& e, Store* store) {
  if (!e->particle_system) return true;
  auto& ps = e->particle_system->particles;
  if (ps.empty()) return true;
  // Live particles vanish with their emitter. Their frames must be marked before the list is
  // cleared, or they would stay in the store with nothing left to retire them.
  for (auto it = ps.rbegin(); it != ps.rend(); ++it) (*it)->f->removed = true;
  ps.clear();
  render::sweep_removed(store->render_frames);
  return true;
}

}  // namespace

namespace particles {

// Moves and ages nothing, so repeating it at the same clock gives the same frames.
void bring_frames_up_to_date(Store* store) {
  const double now = store->tick_ts;
  for (const auto& [id, e] : entity_list(store)) {
    if (e->particle_system && !e->particle_system->particles.empty()) {
      draw_particles(*e->particle_system, now);
    }
  }
}

}  // namespace particles

System particle_system_system() {
  System s;
  s.name = "particle_system";
  s.on_insert = emitter_insert;
  s.on_remove = emitter_remove;
  // The first argument is left unused because particles derive their steps from the clock.
  s.on_update = [](double, double ts, Store* store) { update_emitters(store, ts); };
  return s;
}
