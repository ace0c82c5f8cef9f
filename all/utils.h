// utils: the toolbox of the entity scripts. It keeps no battle state; every operation works
// on what it is given.
//
// The `y_` routines yield: they may only be awaited from a coroutine resumed once per tick
// (an entity's update, a stage's update), each in a statement of its own:
//   bool broken = co_await utils::y_wait(store, 2.0, until_dead);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/entity.h"
#include "all/store.h"
#include "constants.h"
#include "lib/zcore/co.h"

struct Sprite;
struct NavPath;

namespace utils {

// ---- randomness -----------------------------------------------------------------------------

// from + r x (to - from), r uniform in [0, 1).
double frandom(double from, double to);
// -1 when a uniform draw is below 0.5, else 1.
int random_sign();
// The first 1-based index i whose running sum of probabilities reaches a uniform draw; the
// last index when none does; 0 for an empty list.
int random_table_idx(const std::vector<double>& probabilities);
// The same for a given draw in [0, 1).
int random_table_idx(const std::vector<double>& probabilities, double draw);

// ---- easing ---------------------------------------------------------------------------------

// Easing names are a function and a kind joined by a hyphen ("quad-in", "sine-inout"):
// linear, quad, cubic, quart, quint, sine, expo, circ; in, out, inout, outin. Anything else
// is linear with the plain kind.
double ease_phase(double phase, std::string_view easing = {});
double ease_value(double from, double to, double phase, std::string_view easing = {});
// The pulsing alpha of hovered things (0.6..1 over 0.66 s).
double hover_pulse_alpha(double t);

// ---- elliptic ranges ------------------------------------------------------------------------

// Every range of the battle is an ellipse whose vertical semi-axis is `aspect` times the
// horizontal one, so a circle on the ground looks right under the oblique view.
inline bool is_inside_ellipse(Point p, Point center, double radius, double aspect = ASPECT) {
  const double dx = (p.x - center.x) / radius;
  const double dy = (p.y - center.y) / (radius * aspect);
  // A radius of 0 gives no finite sum, so it contains nothing, not even the centre.
  return dx * dx + dy * dy <= 1;
}
Point point_on_ellipse(Point center, double radius, double angle = 0, double aspect = ASPECT);
// 0 at the centre (or inside the inner reach) to 1 at the outer reach and beyond.
double dist_factor_inside_ellipse(Point p, Point center, double radius,
                                  std::optional<double> min_radius = std::nullopt,
                                  double aspect = ASPECT);

// ---- waits ----------------------------------------------------------------------------------

using BreakFn = std::function<bool(Store* store, double seconds)>;
// Waits until `seconds` of battle time have passed since the call (true when the break
// function ended it first, tested once per tick before each suspension). A wait of 0 or less
// returns false at once.
zcore::Co<bool> y_wait(Store* store, double seconds, BreakFn break_fn = {});
// Whether a y_wait of `seconds` returns at once, neither yielding nor testing its break. A
// routine that may wait many times within one tick (a spawner at interval 0) tests this and
// goes on in its loop instead of awaiting: an awaited routine that ends at once resumes its
// caller one call deeper, which unoptimised builds never unwind before the tick ends.
inline bool wait_is_over(double seconds) {
  return !(seconds > 0);
}

// In place of zcore::yield() in a loop that does nothing but wait for `seconds` of battle time
// since `start` to be reached (exceeded) by the same comparison:
//   while (!zframe::time_reached(store->tick_ts - start, seconds))
//     co_await utils::yield_until_reached(store, start, seconds);
// The main-script system then leaves the entity's coroutine suspended until the tick at which
// the comparison lets it go on, instead of resuming it every tick to make that test.
zcore::yield_while yield_until_reached(const Store* store, double start, double seconds);
zcore::yield_while yield_until_exceeded(const Store* store, double start, double seconds);

using EaseFn = std::function<void(double elapsed, double phase)>;
// Eases each property path of each entity from its start to its end value over the duration,
// writing once per tick (the first write at phase 0, before any suspension) and returning on
// the tick after the end values were written. `fn` is called after each write.
zcore::Co<void> y_ease_keys(Store* store, std::vector<EntityPtr> targets,
                            std::vector<std::string> paths, std::vector<double> starts,
                            std::vector<double> ends, double duration,
                            std::vector<std::string> easings = {}, EaseFn fn = {});
zcore::Co<void> y_ease_key(Store* store, EntityPtr target, std::string path, double start,
                           double end, double duration, std::string easing = {}, EaseFn fn = {});
// The same over fields of dynamic tables (stage data).
zcore::Co<void> y_ease_keys(Store* store, std::vector<zcore::Value> tables,
                            std::vector<std::string> keys, std::vector<double> starts,
                            std::vector<double> ends, double duration,
                            std::vector<std::string> easings = {}, EaseFn fn = {});

// A loop of passes that can go round without yielding (a blocked passive enemy, an endless
// cast series) still ends every tick: each pass awaits the guard, which yields once more than
// `max_passes` passes have run in one tick.
//   utils::PassGuard guard;
//   while (true) { co_await guard.pass(store); ... }
class PassGuard {
 public:
  explicit PassGuard(int max_passes = 8) : max_(max_passes) {}
  struct Awaiter {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      zcore::yield{}.await_suspend(h);
    }
    void await_resume() const noexcept {}
  };
  Awaiter pass(const Store* store);
  int forced_yields() const { return forced_; }

 private:
  int max_;
  int tick_ = -1;
  int passes_ = 0;
  int forced_ = 0;
};

// ---- animation control ----------------------------------------------------------------------

// What the animation table knows of an animation.
struct AnimationInfo {
  int frames = 0;
  double duration = 0;  // seconds of one play
};
using AnimationLookup = std::function<std::optional<AnimationInfo>(std::string_view name)>;
// The animation table the animation routines consult (tests install their own). Without
// one they consult zframe::animation_db, and while that is empty every animation counts as
// present.
void set_animation_lookup(AnimationLookup lookup);
const AnimationLookup& animation_lookup();
// The name of the animation a sprite plays: prefix + "_" + name, or name without a prefix;
// nullopt for a still image or an inline animation record.
std::optional<std::string> sprite_animation_name(const Sprite& s);
// True when the sprite has nothing the table can play (a still image, or an animation name
// the table lacks; the miss is logged once per name). Such a sprite counts as finished after
// one pass, so nothing waits for it forever.
bool animation_unplayable(const Sprite& s);

// Loop mode of animation_start: -1 or true loops; anything else (false, 1, 2) plays once.
struct Loop {
  bool on = false;
  Loop() = default;
  Loop(bool b) : on(b) {}       // NOLINT
  Loop(int n) : on(n == -1) {}  // NOLINT
};

// Starts an animation on sprite `idx` (1-based) or on all sprites. Sprites with ignore_start
// are left alone; an absent flip keeps the sprite's; a play-once start (or force_ts) restarts
// the clock at `ts` with runs 0; a looping start keeps a running clock.
void animation_start(Entity* e, std::optional<std::string_view> name, std::optional<bool> flip,
                     double ts, Loop loop = {}, std::optional<int> idx = std::nullopt,
                     bool force_ts = false);
// A looping sprite has finished once runs >= times; a play-once sprite once runs > 0.
bool animation_finished(const Entity* e, int idx = 1, int times = 1);
zcore::Co<void> y_animation_wait(Entity* e, int idx = 1, int times = 1);
// Starts with a forced restart (looping when times > 1) on sprite `idx` or on all sprites,
// and waits until that sprite (sprite 1 without an index) has played `times` times.
zcore::Co<void> y_animation_play(Entity* e, std::optional<std::string> name,
                                 std::optional<bool> flip, double ts, int times = 1,
                                 std::optional<int> idx = std::nullopt);

void animation_start_group(Entity* e, std::optional<std::string_view> name,
                           std::optional<bool> flip, double ts, Loop loop,
                           std::optional<std::string_view> group = std::nullopt);
bool animation_finished_group(const Entity* e, std::optional<std::string_view> group,
                              int times = 1);
zcore::Co<void> y_animation_play_group(Entity* e, std::optional<std::string> name,
                                       std::optional<bool> flip, double ts, int times,
                                       std::optional<std::string> group);
zcore::Co<void> y_animation_wait_group(Entity* e, std::optional<std::string> group, int times = 1);
// The start time of sprite 1, or of the group's lowest-numbered sprite.
std::optional<double> get_animation_ts(const Entity* e,
                                       std::optional<std::string_view> group = std::nullopt);

struct FacingAnimation {
  std::string name;
  bool flip = false;
  int index = 1;  // in the directional set (picks a bullet start offset)
};
// The directional animation of a group for an angle in [0, 2 pi) (sprite `idx`'s angle sets;
// with stickiness the chosen sector is remembered on the sprite). Nullopt for a set of more
// than three names.
std::optional<FacingAnimation> animation_name_for_angle(Entity* e, std::string_view group,
                                                        double angle, int idx = 1);
// The same for facing a point, from the entity's position (or, with use_path, its current
// path node) plus the offset.
std::optional<FacingAnimation> animation_name_facing_point(
    Entity* e, std::string_view group, Point p, int idx = 1,
    std::optional<Point> offset = std::nullopt, bool use_path = false);
// The same two choices with the name viewed, not copied: it points into the sprite's angle
// sets or at `group` itself, so it is used at once (before the sprite's angles change or the
// group's string goes). What a unit asks at every step of a walk.
struct FacingView {
  std::string_view name;
  bool flip = false;
  int index = 1;
};
std::optional<FacingView> facing_for_angle(Entity* e, std::string_view group, double angle,
                                           int idx = 1);
std::optional<FacingView> facing_point(Entity* e, std::string_view group, Point p, int idx = 1,
                                       std::optional<Point> offset = std::nullopt,
                                       bool use_path = false);
// Where a path node pointer lies (installed by the path database).
using PathNodePosFn = std::function<std::optional<Point>(const NavPath& node)>;
void set_path_node_pos(PathNodePosFn fn);

// Hides sprites from..to (1-based, default all). With keep the hides nest.
void sprites_hide(Entity* e, std::optional<int> from = std::nullopt,
                  std::optional<int> to = std::nullopt, bool keep = false);
// Shows them: with restore one nesting level goes, and the sprite stays hidden while any is
// left; without it they are shown at once.
void sprites_show(Entity* e, std::optional<int> from = std::nullopt,
                  std::optional<int> to = std::nullopt, bool restore = false);

// ---- movement -------------------------------------------------------------------------------

// motion.dest becomes a copy of the point; not arrived.
void set_destination(Entity* e, Point p);
// The heading (when the entity has one) turns toward the point.
void set_heading(Entity* e, Point p);
// One step toward motion.dest at motion.max_speed; true when the destination is reached.
// With an acceleration max_speed grows by it each step; with `unsnapped` the arriving step is
// a full step (passing the destination), so a walk through waypoints keeps its pace.
bool walk(Entity* e, double dt, std::optional<double> accel = std::nullopt, bool unsnapped = false);
// One step of spring-like motion toward the point (force_motion).
void force_motion_step(Entity* e, double dt, Point p);

}  // namespace utils
