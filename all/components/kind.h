// Component kinds: what is known about each component name, and the table from name to kind.
//
// Most components an entity carries are fixed slots of Entity (all/entity.h). The others are
// declared beside the scripts of the one family that owns them, each in its own header, and
// held in the entity's component set; a game module registers its own the same way, with
// register_component, before the entity database loads. Both kinds answer by name alike:
// add_comps, register_c, filters, property paths and dumps.
#pragma once

#include <deque>
#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

#include "all/components/reflect.h"

struct Entity;

// What is known about a component name: its record type and, for the components that
// entities carry, where the entity holds it. Element records (sprite, text, tween_prop,
// power, hero_skill, the attack records, taunt_set) are not carried.
struct ComponentKind {
  std::string_view name;
  std::type_index type;
  const refl::TypeOps* ops;
  std::shared_ptr<void> (*make)();               // a default record
  std::shared_ptr<void> (*copy)(const void* r);  // a deep copy of a record
  // A fixed slot of Entity: its accessors (the record in the slot, or nullptr).
  void* (*slot_record)(const Entity& e) = nullptr;
  void (*slot_assign)(Entity& e, const void* record) = nullptr;
  void (*slot_clear)(Entity& e) = nullptr;
  // A component of the entity's set: its number there (from 0), else -1.
  int set_id = -1;
  // A set component whose fields also answer by their own names at the entity's root (the
  // paths they had when they were free fields of Entity).
  bool root_names = false;

  // Whether entities carry the component (false for element records).
  bool carried() const { return slot_record || set_id >= 0; }
  // The entity's record of this component, or nullptr when it lacks it.
  void* record_in(const Entity& e) const;
  bool has(const Entity& e) const { return record_in(e) != nullptr; }
  // Gives the entity a deep copy of the record, replacing what it held.
  void assign(Entity& e, const void* record) const;
  void clear(Entity& e) const;
};

// Every component name, in the order of registration: the fixed slots and element records in
// their order of declaration, then the family's set components, then those of game modules.
// Addresses stay valid as kinds are added.
const std::deque<ComponentKind>& component_kinds();
const ComponentKind* find_component_kind(std::string_view name);
// The set component of that number, or nullptr.
const ComponentKind* set_component_kind(int set_id);
// The set component whose field answers to `name` at the entity's root, or nullptr.
const ComponentKind* root_name_owner(std::string_view name);

// Adds a component of the entity's set (the kind's slot accessors are ignored; it gets the
// next set number). Returns the registered kind, or nullptr (logged) for a name taken by
// another record type, or a root name that another field or component already answers to.
// Registering a name again with the same type returns the first registration.
const ComponentKind* register_component_kind(ComponentKind kind);

// The number of T's set component (its first registered name), -1 while it has none.
template <class T>
struct ComponentId {
  static inline int value = -1;
};

// T's set component; throws std::logic_error for a type that no one registered (a mistake in
// the code, not in data).
template <class T>
const ComponentKind& set_kind_of();
const ComponentKind& set_kind_checked(int set_id, const char* type_name);

namespace component_detail {
template <class T>
std::shared_ptr<void> make_record() {
  return std::make_shared<T>();
}
template <class T>
std::shared_ptr<void> copy_record(const void* r) {
  return std::make_shared<T>(*static_cast<const T*>(r));
}
}  // namespace component_detail

struct ComponentOptions {
  bool root_names = false;  // see ComponentKind::root_names
};

// Registers a component of the entity's set under `name`, with T's defaults. Names that share
// T are variants of one component; typed access (Entity::get<T>) reaches the first of them.
template <refl::Reflected T>
const ComponentKind* register_component(std::string_view name, ComponentOptions opt = {}) {
  ComponentKind k{name, typeid(T), refl::ops_of<T>(), &component_detail::make_record<T>,
                  &component_detail::copy_record<T>};
  k.root_names = opt.root_names;
  const ComponentKind* r = register_component_kind(k);
  if (r && ComponentId<T>::value < 0) ComponentId<T>::value = r->set_id;
  return r;
}

template <class T>
const ComponentKind& set_kind_of() {
  if (ComponentId<T>::value < 0)
    component_kinds();  // the family's components register on first use
  return set_kind_checked(ComponentId<T>::value, typeid(T).name());
}
