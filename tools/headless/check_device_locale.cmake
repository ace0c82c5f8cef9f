# The device's language at first start, on the game's own road: the game binary starts with the
# environment's LANG (which the desktop build reports as the device's locale) on a fresh save
# folder, and its console's "locale" answers the locale the device's language matches (LOCALE);
# that locale is in the settings record it saved. A second start on the same folder with another
# device language keeps it: the choice stays until the player makes another. No error line.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR -DSAVE=DIR -DLANG=de_DE.UTF-8 -DLOCALE=de
#         -P this file
include(${CMAKE_CURRENT_LIST_DIR}/error_lines.cmake)
file(REMOVE_RECURSE "${SAVE}")
file(MAKE_DIRECTORY "${SAVE}")
set(problems "")
foreach(run "first:${LANG}" "second:fr_FR.UTF-8")
  string(REPLACE ":" ";" parts "${run}")
  list(GET parts 0 which)
  list(GET parts 1 lang)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES LANG=${lang}
                          bash ${RUN} --build ${BUILD} --save ${SAVE} --frames 12
                          --console 8:locale -- -log_level 3
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(log "${out}${err}")
  if(NOT rc EQUAL 0)
    list(APPEND problems "${which} start (LANG=${lang}): the game exited with ${rc}")
  endif()
  error_lines("${log}" "\\.ERROR +load\\(\\) - ---- LOADING CUSTOM SCRIPT " errors)
  foreach(line IN LISTS errors)
    list(APPEND problems "${which} start (LANG=${lang}): an error line: ${line}")
  endforeach()
  if(NOT log MATCHES "console locale: ${LOCALE}\n")
    string(REGEX MATCH "console locale: [^\n]*" answer "${log}")
    list(APPEND problems "${which} start (LANG=${lang}): not in ${LOCALE} ('${answer}')")
  endif()
  if(which STREQUAL "first")
    file(GLOB settings "${SAVE}/settings*")
    set(text "")
    if(settings)
      list(GET settings 0 file)
      file(READ "${file}" text)
    endif()
    if(NOT text MATCHES "\\[\"locale\"\\] *= *\"${LOCALE}\"")
      list(APPEND problems "the settings record does not keep the locale ${LOCALE}: '${text}'")
    endif()
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "device locale ${LANG}:\n  ${text}\n--- last log:\n${log}")
endif()
