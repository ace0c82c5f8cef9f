# The monkey god on test stage 92 in the game binary, by taps on the HUD
# (tools/battle/plans/level92_monkey_god_cloud.txt, a 1440 x 720 window): a slot with stages 1 to 8
# won and the monkey god selected; his far first move and the move across the lake are made on
# the cloud, which the log (-log_level 5) names with its landings; a screenshot over the lake
# (cloud.png); no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DLEVELS=DIR -DPLANS=DIR -P this file
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
write_consented_global(${SHOTS}/save/global.tbl)
write_prepared_slot(${SHOTS}/save/slot_1.tbl 8 3 0)
file(READ ${SHOTS}/save/slot_1.tbl slot)
string(REPLACE "[\"selected\"] = \"hero_alric\";" "[\"selected\"] = \"hero_monkey_god\";" slot
               "${slot}")
file(WRITE ${SHOTS}/save/slot_1.tbl "${slot}")
set(PLAN "--frames 900 --levels ${LEVELS} --save ${SHOTS}/save --after game --plan ${PLANS}/level92_monkey_god_cloud.txt --shot 480:${SHOTS}/cloud.png --end 700")
set(GAME "-level 92 -log_level 5")
set(EXPECT "main_hero: hero_monkey_god, h.level:1.*hero_monkey_god \\([0-9]+\\) rides the cloud to 26[0-9.]+,27[0-9.]+.*hero_monkey_god \\([0-9]+\\) lands at.*hero_monkey_god \\([0-9]+\\) rides the cloud to 64[0-9.]+,29[0-9.]+.*hero_monkey_god \\([0-9]+\\) lands at")
include(${CMAKE_CURRENT_LIST_DIR}/check_game.cmake)
