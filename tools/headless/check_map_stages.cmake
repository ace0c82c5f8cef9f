# Stages played from the world map in the game binary, headless, each on a prepared slot of its
# own (window 1440 x 720, a consented player): the stages before it won in campaign, its own
# record empty (and, past the main campaign, the records the map opens with it). The map centres
# on the stage's flag; the flag is tapped, the panel's start taken, the stage's comic turned (two
# keys a page), the battle won by the development build's ctrl+l (the level system's own
# victory, recorded in the slot) and the victory panel continued. The map's entry merges the win
# and the next flags pop up; the slot holds the stage won and the next records. No ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DSTAGE=N -P this file
# The stages, one line each below; STAGE names the one a run plays.
set(problems "")
set(ENV{VH_DEVICE_SCREEN} "1440x720")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
file(REMOVE_RECURSE ${SHOTS}/stage_${STAGE})

# map_stage(STAGE PAGES FLAG NEXT... [OPEN stage...]): stage STAGE, whose comic has PAGES pages
# (0: none), its flag's banner at window pixel FLAG (x,y) where the map centres it (clamped at
# the map's edges); the flags NEXT pop up after its win; the stages after OPEN have their
# (empty) records on the slot as well.
function(map_stage stage pages flag)
  if(NOT stage EQUAL STAGE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "OPEN" ${ARGN})
  set(next ${ARG_UNPARSED_ARGUMENTS})
  set(save ${SHOTS}/stage_${stage})
  file(MAKE_DIRECTORY ${save})
  write_consented_global(${save}/global.tbl)
  math(EXPR before "${stage} - 1")
  write_prepared_slot(${save}/slot_1.tbl ${before} 3 0)
  if(ARG_OPEN)
    set(records "")
    foreach(s IN LISTS ARG_OPEN)
      string(APPEND records "\t\t[${s}] = {\n\t\t};\n")
    endforeach()
    file(READ ${save}/slot_1.tbl slot)
    string(REPLACE "\t[\"levels\"] = {\n" "\t[\"levels\"] = {\n${records}" slot "${slot}")
    file(WRITE ${save}/slot_1.tbl "${slot}")
  endif()
  set(comic "")
  if(pages GREATER 0)
    page_keys(keys 20 ${pages})
    set(comic --after comics ${keys})
  endif()
  set(pops "")
  foreach(n IN LISTS next)
    string(APPEND pops ".*flag ${n} pops up")
  endforeach()
  run_game(stage_${stage}
           "map shown.*game shown.*VICTORY.*console debug_keys ctrl\\+l: 1 of 1 used.*the victory on stage ${stage} merged: mode 1, difficulty 2, [1-3] stars.*map shown${pops}"
           --save ${save} --frames 1000 --after map --shot 80:${save}/flag.png --tap 90:${flag}
           --shot 110:${save}/panel.png --tap 120:1156,616 ${comic}
           --after game --console "60:debug_keys ctrl+l" --shot 240:${save}/victory.png
           --tap 260:720,494 --after map --shot 230:${save}/map.png --end 240
           -- -screen map -log_level 3)
  file(READ ${save}/slot_1.tbl slot)
  if(NOT slot MATCHES "\\[${stage}\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = [1-3];")
    list(APPEND problems "stage_${stage}: the slot does not hold the stage won in campaign")
  endif()
  foreach(n IN LISTS next)
    if(NOT slot MATCHES "\\[${n}\\] = {")
      list(APPEND problems "stage_${stage}: the slot has no record of stage ${n}")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
  set(played TRUE PARENT_SCOPE)
endfunction()

map_stage(12 3 945,290 13)
map_stage(15 3 720,210 16 19 22)
map_stage(16 3 675,110 17 OPEN 19 22)
map_stage(19 4 1305,150 20 OPEN 22)
map_stage(13 0 810,242 14)
map_stage(14 0 720,288 15)
map_stage(22 3 720,52)
# The beach's last two and halloween's: the map centres on the first stage without a record
# (18's run on flag 19, 21's on flag 22), each flag tapped on its banner below the top bars.
map_stage(17 0 540,176 18 OPEN 19 22)
map_stage(18 0 135,124 OPEN 19 22)
map_stage(20 0 1181,110 21 OPEN 22)
map_stage(21 0 1069,119 OPEN 22)

if(NOT played)
  list(APPEND problems "no stage ${STAGE} in the list")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "stages from the world map:\n  ${text}")
endif()
