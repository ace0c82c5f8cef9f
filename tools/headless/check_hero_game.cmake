# A hero of the hero room on the game's own road, in the game binary headless by taps, on a
# prepared slot with stages 1 to 11 won (the free set: no store) and Alric selected. On the map
# the player opens the hero room from the hero button, dismisses its help, taps the hero's
# portrait (room.png: its stats and five skills), selects it, trains its first skill, closes the
# room, taps a won stage's flag in sight (the map shows the latest stages) and starts it from
# its panel. The battle's log shows the hero, its starting level and the trained skill's level;
# the stage's new-tower page is closed with OK, the first wave is called and the hero fights it
# (battle.png, fight.png: its HUD portrait and its own colour on the field). No ERROR line; the
# slot holds the hero selected.
# Window 1440 x 720 (screenshots in SHOTS).
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DHERO=hero_giant
#         -DINDEX=7 -DLEVEL=5 -DSKILL=boulderthrow -DCOLOUR=41d9cf -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(1440 720)

write_prepared_slot(${SHOTS}/save/slot_1.tbl 11 3 6000)
# The hero room in its own 592 units, as check_hero_room.cmake taps it: the help layer, the
# hero's portrait in the slider (INDEX from 0, in the free set's order), the select button, the
# first skill, train, done.
bar_px(hero_button 152 30)
fitted_px(hero_help 296 20)
math(EXPR portrait_x "28 + ${INDEX} * 43 + 21")
fitted_px(portrait ${portrait_x} 244)
fitted_px(select 76 176)
fitted_px(skill_1 311 62)
fitted_px(train 392 184)
fitted_px(hero_done 556 264)
run_game(${HERO}
         "hero ${HERO} trained ${SKILL} to level 1.*main_hero: ${HERO}, h.level:${LEVEL}.*hero skill ${SKILL} level: 1.*game shown"
         --save ${SHOTS}/save --frames 3000 --after map
         --tap 40:${hero_button} --tap 55:${hero_help} --tap 65:${portrait}
         --shot 80:${SHOTS}/room.png --tap 90:${select} --tap 100:${skill_1} --tap 110:${train}
         --shot 120:${SHOTS}/room_trained.png --tap 130:${hero_done}
         --shot 145:${SHOTS}/map.png --tap 150:295,550 --shot 170:${SHOTS}/panel.png
         --tap 180:1156,616
         --after game --tap 90:720,640 --wave 120 --shot 300:${SHOTS}/battle.png
         --shot 900:${SHOTS}/fight.png --end 1000
         -- -screen map -log_level 3)
foreach(shot room room_trained map panel)
  check_image(${shot}.png)
endforeach()
# On the field and in the HUD the hero wears its own colour (COLOUR, the hero's in the pictures'
# table of tools/assets/draw.cpp).
foreach(shot battle fight)
  check_image(${shot}.png --tolerance 8 --colour ${COLOUR}:0.0002)
endforeach()
file(READ ${SHOTS}/save/slot_1.tbl slot)
if(NOT slot MATCHES "\\[\"selected\"\\] = \"${HERO}\";")
  list(APPEND problems "the slot does not hold ${HERO} selected")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${HERO} on the game's road:\n  ${text}")
endif()
