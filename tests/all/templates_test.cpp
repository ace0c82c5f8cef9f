/*
 * Loads the generic entity templates into a fresh EntityDb for each fixture test and compares them
 * with tables of expected values, expected component sets and the assets on disk. Values are
 * mostly read through the reflection by a text path, so a row names a field the way a script
 * would, with list positions counted from 1; typed C++ access to the same data counts from 0.
 * Small log readers capture the lines a step produces, and they must be made before that step.
 * Further tests cover the template helpers and script hooks that are bound by name before a
 * function exists for them. The last test gathers the picture names the templates lead to and
 * looks them up in the built asset tables.
 */
#include "all/templates.h"
#include "all/components/freeze_mod.h"
#include "all/components/range_circle.h"
#include "all/components/shop_item.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "all/systems_script.h"
#include "all/template_helpers.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"

namespace {

// ---- fixture --------------------------------------------------------------------------------

// The error lines logged since it was made (the loggers keep the newest ten in memory).
class Errors {
 public:
  // Remembers the newest line already in the log as a marker, so make the object right before the
  // step under test. With nothing logged yet, mark_ stays as it was constructed and there is no
  // earlier line to stop at.
  Errors() {
    const auto& msgs = zcore::log::last_log_msgs();
    if (!msgs.empty()) mark_ = msgs.front();
  }
  // Returns the lines newest first. The log is a short ring: if more lines arrive than it keeps,
  // the marker has dropped out, the loop runs to the end, and the result holds just the lines
  // still in memory. Counts taken from here are therefore meant for a handful of errors, not for
  // long output.
  std::vector<std::string> since() const {
    std::vector<std::string> out;
    for (const std::string& l : zcore::log::last_log_msgs()) {
      // The log's front is its newest line, so whatever comes ahead of the marker was logged after
      // this object was made. Lines are compared by their text.
      if (l == mark_) break;
      out.push_back(l);
    }
    return out;
  }
  // Filters since() by a plain substring, so a test can count one kind of message, such as
  // "already exists", without depending on the rest of the wording.
  std::vector<std::string> with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : since()) {
      if (l.find(part) != std::string::npos) out.push_back(l);
    }
    return out;
  }

 private:
  std::string mark_;
};

// The lines of the script-name registry's logger (warnings included) while it lives. Set on
// that logger itself: a child copies its parent's print function when it is made.
class ScriptNameLines {
 public:
  // Swaps the logger's level and print function and keeps the old ones for the destructor. The
  // save has to come before the two assignments, or the destructor would put back the capturing
  // function instead of the real one.
  ScriptNameLines() : lines_(std::make_shared<std::vector<std::string>>()) {
    zcore::Logger& l = script_names::logger();
    saved_fn_ = l.print_fn;
    saved_level_ = l.level;
    // The level is set as well as the function, so that warnings get through to the capture
    // whatever level the logger had before.
    l.level = zcore::log::WARNING_LEVEL;
    // The lambda holds its own shared pointer to the list and not `this`. A copy of the print
    // function that outlives this object would still append to a live vector.
    auto lines = lines_;
    l.print_fn = [lines](const std::string& line) { lines->push_back(line); };
  }
  // Puts the logger back as it was found. The logger is shared by the whole program, so without
  // this the tests that run later would have their lines swallowed by this list.
  ~ScriptNameLines() {
    script_names::logger().print_fn = saved_fn_;
    script_names::logger().level = saved_level_;
  }
  // Lines come back in the order they were logged, oldest first, unlike the ones from Errors.
  std::vector<std::string> with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : *lines_) {
      if (l.find(part) != std::string::npos) out.push_back(l);
    }
    return out;
  }

 private:
  std::shared_ptr<std::vector<std::string>> lines_;
  zcore::Logger::PrintFn saved_fn_;
  int saved_level_ = 0;
};

// The module list given to load(): an order, a name and the function that registers the templates.
// SetUp uses it, and the reload test passes it again to get the same set a second time.
const std::vector<EntityDb::Module> kGeneric = {
    {EntityDb::ORDER_TEMPLATES, "all/templates", &register_templates}};

// GoogleTest constructs a new fixture object for each TEST_F, so E is loaded anew every time. A
// test may change a template in place, as the reload test does with hp_max, without touching what
// the next test sees.
class TemplatesTest : public ::testing::Test {
 protected:
  // Errors is made ahead of the load, so load_errors holds what this load logged and nothing from
  // earlier tests. The lines are stored and not asserted here; the registration test judges them.
  void SetUp() override {
    Errors errors;
    E.load(kGeneric);
    load_errors = errors.since();
  }
  // Looks a template up and gives a null pointer for an unknown name. It uses find(), so asking
  // for a missing name does not add an entry to the map. The result is the template itself, not a
  // copy: writing through it changes what is registered.
  EntityPtr T(const std::string& name) {
    auto it = E.entities.find(name);
    return it == E.entities.end() ? nullptr : it->second;
  }
  EntityDb E;
  std::vector<std::string> load_errors;
};

// Resolves a path on an entity. A path that can't be resolved records a test failure with the
// reason and gives an empty optional, so the caller can stop cleanly. A field that exists but is
// unset is different: it resolves, and the optional holds a nil value. The entity must not be
// null, as it is dereferenced straight away; the callers assert that first.
std::optional<zcore::Value> read(const EntityPtr& e, const std::string& path) {
  std::string err;
  auto v = refl::get(refl::cursor(e.get()), path, &err);
  if (!v) ADD_FAILURE() << e->template_name << " " << path << ": " << err;
  return v;
}

// ---- registration ---------------------------------------------------------------------------

// The registry is the list of templates (the content checker resolves every name used against
// it); these are the properties every registration keeps. A child made before its base, or a
// name registered twice, is refused with an error line, so a clean load shows both hold.
TEST_F(TemplatesTest, EveryTemplateRegistersOnceAfterItsBaseWithoutAnErrorLine) {
  test_log::ExpectErrors expected({"entity_db.ERROR"}, false);
  // The message after << is evaluated when the check fails and not otherwise, so front() is not
  // called on an empty vector.
  EXPECT_TRUE(load_errors.empty()) << load_errors.front();
  EXPECT_FALSE(E.entities.empty());
  for (const auto& [name, t] : E.entities) EXPECT_EQ(t->template_name, name);

  // The refusals that a clean load rules out, as they look when they happen.
  EntityPtr first = T("arrow");
  // The checks below compare against this pointer, so a missing template must end the test here.
  ASSERT_TRUE(first);
  Errors errors;
  // A second registration under a taken name must give a false result, log exactly one line and
  // leave the first template in place. The pointer comparison that follows shows that the entry
  // was neither replaced nor rebuilt.
  EXPECT_FALSE(E.register_t("arrow", "bullet"));
  EXPECT_EQ(T("arrow"), first);
  EXPECT_EQ(errors.with("already exists").size(), 1u);
  // Naming a base that isn't registered is refused too. The same Errors object serves both
  // refusals, because with() picks each one out by its own wording.
  EXPECT_FALSE(E.register_t("probe_child_first", "probe_base_later"));
  EXPECT_EQ(errors.with("does not exist").size(), 1u);
}

// Checks two things: that the templates module is in the program's own module list under the right
// name and order, and that a second load on the same EntityDb starts from nothing.
TEST_F(TemplatesTest, TheRegisteredModuleRunsWithEveryLoadAndEachLoadStartsAfresh) {
  bool listed = false;
  for (const auto& m : EntityDb::modules()) {
    listed |= m.name == "all/templates" && m.order == EntityDb::ORDER_TEMPLATES;
  }
  EXPECT_TRUE(listed);

  // A patch made during one stage does not reach the next.
  T("soldier_militia")->health->hp_max = 999;
  Errors errors;
  // If the old entries survived this call, the names would already be taken and each registration
  // would be refused with an error line. The empty error list below therefore tells as much as the
  // restored hp_max of 50. The template is looked up again afterwards because a pointer taken
  // before the load may refer to the old one.
  E.load(kGeneric);
  EXPECT_EQ(T("soldier_militia")->health->hp_max.value(), 50);
  EXPECT_TRUE(errors.since().empty());
}

// Calls the registration function directly on a database that was never loaded, so no component
// kinds are there to build from. The expected result is one message and no entities at all, which
// means the function gives up before the first template and does not fail once per template.
TEST_F(TemplatesTest, RegisteringWithoutComponentsIsRefusedWithAMessage) {
  test_log::ExpectErrors expected({"templates.ERROR"});
  EntityDb bare;
  Errors errors;
  register_templates(bare);
  EXPECT_TRUE(bare.entities.empty());
  EXPECT_EQ(errors.with("components must be registered").size(), 1u);
}

// ---- values ---------------------------------------------------------------------------------

struct NumberCase {
  // The pair names one field: a template and a reflection path. List positions in a path count
  // from 1, so "melee.attacks[1].hit_time" is the field that C++ code reaches as
  // melee->attacks[0].hit_time.
  const char* tpl;
  const char* path;
  double want;
  // The default suits values that are written exactly. Rows whose value is a rounded decimal give
  // a wider one: 0.7333 differs from 22/30 by about 0.00003, which passes with 1e-4 and would fail
  // with 1e-9.
  double tolerance = 1e-9;
};

// The values that matter to gameplay: hit points, armour, speeds, ranges, damages, radii,
// durations, cooldowns, gold and rewards.
const NumberCase kNumbers[] = {
    // barrack soldiers
    {"soldier_militia", "health.hp_max", 50},
    {"soldier_militia", "health.armor", 0},
    {"soldier_militia", "health.dead_lifetime", 10},
    {"soldier_militia", "regen.health", 5},
    {"soldier_militia", "regen.cooldown", 1},
    {"soldier_militia", "melee.attacks[1].damage_min", 1},
    {"soldier_militia", "melee.attacks[1].damage_max", 3},
    {"soldier_militia", "melee.attacks[1].cooldown", 1},
    {"soldier_militia", "melee.attacks[1].hit_time", 5.0 / 30},
    {"soldier_militia", "melee.range", 60},
    {"soldier_militia", "motion.max_speed", 75},
    {"soldier_militia", "unit.marker_offset.y", -0.84},
    {"soldier_militia", "unit.mod_offset.y", 12.16},
    {"soldier_militia", "unit.hit_offset.y", 12},
    {"soldier_militia", "health_bar.offset.y", 25.16},
    {"soldier_militia", "idle_flip.chance", 0.4},
    {"soldier_militia", "idle_flip.cooldown", 5},
    {"soldier_militia", "info.random_name_count", 40},
    {"soldier_footmen", "health.hp_max", 100},
    {"soldier_footmen", "health.armor", 0.15},
    {"soldier_footmen", "regen.health", 7},
    {"soldier_footmen", "melee.attacks[1].damage_min", 3},
    {"soldier_footmen", "melee.attacks[1].damage_max", 4},
    {"soldier_footmen", "melee.attacks[1].cooldown", 1.3667, 1e-4},
    {"soldier_knight", "health.hp_max", 150},
    {"soldier_knight", "health.armor", 0.3},
    {"soldier_knight", "regen.health", 10},
    {"soldier_knight", "melee.attacks[1].damage_min", 6},
    {"soldier_knight", "melee.attacks[1].damage_max", 10},
    {"soldier_knight", "melee.attacks[1].cooldown", 1.3667, 1e-4},
    // unit and tower bases
    {"hero", "regen.last_hit_standoff_time", 1},
    {"hero", "ui.z", 2},
    {"tower", "tower.level", 1},
    {"tower_build", "build_duration", 0.8},
    {"tower_build", "tween.props[1].keys[2][1]", 0.8},
    // bullets
    {"bullet", "bullet.g", -900},
    {"bullet", "bullet.damage_factor", 1},
    {"bullet", "bullet.max_track_distance", 64},
    {"arrow", "bullet.flight_time", 0.7333, 1e-4},
    {"arrow", "bullet.hit_distance", 22},
    {"arrow", "bullet.hide_radius", 6},
    {"arrow", "bullet.pop_chance", 1},
    {"arrow_legionnaire", "bullet.damage_min", 15},
    {"arrow_legionnaire", "bullet.damage_max", 30},
    {"arrow_legionnaire", "bullet.flight_time", 0.6667, 1e-4},
    {"arrow_legionnaire", "bullet.hit_distance", 22},
    {"shotgun", "bullet.hide_radius", 25},
    {"shotgun", "bullet.max_track_distance", 128},
    {"bomb", "bullet.damage_min", 8},
    {"bomb", "bullet.damage_max", 15},
    {"bomb", "bullet.damage_radius", 62.4},
    {"bomb", "bullet.flight_time", 1.0333, 1e-4},
    {"bomb", "bullet.hide_radius", 8},
    {"bomb", "bullet.rotation_speed", 10.472, 1e-3},
    {"bomb_dynamite", "bullet.damage_min", 20},
    {"bomb_dynamite", "bullet.damage_max", 40},
    {"bomb_dynamite", "bullet.damage_radius", 62.4},
    {"bomb_black", "bullet.damage_min", 30},
    {"bomb_black", "bullet.damage_max", 60},
    {"bomb_black", "bullet.damage_radius", 67.2},
    {"bomb_black", "bullet.flight_time", 1.0333, 1e-4},
    {"bolt", "bullet.acceleration_factor", 0.05},
    {"bolt", "bullet.min_speed", 30},
    {"bolt", "bullet.max_speed", 300},
    {"bolt", "bullet.max_track_distance", 128},
    {"bolt_enemy", "bullet.max_speed", 300},
    // modifiers and auras
    {"modifier", "modifier.level", 1},
    {"aura", "aura.cycle_time", 0.5},
    {"mod_blood", "modifier.duration", 3},
    {"mod_blood", "dps.damage_min", 10},
    {"mod_blood", "dps.damage_max", 10},
    {"mod_blood", "dps.damage_inc", 15},
    {"mod_blood", "dps.damage_every", 1},
    {"mod_poison", "modifier.duration", 5},
    {"mod_poison", "dps.damage_min", 3},
    {"mod_poison", "dps.damage_max", 3},
    {"mod_poison", "dps.damage_every", 0.1},
    {"mod_pestilence", "modifier.duration", 1},
    {"mod_pestilence", "dps.damage_min", 2},
    {"mod_pestilence", "dps.damage_every", 0.1},
    {"mod_lava", "modifier.duration", 2},
    {"mod_lava", "dps.damage_min", 1},
    {"mod_lava", "dps.damage_inc", 3},
    {"mod_lava", "dps.damage_every", 0.2},
    {"mod_slow", "modifier.duration", 0.5},
    {"mod_slow", "slow.factor", 0.5},
    {"mod_slow_oil", "modifier.duration", 1},
    {"mod_slow_oil", "slow.factor", 0.25},
    {"mod_slow_dwaarp", "modifier.duration", 0.3333, 1e-4},
    {"mod_slow_dwaarp", "slow.factor", 0.4},
    {"mod_stun", "modifier.duration", 2},
    {"mod_shock_and_awe", "modifier.duration", 2},
    {"mod_teleport", "max_times_applied", 1},
    {"mod_teleport", "nodeslimit", 10},
    {"mod_teleport", "hold_time", 0.3},
    {"mod_freeze", "modifier.duration", 5},
    {"lava", "aura.duration", 3},
    {"lava", "aura.cycle_time", 0.3},
    {"lava", "aura.radius", 70.4},
    {"tunnel", "tunnel.speed_factor", 2},
    {"aura_screen_shake", "aura.duration", 0.5},
    {"aura_screen_shake", "aura.amplitude", 1},
    {"aura_screen_shake", "aura.freq_factor", 1},
    // decals, markers, effects
    {"decal_defend_point", "tween.props[1].keys[1][1]", 2},
    {"decal_defend_point", "tween.props[1].keys[2][1]", 5},
    {"decal_defend_point", "editor.exit_id", 1},
    {"decal_bomb_crater", "tween.props[1].keys[2][1]", 2.5},
    {"decal_blood_pool", "tween.props[1].keys[2][1]", 5},
    {"decal_rally_range", "actual_radius", 137},
    {"decal_tower_range", "actual_radius", 137},
    {"clickable_hover_controller", "tween.props[1].keys[2][2]", 153},
    {"clickable_hover_controller", "tween.props[1].keys[3][1]", 0.66},
    {"fx", "timed.runs", 1},
    {"fx_fade", "tween.props[1].keys[2][1]", 1.5},
    {"fx_coin_jump", "tween.props[1].keys[3][1]", 0.8},
    {"fx_coin_shower", "coin_count", 10},
    {"fx_coin_shower", "coin_delay", 0.1667, 1e-4},
    {"fx_coin_shower", "coin_tween_time[2]", 0.3333, 1e-4},
    {"fx_coin_shower", "coin_tween_x_offset[2]", 25},
    {"ps_power_fireball", "particle_system.emission_rate", 60},
    {"ps_power_fireball", "particle_system.emit_spread", M_PI},
    {"ps_water_trail", "particle_system.emission_rate", 30},
    {"ps_missile", "particle_system.particle_lifetime[2]", 1.8},
    {"pop", "pop_y_offset", 30},
    {"pop", "tween.props[1].keys[6][1]", 0.9},
    {"pop_pow", "pop_y_offset", 40},
    {"pop_whaam", "pop_y_offset", 40},
    {"pop_zap", "pop_y_offset", 30},
    // powers and shop items
    {"power_fireball_control", "cooldown", 80},
    {"power_fireball_control", "max_spread", 20},
    {"power_fireball_control", "fireball_count", 3},
    {"power_fireball_control", "cataclysm_count", 0},
    {"power_reinforcements_control", "cooldown", 99},
    {"power_fireball", "bullet.max_speed", 450},
    {"power_fireball", "bullet.min_speed", 0},
    {"power_fireball", "bullet.damage_min", 30},
    {"power_fireball", "bullet.damage_max", 60},
    {"power_fireball", "bullet.damage_radius", 60},
    {"atomic_bomb", "bullet.damage_max", 3000},
    {"atomic_bomb", "bullet.flight_time", 0.8667, 1e-4},
    {"user_item_atomic_bomb", "plane_transit_duration", 5},
    {"user_item_atomic_freeze", "duration", 15},
    {"user_item_freeze", "bullet.flight_time", 0.7},
    {"user_item_freeze", "bullet.g", -1260, 1e-6},
    {"user_item_freeze", "bullet.damage_radius", 60},
    {"user_item_freeze", "bullet.hide_radius", 4},
    {"user_item_freeze", "bullet.rotation_speed", 10.472, 1e-3},
    {"user_item_dynamite", "bullet.damage_min", 150},
    {"user_item_dynamite", "bullet.damage_max", 250},
    {"user_item_dynamite", "bullet.damage_radius", 45},
    {"user_item_dynamite", "bullet.flight_time", 0.7},
    {"user_item_dynamite", "bullet.g", -1260, 1e-6},
    {"user_item_hearts", "reward", 5},
    {"user_item_coins", "reward", 500},
    {"power_scorched_water", "aura.duration", 5},
    {"power_scorched_water", "aura.radius", 65},
    {"power_scorched_water", "aura.cycle_time", 1},
    {"power_scorched_water", "aura.damage_min", 10},
    {"power_scorched_water", "aura.damage_max", 20},
    {"power_scorched_water", "tween.props[1].keys[2][1]", 0.3333, 1e-4},
    {"power_scorched_earth", "aura.damage_max", 20},
    {"power_scorched_earth", "tween.props[2].keys[3][1]", 1},
    {"decal_atomic_bomb_plane", "render.sprites[5].alpha", 100},
    {"decal_atomic_bomb_crater", "tween.props[1].keys[2][1]", 3.5},
    {"decal_user_item_atomic_freeze_slab", "decals_count", 4},
    {"mod_user_item_freeze", "modifier.duration", 5},
    {"decal_user_item_freeze", "tween.props[1].keys[2][1]", 2.1},
    {"decal_user_item_freeze", "tween.props[2].keys[2][1]", 0.2},
    // moon-stage enemies
    {"enemy_abomination", "health.hp_max", 2500},
    {"enemy_abomination", "health.armor", 0.3},
    {"enemy_abomination", "enemy.gold", 50},
    {"enemy_abomination", "enemy.lives_cost", 3},
    {"enemy_abomination", "enemy.melee_slot.x", 38},
    {"enemy_abomination", "motion.max_speed", 19.2},
    {"enemy_abomination", "melee.attacks[1].damage_min", 45},
    {"enemy_abomination", "melee.attacks[1].damage_max", 55},
    {"enemy_abomination", "melee.attacks[1].cooldown", 2},
    {"enemy_abomination", "melee.attacks[1].hit_time", 0.4},
    {"enemy_abomination", "moon.speed_factor", 2},
    {"enemy_abomination", "auras.list[1].cooldown", 0},
    {"enemy_abomination", "health_bar.offset.y", 66},
    {"enemy_abomination", "unit.hit_offset.y", 30},
    {"enemy_abomination", "unit.marker_offset.y", 2},
    {"enemy_abomination", "info.enc_icon", 54},
    {"enemy_werewolf", "health.hp_max", 700},
    {"enemy_werewolf", "health.magic_armor", 0.3},
    {"enemy_werewolf", "enemy.gold", 25},
    {"enemy_werewolf", "motion.max_speed", 49.92},
    {"enemy_werewolf", "melee.attacks[1].damage_min", 40},
    {"enemy_werewolf", "melee.attacks[1].damage_max", 60},
    {"enemy_werewolf", "melee.attacks[1].cooldown", 1},
    {"enemy_werewolf", "regen.health", 2},
    {"enemy_werewolf", "regen.cooldown", 0.25},
    {"enemy_werewolf", "moon.regen_hp", 4},
    {"enemy_werewolf", "info.enc_icon", 50},
    {"enemy_halloween_zombie", "health.hp_max", 300},
    {"enemy_halloween_zombie", "enemy.gold", 7},
    {"enemy_halloween_zombie", "motion.max_speed", 19.2},
    {"enemy_halloween_zombie", "melee.attacks[1].damage_min", 5},
    {"enemy_halloween_zombie", "melee.attacks[1].damage_max", 15},
    {"enemy_halloween_zombie", "moon.speed_factor", 2},
    {"enemy_halloween_zombie", "info.enc_icon", 53},
    {"enemy_lycan", "health.hp_max", 400},
    {"enemy_lycan", "health.magic_armor", 0.3},
    {"enemy_lycan", "enemy.gold", 65},
    {"enemy_lycan", "motion.max_speed", 38.4},
    {"enemy_lycan", "melee.attacks[1].damage_min", 10},
    {"enemy_lycan", "melee.attacks[1].damage_max", 20},
    {"enemy_lycan", "melee.attacks[1].hit_time", 0.3333, 1e-4},
    {"enemy_lycan", "lycan_trigger_factor", 0.25},
    {"enemy_lycan", "info.enc_icon", 55},
    {"enemy_lycan_werewolf", "health.hp_max", 1100},
    {"enemy_lycan_werewolf", "health.magic_armor", 0.6},
    {"enemy_lycan_werewolf", "enemy.gold", 65},
    {"enemy_lycan_werewolf", "motion.max_speed", 76.8},
    {"enemy_lycan_werewolf", "melee.attacks[1].damage_min", 50},
    {"enemy_lycan_werewolf", "melee.attacks[1].damage_max", 70},
    {"enemy_lycan_werewolf", "melee.attacks[2].damage_max", 70},
    {"enemy_lycan_werewolf", "melee.attacks[2].chance", 0.2},
    {"enemy_lycan_werewolf", "regen.health", 4},
    {"enemy_lycan_werewolf", "moon.regen_hp", 8},
    {"abomination_explosion_aura", "aura.damage_max", 250},
    {"abomination_explosion_aura", "aura.radius", 100},
    {"abomination_explosion_aura", "aura.hit_time", 0.3333, 1e-4},
    {"mod_lycanthropy", "nodeslimit", 30},
    {"mod_lycanthropy", "extra_health", 700},
    // editor markers, ambient sounds
    {"editor_wave_flag", "editor.path_id", 1},
    {"editor_wave_flag", "editor.r", 0},
    {"editor_wave_flag", "editor.len", 240},
    {"editor_wave_flag", "render.sprites[3]._width", 128},
    {"editor_wave_flag", "render.sprites[3].z", Z_OBJECTS - 1},
    {"editor_spawner_arrow", "line_image_width", 128},
    {"editor_rally_point", "image_width", 128},
    {"background_sounds", "min_delay", 15},
    {"background_sounds", "max_delay", 25},
};

// Walks the number table. A missing template or a value that isn't a number stops the test at that
// row, while a wrong number is recorded and the walk goes on, so one run shows the wrong values
// together. To add a check, add a row.
TEST_F(TemplatesTest, GameplayNumbers) {
  for (const NumberCase& c : kNumbers) {
    // Failure messages come from the same few lines for the whole table, so the trace is what
    // tells which row they belong to.
    SCOPED_TRACE(std::string(c.tpl) + " " + c.path);
    EntityPtr t = T(c.tpl);
    ASSERT_TRUE(t);
    auto v = read(t, c.path);
    // An unset field also ends up here: it resolves to nil, which is not a number. Fields that may
    // be unset belong in the value table, where nil can be the expected result.
    ASSERT_TRUE(v && v->is_number()) << (v ? refl::describe_value(*v) : "");
    EXPECT_NEAR(v->as_number(), c.want, c.tolerance);
  }
}

// One row for a field that is not a plain number: text, flags, lists, points, rectangles or
// nothing at all. The path follows the same rules as in NumberCase.
struct ValueCase {
  const char* tpl;
  const char* path;
  zcore::Value want;  // nil: unset
};

// Builds a list value. With no items, as for the "sounds" row of background_sounds, it gives an
// empty list, which is not the same expectation as nil: the field is set but holds nothing.
zcore::Value L(std::initializer_list<zcore::Value> items) {
  return zcore::Value::list(items);
}
// Points and rectangles read as {x, y} and {pos, size} records.
zcore::Value P(double x, double y) {
  return zcore::Value::map({{"x", x}, {"y", y}});
}
// Nests two P records, so the size is keyed by x and y like the position. RR(-20, -5, 40, 40)
// gives pos {x: -20, y: -5} and size {x: 40, y: 40}.
zcore::Value RR(double x, double y, double w, double h) {
  return zcore::Value::map({{"pos", P(x, y)}, {"size", P(w, h)}});
}

// Names, flags and bindings: what the scripts and the HUD look up.
const std::vector<ValueCase>& value_cases() {
  // Built on the first call and then kept until the program ends, so the returned reference stays
  // valid and the values are not created during static initialisation. Flag masks are cast to
  // double to be stored as number values; a double holds whole numbers up to 2 to the 53rd
  // exactly, so the bits of a mask in that range are not rounded.
  static const std::vector<ValueCase> cases = {
      {"unit", "ui.click_rect", RR(-20, -5, 40, 40)},
      {"soldier", "vis.flags", static_cast<double>(F_FRIEND)},
      {"soldier", "sound_events.death_by_explosion", "DeathEplosion"},
      {"hero", "vis.flags", static_cast<double>(F_HERO | F_FRIEND)},
      {"hero", "vis.bans",
       static_cast<double>(F_POLYMORPH | F_DISINTEGRATED | F_CANNIBALIZE | F_SKELETON)},
      {"hero", "health_bar.hidden", true},
      {"hero", "main_script.insert", "scripts.hero_basic.insert"},
      {"hero", "render.sprites[1].angles.walk", L({"running"})},
      {"hero", "ui.click_rect", RR(-35, -15, 70, 70)},
      {"stage_hero", "hero.stage_hero", true},
      {"enemy", "vis.flags", static_cast<double>(F_ENEMY)},
      {"enemy", "render.sprites[1].angles.walk",
       L({"walkingRightLeft", "walkingUp", "walkingDown"})},
      {"enemy", "render.sprites[1].angles_stickiness.walk", 10},
      {"enemy", "info.fn", "scripts.enemy_basic.get_info"},
      {"enemy", "main_script.insert", "scripts.enemy_basic.insert"},
      {"enemy", "main_script.update", "scripts.enemy_mixed.update"},
      {"enemy", "ui.click_rect", RR(-25, -10, 50, 50)},
      {"enemy", "sound_events.death", "DeathHuman"},
      {"boss", "vis.flags", static_cast<double>(F_ENEMY | F_BOSS)},
      {"boss", "ui.click_rect", RR(-20, -5, 40, 90)},
      {"boss", "main_script.update", zcore::Value()},
      {"tower", "render.sprites[1].z", Z_TOWER_BASES},
      {"tower", "ui.click_rect", RR(-40, -12, 80, 70)},
      {"tower", "ui.has_nav_mesh", true},
      {"tower", "info.fn", "scripts.tower_common.get_info"},
      {"tower", "sound_events.sell", "GUITowerSell"},
      {"tower", "editor.props[2].path", "tower.default_rally_pos"},
      {"tower", "editor.props[2].type", PT_COORDS},
      {"tower", "editor.props[5].path", "editor.game_mode"},
      {"tower", "editor_script.insert", "scripts.editor_tower.insert"},
      {"tower", "editor_script.remove", "scripts.editor_tower.remove"},
      {"tower_build", "tower.type", "build_animation"},
      {"tower_build", "tower.can_be_mod", false},
      {"tower_build", "tower.level", zcore::Value()},
      {"tower_build", "build_name", ""},
      {"tower_build", "main_script.update", "scripts.tower_build.update"},
      {"tower_build", "render.sprites[1].name", "terrain_archer_%04i"},
      {"tower_build", "render.sprites[1].offset", P(0, 15)},
      {"tower_build", "render.sprites[2].offset", P(0, 39)},
      {"tower_build", "render.sprites[4].anchor", P(0, 0.5)},
      {"tower_build", "render.sprites[4].offset", P(-21, 50)},
      {"tower_build", "tween.props[1].name", "scale"},
      {"tower_build", "tween.props[1].sprite_id", L({4})},
      {"tower_build", "tween.remove", false},
      {"tower_build", "ui.can_click", false},
      {"tower_build", "ui.can_select", false},
      {"tower_build", "sound_events.insert", "GUITowerBuilding"},
      {"soldier_militia", "info.random_name_format", "SOLDIER_RANDOM_%i_NAME"},
      {"soldier_militia", "info.portrait", "portraits_sc_0001"},
      {"soldier_footmen", "info.portrait", "portraits_sc_0002"},
      {"soldier_knight", "render.sprites[1].prefix", "soldierknight"},
      {"soldier_militia", "melee.attacks[1].sound", "MeleeSword"},
      {"soldier_militia", "melee.attacks[1].vis_flags", static_cast<double>(F_BLOCK)},
      {"soldier_militia", "melee.attacks[1].vis_bans", static_cast<double>(F_CLIFF)},
      {"soldier_militia", "main_script.update", "scripts.soldier_barrack.update"},
      {"soldier_militia", "health_bar.type", HEALTH_BAR_SIZE_SMALL},
      {"arrow", "bullet.pop", L({"pop_shunt", "pop_oof"})},
      {"arrow", "bullet.pop_conds", static_cast<double>(DR_KILL)},
      {"arrow", "bullet.miss_decal", "decal_arrow"},
      {"arrow", "sound_events.insert", "ArrowSound"},
      {"arrow", "main_script.update", "scripts.arrow.update"},
      {"arrow_legionnaire", "main_script.insert", "scripts.arrow.insert"},
      {"bomb", "bullet.damage_flags", static_cast<double>(F_AREA)},
      {"bomb", "bullet.damage_type", static_cast<double>(DAMAGE_EXPLOSION)},
      {"bomb", "bullet.hit_fx_water", "fx_explosion_water"},
      {"bomb", "bullet.pop_chance", zcore::Value()},
      {"bomb", "sound_events.hit", "BombExplosionSound"},
      {"bomb", "sound_events.hit_water", "SMWaterExplosion"},
      {"bomb_black", "bullet.align_with_trajectory", true},
      {"bomb_black", "render.sprites[1].name", "bombs_0003"},
      {"bolt", "bullet.damage_type", static_cast<double>(DAMAGE_MAGICAL)},
      {"bolt", "render.sprites[1].anchor", P(0.4875, 0.4423077)},
      {"bolt_enemy", "bullet.damage_type", static_cast<double>(DAMAGE_PHYSICAL)},
      {"bolt_enemy", "main_script.update", "scripts.bolt_enemy.update"},
      {"mod_blood", "dps.fx", "fx_bleeding"},
      {"mod_blood", "modifier.vis_flags", static_cast<double>(F_BLOOD)},
      {"mod_poison", "dps.kill", false},
      {"mod_poison", "dps.damage_type", static_cast<double>(DAMAGE_POISON)},
      {"mod_poison", "render.sprites[1].size_names", L({"small", "big", "big"})},
      {"mod_pestilence", "dps.kill", true},
      {"mod_lava", "render.sprites[1].size_names", L({"small", "medium", "large"})},
      {"mod_slow", "main_script.update", "scripts.mod_track_target.update"},
      {"mod_slow", "main_script.remove", "scripts.mod_slow.remove"},
      {"mod_stun", "render.sprites[1].draw_order", 20},
      {"mod_shock_and_awe", "main_script.insert", "scripts.mod_stun.insert"},
      {"mod_teleport", "modifier.replaces_lower", false},
      {"mod_teleport", "modifier.resets_same", false},
      {"mod_teleport", "main_script.queue", "scripts.mod_teleport.queue"},
      {"mod_teleport", "fx_start", zcore::Value()},
      {"mod_freeze", "freeze_decal_name", "decal_freeze_enemy"},
      {"decal_freeze_enemy", "shader", "p_tint"},
      {"mod_polymorph", "modifier.type", MOD_TYPE_POLYMORPH},
      {"lava", "aura.mod", "mod_lava"},
      {"lava", "aura.vis_bans", static_cast<double>(F_FRIEND | F_FLYING)},
      {"lava", "aura.vis_flags", static_cast<double>(F_MOD | F_LAVA)},
      {"decal_static", "editor.props[3].path", "render.sprites[1].r"},
      {"decal_delayed_play", "editor.overrides",
       [] {
         // The keys here are themselves paths into the entity, so the table can't be written with
         // the small helpers above. The lambda is called on the spot to fill it one key at a time
         // inside the initialiser.
         zcore::Value o = zcore::Value::table();
         o.set("render.sprites[1].hidden", false);
         o.set("render.sprites[1].loop", true);
         return o;
       }()},
      {"decal_background", "pos", P(512, 384)},
      {"decal_defend_point", "render.sprites[2].name", "defendFlag_0060"},
      {"decal_defend_point", "tween.props[1].sprite_id", L({2})},
      {"decal_defend_point", "main_script.insert", "scripts.decal_defend_point.insert"},
      {"decal_defense_flag", "editor.tag", 0},
      {"decal_blood_pool", "render.sprites[1].prefix", "blood_pool"},
      {"decal_entity_marker_big", "render.sprites[1].name", "selected_big"},
      {"decal_entity_marker_big", "render.sprites[1].z", Z_DECALS},
      {"clickable_hover_controller", "render.sprites[1].z", Z_TOWER_BASES - 1},
      {"clickable_hover_controller", "tween.props[1].loop", true},
      {"fx_bleeding", "render.sprites[1].use_blood_color", true},
      {"fx_blood_splat", "use_blood_color", true},
      {"fx_blood_splat", "sound_events.insert", "HitSound"},
      {"fx_coin_jump", "sound_events.insert", "AssassinGold"},
      {"fx_coin_shower", "coin_fx", "fx_coin_jump"},
      {"fx_enemy_desintegrate", "tween.remove", true},
      {"pop", "render.sprites[1].hidden", false},
      {"pop", "tween.props[1].keys[2][2]", P(1.2, 1.2)},
      {"pop_splat", "pop_over_target", true},
      {"pop_zap", "pop_over_target", zcore::Value()},
      {"power_fireball_control", "user_selection.can_select_point_fn",
       "scripts.power_fireball_control.can_select_point"},
      {"power_reinforcements_control", "main_script.insert",
       "scripts.power_reinforcements_control.insert"},
      {"user_item_atomic_freeze", "mod", "mod_user_item_freeze"},
      {"user_item_atomic_freeze", "vis_flags", static_cast<double>(F_RANGED | F_FREEZE)},
      {"user_item_atomic_freeze", "excluded_templates[5]", "enemy_headless_horseman"},
      {"user_item_freeze", "bullet.mod", L({"mod_user_item_freeze"})},
      {"user_item_freeze", "bullet.half_time_templates",
       L({"enemy_demon_cerberus", "enemy_hobgoblin"})},
      {"user_item_dynamite", "main_script.insert", "scripts.user_item_dynamite.insert"},
      {"user_item_dynamite", "main_script.update", "scripts.bomb.update"},
      {"user_item_dynamite", "render.sprites[1].name", "dynamite"},
      {"power_fireball", "scorch_earth", false},
      {"power_fireball", "bullet.damage_type", static_cast<double>(DAMAGE_TRUE)},
      {"atomic_bomb", "bullet.damage_type",
       static_cast<double>(DAMAGE_EXPLOSION | DAMAGE_FX_EXPLODE | DAMAGE_NO_SPAWNS |
                           DAMAGE_IGNORE_SHIELD)},
      {"atomic_bomb", "render.sprites[1].z", Z_OBJECTS_SKY + 1},
      {"atomic_bomb", "render.sprites[2].alpha", 0},
      {"power_scorched_earth", "render.sprites[1].sort_y_offset", -2},
      {"power_scorched_earth", "tween.props[2].loop", true},
      {"decal_atomic_bomb_plane", "render.sprites[4].offset", P(9, -27)},
      {"decal_atomic_bomb_plane", "render.sprites[5].scale", P(0.6, 0.6)},
      {"decal_user_item_atomic_freeze_slab", "render.sprites[1].name", "freeze_decals_%04d"},
      {"mod_user_item_freeze", "custom_offsets.eb_efreeti", P(100, 15)},
      {"mod_user_item_freeze", "custom_suffixes.flying", "_air"},
      {"mod_user_item_freeze", "custom_animations", L({"start", "end"})},
      {"enemy_abomination", "death_spawns.name", "abomination_explosion_aura"},
      {"enemy_abomination", "death_spawns.concurrent_with_death", true},
      {"enemy_abomination", "unit.can_explode", false},
      {"enemy_abomination", "unit.size", UNIT_SIZE_MEDIUM},
      {"enemy_abomination", "ui.click_rect", RR(-25, -10, 50, 60)},
      {"enemy_abomination", "auras.list[1].name", "moon_enemy_aura"},
      {"enemy_abomination", "health_bar.type", HEALTH_BAR_SIZE_MEDIUM_LARGE},
      {"enemy_werewolf", "auras.list[1].name", "werewolf_regen_aura"},
      {"enemy_halloween_zombie", "unit.blood_color", "gray"},
      {"enemy_halloween_zombie", "vis.bans", static_cast<double>(F_POISON)},
      {"enemy_halloween_zombie", "sound_events.death", "DeathSkeleton"},
      {"enemy_lycan", "sound_events.death", zcore::Value()},
      {"enemy_lycan", "moon.transform_name", "enemy_lycan_werewolf"},
      {"enemy_lycan", "health.on_damage", "scripts.enemy_lycan.on_damage"},
      {"enemy_lycan_werewolf", "melee.attacks[2].mod", "mod_lycanthropy"},
      {"enemy_lycan_werewolf", "melee.attacks[1].mod", zcore::Value()},
      {"enemy_lycan_werewolf", "info.i18n_key", "ENEMY_LYCAN"},
      {"enemy_lycan_werewolf", "info.enc_icon", zcore::Value()},
      {"enemy_lycan_werewolf", "info.portrait", "portraits_sc_0086"},
      {"mod_lycanthropy", "moon.transform_name", "enemy_werewolf"},
      {"mod_lycanthropy", "modifier.vis_bans", static_cast<double>(F_HERO)},
      {"mod_lycanthropy", "active", false},
      {"mod_lycanthropy", "sound_events.transform", "HWWerewolfTransformation"},
      {"editor_wave_flag", "editor_script.update", "scripts.editor_wave_flag.editor_update"},
      {"editor_wave_flag", "main_script.insert", "scripts.editor_wave_flag.insert"},
      {"editor_spawner_arrow", "editor.scaffold", true},
      {"editor_rally_point", "editor_script.remove", "scripts.editor_rally_point.remove"},
      {"mega_spawner", "interrupt", false},
      {"mega_spawner", "editor_script.insert", "scripts.editor_mega_spawner.insert"},
      {"background_sounds", "sounds", L({})},
  };
  return cases;
}

// Walks the value table in the way GameplayNumbers walks the numbers, but compares whole values,
// nested ones included, and takes no tolerance.
TEST_F(TemplatesTest, NamesFlagsAndBindings) {
  for (const ValueCase& c : value_cases()) {
    SCOPED_TRACE(std::string(c.tpl) + " " + c.path);
    EntityPtr t = T(c.tpl);
    ASSERT_TRUE(t);
    auto v = read(t, c.path);
    // This asks whether the path resolved, not whether the field is set. An unset field passes
    // with a nil value and is then compared like any other. For example, "enemy" must read
    // "DeathHuman" for sound_events.death, while "enemy_lycan" must read nil there.
    ASSERT_TRUE(v);
    EXPECT_TRUE(zcore::deep_equal(*v, c.want))
        << "got " << refl::describe_value(*v) << " (" << v->describe() << ")";
  }
}

// ---- chains ---------------------------------------------------------------------------------

std::set<std::string> components_of(const Entity& e) {
  // Asks every registered component kind whether the entity has it, so a newly added kind shows up
  // here without a change to this function. The set sorts the names, which makes the comparison
  // independent of the order in which components were added.
  std::set<std::string> out;
  for (const ComponentKind& k : component_kinds()) {
    if (k.has(e)) out.insert(std::string(k.name));
  }
  return out;
}

// Compares complete component sets, so a component too many fails just as one too few does. The
// expected sets are built up like the chains: unit has 7 components, soldier adds 9 to make 16,
// and hero adds "hero" and "nav_grid" to make 18.
TEST_F(TemplatesTest, ChainsCarryTheComponentsOfEveryBase) {
  const std::set<std::string> unit = {"unit",       "pos",    "heading", "health",
                                      "health_bar", "render", "ui"};
  // Takes the base set by value and returns the enlarged copy, so the shared sets such as soldier
  // and enemy stay as declared and can be used in many rows. Adding a name that is already there
  // changes nothing.
  auto plus = [](std::set<std::string> a, std::initializer_list<const char*> more) {
    for (const char* m : more) a.insert(m);
    return a;
  };
  const auto soldier = plus(unit, {"soldier", "motion", "nav_rally", "main_script", "vis", "regen",
                                   "idle_flip", "sound_events", "info"});
  const auto enemy =
      plus(unit, {"enemy", "motion", "nav_path", "main_script", "sound_events", "vis", "info"});
  // The type is spelled out because a bare brace list after auto would become an initializer_list
  // of character pointers, which neither plus nor the comparison could use as a set.
  const auto bullet =
      std::set<std::string>{"bullet", "pos", "render", "sound_events", "main_script"};
  const auto modifier = std::set<std::string>{"pos", "modifier", "sound_events", "main_script"};
  const auto aura = std::set<std::string>{"aura", "pos", "sound_events", "main_script"};
  const auto decal = std::set<std::string>{"pos", "render"};
  const auto fx = std::set<std::string>{"pos", "render", "timed"};
  struct Case {
    const char* tpl;
    std::set<std::string> comps;
  };
  const Case cases[] = {
      {"damage", {"damage"}},
      {"spell", {"spell", "main_script"}},
      {"unit", unit},
      {"soldier", soldier},
      {"hero", plus(soldier, {"hero", "nav_grid"})},
      {"stage_hero", plus(soldier, {"hero", "nav_grid"})},
      {"enemy", enemy},
      {"boss", enemy},
      {"tower",
       {"tower", "pos", "render", "main_script", "ui", "info", "sound_events", "editor",
        "editor_script"}},
      {"tower_build",
       {"pos", "tower", "main_script", "render", "tween", "sound_events", "ui", "build_site"}},
      {"soldier_knight", plus(soldier, {"melee"})},
      {"arrow_legionnaire", bullet},
      {"bomb_black", plus(bullet, {"bomb_upgrades"})},
      {"bolt_enemy", bullet},
      {"mod_pestilence", plus(modifier, {"dps", "render"})},
      {"mod_blood", plus(modifier, {"dps"})},
      {"mod_slow_dwaarp", plus(modifier, {"slow"})},
      {"mod_shock_and_awe", plus(modifier, {"render"})},
      {"mod_polymorph", plus(modifier, {"polymorph"})},
      {"decal_freeze_enemy", decal},
      {"tunnel", plus(aura, {"tunnel"})},
      {"decal_defend_point", plus(decal, {"tween", "main_script", "editor"})},
      {"decal_ground_hit", plus(decal, {"timed"})},
      {"decal_delayed_play", plus(decal, {"main_script", "delayed_play", "editor"})},
      {"decal_entity_marker_soldier_small", decal},
      {"decal_tower_range", plus(decal, {"range_circle"})},
      {"entity_marker_controller", {"main_script"}},
      {"fx_explosion_small", fx},
      {"fx_enemy_desintegrate", {"pos", "render", "tween"}},
      {"fx_coin_jump", plus(fx, {"tween", "sound_events"})},
      {"fx_blood_splat", plus(fx, {"sound_events"})},
      {"fx_coin_shower", plus(decal, {"main_script", "coin_shower"})},
      {"ps_water_trail", {"pos", "particle_system"}},
      {"pop_slurp", {"pos", "render", "tween"}},
      {"user_item_freeze", plus(bullet, {"user_item", "user_selection"})},
      {"user_item_dynamite", plus(bullet, {"user_item", "user_selection", "bomb_upgrades"})},
      {"user_item_coins", {"pos", "user_item", "user_selection", "shop_item"}},
      {"power_fireball_control",
       {"user_power", "pos", "main_script", "user_selection", "fire_rain"}},
      {"power_scorched_earth", plus(aura, {"render", "tween"})},
      {"decal_atomic_bomb_plane", plus(decal, {"main_script", "motion", "sound_events"})},
      {"mod_user_item_freeze", plus(modifier, {"render", "freeze_mod"})},
      {"enemy_abomination", plus(enemy, {"melee", "moon", "death_spawns", "auras"})},
      {"enemy_lycan_werewolf", plus(enemy, {"melee", "moon", "auras", "regen"})},
      {"mod_lycanthropy", plus(modifier, {"moon", "lycanthropy"})},
      {"editor_wave_flag", {"pos", "editor", "editor_script", "main_script", "render"}},
      {"mega_spawner", {"main_script", "editor", "editor_script", "mega_spawner"}},
      {"background_sounds", {"main_script", "background_sounds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tpl);
    // The next line dereferences the template, so an unknown name must stop the test before that.
    ASSERT_TRUE(T(c.tpl));
    EXPECT_EQ(components_of(*T(c.tpl)), c.comps);
  }
}

// Checks inheritance from the other side: values that were given once on a base must still be
// there on the templates built on it. The soldiers are checked on created entities, so the step
// from template to entity is covered as well; the rest is read from the templates themselves.
TEST_F(TemplatesTest, DerivedTemplatesKeepWhatTheyDoNotOverride) {
  for (const char* name : {"soldier_footmen", "soldier_knight"}) {
    SCOPED_TRACE(name);
    EntityPtr s = E.create_entity(name);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->health->dead_lifetime, 10);
    EXPECT_EQ(s->melee->range, 60);
    EXPECT_EQ(s->motion->max_speed.value(), 75);
    // Index 0 here is the attack that the paths call attacks[1]. fts turns animation frames into
    // seconds at 30 a second, so 5 frames are 5/30, the number the table lists for
    // soldier_militia.
    EXPECT_DOUBLE_EQ(*s->melee->attacks[0].hit_time, fts(5));
    EXPECT_EQ(s->render->sprites[0].anchor.y, 0.17);
    EXPECT_EQ(s->info->random_name_count, 40);
    EXPECT_EQ(s->main_script->insert.name(), std::string("scripts.soldier_barrack.insert"));
    EXPECT_EQ(s->vis->flags, F_FRIEND);  // from soldier
    EXPECT_EQ(s->ui->click_rect, r(-20, -5, 40, 40));
  }
  // A bomb child keeps the bomb's radius, flight and sounds; the shop's dynamite its update.
  EntityPtr d = T("user_item_dynamite");
  // These three values come through the bomb that the dynamite is built on, while the value table
  // expects the dynamite's own insert script and the bomb's update script. A change to "bomb"
  // therefore reaches the shop item too.
  EXPECT_EQ(d->bullet->damage_type, DAMAGE_EXPLOSION);
  EXPECT_EQ(d->bullet->hit_decal, "decal_bomb_crater");
  EXPECT_EQ(d->sound_events->hit_water, SoundIds{"SMWaterExplosion"});
  // The small explosion plays the big one's animation, smaller.
  const Sprite& small = T("fx_explosion_small")->render->sprites[0];
  // The two references stay valid although T returns a temporary pointer, because E.entities still
  // holds the templates. Loading E again between here and the checks would break that.
  const Sprite& big = T("fx_explosion_big")->render->sprites[0];
  EXPECT_EQ(small.prefix, big.prefix);
  EXPECT_EQ(small.name, "big");
  EXPECT_EQ(small.scale, v(0.9, 0.9));
  // The big explosion leaves its scale unset and does not write 1. Only the small one carries a
  // scale, and it shares the prefix and the animation name "big".
  EXPECT_FALSE(big.scale);
  // Every pop keeps the base's jump and differs only in its image and lift.
  for (const char* p : {"pop_instakill", "pop_splat"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(T(p)->render->sprites[0].name, "pop_0020");
    EXPECT_EQ(T(p)->pop_over_target, true);
    // Compares the keys with those of "pop" itself and not with written numbers, so the jump can
    // be retuned in the base alone and this check still holds.
    EXPECT_EQ(T(p)->tween->props[0].keys, T("pop")->tween->props[0].keys);
  }
}

// ---- edge cases of single templates ---------------------------------------------------------

TEST_F(TemplatesTest, TheDamageRecordIsFlat) {
  // Creates an entity from the template, as a use of it would. The result must have a positive id,
  // the damage component and no other, and start with a value of 0, no armour reduction and the
  // type DAMAGE_TRUE.
  EntityPtr d = E.create_entity("damage");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->template_name, "damage");
  EXPECT_GT(d->id, 0);
  EXPECT_EQ(components_of(*d), std::set<std::string>{"damage"});
  EXPECT_EQ(d->damage->damage_type, DAMAGE_TRUE);
  EXPECT_EQ(d->damage->value, 0);
  EXPECT_EQ(d->damage->reduce_armor, 0);
}

// A hook has three states: bound to a function, absent, or carrying a name that has no function
// yet. Testing it as a bool is false for the last two, so unbuilt() is asked as well to show that
// these bases have no update at all and are not just waiting for one.
TEST_F(TemplatesTest, BasesWithoutAnUpdateStandStill) {
  for (const char* name : {"boss", "tower", "unit", "soldier", "bullet"}) {
    SCOPED_TRACE(name);
    EntityPtr e = E.create_entity(name);
    // "unit" has no main_script component, as its set in the chains test shows, so the hook can be
    // read only behind this check.
    if (e->main_script) {
      EXPECT_FALSE(e->main_script->update);
      EXPECT_FALSE(e->main_script->update.unbuilt());
    }
  }
  EXPECT_FALSE(T("bullet")->main_script->insert.unbuilt());
  // The straight shot is a base: its children give the speeds.
  EXPECT_FALSE(T("shotgun")->bullet->min_speed);
  EXPECT_FALSE(T("shotgun")->bullet->max_speed);
  // An enemy bolt shows no pop.
  EXPECT_FALSE(T("bolt_enemy")->bullet->pop);
  EXPECT_FALSE(T("bolt_enemy")->bullet->pop_chance);
  EXPECT_FALSE(T("bolt_enemy")->bullet->pop_conds);
}

// Ties the numbers of the table together by working out what a tick deals. For mod_blood that is
// 10 + 1 x 15 = 25 at level 1 and 10 + 3 x 15 = 55 at level 3; for mod_lava it is 1 + 1 x 3 = 4.
// mod_poison stays at 3 at level 1, so it has no increase per level.
TEST_F(TemplatesTest, DamageOverTimeByLevel) {
  // The damage a tick deals: damage_min + level x damage_inc (min and max alike here).
  auto tick = [&](const char* name, int level) {
    const Dps& d = *T(name)->dps;
    // Makes sure the single figure returned below stands for the whole damage range. It has to be
    // an EXPECT: a fatal ASSERT returns without a value, which GoogleTest allows only in functions
    // that return void, and this lambda returns a number.
    EXPECT_EQ(d.damage_min, d.damage_max);
    return d.damage_min + level * d.damage_inc;
  };
  EXPECT_EQ(tick("mod_blood", 1), 25);
  EXPECT_EQ(tick("mod_blood", 3), 55);
  EXPECT_EQ(tick("mod_lava", 1), 4);
  EXPECT_EQ(tick("mod_poison", 1), 3);
  EXPECT_FALSE(T("mod_poison")->dps->kill);
  EXPECT_TRUE(T("mod_pestilence")->dps->kill);
  EXPECT_FALSE(T("mod_blood")->render) << "bleeding shows its effect, not a sprite";
}

// Repeats the HUD's scaling on the four quarter sprites and checks the result. R equals the radius
// the image is drawn for, so R / actual_radius is 1 and what is left is the sprite's own scale,
// with ASPECT applied to y.
TEST_F(TemplatesTest, RangeCirclesScaleToTheRangeEllipse) {
  // The HUD scales sprite i by R / actual_radius on x and ASPECT x R / actual_radius on y,
  // keeping each quarter's mirroring.
  const double R = 137;
  EntityPtr c = T("decal_tower_range");
  // The signs carry the mirroring: one image serves all four quarters, flipped on x, on y, or on
  // both. The order matters, since entry i is compared with sprite i.
  const std::vector<Point> want = {v(1, 0.7), v(-1, 0.7), v(1, -0.7), v(-1, -0.7)};
  // The loop indexes four sprites, so another count has to stop the test here.
  ASSERT_EQ(c->render->sprites.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Sprite& s = c->render->sprites[i];
    EXPECT_EQ(s.name, "range_circle");
    EXPECT_EQ(s.anchor, v(1, 0));
    EXPECT_EQ(s.z, Z_OBJECTS_SKY);
    // The radius is read from the template and not assumed to be 137, so the check still describes
    // the right ellipse if the image and its radius change together.
    const double drawn_for = *c->get<RangeCircle>()->actual_radius;
    const Point got{s.scale->x * R / drawn_for, s.scale->y * ASPECT * R / drawn_for};
    EXPECT_NEAR(got.x, want[i].x, 1e-12);
    EXPECT_NEAR(got.y, want[i].y, 1e-12);
  }
  EXPECT_EQ(T("decal_rally_range")->render->sprites[3].name, "rally_circle");
}

// Some tween keys carry a function as well as a fixed time. The function reads the entity it is
// given when it is called, so changing the entity's duration moves the key, while the fixed time
// stays what it was at registration. The changes are made on created entities, which leaves the
// templates alone.
TEST_F(TemplatesTest, TweenTimesGivenAsExpressionsFollowTheEntity) {
  EntityPtr scorch = E.create_entity("power_scorched_earth");
  scorch->aura->duration = 10;  // what the upgrades give
  const auto& keys = scorch->tween->props[0].keys;
  ASSERT_EQ(keys.size(), 4u);
  // Both functions are called below, so they must be known to be set first.
  ASSERT_TRUE(keys[2].time_fn);
  ASSERT_TRUE(keys[3].time_fn);
  // With the duration raised to 10, the expression "this.aura.duration-0.5" gives 9.5, and the
  // last key lands on 10. The stored time of the same key is still 4.5, which is the template's
  // duration of 5 less 0.5.
  EXPECT_EQ(keys[2].time_fn(scorch.get(), nullptr), 9.5);
  EXPECT_EQ(keys[3].time_fn(scorch.get(), nullptr), 10);
  EXPECT_EQ(keys[2].time, 4.5) << "the template's own duration gives the fallback";

  EntityPtr slab = E.create_entity("decal_user_item_atomic_freeze_slab");
  slab->duration = 15;
  const auto& s = slab->tween->props[0].keys;
  EXPECT_EQ(s[0].time_fn(slab.get(), nullptr), 15);
  // Here the duration sits directly on the entity and not in an aura: 15 + 0.5 = 15.5. The name
  // checked next is the expression's own text, and that text is what the look-up by ExprFn::find
  // uses.
  EXPECT_EQ(s[1].time_fn(slab.get(), nullptr), 15.5);
  EXPECT_EQ(std::string(s[1].time_fn.name()), "this.duration+0.5");
  // The expressions are found by their text.
  EXPECT_TRUE(ExprFn::find("this.aura.duration-0.5"));
}

TEST_F(TemplatesTest, PhoneBranchesAreTaken) {
  // The rectangles and portraits expected in this test, and in the tables above, are those of the
  // phone and tablet branch. On a build with the other branch they would not apply, so the test
  // stops here with a clear cause.
  ASSERT_TRUE(IS_PHONE_OR_TABLET);
  EXPECT_EQ(T("enemy")->ui->click_rect, r(-25, -10, 50, 50));
  EXPECT_EQ(T("boss")->ui->click_rect, r(-20, -5, 40, 90));
  // The soldier sets no rectangle of its own, so it is compared with the unit's. The enemy and
  // boss rectangles above are different from it and from each other.
  EXPECT_EQ(T("soldier_militia")->ui->click_rect, T("unit")->ui->click_rect);
  EXPECT_EQ(T("enemy_lycan")->info->portrait, "portraits_sc_0085");
}

// ---- helpers --------------------------------------------------------------------------------

TEST(TemplateHelpers, PointsRectanglesFramesAndNodes) {
  // The extra parentheses around Point{...} and Rect{...} are needed: the preprocessor doesn't
  // treat braces as grouping, so the commas inside would split the macro's arguments.
  EXPECT_EQ(v(3, -4), (Point{3, -4}));
  EXPECT_EQ(vv(2.5), (Point{2.5, 2.5}));
  EXPECT_EQ(r(-20, -5, 40, 40), (Rect{Point{-20, -5}, Point{40, 40}}));
  EXPECT_EQ(fts(30), 1);
  EXPECT_EQ(fts(15), 0.5);
  // 22/30 has no exact binary form, so this one is compared with the few-ulp tolerance of
  // EXPECT_DOUBLE_EQ. The results 1 and 0.5 above are exact and can use EXPECT_EQ.
  EXPECT_DOUBLE_EQ(fts(22), 22.0 / 30);
  NavPath n = np(2, 3, 40);
  EXPECT_EQ(n.dir, 1);
  EXPECT_EQ(n.pi, 2);
  EXPECT_EQ(n.spi, 3);
  EXPECT_EQ(n.ni, 40);
}

TEST(TemplateHelpers, AdyRunsThroughAFile) {
  // The helper keeps an anchor and an image height between calls and turns a y measured in the
  // image into an offset from the anchor. The expected results follow y - anchor_y x image_y.
  Ady ady;
  EXPECT_EQ(ady(8), 8) << "both numbers start at 0";
  ady.anchor_y = 0.17;
  ady.image_y = 52;
  // 0.17 x 52 = 8.84, so 8 gives -0.84 and 21 gives 12.16. These are the marker and modifier
  // offsets the number table expects for soldier_militia.
  EXPECT_NEAR(ady(8), -0.84, 1e-12);
  EXPECT_NEAR(ady(21), 12.16, 1e-12);
  ady.image_y = 100;  // a later entry changes one; the other keeps its value
  EXPECT_NEAR(ady(17), 0, 1e-12);
}

// ---- scripts bound by name ------------------------------------------------------------------

bool probe_insert(Entity*, Store*, MainScript*) {
  // This function serves as something to bind; the test compares its address and does not call it.
  return true;
}

// Unbuilt scripts are reported once per template name for the life of the program, so each
// run of the test that loads this module gives the template a name of its own.
std::string g_probe_name = "probe_unbuilt";

// A module's registration function receives the database and nothing else, so the template name
// has to arrive through g_probe_name. Set that before the load that runs this function.
void probe_templates(EntityDb& E) {
  auto t = E.register_t(g_probe_name);
  // The components must be added before the lines below, which write through the main_script and
  // info pointers.
  E.add_comps(t, {"pos", "main_script", "info"});
  // Names under "tests.templates.never" must not be bound anywhere, or the test that counts
  // unbuilt hooks would find fewer. One of the three hooks sits in info and not in main_script,
  // which shows that the search covers more than one component.
  t->main_script->insert = ScriptInsertFn::named("tests.templates.never.insert");
  t->main_script->update = ScriptUpdateFn::named("tests.templates.never.update");
  t->info->fn = InfoFn::named("tests.templates.never.get_info");
}

// Checks that hook names keep to the two accepted forms: a script path starting with "scripts." or
// an expression on the entity starting with "this.".
TEST_F(TemplatesTest, EveryHookIsBoundByAScriptName) {
  // Walk every template's bindings through the reflection; each names a script.
  int bound = 0;
  // Declared as a std::function because the lambda calls itself and needs a name with a known type
  // to capture. It carries the template and the path along so that a failure can say where the
  // binding sits.
  std::function<void(refl::Cursor, const std::string&, const std::string&)> walk =
      [&](refl::Cursor c, const std::string& tpl, const std::string& path) {
        // A component or field that isn't there gives an empty cursor, which ends this branch of
        // the walk.
        if (!c) return;
        // Bindings are recognised by the type name in the cursor's operations and treated as
        // leaves. This comes before the descent into fields and items, so the walk does not look
        // inside a binding.
        if (std::string(c.ops->name) == script_names::TYPE_NAME) {
          zcore::Value n = c.ops->get(c.ptr);
          // A hook with nothing bound reads as nil. It breaks no rule and isn't counted.
          if (n.is_nil()) return;
          ++bound;
          const std::string s = n.as_string();
          // rfind with position 0 can match at the very start or not at all, which makes it a
          // prefix test that does not search the rest of the string.
          EXPECT_TRUE(s.rfind("scripts.", 0) == 0 || s.rfind("this.", 0) == 0)
              << tpl << " " << path << " = " << s;
          return;
        }
        // Records are walked by their field names and lists by position. The two checks are
        // independent of each other, so a type that offers both is walked both ways.
        if (c.ops->field && c.ops->names) {
          for (const auto& f : c.ops->names(c.ptr))
            walk(c.ops->field(c.ptr, f), tpl, path + "." + f);
        }
        if (c.ops->index) {
          // Positions start at 1, as in the text paths, and the first empty cursor marks the end,
          // so the length need not be known.
          for (int i = 1; refl::Cursor e = c.ops->index(c.ptr, i); ++i) {
            walk(e, tpl, path + "[" + std::to_string(i) + "]");
          }
        }
      };
  for (const auto& [name, t] : E.entities) walk(refl::cursor(t.get()), name, "");
  // Without a lower bound, a walk that reached no bindings at all would pass, since the prefix
  // check would never run.
  EXPECT_GT(bound, 100);
}

TEST(ScriptsByName, AnUnbuiltBindingKeepsItsNameAndActsAsAbsent) {
  // Asking for a name that has no function is allowed: the hook tests false, so callers treat it
  // as absent, but it keeps the name for reports and for the reflection.
  ScriptUpdateFn u = ScriptUpdateFn::named("tests.templates.unbuilt.update");
  EXPECT_FALSE(u);
  EXPECT_TRUE(u.unbuilt());
  EXPECT_EQ(std::string(u.name()), "tests.templates.unbuilt.update");
  EXPECT_TRUE(script_names::is_unbuilt("tests.templates.unbuilt.update"));
  // Equality takes the name into account. Two unbuilt hooks both lack a function, yet they are
  // different bindings if their names differ.
  EXPECT_FALSE(u == ScriptUpdateFn::named("tests.templates.other.update"));

  // Through the reflection it reads as its name and can be written back by it.
  MainScript ms;
  // The round trip below, out as text and back in from text, must preserve the unbuilt state.
  // Otherwise copying or editing an entity through the reflection would lose the name of a script
  // that is still to come.
  ms.update = u;
  auto got = refl::get(refl::cursor(&ms), "update");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->as_string(), "tests.templates.unbuilt.update");
  MainScript other;
  std::string err;
  EXPECT_TRUE(refl::set(refl::cursor(&other), "update", *got, &err)) << err;
  EXPECT_TRUE(other.update.unbuilt());
  // The name accepted above was already made known by named(). This one has not been, so set()
  // refuses it and returns false, which catches a mistyped script name.
  EXPECT_FALSE(refl::set(refl::cursor(&other), "update", "tests.templates.no_such.update", &err));

  // Once the script's module registers the function, the next binding finds it. (A name
  // stays registered for the life of the program: each run of the test takes a new one.)
  static int run = 0;
  // The counter is static so that it survives repeated runs in one process. With a fixed name, the
  // second run would find the function already bound and the check on `before` would fail.
  const std::string later = "tests.templates.later_" + std::to_string(++run) + ".insert";
  ScriptInsertFn before = ScriptInsertFn::named(later);
  EXPECT_TRUE(before.unbuilt());
  // The order is the point here: take the name, bind the function, then take the name again. The
  // binding made afterwards holds the function's address, and the registry stops listing the name
  // as unbuilt.
  ScriptInsertFn::bind(later, &probe_insert);
  EXPECT_FALSE(script_names::is_unbuilt(later));
  ScriptInsertFn after = ScriptInsertFn::named(later);
  EXPECT_TRUE(after);
  EXPECT_FALSE(after.unbuilt());
  EXPECT_EQ(after.get(), &probe_insert);
}

// Follows the unbuilt hooks of one template from registration to the warning on insertion. Two
// entities of the same template are inserted, so a report per entity would show up as two lines.
TEST(ScriptsByName, AnInsertionReportsTheUnbuiltScriptsOfItsTemplateOnce) {
  static int run = 0;
  // This has to happen before the load, because probe_templates reads the name while it runs.
  g_probe_name = "probe_unbuilt_" + std::to_string(++run);
  EntityDb E;
  E.load({{EntityDb::ORDER_TEMPLATES, "probe", &probe_templates}});
  EntityPtr a = E.create_entity(g_probe_name);
  EntityPtr b = E.create_entity(g_probe_name);
  ASSERT_TRUE(a && b);
  // The names come back in alphabetical order: get_info is first although it is the last one
  // assigned in probe_templates. The warning checked further down lists them in the same order.
  EXPECT_EQ(
      script_names::unbuilt_in(refl::cursor(a.get())),
      (std::vector<std::string>{"tests.templates.never.get_info", "tests.templates.never.insert",
                                "tests.templates.never.update"}));

  Store store;
  System main_script = main_script_system();
  // Both capturing objects are made before the insertions. The warning belongs in the first, and
  // the second must stay empty, since a script that isn't there yet is not an error.
  ScriptNameLines log;
  Errors errors;
  EXPECT_TRUE(main_script.on_insert(a, &store)) << "an unbuilt insert hook admits the entity";
  // The second entity is let in too, but the template has been reported by now, so no further line
  // is expected.
  EXPECT_TRUE(main_script.on_insert(b, &store));
  auto lines = log.with("not built yet");
  // The checks below read lines[0], so an empty list must stop the test here.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("WARNING"), std::string::npos);
  EXPECT_NE(lines[0].find(g_probe_name), std::string::npos);
  EXPECT_NE(lines[0].find("tests.templates.never.get_info, tests.templates.never.insert, "
                          "tests.templates.never.update"),
            std::string::npos);
  EXPECT_TRUE(errors.since().empty());
}

// ---- pictures -------------------------------------------------------------------------------

const char* const kBloodColors[] = {"red", "gray", "green", "violet"};

// Names are split by how they are looked up: single frames in the image catalogues, animations in
// the animation table.
struct Drawn {
  std::set<std::string> frames;
  std::set<std::string> animations;
};

// Tells whether a sprite still has no picture of its own: its name is empty, or it is "idle" with
// no prefix to complete it. With a prefix, "idle" is a real animation name, so such a sprite is
// kept.
bool placeholder(const Sprite& s) {
  return s.name.empty() || (!s.prefix && s.name == "idle");
}

// What the templates draw: their sprites, particles and portraits, with the names the scripts
// make from them (sizes, blood colours, actions, suffixes).
Drawn drawn_by(EntityDb& E) {
  // Portraits and particles are gathered before the sprites, because a template can have them
  // without a render component; ps_water_trail, for instance, has just a position and a particle
  // system.
  Drawn d;
  for (const auto& [name, t] : E.entities) {
    if (t->info && t->info->portrait) d.frames.insert(*t->info->portrait);
    // The same name field means an animation or a single frame depending on the animated flag, so
    // the flag chooses the set.
    if (t->particle_system && t->particle_system->name) {
      (t->particle_system->animated ? d.animations : d.frames).insert(*t->particle_system->name);
    }
    if (!t->render) continue;
    for (const Sprite& s : t->render->sprites) {
      // Left in, a placeholder would add "idle" or an empty name to the sets and be reported as a
      // missing picture.
      if (placeholder(s)) continue;
      // Still sprites use their name as a frame name. Some names are printf patterns that the
      // scripts fill in, and those are expanded to each frame they can give.
      if (!s.animated) {
        if (s.name.find("%04i") != std::string::npos) {
          // "%04i" stands for the terrain style, and both ends of the range are included. Style 4
          // turns "terrain_archer_%04i" into "terrain_archer_0004". A style added outside these
          // two ends would not be covered.
          for (int style = TERRAIN_STYLE_DESERT; style <= TERRAIN_STYLE_HALLOWEEN; ++style) {
            d.frames.insert(fmt::sprintf(s.name.str(), style));
          }
        } else if (s.name.find("%04d") != std::string::npos) {
          // "%04d" numbers the variants of a decal from 1 up to the count in the shop item
          // component. The freeze slab has a count of 4, so "freeze_decals_%04d" gives 0001 to
          // 0004. Without the component or the count, one variant is assumed.
          const ShopItem* item = t->get<ShopItem>();
          for (int i = 1; i <= (item ? item->decals_count.value_or(1) : 1); ++i) {
            d.frames.insert(fmt::sprintf(s.name.str(), i));
          }
        } else {
          d.frames.insert(s.name);
        }
        continue;
      }
      // Without a prefix the name is the complete animation name, so none of the naming schemes
      // below apply.
      if (!s.prefix) {
        d.animations.insert(s.name);
        continue;
      }
      const std::string p = *s.prefix;
      // The branches are tried in order and the first match decides how the name is put together,
      // so the special cases must stay ahead of the general one at the end. For units the sprite's
      // own name is ignored: the prefix "soldiermilitia" with the walk name "running" gives
      // "soldiermilitia_running".
      if (t->unit) {
        // Units play their actions and the facings of their walk.
        for (const char* a : {"idle", "attack", "death"}) d.animations.insert(p + "_" + a);
        if (s.angles) {
          for (const auto& [group, names] : *s.angles) {
            for (const std::string& n : names) d.animations.insert(p + "_" + n);
          }
        }
      } else if (const FreezeMod* ice = t->get<FreezeMod>(); ice && ice->custom_animations) {
        // The freeze: the prefix with "_ground" or a target's suffix, then start and end.
        std::vector<std::string> suffixes = {"_ground"};
        // The map's keys are not needed, just the suffixes. The prefix "freeze_creep" with the
        // suffix "_air" and the animation "start" becomes "freeze_creep_air_start". An unset map
        // counts as empty and leaves only "_ground".
        for (const auto& [k, suffix] : ice->custom_suffixes.value_or(TextsByName{})) {
          suffixes.push_back(suffix);
        }
        for (const auto& suffix : suffixes) {
          for (const auto& a : *ice->custom_animations) d.animations.insert(p + suffix + "_" + a);
        }
      } else if (t->main_script &&
                 std::string(t->main_script->insert.name()) == "scripts.mod_stun.insert") {
        // The stun: its prefix and the target's size name, playing "loop".
        for (const auto& size : *s.size_names) d.animations.insert(p + "_" + size + "_loop");
      } else if (t->use_blood_color || name == "decal_blood_pool") {
        // Named after the blood colour.
        for (const char* c : kBloodColors) d.animations.insert(p + "_" + c);
      } else {
        // Size names replace the sprite's own name when they are set, because the script picks one
        // by the target's size. Otherwise the list has the one name in it, so both cases go
        // through the same loop.
        std::vector<std::string> names = s.size_names.value_or(std::vector<std::string>{s.name});
        for (const auto& n : names) {
          // The colour is added last: prefix, name, then colour, as in "bleeding_big_violet". Each
          // of the four colours is added, since the one used depends on the unit that bleeds.
          if (s.use_blood_color) {
            for (const char* c : kBloodColors) d.animations.insert(p + "_" + n + "_" + c);
          } else {
            d.animations.insert(p + "_" + n);
          }
        }
      }
    }
  }
  // Drawn from these templates by their scripts.
  for (const char* a : {"bolt_flying", "enemy_werewolf_raise", "enemy_lycan_werewolf_raise"}) {
    // These names can't be derived from a sprite's fields, so they are listed by hand. A script
    // that starts to play another such animation needs its name added here to be covered.
    d.animations.insert(a);
  }
  d.frames.insert("defendFlag_underground_0069");  // the defend point on underground stages
  return d;
}

std::string assets_dir() {
  return std::string(VH_BINARY_DIR) + "/assets";
}

// Reads what the asset build produced and checks that the names collected by drawn_by exist there.
// It needs the built assets, not just the compiled program.
TEST_F(TemplatesTest, EveryPictureTheTemplatesDrawIsInTheCataloguesAndTheAnimationTable) {
  const std::string images = assets_dir() + "/vh2-phone/images/iphonehd";
  // Checked up front because directory_iterator throws on a missing directory, which would hide
  // the helpful message.
  ASSERT_TRUE(std::filesystem::is_directory(images))
      << images << " is missing: build the vh_assets target first";
  std::set<std::string> frames;
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    if (entry.path().extension() != ".tbl") continue;
    auto cat = zcore::read_data_file(entry.path().string());
    ASSERT_TRUE(cat && cat->is_table()) << entry.path();
    cat->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& rec) {
      // A catalogue is keyed by frame name, and the record may list aliases under which the same
      // image is also known. Both count as existing, so a template may use either.
      frames.insert(k.as_string());
      zcore::Value alias = rec.get("alias");
      // A record without aliases gives a value that isn't a table, and the loop doesn't start.
      // Positions run from 1 to the length inclusive.
      for (int i = 1; alias.is_table() && i <= alias.length(); ++i) {
        frames.insert(alias[i].as_string());
      }
    });
  }
  auto table = zcore::read_data_file(assets_dir() + "/vh2/data/game_animations.tbl");
  ASSERT_TRUE(table && table->get("animations").is_table());
  std::set<std::string> animations;
  // The names are the keys of the table. What an animation contains is not looked at.
  table->get("animations").as_table()->for_each([&](const zcore::Value& k, const zcore::Value&) {
    animations.insert(k.as_string());
  });

  Drawn d = drawn_by(E);
  // The names the scripts make from the templates are among them.
  for (const char* a : {"soldiermilitia_running", "enemy_lycan_walkingUp", "stun_small_loop",
                        "freeze_creep_air_start", "freeze_creep_ground_end", "bleeding_big_violet",
                        "blood_splat_gray", "blood_pool_green", "explode_big", "fireball_particle",
                        "decal_defense_flag_water"}) {
    // Samples of each naming scheme, checked before the look-up. The look-up can only complain
    // about names that were collected, so if drawn_by missed a whole branch, it would pass
    // unnoticed without these.
    EXPECT_TRUE(d.animations.count(a)) << a;
  }
  for (const char* f : {"terrain_archer_0004", "terrain_archer_0008", "freeze_decals_0004",
                        "portraits_sc_0087", "pop_0021", "UnderwaterParticle2", "buildbar"}) {
    EXPECT_TRUE(d.frames.count(f)) << f;
  }
  // The check runs one way: a name that is drawn must exist, while unused pictures in the assets
  // are no failure. EXPECT keeps going, so one run lists the missing names together.
  for (const auto& f : d.frames) EXPECT_TRUE(frames.count(f)) << "frame " << f;
  for (const auto& a : d.animations) EXPECT_TRUE(animations.count(a)) << "animation " << a;
}

}  // namespace
