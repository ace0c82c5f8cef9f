# A normal run of the runner, on a machine as it comes (no SDL_VIDEODRIVER, no ALSOFT_DRIVERS,
# no display and no sound server): the battle is played to its outcome and neither the runner
# nor a library prints an error line (an ERROR log line, "error:", OpenAL's "(EE)", ALSA's
# complaints).
#   cmake -DRUNNER=... "-DARGS=--stage level01 --plan FILE" -DOUTCOME=victory -P this file
include(${CMAKE_CURRENT_LIST_DIR}/../headless/error_lines.cmake)
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SDL_VIDEODRIVER --unset=ALSOFT_DRIVERS
                        --unset=DISPLAY --unset=WAYLAND_DISPLAY ${RUNNER} ${args}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 600)
string(REPLACE ";" "," log "${out}${err}")
set(problems "")
if(NOT rc EQUAL 0)
  list(APPEND problems "exit status ${rc}")
endif()
if(NOT log MATCHES "\\] outcome ${OUTCOME}")
  list(APPEND problems "no outcome ${OUTCOME}")
endif()
error_lines("${log}" "" errors)
foreach(line IN LISTS errors)
  list(APPEND problems "an error line: ${line}")
endforeach()
if(problems)
  message("${log}")
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "vh_battle ${ARGS}:\n  ${text}")
endif()
