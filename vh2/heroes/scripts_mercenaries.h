// The mercenaries' own script: the djinn's spell ("scripts.spell_djinn.insert" / ".update"),
// which turns the enemy it names into a trinket. The mercenaries themselves act through the
// family's barrack-soldier script, their camps through the family's camp script.
#pragma once

#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

using FxNames = std::vector<std::string>;
// What a djinn's spell may leave where its enemy stood, one chosen at random. "djinn_spell" by
// name; the field also answers at the entity's root ("fx_options").
#define DJINN_SPELL_FIELDS(F) F(FxNames, fx_options)
struct DjinnSpell {
  DJINN_SPELL_FIELDS(VH_MEMBER)
  VH_REFLECTED(DjinnSpell)
};

namespace vh2_scripts {
// Registers the component above (again at every template load: a repeat is no change).
void register_mercenary_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::spell_djinn {
// Runs when the spell is inserted (tick time). Eats the enemy `spell.target_id` names, makes it
// unfit for another spell, leaves a trinket and smoke, counts the achievement; false (the spell
// never enters) when the enemy is gone or already changed.
bool insert(Entity* self, Store* store, MainScript* script);
// Queues the spell's own removal at its first pass, the tick it was inserted.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::spell_djinn
