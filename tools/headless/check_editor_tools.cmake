# The level editor's entities, paths and navigation tools by taps, keys, text and finger moves,
# in the game binary headless, on a temporary copy of the test stages (-screen game_editor
# -custom 97), and the stage it saves played:
# - entities: holder 2 selected by a tap, dragged by a finger, and "undo" tapped twice (the first
#   leaves it where the drag ended, the second puts it back); the template field emptied,
#   "tow" typed and searched (at most 10 rows), "er_hol" typed and searched, the row
#   "tower_holder" tapped into the field; inserted at (512, 334), selected by a tap and moved
#   with shift and the arrows to (420, 384) beside path 1;
# - paths: path 1 chosen in its list, its anchor at (500, 380) dragged down to (500, 300) to bend
#   the road and moved 1 left by a key, path 1 chosen again and extended at its first node;
# - navigation: "adds missing numbers" numbers the new holder 8, a tap selects it, two taps of
#   its left selector's "+" make holder 2 its left neighbour;
# - the level field stepped from 97 to 79 (shift: -10, then eight steps of -1) and "save".
# The copy then holds stage 79: its curves source with path 1 in the nodes form and the
# source's comments, path 2 as it stood; its data file with holder 2 back at (300, 400) and the
# new holder numbered 8 with its row; and the stage tool makes its written files again from the
# written sources, byte for byte. `-level 79` then plays it (97's wave table beside it) on a
# 1440 x 720 window: the debug paths ("h") show the bent road, the taps of
# plans/level79_editor_taps.txt build an archer tower on the inserted holder and raise it to its
# third level (with archers on holders 5 and 2), the wave is called and the tower shoots; the
# runner (RUNNER) plays the same taps to the same outcome: a victory with as many lives as the
# game kept (20 less one for each enemy that reached the goal).
# Editor window 1440 x 1080; shots in SHOTS.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DLEVELS=tests/data/levels -DRUNNER=vh_battle
#         -DIMAGE_CHECK=vh_image_check -DSTAGE_TOOL=stage_tool -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})
file(COPY ${LEVELS}/ DESTINATION ${SHOTS}/levels)
set(ENV{VH_DEVICE_SCREEN} "1440x1080")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# Window pixels: the tools panel's controls; the tool panels' controls (each panel at 200, 4);
# world points at (181 + x / 0.95, 944 - y / 0.95): holder 2 (300, 400), where its drag ends
# (360, 450), the inserted holder at (512, 334) and where the keys take it (420, 384), path 1's
# anchor (500, 380) and where the drag takes it (500, 300).
set(tools_entities 99,306)
set(tools_paths 99,332)
set(tools_nav 99,384)
set(tools_save 52,192)
set(tools_undo 99,218)
set(level_minus 182,124)
set(holder_2 497,523)
set(dragged_to 560,470)
set(entities_search 248,84)
set(entities_insert 341,84)
set(suggestion_1 260,104)
set(inserted 720,592)
set(moved 623,540)
set(paths_row_1 227,36)
set(anchor 707,544)
set(bent 707,628)
set(path_node_extend 295,448)
set(nav_adds_missing_numbers 295,279)
set(nav_left_plus 283,185)
set(steps "")
foreach(k RANGE 7)
  math(EXPR f "288 + 3 * ${k}")
  list(APPEND steps --tap ${f}:${level_minus})
endforeach()
# Shift held over the first fourteen arrows (9 left, 5 up: by 10), then two plain ones.
set(keys "")
foreach(k RANGE 13)
  math(EXPR f "128 + 3 * ${k}")
  if(k LESS 9)
    list(APPEND keys --key ${f}:left)
  else()
    list(APPEND keys --key ${f}:up)
  endif()
endforeach()
run_game(editor_tools
         "loading level level97.*saving level level79"
         --levels ${SHOTS}/levels --frames 345
         --tap 30:${tools_entities} --tap 40:${holder_2} --shot 45:${SHOTS}/selected.png
         --drag 50:${holder_2},${dragged_to},10 --shot 66:${SHOTS}/dragged.png
         --tap 70:${tools_undo} --shot 74:${SHOTS}/undo1.png
         --tap 78:${tools_undo} --shot 82:${SHOTS}/undo2.png
         --key 86:delete --text 88:tow --tap 90:${entities_search} --shot 94:${SHOTS}/search_tow.png
         --text 98:er_hol --tap 100:${entities_search} --tap 104:${suggestion_1}
         --shot 108:${SHOTS}/suggestion.png
         --tap 112:${entities_insert} --shot 118:${SHOTS}/inserted.png --tap 122:${inserted}
         --hold 126:lshift,45 ${keys} --key 175:left --key 178:left --shot 184:${SHOTS}/moved.png
         --tap 188:${tools_entities}
         --tap 192:${tools_paths} --tap 197:${paths_row_1} --shot 201:${SHOTS}/path_chosen.png
         --drag 205:${anchor},${bent},10 --key 218:left --shot 222:${SHOTS}/path_bent.png
         --tap 226:${paths_row_1} --tap 230:${path_node_extend} --shot 236:${SHOTS}/path_extended.png
         --tap 240:${tools_paths}
         --tap 244:${tools_nav} --tap 249:${nav_adds_missing_numbers} --tap 254:${moved}
         --shot 258:${SHOTS}/nav_selected.png --tap 262:${nav_left_plus} --tap 266:${nav_left_plus}
         --shot 272:${SHOTS}/nav_left.png --tap 276:${tools_nav}
         --hold 280:lshift,4 --tap 281:${level_minus} ${steps}
         --shot 316:${SHOTS}/level79.png --tap 322:${tools_save} --shot 332:${SHOTS}/saved.png
         -- -screen game_editor -custom 97 -log_level 3)
foreach(shot selected dragged undo1 undo2 search_tow suggestion inserted moved path_chosen
             path_bent path_extended nav_selected nav_left level79 saved)
  check_image(${shot}.png)
endforeach()

# The written sources and files, read back.
file(READ ${SHOTS}/levels/level79_curves.tbl curves)
if(NOT curves MATCHES "^-- Curves of the test stage 97")
  list(APPEND problems "the curves source lost its comments: ${curves}")
endif()
if(NOT curves MATCHES "nodes = { v\\(-190, 300\\), [^\n]* v\\(498\\.[0-9]+, 300\\.[0-9]+\\), ")
  list(APPEND problems "the curves source does not hold path 1 bent and extended: ${curves}")
endif()
if(NOT curves MATCHES "{ through = { v\\(-90, 600\\), v\\(200, 600\\), v\\(420, 500\\), v\\(600, 400\\) }, width = 40 },")
  list(APPEND problems "the unchanged path 2 is not kept as it stood: ${curves}")
endif()
file(READ ${SHOTS}/levels/level79_data.tbl data)
if(NOT data MATCHES "x = 300,[ \n]*y = 400[ \n]*},[ \n]*\\[\"tower.default_rally_pos\"\\] = {[^}]*},[ \n]*\\[\"tower.holder_id\"\\] = \"2\"")
  list(APPEND problems "the data file does not hold holder 2 back at (300, 400)")
endif()
if(NOT data MATCHES "x = 420,[ \n]*y = 384[ \n]*},[ \n]*\\[\"tower.default_rally_pos\"\\] = {[^}]*},[ \n]*\\[\"tower.holder_id\"\\] = \"8\",[ \n]*\\[\"tower.terrain_style\"\\] = 4,[ \n]*\\[\"ui.nav_mesh_id\"\\] = \"8\"")
  list(APPEND problems "the data file does not hold the inserted holder at (420, 384) on the desert ground, numbered 8")
endif()
# The mesh's rows in number order: the last, holder 8's, has holder 2 on its left.
if(NOT data MATCHES "{[ \n]*\\[3\\] = 2[ \n]*}[ \n]*},[ \n]*pan_extension")
  list(APPEND problems "the data file's mesh does not give holder 8 holder 2 on its left")
endif()
# 97's wave table beside it, which the stage tool's checks and the battles read.
file(COPY_FILE ${SHOTS}/levels/level97_waves_campaign.tbl
     ${SHOTS}/levels/level79_waves_campaign.tbl)
file(MAKE_DIRECTORY ${SHOTS}/tool_level79)
execute_process(COMMAND ${CMAKE_COMMAND} -DTOOL=${STAGE_TOOL} -DDIR=${SHOTS}/levels
                        -DSTAGE=level79 -DOUT=${SHOTS}/tool_level79
                        -P ${CMAKE_CURRENT_LIST_DIR}/../stage/check_stage.cmake
                OUTPUT_VARIABLE tool_out ERROR_VARIABLE tool_err RESULT_VARIABLE tool_rc)
if(NOT tool_rc EQUAL 0)
  list(APPEND problems "the stage tool's check of level79 in the copy: ${tool_out}${tool_err}")
endif()

# Stage 79 played, its comic first (97's, two pages: two keys a page).
set(plan ${CMAKE_CURRENT_LIST_DIR}/plans/level79_editor_taps.txt)
page_keys(comic79 20 2)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
run_game(battle
         "level_idx:79, level_mode:1.*SELECTED ENTITY \\(([0-9]+)\\) tower_holder pos:\\(420,384\\).*\\(([0-9]+)\\) tower_archer_2 upgraded to \\([0-9]+\\) tower_archer_3.*sending WAVE group 01.*arrow_1 added.*\\+\\+\\+\\+ VICTORY \\+\\+\\+\\+"
         --levels ${SHOTS}/levels --frames 3000 --after comics ${comic79} --after game
         --key 20:h --shot 60:${SHOTS}/battle_paths.png --plan ${plan} --wave +300
         --shot 760:${SHOTS}/battle_shooting.png --end 2400 -- -level 79 -log_level 4)
foreach(shot battle_paths battle_shooting)
  check_image(${shot}.png)
endforeach()
# The tower raised on the inserted holder is the one taken to its third level.
set(game_log "${RUN_GAME_LOG}")
if(game_log MATCHES "SELECTED ENTITY \\(([0-9]+)\\) tower_holder pos:\\(420,384\\)")
  set(site ${CMAKE_MATCH_1})
  if(NOT game_log MATCHES "\\(${site}\\) tower_holder upgraded to \\(([0-9]+)\\) tower_build_archer")
    list(APPEND problems "battle: no archer tower was raised on the inserted holder (${site})")
  endif()
endif()
string(REGEX MATCHALL "reached goal" leaked "${game_log}")
list(LENGTH leaked leaked)
math(EXPR game_lives "20 - ${leaked}")

execute_process(COMMAND ${RUNNER} --stage level79 --levels ${SHOTS}/levels --waves ${SHOTS}/levels
                        --size 1440x720 --seed 1 --until 300 --plan ${plan} --action 10,wave
                OUTPUT_VARIABLE runner_out ERROR_VARIABLE runner_err RESULT_VARIABLE runner_rc)
if(NOT runner_out MATCHES "outcome victory lives ([0-9]+)")
  list(APPEND problems "the runner's battle of stage 79 is no victory (${runner_rc}): ${runner_out}${runner_err}")
elseif(NOT CMAKE_MATCH_1 EQUAL game_lives)
  list(APPEND problems "the runner kept ${CMAKE_MATCH_1} lives, the game ${game_lives}")
endif()
if("${runner_out}${runner_err}" MATCHES "ERROR")
  list(APPEND problems "the runner's battle of stage 79 logged an error: ${runner_out}${runner_err}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the editor's tools by taps and keys, and stage 79 played:\n  ${text}")
endif()
