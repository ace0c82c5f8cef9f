# The world map's challenges panel, as the player sees it on one screen shape (W x H), through
# taps placed from the map's units, on a phone whose remote configuration turns the challenges
# on and schedules a weekly challenge (tests/data/device_challenges.tbl). A slot with stages 1 to
# 4 won (stage 2 with two stars) and stage 5 open, a challenge of its own won on stage 4, one not won on stage 3
# and a friend's heroic challenge on stage 2 (locked: stage 2 lacks its third star):
# - from the map back to the main menu and in again (the menu syncs the remote configuration);
# - the weekly page from the map's challenges button (weekly.png: the row with its rules, the
#   reward strip and the countdown);
# - the player's own challenges (created.png: the won row with its stars and share button, the
#   other with its edit button);
# - the challenge editor from the add button, on the first stage it offers (stage 2 lacks its
#   third star), dragged up to its middle (editor_middle.png: the hero, power and item pickers)
#   and to its end (editor_end.png: the tower pickers and the done button), closed by the back
#   key, which shows the player's own challenges again;
# - the friends' page (received.png: the locked row under its lock strip);
# - the panel closed by the back key, then a challenge link arriving (link_question.png: the
#   question of an incoming link), answered yes: the friends' page with the new row.
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136 -DH=640
#         -DDEVICE=device_challenges.tbl -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_DEVICE_CONFIG} "${DEVICE}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(${W} ${H})
# The challenges button, first in the bottom right bar (300 wide, 60 high); the panel's tabs;
# the main menu's Start at (320, 192) units and slot 1's card at (320, 72), on the centre line.
bar_px(button 272 30)
panel_px(tab_created 296 68)
panel_px(tab_received 446 68)
# The add button, and the editor's column dragged from its lower part (on a picker's value box,
# between its arrows) upwards: 240 units in 20 frames, gliding on to about its middle; then 290
# units at once, gliding on until the drag limits stop it at its end.
panel_px(add 296 118)
panel_px(drag_low 296 290)
panel_px(drag_mid 296 50)
panel_px(drag_top 296 0)
math(EXPR centre "${MAP_SW} / 2")
map_px(start ${centre} 192)
map_px(card ${centre} 72)

write_consented_global(${SHOTS}/save/global.tbl)
# The codes as the game keeps them, scrambled with the edition's share key (plain: stage 3
# campaign normal with rewards; stage 4 campaign; stage 3 iron; stage 2 heroic; stage 5).
set(weekly O706728fdbfb28de00709c687576e1936fb7e20d564d42b5ccc52ffecca6769f8)
set(own_won O706728fabfb28de00709c687576e1936fb7e20d564d42b5c)
set(own_open O706728fdbdb28de00709c687576e1936fb7e20d564d42b5c)
set(friend O706728fcbcb28de00709c687576e1936fb7e20d564d42b5c)
set(levels "")
set(i 0)
foreach(stars 3 2 3 3)
  math(EXPR i "${i} + 1")
  string(APPEND levels "\t\t[${i}] = {\n\t\t\t[\"stars\"] = ${stars};\n\t\t};\n")
endforeach()
# Stage 5 open, not played (no rating question).
string(APPEND levels "\t\t[5] = {\n\t\t};\n")
file(WRITE ${SHOTS}/save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n"
     "\t[\"challenges_completed\"] = {\n\t\t[\"${own_won}\"] = {\n\t\t\t[\"stars\"] = 3;\n"
     "\t\t\t[\"ts\"] = 1767000000;\n\t\t};\n\t};\n"
     "\t[\"challenges_lists\"] = {\n\t\t[\"created\"] = {\n"
     "\t\t\t[\"${own_won}\"] = {\n\t\t\t\t[\"ts\"] = 1767000000;\n\t\t\t};\n"
     "\t\t\t[\"${own_open}\"] = {\n\t\t\t\t[\"ts\"] = 1767000100;\n\t\t\t};\n\t\t};\n"
     "\t\t[\"received\"] = {\n\t\t\t[\"${friend}\"] = {\n\t\t\t\t[\"ts\"] = 1767000200;\n"
     "\t\t\t};\n\t\t};\n\t};\n"
     "\t[\"difficulty\"] = 2;\n\t[\"gems\"] = 0;\n"
     "\t[\"heroes\"] = {\n\t\t[\"selected\"] = \"hero_alric\";\n\t\t[\"status\"] = {\n"
     "\t\t\t[\"hero_alric\"] = {\n\t\t\t\t[\"xp\"] = 11300;\n\t\t\t};\n\t\t};\n\t};\n"
     "\t[\"levels\"] = {\n${levels}\t};\n\t[\"seen\"] = {\n\t};\n"
     "\t[\"upgrades\"] = {\n\t\t[\"archers\"] = 0;\n\t\t[\"barracks\"] = 0;\n"
     "\t\t[\"engineers\"] = 0;\n\t\t[\"mages\"] = 0;\n\t\t[\"rain\"] = 0;\n"
     "\t\t[\"reinforcements\"] = 0;\n\t};\n}\nreturn obj1\n")

set(link "https://vh2.example.com/challenge?acid=O706728fbbfb28de00709c687576e1936fb7e20d564d42b5c")
# The map reads once a visit whether challenges are on, and the remote configuration arrives
# with a sync: the player goes back to the main menu (which syncs it), Start, slot 1, and the
# map again.
set(expected "map shown.*slots shown.*map shown")
foreach(shot weekly created editor_middle editor_end received)
  string(APPEND expected ".*screenshot [^\n]*${shot}.png")
endforeach()
string(APPEND expected ".*console activity link [^\n]*: ok.*screenshot [^\n]*link_question.png")
run_game(challenges
         "${expected}"
         --save ${SHOTS}/save --frames 1000
         --after map --key 30:escape
         --after slots --tap 35:${start} --tap 65:${card}
         --after map --tap 100:${button} --shot 120:${SHOTS}/weekly.png
         --tap 130:${tab_created} --shot 150:${SHOTS}/created.png
         --tap 160:${add}
         --drag 175:${drag_low},${drag_mid},20 --shot 230:${SHOTS}/editor_middle.png
         --drag 240:${drag_low},${drag_top},4 --shot 290:${SHOTS}/editor_end.png
         --key 300:escape --tap 310:${tab_received} --shot 330:${SHOTS}/received.png
         --key 340:escape --console "350:activity link ${link}"
         --shot 370:${SHOTS}/link_question.png --end 380 -- -screen map -log_level 3)
foreach(shot weekly created editor_middle editor_end received link_question)
  check_image(${shot}.png)
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the challenges panel at ${W}x${H}:\n  ${text}")
endif()
