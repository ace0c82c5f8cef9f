# The stage the level editor made, played under the console (development builds): the copy of
# the test stages in which game_headless_editor_taps_97 saved stage 79 (COPY, that check's
# SHOTS/levels: its stage files, its sources and 97's wave table beside it) is copied again and
# `-level 79` played from it on a 1440 x 1080 window, on a player's slot with stages 1 to 4 won,
# its comic turned by keys, then console lines only:
# - "debug_keys h" draws the paths; `ne` spawns a raider on path 1, "debug_keys j" moves the
#   debug path on, `ne` a bouncer on path 2, again to path 3 (inactive at the start) and a
#   raider on it; `ed ID nav_path` of each gives that path (spawned.png, once they walked in,
#   the HUD hidden by "debug_keys f8" for the shot: path 2 starts under its top left corner);
# - "debug_keys m m" brings the gold, `build` orders every holder: the six holders of the stage's
#   campaign each raise their tower of the build list (built.png);
# - `nn` shows the first notification page, forced (page.png); its OK button closes it;
# - `victory` ends the battle: "++++ VICTORY ++++", the HUD's victory panel (hidden before,
#   shown after, `wid victory_view`) with its stars and buttons (victory.png), and its Continue
#   button takes the player to the world map (map.png), as after a victory played out.
# The ids of the spawned enemies are read from a first, shorter run of the same lines (the runs
# are the same up to there: a fixed frame time and seed). Shots checked with vh_image_check; no
# ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DCOPY=DIR -DIMAGE_CHECK=vh_image_check -P this file
set(problems "")
if(NOT EXISTS ${COPY}/level79_data.tbl OR NOT EXISTS ${COPY}/level79_waves_campaign.tbl)
  message(FATAL_ERROR "no stage 79 in ${COPY}: game_headless_editor_taps_97 makes it")
endif()
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})
file(COPY ${COPY}/ DESTINATION ${SHOTS}/levels)
set(ENV{VH_DEVICE_SCREEN} "1440x1080")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
# A player's slot with stages 1 to 4 won, so the map the victory panel leads to shows its flags.
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
# Each run starts from its own copy of it.
file(MAKE_DIRECTORY ${SHOTS}/slot)
write_consented_global(${SHOTS}/slot/global.tbl)
write_prepared_slot(${SHOTS}/slot/slot_1.tbl 4 3 11300)
file(COPY ${SHOTS}/slot/ DESTINATION ${SHOTS}/save_spawns)
file(COPY ${SHOTS}/slot/ DESTINATION ${SHOTS}/save_battle)

# Comic 2 of stage 97 (two pages), which the saved stage keeps.
page_keys(comic 20 2)
set(spawns --console "20:debug_keys h"
           --console "22:ne enemy_desert_raider" --console "24:debug_keys j"
           --console "26:ne enemy_bouncer" --console "28:debug_keys j"
           --console "30:ne enemy_desert_raider")
set(spawned "console ne enemy_desert_raider: \\(([0-9]+)\\) enemy_desert_raider\n.*console ne enemy_bouncer: \\(([0-9]+)\\) enemy_bouncer\n.*console ne enemy_desert_raider: \\(([0-9]+)\\) enemy_desert_raider\n")
run_game(spawns "level_idx:79, level_mode:1.*${spawned}"
         --levels ${SHOTS}/levels --frames 400 --after comics ${comic} --after game ${spawns}
         --end 35 --save ${SHOTS}/save_spawns -- -level 79 -log_level 4)
if(NOT RUN_GAME_LOG MATCHES "${spawned}")
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "stage 79 under the console: the spawns gave no ids:\n  ${text}")
endif()
set(ids ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
# The second run spawns the same enemies under the same ids.
set(spawned "console ne enemy_desert_raider: \\(${CMAKE_MATCH_1}\\) enemy_desert_raider\n.*console ne enemy_bouncer: \\(${CMAKE_MATCH_2}\\) enemy_bouncer\n.*console ne enemy_desert_raider: \\(${CMAKE_MATCH_3}\\) enemy_desert_raider\n")
set(dumps "")
set(f 36)
foreach(id IN LISTS ids)
  list(APPEND dumps --console "${f}:ed ${id} nav_path")
  math(EXPR f "${f} + 1")
endforeach()

# Window pixels on the battle's 1440 x 1080 window (the HUD's 480 x 320 units, 3 pixels a unit,
# from 60 pixels down): the page's OK button at HUD (240, 286), the victory panel's Continue
# button at (240, 217).
set(page_ok 720,918)
set(continue 720,711)
set(holder_built "[^\n]*tower_holder upgraded to \\([0-9]+\\) tower_[a-z]+ for [0-9]+ gold\n")
run_game(battle
         "level_idx:79, level_mode:1.*${spawned}.*console build: 6 holders\n${holder_built}${holder_built}${holder_built}${holder_built}${holder_built}${holder_built}.*notification page POWER_FIREBALL shown.*console nn: \\(1\\) POWER_FIREBALL.*console wid victory_view: [^\n]* hidden\n.*\\+\\+\\+\\+ VICTORY \\+\\+\\+\\+.*console victory: ok.*console wid victory_view: \\(\\) ZView victory_view pos=\\([0-9.,]+\\) size=\\([0-9.,]+\\)\n.*frame [0-9]+: map shown.*screenshot [^\n]*map.png"
         --levels ${SHOTS}/levels --frames 1500 --after comics ${comic} --after game ${spawns}
         ${dumps} --console "235:debug_keys f8" --shot 240:${SHOTS}/spawned.png
         --console "242:debug_keys f8" --console "245:debug_keys m m"
         --console 247:build --shot 330:${SHOTS}/built.png --console 340:nn
         --shot 355:${SHOTS}/page.png --tap 360:${page_ok} --console "370:wid victory_view"
         --console 380:victory --shot 550:${SHOTS}/victory.png --console "555:wid victory_view"
         --tap 560:${continue} --after map --shot 60:${SHOTS}/map.png --end 70
         --save ${SHOTS}/save_battle -- -level 79 -log_level 4)
foreach(shot spawned built page victory map)
  check_image(${shot}.png)
endforeach()
if(RUN_GAME_LOG MATCHES "upgrade of \\([0-9]+\\) tower_holder [^\n]* dropped")
  list(APPEND problems "battle: a holder's tower was dropped (gold)")
endif()
# Each spawned enemy walks the path it was spawned on.
set(pi 1)
foreach(id IN LISTS ids)
  if(NOT RUN_GAME_LOG MATCHES "console ed ${id} nav_path: [^\n]*(\n    [^\n]*)*")
    list(APPEND problems "battle: no nav_path dump of (${id})")
  elseif(NOT CMAKE_MATCH_0 MATCHES "\\['pi'\\] +-> +${pi}\t")
    list(APPEND problems "battle: (${id}) is not on path ${pi}: ${CMAKE_MATCH_0}")
  endif()
  math(EXPR pi "${pi} + 1")
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "stage 79 of the level editor under the console:\n  ${text}")
endif()
