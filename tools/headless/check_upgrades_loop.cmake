# The player's loop between the map and a battle, in the game binary headless by taps, on a
# prepared slot: stage 1 won with 3 stars, stage 2 unlocked, Alric selected at 6000 experience
# (level 3). On the map the player opens the upgrades room, buys "archer_improved_aim" (2 stars
# left), closes the room, opens the hero room from the hero button, trains Alric's spiked armour
# (one of his 6 points), closes it, taps flag 2 and starts stage 02 from its panel. The battle's
# log shows Alric's level and skill levels and the bought upgrade in play; the battle is won by
# the taps of the committed plan (PLAN, the battle runner's form: the runner plays them to the
# same victory with that hero and upgrade) and the victory panel's continue goes back to the map,
# which merges the victory: flag 2 shows its stars, the road goes on to flag 3, and the upgrades
# room's counter shows the 2 stars left grown by those won. The slot holds stage 2's stars and
# stage 3 unlocked, the purchase, the skill, Alric's new experience and stage 1's record
# unchanged.
# Window 1440 x 720 (screenshots in SHOTS).
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DPLAN=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(1440 720)

write_prepared_slot(${SHOTS}/save/slot_1.tbl 1 3 6000)
bar_px(upgrades_button 92 30)
room_px(buy 388 226)
room_px(done 432 272)
# The hero room (in its own 592 units, as check_hero_room.cmake taps it): the help layer, the
# second skill (spiked armour), train, done.
bar_px(hero_button 152 30)
fitted_px(hero_help 296 20)
fitted_px(skill_2 359 62)
fitted_px(train 392 184)
fitted_px(hero_done 556 264)
# The battle ends near battle time 689 s (frame 20700 of the battle, the first page's time
# included); the victory panel's continue waits until frame 21300 for a battle whose random
# draws differ (the map draws its decorations from the same generator before the battle).
run_game(loop
         "map shown.*hero hero_alric trained spikedarmor to level 1.*upgrade archer_improved_aim in play \\(archers level 1\\).*main_hero: hero_alric, h.level:3.*hero skill flurry level: 0.*hero skill spikedarmor level: 1.*hero skill toughness level: 0.*game shown.*map shown"
         --save ${SHOTS}/save --frames 22000 --after map
         --tap 40:${upgrades_button} --tap 60:${buy} --shot 80:${SHOTS}/loop_room.png
         --tap 90:${done} --tap 100:${hero_button} --tap 115:${hero_help} --tap 125:${skill_2}
         --tap 135:${train} --shot 145:${SHOTS}/loop_hero.png --tap 150:${hero_done}
         --tap 170:270,412 --shot 190:${SHOTS}/loop_panel.png --tap 200:1156,616
         --after game --plan ${PLAN} --shot 60:${SHOTS}/loop_battle.png
         --shot 9000:${SHOTS}/loop_battle_300s.png --shot 21100:${SHOTS}/loop_victory.png
         --tap 21300:720,494
         --after map --shot 30:${SHOTS}/loop_merge_stars.png --shot 160:${SHOTS}/loop_back.png
         --tap 180:${upgrades_button} --shot 200:${SHOTS}/loop_room_after.png
         --tap 210:${done} --end 230
         -- -screen map -log_level 3)
file(READ ${SHOTS}/save/slot_1.tbl slot)
if(NOT slot MATCHES "\\[\"spikedarmor\"\\] = 1;")
  list(APPEND problems "the slot does not hold Alric's trained skill")
endif()
if(NOT slot MATCHES "\\[\"archers\"\\] = 1;")
  list(APPEND problems "the slot does not hold the bought archer level")
endif()
if(NOT slot MATCHES "\\[\"hero_alric\"\\] = {[^}]*}[^}]*\\[\"xp\"\\] = ([0-9]+);")
  list(APPEND problems "the slot holds no experience for Alric")
elseif(NOT CMAKE_MATCH_1 GREATER 6000)
  list(APPEND problems "Alric's experience stayed at ${CMAKE_MATCH_1}")
endif()
if(NOT slot MATCHES "\\[1\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = 3;\n\t\t};")
  list(APPEND problems "stage 1's record changed")
endif()
# Stage 2 won in campaign at normal difficulty, with its stars; stage 3 unlocked.
if(NOT slot MATCHES "\\[2\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = ([1-3]);\n\t\t};")
  list(APPEND problems "the slot holds no victory of stage 2")
endif()
if(NOT slot MATCHES "\\[3\\] = {\n\t\t};")
  list(APPEND problems "stage 3 is not unlocked")
endif()
if(slot MATCHES "last_victory")
  list(APPEND problems "the slot still holds last_victory")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the map and battle loop:\n  ${text}")
endif()
