/*
 * Keeps the templates that battle entities are copied from, the default records of components, and
 * the table from component names to kinds. That table fills itself on first use: slots and list
 * elements come from make_kinds, then set components enter through register_component_kind. load
 * drops the old content, fills `components`, registers the scripts and then runs the modules in
 * order, because add_comps hands templates copies of the records in `components`. Afterwards
 * create_entity copies a template, and adopt numbers the copy and watches it through a weak
 * handle. Failed registrations and template lookups are logged and come back as null or false.
 */
#include "all/entity_db.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "all/components/all.h"
#include "all/components/components.h"
#include "all/game_module.h"
#include "all/pending_content.h"
#include "all/scripts.h"
#include "all/templates.h"
#include "lib/zcore/log.h"

EntityDb entity_db;

namespace {

zcore::Logger& log() {
  // The child logger is looked up on the first call, not during static initialization.
  static zcore::Logger& l = zcore::log::root().child("entity_db");
  return l;
}

// Content not built yet was said once at the battle's start; anything else missing is a fault.
void report_missing(std::string_view name) {
  if (pending_content::has("template", name)) {
    log().debug("template %s not built yet", std::string(name));
  } else {
    log().error("template %s not found", std::string(name));
  }
}

// A kind with a name, a type, reflection and the functions that make and copy its record. It has
// no slot functions, so unless registration gives it a set number, assign and clear do nothing;
// `sprite` and `melee_attack` are such list elements.
template <class T>
ComponentKind element(std::string_view name) {
  return ComponentKind{name, typeid(T), refl::ops_of<T>(), &component_detail::make_record<T>,
                       &component_detail::copy_record<T>};
}

// Adds access to one Box member of Entity. The member pointer is a template argument, so the
// lambdas need no capture, and names that share a struct still reach their own member: `slow` and
// `fast` are both SpeedFactor.
template <class T, Box<T> Entity::*M>
ComponentKind slot(std::string_view name) {
  ComponentKind k = element<T>(name);
  k.slot_record = [](const Entity& e) -> void* { return (e.*M).get(); };
  // The value is assigned, not the pointer, so the entity does not share the caller's record. `r`
  // must point to a T: the cast checks nothing.
  k.slot_assign = [](Entity& e, const void* r) { e.*M = *static_cast<const T*>(r); };
  k.slot_clear = [](Entity& e) { (e.*M).reset(); };
  return k;
}

#define VH_SLOT(T, name) slot<T, &Entity::name>(#name)

// A slot added to VH_ENTITY_SLOTS needs its line here too, or its name stays unknown to
// find_component_kind. The eight `*_attack` names share the struct Attack, which lets register_c
// take one as the base of another.
std::vector<ComponentKind> make_kinds() {
  return {
      VH_SLOT(Pos, pos),
      VH_SLOT(Heading, heading),
      VH_SLOT(Health, health),
      VH_SLOT(HealthBar, health_bar),
      VH_SLOT(Regen, regen),
      VH_SLOT(Damage, damage),
      VH_SLOT(Motion, motion),
      VH_SLOT(ForceMotion, force_motion),
      VH_SLOT(NavPath, nav_path),
      VH_SLOT(NavRally, nav_rally),
      VH_SLOT(NavGrid, nav_grid),
      VH_SLOT(Fade, fade),
      element<TweenProp>("tween_prop"),
      VH_SLOT(Tween, tween),
      VH_SLOT(Timed, timed),
      VH_SLOT(DelayedPlay, delayed_play),
      VH_SLOT(Sequence, sequence),
      VH_SLOT(DelayedSequence, delayed_sequence),
      VH_SLOT(ClickPlay, click_play),
      element<Sprite>("sprite"),
      VH_SLOT(Render, render),
      element<Text>("text"),
      VH_SLOT(Texts, texts),
      VH_SLOT(ParticleSystem, particle_system),
      VH_SLOT(MainScript, main_script),
      element<Power>("power"),
      VH_SLOT(Powers, powers),
      VH_SLOT(UserPower, user_power),
      VH_SLOT(UserItem, user_item),
      VH_SLOT(Water, water),
      VH_SLOT(Cliff, cliff),
      VH_SLOT(UserSelection, user_selection),
      VH_SLOT(Ui, ui),
      VH_SLOT(Info, info),
      VH_SLOT(Unit, unit),
      VH_SLOT(Tower, tower),
      VH_SLOT(TowerHolder, tower_holder),
      VH_SLOT(Enemy, enemy),
      VH_SLOT(Soldier, soldier),
      VH_SLOT(Reinforcement, reinforcement),
      VH_SLOT(Lifespan, lifespan),
      VH_SLOT(Hero, hero),
      element<HeroSkill>("hero_skill"),
      VH_SLOT(Barrack, barrack),
      element<Attack>("melee_attack"),
      element<Attack>("spell_attack"),
      element<Attack>("bullet_attack"),
      element<Attack>("area_attack"),
      element<Attack>("aura_attack"),
      element<Attack>("mod_attack"),
      element<Attack>("spawn_attack"),
      element<Attack>("custom_attack"),
      VH_SLOT(Melee, melee),
      VH_SLOT(Ranged, ranged),
      VH_SLOT(AttackSet, timed_attacks),
      VH_SLOT(AttackSet, timed_actions),
      VH_SLOT(Attacks, attacks),
      VH_SLOT(AttackSet, auras),
      VH_SLOT(Revive, revive),
      VH_SLOT(DeathSpawns, death_spawns),
      VH_SLOT(Dodge, dodge),
      VH_SLOT(Vis, vis),
      VH_SLOT(Cloak, cloak),
      VH_SLOT(Pickpocket, pickpocket),
      VH_SLOT(IdleFlip, idle_flip),
      VH_SLOT(Spawner, spawner),
      VH_SLOT(Graveyard, graveyard),
      VH_SLOT(TrackKills, track_kills),
      VH_SLOT(TrackDamage, track_damage),
      VH_SLOT(Modifier, modifier),
      VH_SLOT(Dps, dps),
      VH_SLOT(Hps, hps),
      VH_SLOT(ArmorBuff, armor_buff),
      VH_SLOT(HealOnKill, heal_on_kill),
      VH_SLOT(SpeedFactor, slow),
      VH_SLOT(SpeedFactor, fast),
      VH_SLOT(Bullet, bullet),
      VH_SLOT(Spell, spell),
      VH_SLOT(Aura, aura),
      VH_SLOT(SoundEvents, sound_events),
      VH_SLOT(Tunnel, tunnel),
      VH_SLOT(CountGroup, count_group),
      VH_SLOT(MarkFlags, mark_flags),
      VH_SLOT(Teleport, teleport),
      VH_SLOT(Polymorph, polymorph),
      VH_SLOT(Selfdestruct, selfdestruct),
      VH_SLOT(Taunts, taunts),
      element<TauntSet>("taunt_set"),
      VH_SLOT(Moon, moon),
      VH_SLOT(Endless, endless),
      VH_SLOT(Plant, plant),
      VH_SLOT(Crystal, crystal),
      VH_SLOT(Transfer, transfer),
      VH_SLOT(Editor, editor),
      VH_SLOT(MainScript, editor_script),
  };
}

#undef VH_SLOT

// Whether a free field holds something (what a copy of a template's fields carries over).
template <class T>
bool is_present(const std::optional<T>& v) {
  // An optional holding false or 0 counts as present, so a merged template can turn a flag off.
  return v.has_value();
}
bool is_present(const zcore::Value& v) {
  return !v.is_nil();
}
bool is_present(const DeepValue& v) {
  return !v.is_nil();
}
bool is_present(const PerDifficulty& v) {
  return v.is_set();
}
bool is_present(const EntityPtr& v) {
  return static_cast<bool>(v);
}
template <typename T>
bool is_present(const std::vector<T>& v) {
  return !v.empty();
}
// With no empty state to test, `template_name` is carried over by every merge: the entity ends up
// with the name of the last template appended.
bool is_present(const std::string&) {
  return true;
}
// This overload and the int one exist for `pending_removal` and `id`. VH_MERGE_FIELD skips those
// two by a run-time test of the name, so the call must still compile for them.
bool is_present(bool) {
  return true;
}
bool is_present(int) {
  return true;
}

// Lays `src` over `dst`. What `src` lacks stays as it was in `dst`; what it has replaces the whole
// record, not single fields inside it. If both have `health`, for example, nothing of the old
// `health` remains.
void merge_template(Entity& dst, const Entity& src) {
// The entity keeps its own `id` and removal state; a template's values would break its identity in
// the simulation.
#define VH_MERGE_FIELD(T, name, ...)                                                     \
  if (std::string_view(#name) != "id" && std::string_view(#name) != "pending_removal" && \
      is_present(src.name)) {                                                            \
    dst.name = src.name;                                                                 \
  }
  VH_ENTITY_FIELDS(VH_MERGE_FIELD)
#undef VH_MERGE_FIELD
#define VH_MERGE_SLOT(T, name) \
  if (src.name) dst.name = src.name;
  VH_ENTITY_SLOTS(VH_MERGE_SLOT)
#undef VH_MERGE_SLOT
  src.extras.for_each([&](const ComponentSet::Entry& x) { x.kind->assign(dst, x.record.get()); });
}

// "." matches any character, every other character itself.
bool pattern_at(std::string_view text, size_t at, std::string_view pattern) {
  // Checked first so that `text[at + i]` below stays in range. With text "xabc" and pattern "a.c",
  // `at` 1 fits (1 + 3 = 4) and matches, while `at` 2 is refused.
  if (at + pattern.size() > text.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '.' && pattern[i] != text[at + i]) return false;
  }
  return true;
}

// The table from component name to kind. The fixed slots and the family's set components
// enter on first use; game modules add theirs through register_component.
struct KindTable {
  bool ready = false;
  // A deque, because the maps and `set_kinds` point into it and push_back on a deque leaves its
  // elements where they are.
  std::deque<ComponentKind> kinds;
  // Also a deque: each kind's `name` is a view into one of these strings, and moving a short
  // string would leave the view dangling.
  std::deque<std::string> names;                // the names of the kinds added at run time
  std::vector<const ComponentKind*> set_kinds;  // by set number
  std::map<std::string, const ComponentKind*, std::less<>> by_name;
  // Field names that can be used directly on an entity, each with the set component that owns the
  // field.
  std::map<std::string, const ComponentKind*, std::less<>> root_names;
};

KindTable& kind_table() {
  static KindTable t;
  if (!t.ready) {
    // Set before the filling starts, because register_component_kind calls kind_table again; with
    // `ready` still false that call would start filling anew without end.
    t.ready = true;
    for (const ComponentKind& k : make_kinds()) {
      // The pointer is taken from the deque's copy, since `k` lives in a vector that is gone after
      // the loop.
      t.kinds.push_back(k);
      t.by_name.emplace(std::string(k.name), &t.kinds.back());
    }
    // Comes after the slots are in the table, so that a set component whose name clashes with a
    // slot is refused.
    register_family_components();
  }
  return t;
}

// Why a set component's name or root names cannot be taken, or empty.
std::string name_taken(const KindTable& t, std::string_view name) {
  // The result completes a message ending in "the name ...". Slots are found here before the
  // reflection is asked, so `pos` is "another component", while `cooldown` is "a field of Entity".
  if (t.by_name.count(name)) return "is another component";
  if (Entity::reflection().find(name)) return "is a field of Entity";
  if (t.root_names.count(name)) return "is a field of another component";
  return {};
}

}  // namespace

const std::deque<ComponentKind>& component_kinds() {
  return kind_table().kinds;
}

const ComponentKind* find_component_kind(std::string_view name) {
  const KindTable& t = kind_table();
  auto it = t.by_name.find(name);
  return it == t.by_name.end() ? nullptr : it->second;
}

const ComponentKind* set_component_kind(int set_id) {
  const KindTable& t = kind_table();
  // A negative number, as well as one past the last registered, gives null.
  return set_id >= 0 && set_id < static_cast<int>(t.set_kinds.size()) ? t.set_kinds[set_id]
                                                                      : nullptr;
}

const ComponentKind* root_name_owner(std::string_view name) {
  const KindTable& t = kind_table();
  auto it = t.root_names.find(name);
  return it == t.root_names.end() ? nullptr : it->second;
}

// For callers that need a reference and have no way to go on without the kind; `type_name` only
// serves the message.
const ComponentKind& set_kind_checked(int set_id, const char* type_name) {
  const ComponentKind* k = set_component_kind(set_id);
  if (!k) throw std::logic_error(std::string("no component is registered for ") + type_name);
  return *k;
}

// All checks come before the first change to the table, so a refused kind leaves nothing behind.
// The result points into the table and stays valid as more kinds are added.
const ComponentKind* register_component_kind(ComponentKind kind) {
  KindTable& t = kind_table();
  if (const ComponentKind* old = find_component_kind(kind.name)) {
    // Registering the same set component again is no error and yields the first entry; the same
    // name with another type, or the name of a slot or list element, is refused.
    if (old->set_id >= 0 && old->type == kind.type) return old;
    log().error("component %s is already registered", std::string(kind.name));
    return nullptr;
  }
  if (std::string why = name_taken(t, kind.name); !why.empty()) {
    log().error("component %s cannot be registered: the name %s", std::string(kind.name), why);
    return nullptr;
  }
  std::vector<std::string> fields;
  if (kind.root_names && kind.ops->names) {
    // The names are asked of a record, so a temporary one is made just for this.
    std::shared_ptr<void> r = kind.make();
    fields = kind.ops->names(r.get());
    for (const std::string& f : fields) {
      std::string why = name_taken(t, f);
      // The kind is not in `by_name` yet, so name_taken cannot see a field that has the
      // component's own name.
      if (why.empty() && f == kind.name) why = "is the component's own";
      if (!why.empty()) {
        log().error("component %s cannot answer to %s at the entity's root: the name %s",
                    std::string(kind.name), f, why);
        return nullptr;
      }
    }
  }
  t.names.emplace_back(kind.name);
  // The caller's text may not outlive the call, so the view is moved to the table's own string.
  kind.name = t.names.back();
  kind.slot_record = nullptr;
  kind.slot_assign = nullptr;
  kind.slot_clear = nullptr;
  // The number is the index the kind is about to get in `set_kinds`: the first is 0, the next 1.
  // set_component_kind relies on this match.
  kind.set_id = static_cast<int>(t.set_kinds.size());
  t.kinds.push_back(kind);
  const ComponentKind* k = &t.kinds.back();
  t.set_kinds.push_back(k);
  t.by_name.emplace(std::string(k->name), k);
  for (const std::string& f : fields) t.root_names.emplace(f, k);
  return k;
}

// Null means the entity lacks the component, or that the kind is a list element, which an entity
// never holds directly.
void* ComponentKind::record_in(const Entity& e) const {
  if (slot_record) return slot_record(e);
  return set_id >= 0 ? e.extras.find(set_id) : nullptr;
}

void ComponentKind::assign(Entity& e, const void* record) const {
  if (slot_assign) {
    slot_assign(e, record);
  } else if (set_id >= 0) {
    // The set takes ownership of what it is given, so it gets a copy; otherwise entities would
    // share the default record.
    e.extras.put(this, copy(record));
  }
}

void ComponentKind::clear(Entity& e) const {
  if (slot_clear) {
    slot_clear(e);
  } else if (set_id >= 0) {
    e.extras.erase(set_id);
  }
}

bool has_component(const Entity& e, std::string_view name) {
  // An unknown name simply gives false, with nothing logged.
  const ComponentKind* k = find_component_kind(name);
  return k && k->has(e);
}

// ---- modules and loading --------------------------------------------------------------------

std::vector<EntityDb::Module> EntityDb::modules() {
  return {
      {ORDER_TEMPLATES, "all/templates", &register_templates},
      {ORDER_GAME_TEMPLATES, "game", [](EntityDb& db) { game_module().register_templates(db); }}};
}

void EntityDb::load() {
  load(modules());
}

void EntityDb::load(const std::vector<Module>& modules) {
  // Must run before `made_` is cleared, as it finds the entities through that list.
  release_entities();
  made_.clear();
  last_id = 1;
  // Without this, register_c would refuse each name as already existing on a second load.
  components.clear();
  entities.clear();
  register_components(*this);
  // Every script a template may bind by name exists before the first template binds one.
  register_scripts();
  // The set components that the family's registration gave no defaults of its own (those of
  // game modules among them) get their types' defaults.
  for (const ComponentKind& k : component_kinds()) {
    // Names that already have defaults are skipped, since register_c would log them as duplicates.
    // It adds to `components`, not to the deque being walked.
    if (k.set_id >= 0 && !components.count(k.name)) register_c(k.name);
  }
  std::vector<Module> sorted = modules;
  // Stable, so modules with equal order run in the order they were listed.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Module& a, const Module& b) { return a.order < b.order; });
  for (const Module& m : sorted) {
    if (m.fn) m.fn(*this);
  }
}

void EntityDb::release_entities() {
  // Drops only the `co` of the two scripts; an entity itself lives on for as long as someone holds
  // it.
  for (const std::weak_ptr<Entity>& w : made_) {
    if (EntityPtr e = w.lock()) {
      if (e->main_script) e->main_script->co.reset();
      if (e->editor_script) e->editor_script->co.reset();
    }
  }
}

int EntityDb::live_entities() const {
  int n = 0;
  // Templates are not counted, because register_t does not pass them through adopt.
  for (const std::weak_ptr<Entity>& w : made_) n += w.expired() ? 0 : 1;
  return n;
}

EntityPtr EntityDb::adopt(std::shared_ptr<Entity> e) {
  // Overwrites the id copied from the template or the cloned entity, so ids rise from 1 after a
  // load.
  e->id = last_id++;
  // Keep the weak list from growing without bound over a long battle.
  if (made_.size() >= 4096 && made_.size() % 4096 == 0) {
    std::erase_if(made_, [](const std::weak_ptr<Entity>& w) { return w.expired(); });
  }
  made_.push_back(e);
  return e;
}

// ---- templates ------------------------------------------------------------------------------

EntityPtr EntityDb::register_t(std::string_view name) {
  if (entities.count(name)) {
    log().error("template %s already exists", std::string(name));
    return nullptr;
  }
  auto t = std::make_shared<Entity>();
  t->template_name = std::string(name);
  entities.emplace(std::string(name), t);
  return t;
}

EntityPtr EntityDb::register_t(std::string_view name, std::string_view base) {
  // Checked here as well, so that a duplicate name is reported ahead of a missing base.
  if (entities.count(name)) {
    log().error("template %s already exists", std::string(name));
    return nullptr;
  }
  auto it = entities.find(base);
  if (it == entities.end() || !it->second) {
    log().error("template base %s does not exist", std::string(base));
    return nullptr;
  }
  return register_t(name, *it->second);
}

EntityPtr EntityDb::register_t(std::string_view name, const Entity& base) {
  if (entities.count(name)) {
    log().error("template %s already exists", std::string(name));
    return nullptr;
  }
  auto t = std::make_shared<Entity>(base);
  // `base` can be any Entity, so state that belongs to a live one is reset; the deep copy keeps
  // later edits of the template away from the base.
  t->id = 0;
  t->pending_removal = false;
  t->template_name = std::string(name);
  entities.emplace(std::string(name), t);
  return t;
}

EntityPtr EntityDb::get_template(std::string_view name) {
  auto it = entities.find(name);
  if (it == entities.end() || !it->second) {
    report_missing(name);
    return nullptr;
  }
  // This is the template itself, not a copy: changes to it show in entities created later, not in
  // those already made.
  return it->second;
}

void EntityDb::set_template(std::string_view name, EntityPtr tpl) {
  // Replaces an existing template without complaint. `template_name` is not touched, so entities
  // carry the name stored in `tpl`, not this key. A null `tpl` makes lookups report the name as
  // missing.
  entities.insert_or_assign(std::string(name), std::move(tpl));
}

EntityPtr EntityDb::create_entity(std::string_view template_name) {
  auto it = entities.find(template_name);
  if (it == entities.end() || !it->second) {
    report_missing(template_name);
    return nullptr;
  }
  return create_entity(*it->second);
}

// An entity gets a control block of its own (not make_shared's single block): the weak handle
// the made list keeps would otherwise hold the whole entity's memory until the list is pruned,
// so that every new entity went to memory not touched for thousands of entities.
EntityPtr EntityDb::create_entity(const Entity& tpl) {
  return adopt(std::shared_ptr<Entity>(new Entity(tpl)));
}

EntityPtr EntityDb::clone_entity(const Entity& e) {
  return adopt(std::shared_ptr<Entity>(new Entity(e)));
}

// Templates are merged in the order given, so a later one wins where two hold the same thing. A
// missing name stops the loop, and those merged before it stay merged.
bool EntityDb::append_templates(Entity* e, std::initializer_list<std::string_view> names) {
  if (!e) {
    log().error("entity is nil");
    return false;
  }
  for (std::string_view n : names) {
    auto it = entities.find(n);
    if (it == entities.end() || !it->second) {
      report_missing(n);
      return false;
    }
    merge_template(*e, *it->second);
  }
  return true;
}

std::vector<std::string> EntityDb::search_entity(std::string_view pattern) const {
  std::vector<std::string> out;
  for (const auto& [name, t] : entities) {
    // Adding on the left avoids the unsigned wrap that `name.size() - pattern.size()` would give
    // for a pattern longer than the name. An empty pattern matches every name at 0.
    for (size_t at = 0; at + pattern.size() <= name.size(); ++at) {
      if (pattern_at(name, at, pattern)) {
        out.push_back(name);
        // One hit is enough; going on could list the same name twice.
        break;
      }
    }
  }
  return out;
}

// ---- components -----------------------------------------------------------------------------

const EntityDb::ComponentRecord* EntityDb::find_component(std::string_view name,
                                                          const char* missing_fmt) {
  // `missing_fmt` must have one `%s`, which receives the name.
  auto it = components.find(name);
  if (it == components.end()) {
    log().error(missing_fmt, std::string(name));
    return nullptr;
  }
  return &it->second;
}

void EntityDb::type_mismatch(std::string_view name) {
  log().error("component %s has another record type", std::string(name));
}

// Makes the default record for a name, either fresh or as a copy of the base's record. The
// returned pointer is for setting the defaults; the database owns the record, and load drops it.
void* EntityDb::register_c(std::string_view name, std::optional<std::string_view> base) {
  if (components.count(name)) {
    log().error("component %s already exists", std::string(name));
    return nullptr;
  }
  const ComponentKind* kind = find_component_kind(name);
  if (!kind) {
    log().error("component %s is not a component of this game", std::string(name));
    return nullptr;
  }
  std::shared_ptr<void> record;
  if (base) {
    auto it = components.find(*base);
    if (it == components.end()) {
      log().error("component base %s does not exist", std::string(*base));
      return nullptr;
    }
    // The types are compared, not the names: `spell_attack` can build on `melee_attack`, but not
    // on `health`. Copying a record of another type through `void*` would be undefined behaviour.
    if (it->second.kind->type != kind->type) {
      log().error("component base %s has another record type than %s", std::string(*base),
                  std::string(name));
      return nullptr;
    }
    record = kind->copy(it->second.record.get());
  } else {
    record = kind->make();
  }
  // Read before the move below, which leaves `record` empty.
  void* raw = record.get();
  components.emplace(std::string(name), ComponentRecord{kind, std::move(record)});
  return raw;
}

void* EntityDb::get_component(std::string_view name) {
  const ComponentRecord* r = find_component(name, "component %s not found");
  // The shared default record: writing to it changes what add_comps gives from then on.
  return r ? r->record.get() : nullptr;
}

// Gives the entity copies of the registered defaults, replacing a record it already has. It stops
// at the first bad name, and components added before that stay.
bool EntityDb::add_comps(Entity* e, std::initializer_list<std::string_view> names) {
  if (!e) {
    log().error("entity is nil");
    return false;
  }
  for (std::string_view n : names) {
    auto it = components.find(n);
    if (it == components.end()) {
      log().error("component %s does not exist", std::string(n));
      return false;
    }
    const ComponentKind* k = it->second.kind;
    // assign would silently do nothing for a list element, so the mistake is reported here.
    if (!k->carried()) {
      log().error("component %s is a list element, not an entity component", std::string(n));
      return false;
    }
    k->assign(*e, it->second.record.get());
  }
  return true;
}

bool EntityDb::add_comps(Entity* e, const std::vector<std::string>& names) {
  // Checked before the loop so that a null entity is reported even when `names` is empty.
  if (!e) {
    log().error("entity is nil");
    return false;
  }
  for (const std::string& n : names) {
    // An initializer_list cannot be built from a vector, so the names go one by one, with the same
    // stop at the first failure.
    if (!add_comps(e, {std::string_view(n)})) return false;
  }
  return true;
}
