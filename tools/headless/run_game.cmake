# The runs of the headless checks, each adding what fails to the caller's `problems`:
# - run_game(name expect ARGS...): the game through run.sh (RUN, BUILD) with ARGS; it must exit
#   with 0, its log must match `expect` (a regex over the whole log, in order) and hold no
#   ERROR line and no error line of a library, but the headless script's banner (logged at
#   ERROR on purpose). The log is printed once something failed.
# - check_image(file ARGS...): vh_image_check (IMAGE_CHECK) on SHOTS/file with ARGS.
# - require_shots(NAME...): each SHOTS/NAME.png was written.
# - page_keys(out first pages): the keys that play a comic of that many pages from frame
#   `first`, 20 frames apart (a key finishes the playing page, the next turns it).
# - write_consented_global(file [FIRST_LAUNCH_TIME]): a global record of a player who gave
#   consent (an offline token, born March 1990), so the consent form is not asked again; with
#   the time, one who has seen the main menu too.
include(${CMAKE_CURRENT_LIST_DIR}/error_lines.cmake)

function(run_game name expect)
  execute_process(COMMAND bash ${RUN} --build ${BUILD} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE ";" "," log "${out}${err}")
  if(NOT rc EQUAL 0)
    list(APPEND problems "${name}: the game exited with ${rc}")
  endif()
  # RUN_GAME_ALLOW (a regex) lets more through, for runs whose errors are what they test.
  set(allow "---- LOADING CUSTOM SCRIPT ")
  if(DEFINED RUN_GAME_ALLOW AND NOT RUN_GAME_ALLOW STREQUAL "")
    set(allow "${allow}|${RUN_GAME_ALLOW}")
  endif()
  error_lines("${log}" "${allow}" errors)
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
  # The run's whole log, for checks beyond the pattern.
  set(RUN_GAME_LOG "${log}" PARENT_SCOPE)
endfunction()

function(page_keys out first pages)
  set(keys "")
  math(EXPR last "${pages} * 2 - 1")
  foreach(i RANGE 0 ${last})
    math(EXPR f "${first} + ${i} * 20")
    list(APPEND keys --key ${f}:space)
  endforeach()
  set(${out} ${keys} PARENT_SCOPE)
endfunction()

function(check_image file)
  execute_process(COMMAND ${IMAGE_CHECK} ${SHOTS}/${file} ${ARGN}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND problems "${file}: ${out}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(require_shots)
  foreach(shot IN LISTS ARGN)
    if(NOT EXISTS ${SHOTS}/${shot}.png)
      list(APPEND problems "no screenshot ${shot}.png")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(write_consented_global file)
  set(first "")
  if(ARGC GREATER 1)
    set(first "\t[\"first_launch_time\"] = ${ARGV1};\n")
  endif()
  file(WRITE ${file}
       "local obj1 = {\n${first}"
       "\t[\"privacy_policy_token\"] = {\n\t\t[\"age\"] = 16;\n\t\t[\"birthdate\"] = \"1990-03-01\";\n"
       "\t\t[\"bundleId\"] = \"com.vexholdgames.farmarch\";\n"
       "\t\t[\"dateOfConsent\"] = \"2024-01-01T00:00:00Z\";\n\t\t[\"deviceId\"] = \"NONE\";\n"
       "\t\t[\"offline\"] = true;\n\t};\n}\nreturn obj1\n")
endfunction()
