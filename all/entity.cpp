#include "all/entity.h"

#include "all/components/all.h"

// Defined here, where every component is complete: copying boxes copies their records.
Entity::Entity() = default;
Entity::~Entity() = default;
Entity::Entity(const Entity& o) = default;
Entity::Entity(Entity&& o) noexcept = default;
Entity& Entity::operator=(const Entity& o) = default;
Entity& Entity::operator=(Entity&& o) noexcept = default;

const refl::RecordDesc& Entity::reflection() {
  using Self = Entity;
#define VH_SLOT_REFL(T, name) VH_REFL_FIELD(Box<T>, name)
  static const refl::FieldDesc fields[] = {VH_ENTITY_FIELDS(VH_REFL_FIELD)
                                               VH_ENTITY_SLOTS(VH_SLOT_REFL)};
#undef VH_SLOT_REFL
  static const refl::RecordDesc desc{"Entity", fields};
  return desc;
}

namespace refl {

namespace {

// A set component the entity holds reads and descends as its record, like a slot; writing
// nil removes it.
TypeOps set_entry_ops() {
  using Entry = ComponentSet::Entry;
  return TypeOps{
      "component",
      [](const void* o) {
        auto* x = static_cast<const Entry*>(o);
        return x->record ? x->kind->ops->get(x->record.get()) : zcore::Value();
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        auto* x = static_cast<Entry*>(o);
        if (v.is_nil()) {
          x->record.reset();
          return true;
        }
        if (!x->record) {
          if (e) *e = "the component is absent (add it by name first)";
          return false;
        }
        return x->kind->ops->set(x->record.get(), v, e);
      },
      [](void* o, std::string_view n) {
        auto* x = static_cast<Entry*>(o);
        const TypeOps* in = x->kind->ops;
        if (!x->record || !in->field) return Cursor{};
        return in->field(x->record.get(), n);
      },
      [](void* o, int i) {
        auto* x = static_cast<Entry*>(o);
        const TypeOps* in = x->kind->ops;
        if (!x->record || !in->index) return Cursor{};
        return in->index(x->record.get(), i);
      },
      [](const void* o) {
        auto* x = static_cast<const Entry*>(o);
        const TypeOps* in = x->kind->ops;
        if (!x->record || !in->names) return std::vector<std::string>{};
        return in->names(x->record.get());
      },
  };
}

// A set component the entity lacks (the place points at its kind): reads nil, as an empty slot
// does; only nil can be written.
TypeOps absent_ops() {
  return TypeOps{
      "component",
      [](const void*) { return zcore::Value(); },
      [](void*, const zcore::Value& v, std::string* e) {
        if (v.is_nil()) return true;
        if (e) *e = "the component is absent (add it by name first)";
        return false;
      },
      [](void*, std::string_view) { return Cursor{}; },
      [](void*, int) { return Cursor{}; },
      [](const void*) { return std::vector<std::string>{}; },
  };
}

const TypeOps* entry_ops() {
  static const TypeOps ops = set_entry_ops();
  return &ops;
}
const TypeOps* absent_component_ops() {
  static const TypeOps ops = absent_ops();
  return &ops;
}

Cursor set_component(Entity* e, const ComponentKind* k) {
  if (ComponentSet::Entry* x = e->extras.entry(k->set_id)) return Cursor{x, entry_ops()};
  return Cursor{const_cast<ComponentKind*>(k), absent_component_ops()};
}

// A fixed field or slot; a set component by name; or, for the components that took over free
// fields, one of their fields by its own name.
Cursor entity_field(void* o, std::string_view name) {
  if (Cursor c = record_field(Entity::reflection(), o, name)) return c;
  auto* e = static_cast<Entity*>(o);
  const ComponentKind* k = find_component_kind(name);
  if (k && k->set_id >= 0) return set_component(e, k);
  if (const ComponentKind* owner = root_name_owner(name)) {
    Cursor c = set_component(e, owner);
    return c.ops == entry_ops() ? c.ops->field(c.ptr, name) : c;
  }
  return Cursor{};
}

}  // namespace

TypeOps Ops<Entity>::make() {
  return TypeOps{
      "Entity",
      [](const void* o) {
        zcore::Value t = record_get(Entity::reflection(), o);
        static_cast<const Entity*>(o)->extras.for_each([&](const ComponentSet::Entry& x) {
          t.set(std::string(x.kind->name), x.kind->ops->get(x.record.get()));
        });
        return t;
      },
      // Every field the table names, each as its path would write it.
      [](void* o, const zcore::Value& v, std::string* err) {
        if (!v.is_table()) return set_error(err, "Entity", v);
        bool ok = true;
        std::string first_error;
        v.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& x) {
          std::string e;
          Cursor c = k.is_string() ? entity_field(o, k.as_string()) : Cursor{};
          if (!c) {
            e = "no field " + k.describe() + " in Entity";
          } else {
            if (c.ops->set(c.ptr, x, &e)) return;
            e = k.as_string() + ": " + e;
          }
          if (ok) first_error = e;
          ok = false;
        });
        if (!ok && err) *err = first_error;
        return ok;
      },
      &entity_field,
      nullptr,
      [](const void* o) {
        std::vector<std::string> out = record_names(Entity::reflection());
        static_cast<const Entity*>(o)->extras.for_each(
            [&](const ComponentSet::Entry& x) { out.emplace_back(x.kind->name); });
        return out;
      },
  };
}

}  // namespace refl
