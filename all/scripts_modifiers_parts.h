// What the modifier and aura scripts share: finding their target and themselves in the store,
// the visibility test, sizing a sprite by the target's unit size, following the target, and
// hiding a unit while it is away (and giving it back, from the update or from the removal).
// Every routine is null-safe and keeps no state of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/mod_state.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/log.h"

namespace scripts::mod_parts {

// The scripts' logger ("scripts").
zcore::Logger& log();

// The entity the store holds under the id, or null.
EntityPtr find(const Store* store, std::optional<int> id);
// The modifier's target in the store (modifier.target_id), or null.
EntityPtr target_of(const Store* store, const Entity* self);
// The store's handle of a script's own entity. During the entity's own insertion it is not in
// the store yet: the handle then does not own it and serves only for the call it is given to
// (the signal handlers read it and keep nothing).
EntityPtr handle_of(const Store* store, Entity* self);
// Queues the removal of the script's own entity (once; nothing when it is not in the store).
void remove_self(Store* store, Entity* self);

// The modifier's duration (0 when unset) and the seconds since its ts, re-read each tick so a
// re-application that moves ts lengthens the effect.
double duration_of(const Entity* self);
double since_ts(const Store* store, const Entity* self);

// The visibility test of the modifier against the target; a target without `vis` passes.
bool passes_vis(const Entity& target, const Entity& self);
// Logs the refusal of a target by visibility.
void log_vis_refusal(const Entity& self, const Entity& target);

// The target's unit size as an index into a three-entry list (0 to 2); 1 (medium) without
// a unit.
size_t size_index(const Entity& target);
// The entry of a size list for the target's size, or null.
template <class T>
const T* by_size(const std::optional<std::vector<T>>& list, const Entity& target) {
  if (!list) return nullptr;
  const size_t i = size_index(target);
  return i < list->size() ? &(*list)[i] : nullptr;
}
// Whether the target's first sprite is flipped.
bool flipped(const Entity& target);
// The point {x, y} of a table from template names for the target's template name, else the
// "default" one.
std::optional<Point> named_point(const DeepValue& table, const std::string& template_name);

// From now on the script's entity shares the target's position record.
void follow(Entity* self, Entity& target);

// The modifier's own running state, created on first use.
ModState& state_of(Entity* self);

// Hides the unit as a teleport or a stun does: not clickable, health bar hidden (its old state
// kept), its sprites, its other modifiers and the auras that follow it hidden in keep mode.
// Noted in the modifier's state, so that `give_back` can undo it from the remove hook.
void hide_target(Store* store, Entity* self, Entity& target);
// Undoes hide_target once: clickable, the health bar as it was (still hidden on a dead unit
// when `bar_unless_dead`), sprites, modifiers and auras shown in restore mode.
void show_target(Store* store, Entity* self, Entity& target, bool bar_unless_dead);
// From a remove hook: shows the target when the modifier still holds it hidden.
void give_back(Store* store, Entity* self, Entity* target);

// A new entity of a template at the point, its first sprite sized by the target and started
// now, queued; null for an unknown template.
EntityPtr place_fx(Store* store, const std::string& name, Point at, const Entity* target);

}  // namespace scripts::mod_parts
