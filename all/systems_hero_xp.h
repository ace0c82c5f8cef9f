// hero_xp_tracking (ninth in the battle order): turns the damage the health system has just
// applied into queued hero experience.
//
// A damage record that took hit points pays `damage_applied` x `xp_gain_factor` into
// `hero.xp_queued` of its experience receiver (`xp_dest_id`, else the damage's source) when
// that entity is a hero still in the battle; the hero's script turns it into levels.
#pragma once

#include "all/store.h"

System hero_xp_tracking_system();
