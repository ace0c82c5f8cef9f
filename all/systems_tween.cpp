/*
 * Moves sprite fields along key frames by writing them in place through the sprite's reflection
 * table. Inserting an entity fixes its computed keys and its random start. Each tick then walks
 * the entities, and run_prop turns the clock into a value that apply writes into each target
 * sprite. Properties run in list order on the same sprite, so a multiplying one works on what the
 * earlier ones left. The played-out results are gathered per entity and decide whether it is
 * removed or its tween is disabled.
 */
#include "all/systems_tween.h"

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "all/components/render.h"
#include "all/entity_db.h"
#include "all/systems.h"
#include "all/utils.h"
#include "lib/zframe/battle_time.h"

namespace tween {

double curve(double s, std::optional<std::string_view> name) {
  if (!name) return s;
  if (*name == "step") return 0;
  if (*name == "quad") return s * s;
  if (*name == "sine") return 0.5 * (1 - std::cos(std::numbers::pi * s));
  return s;
}

// From 10 to 20 at s = 0.5, "quad" gives 12.5, while "step" stays at 10 until run_prop lands on
// the next key.
TweenValue lerp(const TweenValue& a, const TweenValue& b, double s,
                std::optional<std::string_view> name) {
  if (a.is_number() && b.is_number()) {
    return TweenValue(a.number() + (b.number() - a.number()) * curve(s, name));
  }
  if (a.is_point() && b.is_point()) {
    const double c = curve(s, name);
    const Point pa = a.point(), pb = b.point();
    return TweenValue(Point{pa.x + (pb.x - pa.x) * c, pa.y + (pb.y - pa.y) * c});
  }
  return a;
}

}  // namespace tween

namespace {

// A field that a tween cannot write is reported once per field name.
void report_once(const std::string& field, const std::string& why) {
  // Kept for the whole run and keyed by field alone: a second, different reason for the same field
  // is not logged.
  static std::set<std::string> reported;
  if (reported.insert(field).second) {
    systems_log().error("tween cannot animate sprite field %s: %s", field, why);
  }
}

// A number scales both axes. Callers turn booleans away first, since the last line reads v as a
// number.
Point times(Point p, const TweenValue& v) {
  if (v.is_point()) return Point{p.x * v.point().x, p.y * v.point().y};
  return p * v.number();
}

// The sprite field of a name, remembered for the few names tweens use (alpha, scale, r,
// offset...): every prop of every tween writes one every tick.
const refl::FieldDesc* sprite_field(const std::string& name) {
  struct Known {
    std::string name;
    const refl::FieldDesc* field;
  };
  // A name that is not found is remembered too, as null, so it is searched for only once while
  // there is room.
  static std::vector<Known> known;
  for (const Known& k : known) {
    if (k.name == name) return k.field;
  }
  const refl::FieldDesc* f = Sprite::reflection().find(name);
  constexpr size_t KEPT = 16;
  if (known.size() < KEPT) known.push_back(Known{name, f});
  return f;
}

// Writes (or multiplies in) the value into the sprite field named `name`.
void apply(Sprite& s, const std::string& name, const TweenValue& v, bool multiply) {
  const refl::FieldDesc* f = sprite_field(name);
  if (!f) return report_once(name, "no such field");
  const refl::Cursor c = f->at(&s);
  if (double* d = c.as<double>()) {
    if (v.is_bool()) return report_once(name, "a boolean for a number");
    // A point written to a plain number field gives its x; y is dropped.
    const double x = v.is_point() ? v.point().x : v.number();
    *d = multiply ? *d * x : x;
    return;
  }
  if (bool* b = c.as<bool>()) {
    if (!v.is_bool()) return report_once(name, "a number for a boolean");
    *b = multiply ? (v.boolean() && *b) : v.boolean();
    return;
  }
  if (Point* p = c.as<Point>()) {
    if (v.is_bool()) return report_once(name, "a boolean for a point");
    if (multiply) {
      *p = times(*p, v);
    } else {
      *p = v.is_point() ? v.point() : Point{v.number(), v.number()};
    }
    return;
  }
  if (auto* op = c.as<std::optional<Point>>()) {
    if (v.is_bool()) return report_once(name, "a boolean for a point");
    // An unset scale is 1 on both axes.
    const Point base = op->value_or(Point{1, 1});
    if (multiply) {
      *op = times(base, v);
    } else {
      *op = v.is_point() ? v.point() : Point{v.number(), v.number()};
    }
    return;
  }
  if (auto* od = c.as<std::optional<double>>()) {
    if (!v.is_number()) return report_once(name, "not a number");
    if (multiply) {
      // An unset number has no base to multiply and stays unset, unlike the unset point above.
      if (*od) **od *= v.number();
    } else {
      *od = v.number();
    }
    return;
  }
  if (int* i = c.as<int>()) {
    if (!v.is_number()) return report_once(name, "not a number");
    *i = static_cast<int>(multiply ? *i * v.number() : v.number());
    return;
  }
  report_once(name, std::string("a field of kind ") + c.ops->name);
}

bool tween_insert(const EntityPtr& e, Store* store) {
  if (!e->tween) return true;
  Tween& tw = *e->tween;
  for (TweenProp& p : tw.props) {
    for (TweenKey& k : p.keys) {
      // Results overwrite the key's time, and run_prop takes the first and last keys as the span,
      // so computed times must still ascend.
      if (k.time_fn) k.time = k.time_fn(e.get(), store);
      if (k.value_fn) k.value = k.value_fn(e.get(), store);
    }
  }
  // The start lies just before 0 on the battle clock, not near the insertion, which puts looping
  // tweens of equal templates out of phase.
  if (tw.random_ts) tw.ts = utils::frandom(-*tw.random_ts, 0);
  return true;
}

// Applies one property to one sprite; true when the property has played out.
bool run_prop(Sprite& s, const TweenProp& t, const Tween& tw, double now) {
  // Must not be empty; tween_update skips properties without keys before calling.
  const auto& keys = t.keys;
  const double start = keys.front().time;
  const double end = keys.back().time;
  const double duration = end - start;
  // The most specific start wins: the property's, then the tween's, then the sprite's.
  double time = now - (t.ts ? *t.ts : tw.ts ? *tw.ts : s.ts);
  if (t.time_offset) time += *t.time_offset;
  // A looping property needs keys spanning a positive time; one that does not holds still.
  if (t.loop && duration > 0) time = time - std::floor(time / duration) * duration;
  const bool reversed = tw.reverse && !t.ignore_reverse;
  // Plays the keys backwards: with keys from 0 to 2, a clock of 0.5 reads 1.5.
  if (reversed) time = duration - time;
  time = std::clamp(time, start, end);
  // An end key met within the clock's rounding counts as met, so a tween lasts its keys' span.
  if (zframe::time_reached(time, end)) time = end;
  // The same rounding at the start lets a reversed property land on key 0, which is its end.
  if (!zframe::time_exceeded(time, start)) time = start;

  // ka is the last key at or before the time, kb the first at or after it. With keys 0, 1, 2, time
  // 1.5 gives keys 1 and 2; time 1 gives key 1 twice, so nothing is interpolated and the division
  // below never sees equal times.
  size_t ka = 0, kb = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].time <= time) ka = i;
    if (keys[i].time >= time) {
      kb = i;
      break;
    }
  }
  TweenValue value;
  if (ka == kb) {
    value = keys[ka].value;
  } else {
    const TweenKey& a = keys[ka];
    const TweenKey& b = keys[kb];
    // A key's own curve governs the stretch that begins at it; the property's is the fallback.
    const std::optional<std::string>& interp = a.interp ? a.interp : t.interp;
    value = tween::lerp(a.value, b.value, (time - a.time) / (b.time - a.time),
                        interp ? std::optional<std::string_view>(*interp) : std::nullopt);
  }
  apply(s, t.name, value, t.multiply);

  // A loop has no end, so it must not hold back the finish of the other properties.
  if (t.loop) return true;
  return reversed ? kb == 0 : ka == keys.size() - 1;
}

void tween_update(double, double ts, Store* store) {
  // The slots tested directly: the walk passes over every entity every tick.
  for (const auto& [id, e] : entity_list(store)) {
    if (!e->tween || !e->render) continue;
    Tween& tw = *e->tween;
    if (tw.disabled) continue;
    auto& sprites = e->render->sprites;
    // Stays true when nothing ran, so disabled properties and sprite ids out of range do not delay
    // the finish.
    bool finished = true;
    for (const TweenProp& t : tw.props) {
      if (t.disabled || t.keys.empty()) continue;
      for (int sid : t.sprite_id) {
        if (sid < 1 || sid > static_cast<int>(sprites.size())) continue;
        if (!run_prop(sprites[static_cast<size_t>(sid - 1)], t, tw, ts)) finished = false;
      }
    }
    if (finished) {
      if (tw.remove) simulation.queue_remove_entity(e);
      // The final values were written above in this same tick, so the sprites keep them once the
      // tween stops.
      if (tw.run_once) tw.disabled = true;
    }
  }
}

}  // namespace

System tween_system() {
  System s;
  s.name = "tween";
  s.on_insert = tween_insert;
  s.on_update = tween_update;
  return s;
}
