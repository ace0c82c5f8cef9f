# A normal run of the runner, on a machine as it comes (no SDL_VIDEODRIVER, no ALSOFT_DRIVERS,
# no display and no sound server): the battle is played to its outcome and neither the runner
# nor a library prints an error line (an ERROR log line, "error:", OpenAL's "(EE)", ALSA's
# complaints).
#   cmake -DRUNNER=... "-DARGS=--stage level01 --plan FILE" -DOUTCOME=victory -P this file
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
string(REGEX MATCHALL "[^\n]+" lines "${log}")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[[0-9. ]+\\] [^ ]+\\.(INFO|DEBUG|WARNING|TRACE) ")
    continue()
  endif()
  if(line MATCHES "\\.ERROR |[Ee]rror:|\\(EE\\)|^ALSA lib |NOT FOUND")
    list(APPEND problems "an error line: ${line}")
  endif()
endforeach()
if(problems)
  message("${log}")
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "vh_battle ${ARGS}:\n  ${text}")
endif()
