// entity_db: the registry from which every battle object is made.
//
// Two name-keyed registries: components (named records of default fields, one per component
// kind, see all/components/kind.h) and templates (named entity prototypes). A template becomes an
// entity by deep copy, with the next id. `load` empties both and runs the registration code again:
// the components first (all/components), then the template modules in their order (the generic
// templates, then the installed game's), so every battle starts from fresh templates and fresh
// script state.
//
// The entity database knows nothing of the simulation: the entities it makes are plain
// records until someone queues them. Failures are logged on the logger "entity_db" and
// reported by an empty result; nothing throws.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "all/components/kind.h"
#include "all/entity.h"

// Whether the entity has the component of that name (an empty slot counts as lacking it).
bool has_component(const Entity& e, std::string_view name);

class EntityDb {
 public:
  // A registration function run by `load`, in ascending order (then by name).
  struct Module {
    int order = 0;
    std::string name;
    void (*fn)(EntityDb& db) = nullptr;
  };
  static constexpr int ORDER_TEMPLATES = 100;       // all/templates
  static constexpr int ORDER_GAME_TEMPLATES = 200;  // the installed game's
  // The modules every `load` runs: the family's templates, then the installed game's.
  static std::vector<Module> modules();

  // A registered component record (the defaults of that component).
  struct ComponentRecord {
    const ComponentKind* kind = nullptr;
    std::shared_ptr<void> record;
  };
  using TemplateMap = std::map<std::string, EntityPtr, std::less<>>;

  // Registry state.
  std::map<std::string, ComponentRecord, std::less<>> components;
  TemplateMap entities;  // template name -> template record
  int last_id = 1;       // the id the next created entity receives

  // Empties the registries, resets the ids to 1, drops the coroutines of every entity made
  // since the last load, and registers the components and then the modules above.
  void load();
  // The same with the given modules instead of the registered ones (tests, tools).
  void load(const std::vector<Module>& modules);

  // A new template: a deep copy of the base (a registered template, or a record), or empty;
  // its template_name set. Nullptr (logged) for a name already registered or a missing base.
  EntityPtr register_t(std::string_view name);
  EntityPtr register_t(std::string_view name, std::string_view base);
  EntityPtr register_t(std::string_view name, const Entity& base);

  // A new component record: a deep copy of the base component, or the type's defaults.
  void* register_c(std::string_view name, std::optional<std::string_view> base = std::nullopt);
  template <class T>
  T* register_c(std::string_view name, std::optional<std::string_view> base = std::nullopt) {
    return checked<T>(name, register_c(name, base));
  }
  // The same with a record as the base.
  template <refl::Reflected T>
  T* register_c(std::string_view name, const T& base) {
    T* r = register_c<T>(name);
    if (r) *r = base;
    return r;
  }

  // A deep copy of a component's defaults (to put further sprites, attacks, tween properties
  // into lists). Nullopt (logged) when it is not registered or not a T.
  template <class T>
  std::optional<T> clone_c(std::string_view name) {
    const ComponentRecord* r = find_component(name, "component %s does not exist");
    if (!r) return std::nullopt;
    T* t = checked<T>(name, r->record.get(), r->kind);
    if (!t) return std::nullopt;
    return *t;
  }

  // Sets each named component of the entity to a fresh copy of its defaults, in order,
  // replacing what was there; stops (logged) at the first name that is not registered.
  bool add_comps(Entity* e, std::initializer_list<std::string_view> names);
  bool add_comps(Entity* e, const std::vector<std::string>& names);
  bool add_comps(const EntityPtr& e, std::initializer_list<std::string_view> names) {
    return add_comps(e.get(), names);
  }

  // A new entity: a deep copy of the template with id = last_id, then last_id + 1.
  // Nullptr (logged, the counter unchanged) for a template that is not registered.
  EntityPtr create_entity(std::string_view template_name);
  EntityPtr create_entity(const Entity& tpl);
  // A deep copy of an entity with the next id; the source keeps its own.
  EntityPtr clone_entity(const Entity& e);

  // Deep-copies every field of each template onto the entity (components present in the
  // template and free fields that hold a value; never the id), in order; stops (logged) at
  // the first template that is not registered.
  bool append_templates(Entity* e, std::initializer_list<std::string_view> names);

  // The registered component record itself (not a copy).
  void* get_component(std::string_view name);
  template <class T>
  T* get_component(std::string_view name) {
    const ComponentRecord* r = find_component(name, "component %s not found");
    return r ? checked<T>(name, r->record.get(), r->kind) : nullptr;
  }
  // The registered template itself (not a copy): changing it changes the template for the
  // rest of the battle.
  EntityPtr get_template(std::string_view name);
  // Stores the record under the name, replacing any template there, without a copy: the name
  // becomes an alias, and entities made through it carry the aliased template's name.
  void set_template(std::string_view name, EntityPtr tpl);

  // The records of a table (any keys) that have every named component; with no names, all of
  // them. In the table's order (by id for the battle's entities).
  template <class Map>
  static std::vector<EntityPtr> filter(const Map& table,
                                       std::initializer_list<std::string_view> names = {});
  std::vector<EntityPtr> filter_templates(
      std::initializer_list<std::string_view> names = {}) const {
    return filter(entities, names);
  }
  // Template names in which the pattern matches somewhere ("." matches any character, every
  // other character itself), by name.
  std::vector<std::string> search_entity(std::string_view pattern) const;

  // Destroys the coroutines of every entity made since the last load that is still alive, so
  // that no cycle through a coroutine frame outlives its battle. Run by load, and by the
  // battle screen when a battle ends.
  void release_entities();
  // Entities made since the last load that are still alive (tests and leak checks).
  int live_entities() const;

 private:
  const ComponentRecord* find_component(std::string_view name, const char* missing_fmt);
  template <class T>
  T* checked(std::string_view name, void* record, const ComponentKind* kind = nullptr) {
    if (!record) return nullptr;
    if (!kind) kind = find_component_kind(name);
    if (!kind || kind->type != std::type_index(typeid(T))) {
      type_mismatch(name);
      return nullptr;
    }
    return static_cast<T*>(record);
  }
  void type_mismatch(std::string_view name);
  EntityPtr adopt(std::shared_ptr<Entity> e);

  std::vector<std::weak_ptr<Entity>> made_;
};

// The filter iteration the systems use every tick: walks a table in place, without building
// a list, over the (key, entity) pairs whose entity has each given component (up to three).
// The table must not gain or lose keys while it is walked.
// A component kind found by its name at the first use and kept (a kind never moves), for the
// walks that run every tick.
class KindByName {
 public:
  constexpr explicit KindByName(std::string_view name) : name_(name) {}
  const ComponentKind* get() const {
    if (!kind_) kind_ = find_component_kind(name_);
    return kind_;
  }

 private:
  std::string_view name_;
  mutable const ComponentKind* kind_ = nullptr;
};

template <class Map>
class FilterRange {
 public:
  using It = typename Map::const_iterator;
  FilterRange(const Map& m, std::initializer_list<std::string_view> names);
  FilterRange(const Map& m, std::initializer_list<const KindByName*> kinds) : map_(&m) {
    for (const KindByName* k : kinds) {
      if (n_ == 3) break;
      kinds_[n_++] = k->get();
    }
  }
  class iterator {
   public:
    iterator(It it, It end, const FilterRange* r) : it_(it), end_(end), r_(r) { skip(); }
    const typename Map::value_type& operator*() const { return *it_; }
    const typename Map::value_type* operator->() const { return &*it_; }
    iterator& operator++() {
      ++it_;
      skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return it_ == o.it_; }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }

   private:
    void skip() {
      while (it_ != end_ && !r_->accepts(*it_->second)) ++it_;
    }
    It it_, end_;
    const FilterRange* r_;
  };
  iterator begin() const { return iterator(map_->begin(), map_->end(), this); }
  iterator end() const { return iterator(map_->end(), map_->end(), this); }
  bool accepts(const Entity& e) const {
    for (int i = 0; i < n_; ++i) {
      if (!kinds_[i] || !kinds_[i]->has(e)) return false;
    }
    return true;
  }

 private:
  const Map* map_;
  const ComponentKind* kinds_[3] = {nullptr, nullptr, nullptr};
  int n_ = 0;
};

template <class Map>
FilterRange<Map>::FilterRange(const Map& m, std::initializer_list<std::string_view> names)
    : map_(&m) {
  for (std::string_view n : names) {
    if (n_ == 3) break;
    kinds_[n_++] = find_component_kind(n);
  }
}

template <class Map>
FilterRange<Map> filter_iter(const Map& table, std::initializer_list<std::string_view> names) {
  return FilterRange<Map>(table, names);
}
template <class Map>
FilterRange<Map> filter_iter(const Map& table, std::initializer_list<const KindByName*> kinds) {
  return FilterRange<Map>(table, kinds);
}

template <class Map>
std::vector<EntityPtr> EntityDb::filter(const Map& table,
                                        std::initializer_list<std::string_view> names) {
  std::vector<const ComponentKind*> kinds;
  for (std::string_view n : names) kinds.push_back(find_component_kind(n));
  std::vector<EntityPtr> out;
  for (const auto& [key, e] : table) {
    if (!e) continue;
    bool ok = true;
    for (const ComponentKind* k : kinds) {
      if (!k || !k->has(*e)) {
        ok = false;
        break;
      }
    }
    if (ok) out.push_back(e);
  }
  return out;
}

extern EntityDb entity_db;
