// director_pages: which atlas pages a battle can draw, from what the battle's data can make.
//
// The battle's groups of unit pictures (towers, enemies, heroes) hold pages for every stage;
// a stage draws only the ones its own units need. Once a battle is set up (stage, waves,
// templates, the hero, the stage's locks), the frames it can draw are gathered from data: the
// entities it placed, the creeps its wave table names, the towers its holders can become
// through the tower menus (less what the stage locks), the powers it leaves open, and every
// template those name in turn; each template's pictures and animations give its frames. The
// director gives back the unit pages none of these frames lie on. A page gathered wrongly
// still draws: it is read on its first draw, with a warning.
#pragma once

#include <set>
#include <string>

struct Stage;
struct Store;

namespace director_pages {

// The frame names (and animation prefixes) a battle can draw, as far as its data tells.
std::set<std::string> battle_frames(const Store& store);

// Whether a group holds pictures of units only, whose pages a battle may give back.
bool unit_group(const std::string& name);

// Whether a battle on `stage` may give back pages of the group: a unit group's, and a stage
// set's when the stage lists the templates its script makes.
bool held_group(const std::string& name, const Stage* stage);

}  // namespace director_pages
