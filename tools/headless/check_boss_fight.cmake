# A boss's fight played to its end in the game binary headless, by taps on the HUD: a prepared
# slot with the stages before won and the upgrades a player brings (the upgrades' room is not
# what is checked), the stage started from the command line, the towers built and raised
# through their rings from a committed plan (the development build's gold key pays), the first
# group called from its flag, the rest by the battle's own clock sped up with the development
# build's time key. The log must show the fight's end (EXPECT, in order), no ERROR line; each
# screenshot is checked not blank.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DSTAGES=5
#         -DXP=11300 -DUPGRADES=mages=5,rain=2 "-DPLAN=--frames ..." "-DGAME=-level 6 -mode 1"
#         "-DEXPECT=regex" -DIMAGES=fight.png,after.png -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
string(REPLACE "," ";" upgrades "${UPGRADES}")
string(REPLACE "," ";" images "${IMAGES}")
write_prepared_slot(${SHOTS}/save/slot_1.tbl ${STAGES} 3 ${XP} ${upgrades})
separate_arguments(plan UNIX_COMMAND "${PLAN}")
separate_arguments(game UNIX_COMMAND "${GAME}")
run_game(boss "${EXPECT}" --save ${SHOTS}/save ${plan} -- ${game})
foreach(shot IN LISTS images)
  check_image(${shot})
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the boss's fight:\n  ${text}")
endif()
