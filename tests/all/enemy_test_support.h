// The set-up the enemy tests share on the test road: an animation table of the test's own with
// placeholder frames for every animation in it, plain sounds for the ids the templates name,
// and helpers that put an entity on the road, let a soldier block an enemy and read the blows
// queued for a target.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "all/sound_db.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/battle_test_support.h"

namespace enemy_road_test {

using battle_test::Battle;

class EnemyRoadTest : public battle_test::RoadTest {
 protected:
  // A row of the animation table: frames 1 .. `frames` of `prefix`.
  struct Animation {
    const char* name;
    const char* prefix;
    int frames;
  };
  // A fresh animation table of these rows, and placeholder frames of every prefix up to the
  // longest row, so that the render system finds each frame.
  static void load_animations(std::initializer_list<Animation> rows) {
    zframe::animation_db.reset();
    zcore::Value table = zcore::Value::table();
    std::set<std::string> prefixes;
    int longest = 0;
    for (const Animation& a : rows) {
      table.set(a.name, battle_test::animation(a.prefix, a.frames));
      prefixes.insert(a.prefix);
      longest = std::max(longest, a.frames);
    }
    zframe::animation_db.load_table(zcore::Value::map({{"animations", table}}));
    battle_test::placeholder_frames({prefixes.begin(), prefixes.end()}, longest);
  }
  // The sound ids the templates name, each a plain sound.
  static void define_sounds(std::initializer_list<const char*> ids) {
    for (const char* id : ids) sound_db.sounds[id] = sound::SoundDefinition{};
  }

  // An entity of the template, inserted, after one tick.
  static EntityPtr add(Battle& b, const std::string& tpl, const std::string& text = "{}") {
    EntityPtr e = battle_test::make(tpl, battle_test::with_flags(text));
    b.insert(e);
    b.ticks(1);
    return e;
  }
  // The soldier blocks the enemy from where it stands.
  static void block(Entity& enemy, Entity& soldier) {
    enemy.enemy->blockers = {soldier.id};
    soldier.soldier->target_id = enemy.id;
  }
  // The damage records queued this tick for the target, in order, and their values.
  static std::vector<EntityPtr> damage_to(const Battle& b, const Entity& target) {
    std::vector<EntityPtr> out;
    for (const EntityPtr& d : b.store->damage_queue) {
      if (d->damage && d->damage->target_id == target.id) out.push_back(d);
    }
    return out;
  }
  static std::vector<double> damage_values_to(const Battle& b, const Entity& target) {
    std::vector<double> out;
    for (const EntityPtr& d : damage_to(b, target)) out.push_back(d->damage->value);
    return out;
  }
};

}  // namespace enemy_road_test
