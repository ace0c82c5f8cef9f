# The game's own road, headless: the game binary starts, the director enters a battle (the
# game options given), the plan plays its frames and quits. The log must show what is asked
# (EXPECT, a regex over the whole log, in order), no ERROR line and no error line of a library
# ("error:", OpenAL's "(EE)", ALSA's complaints): the start-up's banner of the headless script
# is logged at that level on purpose and is the one line let through. ALLOW (a regex) lets
# more through, for runs whose errors are what they test (a stage that cannot be played).
# With IMAGE_CHECK, the screenshot IMAGE (its path first, then vh_image_check's options) must
# not be blank; it is removed before the run, so an old picture never passes.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR "-DPLAN=--frames 400 ..." "-DGAME=-level 98"
#         [-DEXPECT=regex] [-DALLOW=regex] [-DSTATUS=N]
#         [-DIMAGE_CHECK=vh_image_check "-DIMAGE=FILE.png --colour ..."] -P this file
include(${CMAKE_CURRENT_LIST_DIR}/error_lines.cmake)
separate_arguments(plan UNIX_COMMAND "${PLAN}")
separate_arguments(game UNIX_COMMAND "${GAME}")
if(DEFINED IMAGE_CHECK)
  separate_arguments(image_args UNIX_COMMAND "${IMAGE}")
  list(GET image_args 0 image_file)
  file(REMOVE "${image_file}")
endif()
execute_process(COMMAND bash ${RUN} --build ${BUILD} ${plan} -- ${game}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
# A semicolon would split the log's lines as a list.
string(REPLACE ";" "," log "${out}${err}")
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
set(problems "")
if(NOT rc EQUAL STATUS)
  list(APPEND problems "the game exited with ${rc}, expected ${STATUS}")
endif()
# The headless script's banner is logged at ERROR on purpose: the one line let through.
set(allow "\\.ERROR +load\\(\\) - ---- LOADING CUSTOM SCRIPT ")
if(DEFINED ALLOW AND NOT ALLOW STREQUAL "")
  set(allow "${allow}|${ALLOW}")
endif()
error_lines("${log}" "${allow}" errors)
foreach(line IN LISTS errors)
  list(APPEND problems "an error line: ${line}")
endforeach()
if(DEFINED EXPECT AND NOT log MATCHES "${EXPECT}")
  list(APPEND problems "the log does not match ${EXPECT}")
endif()
if(DEFINED IMAGE_CHECK)
  include(${CMAKE_CURRENT_LIST_DIR}/../battle/image_check.cmake)
  check_screenshot("the screenshot ${image_file} shows nothing")
endif()
if(problems)
  message("${log}")
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "vh2 ${GAME}:\n  ${text}")
endif()
