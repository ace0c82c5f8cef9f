# A headless screenshot of a stage at its start, then its road checked along the stage's paths.
#   -DRUNNER=vh_battle -DCHECK=vh_check_road -DSTAGE=level01 -DREGION=desert -DDIRS=... -DSHOT=... [-DEXTRA=options]
execute_process(COMMAND ${RUNNER} --stage ${STAGE} --seed 1 --until 1 --quiet --screenshot 0.5,${SHOT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT EXISTS ${SHOT})
  message(FATAL_ERROR "no screenshot (${rc}): ${out} ${err}")
endif()
string(REPLACE "|" ";" dirs "${DIRS}")
separate_arguments(extra UNIX_COMMAND "${EXTRA}")
execute_process(COMMAND ${CHECK} ${SHOT} ${STAGE} ${REGION} ${dirs} ${extra}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the road is not where the paths are: ${out} ${err}")
endif()
