/*
 * Builds animation records from the game's data table and turns an animation name and a time into
 * a frame name. load fills table_ with the records as written, expands the layered ones into db
 * and indexes the result in by_name_. Queries by name search that index, so a later change to the
 * db map is not seen by them, and the next load replaces it. Frame names are built on first use
 * and kept in the record.
 */
#include "lib/zframe/animation_db.h"

#include <algorithm>
#include <cmath>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"
#include "platform/frame_rate.h"

namespace zframe {

AnimationDb animation_db;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("animation_db");
  return l;
}

// Entries that are not numbers are left out and fractions are cut off, so the result can be
// shorter than the list: {1, "x", 3.7} gives 1, 3.
std::vector<int> int_list(const zcore::Value& v) {
  std::vector<int> out;
  if (!v.is_table()) return out;
  for (int i = 1; i <= v.length(); ++i) {
    if (v[i].is_number()) out.push_back(static_cast<int>(v[i].as_number()));
  }
  return out;
}

std::optional<int> opt_int(const zcore::Value& v) {
  if (v.is_number()) return static_cast<int>(v.as_number());
  return std::nullopt;
}

// Both ends are included and the order follows the arguments: (1, 3) gives 1, 2, 3 and (3, 1)
// gives 3, 2, 1.
void append_span(std::vector<int>& out, int a, int b) {
  if (a <= b) {
    for (int i = a; i <= b; ++i) out.push_back(i);
  } else {
    for (int i = a; i >= b; --i) out.push_back(i);
  }
}

// The layer prefix holds one integer placeholder ("%i" or "%d").
std::string layer_prefix_for(const std::string& fmt, int layer) {
  std::string f = fmt;
  for (size_t p = f.find("%i"); p != std::string::npos; p = f.find("%i", p + 2)) f[p + 1] = 'd';
  if (auto s = zcore::checked_sprintf(f, layer)) return *s;
  log().error("bad layer prefix %s", fmt);
  return fmt;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
  return s;
}

// The records of a table's `animations` map, by name.
std::map<std::string, std::shared_ptr<AnimationDef>> records_of(const zcore::Value& table) {
  std::map<std::string, std::shared_ptr<AnimationDef>> out;
  const zcore::Value& anims = table["animations"];
  if (!anims.is_table()) {
    log().error("game animation table has no animations");
    return out;
  }
  anims.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    if (k.is_string() && v.is_table())
      out[k.as_string()] = std::make_shared<AnimationDef>(AnimationDef::from_value(v));
  });
  return out;
}

}  // namespace

// Puts no separator between the root and the game, so assets_root has to end in one.
std::string game_table_file(const std::string& assets_root, const std::string& game) {
  return assets_root + game + "/data/game_animations.tbl";
}

// Pads to four digits and cuts none: 7 gives prefix_0007, 12345 gives prefix_12345.
std::string frame_name(const std::string& prefix, int number) {
  char num[16];
  std::snprintf(num, sizeof num, "%04d", number);
  std::string s;
  s.reserve(prefix.size() + 6);
  s += prefix;
  s += '_';
  s += num;
  return s;
}

// `ranges` takes precedence over pre, from, to and post. An entry of exactly two numbers is a
// span, other sizes are literal: {{1, 3}, {7}, {2, 9, 4}} gives 1, 2, 3, 7, 2, 9, 4.
const std::vector<int>& AnimationDef::build_sequence() {
  auto seq = std::make_shared<std::vector<int>>();
  if (ranges) {
    for (const auto& r : *ranges) {
      if (r.size() == 2) {
        append_span(*seq, r[0], r[1]);
      } else {
        seq->insert(seq->end(), r.begin(), r.end());
      }
    }
  } else {
    seq->insert(seq->end(), pre.begin(), pre.end());
    if (from && to) append_span(*seq, *from, *to);
    seq->insert(seq->end(), post.begin(), post.end());
  }
  if (seq->empty()) {
    log().error("animation with prefix %s has no frames", prefix);
    // Keeps the result non-empty, since frame_name_at clamps into 1..size and needs at least one
    // name.
    seq->push_back(1);
  }
  // A new vector replaces the old one, which is not edited because load lets layer records share
  // the `frames` of their source.
  frames = std::move(seq);
  return *frames;
}

const std::vector<const std::string*>& AnimationDef::frame_names() {
  if (names.empty()) {
    const std::vector<int>& seq = sequence();
    names.reserve(seq.size());
    for (int n : seq) names.push_back(&zcore::keep_string(frame_name(prefix, n)));
  }
  return names;
}

// `index` is 1-based and clamped: with 5 frames, 0 gives the first and 9 the fifth.
const std::string& AnimationDef::frame_name_at(int index) {
  const std::vector<const std::string*>& all = frame_names();
  return *all[static_cast<size_t>(std::clamp<int>(index, 1, static_cast<int>(all.size())) - 1)];
}

AnimationDef AnimationDef::from_value(const zcore::Value& v) {
  AnimationDef a;
  a.prefix = v["prefix"].string_or("");
  a.from = opt_int(v["from"]);
  a.to = opt_int(v["to"]);
  a.pre = int_list(v["pre"]);
  a.post = int_list(v["post"]);
  if (v["ranges"].is_table()) {
    std::vector<std::vector<int>> rs;
    const zcore::Value& r = v["ranges"];
    for (int i = 1; i <= r.length(); ++i) rs.push_back(int_list(r[i]));
    a.ranges = std::move(rs);
  }
  if (v["frames"].is_table()) a.frames = std::make_shared<std::vector<int>>(int_list(v["frames"]));
  a.layer_from = opt_int(v["layer_from"]);
  a.layer_to = opt_int(v["layer_to"]);
  if (v["layer_prefix"].is_string()) a.layer_prefix = v["layer_prefix"].as_string();
  return a;
}

void AnimationDb::reset() {
  *this = AnimationDb();
}

void AnimationDb::load_table(const zcore::Value& table) {
  table_ = records_of(table);
  // Both flags are set before load so that it skips the file and goes straight to the expansion.
  table_read_ = true;
  reload_each_load = false;  // a table given by the caller stays until the next one
  load();
}

void AnimationDb::load() {
  if (!table_read_ || reload_each_load) {
    std::optional<zcore::Value> v;
    if (std::optional<std::string> text = asset_files::read(table_path)) {
      v = zcore::read_data_text(*text, table_path);
    }
    if (!v || !v->is_table()) {
      log().error("could not read the game animation table %s", table_path);
      // A failed reread keeps the records already held; a failed first read leaves the table
      // empty.
      if (!table_read_) table_.clear();
    } else {
      table_ = records_of(*v);
    }
    // Set after a failure as well, so later loads do not try the file again unless
    // reload_each_load is set.
    table_read_ = true;
  }

  // Copies the pointers, not the records, so frame names already built for unlayered records
  // survive a load that does not reread the table.
  db = table_;
  std::vector<std::pair<std::string, std::shared_ptr<AnimationDef>>> added;
  std::vector<std::string> removed;
  for (const auto& [name, rec] : table_) {
    if (!rec->layer_from || !rec->layer_to || !rec->layer_prefix) continue;
    // With layers 1 to 2, a name holding layerX yields one record named with layer1 and one with
    // layer2, and the source leaves db. With layer_from above layer_to nothing is made and the
    // source stays.
    for (int i = *rec->layer_from; i <= *rec->layer_to; ++i) {
      auto layer = std::make_shared<AnimationDef>();
      layer->pre = rec->pre;
      layer->post = rec->post;
      layer->from = rec->from;
      layer->to = rec->to;
      layer->ranges = rec->ranges;
      layer->frames = rec->frames;
      layer->prefix = layer_prefix_for(*rec->layer_prefix, i);
      added.emplace_back(replace_all(name, "layerX", "layer" + std::to_string(i)), layer);
      removed.push_back(name);
    }
  }
  for (auto& [name, rec] : added) db[name] = rec;
  for (const auto& name : removed) db.erase(name);
  by_name_.clear();
  by_name_.reserve(db.size());
  for (const auto& [name, rec] : db) by_name_.emplace(name, rec);
  log().debug("finished loading animations");
}

// Points into by_name_, so the result is good only until the next load or reset.
std::shared_ptr<AnimationDef>* AnimationDb::lookup(const std::string& name) {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &it->second;
}

const AnimationDef* AnimationDb::find_or_report(const std::string& name) {
  if (std::shared_ptr<AnimationDef>* rec = lookup(name)) return rec->get();
  // insert reports true just the first time, so a name asked for again and again is logged once.
  if (missing_animations.insert(name).second) log().error("animation %s not found", name);
  return nullptr;
}

AnimationDef* AnimationDb::get(const std::string& animation_name) {
  std::shared_ptr<AnimationDef>* rec = lookup(animation_name);
  return rec ? rec->get() : nullptr;
}

std::optional<AnimationFrame> AnimationDb::fn(const std::string& animation_name, double time_offset,
                                              bool loop, std::optional<double> rate) {
  std::shared_ptr<AnimationDef>* rec = lookup(animation_name);
  if (!rec) {
    find_or_report(animation_name);
    return std::nullopt;
  }
  return fni(**rec, time_offset, loop, rate, std::nullopt);
}

AnimationFrame AnimationDb::fni(AnimationDef& a, double t, bool loop, std::optional<double> rate,
                                std::optional<double> tick) {
  const AnimationStep st = step(a, t, loop, rate, tick);
  return AnimationFrame{a.frame_name_at(st.index), st.runs, st.index};
}

// Hands out shared ownership, so the record outlives a later load; get gives a bare pointer and
// logs nothing for an unknown name.
std::shared_ptr<AnimationDef> AnimationDb::find(const std::string& animation_name) {
  if (std::shared_ptr<AnimationDef>* rec = lookup(animation_name)) return *rec;
  find_or_report(animation_name);
  return nullptr;
}

double AnimationDb::look_ahead() const {
  return tick_length ? *tick_length : TICK_LENGTH;
}

bool AnimationDb::has_animation(const std::string& animation_name) const {
  return by_name_.count(animation_name) > 0;
}

std::optional<std::pair<double, int>> AnimationDb::duration(const std::string& animation_name) {
  std::shared_ptr<AnimationDef>* rec = lookup(animation_name);
  if (!rec) {
    find_or_report(animation_name);
    return std::nullopt;
  }
  int n = static_cast<int>((*rec)->sequence().size());
  // With fps at 30, 60 frames give a duration of 2.
  return std::make_pair(n / fps, n);
}

}  // namespace zframe
