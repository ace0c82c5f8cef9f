# The level editor by taps and keys, in the game binary headless, on a temporary copy of the
# test stages: -screen game_editor -custom 97 shows the stage with its safe frames; each
# overlay is shown by tapping its tool's button (entities, paths, navigation mesh) and hidden
# again; the grid tool is opened, "e" and "d" typed (land, no-walk), "=" twice (a brush of 5),
# a finger drags a band of no-walk land across the road beside a holder, the level field is
# stepped from 97 to 79 (once with shift held: -10, then eight steps of -1) and "save" is
# tapped. The copy then holds stage 79 (its sources and stage files, which the stage tool's
# checks hold to what it makes of those sources), and `-level 79` plays
# it: the debug terrain overlay ("g") shows the band, a barracks is built by taps on the holder
# beside it, its rally onto the band is refused and beside it accepted, the wave is called from
# its flag and the battle runs to its outcome.
# The same on stage 01 (a stage with a module) in a copy of its stage files, sources and wave
# tables: a band across both roads beside a holder, saved as 01 and played likewise to its
# outcome: after the first wave each next one is called as soon as its flag stands, and each
# page the battle shows (a new power, a tip) is closed by its button as it comes.
# Window 1440 x 1080 (the editor's field at its scale of 1 / 0.95, centred); shots in SHOTS.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DLEVELS=tests/data/levels -DSOURCE=<tree>
#         -DIMAGE_CHECK=vh_image_check -DSTAGE_TOOL=stage_tool -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})
file(COPY ${LEVELS}/ DESTINATION ${SHOTS}/levels)
set(ENV{VH_DEVICE_SCREEN} "1440x1080")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# The tools panel's controls, in window pixels (the panel at 4, 4, its controls from 9, 28).
set(tools_entities 99,306)
set(tools_paths 99,332)
set(tools_grid 99,358)
set(tools_nav 99,384)
set(tools_save 52,192)
set(level_minus 182,124)
# World x 420 from y 200 to 440: (181 + 420 / 0.95, 944 - y / 0.95).
set(band 623,734,623,481,10)
set(steps "")
foreach(k RANGE 7)
  math(EXPR f "170 + 3 * ${k}")
  list(APPEND steps --tap ${f}:${level_minus})
endforeach()
run_game(editor
         "loading level level97.*saving level level79"
         --levels ${SHOTS}/levels --frames 240
         --shot 30:${SHOTS}/stage.png
         --tap 40:${tools_entities} --shot 50:${SHOTS}/entities.png --tap 55:${tools_entities}
         --tap 60:${tools_paths} --shot 70:${SHOTS}/paths.png --tap 75:${tools_paths}
         --tap 80:${tools_nav} --shot 90:${SHOTS}/nav.png --tap 95:${tools_nav}
         --tap 100:${tools_grid} --key 105:e --key 108:d --key 111:= --key 114:=
         --shot 120:${SHOTS}/grid.png
         --drag 130:${band} --shot 150:${SHOTS}/band.png
         --hold 160:lshift,4 --tap 161:${level_minus} ${steps}
         --shot 200:${SHOTS}/level79.png --tap 210:${tools_save} --shot 225:${SHOTS}/saved.png
         -- -screen game_editor -custom 97 -log_level 3)
foreach(shot stage entities paths nav grid band level79 saved)
  check_image(${shot}.png)
endforeach()
foreach(f level79_paths level79_grid level79_data level79_curves level79_grid_source)
  if(NOT EXISTS ${SHOTS}/levels/${f}.tbl)
    list(APPEND problems "the save wrote no ${f}.tbl")
  endif()
endforeach()
# The stage saved by the editor plays, with 97's wave table beside it. Its comic comes first
# (97's, two pages: two keys a page).
file(COPY_FILE ${SHOTS}/levels/level97_waves_campaign.tbl
     ${SHOTS}/levels/level79_waves_campaign.tbl)
# What the stage tool makes of the written sources is the written files, and the stage passes
# the linter, as the stage tool's checks hold every stage made from sources.
foreach(stage level79 level97)
  file(MAKE_DIRECTORY ${SHOTS}/tool_${stage})
  execute_process(COMMAND ${CMAKE_COMMAND} -DTOOL=${STAGE_TOOL} -DDIR=${SHOTS}/levels
                          -DSTAGE=${stage} -DOUT=${SHOTS}/tool_${stage}
                          -P ${CMAKE_CURRENT_LIST_DIR}/../stage/check_stage.cmake
                  OUTPUT_VARIABLE tool_out ERROR_VARIABLE tool_err RESULT_VARIABLE tool_rc)
  if(NOT tool_rc EQUAL 0)
    list(APPEND problems "the stage tool's check of ${stage} in the copy: ${tool_out}${tool_err}")
  endif()
endforeach()

page_keys(comic79 20 2)
# On the battle's 1440 x 1080 window a world point (x, y) is at (81.6 + 1.247 x, 936.5 - 1.247 y):
# holder 2 (300, 400) beside the band, the barracks of its ring, its rally button, a point of
# the road on the band (400, 364) and one beside it (330, 337). The flag is tapped once both
# rallies are done (its frame counts from the run's start).
set(holder2 456,438)
set(ring_barrack 566,326)
set(rally_button 572,544)
set(on_band 580,483)
set(beside_band 493,516)
run_game(battle
         "level_idx:79, level_mode:1.*tower_holder upgraded to \\([0-9]+\\) tower_build_barrack.*rally of \\([0-9]+\\) tower_barrack_1: refused: no road to hold.*rally of \\([0-9]+\\) tower_barrack_1: done.*sending WAVE group 01.*\\+\\+\\+\\+ (VICTORY|DEFEAT) \\+\\+\\+\\+"
         --levels ${SHOTS}/levels --frames 3000 --after comics ${comic79} --after game --key 60:g
         --shot 80:${SHOTS}/battle_grid.png --key 90:g
         --tap 100:${holder2} --tap 110:${ring_barrack} --tap 120:${ring_barrack}
         --tap 170:${holder2} --tap 180:${rally_button} --tap 190:${on_band}
         --shot 193:${SHOTS}/rally_refused.png --tap 200:${beside_band}
         --shot 260:${SHOTS}/rally_done.png --flag 420 --shot 600:${SHOTS}/battle.png
         -- -level 79 -log_level 4)
foreach(shot battle_grid rally_refused rally_done battle)
  check_image(${shot}.png)
endforeach()

# Stage 01: its files, its sources and its wave tables in a copy of their own.
file(GLOB stage01 ${SOURCE}/vh2/data/levels/level01_*.tbl ${SOURCE}/tools/stage/levels/level01_*.tbl
     ${SOURCE}/vh2/data/waves/level01_*.tbl)
file(COPY ${stage01} DESTINATION ${SHOTS}/levels01)
file(READ ${SHOTS}/levels01/level01_grid.tbl grid01_before)
# World x 700 from y 330 to 490, across both roads beside holder 4.
run_game(editor01
         "loading level level01.*saving level level01"
         --levels ${SHOTS}/levels01 --frames 160
         --shot 30:${SHOTS}/stage01.png --tap 40:${tools_grid} --key 45:e --key 48:d
         --key 51:= --key 54:= --drag 60:918,597,918,428,8 --shot 80:${SHOTS}/band01.png
         --tap 90:${tools_save} --shot 100:${SHOTS}/saved01.png
         -- -screen game_editor -custom 1 -log_level 3)
foreach(shot stage01 band01 saved01)
  check_image(${shot}.png)
endforeach()
file(READ ${SHOTS}/levels01/level01_grid.tbl grid01_after)
file(READ ${SHOTS}/levels01/level01_grid_source.tbl source01)
if(grid01_after STREQUAL grid01_before OR NOT source01 MATCHES "painted in the level editor")
  list(APPEND problems "stage 01's save did not write the band into its grid and grid source")
endif()
if(EXISTS ${SHOTS}/levels01/level01_data.tbl)
  list(APPEND problems "stage 01 keeps its data in its module, yet a data file was written")
endif()
# Stage 01 begins with its comic of three pages, and its battle with the instructions (their
# Skip button). Its field lies 57 px lower on the window: a world point (x, y) is at
# (77 + 1.254 x, 994 - 1.254 y). A barracks on holder 4 (621, 387); its rally onto the band on
# path 1 (704, 379), which the unpainted stage accepts, is refused, and beside the band on the
# same road (645, 301) accepted. Three pages come after the instructions (reinforcements, the
# heroes' tip, the fireball).
page_keys(comic01 20 3)
set(instructions_skip 491,916)
set(holder4 856,509)
set(ring4_barrack 966,397)
set(rally4_button 972,615)
set(on_band01 959,546)
set(beside_band01 886,617)
run_game(battle01
         "level_idx:01, level_mode:1.*tower_holder upgraded to \\([0-9]+\\) tower_build_barrack.*rally of \\([0-9]+\\) tower_barrack_1: refused: no road to hold.*rally of \\([0-9]+\\) tower_barrack_1: done.*sending WAVE group 01.*\\+\\+\\+\\+ (VICTORY|DEFEAT) \\+\\+\\+\\+"
         --levels ${SHOTS}/levels01 --frames 6000 --after comics ${comic01}
         --after game --tap 40:${instructions_skip} --key 60:g
         --shot 80:${SHOTS}/battle01_grid.png --key 90:g
         --tap 100:${holder4} --tap 110:${ring4_barrack} --tap 120:${ring4_barrack}
         --tap 170:${holder4} --tap 180:${rally4_button} --tap 190:${on_band01}
         --shot 193:${SHOTS}/rally01_refused.png --tap 200:${beside_band01}
         --shot 230:${SHOTS}/rally01_done.png --flag 500 --shot 700:${SHOTS}/battle01.png
         --wave 720 --wave 720 --wave 720 --wave 720 --wave 720 --page 720 --page 720
         --page 720 --end 5400 -- -level 1 -log_level 4)
foreach(shot battle01_grid rally01_refused rally01_done battle01)
  check_image(${shot}.png)
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the level editor by taps and keys:\n  ${text}")
endif()
