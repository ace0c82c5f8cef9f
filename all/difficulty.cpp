/*
 * Holds the battle's difficulty level and rewrites the templates of an entity registry in place
 * for it. patch_templates walks every template once: soldiers' hit points are scaled first, under
 * one game's rules, then the fields of enemies, auras, modifiers and bullets are settled. pick
 * does the work for a single field and reports whether it held a list, which is how the walk knows
 * whether to apply a general factor instead. set_level has to come before the patch, since the
 * patch reads the stored level.
 */
#include "all/difficulty.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "lib/zcore/log.h"

Difficulty difficulty;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("difficulty");
  return l;
}

// The clamp keeps the index within 0 to 2 for any level.
double factor_of(const std::array<double, 3>& list, int level) {
  return list[static_cast<size_t>(std::clamp(level, 1, 3) - 1)];
}

}  // namespace

void Difficulty::set_level(int level) {
  if (level < DIFFICULTY_EASY || level > DIFFICULTY_HARD) {
    log().error("difficulty level %d is not one of 1 to 3; using %d", level,
                std::clamp(level, DIFFICULTY_EASY, DIFFICULTY_HARD));
    level = std::clamp(level, DIFFICULTY_EASY, DIFFICULTY_HARD);
  }
  level_ = level;
}

bool Difficulty::pick(PerDifficulty& field, std::string_view what,
                      std::string_view template_name) const {
  if (!field.is_list()) return false;
  // The size is read before the pick, because the pick replaces the list. With {10, 20} at level 3
  // the field becomes 20 and the log tells that 2 values were given.
  const int given = static_cast<int>(field.list().size());
  field.pick(level_);
  if (given < 3) {
    // Content fault: the levels past the list's end take its last entry.
    log().error("%s of %s gives %d values per difficulty instead of 3; difficulty %d takes %s",
                std::string(what), std::string(template_name), given, level_,
                zcore::Value(field.value()).describe());
  }
  return true;
}

void Difficulty::patch_templates() {
  patch_templates(entity_db);
}

void Difficulty::patch_templates(EntityDb& db, std::string_view game) {
  const GameNumbers& rules = game_module().numbers();
  const bool vh1 = game == "vh1";
  log().debug("patching templates for difficulty %d", level_);

  for (const auto& [name, t] : db.entities) {
    if (!t) continue;
    Entity& e = *t;
    auto pk = [&](PerDifficulty& f, std::string_view what) { return pick(f, what, name); };

    // The factor is optional in the game's numbers; without it soldiers keep their hit points.
    if (vh1 && e.soldier && rules.difficulty_soldier_hp_max_factor) {
      const double f = factor_of(*rules.difficulty_soldier_hp_max_factor, level_);
      std::vector<double>* hero_hp = nullptr;
      if (e.hero) {
        auto it = e.hero->level_stats.find("hp_max");
        if (it != e.hero->level_stats.end()) hero_hp = &it->second;
      }
      // A hero's hit points come from its list by hero level, so each entry of that list is scaled
      // and health.hp_max is left alone.
      if (hero_hp) {
        for (double& hp : *hero_hp) hp = std::floor(hp * f);
      } else if (!e.health) {
        log().debug("no hp_max in %s", name);
      } else if (!e.health->hp_max.is_list() && f != 1) {
        e.health->hp_max = PerDifficulty(std::floor(e.health->hp_max.value() * f));
      }
    }

    if (e.enemy) {
      if (e.health) {
        // A list is taken as the final value for the level, so the factor applies only to a plain
        // number.
        if (!pk(e.health->hp_max, "health.hp_max")) {
          const double f = factor_of(rules.difficulty_enemy_hp_max_factor, level_);
          if (f != 1 && e.health->hp_max.is_set()) {
            const double hp = e.health->hp_max.value();
            // With 55 hit points and a factor of 1.25 the product is 68.75: the first rule rounds
            // down to 68, the other rounds up to the next ten, 70.
            e.health->hp_max =
                PerDifficulty(vh1 ? std::floor(hp * f) : 10 * std::ceil(hp * f / 10));
          }
        }
        pk(e.health->armor, "health.armor");
        pk(e.health->magic_armor, "health.magic_armor");
      }
      if (e.motion) {
        if (!pk(e.motion->max_speed, "motion.max_speed")) {
          const double f = factor_of(rules.difficulty_enemy_speed_factor, level_);
          if (f != 1 && e.motion->max_speed.is_set()) {
            e.motion->max_speed = PerDifficulty(e.motion->max_speed.value() * f);
          }
        }
        pk(e.motion->speed_limit, "motion.speed_limit");
      }
      if (e.death_spawns) pk(e.death_spawns->quantity, "death_spawns.quantity");
      pk(e.enemy->lives_cost, "enemy.lives_cost");
      if (e.melee) {
        for (Attack& a : e.melee->attacks) {
          pk(a.damage_max, "melee.attacks.damage_max");
          pk(a.damage_min, "melee.attacks.damage_min");
          pk(a.cooldown, "melee.attacks.cooldown");
        }
      }
      if (e.ranged) {
        for (Attack& a : e.ranged->attacks) pk(a.cooldown, "ranged.attacks.cooldown");
      }
      if (e.timed_attacks) {
        for (Attack& a : e.timed_attacks->list) {
          pk(a.cooldown, "timed_attacks.list.cooldown");
          pk(a.damage_max, "timed_attacks.list.damage_max");
          pk(a.damage_min, "timed_attacks.list.damage_min");
          pk(a.max_clones, "timed_attacks.list.max_clones");
        }
      }
      pk(e.power_block_duration, "power_block_duration");
    }

    // From here on the fields are patched whether or not the template is an enemy, and no factor
    // applies: plain values stay as written.
    if (e.aura) {
      pk(e.aura->damage_max, "aura.damage_max");
      pk(e.aura->damage_min, "aura.damage_min");
    }
    if (e.modifier) pk(e.modifier->duration, "modifier.duration");
    if (e.bullet) {
      pk(e.bullet->damage_max, "bullet.damage_max");
      pk(e.bullet->damage_min, "bullet.damage_min");
    }
  }
}
