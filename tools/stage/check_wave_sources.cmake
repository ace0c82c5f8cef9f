# The shipped wave tables are what the authoring aid makes of their compact sources, one for
# one. Run as: cmake -DPYTHON=... -DAID=... -DSRC=... -DSHIPPED=... -DOUT=... -P this file
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PYTHON} ${AID} expand-all ${SRC} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wave_rows.py expand-all failed (${rc})")
endif()
file(GLOB made RELATIVE ${OUT} ${OUT}/*.tbl)
file(GLOB shipped RELATIVE ${SHIPPED} ${SHIPPED}/*.tbl)
# An endless stage's generator file holds pools and rules, not rows: it is authored as it
# stands (stage_tool waves checks it).
list(FILTER shipped EXCLUDE REGEX "_waves_endless\\.tbl$")
if(NOT made STREQUAL shipped)
  message(FATAL_ERROR "the sources make ${made}\nthe folder holds ${shipped}")
endif()
foreach(f ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${SHIPPED}/${f}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs from what tools/stage/wave_rows.py makes of its source")
  endif()
endforeach()
