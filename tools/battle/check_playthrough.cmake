# A playthrough: a stage played in a mode with a committed player plan reaches its proper end,
# and the battle says nothing is wrong: no error line, no missing template, frame, animation,
# sound, sound group or translation key, every action of the plan was played, and no power
# was cast before its button had recharged.
#   cmake -DRUNNER=... -DSTAGE=level01 -DMODE=1 -DPLAN=plans/level01_campaign.txt
#         -DOUTCOME=victory [-DARGS="--difficulty 2"] -P this file
separate_arguments(extra UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${RUNNER} --stage ${STAGE} --mode ${MODE} --plan ${PLAN} --seed 1
                        --until 1500 ${extra}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(problems "")
if(NOT rc EQUAL 0)
  list(APPEND problems "exit status ${rc}")
endif()
string(REGEX MATCH "\\] outcome [^\n]*" outcome "${out}")
if(NOT outcome MATCHES "^\\] outcome ${OUTCOME} ")
  list(APPEND problems "outcome \"${outcome}\", expected ${OUTCOME}")
endif()
foreach(bad "ERROR" "not found" "NOT FOUND" "missing" "not available" "not understood"
            ": no holder" ": no tower" ": no entity" ": locked" "translation")
  string(REGEX MATCHALL "[^\n]*${bad}[^\n]*" lines "${out}\n${err}")
  foreach(line ${lines})
    list(APPEND problems "${line}")
  endforeach()
endforeach()
# A player casts a power only once its button has recharged (fire rain 80 s, reinforcements
# 10 s, without bought upgrades); an early call shortens the recharge, so a cast after one is
# taken as it comes.
set(recharge_1 80000)
set(recharge_2 10000)
string(REGEX MATCHALL "\\[ *[0-9]+\\.[0-9][0-9][0-9]\\] (action power [12] [^\n]*: done|wave called early)"
       events "${out}")
foreach(event ${events})
  string(REGEX MATCH "\\[ *([0-9]+)\\.([0-9][0-9][0-9])\\] (.*)" _ "${event}")
  math(EXPR ms "${CMAKE_MATCH_1} * 1000 + 1${CMAKE_MATCH_2} - 1000")
  set(what "${CMAKE_MATCH_3}")
  if(what STREQUAL "wave called early")
    unset(last_1)
    unset(last_2)
  else()
    string(REGEX MATCH "^action power ([12])" _ "${what}")
    set(n ${CMAKE_MATCH_1})
    if(DEFINED last_${n})
      math(EXPR gap "${ms} - ${last_${n}}")
      if(gap LESS recharge_${n})
        list(APPEND problems "power ${n} cast ${gap} ms after the last one (it recharges in ${recharge_${n}} ms): ${event}")
      endif()
    endif()
    set(last_${n} ${ms})
  endif()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${STAGE} mode ${MODE} with ${PLAN}:\n  ${text}")
endif()
message("${STAGE} mode ${MODE}: ${outcome}")
