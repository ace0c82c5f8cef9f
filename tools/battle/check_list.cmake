# The runner's --list: each registry printed one name a line, sorted, with names it must hold
# and names it must not (the runner's stand-ins are not the game's templates); an unknown
# registry is refused with the usage.
#   cmake -DRUNNER=... -P this file
cmake_policy(SET CMP0057 NEW)
set(problems "")
foreach(case
    "templates|tower_archer_1,hero_alric,enemy_bouncer|battle_runner_ground"
    "scripts|scripts.tower_archer.update|-"
    "stages|level01,level02|-"
    "screens|game|-")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 registry)
  list(GET parts 1 wanted)
  list(GET parts 2 unwanted)
  string(REPLACE "," ";" wanted "${wanted}")
  execute_process(COMMAND ${RUNNER} --list ${registry} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    list(APPEND problems "--list ${registry}: exit status ${rc}")
    continue()
  endif()
  string(REGEX REPLACE "\n$" "" text "${out}")
  string(REPLACE "\n" ";" names "${text}")
  set(sorted ${names})
  list(SORT sorted)
  if(NOT names STREQUAL sorted)
    list(APPEND problems "--list ${registry}: not sorted")
  endif()
  foreach(n ${wanted})
    if(NOT n IN_LIST names)
      list(APPEND problems "--list ${registry}: ${n} missing")
    endif()
  endforeach()
  foreach(n ${unwanted})
    if(n IN_LIST names)
      list(APPEND problems "--list ${registry}: ${n} listed")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ${RUNNER} --list nosuch OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 2 OR NOT err MATCHES "nothing to list called nosuch")
  list(APPEND problems "--list nosuch: exit status ${rc}, ${err}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "vh_battle --list:\n  ${text}")
endif()
