# The weekly challenge's loop in the game binary headless by taps, on a phone whose remote
# configuration turns the challenges on and schedules two weekly challenges (DEVICE,
# device_challenge_loop.tbl: stage 3 in campaign with the archers, the engineers, the powers and
# the items locked, paying 30 gems, a dynamite and a freeze; stage 3 at hard difficulty without
# rewards), on a prepared slot (stages 1 to 4 won with 3 stars, stage 5 open, Alric at 11300
# experience, no gems):
# - from the map back to the main menu and in again (the menu syncs the remote configuration):
#   the challenges badge shows the two weekly challenges (map_before.png);
# - the map's challenges button opens the weekly page, dragged up to the first row's start button
#   (weekly_before.png: the rules, the five rewards, no star won);
# - its start plays the challenge, won by the taps of the committed plan (PLAN, the battle
#   runner's form: the runner plays them to the same victory under the same code); the victory
#   panel's continue goes back to the map (map_after.png: the badge one lower);
# - the weekly page again: the row with the stars won (weekly_after_stars.png) and, dragged up,
#   its rewards with only the gems lit (weekly_after.png).
# The slot holds the code in `challenges_completed` with the stars won, the 30 gems (and the
# victory's own), the dynamite and the freeze in the bag, and stage 3's record unchanged.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DPLAN=FILE -DDEVICE=device_challenge_loop.tbl
#         -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
# The remote configuration's stand-in answers its sync 0.2 s (of frames) after the request, long
# before the map comes back.
# The schedule runs a week from yesterday (the device file's row, moved to the day of the run),
# so the weekly page counts down days and hours as a player sees them.
execute_process(COMMAND date -u -d yesterday +%Y-%m-%d OUTPUT_VARIABLE yesterday
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(READ ${DEVICE} device)
string(REGEX REPLACE "from = '[0-9-]+', days = [0-9]+" "from = '${yesterday}', days = 7" device
       "${device}")
file(WRITE ${SHOTS}/device.tbl "${device}")
set(ENV{VH_DEVICE_CONFIG} "${SHOTS}/device.tbl")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(1440 720)
# The challenges button, first in the bottom right bar; the main menu's Start at (320, 192)
# units and slot 1's card at (320, 72), on the centre line.
bar_px(button 272 30)
math(EXPR centre "${MAP_SW} / 2")
map_px(start ${centre} 192)
map_px(card ${centre} 72)
# The weekly page's rows are taller than the screen: a slow drag up the panel (panel units 267
# to 89) brings the first row's buttons into sight, its start button at (450, 201).
panel_px(drag_from 296 267)
panel_px(drag_to 296 89)
panel_px(row_start 450 201)
set(drag "${drag_from},${drag_to},40")

set(weekly O706728fdbfb28de0075fc6d1576e1936fb7e20d532827d0acc52fdbbc9646bfa)
write_consented_global(${SHOTS}/save/global.tbl)
write_prepared_slot(${SHOTS}/save/slot_1.tbl 4 3 11300)

# The battle ends near battle time 746 s (frame 22400 of the battle); the victory panel's
# continue waits until frame 23000 for a battle whose random draws differ.
run_game(loop
         "map shown.*slots shown.*map shown.*game shown.*map shown"
         --save ${SHOTS}/save --frames 24000
         --after map --key 30:escape
         --after slots --tap 35:${start} --tap 65:${card}
         --after map --shot 30:${SHOTS}/map_before.png --tap 40:${button}
         --drag 70:${drag} --shot 170:${SHOTS}/weekly_before.png --tap 180:${row_start}
         --after game --plan ${PLAN} --shot 60:${SHOTS}/battle.png
         --shot 22700:${SHOTS}/victory.png --tap 23000:720,494
         --after map --shot 60:${SHOTS}/map_after.png --tap 70:${button}
         --shot 90:${SHOTS}/weekly_after_stars.png --drag 100:${drag}
         --shot 200:${SHOTS}/weekly_after.png --end 210
         -- -screen map -log_level 3)

file(READ ${SHOTS}/save/slot_1.tbl slot)
if(NOT slot MATCHES "\\[\"challenges_completed\"\\] = {\n\t\t\\[\"${weekly}\"\\] = {[^}]*\\[\"stars\"\\] = ([1-3]);")
  list(APPEND problems "challenges_completed does not hold the weekly code with its stars")
endif()
string(REGEX MATCH "\n\t\\[\"gems\"\\] = ([0-9]+);" gems_line "${slot}")
if(CMAKE_MATCH_1 STREQUAL "" OR CMAKE_MATCH_1 LESS 30)
  list(APPEND problems "the slot holds ${CMAKE_MATCH_1} gems, not the challenge's 30")
endif()
foreach(item dynamite freeze)
  if(NOT slot MATCHES "\\[\"bag\"\\] = {[^}]*\\[\"${item}\"\\] = 1;")
    list(APPEND problems "the bag does not hold the challenge's ${item}")
  endif()
endforeach()
if(NOT slot MATCHES "\\[3\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = 3;\n\t\t};")
  list(APPEND problems "stage 3's record changed")
endif()
require_shots(map_before weekly_before battle victory map_after weekly_after_stars weekly_after)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the weekly challenge's loop:\n  ${text}")
endif()
