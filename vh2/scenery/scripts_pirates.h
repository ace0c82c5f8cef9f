// The two cannon set pieces of the pirate stage: the ship's cannons, a hazard that drops bombs
// on the player's soldiers standing in a fight, and the pirate camp, a ready-built tower whose
// menu sells volleys of one to three shots aimed at a road point the player taps. Both kinds of
// bomb burst where they land on their first update; no flight is drawn.
#pragma once

#include <optional>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// What the cannons and the camp draw at random ("pirate_guns" by name): the cannons' pause
// between volleys, and the scatter of each bomb around its aim point, in whole pixels per axis.
#define PIRATE_GUNS_FIELDS(F) \
  F(double, min_cooldown, 40) \
  F(double, max_cooldown, 60) \
  F(int, min_error, 0)        \
  F(int, max_error, 0)        \
  F(double, shoot_time, 0)    \
  F(double, min_range, 0)     \
  F(double, max_range, 0)
struct PirateGuns {
  PIRATE_GUNS_FIELDS(VH_MEMBER)
  VH_REFLECTED(PirateGuns)
};

namespace vh2_scripts {
// Registers "pirate_guns" (at every template load, before the templates that use it).
void register_pirate_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::pirate_cannons {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::bomb_pirate_cannon {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::tower_pirate_camp {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// True on a road point: some path's nearest node lies within the path's width and is valid.
bool can_select_point(Entity* self, double x, double y, Store* store);
// Starts a bought volley of `shots` at `at`: pays its price through the gold the player has
// now. False (logged) when the gold no longer covers it; nothing is fired then.
bool pay_volley(Entity* self, Store* store, int shots);
}  // namespace scripts::tower_pirate_camp
