// all/templates: the generic entity templates that every game of the family shares.
//
// The damage record, the bases of soldiers, heroes, enemies, bosses and towers, the shared
// bullets, modifiers, auras, decals, markers, effects, particle systems and pop texts, the two
// powers, the shop items, the moon-stage enemies and the level-editor markers. entity_db.load
// runs this module after the components and before the game's own templates, which derive
// from these bases, so every stage starts from fresh templates.
#pragma once

class EntityDb;

// Registers the generic templates in file order (a base always before its children).
void register_templates(EntityDb& E);
