# The committed flight paths are what the flight tool makes from their source.
# Run as: cmake -DTOOL=... -DSOURCE=... -DDATA=... -DOUT=... -P this file
execute_process(COMMAND ${TOOL} ${SOURCE} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "flight_tool failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DATA} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${DATA} differs from what flight_tool makes from ${SOURCE}")
endif()
