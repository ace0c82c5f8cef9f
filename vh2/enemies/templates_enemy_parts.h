// The writers the game's enemy template files (vh2/templates_enemies_*.cpp) share: a walker over
// the generic enemy base with its body, its first melee blow and its ranged shot, and the
// finishing touches several regions give their enemies (no corpse left, medium size, flier).
#pragma once

#include "all/templates_parts.h"
#include "constants.h"

namespace vh2_templates::enemy_parts {

// Speeds are written as steps of 1.28 px per frame at 30 frames a second.
constexpr double steps(double k) {
  return 1.28 * k * FPS;
}

// How a body of this size stands: its anchor in the picture, where blows, modifiers and the
// marker go, where its health bar floats.
struct Body {
  double anchor_y;
  Point hit, bar;
};
inline constexpr Body SMALL{0.2, {0, 14}, {0, 36}};
inline constexpr Body FLIER{0.1, {0, 40}, {0, 66}};
inline constexpr Body MEDIUM{0.18, {0, 20}, {0, 50}};

struct Walker {
  const char* name;
  PerDifficulty hp;
  double speed;  // steps of 1.28 px per frame
  int gold;
  const char* prefix;
  const char* portrait;
  std::optional<int> enc_icon;
  Body body = SMALL;
};

// An enemy over the generic base, bound to the standard insertion and the mixed walker.
EntityPtr walker(templates::File& f, const Walker& w);
// The first melee blow: damage range, cooldown, hit time into the attack animation.
Attack& blow(templates::File& f, const EntityPtr& e, double lo, double hi, double cooldown,
             double hit);
// A shot at soldiers between the two ranges, `shoot` seconds into its animation; the enemy
// stops to shoot whenever a soldier is in reach, even while the shot recharges.
Attack& shot(templates::File& f, const EntityPtr& e, const char* bullet, double min_range,
             double max_range, double cooldown, double shoot, const char* animation);
// No explosion on an explosive kill, no corpse left in sight, no blood pool.
void vanishes(const EntityPtr& e);
void medium(const EntityPtr& e);
// A flier: soldiers cannot block it, nothing raises or swallows it, its shadow is a second,
// still sprite on the ground.
void flier(templates::File& f, const EntityPtr& e);

}  // namespace vh2_templates::enemy_parts
