// zframe::animation_db: time to atlas frame names.
//
// An animation names a frame prefix and a sequence of frame numbers; asked for the frame at a
// time offset, the database answers with the frame name ("%s_%04i" of prefix and number), how
// many full passes are complete by the next tick, and the 1-based position in the sequence.
// The game's animations are one table (`data.game_animations`, generated with the atlases so
// the two always agree): start-up names its file and loads it, and every battle start loads it
// again; entries drawn in several layers are expanded into one animation per layer. Main loop
// only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/zcore/kept_string.h"
#include "lib/zcore/value.h"

namespace zframe {

struct AtlasFrame;

// A position of an animation's sequence as sprites show it: its frame name (the kept copy) and
// its atlas frame, looked up on first use.
struct AtlasStep {
  const std::string* name = nullptr;
  std::shared_ptr<AtlasFrame> frame;
};

struct AnimationDef {
  std::string prefix;
  std::optional<int> from, to;
  std::vector<int> pre, post;
  // When present, replaces pre, span and post: a range of two numbers is an inclusive span
  // (down when the second is lower); any other length is a list taken as it stands.
  std::optional<std::vector<std::vector<int>>> ranges;
  // The frame sequence, built on first use and kept (shared with the layers made from it).
  std::shared_ptr<std::vector<int>> frames;
  // Table entries only: one animation per layer from layer_from to layer_to, with the prefix
  // layer_prefix (one integer placeholder) filled with the layer number.
  std::optional<int> layer_from, layer_to;
  std::optional<std::string> layer_prefix;

  // The sequence, built when absent. Never empty: a record with no frames plays frame 1.
  const std::vector<int>& sequence() { return frames ? *frames : build_sequence(); }
  // The frame name at a 1-based position of the sequence, built once per record: the kept copy
  // of the name (zcore::keep_string), good for the whole process.
  const std::string& frame_name_at(int index);
  // Every frame name of the sequence, in order (built once per record, as frame_name_at's).
  const std::vector<const std::string*>& frame_names();

  // The frame names of the sequence (this record's own: layers share frames, not prefixes),
  // each the kept copy of its name.
  std::vector<const std::string*> names;
  // The sequence's names and atlas frames side by side, looked up once for every sprite that
  // plays the record (the render system): one look-up per animation step. Good while
  // `atlas_stamp` is the image database's frames stamp.
  std::vector<AtlasStep> atlas_steps;
  uint64_t atlas_stamp = 0;

  static AnimationDef from_value(const zcore::Value& v);

 private:
  const std::vector<int>& build_sequence();
};

struct AnimationFrame {
  std::string name;
  int runs = 0;
  int index = 1;
};

// Where an animation stands at a time: full passes complete by the next tick, 1-based position.
struct AnimationStep {
  int runs = 0;
  int index = 1;
};

class AnimationDb {
 public:
  // std::ceil and std::floor of a clock's frame count as integers, exact for any |x| < 2^63
  // (the truncation is exact, and so is its conversion back wherever x has a fraction), with
  // no call into the maths library.
  static long long ceil_ll(double x) {
    const long long i = static_cast<long long>(x);
    return static_cast<double>(i) < x ? i + 1 : i;
  }
  static long long floor_ll(double x) {
    const long long i = static_cast<long long>(x);
    return static_cast<double>(i) > x ? i - 1 : i;
  }

  // (Re)builds `db` from the game animation table file (`table_path`, a path of the
  // framework's file system or a real one). In development builds the file is read again on
  // every load, so an edited table shows at the next battle; otherwise the first reading is
  // kept.
  void load();
  // (Re)builds `db` from a game animation table record ({animations = {...}}).
  void load_table(const zcore::Value& table);

  // The frame of the named animation at `time_offset` seconds; nothing (logged once per
  // name) when the name is unknown. fps defaults to `fps`.
  std::optional<AnimationFrame> fn(const std::string& animation_name, double time_offset,
                                   bool loop = false, std::optional<double> fps = std::nullopt);
  // The same for a record; tick_length defaults to `look_ahead()`.
  AnimationFrame fni(AnimationDef& animation, double time_offset, bool loop = false,
                     std::optional<double> fps = std::nullopt,
                     std::optional<double> tick_length = std::nullopt);
  // The position alone, with no name built: what a sprite needs each tick (inline: every
  // animated sprite asks every tick).
  AnimationStep step(AnimationDef& animation, double time_offset, bool loop = false,
                     std::optional<double> fps = std::nullopt,
                     std::optional<double> tick_length = std::nullopt) const {
    return step_of_length(static_cast<long long>(animation.sequence().size()), time_offset, loop,
                          fps, tick_length);
  }
  // The same for a sequence of `n` frames (n > 0), for a caller that keeps the length of the
  // record it plays and so need not read the record every tick.
  AnimationStep step_of_length(long long n, double time_offset, bool loop = false,
                               std::optional<double> fps = std::nullopt,
                               std::optional<double> tick_length = std::nullopt) const {
    const double r = fps.value_or(this->fps);
    const double d = tick_length ? *tick_length : look_ahead();
    constexpr double kEpsilon = 1e-9;
    const long long next = ceil_ll((time_offset + d) * r + kEpsilon);
    const long long runs =
        std::max(0LL, floor_ll(static_cast<double>(next - 1) / static_cast<double>(n)));
    int index;
    if (loop) {
      long long m = floor_ll(time_offset * r + kEpsilon) % n;
      if (m < 0) m += n;
      index = static_cast<int>(m) + 1;
    } else {
      index = static_cast<int>(std::clamp<long long>(ceil_ll(time_offset * r + kEpsilon), 1, n));
    }
    return AnimationStep{static_cast<int>(runs), index};
  }
  // The record under a name, shared; nothing (logged once per name) when the name is unknown.
  std::shared_ptr<AnimationDef> find(const std::string& animation_name);
  bool has_animation(const std::string& animation_name) const;
  // Length in seconds (at `fps`) and in frames.
  std::optional<std::pair<double, int>> duration(const std::string& animation_name);
  // The tick after which `runs` counts: `tick_length` when set, else the battle's TICK_LENGTH
  // as it is now (start-up sets it from the frame rate, so 1/30 or 1/60 s).
  double look_ahead() const;

  // The record under a name, or nullptr (no log).
  AnimationDef* get(const std::string& animation_name);

  // Back to the state of a fresh process (tests).
  void reset();

  std::map<std::string, std::shared_ptr<AnimationDef>> db;
  double fps = 30.0;
  std::optional<double> tick_length;  // unset: follow TICK_LENGTH (see look_ahead)
  std::set<std::string> missing_animations;
  std::string table_path;
  bool reload_each_load =
#ifdef VH_DEVELOPMENT
      true;
#else
      false;
#endif

 private:
  const AnimationDef* find_or_report(const std::string& name);
  // `db`'s records by hashed name, rebuilt with it: a sprite that changes its animation looks
  // it up here (db stays ordered for the walks by prefix).
  std::shared_ptr<AnimationDef>* lookup(const std::string& name);
  std::unordered_map<std::string, std::shared_ptr<AnimationDef>> by_name_;
  // Table records, kept so that sequences built once stay built across loads.
  std::map<std::string, std::shared_ptr<AnimationDef>> table_;
  bool table_read_ = false;
};

// Where a game's animation table lies under an asset root ("_assets/" in the game, the build's
// asset folder in tools): "<root><game>/data/game_animations.tbl".
std::string game_table_file(const std::string& assets_root, const std::string& game);

// The frame name of a prefix and a frame number: "%s_%04i".
std::string frame_name(const std::string& prefix, int number);

extern AnimationDb animation_db;

}  // namespace zframe
