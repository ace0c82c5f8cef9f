/*
 * Gives battle scripts their common tools: weighted draws, easing curves, elliptic ranges, timed
 * waits, sprite animation control and movement steps. The timed waits and eases note `tick_ts`
 * when they begin and compare it with the store's clock tick by tick. Animation starts set a
 * sprite's clock and name, and the waits then watch its `runs` count. Facing choices turn a
 * direction into an animation name and a flip, which a caller can pass on to an animation start.
 * Sprite indices are 1-based throughout, and two replaceable hooks supply animation lookup and
 * path positions.
 */
#include "all/utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "all/components/core.h"
#include "all/components/render.h"
#include "all/render_frame.h"
#include "all/utils_unit.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/battle_time.h"

namespace utils {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("utils");
  return l;
}

constexpr double kPi = std::numbers::pi;

}  // namespace

// ---- randomness -----------------------------------------------------------------------------

double frandom(double from, double to) {
  return from + zcore::random() * (to - from);
}

int random_sign() {
  return zcore::random() < 0.5 ? -1 : 1;
}

int random_table_idx(const std::vector<double>& probabilities) {
  return random_table_idx(probabilities, zcore::random());
}

// Walks the running sum and returns the 1-based entry in which the draw falls, a draw exactly on a
// bound going to the earlier entry. With {0.2, 0.5, 0.3} and a draw of 0.6, the sum 0.2 is too
// small and 0.7 is enough, so the result is 2. A draw beyond the total gives the last entry, and
// an empty table gives 0, which is no valid index.
int random_table_idx(const std::vector<double>& probabilities, double draw) {
  double sum = 0;
  for (size_t i = 0; i < probabilities.size(); ++i) {
    if (draw <= sum + probabilities[i]) return static_cast<int>(i) + 1;
    sum += probabilities[i];
  }
  return static_cast<int>(probabilities.size());
}

// ---- easing ---------------------------------------------------------------------------------

namespace {

// The slow-starting half of each easing, for s in [0, 1]. An unknown or empty name falls through
// to the straight line. "expo" starts at 2^-10, about 0.001, rather than at 0.
double base_curve(std::string_view fn, double s) {
  if (fn == "quad") return s * s;
  if (fn == "cubic") return s * s * s;
  if (fn == "quart") return s * s * s * s;
  if (fn == "quint") return s * s * s * s * s;
  if (fn == "sine") return 1 - std::cos(s * kPi / 2);
  if (fn == "expo") return std::pow(2.0, 10 * (s - 1));
  if (fn == "circ") return 1 - std::sqrt(1 - s * s);
  return s;
}

// The same curve turned half round about (0.5, 0.5), so it starts fast and ends slowly: "quad" at
// 0.25 gives 1 - 0.75 x 0.75 = 0.4375.
double rotated_curve(std::string_view fn, double s) {
  return 1 - base_curve(fn, 1 - s);
}

}  // namespace

// Splits a name such as "quad-inout" at its first hyphen into curve and kind. Here "in" selects
// the rotated, fast-starting curve and a bare name the slow-starting one: at phase 0.5 "quad-in"
// gives 0.75 and "quad" 0.25. An unknown kind is treated like a bare name.
double ease_phase(double phase, std::string_view easing) {
  double p = std::clamp(phase, 0.0, 1.0);
  std::string_view fn = easing, kind;
  if (size_t h = easing.find('-'); h != std::string_view::npos) {
    fn = easing.substr(0, h);
    kind = easing.substr(h + 1);
  }
  if (kind == "in") return rotated_curve(fn, p);
  if (kind == "inout") {
    // Each half squeezes a whole curve into half the phase and half the height, so the two meet at
    // 0.5: "quad-inout" at 0.25 gives 0.5 x 0.75 = 0.375.
    return p <= 0.5 ? 0.5 * rotated_curve(fn, 2 * p) : 0.5 + 0.5 * base_curve(fn, 2 * (p - 0.5));
  }
  if (kind == "outin") {
    return p <= 0.5 ? 0.5 * base_curve(fn, 2 * p) : 0.5 + 0.5 * rotated_curve(fn, 2 * (p - 0.5));
  }
  return base_curve(fn, p);
}

double ease_value(double from, double to, double phase, std::string_view easing) {
  return from + (to - from) * ease_phase(phase, easing);
}

// A sine wave about the middle of the two alphas: it starts there at t = 0, peaks a quarter period
// later and is lowest at three quarters.
double hover_pulse_alpha(double t) {
  return HOVER_PULSE_ALPHA_MIN + (HOVER_PULSE_ALPHA_MAX - HOVER_PULSE_ALPHA_MIN) * 0.5 *
                                     (1 + std::sin(2 * kPi * t / HOVER_PULSE_PERIOD));
}

// ---- elliptic ranges ------------------------------------------------------------------------

Point point_on_ellipse(Point center, double radius, double angle, double aspect) {
  // The angle is the ellipse's parameter, not the heading seen from the centre: radius 100, aspect
  // 0.7 and 45 degrees give an offset of about (70.7, 49.5), which lies at a heading of about 35
  // degrees.
  return Point{center.x + radius * std::cos(angle), center.y + radius * aspect * std::sin(angle)};
}

// Measures the point against the reach of the radius in its direction and clamps the share to [0,
// 1]. With radius 100 and aspect 0.7, a point 35 straight above the centre gives 35 / 70 = 0.5.
// With a `min_radius` the count starts there: 75 to the side, between 50 and 100, also gives 0.5.
double dist_factor_inside_ellipse(Point p, Point center, double radius,
                                  std::optional<double> min_radius, double aspect) {
  double vx = p.x - center.x, vy = p.y - center.y;
  double theta = std::atan2(vy, vx);
  double len = std::hypot(vx, vy);
  auto reach = [&](double r) {
    return std::hypot(r * std::cos(theta), r * aspect * std::sin(theta));
  };
  double outer = reach(radius);
  double f;
  if (min_radius) {
    double inner = reach(*min_radius);
    f = (len - inner) / (outer - inner);
  } else {
    f = len / outer;
  }
  // 0 / 0 arises for a zero radius at the centre, or for equal radii with the point right on them.
  // std::clamp would let the NaN through, so it is settled here.
  if (std::isnan(f)) return len > 0 ? 1 : 0;
  return std::clamp(f, 0.0, 1.0);
}

// ---- waits ----------------------------------------------------------------------------------

namespace {

// These two answer "keep waiting?", hence the negation. They are plain functions because a Wake is
// given a function's address together with the clock's address and two numbers.
bool before_reached(double now, double from, double span) {
  return !zframe::time_reached(now - from, span);
}

bool before_exceeded(double now, double from, double span) {
  return !zframe::time_exceeded(now - from, span);
}

}  // namespace

// The wake keeps a pointer to the store's `tick_ts`, so the store must outlive the wait.
zcore::yield_while yield_until_reached(const Store* store, double start, double seconds) {
  return {zcore::Wake{&before_reached, &store->tick_ts, start, seconds}};
}

zcore::yield_while yield_until_exceeded(const Store* store, double start, double seconds) {
  return {zcore::Wake{&before_exceeded, &store->tick_ts, start, seconds}};
}

// Returns true when `break_fn` ended the wait and false when the time ran out. A span already
// reached returns without yielding.
zcore::Co<bool> y_wait(Store* store, double seconds, BreakFn break_fn) {
  const double start = store->tick_ts;
  if (!break_fn) {
    while (!zframe::time_reached(store->tick_ts - start, seconds)) {
      // Without a break test nothing needs asking each tick, so the wake condition carries the
      // whole wait. The loop tests the time again after the wake.
      co_await yield_until_reached(store, start, seconds);
    }
    co_return false;
  }
  while (!zframe::time_reached(store->tick_ts - start, seconds)) {
    // Asked before each yield, so also in the tick the wait begins, but no longer once the time is
    // reached. It receives the full span, not the time left.
    if (break_fn(store, seconds)) co_return true;
    co_await zcore::yield();
  }
  co_return false;
}

namespace {

double ease_phase_at(const Store* store, double start, double duration) {
  return zframe::time_phase(store->tick_ts - start, duration);
}

// Writes a number through a property path; false (logged) when the path leads nowhere or to
// something that is not a number.
bool write_number(Entity& e, const std::string& path, double v) {
  std::string err;
  refl::Cursor c = refl::resolve(refl::cursor(&e), path, &err);
  if (c) {
    // Plain doubles and per-difficulty numbers are assigned directly. Other types go through their
    // own `set`, which may turn the value down and fill `err`.
    if (double* d = c.as<double>()) {
      *d = v;
      return true;
    }
    if (PerDifficulty* d = c.as<PerDifficulty>()) {
      *d = v;
      return true;
    }
    if (c.ops->set(c.ptr, zcore::Value(v), &err)) return true;
  }
  log().error("cannot ease %s of entity %s: %s", path, e.id, err);
  return false;
}

}  // namespace

// Eases several properties side by side, one target, path, start and end per index. The parameters
// are taken by value because the coroutine goes on after the caller's statement has ended, when
// references to temporaries would dangle.
zcore::Co<void> y_ease_keys(Store* store, std::vector<EntityPtr> targets,
                            std::vector<std::string> paths, std::vector<double> starts,
                            std::vector<double> ends, double duration,
                            std::vector<std::string> easings, EaseFn fn) {
  const double start = store->tick_ts;
  // The shortest list sets the count, so extra entries are ignored. `easings` may be shorter
  // still: the remaining properties move linearly.
  const size_t n =
      std::min(std::min(targets.size(), paths.size()), std::min(starts.size(), ends.size()));
  std::vector<bool> broken(n, false);
  while (true) {
    const double phase = ease_phase_at(store, start, duration);
    for (size_t i = 0; i < n; ++i) {
      if (broken[i] || !targets[i]) continue;
      const std::string_view easing = i < easings.size() ? easings[i] : std::string_view();
      if (!write_number(*targets[i], paths[i], ease_value(starts[i], ends[i], phase, easing))) {
        // A path that failed once is skipped from then on, so its error is logged once and not
        // every tick, while the other properties go on easing.
        broken[i] = true;
      }
    }
    // Runs after the writes, so the callback sees this tick's values already in place.
    if (fn) fn(store->tick_ts - start, phase);
    co_await zcore::yield();
    // Tests the phase taken before the yield: the end values are written first, and the coroutine
    // finishes one tick after that write.
    if (phase >= 1) break;
  }
}

zcore::Co<void> y_ease_key(Store* store, EntityPtr target, std::string path, double start,
                           double end, double duration, std::string easing, EaseFn fn) {
  std::vector<EntityPtr> targets;
  targets.push_back(std::move(target));
  std::vector<std::string> paths;
  paths.push_back(std::move(path));
  std::vector<std::string> easings;
  easings.push_back(std::move(easing));
  // The parentheses make one element of the given value; braces would make the two elements 1 and
  // `start`.
  std::vector<double> starts(1, start), ends(1, end);
  co_await y_ease_keys(store, std::move(targets), std::move(paths), std::move(starts),
                       std::move(ends), duration, std::move(easings), std::move(fn));
}

// The same ease over script tables: keys are set directly rather than resolved as paths, so there
// is no failed entry to skip.
zcore::Co<void> y_ease_keys(Store* store, std::vector<zcore::Value> tables,
                            std::vector<std::string> keys, std::vector<double> starts,
                            std::vector<double> ends, double duration,
                            std::vector<std::string> easings, EaseFn fn) {
  const double start = store->tick_ts;
  const size_t n =
      std::min(std::min(tables.size(), keys.size()), std::min(starts.size(), ends.size()));
  while (true) {
    const double phase = ease_phase_at(store, start, duration);
    for (size_t i = 0; i < n; ++i) {
      const std::string_view easing = i < easings.size() ? easings[i] : std::string_view();
      tables[i].set(keys[i], ease_value(starts[i], ends[i], phase, easing));
    }
    if (fn) fn(store->tick_ts - start, phase);
    co_await zcore::yield();
    if (phase >= 1) break;
  }
}

// Counts the passes of a loop within one tick and makes it yield when they exceed `max_`. With a
// limit of 3, passes one to three go straight on and the fourth ends the tick. A new tick number
// starts the count afresh.
PassGuard::Awaiter PassGuard::pass(const Store* store) {
  if (store->tick != tick_) {
    tick_ = store->tick;
    passes_ = 0;
  }
  ++passes_;
  if (passes_ <= max_) return Awaiter{true};
  // The pass that follows the forced yield runs in the next tick and counts there.
  tick_ = store->tick + 1;
  passes_ = 1;
  ++forced_;
  // Logged at the first forced yield of this guard; later ones are merely counted.
  if (forced_ == 1) log().debug("a loop went round %d times in one tick; ending the tick", max_);
  return Awaiter{false};
}

// ---- animation control ----------------------------------------------------------------------

namespace {

// A static inside a function is built on first use, so the hook can be set or read whatever the
// order in which other statics are initialised.
AnimationLookup& lookup_slot() {
  static AnimationLookup l;
  return l;
}

PathNodePosFn& path_node_pos_slot() {
  static PathNodePosFn f;
  return f;
}

// Turns the 1-based index of the interface into a pointer into the entity's own sprites. A missing
// entity or render part, or an index out of range, gives nullptr, so an index of 0 from
// first_of_group is harmless here.
Sprite* sprite_at(const Entity* e, int idx) {
  if (!e || !e->render || idx < 1 || idx > static_cast<int>(e->render->sprites.size())) {
    return nullptr;
  }
  return &e->render->sprites[idx - 1];
}

// The 1-based index of the group's lowest-numbered sprite, or 0.
int first_of_group(const Entity* e, std::string_view group) {
  if (!e || !e->render) return 0;
  const auto& sprites = e->render->sprites;
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (sprites[i].group && *sprites[i].group == group) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Common to all animation starts. A sprite marked `ignore_start` is left untouched, while one that
// is not animated still takes the flip.
void start_sprite(Sprite& s, std::optional<std::string_view> name, std::optional<bool> flip,
                  double ts, Loop loop, bool force_ts) {
  if (s.ignore_start) return;
  if (flip) s.flip_x = *flip;
  if (!s.animated) return;
  s.loop = loop.on || s.loop_forced;
  // A looping sprite keeps its clock and run count, even when the name changes, so a script may
  // start the same loop every tick without jerking it back to its first frame. `force_ts` restarts
  // it all the same.
  if (!s.loop || force_ts) {
    s.ts = ts;
    s.runs = 0;
  }
  if (name && *name != s.name) s.name = std::string(*name);
}

}  // namespace

// Setting an empty function returns the lookups to the battle's own animation table.
void set_animation_lookup(AnimationLookup lookup) {
  lookup_slot() = std::move(lookup);
}
const AnimationLookup& animation_lookup() {
  return lookup_slot();
}
void set_path_node_pos(PathNodePosFn fn) {
  path_node_pos_slot() = std::move(fn);
}

// Prefix "hero" and name "walk" give "hero_walk". There is no name for a sprite that is not
// animated or that carries its own animation.
std::optional<std::string> sprite_animation_name(const Sprite& s) {
  if (!s.animated || !s.animation.is_nil()) return std::nullopt;
  if (s.prefix) return *s.prefix + "_" + s.name;
  return s.name;
}

// Tells the waits that there is no animation whose end they could await. With no lookup set and an
// empty table every name passes as playable, so nothing is reported before animations are loaded.
bool animation_unplayable(const Sprite& s) {
  if (!s.animated) return true;
  if (!s.animation.is_nil()) return false;
  const AnimationLookup& l = lookup_slot();
  // The two returns above have ruled out the cases without a name, so the dereference holds.
  std::string name = *sprite_animation_name(s);
  if (l) {
    if (l(name)) return false;
  } else {
    // The battle's animation table, once one is loaded.
    if (zframe::animation_db.db.empty() || zframe::animation_db.has_animation(name)) return false;
  }
  // Waits ask every tick; the set keeps each missing name to a single log entry for the life of
  // the program.
  static std::set<std::string> reported;
  if (reported.insert(name).second) {
    log().error("animation %s not found: it counts as finished after one pass", name);
  }
  return true;
}

void animation_start(Entity* e, std::optional<std::string_view> name, std::optional<bool> flip,
                     double ts, Loop loop, std::optional<int> idx, bool force_ts) {
  if (!e || !e->render) return;
  if (idx) {
    if (Sprite* s = sprite_at(e, *idx)) start_sprite(*s, name, flip, ts, loop, force_ts);
    return;
  }
  for (Sprite& s : e->render->sprites) start_sprite(s, name, flip, ts, loop, force_ts);
}

namespace {
// Whether the render frame of sprite idx has found the sprite's named animation by its present
// name and prefix (their stamps), so the table has it: what animation_unplayable would look up
// again by the name built anew. Without the table's own lookup only (tests set another).
bool found_by_frame(const Entity* e, int idx, const Sprite& s) {
  if (lookup_slot() || !s.animated || !s.animation.is_nil()) return false;
  const auto& frames = e->render->frames;
  if (idx > static_cast<int>(frames.size()) || !frames[static_cast<size_t>(idx - 1)]) return false;
  const RenderFrame& f = *frames[static_cast<size_t>(idx - 1)];
  // A name or prefix changed since the frame's lookup has another stamp, and the caller then takes
  // the full test. A missing prefix counts as stamp 0.
  return f.anim_looked_up && f.named_anim && f.anim_name_stamp == s.name.stamp() &&
         f.anim_prefix_stamp == (s.prefix ? s.prefix->stamp() : 0);
}
}  // namespace

// A missing sprite counts as finished, so that waits on it end. A looping sprite needs `times`
// runs, while one that does not loop is finished after its first run, whatever `times` says.
bool animation_finished(const Entity* e, int idx, int times) {
  const Sprite* s = sprite_at(e, idx);
  if (!s || (!found_by_frame(e, idx, *s) && animation_unplayable(*s))) return true;
  if (s->loop) {
    if (times == 1) log().debug("waiting for looping animation for entity %s - ", e->id);
    return s->runs >= times;
  }
  return s->runs > 0;
}

zcore::Co<void> y_animation_wait(Entity* e, int idx, int times) {
  const Sprite* s = sprite_at(e, idx);
  // An unplayable animation still costs one tick, so a script that plays it in an endless loop
  // gives way to the rest of the battle.
  if (s && animation_unplayable(*s)) {
    co_await zcore::yield();
    co_return;
  }
  while (!animation_finished(e, idx, times)) co_await zcore::yield();
}

// Forces the restart so that the run count begins at 0 and `times` counts from this play. The
// entity is held by a bare pointer and must outlive the wait.
zcore::Co<void> y_animation_play(Entity* e, std::optional<std::string> name,
                                 std::optional<bool> flip, double ts, int times,
                                 std::optional<int> idx) {
  animation_start(e, name ? std::optional<std::string_view>(*name) : std::nullopt, flip, ts,
                  Loop(times > 1), idx, true);
  // Without an index all sprites were started, but the wait follows the first one.
  co_await y_animation_wait(e, idx.value_or(1), times);
}

void animation_start_group(Entity* e, std::optional<std::string_view> name,
                           std::optional<bool> flip, double ts, Loop loop,
                           std::optional<std::string_view> group) {
  if (!e || !e->render) return;
  for (Sprite& s : e->render->sprites) {
    // Without a group every sprite is started. The clock is not forced, so loops already running
    // carry on.
    if (!group || (s.group && *s.group == *group)) start_sprite(s, name, flip, ts, loop, false);
  }
}

// True as soon as any one sprite of the group has finished. Unlike animation_finished, a group
// that matches no sprite gives false.
bool animation_finished_group(const Entity* e, std::optional<std::string_view> group, int times) {
  if (!group) return animation_finished(e, 1, times);
  if (!e || !e->render) return false;
  const auto& sprites = e->render->sprites;
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (sprites[i].group && *sprites[i].group == *group &&
        animation_finished(e, static_cast<int>(i) + 1, times)) {
      return true;
    }
  }
  return false;
}

zcore::Co<void> y_animation_play_group(Entity* e, std::optional<std::string> name,
                                       std::optional<bool> flip, double ts, int times,
                                       std::optional<std::string> group) {
  if (!group) {
    co_await y_animation_play(e, std::move(name), flip, ts, times);
    co_return;
  }
  animation_start_group(e, name ? std::optional<std::string_view>(*name) : std::nullopt, flip, ts,
                        Loop(times > 1), *group);
  // The lowest-numbered sprite stands for the whole group. If the group has none, the coroutine
  // ends without yielding.
  const int first = first_of_group(e, *group);
  if (first == 0) co_return;
  co_await y_animation_wait(e, first, times);
}

zcore::Co<void> y_animation_wait_group(Entity* e, std::optional<std::string> group, int times) {
  const int idx = group ? first_of_group(e, *group) : 1;
  if (idx == 0) co_return;
  co_await y_animation_wait(e, idx, times);
}

std::optional<double> get_animation_ts(const Entity* e, std::optional<std::string_view> group) {
  const int idx = group ? first_of_group(e, *group) : 1;
  const Sprite* s = sprite_at(e, idx);
  if (!s) return std::nullopt;
  return s->ts;
}

namespace {

// The angle sets are a few entries keyed by group: a plain walk finds one sooner than the
// map's ordered search, and names the same entry (the keys are unique).
template <class Map>
const typename Map::mapped_type* group_entry(const std::optional<Map>& m, std::string_view key) {
  if (!m) return nullptr;
  for (const auto& [k, v] : *m) {
    if (k.size() != key.size()) continue;
    size_t i = 0;
    while (i < key.size() && k[i] == key[i]) ++i;  // short names: no call to memcmp
    if (i == key.size()) return &v;
  }
  return nullptr;
}

// The exact heading of a direction, in [0, 2 pi), as the facing choices take it.
double exact_heading(Point d) {
  // atan2 lies in [-pi, pi], where fmod by 2 pi gives back its argument exactly: no call.
  double angle = std::atan2(d.y, d.x);
  if (angle < 0) angle += 2 * kPi;
  // A tiny negative angle plus 2 pi can round to exactly 2 pi, which the half-open range excludes.
  if (angle >= 2 * kPi) angle = 0;
  return angle;
}

// The heading of a direction to within 1.1e-5 rad (the arctangent polynomial of Abramowitz and
// Stegun, 4.4.49), in [0, 2 pi]; it stands in for the exact one wherever every bound a choice
// compares it with lies farther than kRoughMargin away, so the choice comes out the same.
constexpr double kRoughMargin = 1e-4;
// Needs a direction other than zero, since it divides by the larger part. The polynomial covers
// the first eighth of the circle and the mirrorings below unfold it, in this order: (-1, 2) gives
// 0.464, then 1.107 because y is larger, then 2.034 because x is negative.
double rough_heading(Point d) {
  const double ax = std::abs(d.x), ay = std::abs(d.y);
  const double big = std::max(ax, ay), small = std::min(ax, ay);
  const double z = small / big;
  const double z2 = z * z;
  double a =
      z * (0.9998660 + z2 * (-0.3302995 + z2 * (0.1801410 + z2 * (-0.0851330 + z2 * 0.0208351))));
  if (ay > ax) a = kPi / 2 - a;
  if (d.x < 0) a = kPi - a;
  if (d.y < 0) a = 2 * kPi - a;
  return a;
}

// The directional animation of a group for a heading. With `rough` the heading is rough_heading
// of that direction and is taken again exactly when it lies near a bound.
std::optional<FacingView> choose_facing(Entity* e, std::string_view group, double angle, int idx,
                                        const Point* rough) {
  // The bounds every choice compares with: the wrap at 0, and left between pi/2 and 3 pi/2.
  auto clear_of = [&](double bound) { return std::abs(angle - bound) > kRoughMargin; };
  // Swaps in the exact heading at most once: clearing `rough` turns later calls into no-ops.
  // `clear_of` reads `angle` by reference and so sees the new value.
  auto settle = [&](bool clear) {
    if (rough && !clear) {
      angle = exact_heading(*rough);
      rough = nullptr;
    }
  };
  settle(clear_of(0) && clear_of(2 * kPi) && clear_of(kPi / 2) && clear_of(3 * kPi / 2));
  Sprite* s = sprite_at(e, idx);
  const std::vector<std::string>* names = s ? group_entry(s->angles, group) : nullptr;
  if (names && names->size() == 2) settle(clear_of(kPi));
  const bool facing_left = angle > kPi / 2 && angle < 3 * kPi / 2;
  // A group without angle names is itself the animation's name, mirrored when facing left.
  if (!names) return FacingView{group, facing_left, 1};
  const std::string_view key = group;
  switch (names->size()) {
    case 1:
      return FacingView{(*names)[0], facing_left, 1};
    case 2: {
      // The first name serves headings above the horizontal and the second the rest, exactly 0 and
      // pi included. A heading of 120 degrees takes the first name, flipped because it also points
      // left.
      const int index = (angle > 0 && angle < kPi) ? 1 : 2;
      bool flip = facing_left;
      if (s->angles_flip_horizontal) {
        auto f = s->angles_flip_horizontal->find(index);
        if (f != s->angles_flip_horizontal->end() && f->second) flip = !flip;
      }
      return FacingView{(*names)[index - 1], flip, index};
    }
    case 3: {
      double b[4] = {45, 135, 225, 315};
      // The names are ordered side, up, down, and the bounds are in degrees. A custom list with
      // fewer than four bounds is ignored.
      if (const std::vector<double>* c = group_entry(s->angles_custom, key); c && c->size() >= 4) {
        for (int i = 0; i < 4; ++i) b[i] = (*c)[i];
      }
      std::optional<double> stickiness;
      if (const double* st = group_entry(s->angles_stickiness, key)) stickiness = *st;
      if (stickiness && s->_last_quadrant) {
        // After an up or down choice those sectors grow; after a side choice the sides do.
        const int last = *s->_last_quadrant;
        // With a stickiness of 10, an up choice widens its sector to 35 to 145 degrees, so a
        // heading of 40 stays up. After a side choice up spans 55 to 125, and 50 stays sideways.
        // This stops the view flickering near a bound.
        const double skew = (last == 1 || last == 3) ? *stickiness : -*stickiness;
        b[0] -= skew;
        b[2] -= skew;
        b[1] += skew;
        b[3] += skew;
      }
      if (rough) {
        // The sector bounds are final only after custom values and stickiness, so the rough
        // heading is checked against them here.
        bool clear = true;
        for (double bound : b) clear = clear && clear_of(bound * kPi / 180);
        settle(clear);
      }
      const double deg = angle * 180 / kPi;
      FacingView out;
      int sector;
      if (deg >= b[0] && deg < b[1]) {
        out = {(*names)[1], false, 2};
        sector = 1;
      } else if (deg >= b[1] && deg < b[2]) {
        out = {(*names)[0], true, 1};
        sector = 2;
      } else if (deg >= b[2] && deg < b[3]) {
        out = {(*names)[2], false, 3};
        sector = 3;
      } else {
        // The right-hand sector spans the wrap at 0, so it is whatever the three ranges above
        // leave over.
        out = {(*names)[0], false, 1};
        sector = 4;
      }
      // Choosing a view changes the sprite: this choice shifts the bounds of the next one.
      if (stickiness) s->_last_quadrant = sector;
      if (const bool* fv = group_entry(s->angles_flip_vertical, key); fv && *fv) {
        out.flip = facing_left;
      }
      return out;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// Takes the heading as it is, without wrapping it, so it must lie in [0, 2 pi).
std::optional<FacingView> facing_for_angle(Entity* e, std::string_view group, double angle,
                                           int idx) {
  return choose_facing(e, group, angle, idx, nullptr);
}

std::optional<FacingView> facing_point(Entity* e, std::string_view group, Point p, int idx,
                                       std::optional<Point> offset, bool use_path) {
  if (!e) return std::nullopt;
  Point from = pos_of(e);
  // Measures from the entity's path node instead of its position when asked to, and when a hook is
  // set that yields a node; otherwise the position stands. The offset is added to whichever was
  // chosen.
  if (use_path && e->nav_path && path_node_pos_slot()) {
    if (auto node = path_node_pos_slot()(*e->nav_path)) from = *node;
  }
  if (offset) {
    from.x += offset->x;
    from.y += offset->y;
  }
  const Point d{p.x - from.x, p.y - from.y};
  // Most headings lie well inside their sector: the rough one decides without the library's
  // arctangent. A zero or non-finite part goes the exact way.
  if (d.x != 0 && d.y != 0 && std::isfinite(d.x) && std::isfinite(d.y)) {
    return choose_facing(e, group, rough_heading(d), idx, &d);
  }
  return choose_facing(e, group, exact_heading(d), idx, nullptr);
}

namespace {
// A FacingView merely points at a name held by the sprite or the caller. This copies it, so the
// result stays valid when those change.
std::optional<FacingAnimation> owned(const std::optional<FacingView>& v) {
  if (!v) return std::nullopt;
  return FacingAnimation{std::string(v->name), v->flip, v->index};
}
}  // namespace

std::optional<FacingAnimation> animation_name_for_angle(Entity* e, std::string_view group,
                                                        double angle, int idx) {
  return owned(facing_for_angle(e, group, angle, idx));
}

std::optional<FacingAnimation> animation_name_facing_point(Entity* e, std::string_view group,
                                                           Point p, int idx,
                                                           std::optional<Point> offset,
                                                           bool use_path) {
  return owned(facing_point(e, group, p, idx, offset, use_path));
}

// Hides sprites `from` to `to`, both included and cut to those that exist. With `keep`, hides are
// counted: after two of them one restoring show leaves the sprite hidden and the second reveals
// it.
void sprites_hide(Entity* e, std::optional<int> from, std::optional<int> to, bool keep) {
  if (!e || !e->render) return;
  auto& sprites = e->render->sprites;
  const int first = std::max(1, from.value_or(1));
  const int last = std::min(static_cast<int>(sprites.size()), to.value_or(sprites.size()));
  for (int i = first; i <= last; ++i) {
    Sprite& s = sprites[i - 1];
    if (keep) {
      // Reconcile the count with the flag first: a hide from elsewhere counts as one.
      if (s.hidden && s.hidden_count == 0) {
        s.hidden_count = 1;
      } else if (!s.hidden && s.hidden_count > 0) {
        s.hidden_count = 0;
      }
      s.hidden_count += 1;
    }
    s.hidden = true;
  }
}

// Without `restore` the count is wiped and the sprite shows, however many hides were pending.
void sprites_show(Entity* e, std::optional<int> from, std::optional<int> to, bool restore) {
  if (!e || !e->render) return;
  auto& sprites = e->render->sprites;
  const int first = std::max(1, from.value_or(1));
  const int last = std::min(static_cast<int>(sprites.size()), to.value_or(sprites.size()));
  for (int i = first; i <= last; ++i) {
    Sprite& s = sprites[i - 1];
    if (restore) {
      s.hidden_count = std::max(0, s.hidden_count - 1);
      s.hidden = s.hidden_count > 0;
    } else {
      s.hidden_count = 0;
      s.hidden = false;
    }
  }
}

// ---- movement -------------------------------------------------------------------------------

void set_destination(Entity* e, Point p) {
  if (!e || !e->motion) return;
  e->motion->dest = p;
  // walk does nothing while `arrived` is set, so a new destination must clear it.
  e->motion->arrived = false;
}

void set_heading(Entity* e, Point p) {
  if (!e || !e->heading || !e->pos) return;
  e->heading->angle = std::atan2(p.y - e->pos->y, p.x - e->pos->x);
}

// Moves one tick toward the destination and returns true on arrival, and also when the entity has
// no motion or position, so loops that wait for arrival end.
bool walk(Entity* e, double dt, std::optional<double> accel, bool unsnapped) {
  if (!e || !e->motion || !e->pos) return true;
  Motion& m = *e->motion;
  if (m.arrived) return true;
  const double vx = m.dest.x - e->pos->x, vy = m.dest.y - e->pos->y;
  const double len = std::hypot(vx, vy);
  // The caller's acceleration has no ceiling, whereas the motion's own one below stops at
  // `speed_limit`. Both change `max_speed` for later ticks too.
  if (accel) m.max_speed = m.max_speed.value() + *accel * dt;
  if (m.accel && m.speed_limit.is_set() && m.max_speed.value() < m.speed_limit.value()) {
    m.max_speed = std::clamp(m.max_speed.value() + *m.accel * dt, 0.0, m.speed_limit.value());
  }
  const double step = m.max_speed.value() * dt;
  // The unit vector toward the destination (the direction's cosine and sine).
  const double nx = len > 0 ? vx / len : 1, ny = len > 0 ? vy / len : 0;
  // At speed 60 and dt 1/30 the step is 2, so a destination 1.5 away is reached now. Snapping
  // lands exactly on it; unsnapped, the full step is taken and passes it, which keeps the pace
  // even.
  if (len <= step) {
    if (unsnapped) {
      e->pos->x += nx * step;
      e->pos->y += ny * step;
    } else {
      e->pos->x = m.dest.x;
      e->pos->y = m.dest.y;
    }
    m.speed = Point{0, 0};
    m.arrived = true;
    return true;
  }
  // Turned only while still under way, so on arrival the entity keeps its last heading.
  if (e->heading) e->heading->angle = std::atan2(vy, vx);
  e->pos->x += nx * step;
  e->pos->y += ny * step;
  // The distance moved per second, for which dt must be above 0.
  m.speed = Point{nx * step / dt, ny * step / dt};
  m.arrived = false;
  return false;
}

namespace {
// Shortens a vector to the limit and keeps its direction: (3, 4) with a limit of 2 becomes (1.2,
// 1.6). No limit leaves it as it is.
Point trimmed(Point v, std::optional<double> max_len) {
  if (!max_len) return v;
  const double len = std::hypot(v.x, v.y);
  if (len <= *max_len || len == 0) return v;
  return Point{v.x * *max_len / len, v.y * *max_len / len};
}
}  // namespace

// Pulls the entity toward p with a force that grows with distance, updating velocity before
// position. State carries over between calls in `a` and `v`, so it is meant to be called once per
// step.
void force_motion_step(Entity* e, double dt, Point p) {
  if (!e || !e->force_motion || !e->pos) return;
  ForceMotion& fm = *e->force_motion;
  const double dx = p.x - e->pos->x, dy = p.y - e->pos->y;
  const double dist = std::hypot(dx, dy);
  double ramp = 1;
  if (fm.ramp_radius) {
    // With a ramp radius of 100 and a least factor of 0.2, a distance of 50 gives 0.5 and one of
    // 10 gives 0.2, so the pull does not fade out entirely close to the target.
    ramp = dist > *fm.ramp_radius ? fm.ramp_max_factor
                                  : std::max(dist / *fm.ramp_radius, fm.ramp_min_factor);
  }
  const Point pull = trimmed(Point{fm.a_step * ramp * dx, fm.a_step * ramp * dy}, fm.max_a);
  // `a` still holds the drag set at the end of the previous step. Multiplied by an equal dt it
  // takes the share `fr` off the velocity: with 0.1, a speed of 50 loses 5. The limit `max_a`
  // applies to the pull alone, not to this sum.
  fm.a.x += pull.x;
  fm.a.y += pull.y;
  fm.v = trimmed(Point{fm.v.x + dt * fm.a.x, fm.v.y + dt * fm.a.y}, fm.max_v);
  e->pos->x += dt * fm.v.x;
  e->pos->y += dt * fm.v.y;
  // The next step starts with a drag against the current velocity.
  fm.a = Point{-(fm.fr / dt) * fm.v.x, -(fm.fr / dt) * fm.v.y};
}

}  // namespace utils
