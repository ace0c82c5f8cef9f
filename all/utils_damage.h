// utils: the damage formula and the queries on the modifiers that sit on a unit.
//
// `predict_damage` is the one place where armour, damage kinds and damage factors turn a
// damage record into lost hit points: the health system applies exactly its result, and
// scripts call it beforehand to know whether a hit will kill.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all/store.h"

struct Damage;

namespace utils {

// The whole number of hit points the damage takes from the target: never negative, 0 without
// `health`.
double predict_damage(const Entity& target, const Damage& damage);

// The modifiers on the entity (entities whose `modifier.target_id` is its id), only those of
// the listed templates when a list is given; possibly empty.
std::vector<EntityPtr> get_modifiers(const Store* store, const Entity& e,
                                     const std::vector<std::string>* templates = nullptr);
// Whether any modifier (of the template, when given) is on the entity, and their list.
std::pair<bool, std::vector<EntityPtr>> has_modifiers(
    const Store* store, const Entity& e, const std::optional<std::string>& template_name = {});
bool has_modifier_in_list(const Store* store, const Entity& e,
                          const std::vector<std::string>& templates);
// Whether a modifier of one of the MOD_TYPE_* types is on the entity, and their list.
std::pair<bool, std::vector<EntityPtr>> has_modifier_types(const Store* store, const Entity& e,
                                                           std::initializer_list<int> types);

}  // namespace utils
