# The world map's upgrades room as the player sees it on one screen shape (W x H), by taps: a
# slot with 12 stars that bought the first two archer levels opens the room from the map's
# button (upgrades_open.png: 10 stars left), buys the first two barracks levels from their
# column (upgrades_bought.png: 8 left, the barracks bar two steps up, "barrack_esprit_des_corps"
# selected), then resets (upgrades_reset.png: 12 stars, every bar empty, the six first levels
# for sale). The slot holds the purchases, then 0 for every class; no error line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DW=1136 -DH=640 -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(${W} ${H})

write_prepared_slot(${SHOTS}/save/slot_1.tbl 4 3 0 archers=2)
bar_px(upgrades_button 92 30)
# The barracks column (the second), level 1 at the bottom; the buy, reset and done buttons.
room_px(barracks_1 92 240)
room_px(buy 388 226)
room_px(reset 350 272)
room_px(done 432 272)
run_game(room "map shown"
         --save ${SHOTS}/save --frames 900 --after map
         --tap 40:${upgrades_button} --shot 55:${SHOTS}/upgrades_open.png
         --tap 70:${barracks_1} --tap 90:${buy} --tap 110:${buy}
         --shot 140:${SHOTS}/upgrades_bought.png
         --tap 160:${reset} --shot 190:${SHOTS}/upgrades_reset.png
         --tap 210:${done} --end 230 -- -screen map -log_level 3)
file(READ ${SHOTS}/save/slot_1.tbl slot)
foreach(cls archers barracks engineers mages rain reinforcements)
  if(NOT slot MATCHES "\\[\"${cls}\"\\] = 0;")
    list(APPEND problems "the reset did not write 0 for ${cls}")
  endif()
endforeach()
require_shots(upgrades_open upgrades_bought upgrades_reset)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the upgrades room at ${W} x ${H}:\n  ${text}")
endif()
