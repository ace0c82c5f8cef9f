# The level editor's entities, paths and navigation tools by taps and keys, in the game binary
# headless, on a temporary copy of the test stages: -screen game_editor -custom 97; the entities
# tool selects holder 1 by a tap and moves it by two "right" keys; the paths tool chooses path 1
# in its list and extends it at its first node; the navigation tool selects holder 1 by a tap
# and numbers the holders with "adds missing numbers"; "save" writes stage 97 in the copy. The
# copy's curves source then holds path 1 in the nodes form reaching 100 units further left, its
# data file holder 1 at x 152, and the stage tool makes the written paths and grid files again
# from the written sources. Window 1440 x 1080; shots in SHOTS.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DLEVELS=tests/data/levels
#         -DIMAGE_CHECK=vh_image_check -DSTAGE_TOOL=stage_tool -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})
file(COPY ${LEVELS}/ DESTINATION ${SHOTS}/levels)
set(ENV{VH_DEVICE_SCREEN} "1440x1080")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# Window pixels: the tools panel's buttons, the tool panels' controls (each panel at 200, 4
# in the editor's field, drawn at 1 / 0.95 from 181, 0) and holder 1 (150, 380) at
# (181 + 150 / 0.95, 944 - 380 / 0.95).
set(tools_entities 99,306)
set(tools_paths 99,332)
set(tools_nav 99,384)
set(tools_save 52,192)
set(holder_1 339,544)
set(paths_row_1 227,36)
set(path_node_extend 295,448)
set(nav_adds_missing_numbers 295,279)
run_game(editor_tools
         "loading level level97.*saving level level97"
         --levels ${SHOTS}/levels --frames 150
         --tap 30:${tools_entities} --tap 40:${holder_1} --key 45:right --key 48:right
         --shot 55:${SHOTS}/entity_moved.png --tap 60:${tools_entities}
         --tap 65:${tools_paths} --tap 72:${paths_row_1} --tap 80:${path_node_extend}
         --shot 90:${SHOTS}/path_extended.png --tap 95:${tools_paths}
         --tap 100:${tools_nav} --tap 108:${holder_1} --tap 114:${nav_adds_missing_numbers}
         --shot 120:${SHOTS}/nav_selected.png
         --tap 130:${tools_save} --shot 145:${SHOTS}/saved.png
         -- -screen game_editor -custom 97 -log_level 3)
foreach(shot entity_moved path_extended nav_selected saved)
  check_image(${shot}.png)
endforeach()
file(READ ${SHOTS}/levels/level97_curves.tbl curves)
if(NOT curves MATCHES "nodes = { v\\(-190, 300\\)")
  list(APPEND problems "the curves source does not hold path 1 extended to (-190, 300): ${curves}")
endif()
if(NOT curves MATCHES "through = { v\\(-90, 600\\)")
  list(APPEND problems "the unchanged path 2 is not kept in its through form: ${curves}")
endif()
file(READ ${SHOTS}/levels/level97_data.tbl data)
if(NOT data MATCHES "x = 152,")
  list(APPEND problems "the data file does not hold holder 1 moved to x 152")
endif()
file(MAKE_DIRECTORY ${SHOTS}/tool_level97)
execute_process(COMMAND ${CMAKE_COMMAND} -DTOOL=${STAGE_TOOL} -DDIR=${SHOTS}/levels
                        -DSTAGE=level97 -DOUT=${SHOTS}/tool_level97
                        -P ${CMAKE_CURRENT_LIST_DIR}/../stage/check_stage.cmake
                OUTPUT_VARIABLE tool_out ERROR_VARIABLE tool_err RESULT_VARIABLE tool_rc)
if(NOT tool_rc EQUAL 0)
  list(APPEND problems "the stage tool's check of level97 in the copy: ${tool_out}${tool_err}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the editor's tools by taps and keys:\n  ${text}")
endif()
