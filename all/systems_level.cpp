#include "all/systems_level.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "all/challenges.h"
#include "all/components/all.h"
#include "all/difficulty.h"
#include "all/game_module.h"
#include "all/level_utils.h"
#include "all/pending_content.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/systems.h"
#include "all/utils_progress.h"
#include "all/wave_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/value.h"
#include "lib/zframe/animation_db.h"
#include "platform/signal.h"

namespace {

using zcore::Value;

double now_seconds() {
  return game_module().now();
}

// A challenge's restrictions; none outside challenges.
const ChallengeRestrictions& restrictions_of(const Store* store) {
  static const ChallengeRestrictions none;
  return store->level_challenge ? store->level_challenge->restrictions : none;
}

bool in_challenge(const Store* store) {
  return store->level_challenge.has_value();
}

std::string describe(const std::optional<int>& v) {
  return v ? Value(*v).describe() : Value().describe();
}

// ---- building the battle --------------------------------------------------------------------

void set_upgrade_levels(Store* store, const Value& slot) {
  Value levels = slot["upgrades"].is_table() ? zcore::deep_copy(slot["upgrades"]) : Value::table();
  const std::optional<int>& forced = restrictions_of(store).upgrade_level;
  if (forced) {
    systems_log().debug("challenge: forcing all upgrades level to %s", describe(forced));
    for (const Value& k : levels.as_table()->keys()) levels.set(k, *forced);
  }
  game_module().set_upgrade_levels(levels);
}

// The experience at which a hero reaches `level` (0 for level 1).
double xp_for_level(int level) {
  const std::vector<double>& t = game_module().numbers().hero_xp_thresholds;
  if (level <= 1 || t.empty()) return 0;
  return t[static_cast<size_t>(std::min<int>(level - 1, static_cast<int>(t.size())) - 1)];
}

void set_up_hero(Store* store, const Value& slot) {
  const ChallengeRestrictions& r = restrictions_of(store);
  std::string hero = r.forced_hero.value_or(slot.at({"heroes", "selected"}).string_or(""));
  Value status = zcore::deep_copy(slot.at({"heroes", "status", hero}));

  const std::optional<int>& level = r.forced_hero_level;
  const std::optional<int>& skills_level = r.forced_hero_skills_level;
  const bool force_level = level && *level >= 1 && *level <= 10;
  if (force_level || skills_level) {
    if (!status.is_table()) status = Value::table();
    if (force_level) {
      status.set("level", *level);
      status.set("xp", xp_for_level(*level));
    }
    if (skills_level && status["skills"].is_table()) {
      for (const Value& k : status["skills"].as_table()->keys()) {
        status["skills"].set(k, *skills_level);
      }
    }
    systems_log().debug("forcing hero level to %s, skills to:%s", describe(level),
                        describe(skills_level));
  }
  store->selected_hero = hero.empty() ? std::nullopt : std::optional<std::string>(hero);
  store->selected_hero_status = status;
}

// What the stage uses that this build does not have yet is said once, here, as one warning;
// it is left out of the battle quietly. Other missing names stay errors where they are used.
void warn_not_built(Store* store) {
  std::vector<std::string> pending;
  for (const std::string& n : level_utils::missing_templates(store)) {
    if (pending_content::has("template", n)) pending.push_back("template " + n);
  }
  if (!pending.empty()) {
    systems_log().warning("%s", pending_content::warning_text(store->level_name, pending));
  }
}

// A challenge's restrictions become the stage's rules, replacing the stage's own locks.
void apply_restrictions(Store* store, Stage& stage) {
  if (!store->level_challenge) return;
  const ChallengeRestrictions& r = store->level_challenge->restrictions;
  stage.tower_count = r.tower_count;
  stage.upgrade_level = r.upgrade_level;
  stage.locked_towers = r.locked_towers;
  stage.locked_items = r.locked_items;
  stage.locked_powers = std::vector<bool>(r.locked_powers.begin(), r.locked_powers.end());
  stage.locked_hero = r.locked_hero;
  stage.forced_hero = r.forced_hero;
  stage.forced_hero_level = r.forced_hero_level;
  stage.forced_hero_skills_level = r.forced_hero_skills_level;
}

int starting_lives(Store* store) {
  switch (store->level_mode) {
    case GAME_MODE_CAMPAIGN:
      return 20;
    case GAME_MODE_ENDLESS:
      return static_cast<int>(wave_db.initial_lives().value_or(10));
    default:
      return 1;
  }
}

void init_level(Store* store) {
  // The slot as it is on disk: the world map may have changed it since it was cached.
  Value slot = storage.load_slot(std::nullopt, true);
  if (!slot.is_table()) {
    systems_log().error("no active slot to start %s from; playing with an empty one",
                        store->level_name);
    slot = Value::table();
  }
  // The slot's upgrade levels (or a challenge's forced one) and the battle's difficulty.
  set_upgrade_levels(store, slot);
  difficulty.set_level(store->level_difficulty);
  if (!store->level) {
    // A stage module that could not be set up: a bare stage that says so and is never played.
    systems_log().error("no stage object for %s", store->level_name);
    store->level = std::make_shared<Stage>();
    store->level->name = store->level_name;
    store->level->load_failures = {"module"};
  }
  Stage& stage = *store->level;
  store->game_outcome.reset();
  // The stage's grid, paths and waves, then fresh animations and templates. A stage with a
  // part missing is not built further: it has no outcome, so nothing of it reaches the slot.
  level_utils::load_battle_model(store);
  if (!stage.load_failures.empty()) {
    systems_log().error("%s; the battle does not start",
                        level_utils::failures_text(store->level_name, stage.load_failures));
    return;
  }
  game_module().load_animations();
  game_module().load_templates();
  // The hero the player picked (or the challenge forces), with its saved status.
  set_up_hero(store, slot);
  warn_not_built(store);
  // The stage sets itself up; a challenge may cap its upgrade level.
  stage.init(store);
  if (const std::optional<int>& limit = restrictions_of(store).upgrade_level) {
    stage.max_upgrade_level = *limit;
  }
  // The templates take the upgrades and the difficulty.
  game_module().patch_upgrades(stage.max_upgrade_level);
  difficulty.patch_templates();
  // The data file's entities fill the locations again as they are inserted.
  if (!stage.data.is_nil()) {
    stage.locations = StageLocations{};
    level_utils::insert_entities(store, stage.data["entities_list"]);
    level_utils::insert_invalid_path_ranges(store, stage.data["invalid_path_ranges"]);
  }
  // A challenge's restrictions, then the stage's own load; its script starts afresh.
  apply_restrictions(store, stage);
  stage.load(store);
  stage.co.reset();
  stage.run_complete = false;
  // The purse, the lives and the score start over.
  const std::optional<double> gold = wave_db.initial_gold();
  if (!gold) systems_log().error("wave table of %s gives no starting gold", store->level_name);
  store->player_gold = static_cast<int>(gold.value_or(0));
  store->lives = starting_lives(store);
  store->gems_collected = 0;
  store->player_score = 0;
  store->game_outcome.reset();
  store->main_hero = nullptr;
  // The battle that starts, in the log.
  systems_log().info("level_idx:%02d, level_mode:%d, level_difficulty:%d", store->level_idx,
                     store->level_mode, store->level_difficulty);
}

// ---- each tick ------------------------------------------------------------------------------

std::string trace_text(const std::vector<std::string>& trace) {
  std::string out;
  for (const std::string& t : trace) out += "\n\t" + t;
  return out;
}

void run_stage_script(Store* store, Stage& stage) {
  if (stage.run_complete) return;
  try {
    if (!stage.co.valid()) {
      stage.co = stage.update(store);
      if (!stage.co.valid()) {
        stage.run_complete = true;
        return;
      }
    }
    if (!stage.co.resume()) {
      stage.co.reset();
      stage.run_complete = true;
    }
  } catch (const std::exception& ex) {
    // A failed script counts as ended: the battle can still be won.
    systems_log().error("Error running level coro: %s%s", ex.what(), trace_text(stage.co.trace()));
    stage.co.reset();
    stage.run_complete = true;
  }
}

void opening_tip(Store* store) {
  if (store->_common_notifications) return;
  store->_common_notifications = true;
  auto tip = [](const char* kind, const char* id) {
    signals::emit(SGN_WAVE_NOTIFICATION, std::string(kind), std::string(id), false);
  };
  if (store->level_mode == GAME_MODE_HEROIC || store->level_mode == GAME_MODE_IRON) {
    tip("view", "TIP_UPGRADES");
  } else if (store->level_mode == GAME_MODE_ENDLESS) {
    tip("view", "TIP_SURVIVAL");
  }
  if (VH_GAME == "vh1") {
    if (store->selected_hero && !utils::is_seen(store, "TIP_HEROES")) tip("icon", "TIP_HEROES");
    if (store->level_mode == GAME_MODE_CAMPAIGN && store->level_idx >= 13 &&
        utils::count_stars(storage.load_slot()).total < 50 && !utils::is_seen(store, "TIP_ELITE")) {
      tip("view", "TIP_ELITE");
    }
  }
}

void insert_hero(Store* store, Stage& stage) {
  if (store->main_hero || stage.locked_hero.value_or(false) || stage.manual_hero_insertion) return;
  if (!level_utils::insert_hero(store) && !store->main_hero && !stage.locked_hero.value_or(false)) {
    // Asking again every tick would only repeat the failure; a hero not built yet was said
    // at the battle's start.
    const std::string hero = store->selected_hero.value_or("(none)");
    if (!pending_content::has("template", hero)) {
      systems_log().error("hero %s could not be inserted; the battle goes on without one", hero);
    }
    stage.locked_hero = true;
  }
}

// ---- the result in the slot -----------------------------------------------------------------

void save_hero_xp(Store* store, const Value& slot) {
  if (in_challenge(store)) {
    systems_log().info("Playing challenge, so skip saving hero xp");
    return;
  }
  const EntityPtr& hero = store->main_hero;
  if (!hero || !hero->hero) return;
  const Value& status = slot.at({"heroes", "status", hero->template_name});
  if (!status.is_table()) {
    systems_log().error("Active slot has no heroes status information. Skipping save");
    return;
  }
  // Levels follow from the experience; only the experience is kept.
  if (hero->hero->xp > status["xp"].number_or(0)) status.set("xp", hero->hero->xp);
}

void add_gems(const Value& slot, double gems) {
  slot.set("gems", slot["gems"].number_or(0) + gems);
}

void record_endless_score(Store* store, const Value& slot) {
  if (!slot["levels"].is_table()) slot.set("levels", Value::table());
  const Value& levels = slot["levels"];
  if (!levels[store->level_idx].is_table()) levels.set(store->level_idx, Value::table());
  const Value& stage = levels[store->level_idx];
  if (!stage[store->level_difficulty].is_table()) {
    stage.set(store->level_difficulty, Value::map({{"high_score", 0}, {"waves_survived", 0}}));
  }
  const Value& rec = stage[store->level_difficulty];
  if (rec["high_score"].number_or(0) < store->player_score) {
    rec.set("high_score", store->player_score);
    rec.set("waves_survived", store->wave_group_number);
  }
}

// A challenge's completion entry and rewards; whether it had been won before.
bool complete_challenge(Store* store, const Value& slot, int stars) {
  const LevelChallenge& ch = *store->level_challenge;
  if (!slot["challenges_completed"].is_table()) slot.set("challenges_completed", Value::table());
  const Value& done = slot["challenges_completed"];
  const Value id(ch.id);
  const bool already_won = !done[id].is_nil();
  if (!done[id].is_table()) done.set(id, Value::table());
  const Value& entry = done[id];
  const Value& old_stars = entry["stars"];
  const Value& old_lives = entry["lives"];
  if (old_stars.is_nil() || old_lives.is_nil() ||
      (old_stars.number_or(0) <= stars && old_lives.number_or(0) <= store->lives)) {
    entry.set("ts", std::floor(now_seconds()));
    entry.set("stars", stars);
    entry.set("lives", store->lives);
    entry.set("diff", store->level_difficulty);
  }
  if (ch.rewards) {
    if (!slot["bag"].is_table()) slot.set("bag", Value::table());
    const Value& bag = slot["bag"];
    const ChallengeRewards& rw = *ch.rewards;
    // Gems are paid at every win, the bag's items at the first one only.
    const std::pair<const char*, int> rewards[] = {{"coins", rw.coins},
                                                   {"dynamite", rw.dynamite},
                                                   {"freeze", rw.freeze},
                                                   {"gems", rw.gems},
                                                   {"hearts", rw.hearts}};
    for (const auto& [name, amount] : rewards) {
      systems_log().debug("adding reward %s of %s to slot", Value(name).describe(),
                          Value(amount).describe());
      if (std::string_view(name) == "gems") {
        add_gems(slot, amount);
      } else if (!already_won) {
        bag.set(name, bag[name].number_or(0) + amount);
      }
    }
  }
  return already_won;
}

void defeat(Store* store) {
  systems_log().info("++++ DEFEAT ++++");
  // The awards its handlers make and the result are written in one save, at the end.
  Storage::HeldSlotSaves one_write(storage);
  GameOutcome o;
  o.victory = false;
  o.level_idx = store->level_idx;
  o.level_mode = store->level_mode;
  o.level_difficulty = store->level_difficulty;
  store->game_outcome = o;
  store->paused = true;
  store->defeat_count = store->defeat_count.value_or(0) + 1;
  Value slot = storage.load_slot();
  if (slot.is_table()) {
    // Also one from an earlier battle that the world map has not merged yet.
    slot.set("last_victory", Value());
    save_hero_xp(store, slot);
    add_gems(slot, store->gems_collected);
    if (store->level_mode == GAME_MODE_ENDLESS) record_endless_score(store, slot);
  }
  signals::emit(SGN_GAME_DEFEAT, store);
  signals::emit(SGN_GAME_DEFEAT_AFTER, store);
  if (slot.is_table()) storage.save_slot(slot, std::nullopt, true);
}

void victory(Store* store) {
  systems_log().info("++++ VICTORY ++++");
  // The awards its handlers make and the rewards are written in one save, at the end.
  Storage::HeldSlotSaves one_write(storage);
  int stars = 1;
  if (store->level_mode == GAME_MODE_CAMPAIGN) {
    if (store->lives >= 18) {
      stars = 3;
    } else if (store->lives >= 6) {
      stars = 2;
    }
  }
  GameOutcome o;
  o.victory = true;
  o.level_idx = store->level_idx;
  o.level_mode = store->level_mode;
  o.level_difficulty = store->level_difficulty;
  o.lives_left = store->lives;
  o.stars = stars;
  store->game_outcome = o;
  Value slot = storage.load_slot();
  if (slot.is_table()) {
    save_hero_xp(store, slot);
    add_gems(slot, store->gems_collected);
    if (in_challenge(store)) {
      store->game_outcome->already_won = complete_challenge(store, slot, stars);
    } else if (!utils::level_record(slot["levels"], store->level_idx).is_table()) {
      // The map starts only stages it shows, each with its record: this battle was started
      // from the command line (a stage still locked, or a test stage the map never shows), so
      // there is no record for the map to merge the win into.
      systems_log().info("stage %d is not on the world map: its victory is not recorded",
                         store->level_idx);
    } else {
      slot.set("last_victory", Value::map({{"level_idx", store->level_idx},
                                           {"level_difficulty", store->level_difficulty},
                                           {"level_mode", store->level_mode},
                                           {"stars", stars}}));
    }
  }
  signals::emit(SGN_GAME_VICTORY, store);
  signals::emit(SGN_GAME_VICTORY_AFTER, store);
  if (slot.is_table()) storage.save_slot(slot, std::nullopt, true);
}

void update_level(Store* store) {
  // A stage that could not be loaded is never played, so it never wins or loses.
  if (!store->level || !store->level->load_failures.empty()) return;
  Stage& stage = *store->level;
  run_stage_script(store, stage);
  opening_tip(store);
  insert_hero(store, stage);
  if (store->game_outcome) return;
  if (store->lives < 1) {
    defeat(store);
  } else if (stage.run_complete && store->waves_finished &&
             !level_utils::has_alive_enemies(store).alive) {
    victory(store);
  }
}

}  // namespace

void win_battle(Store* store) {
  if (store->game_outcome || (store->level && !store->level->load_failures.empty())) return;
  victory(store);
}

System level_system() {
  System s;
  s.name = "level";
  s.init = init_level;
  s.on_update = [](double, double, Store* store) { update_level(store); };
  return s;
}
