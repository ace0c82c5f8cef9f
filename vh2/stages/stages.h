// The game's list of stage modules: every stage written in C++ (a file of this folder), by the
// name the level system loads it under ("level01"). The game module registers them when it is
// installed; a stage without a module is played from its data and location files alone.
#pragma once

#include <string>
#include <vector>

#include "all/stage.h"

namespace vh2_stages {

// Registers every stage module below under its stage name.
void register_all();

// The stages, each in its own file.
StagePtr make_level01();  // the first campaign stage
StagePtr make_level02();  // the second campaign stage
StagePtr make_level03();  // the oasis with the cliff rifleman
StagePtr make_level04();  // the desert stage of the mercenary camps and the sand worm
StagePtr make_level05();  // the coast with the ship and the grove
StagePtr make_level06();  // the last desert stage, with the genie
StagePtr make_level07();  // the first jungle stage, with its two groves
StagePtr make_level08();  // the jungle river with its carnivorous plants
StagePtr make_level09();  // the jungle stage of the alien nest
StagePtr make_level10();  // the jungle volcano and its sacrifices
StagePtr make_level11();  // the jungle temple, its puzzle and the great ape
StagePtr make_level19();  // the first halloween stage: the moon and the risen dead
StagePtr make_level20();  // the second halloween stage: the haunted house and the horsemen
StagePtr make_level21();  // the vampire's castle: the vampiress, the gate and Dracula
StagePtr make_level12();  // the first underground stage, with its tunnels
StagePtr make_level15();  // the cavern of the campaign's finale
StagePtr make_level16();  // the beach of Saltmere, its watchtowers and gunboats
StagePtr make_level13();  // the black dragon's cave and its gold
StagePtr make_level14();  // the dwarves' cavern, its dwarf hero and the cave that bursts open
StagePtr make_level22();  // the last underground stage, with the dwarf barracks and the rune gate
StagePtr make_level17();  // the second beach: the steam frigate, the whales and the ship
StagePtr make_level18();  // the last beach: the tentacles and the leviathan
// The endless stages 81 and 82 (stage_81.cpp): near-empty, everything comes from their data.
StagePtr make_endless_stage();
// The test stage 99, a beach of ready-built towers (stage_99.cpp); no screen offers it.
StagePtr make_level99();
// The towers its build sites turn into, in turn (site n: entry (n - 1) mod 16).
extern const std::vector<std::string> LEVEL99_SITE_TOWERS;

}  // namespace vh2_stages
