# Test stage 98 with its first wave sent on path 9, which the stage lacks: the battle goes on
# and the log says which wave asks for which path.
#   cmake -DRUNNER=... -DLEVELS=tests/data/levels -DSCRATCH=DIR -P this file
file(REMOVE_RECURSE "${SCRATCH}")
file(COPY "${LEVELS}/" DESTINATION "${SCRATCH}")
file(READ "${SCRATCH}/level98_waves_campaign.tbl" waves)
string(FIND "${waves}" "path_index = 1" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the test stage's wave table has no wave on path 1 to move")
endif()
string(SUBSTRING "${waves}" 0 ${at} head)
math(EXPR rest "${at} + 14")
string(SUBSTRING "${waves}" ${rest} -1 tail)
file(WRITE "${SCRATCH}/level98_waves_campaign.tbl" "${head}path_index = 9${tail}")
execute_process(COMMAND ${RUNNER} --stage level98 --levels ${SCRATCH} --waves ${SCRATCH}
                        --until 3 --action 1,wave
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
set(expected "wave 1 of group 1 sends its creeps on path 9, but stage level98 has 2 paths")
string(FIND "${out}${err}" "${expected}" found)
# The three seconds end before the battle does: the runner says so with its exit status 3.
if(NOT rc EQUAL 3 OR found EQUAL -1)
  message("${out}${err}")
  message(FATAL_ERROR "exit status ${rc}; expected the line: ${expected}")
endif()
