/*
 * Turns the enemy named by a spell entity into a trinket: the work happens in insert, and update
 * only takes the spell away again. insert refuses a target that is gone or already carries the
 * polymorph ban; otherwise it queues the damage that eats the enemy, sets that ban at once, so a
 * second spell arriving before the damage lands is refused, and leaves the sprites. With no list
 * of trinkets, or an empty one, the enemy still goes but nothing is left behind.
 */
#include "vh2/heroes/scripts_mercenaries.h"

#include <string>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/kind.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "vh2/game_scripts.h"

VH_REFLECT(DjinnSpell, DJINN_SPELL_FIELDS)

namespace vh2_scripts {

void register_mercenary_components(EntityDb& db) {
  game_scripts::own_component<DjinnSpell>(db, "djinn_spell", ComponentOptions{.root_names = true});
}

}  // namespace vh2_scripts

namespace scripts::spell_djinn {

namespace {

using utils::pos_of;

EntityPtr target_of(const Store* store, const Entity* self) {
  if (!self->spell || !self->spell->target_id) return nullptr;
  auto it = store->entities.find(*self->spell->target_id);
  return it == store->entities.end() ? nullptr : it->second;
}

bool changed_already(const Entity& target) {
  return target.vis && (target.vis->bans & F_POLYMORPH);
}

void leave_trinket(Store* store, const Entity* self, Point at) {
  const DjinnSpell* d = self->get<DjinnSpell>();
  if (!d || d->fx_options.empty()) return;
  const int n = static_cast<int>(d->fx_options.size());
  // random(n) counts from 1 to n, so the subtraction gives 0 to n - 1 and stays inside the list.
  script_utils::insert_sprite(store, d->fx_options[static_cast<size_t>(zcore::random(n) - 1)], at);
  if (EntityPtr smoke = script_utils::insert_sprite(store, "fx", at); smoke && smoke->render) {
    Sprite& s = smoke->render->sprites.front();
    s.name = "fx_djinn_smoke";
    s.animated = true;
    s.draw_order = 2;
  }
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  EntityPtr target = target_of(store, self);
  if (!target || changed_already(*target)) return false;
  if (EntityPtr d = entity_db.create_entity("damage"); d && d->damage) {
    d->damage->damage_type = DAMAGE_EAT;
    d->damage->source_id = self->id;
    d->damage->target_id = target->id;
    script_utils::queue_damage(store, d);
  }
  // No second spell takes it, whatever else its bans said.
  if (target->vis) target->vis->bans = F_POLYMORPH;
  // The damage is only queued, so the enemy's place can still be read here.
  leave_trinket(store, self, pos_of(target.get()));
  achievements.inc_check("STUFFOMAKER");
  return true;
}

// The spell's work is done at its insertion: it leaves at its first pass.
zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  bullet_parts::remove_self(store, self);
  co_return;
}

}  // namespace scripts::spell_djinn

namespace game_scripts {

void register_mercenaries() {
  using namespace scripts;
  family_scripts::add("spell_djinn",
                      {.insert = &spell_djinn::insert, .update = &spell_djinn::update});
}

}  // namespace game_scripts
