// Where the family's shared code meets the game built on it: one interface that the game
// implements once (vh2/game_module.cpp) and that start-up, the battle set-up and each tool
// install explicitly; tests install a small fake. The shared code asks it for the game's
// numbers, its upgrade tree, its heroes, the content of a new save slot, the achievement table
// and its triggers, and the game's own templates; the records it hands over are declared here.
//
// With no game installed the family plays alone: plain numbers, no upgrades, no default hero,
// no slot template and no achievement table (the modules that need those log their absence).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

struct AchievementRow;
class Achievements;
class EntityDb;

// The economy, difficulty and hero-experience numbers that the shared battle systems read.
struct GameNumbers {
  // Gold per second still to wait when the player calls a wave early.
  double early_wave_reward_per_second = 1;
  // Gems an endless battle pays for every wave after the first, times the wave number less one.
  double endless_gems_for_wave = 1;
  // Gems of stage i (entry i, from 1) before the mode's share; the shares by mode (campaign,
  // heroic, iron).
  std::vector<double> gems_per_level;
  std::vector<double> gems_factor_per_mode;
  // Enemy hit points and speed by difficulty (easy, normal, hard).
  std::array<double, 3> difficulty_enemy_hp_max_factor{1, 1, 1};
  std::array<double, 3> difficulty_enemy_speed_factor{1, 1, 1};
  // Soldier hit points by difficulty: only the first game of the family scales them.
  std::optional<std::array<double, 3>> difficulty_soldier_hp_max_factor;
  // Entry i is the experience at which a hero reaches level i + 1.
  std::vector<double> hero_xp_thresholds;
  // How fast a hero learns: the level each stage is balanced for (stage index -> level; a
  // stage without an entry changes nothing), the factors for a hero one and two or more levels
  // below it and above it, and the factor of each difficulty (absent: 1).
  std::map<int, int> hero_level_expected;
  std::array<double, 2> hero_level_expected_multipliers_below{1, 2};
  std::array<double, 2> hero_level_expected_multipliers_above{0.5, 0.25};
  std::map<int, double> hero_xp_gain_per_difficulty_mode;

  // The gems each wave record of a stage and mode carries: the stage's gems times the mode's
  // share, shared out over the table's wave records and rounded down. A stage outside the gem
  // table, a mode without a share or a table without wave records gives 0.
  int gems_per_wave(int stage, int mode, int waves_count) const;
};

// One upgrade of the game's tree, as the shared scripts read it when a battle grants it.
struct UpgradeRecord {
  std::string name;
  std::string class_name;  // the record's `class`
  int level = 0;           // 1 to 5 within the class
  int icon = 0;            // "upgrades_icons_%04i", "upgrades_icons_off_%04i"
  int price = 0;           // stars
  // Effect fields (each record sets those its rule reads).
  std::optional<double> range_factor, cost_reduction, damage_factor, chance, armor_increase,
      health_factor, rally_range_factor, regen_factor, respawn_reduction, regen_cooldown,
      cost_factor, cooldown_factor, cooldown_reduction, damage_increase, spread_increase;
  std::vector<double> damage_factors;
  std::optional<std::string> template_name;
};

// The campaign's shape as the world map reads it: the unlock chains (each {first, last},
// {only}, or with `list` an explicit list of stages), the stage that ends the main campaign,
// the last campaign stage the map shows and the stars the campaign can give.
struct CampaignRules {
  struct Range {
    std::vector<int> stages;
    bool list = false;
  };
  std::vector<Range> level_ranges;
  int main_campaign_levels = 0;
  int last_level = 0;
  int max_stars = 0;
};

// What the world map's encyclopedia lists: the enemy pages' entries in their order (an entry
// always shown is open on a new slot) and the number of gameplay tips ("TIP_1" on).
struct EncyclopediaRules {
  struct Enemy {
    std::string name;
    bool always_shown = false;
  };
  std::vector<Enemy> enemies;
  int tips_count = 0;
};

// One of the game's tower lines as a challenge locks it: the build menu's item of its first
// level, the upgrade items of its second and third, and its two advanced towers.
struct TowerLine {
  std::string build, level_2, level_3, advanced_1, advanced_2;
};

class GameModule {
 public:
  virtual ~GameModule() = default;

  // The game's numbers themselves, not a copy: what a writer changes while the game runs (the
  // debug keys' speed nudge, rescaled gem shares) is what the next reader sees.
  virtual GameNumbers& numbers() = 0;
  // Rescales the gem shares by mode by remote factors (the advert-funded edition): share i
  // becomes factor i times the unscaled share i; a share without a factor stays unscaled.
  // Repeated calls scale the unscaled shares, never compound.
  virtual void apply_gems_factors(const std::vector<double>& factors) {}

  // The upgrade tree. At every battle start and restart the level system hands over the bought
  // levels (class name -> level) and, once the stage is set up, the stage's cap for patching
  // the templates; during the battle scripts ask for the upgrades that act at run time. The
  // record is there only when this battle grants it.
  virtual void set_upgrade_levels(const zcore::Value& levels) {}
  virtual void patch_upgrades(std::optional<int> max_level) {}
  virtual const UpgradeRecord* get_upgrade(std::string_view name) const { return nullptr; }
  // A number that changes whenever an answer of get_upgrade may change, so that a script may
  // keep the answer while it stays the same; 0: keep none (ask every time).
  virtual uint64_t upgrades_stamp() const { return 0; }
  // The whole tree as the world map sells it, whatever is bought: every record by name, and
  // the class names in the map's order (empty: the game sells no upgrades).
  virtual const std::map<std::string, UpgradeRecord, std::less<>>& upgrade_list() const;
  virtual std::vector<std::string> upgrade_classes() const { return {}; }

  // Heroes: the template placed when the player chose none (empty: no hero), and the level of
  // an amount of experience (nothing: the template's level stands).
  virtual std::string default_hero() const { return {}; }
  virtual std::optional<int> hero_level_for_xp(double xp) const { return std::nullopt; }
  // The skill points a hero owns at levels 1 to 10 (entry i for level i + 1; empty: none).
  virtual std::vector<int> skill_points_for_hero_level() const { return {}; }

  // The campaign's stages and stars (nothing: no campaign).
  virtual CampaignRules campaign_rules() const { return {}; }
  virtual EncyclopediaRules encyclopedia_rules() const { return {}; }
  // The tower lines in the challenge links' order (empty: the game has no lines to lock).
  virtual std::vector<TowerLine> tower_lines() const { return {}; }

  // The content of a new save slot, asked once per storage start (nothing: not available).
  virtual std::optional<zcore::Value> slot_template() { return std::nullopt; }
  // The achievement table, asked once per run, and the game's triggers, registered after the
  // achievements module's own handlers.
  virtual std::vector<AchievementRow> achievement_rows();
  virtual void register_achievement_triggers(Achievements& a) {}

  // The game's scripts, registered by every template load after the family's and before any
  // template binds one (so again at each load: the same names with the same functions).
  virtual void register_scripts() {}
  // The game's stage modules (stage_modules::add), registered when the game is installed.
  virtual void register_stages() {}
  // The game's templates (and the components they bring), registered by every template load
  // after the family's own.
  virtual void register_templates(EntityDb& db) {}
  // A battle start's loading of the animation table and the templates: by default the
  // animation database's table and every template module.
  virtual void load_animations();
  virtual void load_templates();

  // Seconds since the epoch (challenge completion stamps): by default the system clock.
  virtual double now() const;
};

// Makes the game the one the shared code asks (nullptr: the family alone) and registers its
// stage modules. The caller keeps it alive while it is installed.
void install_game_module(GameModule* game);
// The installed game, or the family alone.
GameModule& game_module();
// The installed game, or nullptr (to put it back after a scoped install).
GameModule* installed_game_module();
