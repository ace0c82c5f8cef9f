// What the two endless stages' template files share: the taunt box and the mini-boss of each
// stage (a boss-flagged walker whose blows strike up to ten soldiers about its melee slot and
// whose death showers coins).
#pragma once

#include <string>

#include "all/templates_parts.h"

namespace vh2_templates {

// The speech box of an endless boss: its board and its text, pulsing and fading in; the boss
// fades it out when its taunt is over.
EntityPtr endless_shoutbox(templates::File& f, const char* name);

struct EndlessMiniboss {
  const char* name;
  double speed;  // times FPS, px/s
  double reach;  // the melee slot's distance ahead, px
  double damage_min, damage_max;
  int unit_size, health_bar;
  const char* i18n_key;
  const char* portrait;       // on phones and tablets
  const char* info_portrait;  // elsewhere
  const char* death_sound;
};
// 2500 hit points, armour 0, gold 250, lives cost 20, F_BOSS and F_MINIBOSS, never skeletonised,
// polymorphed or teleported; the area blow every 2 s; the coin shower at its death.
EntityPtr endless_miniboss(templates::File& f, const EndlessMiniboss& m);

}  // namespace vh2_templates
