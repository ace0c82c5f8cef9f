// The bullet scripts' tests share this: a road test at both tick lengths, with the damage
// record, plain effects, a trail, the stun modifier and creeps registered, bullets bound to a
// script by name, and runs that collect the damage queued per target.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/bullet_options.h"
#include "all/script_utils.h"
#include "all/sound_db.h"
#include "constants.h"
#include "tests/all/battle_test_support.h"

namespace bullets_test {

using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

class BulletTest : public battle_test::RoadTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    register_template("damage", "{damage = {}}");
    for (const char* fx : {"fx_hit", "fx_water", "fx_air", "fx_miss", "fx_start", "decal_crater",
                           "payload", "pop_boom"}) {
      register_template(fx, "{pos = v(0, 0), render = {sprites = {{animated = false}}}}");
    }
    register_template("trail", "{pos = v(0, 0), particle_system = {}}");
    register_template("mod_shock_and_awe", "{modifier = {duration = 2}}");
    register_template("mod_test", "{modifier = {}}");
    register_template("creep", with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 100},
      unit = {hit_offset = v(0, 10)}, enemy = {}, vis = {flags = F_ENEMY}, motion = {}
    })"));
    register_template("guard", with_flags(R"({
      pos = v(0, 0), health = {hp_max = 100}, unit = {}, soldier = {}, vis = {flags = F_FRIEND}
    })"));
    for (const char* s : {"boom", "splash", "zip", "glow", "miss", "die"}) {
      sound_db.sounds[s] = sound::SoundDefinition{};
    }
  }

  double tick() const { return GetParam(); }
  int ticks_for(double seconds) const { return static_cast<int>(std::ceil(seconds / tick())); }

  // A bullet template bound to the script's hooks by their registered names.
  static void bullet(const std::string& name, const std::string& script, const std::string& text,
                     bool with_insert = true) {
    register_template(name, with_flags(text));
    EntityPtr t = entity_db.get_template(name);
    if (!t->main_script) entity_db.add_comps(t, {"main_script"});
    if (with_insert) {
      t->main_script->insert = ScriptInsertFn::find("scripts." + script + ".insert");
      ASSERT_TRUE(t->main_script->insert) << script;
    }
    t->main_script->update = ScriptUpdateFn::find("scripts." + script + ".update");
    ASSERT_TRUE(t->main_script->update) << script;
  }

  // A creep standing at the point (on the road's node nearest to its x).
  static EntityPtr creep(Battle& b, Point at, const std::string& extra = "{}") {
    EntityPtr e = make("creep", with_flags(extra));
    e->nav_path->ni = std::max(1, static_cast<int>(std::lround(at.x / 10)) + 1);
    *e->pos = at;
    b.insert(e);
    return e;
  }
  static EntityPtr guard(Battle& b, Point at, const std::string& extra = "{}") {
    return battle_test::insert_at(b, "guard", at, extra);
  }
  // A bullet from `from` to `to`, queued.
  static EntityPtr launch(Battle& b, const std::string& tpl, Point from, Point to,
                          const std::string& extra = "{}") {
    EntityPtr e = make(tpl, with_flags(extra));
    *e->pos = from;
    e->bullet->from = from;
    e->bullet->to = to;
    b.insert(e);
    return e;
  }
  // Runs ticks until the bullet has left the store (at most `max` ticks); gives the ticks run.
  static int until_gone(Battle& b, const EntityPtr& e, int max = 600) {
    int n = 0;
    do {
      b.ticks(1);
      ++n;
    } while (b.has(e) && n < max);
    return n;
  }
  // The damage queued so far, by target id (values in queue order).
  static std::map<int, std::vector<double>> damage_by_target(const Battle& b) {
    std::map<int, std::vector<double>> out;
    for (const EntityPtr& d : b.store->damage_queue) {
      out[d->damage->target_id.value_or(0)].push_back(d->damage->value);
    }
    return out;
  }
  static std::vector<std::string> sounds() { return battle_test::queued_sounds(); }
};

inline double dist(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace bullets_test
