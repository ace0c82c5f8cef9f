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
