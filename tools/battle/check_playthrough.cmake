# A playthrough: a stage played in a mode with a committed player plan reaches its proper end,
# and the battle says nothing is wrong: no error line, no missing template, frame, animation,
# sound, sound group or translation key, and every action of the plan was played: none
# refused (the runner refuses a power still recharging, an order the gold cannot pay for, an
# upgrade of an empty holder or a construction site, as the HUD would not offer them).
# OUTCOME is a regular expression over the outcome line's words; the seed is 1 unless SEED
# gives another. The bound of battle time is long enough for the longest stages (stage 09's
# campaign, fifteen groups and its egg clutches, plays about 26 minutes).
#   cmake -DRUNNER=... -DSTAGE=level01 -DMODE=1 -DPLAN=plans/level01_campaign.txt
#         -DOUTCOME=victory [-DSEED=2] [-DARGS="--difficulty 2"] -P this file
separate_arguments(extra UNIX_COMMAND "${ARGS}")
if(NOT DEFINED SEED)
  set(SEED 1)
endif()
execute_process(COMMAND ${RUNNER} --stage ${STAGE} --mode ${MODE} --plan ${PLAN} --seed ${SEED}
                        --until 2400 ${extra}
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
            ": no holder" ": no tower" ": no entity" ": locked" ": refused" "translation")
  string(REGEX MATCHALL "[^\n]*${bad}[^\n]*" lines "${out}\n${err}")
  foreach(line ${lines})
    # An endless battle has no last group to save for: its plan's purchases still waiting for
    # their gold at the defeat are a player's, not a fault.
    if(MODE EQUAL 4 AND line MATCHES "refused: still queued at the end")
      continue()
    endif()
    list(APPEND problems "${line}")
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${STAGE} mode ${MODE} seed ${SEED} with ${PLAN}:\n  ${text}")
endif()
message("${STAGE} mode ${MODE} seed ${SEED}: ${outcome}")
