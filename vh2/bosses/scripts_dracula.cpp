#include "vh2/bosses/scripts_dracula.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "all/components/all.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"

VH_REFLECT(DraculaLifesteal, DRACULA_LIFESTEAL_FIELDS)
VH_REFLECT(DraculaAura, DRACULA_AURA_FIELDS)

namespace vh2_scripts {

void register_dracula_components(EntityDb& db) {
  game_scripts::own_component<DraculaLifesteal>(db, "dracula_lifesteal");
  game_scripts::own_component<DraculaAura>(db, "dracula_aura");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

EntityPtr find(const Store* store, std::optional<int> id) {
  if (!id) return nullptr;
  auto it = store->entities.find(*id);
  return it == store->entities.end() ? nullptr : it->second;
}

void remove_self(Store* store, Entity* self) {
  if (EntityPtr e = find(store, self->id); e.get() == self) script_utils::queue_remove(store, e);
}

void queue_hit(Store* store, int source, int target, double value, uint32_t type) {
  EntityPtr d = entity_db.create_entity("damage");
  if (!d) return;
  if (!d->damage) d->damage.emplace();
  d->damage->value = value;
  d->damage->damage_type = type;
  d->damage->source_id = source;
  d->damage->target_id = target;
  script_utils::queue_damage(store, d);
}

}  // namespace

namespace mod_dracula_lifesteal {

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const DraculaLifesteal* steal = self->get<DraculaLifesteal>();
  EntityPtr boss = self->modifier ? find(store, self->modifier->source_id) : nullptr;
  EntityPtr target = self->modifier ? find(store, self->modifier->target_id) : nullptr;
  if (!steal || !boss || !target || !boss->health) {
    remove_self(store, self);
    co_return;
  }
  const double start = store->tick_ts;
  const double duration = self->modifier->duration.value_or(0);
  double last_heal = start;
  script_utils::stun_inc(target.get());
  while (!utils::is_dead(boss) && !zframe::time_reached(store->tick_ts - start, duration)) {
    if (store->tick_ts - last_heal > steal->cycle_time) {
      last_heal = store->tick_ts;
      Health& h = *boss->health;
      const double hp_max = h.hp_max.value();
      h.hp = std::min(h.hp.value_or(hp_max) + steal->heal_hp, hp_max);
    }
    co_await zcore::yield();
  }
  script_utils::stun_dec(target.get());
  const bool hero = target->vis && (target->vis->flags & F_HERO);
  queue_hit(store, self->id, target->id, steal->damage, hero ? DAMAGE_TRUE : DAMAGE_INSTAKILL);
  remove_self(store, self);
}

}  // namespace mod_dracula_lifesteal

namespace dracula_damage_aura {

double burn(double dps, double dt, bool hero, double hero_factor, double factor) {
  // The clock's rounding never makes a whole number one more.
  return std::ceil(dps * dt * (hero ? hero_factor : 1) * (1 - factor) - 1e-9);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const DraculaAura* own = self->get<DraculaAura>();
  EntityPtr boss = self->aura ? find(store, self->aura->source_id) : nullptr;
  if (!own || !boss) {
    remove_self(store, self);
    co_return;
  }
  double last = store->tick_ts;
  while (!utils::is_dead(boss) && find(store, boss->id) == boss) {
    if (self->pos && boss->pos) *self->pos = *boss->pos;
    const Aura& a = *self->aura;
    const double dt = store->tick_ts - last;
    if (zframe::time_reached(dt, a.cycle_time)) {
      last = store->tick_ts;
      const Point at = utils::pos_of(boss.get());
      const std::optional<utils::EntityList> near = utils::find_soldiers_in_range(
          store->entities, at, 0, a.radius, a.vis_flags, a.vis_bans);
      for (const EntityPtr& s : near.value_or(utils::EntityList{})) {
        const double dps = zcore::random(static_cast<int>(own->dps_min),
                                         static_cast<int>(own->dps_max));
        const bool hero = s->vis && (s->vis->flags & F_HERO);
        const double f = utils::dist_factor_inside_ellipse(utils::pos_of(s.get()), at, a.radius,
                                                           own->dist_factor_min_radius);
        const double value = burn(dps, dt, hero, own->hero_damage_factor, f);
        if (value > 0) queue_hit(store, self->id, s->id, value, DAMAGE_TRUE);
      }
    }
    co_await zcore::yield();
  }
  remove_self(store, self);
}

}  // namespace dracula_damage_aura

}  // namespace scripts

namespace game_scripts {

void register_dracula() {
  using namespace scripts;
  family_scripts::add("mod_dracula_lifesteal", {.update = &mod_dracula_lifesteal::update});
  family_scripts::add("dracula_damage_aura", {.update = &dracula_damage_aura::update});
}

}  // namespace game_scripts
