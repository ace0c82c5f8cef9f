/*
 * Checks the component registry, the records it gives to entities, and the reflection layer that
 * reads and writes those records by text path. Each fixture loads an entity database with no
 * modules, so entities hold only registered defaults and what a test writes. Components live
 * either in fixed slots of the entity or in its open set, and the tests require both kinds to
 * behave alike through names, paths, copies and dumps. Paths count list entries from 1, while the
 * C++ checks beside them count from 0. The last test covers the value that holds one entry per
 * difficulty level.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/fire_rain.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Value;

class ComponentsTest : public ::testing::Test {
 protected:
  // An empty module list still registers the component defaults, which is all these tests need.
  void SetUp() override { E.load(std::vector<EntityDb::Module>{}); }
  // The value at `path` of a fresh entity holding the component `comp`.
  Value at(const std::string& comp, const std::string& path) {
    // A new entity for each call keeps one case from seeing what another left behind.
    Entity e;
    EXPECT_TRUE(E.add_comps(&e, {comp}));
    std::string err;
    auto v = refl::get(refl::cursor(&e), path, &err);
    // Some cases expect nil as the default. This check tells a field that is nil from a path that
    // could not be read, since both end as an empty Value below.
    EXPECT_TRUE(v.has_value()) << path << ": " << err;
    return v ? *v : Value();
  }
  EntityDb E;
};

// The registry is the list: every kind it holds answers by its one name, the entity database's
// component table holds exactly its kinds, and each carried kind can be given to an entity by
// name, copied with it as a record of its own and taken away again; an element record cannot.
TEST_F(ComponentsTest, EveryRegisteredComponentIsReachableByItsName) {
  // The loop also offers element records to add_comps, which refuses them; the errors of the
  // entity database are allowed for that reason.
  test_log::FixtureGap gap({"entity_db.ERROR"});
  std::set<std::string, std::less<>> names;
  for (const ComponentKind& k : component_kinds()) {
    const std::string name(k.name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "registered twice";
    // Compares addresses, not contents: the lookup must give back this very registry entry, even
    // where two kinds share one struct type.
    const ComponentKind* found = find_component_kind(name);
    // A variant shares its struct, not its name.
    EXPECT_EQ(found, &k);
    ASSERT_EQ(E.components.count(name), 1u);
    EXPECT_EQ(E.components.find(name)->second.kind, &k);
    ASSERT_TRUE(k.make && k.copy && k.ops);
    Entity e;
    const bool added = E.add_comps(&e, {k.name});
    // An element record, such as an attack or a sprite in a list, is registered but cannot sit on
    // an entity itself, so adding it must fail.
    EXPECT_EQ(added, k.carried());
    if (!k.carried()) continue;
    ASSERT_TRUE(k.has(e));
    // Copying an entity must copy its records deeply. With a shared record, a change to one entity
    // would show in the other.
    Entity copy = e;
    EXPECT_TRUE(k.has(copy));
    EXPECT_NE(k.record_in(copy), k.record_in(e)) << "the copy shares the record";
    // Clearing the original after the copy proves that the two have separate lifetimes as well as
    // separate addresses.
    k.clear(e);
    EXPECT_FALSE(k.has(e));
    EXPECT_TRUE(k.has(copy));
  }
  // The loop above showed that each registered name is in the database. This is the other
  // direction, so the two sets are equal.
  for (const auto& [name, record] : E.components) EXPECT_EQ(names.count(name), 1u) << name;
  // Some of the family's set components are among them, after the fixed slots.
  EXPECT_TRUE(names.count("pos") && names.count("fire_rain") && names.count("range_circle"));
}

TEST_F(ComponentsTest, DefaultsOfTheComponents) {
  struct Case {
    const char* comp;
    const char* path;
    Value want;
  };
  // Each row names a component, a path and the value a fresh record must hold there. Value()
  // stands for a field that is unset, not for zero. Times written as a count over FPS are frames
  // turned into seconds, so 15 / FPS lasts 15 frames. The gravity of a bullet, -1 / ((1 / FPS) *
  // (1 / FPS)), is minus FPS squared: one unit per frame per frame, expressed per second.
  const Case cases[] = {
      {"pos", "pos.x", 0},
      {"health", "health.hp_max", 10},
      {"health", "health.hp", Value()},
      {"health", "health.dead_lifetime", 2},
      {"health", "health.damage_factor", 1},
      {"health", "health.immune_to", 0},
      {"health_bar", "health_bar.offset.y", 35},
      {"health_bar", "health_bar.type", HEALTH_BAR_SIZE_SMALL},
      {"health_bar", "health_bar.z", Z_OBJECTS},
      {"regen", "regen.last_hit_standoff_time", 2},
      {"damage", "damage.damage_type", DAMAGE_TRUE},
      {"motion", "motion.arrived", true},
      {"force_motion", "force_motion.fr", 0.1},
      {"force_motion", "force_motion.a_step", 10},
      {"force_motion", "force_motion.max_v", Value()},
      {"nav_path", "nav_path.dir", 1},
      {"nav_rally", "nav_rally.requires_node_nearby", true},
      {"nav_rally", "nav_rally.immune_to", DAMAGE_ALL_TYPES & ~DAMAGE_POISON},
      {"nav_rally", "nav_rally.new", false},
      {"nav_grid", "nav_grid.valid_terrains", TERRAIN_LAND | TERRAIN_ICE},
      {"tween", "tween.props[1].name", "alpha"},
      {"tween", "tween.props[1].sprite_id[1]", 1},
      {"tween", "tween.remove", true},
      {"timed", "timed.runs", 1},
      {"delayed_play", "delayed_play.max_delay", 5},
      {"delayed_play", "delayed_play.idle_animation", "idle"},
      {"click_play", "click_play.click_animation", "clicked"},
      {"render", "render.sprites[1].name", "idle"},
      {"render", "render.sprites[1].animated", true},
      {"render", "render.sprites[1].loop", true},
      {"render", "render.sprites[1].anchor.x", 0.5},
      {"render", "render.sprites[1].anchor.y", 0.5},
      {"render", "render.sprites[1].alpha", 255},
      {"render", "render.sprites[1].z", Z_OBJECTS},
      {"render", "render.sprites[1].runs", 0},
      {"texts", "texts.list[1].font", "Comic Book Italic-13"},
      {"texts", "texts.list[1].color[2]", 217},
      {"particle_system", "particle_system.particle_lifetime[1]", 0.9},
      {"particle_system", "particle_system.z", Z_BULLET_PARTICLES},
      {"main_script", "main_script.runs", 1},
      {"main_script", "main_script.update", Value()},
      {"user_power", "user_power.level", 1},
      {"water", "water.vis_bans", F_BLOCK | F_SKELETON},
      {"water", "water.angles_flip_vertical.walk", true},
      {"cliff", "cliff.fall_accel", 300},
      {"cliff", "cliff.vis_bans", F_BLOCK | F_SKELETON | F_LAVA | F_DRILL},
      {"ui", "ui.click_rect.pos.x", -10},
      {"ui", "ui.click_rect.size.y", 20},
      {"unit", "unit.blood_color", "red"},
      {"unit", "unit.explode_fx", "fx_unit_explode"},
      {"unit", "unit.disintegrate_fx", "fx_enemy_desintegrate"},
      {"tower", "tower.refund_factor", 0.6},
      {"tower", "tower.range_offset.y", 12},
      {"tower", "tower.long_idle_pos.x", REF_W},
      {"enemy", "enemy.melee_slot.x", 38},
      {"enemy", "enemy.lives_cost", 1},
      {"enemy", "enemy.remove_at_goal_line", true},
      {"reinforcement", "reinforcement.duration", 21},
      {"barrack", "barrack.door_hold_time", 15 / FPS},
      {"barrack", "barrack.rally_radius", 25},
      {"hero", "hero.tombstone_decal", "decal_hero_tombstone"},
      {"melee", "melee.attacks[1].type", "melee"},
      {"melee", "melee.attacks[1].pop[2]", "pop_pow"},
      {"melee", "melee.attacks[1].pop_chance", 0.1},
      {"melee", "melee.attacks[1].dodge_time", 4 / FPS},
      {"melee", "melee.attacks[1].damage_type", DAMAGE_PHYSICAL},
      {"melee", "melee.order[1]", 1},
      {"melee", "melee.arrived_slot_animation", "idle"},
      {"ranged", "ranged.attacks[1].type", "bullet"},
      {"ranged", "ranged.attacks[1].vis_flags", F_RANGED},
      {"ranged", "ranged.attacks[1].max_track_distance", REF_H / 6},
      {"ranged", "ranged.attacks[1].level", 1},
      {"revive", "revive.disabled", true},
      {"death_spawns", "death_spawns.quantity", 1},
      {"idle_flip", "idle_flip.chance", 0.4},
      {"spawner", "spawner.allowed_subpaths[3]", 3},
      {"graveyard", "graveyard.dead_time", 0.5},
      {"modifier", "modifier.replaces_lower", true},
      {"modifier", "modifier.resets_same", true},
      {"modifier", "modifier.level", 1},
      {"dps", "dps.kill", true},
      {"slow", "slow.factor", 0.5},
      {"fast", "fast.factor", 1},
      {"bullet", "bullet.g", -1 / ((1 / FPS) * (1 / FPS))},
      {"bullet", "bullet.max_track_distance", 64},
      {"aura", "aura.cycle_time", 0.5},
      {"aura", "aura.use_mod_offset", true},
      {"selfdestruct", "selfdestruct.vis_flags", F_RANGED},
      {"tunnel", "tunnel.speed_factor", 2},
      {"count_group", "count_group.type", "concurrent"},
      {"teleport", "teleport.animations[2]", "teleport_in"},
      {"transfer", "transfer.extra_speed", 90},
      {"taunts", "taunts.delay_max", 20},
      {"editor", "editor.game_mode", 0},
      {"editor_script", "editor_script.runs", 1},
  };
  for (const Case& c : cases) {
    // Going through the path reader tests two things at once: the default itself and the name
    // under which data files and scripts can reach it.
    Value got = at(c.comp, c.path);
    EXPECT_TRUE(zcore::deep_equal(got, c.want))
        << c.path << ": got " << got.describe() << ", want " << c.want.describe();
  }
}

TEST_F(ComponentsTest, AttackRecordsOfEachKind) {
  struct Case {
    const char* name;
    const char* type;
    // The option separates an attack with no animation from one whose animation has an empty name.
    std::optional<std::string> animation;
    uint32_t vis_flags, vis_bans;
  };
  const Case cases[] = {
      {"melee_attack", "melee", "attack", 0, 0},
      {"spell_attack", "spell", "cast", 0, 0},
      {"bullet_attack", "bullet", "shoot", F_RANGED, 0},
      {"area_attack", "area", "attack", F_RANGED, F_FLYING},
      {"aura_attack", "aura", std::nullopt, 0, 0},
      {"mod_attack", "mod", std::nullopt, 0, 0},
      {"spawn_attack", "spawn", std::nullopt, 0, 0},
      {"custom_attack", "custom", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    // The attack kinds are element records: they are cloned by name and put into a list, not added
    // to an entity.
    auto a = E.clone_c<Attack>(c.name);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->type, c.type);
    EXPECT_EQ(a->animation, c.animation) << c.name;
    EXPECT_EQ(a->vis_flags, c.vis_flags) << c.name;
    EXPECT_EQ(a->vis_bans, c.vis_bans) << c.name;
    // No kind starts with a time stamp already set.
    EXPECT_EQ(a->ts, 0);
  }
  auto area = E.clone_c<Attack>("area_attack");
  EXPECT_EQ(area->damage_flags, F_AREA);
  EXPECT_EQ(area->damage_type, DAMAGE_EXPLOSION);
  // An unset chance is distinct from a chance of 0.
  EXPECT_FALSE(E.clone_c<Attack>("aura_attack")->chance.has_value());
  // Attack lists may mix kinds.
  Entity e;
  E.add_comps(&e, {"melee"});
  // The default melee component already holds one attack, so the pushed record becomes attacks[2]
  // in a path and index 1 in C++. The list stores Attack records by value, and their `type` text
  // tells the kinds apart.
  e.melee->attacks.push_back(*E.clone_c<Attack>("area_attack"));
  EXPECT_EQ(refl::get(refl::cursor(&e), "melee.attacks[2].type")->as_string(), "area");
}

TEST_F(ComponentsTest, VariantsShareTheStructWithOtherDefaults) {
  const ComponentKind* slow = find_component_kind("slow");
  const ComponentKind* fast = find_component_kind("fast");
  ASSERT_TRUE(slow && fast);
  // The same type behind two kinds means that the name, not the struct, decides which defaults and
  // which slot are used.
  EXPECT_EQ(slow->type, fast->type);
  EXPECT_EQ(find_component_kind("main_script")->type, find_component_kind("editor_script")->type);
  EXPECT_EQ(find_component_kind("timed_attacks")->type, find_component_kind("auras")->type);
  Entity e;
  // Adding one variant must not fill the slot of the other: timed_attacks and auras share a
  // struct, yet only the first is present afterwards.
  E.add_comps(&e, {"slow", "fast", "timed_attacks"});
  EXPECT_EQ(e.slow->factor, 0.5);
  EXPECT_EQ(e.fast->factor, 1);
  EXPECT_TRUE(e.timed_attacks);
  EXPECT_FALSE(e.auras);
  EXPECT_TRUE(has_component(e, "timed_attacks"));
  EXPECT_FALSE(has_component(e, "auras"));
  // A name that the entity does not hold answers false instead of failing.
  EXPECT_FALSE(has_component(e, "sprite"));
}

// ---- components of the entity's set ------------------------------------------------------------

// A component of a game module's own, declared and registered the way a module does it.
#define TEST_BEACON_FIELDS(F)            \
  F(double, range, 10)                   \
  F(std::vector<std::string>, listeners) \
  F(std::optional<Point>, aim)
// The field list above is expanded twice, once to declare the members and once to describe them
// for reflection, so the two cannot drift apart. A third argument is the default; without it the
// member starts as its type does, here an empty list and an unset option.
struct TestBeacon {
  TEST_BEACON_FIELDS(VH_MEMBER)
  VH_REFLECTED(TestBeacon)
};
VH_REFLECT(TestBeacon, TEST_BEACON_FIELDS)

struct OtherRecord {
  VH_REFLECTED(OtherRecord)
};
// Stays unregistered throughout. The tests need a type that add<> must reject and whose
// registration under a taken name must fail.
VH_REFLECT_EMPTY(OtherRecord)

// Its field has the name of one that the shop items answer to at the root.
#define RIVAL_REWARD_FIELDS(F) F(double, reward, 0)
struct RivalReward {
  RIVAL_REWARD_FIELDS(VH_MEMBER)
  VH_REFLECTED(RivalReward)
};
// Registration is attempted only with root names on, where `reward` clashes; without that option
// the field would be reached only under the component's own name.
VH_REFLECT(RivalReward, RIVAL_REWARD_FIELDS)

// What a game module's registration function does, before the database loads.
void register_test_module_components() {
  // Runs again for each test of the fixture. This works because registering the same type under
  // the same name gives back the existing kind.
  ASSERT_TRUE(register_component<TestBeacon>("test_beacon"));
}

// Adds a component from outside the built-in list, then gives each test a template, `tpl`, that
// carries it next to a fixed-slot component, `pos`.
class ComponentSetTest : public ComponentsTest {
 protected:
  void SetUp() override {
    // Registration has to precede the base SetUp: loading the database is what creates the
    // defaults for the components known at that moment.
    register_test_module_components();
    ComponentsTest::SetUp();
    tpl = E.register_t("beacon_tower");
    ASSERT_TRUE(E.add_comps(tpl, {"pos", "test_beacon"}));
  }
  EntityPtr tpl;
};

TEST_F(ComponentSetTest, AModuleComponentIsAbsentUntilAddedByNameOrType) {
  const ComponentKind* k = find_component_kind("test_beacon");
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->carried());
  // A set id of 0 or more marks a component kept in the entity's open set.
  EXPECT_GE(k->set_id, 0);
  EXPECT_EQ(E.components.count("test_beacon"), 1u) << "load registers its defaults";

  Entity plain;
  EXPECT_EQ(plain.get<TestBeacon>(), nullptr);
  EXPECT_FALSE(has_component(plain, "test_beacon"));
  // Reading an absent component as a whole succeeds and gives nil. Asking for a field inside it is
  // an error, as is writing a table to it, because neither creates the component.
  EXPECT_TRUE(refl::get(refl::cursor(&plain), "test_beacon")->is_nil());
  std::string err;
  EXPECT_FALSE(refl::get(refl::cursor(&plain), "test_beacon.range", &err));
  EXPECT_FALSE(refl::set(refl::cursor(&plain), "test_beacon", Value::map({{"range", 1}}), &err));
  EXPECT_NE(err.find("absent"), std::string::npos) << err;
  // Only the template counts: `plain` is a local entity that was never entered in the database.
  EXPECT_TRUE(EntityDb::filter(E.entities, {"test_beacon"}).size() == 1u);

  ASSERT_TRUE(tpl->get<TestBeacon>());
  EXPECT_EQ(tpl->get<TestBeacon>()->range, 10);
  EXPECT_TRUE(has_component(*tpl, "test_beacon"));

  // Typed: add gives fresh defaults, ensure keeps what is there, remove drops it.
  plain.add<TestBeacon>().range = 3;
  // The range of 3 survives ensure, whereas the second add below throws the record away and starts
  // again at 10.
  EXPECT_EQ(plain.ensure<TestBeacon>().range, 3);
  plain.add<TestBeacon>();
  EXPECT_EQ(plain.get<TestBeacon>()->range, 10);
  plain.remove<TestBeacon>();
  EXPECT_FALSE(plain.has<TestBeacon>());
  // The type alone cannot be stored without a registered kind, so this is a thrown logic error and
  // not a null result.
  EXPECT_THROW(plain.add<OtherRecord>(), std::logic_error) << "never registered";
}

TEST_F(ComponentSetTest, TemplateCopiesHoldTheirOwnRecord) {
  tpl->get<TestBeacon>()->listeners = {"a"};
  // Covers two copying steps in a row: template to template, then template to live entity. Each
  // must produce a record of its own with the list contents carried over.
  EntityPtr copy = E.register_t("beacon_tower_2", "beacon_tower");
  EntityPtr made = E.create_entity("beacon_tower_2");
  ASSERT_TRUE(copy && made);
  for (const EntityPtr& e : {copy, made}) {
    ASSERT_TRUE(e->get<TestBeacon>());
    EXPECT_NE(e->get<TestBeacon>(), tpl->get<TestBeacon>());
    EXPECT_EQ(e->get<TestBeacon>()->listeners, std::vector<std::string>{"a"});
  }
  // Writes to the last copy only. Lists still of length 1 in the other two prove that the vector
  // was not shared either.
  made->get<TestBeacon>()->listeners.push_back("b");
  EXPECT_EQ(copy->get<TestBeacon>()->listeners.size(), 1u);
  EXPECT_EQ(tpl->get<TestBeacon>()->listeners.size(), 1u);
  // Fresh defaults by name replace the record.
  E.add_comps(made, {"test_beacon"});
  // Adding by name replaces a record that is already there; the inherited "a" and the pushed "b"
  // are both gone.
  EXPECT_TRUE(made->get<TestBeacon>()->listeners.empty());
}

TEST_F(ComponentSetTest, PathsDumpsAndWholeRecordWritesReachIt) {
  Entity& e = *tpl;
  const refl::Cursor root = refl::cursor(&e);
  std::string err;
  // The same set call serves a number and a list; the types come from the record's reflected
  // fields.
  ASSERT_TRUE(refl::set(root, "test_beacon.range", Value(25), &err)) << err;
  ASSERT_TRUE(refl::set(root, "test_beacon.listeners", Value::list({"x", "y"}), &err)) << err;
  EXPECT_EQ(e.get<TestBeacon>()->range, 25);
  EXPECT_EQ(*refl::get(root, "test_beacon.listeners[2]"), Value("y"));
  // An unset option inside a present component reads as nil without an error, unlike a field of an
  // absent component.
  EXPECT_TRUE(refl::get(root, "test_beacon.aim")->is_nil());

  // The whole entity's dump lists it under its name; writing a table writes it like a slot.
  Value dump = refl::ops_of<Entity>()->get(&e);
  EXPECT_EQ(dump.at({"test_beacon", "range"}), Value(25));
  auto names = refl::ops_of<Entity>()->names(&e);
  // The names of an entity include its set components as well as its slots, so code that walks the
  // names finds both.
  EXPECT_NE(std::find(names.begin(), names.end(), "test_beacon"), names.end());
  // One table may write several components at once, whether they live in the set or in a slot.
  ASSERT_TRUE(root.ops->set(
      &e,
      Value::map({{"test_beacon", Value::map({{"range", 7}})}, {"pos", Value::map({{"x", 2}})}}),
      &err))
      << err;
  EXPECT_EQ(e.get<TestBeacon>()->range, 7);
  EXPECT_EQ(e.pos->x, 2);
  // A fault deep in the table must name the component it belongs to, or the message would not tell
  // where `nope` was written.
  EXPECT_FALSE(root.ops->set(&e, Value::map({{"test_beacon", Value::map({{"nope", 1}})}}), &err));
  EXPECT_NE(err.find("test_beacon"), std::string::npos) << err;

  // Writing nil removes it, as for a slot.
  ASSERT_TRUE(refl::set(root, "test_beacon", Value(), &err));
  EXPECT_FALSE(e.has<TestBeacon>());
  EXPECT_FALSE(has_component(e, "test_beacon"));
  // A copy taken after the removal must not bring the component back.
  Entity copy = e;
  EXPECT_FALSE(copy.has<TestBeacon>());
}

TEST_F(ComponentSetTest, RegistrationRefusesTakenNames) {
  test_log::ExpectErrors expected({"entity_db.ERROR"});
  // Same name and same type: the call returns the existing kind, so a module may run its
  // registration more than once.
  EXPECT_EQ(register_component<TestBeacon>("test_beacon"), find_component_kind("test_beacon"))
      << "registering again is harmless";
  // Each name is already taken in a different way, and each refusal must give null instead of
  // replacing the owner. Paths start at these names, so a second owner would make a path
  // ambiguous.
  struct Case {
    const char* name;
    ComponentOptions opt;
  } cases[] = {
      {"test_beacon", {}},     // another type under a taken name (below)
      {"pos", {}},             // a fixed slot
      {"cooldown", {}},        // a free field of Entity
      {"fireball_count", {}},  // a root name of the fire rain
  };
  for (const Case& c : cases) {
    EXPECT_EQ(register_component<OtherRecord>(c.name, c.opt), nullptr) << c.name;
  }
  // Fields answering at the root must not take a name another component answers to there.
  EXPECT_EQ(register_component<RivalReward>("rival_reward", {.root_names = true}), nullptr);
  // A refused registration leaves nothing behind, not even the free name.
  EXPECT_EQ(find_component_kind("rival_reward"), nullptr);
  const auto& msgs = zcore::log::last_log_msgs();
  ASSERT_FALSE(msgs.empty());
  // The newest message stands first, so this is the refusal just made and not one from the loop
  // above. It names both the component and the field that clashes.
  EXPECT_NE(msgs.front().find("rival_reward cannot answer to reward"), std::string::npos)
      << msgs.front();
}

// The family's set components took over free fields: their old paths still reach them.
TEST_F(ComponentsTest, OldFreeFieldPathsReachTheFamilyComponents) {
  Entity e;
  const refl::Cursor root = refl::cursor(&e);
  std::string err;
  // The root name is known even when no component is there to answer, so the read gives nil. The
  // write has no record to go into and is refused.
  EXPECT_TRUE(refl::get(root, "fireball_count", &err)->is_nil()) << "absent: nil, as before";
  EXPECT_FALSE(refl::set(root, "fireball_count", Value(5), &err));
  EXPECT_NE(err.find("absent"), std::string::npos) << err;

  // Both components are needed for their root names to work together on one entity without getting
  // in each other's way.
  ASSERT_TRUE(E.add_comps(&e, {"fire_rain", "shop_item"}));
  ASSERT_TRUE(refl::set(root, "fireball_count", Value(5), &err)) << err;
  ASSERT_TRUE(refl::set(root, "plane_dest", Value::map({{"x", 1}, {"y", 2}}), &err)) << err;
  // The root path and the full path below reach the same member, so a value written by one is read
  // by the other.
  EXPECT_EQ(e.get<FireRain>()->fireball_count, 5);
  EXPECT_EQ(*refl::get(root, "fire_rain.fireball_count"), Value(5));
  EXPECT_EQ(*refl::get(root, "plane_dest.y"), Value(2));
  // Dumps list them once, under their component.
  Value dump = refl::ops_of<Entity>()->get(&e);
  // Were the value listed at the root too, a dump written back would set the same field twice.
  EXPECT_TRUE(dump["fireball_count"].is_nil());
  EXPECT_EQ(dump.at({"fire_rain", "fireball_count"}), Value(5));
}

// ---- reflection by property path --------------------------------------------------------------

bool arrow_insert(Entity*, Store*, MainScript*) {
  // Only its address matters: it is bound to a script name and compared after a write by that
  // name.
  return true;
}

// Holds one entity with components chosen for the variety of their fields: nested points, lists,
// maps, options, script functions and flags. `bullet` is left out on purpose, since the tests use
// it as the absent component.
class ReflectTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    E.add_comps(&e, {"pos", "render", "tower", "health", "melee", "main_script", "sound_events",
                     "tween", "powers", "nav_rally", "hero"});
    e.template_name = "tower_archer_1";
  }
  // An empty option means that the path could not be read, while an option holding nil means that
  // it was read and is unset.
  std::optional<Value> get(const std::string& path, std::string* err = nullptr) {
    return refl::get(refl::cursor(&e), path, err);
  }
  bool set(const std::string& path, const Value& v, std::string* err = nullptr) {
    return refl::set(refl::cursor(&e), path, v, err);
  }
  Entity e;
};

TEST_F(ReflectTest, ReadsAndWritesByPath) {
  // A script field is written as text and looked up among the bound names, so the binding must
  // exist before the table is run.
  ScriptInsertFn::bind("scripts.test_arrow.insert", &arrow_insert);
  // A path can change an existing map entry but not create one, so `volley` must be there before
  // its level is set.
  e.powers->emplace("volley", Power{});
  struct Case {
    const char* path;
    Value write;
    Value read;  // what the path reads afterwards
  };
  // The rows run in order on one entity, and some depend on those above: default_rally_pos is
  // written whole as 10, 20 and then only its y becomes 25. The read value differs from the
  // written one where the field completes or reshapes it: a single sprite_id of 2 reads as the
  // list {2}, a `pos` given only x reads with y 0, and a new skill gains its default fields.
  const Case cases[] = {
      {"render.sprites[1].name", "archer_tower", "archer_tower"},
      {"render.sprites[1].hidden", true, true},
      {"render.sprites[1].offset.x", 4, 4},
      {"tower.default_rally_pos", Value::map({{"x", 10}, {"y", 20}}),
       Value::map({{"x", 10}, {"y", 20}})},
      {"tower.default_rally_pos.y", 25, 25},
      {"tower.terrain_style", 4, 4},
      {"tower.terrain_style", Value(), Value()},
      {"health.hp_max", Value::list({40, 50, 60}), Value::list({40, 50, 60})},
      {"melee.attacks[1].damage_min", 3, 3},
      {"main_script.insert", "scripts.test_arrow.insert", "scripts.test_arrow.insert"},
      {"sound_events.insert", "ArrowSound", "ArrowSound"},
      {"sound_events.remove", Value::list({"a", "b"}), Value::list({"a", "b"})},
      {"tween.props[1].keys", Value::list({Value::list({0, 255}), Value::list({0.5, 0})}),
       Value::list({Value::list({0, 255}), Value::list({0.5, 0})})},
      {"tween.props[1].keys[2][2]", 128, 128},
      {"tween.props[1].sprite_id", 2, Value::list({2})},
      {"powers.volley.level", 2, 2},
      {"nav_rally.new", true, true},
      {"hero.skills", Value::map({{"arrow_storm", Value::map({{"level", 2}})}}),
       Value::map({{"arrow_storm", Value::map({{"level", 2},
                                               {"xp_gain_factor", 1},
                                               {"hr_order", 1},
                                               {"per_level", Value::table()}})}})},
      {"template_name", "tower_archer_2", "tower_archer_2"},
      {"pos", Value::map({{"x", 1}}), Value::map({{"x", 1}, {"y", 0}})},
      // Maps: text keys are walked by name, whole-number keys by index.
      {"hero.level_stats", Value::map({{"hp_max", Value::list({100, 120})}}),
       Value::map({{"hp_max", Value::list({100, 120})}})},
      {"hero.level_stats.hp_max[2]", 125, 125},
      {"render.sprites[1].angles_flip_horizontal", Value::map({{2, true}, {4, true}}),
       Value::map({{2, true}, {4, true}})},
      {"render.sprites[1].angles_flip_horizontal[4]", false, false},
  };
  // Reading back by path alone could hide an error made the same way in both directions, so the
  // typed members are checked after the loop.
  for (const Case& c : cases) {
    std::string err;
    EXPECT_TRUE(set(c.path, c.write, &err)) << c.path << ": " << err;
    auto got = get(c.path, &err);
    ASSERT_TRUE(got.has_value()) << c.path << ": " << err;
    EXPECT_TRUE(zcore::deep_equal(*got, c.read)) << c.path << ": got " << got->describe();
  }
  EXPECT_EQ(e.render->sprites[0].name, "archer_tower");
  EXPECT_EQ(e.tower->default_rally_pos, (Point{10, 25}));
  EXPECT_TRUE(e.health->hp_max.is_list());
  EXPECT_EQ(e.main_script->insert.get(), &arrow_insert);
  // The path keys[2][2] is the second key's value, which is keys[1].value here.
  EXPECT_EQ(e.tween->props[0].keys[1].value.number(), 128);
  EXPECT_EQ(e.powers->at("volley").level, 2);
  // `new` is a keyword in C++, so the member is called new_, while data and paths keep the plain
  // name.
  EXPECT_TRUE(e.nav_rally->new_);
  // The list was written as 100, 120; the later write to hp_max[2] changed only its second entry
  // to 125.
  EXPECT_EQ(e.hero->level_stats.at("hp_max"), (std::vector<double>{100, 125}));
  // Writing false keeps the entry for 4 with a false value and does not erase it.
  EXPECT_EQ(e.render->sprites[0].angles_flip_horizontal, (IndexFlags{{2, true}, {4, false}}));
  // A map lists its keys as the names of its parts.
  refl::Cursor stats = refl::resolve(refl::cursor(&e), "hero.level_stats");
  EXPECT_EQ(stats.ops->names(stats.ptr), (std::vector<std::string>{"hp_max"}));
}

TEST_F(ReflectTest, BadPathsAndValuesAreRefusedWithAReason) {
  struct Case {
    const char* path;
    Value write;
    const char* reason;
  };
  // The rows cover paths that cannot be parsed, paths that lead nowhere, and values of the wrong
  // kind. Index 0 counts as malformed because lists start at 1, while [2] in a list of one is well
  // formed but has no entry. Numbers are not rounded or wrapped to fit: 1.5 is refused for a whole
  // number and -1 for a bit set.
  const Case cases[] = {
      {"render.sprites[0].name", "x", "malformed"},
      {"render.sprites[2].name", "x", "no entry [2] in render.sprites"},
      {"render.sprite[1].name", "x", "no field sprite in render"},
      {"render..name", "x", "malformed"},
      {"render.sprites[1", "x", "malformed"},
      {"bullet.flight_time", 1, "no field flight_time in bullet"},
      {"nope", 1, "no field nope"},
      {"render.sprites[1].name", 3, "expected text, got number 3"},
      {"render.sprites[1].alpha", "opaque", "expected number"},
      {"tower.level", 1.5, "expected whole number"},
      {"health.immune_to", -1, "expected bit set"},
      {"main_script.update", "scripts.nothing.update", "no script function named"},
      {"main_script.co", true, "a coroutine can only be cleared"},
      {"tower", Value::map({{"nope", 1}}), "no field \"nope\" in Tower"},
      {"id", "seven", "expected whole number"},
      {"hero.level_stats", Value::map({{1, Value::list({1})}}), "expected text key"},
      {"render.sprites[1].angles_flip_horizontal", Value::map({{"up", true}}),
       "expected whole-number key"},
      {"render.sprites[1].angles_flip_horizontal[3]", true, "no entry [3]"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(set(c.path, c.write, &err)) << c.path;
    // Only a part of the message is compared, but it must state the reason; a refusal for a
    // different cause would fail here.
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.path << ": " << err;
  }
  // After all refusals the sprite still has its default name, so no failed write left a partial
  // result.
  EXPECT_EQ(e.render->sprites[0].name, "idle");
  EXPECT_FALSE(e.render->sprites[0].angles_flip_horizontal) << "a refused map is not written";
  // An absent component reads as nil but cannot be written into.
  EXPECT_TRUE(get("bullet")->is_nil());
  std::string err;
  EXPECT_FALSE(set("bullet", Value::map({{"level", 1}}), &err));
  EXPECT_NE(err.find("absent"), std::string::npos);
}

TEST_F(ReflectTest, TypedCursorsForTweensAndDumpsOfWholeEntities) {
  refl::Cursor c = refl::resolve(refl::cursor(&e), "render.sprites[1].alpha");
  ASSERT_TRUE(c);
  // A resolved cursor points straight at the member, so a tween can write each frame without
  // walking the path again.
  ASSERT_NE(c.as<double>(), nullptr);
  *c.as<double>() = 128;
  EXPECT_EQ(e.render->sprites[0].alpha, 128);
  // The type must match exactly: asking for an int at a double gives null and no conversion.
  EXPECT_EQ(c.as<int>(), nullptr);

  Value dump = refl::ops_of<Entity>()->get(&e);
  EXPECT_EQ(dump["template_name"].as_string(), "tower_archer_1");
  // A dump is addressed like a path, with names and indexes mixed, and its lists count from 1 as
  // well.
  EXPECT_EQ(dump.at({"render", "sprites", 1, "name"}).as_string(), "idle");
  EXPECT_TRUE(dump["bullet"].is_nil());
  // Records list their fields by name.
  auto names = refl::ops_of<Pos>()->names(e.pos.get());
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
}

TEST(PerDifficulty, PicksTheEntryOfTheLevelOrTheThirdOrTheLast) {
  struct Case {
    std::vector<double> list;
    int level;
    std::optional<double> want;
  };
  // Level 4 with four entries takes the fourth, 70. With three entries it falls back to the third,
  // 60. Where the third is missing too, the last entry is used: {40, 50} at level 3 gives 50.
  const Case cases[] = {
      {{40, 50, 60}, 1, 40},
      {{40, 50, 60}, 2, 50},
      {{40, 50, 60}, 3, 60},
      {{40, 50, 60, 70}, 4, 70},
      {{40, 50, 60}, 4, 60},
      // A short list never leaves the field without a value: its last entry serves.
      {{40, 50}, 3, 50},
      {{40}, 2, 40},
  };
  for (const Case& c : cases) {
    PerDifficulty d = PerDifficulty::of(c.list);
    // True reports that a list was there to choose from. Picking replaces the list with the chosen
    // number, so the object is a plain value afterwards.
    EXPECT_TRUE(d.pick(c.level));
    EXPECT_FALSE(d.is_list());
    EXPECT_EQ(d.is_set(), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(d.value(), *c.want);
    }
  }
  PerDifficulty plain = 12;
  // A second pick on a value already reduced to one number is refused the same way and leaves the
  // number as it is.
  EXPECT_FALSE(plain.pick(1)) << "a plain value is not picked";
  EXPECT_EQ(plain.value(), 12);
  // A default-made object holds neither a list nor a number, so the caller's fallback is returned.
  EXPECT_EQ(PerDifficulty().value_or(7), 7);
}

}  // namespace
