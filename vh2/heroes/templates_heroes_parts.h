// What the selectable heroes' template files share (vh2/heroes/templates_heroes*.cpp): the
// portrait names, the script binding, the voice, one skill of the hero room's row, the level-1
// values and the common melee blow. Each hero's file registers its template and companions
// through these, so every hero means the same to the hero room, the HUD and the save slot.
#pragma once

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/templates_parts.h"

namespace hero_parts {

// The HUD's hero button and the info bar's portrait, numbered per hero.
std::string hud_portrait(int n);
std::string info_portrait(int n);

// Binds the hero's script table: the stats, the level-up (selectable heroes only), insertion
// and the update.
void bind_hero(const EntityPtr& h, const std::string& table, bool levels);

// A selectable hero's voice: the intro taunt at insertion and respawn, the taunt at a new rally
// point (the hero room plays it with "Select" appended) and the death.
void hero_voice(const EntityPtr& h, const std::string& taunt, const std::string& intro,
                const std::string& death);

// One skill of the hero room's row: its place, icon, prices of levels 1 to 3, the skill
// experience of one use per skill level, and its values for skill levels 1 to 3.
void skill(templates::File& f, const EntityPtr& h, const std::string& key, int order, int icon,
           std::vector<int> cost, double xp_gain_factor, LevelStats values);

// Ten values of a level table from the first one, rising by `step` a level.
std::vector<double> rising(double first, double step);
// A flying dragon of the hero room: it flies straight to any rally point over every terrain,
// may not be eaten, netted or poisoned, idles as it moves, lies dead 30 s with no tombstone and
// is hidden once its death has played, and enters at the stage's spawn point for fliers.
void flying_dragon(const EntityPtr& h);

// The level-1 values on the components, until the level-up writes the hero's own level.
void level_one(const EntityPtr& h);

// A melee blow at blockable ground enemies off the cliffs.
Attack& blow(Attack& a, double damage_min, double damage_max, double hit_time);

// A tween property of sprite `sprite_id` through the given keys.
TweenProp tween_keys(int sprite_id, std::vector<TweenKey> keys);

// Sprite i playing the animations of `prefix`, starting on `name`.
Sprite& animated(templates::File& f, const EntityPtr& e, int i, std::string prefix,
                 std::string name);

}  // namespace hero_parts
