// Unit roles: the common unit data, towers and build spots, enemies, soldiers and barracks,
// heroes with their skills, tower powers and the player's powers and items.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/core.h"

// The list takes a macro F and applies it to every entry, and the struct below passes VH_MEMBER to
// turn the entries into members. An entry gives the type, the name and, where there is one, the
// starting value. Notes inside the list must use the slash-star form: the backslashes join all its
// lines before comments are stripped, so a line comment would swallow every entry after it.
#define UNIT_FIELDS(F)                                     \
  F(std::optional<std::string>, name)                      \
  F(int, size, UNIT_SIZE_SMALL)                            \
  F(std::string, blood_color, BLOOD_RED)                   \
  F(bool, can_explode, true)                               \
  F(bool, can_disintegrate, true)                          \
  F(std::string, explode_fx, "fx_unit_explode")            \
  F(std::string, disintegrate_fx, "fx_enemy_desintegrate") \
  F(std::string, death_animation, "death")                 \
  F(bool, show_blood_pool, true)                           \
  F(Point, hit_offset)                                     \
  F(Point, mod_offset)                                     \
  F(Point, marker_offset)                                  \
  F(bool, marker_hidden, false)                            \
  F(std::optional<Point>, pop_offset)                      \
  F(double, damage_factor, 1)                              \
  F(int, level, 0)                                         \
  F(bool, ignore_stun, false)                              \
  F(bool, is_stunned, false)                               \
  F(int, stun_count, 0)                                    \
  F(bool, hide_after_death, false)                         \
  F(bool, hide_during_death, false)                        \
  F(std::optional<double>, fade_time_after_death)          \
  F(std::optional<int>, spawner_id)                        \
  F(double, price, 0)                                      \
  /* the area a large unit is hit in, around its position */ \
  F(std::optional<Rect>, hit_rect)                         \
  /* the land values, kept while in water */               \
  F(std::optional<Point>, _orig_hit_offset)                \
  F(std::optional<Point>, _orig_mod_offset)                \
  F(std::optional<bool>, _orig_can_explode)                \
  F(std::optional<bool>, _orig_show_blood_pool)
struct Unit {
  // The std::optional members start unset, so a reader can tell a value that was never given from
  // 0, false or an empty text. For the saved land flags this matters, since false is a proper
  // saved value.
  UNIT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Unit)
};

// A Point entry takes its two coordinates as separate arguments, so range_offset starts at (0,
// 12). The level is optional here, while a Unit's level is a plain number starting at 0. The
// holder_id is a plain zcore::Value, so if it ever held a table, copies of the record would share
// that table; DeepValue is the type that avoids this.
#define TOWER_FIELDS(F)                     \
  F(bool, can_be_mod, true)                 \
  F(bool, can_be_sold, true)                \
  F(bool, can_do_magic, true)               \
  F(double, damage_factor, 1)               \
  F(Point, default_rally_pos)               \
  F(bool, flip_x, false)                    \
  F(bool, hide_dust, false)                 \
  F(std::optional<int>, level)              \
  F(std::string, name, "")                  \
  F(double, price, 0)                       \
  F(Point, range_offset, 0, 12)             \
  F(Point, menu_offset, 0, 2)               \
  F(double, refund_factor, 0.6)             \
  F(int, size, TOWER_SIZE_SMALL)            \
  F(std::optional<int>, terrain_style)      \
  F(std::optional<std::string>, type)       \
  F(bool, can_hover, true)                  \
  F(double, long_idle_cooldown, 3)          \
  F(Point, long_idle_pos, REF_W, 0)         \
  F(int, block_count, 0)                    \
  F(bool, blocked, false)                   \
  F(bool, destroy, false)                   \
  F(bool, sell, false)                      \
  F(std::optional<std::string>, upgrade_to) \
  F(zcore::Value, holder_id)                \
  F(double, spent, 0)
struct Tower {
  TOWER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Tower)
};

using PreviewIds = std::map<std::string, int>;
// The map type needs its alias above: the preprocessor splits macro arguments at commas, so
// std::map<std::string, int> written inside F would be read as two arguments. Counts, LevelStats
// and HeroSkills serve their lists in the same way.
#define TOWER_HOLDER_FIELDS(F) \
  F(bool, blocked, false)      \
  F(double, unblock_price, 0)  \
  F(PreviewIds, preview_ids)   \
  F(bool, custom, false)
struct TowerHolder {
  TOWER_HOLDER_FIELDS(VH_MEMBER)
  VH_REFLECTED(TowerHolder)
};

using Counts = std::map<std::string, int>;
// lives_cost may be written in a template as one number or as a list of three.
// Difficulty::patch_templates turns a list into the entry of the battle's level, so {1, 2, 3}
// becomes 2 on normal. The starting value is the plain number 1, which that patch leaves as it is.
#define ENEMY_FIELDS(F)                \
  F(std::optional<std::string>, name)  \
  F(bool, can_do_magic, true)          \
  F(bool, can_accept_magic, true)      \
  F(std::vector<int>, blockers)        \
  F(std::optional<int>, max_blockers)  \
  F(Point, melee_slot, 38, 0)          \
  F(Point, necromancer_offset)         \
  F(int, valid_terrains, TERRAIN_LAND) \
  F(int, gold, 0)                      \
  F(int, gold_bag, 0)                  \
  F(PerDifficulty, lives_cost, 1)      \
  F(int, gems, 0)                      \
  F(Counts, counts)                    \
  F(bool, remove_at_goal_line, true)
struct Enemy {
  ENEMY_FIELDS(VH_MEMBER)
  VH_REFLECTED(Enemy)
};

// tower_id and target_id are plain numbers, so a soldier keeps neither of the two alive through
// them. Both start unset, which is distinct from an id of 0.
#define SOLDIER_FIELDS(F)             \
  F(std::optional<std::string>, name) \
  F(std::optional<int>, tower_id)     \
  F(Point, melee_slot_offset)         \
  F(std::optional<int>, target_id)    \
  F(double, courage_ts, 0)
struct Soldier {
  SOLDIER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Soldier)
};

// The duration starts at 21 as in Lifespan, but fade starts on here and off there, so a template
// moved from one component to the other has to state fade itself.
#define REINFORCEMENT_FIELDS(F) \
  F(double, duration, 21)       \
  F(bool, fade, true)           \
  F(bool, fade_in, false)       \
  F(bool, fade_out, false)      \
  F(std::optional<double>, hp_before_timeout)
struct Reinforcement {
  REINFORCEMENT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Reinforcement)
};

// ts starts at 0, and nothing in the record ties it to the moment the entity is inserted.
#define LIFESPAN_FIELDS(F) \
  F(double, duration, 21)  \
  F(bool, fade, false)     \
  F(double, ts, 0)
struct Lifespan {
  LIFESPAN_FIELDS(VH_MEMBER)
  VH_REFLECTED(Lifespan)
};

// rally_terrains is a set of bits joined with |, so code must test it with & and not compare it
// with a single terrain. door_hold_time is written as fifteen frames divided by the frame rate,
// which makes it a time in seconds. The soldiers list is a plain std::vector, so copying the
// record copies its entries, unlike SystemOwned, whose copy starts empty.
#define BARRACK_FIELDS(F)                            \
  F(int, max_soldiers, 3)                            \
  F(std::string, soldier_type, "")                   \
  F(double, rally_range, 0)                          \
  F(double, rally_radius, 25)                        \
  F(double, rally_angle_offset, 0)                   \
  F(int, rally_terrains, TERRAIN_LAND | TERRAIN_ICE) \
  F(bool, rally_anywhere, false)                     \
  F(bool, has_door, true)                            \
  F(double, door_hold_time, 15 / FPS)                \
  F(bool, door_open, false)                          \
  F(double, door_open_ts, 0)                         \
  F(std::vector<EntityPtr>, soldiers)                \
  F(std::optional<Point>, rally_pos)                 \
  F(bool, rally_new, false)                          \
  F(std::optional<std::string>, unit_bought)         \
  F(std::optional<Point>, respawn_offset)
struct Barrack {
  BARRACK_FIELDS(VH_MEMBER)
  VH_REFLECTED(Barrack)
};

// Values by level: each key holds one value per level (ten for a hero, three for a skill).
using LevelStats = std::map<std::string, std::vector<double>>;

// The element record of `hero.skills`. Beside the hero room's fields a skill carries its own
// values for skill levels 1 to 3 (`per_level`: "extra_damage", "cooldown", ...), which the hero's
// level-up reads.
#define HERO_SKILL_FIELDS(F)                     \
  F(std::optional<std::string>, name)            \
  F(std::optional<std::string>, key)             \
  F(int, level, 0)                               \
  F(double, xp_gain_factor, 1)                   \
  F(std::optional<std::vector<double>>, xp_gain) \
  F(DeepValue, xp_level_steps)                   \
  F(int, hr_order, 1)                            \
  F(std::optional<std::vector<int>>, hr_cost)    \
  F(std::optional<int>, hr_icon)                 \
  F(LevelStats, per_level)
// The level starts at 0, which stands for a skill not learned yet, so value() gives nothing until
// the level is raised.
struct HeroSkill {
  HERO_SKILL_FIELDS(VH_MEMBER)
  VH_REFLECTED(HeroSkill)

  // The value of `key` at the skill's level; nothing while it is not learned, or for a key or
  // a level the skill has no value for.
  std::optional<double> value(const std::string& key) const {
    // The lookup uses find and not the index operator, which would add an empty list for an
    // unknown key and is not allowed in a const method.
    auto it = per_level.find(key);
    // The order of the tests matters: the iterator may be read for the list's size only after it
    // is known not to be the end.
    if (level < 1 || it == per_level.end() || level > static_cast<int>(it->second.size())) {
      return std::nullopt;
    }
    // Levels count from 1 and the list from 0: with {10, 20, 30}, level 2 reads index 1 and gives
    // 20, while level 4 was already turned away above.
    return it->second[static_cast<size_t>(level - 1)];
  }
};

using HeroSkills = std::map<std::string, HeroSkill>;
// A hero starts at level 1, while the skills it holds start at 0. The "hp_max" list in
// level_stats, where there is one, is what the difficulty patch scales for a hero in place of
// health.hp_max.
#define HERO_FIELDS(F)                                    \
  F(int, level, 1)                                        \
  F(double, xp, 0)                                        \
  F(double, xp_queued, 0)                                 \
  F(LevelStats, level_stats)                              \
  F(HeroSkills, skills)                                   \
  F(std::optional<int>, fixed_stat_health)                \
  F(std::optional<int>, fixed_stat_attack)                \
  F(std::optional<int>, fixed_stat_range)                 \
  F(std::optional<int>, fixed_stat_speed)                 \
  F(bool, stage_hero, false)                              \
  F(std::optional<double>, tombstone_show_time)           \
  F(std::string, tombstone_decal, "decal_hero_tombstone") \
  F(std::optional<Point>, respawn_point)                  \
  F(bool, use_custom_spawn_point, false)                  \
  F(LevelUpFn, fn_level_up)
struct Hero {
  HERO_FIELDS(VH_MEMBER)
  VH_REFLECTED(Hero)
};

// The element record of `powers`.
#define POWER_FIELDS(F)               \
  F(int, max_level, 3)                \
  F(int, level, 0)                    \
  F(double, price_base, 0)            \
  F(double, price_inc, 0)             \
  F(bool, changed, false)             \
  F(std::optional<std::string>, name) \
  F(std::optional<int>, enc_icon)     \
  F(PowerUpgradeFn, on_power_upgrade) \
  F(std::optional<int>, attack_idx)
// The level starts at 0 and max_level at 3. Nothing in the record holds the level within that
// limit, so the code that raises it has to.
struct Power {
  POWER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Power)
};

// powers: power name -> power record.
struct Powers : std::map<std::string, Power> {};

// Even a single field goes through a list macro, so the struct is built in the same way as the
// others and a further field needs no other change.
#define USER_POWER_FIELDS(F) F(int, level, 1)
struct UserPower {
  USER_POWER_FIELDS(VH_MEMBER)
  VH_REFLECTED(UserPower)
};

// A marker: the entity is an item bought in the shop and used in battle.
struct UserItem {
  VH_REFLECTED(UserItem)
};

namespace refl {
// Powers is a struct of its own and not an alias, so this specialization applies to it alone and
// not to every map from text to Power. It has to be declared before any code uses Ops<Powers>, or
// that code would pick the general template.
template <>
struct Ops<Powers> {
  static TypeOps make();
};
}  // namespace refl
