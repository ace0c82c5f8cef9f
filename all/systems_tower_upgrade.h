// tower_upgrade (twelfth in the battle order) carries out every change of a build site, and
// game_upgrades (thirteenth) applies the one upgrade that depends on the battle's state.
//
// The HUD and a few scripts only set a request on a tower entity: `tower.upgrade_to` (build,
// upgrade or unblock), `tower.sell` or `tower.destroy`. On its next run the tower-upgrade
// system replaces the entity by one made from the requested template (or by an empty build
// site), takes or refunds gold, and carries the position, the site's identity and a
// barrack's soldiers over. A site's life: holder -> construction site (paid) -> level-1 tower
// (free) -> higher levels (paid) -> sold or destroyed -> holder again.
//
// Signals: SGN_TOWER_REMOVED (old tower, new site), SGN_TOWER_UPGRADED (new, old); the price is
// taken after the latter, so its handlers see the gold before the purchase.
#pragma once

#include <string_view>

#include "all/store.h"

System tower_upgrade_system();
System game_upgrades_system();

// Takes a price from the player's gold at the moment it is paid. The HUD offers only what the
// player can afford when the button is pressed, but the price may be taken later (on the next
// tick; when a camp's door has opened; when a volley is fired), and the gold may have gone
// meanwhile: a purchase the gold no longer covers is refused (logged with `what`) and nothing
// is taken, so gold never goes below zero. True when the price was paid (a price of 0 or less
// is always paid).
bool pay_gold(Store* store, double price, std::string_view what);

// A price as the gold pays it: rounded up to a whole number, none below zero.
int whole_price(double price);

// What a purchase of `price` would need: true when the gold covers it now.
bool can_pay_gold(const Store* store, double price);

// The gold the tower-upgrade system takes when `old_t` becomes `new_t`: a construction site
// costs the tower it builds, the tower it then becomes nothing more, a blocked holder its
// repair, any other change the new tower's price.
int upgrade_price(const Entity& old_t, const Entity& new_t);

// The gold a sale of the tower gives back now: all it cost while no wave has been sent, then
// its refund factor of that, rounded to the nearest whole number (halves up).
int refund_of(const Store* store, const Entity& tower);
