# An endless stage from the world map, in the game binary on a prepared slot (stages 1 to 11
# won, consent given, the phone's game services answering): the map dragged to the stage's
# endless flag, its panel opened and its Start tapped at normal difficulty; in the battle the
# survival tip closed, a tower built through the tower menu (the plan's taps), group 1 called
# (CALL: --flag from its wave flag, --wave by the driver), the next seven called early 5 s apart
# (the first minutes' groups are small and a minute apart), and the battle left alone to its
# endless defeat panel (groups and score);
# Quit back to the map, whose endless panel then shows the record. The slot holds
# levels[STAGE][2] {high_score, waves_survived}, the save folder's device/gps_records.txt the
# score sent to the stage's leaderboard. Screenshots of the defeat panel and the record in
# SHOTS. No ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DDEVICE=device.tbl -DSTAGE=81 -DBOARD=desert
#         -DDRAG=x1,y1,x2,y2 -DFLAG=x,y -DPLAN_FILE=taps.txt -DCALL=--flag -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
set(ENV{VH_DEVICE_CONFIG} ${DEVICE})
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
write_consented_global(${SHOTS}/save/global.tbl)
write_prepared_slot(${SHOTS}/save/slot_1.tbl 11 3 0)
run_game(endless
         "map shown.*level_idx:${STAGE}, level_mode:4, level_difficulty:2.*TIP_SURVIVAL shown.*sending WAVE group 01 .*DEFEAT.*map shown"
         --save ${SHOTS}/save --frames 3400
         --after map --drag 40:${DRAG},20 --tap 100:${FLAG} --tap 170:1155,620
         --after game --tap 30:720,640 --plan ${PLAN_FILE} ${CALL} 150
         --wave 300 --wave 450 --wave 600 --wave 750 --wave 900 --wave 1050 --wave 1200
         --shot 2000:${SHOTS}/defeat.png --tap 2010:720,660
         --after map --drag 40:${DRAG},20 --tap 100:${FLAG} --shot 160:${SHOTS}/record.png --end 170
         -- -screen map -log_level 5)
# The tower the taps bought, and the defeat's record in the slot and at the leaderboard.
if(NOT RUN_GAME_LOG MATCHES "SELECTED ENTITY \\([0-9]+\\) tower_holder[^\n]*\n.*entity \\([0-9]+\\) tower_[a-z]+_1 added")
  list(APPEND problems "no tower was built through the menu")
endif()
file(READ ${SHOTS}/save/slot_1.tbl slot)
if(NOT slot MATCHES "\\[${STAGE}\\] = {\n\t\t\t\\[2\\] = {\n\t\t\t\t\\[\"high_score\"\\] = ([1-9][0-9]*);\n\t\t\t\t\\[\"waves_survived\"\\] = [1-9][0-9]*;")
  list(APPEND problems "the slot holds no endless record of stage ${STAGE} at normal:\n${slot}")
else()
  set(score ${CMAKE_MATCH_1})
  set(records ${SHOTS}/save/device/gps_records.txt)
  if(NOT EXISTS ${records})
    list(APPEND problems "no ${records}")
  else()
    file(READ ${records} sent)
    string(FIND "${sent}" "score gps.vh2.${BOARD}_normal ${score}\n" at)
    if(at EQUAL -1)
      list(APPEND problems "the leaderboard got no score ${score}:\n${sent}")
    endif()
  endif()
endif()
foreach(shot defeat record)
  if(NOT EXISTS ${SHOTS}/${shot}.png)
    list(APPEND problems "no screenshot ${shot}.png")
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
