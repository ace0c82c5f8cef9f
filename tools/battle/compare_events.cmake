# A scripted battle prints the same events as its recorded log, byte for byte. Only the
# runner's event lines are compared (a time in brackets with three decimals); log lines and the
# render summary are not part of the record.
#   cmake -DRUNNER=... -DSTAGE=... -DMODE=... -DTICK=... -DEXPECTED=... -DOUT=... -P this file
# With -DRECORD=ON, or VH_RECORD_EVENTS=1 in the environment, the expected file is written
# instead (after a deliberate change of events). All of them at once:
#   VH_RECORD_EVENTS=1 ctest --test-dir build/default -R '^battle_events_' -E '_drawn$'
# With -DSHOT=FILE.png the same battle is drawn, with a screenshot at 12 s, and must still give the
# recorded events: drawing loads page images where the fast run loads catalogues only, and the
# two must play alike. The screenshot's own line is not an event.
set(shot_args "")
if(SHOT)
  set(shot_args --screenshot 12,${SHOT})
endif()
execute_process(
  COMMAND ${RUNNER} --stage ${STAGE} --mode ${MODE} --tick ${TICK} --seed 7 --until 240
          --bag coins=1 --action 5,wave --action 8,build,1,tower_build_archer
          --action 9,power,1,410,415 --action 10,item,coins,410,415 ${shot_args}
  OUTPUT_VARIABLE out ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vh_battle exited with ${rc}")
endif()
string(REGEX MATCHALL "(^|\n)\\[ *[0-9]+\\.[0-9][0-9][0-9]\\] [^\n]*" lines "${out}")
set(events "")
set(shot_seen OFF)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n" "" line "${line}")
  if(SHOT AND line MATCHES "^\\[ *[0-9.]+\\] screenshot saved ")
    set(shot_seen ON)
    continue()
  endif()
  string(APPEND events "${line}\n")
endforeach()
if(SHOT AND NOT shot_seen)
  message(FATAL_ERROR "no screenshot of ${STAGE} was saved")
endif()
if(RECORD OR "$ENV{VH_RECORD_EVENTS}")
  file(WRITE ${EXPECTED} "${events}")
  return()
endif()
file(WRITE ${OUT} "${events}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  execute_process(COMMAND diff -u ${EXPECTED} ${OUT})
  message(FATAL_ERROR "the events of ${STAGE} mode ${MODE} at 1/${TICK} s differ from ${EXPECTED}")
endif()
