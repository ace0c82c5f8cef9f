// The modules that register the components of the game family.
#pragma once

class EntityDb;

// Every component of the game family with its defaults; run by entity_db.load before any
// template module.
void register_components(EntityDb& db);

// The kinds of the family's set components (each declared beside the scripts of the family
// that owns it), in one list; run once, when the table of component kinds is first used.
void register_family_components();
