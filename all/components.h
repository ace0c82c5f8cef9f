// The module that registers every component of the game family with its defaults; run by
// entity_db.load before any template module.
#pragma once

class EntityDb;

void register_components(EntityDb& db);
