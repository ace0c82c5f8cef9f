# The world map's road in the game binary, headless, on a save of its own (taps timed from each
# screen's arrival): a fresh slot opens the map, chooses normal, taps flag 1 and starts stage 01;
# the battle comes. A victory of stage 01 left in the slot (as the battle writes it) is merged
# by the next entry: stage 1's stars and campaign difficulty, stage 2's empty record, no
# `last_victory`. A stage that cannot start returns to the map with the slot unchanged.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR -DSAVE=DIR -DSHOTS=DIR -P this file
# Window 1440 x 720: flag 1's button, the normal choice and the stage panel's start in pixels.
set(problems "")
file(REMOVE_RECURSE ${SAVE})
file(MAKE_DIRECTORY ${SAVE} ${SHOTS})

# Runs the game with the plan; the log must match EXPECT and hold no ERROR line.
function(play name expect)
  execute_process(COMMAND bash ${RUN} --build ${BUILD} --save ${SAVE} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE ";" "," log "${out}${err}")
  if(NOT rc EQUAL 0)
    list(APPEND problems "${name}: the game exited with ${rc}")
  endif()
  string(REGEX MATCHALL "[^\n]*\\.ERROR [^\n]*" errors "${log}")
  foreach(line IN LISTS errors)
    if(NOT line MATCHES "---- LOADING CUSTOM SCRIPT ")
      list(APPEND problems "${name}: an ERROR line: ${line}")
    endif()
  endforeach()
  if(NOT log MATCHES "${expect}")
    list(APPEND problems "${name}: the log does not match ${expect}")
    message("${log}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(slot_must name)
  file(READ ${SAVE}/slot_1.tbl slot)
  foreach(want IN LISTS ARGN)
    if(NOT slot MATCHES "${want}")
      list(APPEND problems "${name}: the slot does not match ${want}")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# 1. A fresh save: the difficulty choice, flag 1, its panel, the start.
play(fresh "map shown.*frame [0-9]+: game shown"
     --frames 700 --after map --shot 20:${SHOTS}/loop_difficulty.png --tap 30:720,270
     --shot 100:${SHOTS}/loop_flag1.png --tap 100:135,502 --shot 110:${SHOTS}/loop_panel.png
     --tap 120:1156,616 --after game --shot 60:${SHOTS}/loop_battle.png -- -screen map)
slot_must(fresh "\\[\"difficulty\"\\] = 2;" "\\[\"levels\"\\] = {\n\t\t\\[1\\] = {\n\t\t};\n\t};")

# 2. Stage 01 won with three stars at normal, as the battle leaves it in the slot.
file(READ ${SAVE}/slot_1.tbl slot)
string(REPLACE "\t[\"levels\"] = {"
       "\t[\"last_victory\"] = {\n\t\t[\"level_difficulty\"] = 2;\n\t\t[\"level_idx\"] = 1;\n\t\t[\"level_mode\"] = 1;\n\t\t[\"stars\"] = 3;\n\t};\n\t[\"levels\"] = {"
       slot "${slot}")
file(WRITE ${SAVE}/slot_1.tbl "${slot}")
play(victory "map shown"
     --frames 400 --after map --shot 30:${SHOTS}/loop_merge_stars.png
     --shot 160:${SHOTS}/loop_merge_road.png -- -screen map)
slot_must(victory "\\[1\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = 3;\n\t\t};"
          "\\[2\\] = {\n\t\t};")
file(READ ${SAVE}/slot_1.tbl slot)
if(slot MATCHES "last_victory")
  list(APPEND problems "victory: the slot still holds last_victory")
endif()

# 3. A new run on that save shows the stars at once, and stage 1's panel the stars won.
play(again "map shown"
     --frames 250 --after map --shot 10:${SHOTS}/loop_again.png --tap 40:135,502
     --shot 55:${SHOTS}/loop_again_panel.png -- -screen map)
file(READ ${SAVE}/slot_1.tbl before)

# 4. A stage still to come goes back to the map with one warning, the slot unchanged.
play(pending "stage level03 is not in this build yet. back to map.*map shown"
     --frames 200 --after map --shot 20:${SHOTS}/loop_pending.png -- -level 3)
file(READ ${SAVE}/slot_1.tbl after)
if(NOT before STREQUAL after)
  list(APPEND problems "pending: the slot changed")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the map's road:\n  ${text}")
endif()
