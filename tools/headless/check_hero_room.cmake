# The hero room of the world map, as the player sees it on one screen shape (W x H), through
# taps placed from the map's units, on a phone whose store answers (tests/data/device_shop.tbl).
# A slot with stages 1 to 4 won and Alric at level 4 with one level of swordsmanship:
# - the map with its badges (bars.png: the hero button's portrait and free points);
# - the room opened from the hero button on the selected hero, with the help layer
#   (room_selected.png), the help dismissed and a hero locked by the stages shown
#   (room_locked.png), a hero the store sells with its price and the restore button
#   (room_unbought.png);
# - Alric again, his second skill trained (room_skills.png: the points left, the slot's level
#   mark and the sparkles), the room closed (badges.png: the hero badge counts what is left).
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136 -DH=640
#         -DDEVICE=device_shop.tbl -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_DEVICE_CONFIG} "${DEVICE}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(${W} ${H})
# The hero button, in the bottom right bar.
bar_px(hero_button 152 28)
# Portrait i of the slider (from 0), a skill slot, the buttons.
function(portrait out i)
  math(EXPR x "28 + ${i} * 43 + 21")
  fitted_px(p ${x} 244)
  set(${out} "${p}" PARENT_SCOPE)
endfunction()
fitted_px(help 296 20)
portrait(alric 0)
portrait(beastmaster 2)
portrait(pirate 4)
fitted_px(skill_2 359 62)
fitted_px(train 392 184)
fitted_px(done 556 264)

write_consented_global(${SHOTS}/save/global.tbl)
write_prepared_slot(${SHOTS}/save/slot_1.tbl 4 3 11300 swordsmanship=1)

run_game(hero_room
         "screenshot [^\n]*bars.png.*screenshot [^\n]*room_selected.png.*screenshot [^\n]*room_locked.png.*screenshot [^\n]*room_unbought.png.*hero hero_alric trained spikedarmor to level 1.*screenshot [^\n]*room_skills.png.*screenshot [^\n]*badges.png"
         --save ${SHOTS}/save --frames 900 --console "20:rc sync"
         --after map --shot 100:${SHOTS}/bars.png --tap 110:${hero_button}
         --shot 130:${SHOTS}/room_selected.png --tap 140:${help} --tap 150:${beastmaster}
         --shot 165:${SHOTS}/room_locked.png --tap 175:${pirate}
         --shot 190:${SHOTS}/room_unbought.png --tap 200:${alric} --tap 210:${skill_2}
         --tap 220:${train} --shot 232:${SHOTS}/room_skills.png --tap 250:${done}
         --shot 270:${SHOTS}/badges.png --end 280 -- -screen map -log_level 3)
foreach(shot bars room_selected room_locked room_unbought room_skills badges)
  check_image(${shot}.png)
endforeach()
# The room's page, read when the room opens (not with the map), is given back once it has closed.
if(NOT RUN_GAME_LOG MATCHES "screenshot [^\n]*room_skills.png.*deferred pages of screen_map_hero_room-[0-9.]+ given back")
  list(APPEND problems "hero_room: the room's pages were not given back after it closed")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the hero room at ${W}x${H}:\n  ${text}")
endif()
