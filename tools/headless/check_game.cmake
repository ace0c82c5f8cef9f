# The game's own road, headless: the game binary starts, the director enters a battle (the
# game options given), the plan plays its frames and quits. The log must show what is asked
# (EXPECT, a regex over the whole log, in order), no ERROR line and no error line of a library
# ("error:", OpenAL's "(EE)", ALSA's complaints): the start-up's banner of the headless script
# is logged at that level on purpose and is the one line let through. ALLOW (a regex) lets
# more through, for runs whose errors are what they test (a stage that cannot be played).
# DEED (a regex, or several joined by "&&") is what the run must have done, each anywhere in
# the log: a tower raised, a purchase, an achievement won (the lines a run at -log_level 5
# gives).
# With IMAGE_CHECK, the screenshot IMAGE (its path first, then vh_image_check's options) must
# not be blank; it is removed before the run, so an old picture never passes.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR "-DPLAN=--frames 400 ..." "-DGAME=-level 98"
#         [-DEXPECT=regex] [-DDEED=regex] [-DALLOW=regex] [-DSTATUS=N]
#         [-DIMAGE_CHECK=vh_image_check "-DIMAGE=FILE.png --colour ..."] [-DSAME_PAGES=1]
#         -P this file
# With SAME_PAGES, the plan's "pages" console answers (two at least: one as the battle runs,
# one at its end) must list the same pages of the battle's atlases (go_...): a page read in the
# middle of a battle, or one drawn that the battle's start did not list, fails.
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
if(DEFINED DEED)
  string(REPLACE "&&" ";" deeds "${DEED}")
  foreach(deed IN LISTS deeds)
    if(NOT log MATCHES "${deed}")
      list(APPEND problems "the log shows no ${deed}")
    endif()
  endforeach()
endif()
if(SAME_PAGES)
  string(REGEX MATCHALL "console pages: Loaded images -+\n[^-]*" answers "${log}")
  list(LENGTH answers count)
  if(count LESS 2)
    list(APPEND problems "${count} pages answers, not two or more")
  else()
    set(first "")
    foreach(answer IN LISTS answers)
      string(REGEX MATCHALL "\ngo_[a-z0-9_]+-[0-9]+" pages "${answer}")
      if(first STREQUAL "")
        set(first "${pages}")
        set(first_set TRUE)
      elseif(NOT pages STREQUAL first)
        string(REPLACE "\n" " " was "${first}")
        string(REPLACE "\n" " " now "${pages}")
        list(APPEND problems "the battle's pages changed from${was}\n  to${now}")
      endif()
    endforeach()
  endif()
  string(REGEX MATCHALL "[^\n]*is drawn but was not listed[^\n]*" unlisted "${log}")
  foreach(line IN LISTS unlisted)
    list(APPEND problems "${line}")
  endforeach()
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
