# The splash as the player meets it, in two runs of the game binary:
# - a first launch (a fresh save folder): a tap during the entry changes nothing; the logo's
#   entry, its shine and its fade are shot, and the next screen comes only after the fade;
# - a later launch (a global record with first_launch_time): a tap fades to black at once and
#   the next screen follows the fade (shot halfway through it), long before the logo's end.
# Each shot is checked with vh_image_check; no ERROR line but the headless script's banner.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/later_save)
file(WRITE ${SHOTS}/later_save/global.tbl
     "local obj1 = {\n\t[\"first_launch_time\"] = 1700000000;\n}\nreturn obj1\n")
# A fresh save has no consent yet: the consent screen comes first (a save with consent: the
# save slots).
set(next "screen module screen_(consent|slots) is not available")

include(${CMAKE_CURRENT_LIST_DIR}/error_lines.cmake)

function(run_game name expect)
  # The log level is set, so the release build (errors only) shows the same lines.
  execute_process(COMMAND bash ${RUN} --build ${BUILD} --dt 0.0333333 --after splash ${ARGN}
                          -- -log_level 3
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE ";" "," log "${out}${err}")
  if(NOT rc EQUAL 0)
    list(APPEND problems "${name}: the game exited with ${rc}")
  endif()
  # The headless script's banner is logged at ERROR on purpose: the one line let through.
  error_lines("${log}" "---- LOADING CUSTOM SCRIPT " errors)
  foreach(line IN LISTS errors)
    list(APPEND problems "${name}: an error line: ${line}")
  endforeach()
  if(NOT log MATCHES "${expect}")
    list(APPEND problems "${name}: the log does not match ${expect}")
  endif()
  if(problems)
    message("${log}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(check_image file)
  execute_process(COMMAND ${IMAGE_CHECK} ${SHOTS}/${file} ${ARGN}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND problems "${file}: ${out}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

run_game(first_launch "screenshot [^\n]*fade.png.*${next}"
         --frames 260 --tap 12:720,360 --shot 8:${SHOTS}/entry.png --shot 22:${SHOTS}/shine.png
         --shot 70:${SHOTS}/fade.png)
# The next screen comes between the shot in the fade and one at 2 s, long before 3.1 s.
run_game(later_launch "screenshot [^\n]*skip.png.*${next}.*screenshot [^\n]*late.png"
         --save ${SHOTS}/later_save --frames 200 --tap 20:720,360 --shot 24:${SHOTS}/skip.png
         --shot 60:${SHOTS}/late.png)
# The emblem's rim in full colour while the logo shows; the shine's light in its frames.
check_image(entry.png --colour b0783c:0.02)
check_image(shine.png --colour b0783c:0.02)
check_image(fade.png)
check_image(skip.png)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the splash:\n  ${text}")
endif()
