# The crab's burrow in the game binary: a slot with stages 1 to 6 won and the crab selected at
# level 10 with his burrow learned; test stage 92 started from the command line and the taps of
# tools/battle/plans/level92_crab_burrow.txt played on the HUD (his portrait, then a point west of
# the lake), as the runner's battle_runner_crab_burrow_level92 plays them. The log shows him in
# the battle and his burrow under the lake (two splashes, land to water and back); screenshots of
# the burrow over the water and after it (SHOTS); no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DLEVELS=DIR -DPLAN=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)

write_consented_global(${SHOTS}/save/global.tbl)
write_prepared_slot(${SHOTS}/save/slot_1.tbl 6 3 0)
# The crab selected instead of Alric, at level 10 with his burrow learned.
file(READ ${SHOTS}/save/slot_1.tbl slot)
string(REPLACE "[\"selected\"] = \"hero_alric\";" "[\"selected\"] = \"hero_crab\";" slot "${slot}")
string(REPLACE "[\"status\"] = {\n"
               "[\"status\"] = {\n\t\t\t[\"hero_crab\"] = {\n\t\t\t\t[\"skills\"] = {\n\t\t\t\t\t[\"battlehardened\"] = 0;\n\t\t\t\t\t[\"burrow\"] = 1;\n\t\t\t\t\t[\"hookedclaw\"] = 0;\n\t\t\t\t\t[\"pincerattack\"] = 0;\n\t\t\t\t\t[\"shouldercannon\"] = 0;\n\t\t\t\t};\n\t\t\t\t[\"xp\"] = 115300;\n\t\t\t};\n"
               slot "${slot}")
file(WRITE ${SHOTS}/save/slot_1.tbl "${slot}")

run_game(crab_burrow
         "main_hero: hero_crab, h.level:10.*hero skill burrow level: 1.*game shown.*burrow \\([0-9]+\\) hero_crab: splash.*burrow \\([0-9]+\\) hero_crab: splash.*burrow \\([0-9]+\\) hero_crab: up at"
         --save ${SHOTS}/save --levels ${LEVELS} --frames 640 --after game --plan ${PLAN}
         --shot 290:${SHOTS}/burrow.png --shot 420:${SHOTS}/after.png --end 440
         -- -level 92 -log_level 5)
require_shots(burrow after)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the crab's burrow on the game's road:\n  ${text}")
endif()
