#include "all/utils_damage.h"

#include <algorithm>
#include <cmath>

#include "all/components/core.h"
#include "all/components/effect.h"

namespace utils {

namespace {

// Nearest whole number, halves up.
double round_half_up(double x) {
  return std::floor(x + 0.5);
}

// The share of the damage the target's armour stops, from the first kind that matches.
double protection(const Health& h, const Damage& d) {
  const uint32_t t = d.damage_type;
  if (t & DAMAGE_POISON) return h.poison_armor;
  if (t & (DAMAGE_TRUE | DAMAGE_DISINTEGRATE)) return 0;
  if (t & DAMAGE_PHYSICAL) return h.armor.value() - d.reduce_armor;
  if (t & DAMAGE_MAGICAL) return h.magic_armor.value() - d.reduce_magic_armor;
  if (t & (DAMAGE_EXPLOSION | DAMAGE_ELECTRICAL)) return (h.armor.value() - d.reduce_armor) / 2;
  if (t == DAMAGE_NONE) return 1;
  return 0;
}

}  // namespace

double predict_damage(const Entity& target, const Damage& d) {
  if (!target.health) return 0;
  const Health& h = *target.health;
  const double hp = h.hp.value_or(h.hp_max.value());
  // Never below 0: a target already at (or past) 0 hit points, which a no-kill hit would
  // leave at hp - 1, and a negative amount would otherwise read as a heal.
  if (d.damage_type & (DAMAGE_INSTAKILL | DAMAGE_EAT)) return std::max(0.0, hp);

  const double prot = std::clamp(protection(h, d), 0.0, 1.0);
  double base = d.value;
  if ((d.damage_type & DAMAGE_MAGICAL) && h.damage_factor_magical) {
    base = round_half_up(base * *h.damage_factor_magical);
  }
  base = round_half_up(base * h.damage_factor);

  // Soldiers lose the damage after armour rounded up, everyone else rounded down.
  double result = target.soldier ? base - std::floor(base * prot) : std::floor(base * (1 - prot));
  if ((d.damage_type & DAMAGE_NO_KILL) && !(hp > result)) result = hp - 1;
  return std::max(0.0, result);
}

std::vector<EntityPtr> get_modifiers(const Store* store, const Entity& e,
                                     const std::vector<std::string>* templates) {
  std::vector<EntityPtr> out;
  for (const auto& [id, m] : store->entities) {
    if (!m || !m->modifier || m->modifier->target_id != e.id) continue;
    if (templates &&
        std::find(templates->begin(), templates->end(), m->template_name) == templates->end()) {
      continue;
    }
    out.push_back(m);
  }
  return out;
}

std::pair<bool, std::vector<EntityPtr>> has_modifiers(const Store* store, const Entity& e,
                                                      const std::optional<std::string>& name) {
  std::vector<std::string> one;
  if (name) one.push_back(*name);
  std::vector<EntityPtr> mods = get_modifiers(store, e, name ? &one : nullptr);
  const bool any = !mods.empty();
  return {any, std::move(mods)};
}

bool has_modifier_in_list(const Store* store, const Entity& e,
                          const std::vector<std::string>& templates) {
  return !get_modifiers(store, e, &templates).empty();
}

std::pair<bool, std::vector<EntityPtr>> has_modifier_types(const Store* store, const Entity& e,
                                                           std::initializer_list<int> types) {
  std::vector<EntityPtr> out;
  for (const EntityPtr& m : get_modifiers(store, e)) {
    const std::optional<int>& t = m->modifier->type;
    if (t && std::find(types.begin(), types.end(), *t) != types.end()) out.push_back(m);
  }
  const bool any = !out.empty();
  return {any, std::move(out)};
}

}  // namespace utils
