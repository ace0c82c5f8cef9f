// The area aura scripts, bound by name from templates ("scripts.aura_apply_mod.update", ...):
// entities that act in cycles on the units inside an ellipse around themselves or their source,
// or on the battle as a whole.
//
// aura_apply_mod puts modifiers on the units it takes (admission then decides on each),
// aura_apply_damage damages them, aura_unit_regen and aura_hero_regen heal their source,
// loop_sound_aura repeats a sound while its source lives, aura_screen_shake shakes the
// battlefield through store.world_offset. Each `update` is a coroutine resumed once per tick
// (tick time) from the tick of insertion; `insert` runs at the insertion (false refuses).
#pragma once

#include <vector>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::aura_apply_mod {
bool insert(Entity* self, Store* store, MainScript* script);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::aura_apply_mod
namespace scripts::aura_apply_damage {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::aura_unit_regen {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::aura_hero_regen {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::loop_sound_aura {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::aura_screen_shake {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}

namespace scripts::auras {
// The units an aura takes this cycle, in the store's order: alive units with `vis` and
// `health` that pass its visibility test, inside its ellipse, of its allowed templates and
// none of its excluded ones, and (with filter_source) not its source.
std::vector<EntityPtr> units_in(const Store* store, const Entity& aura, bool filter_source);
}  // namespace scripts::auras
