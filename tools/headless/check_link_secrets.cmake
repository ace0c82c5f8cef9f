# No link's secret reaches the log, at the most talkative log level (5): a restore link, a
# challenge link and a link the game does not know, each holding a secret in its query, arrive
# by every road a link takes (the game's -deep_link option at start; the desktop activity's
# link, as a phone hands one over, mid-run) on the main menu, the world map and in a battle,
# with the challenges on (tests/data/device_challenges.tbl) and off. The whole log of each run
# must not hold any of the secrets, and no ERROR line: the restore server, which this machine
# lacks, not answering is the network's outcome, which the restore panel reports as a warning.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DCHALLENGES_DEVICE=device_challenges.tbl -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/error_lines.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

set(secrets "RESTORESECRET4242" "CHALLENGESECRET77" "UNKNOWNSECRET55")
set(restore "https://vh2.example.com/restore?token=RESTORESECRET4242")
set(challenge "https://vh2.example.com/challenge?acid=CHALLENGESECRET77&x=1")
set(unknown "https://elsewhere.example.org/p?key=UNKNOWNSECRET55#UNKNOWNSECRET55")

foreach(place "menu:" "map:-screen;map" "battle:-level;1")
  string(FIND "${place}" ":" colon)
  string(SUBSTRING "${place}" 0 ${colon} name)
  math(EXPR from "${colon} + 1")
  string(SUBSTRING "${place}" ${from} -1 game)
  foreach(challenges 0 1)
    set(run "${name}_challenges${challenges}")
    file(MAKE_DIRECTORY ${OUT}/${run})
    write_consented_global(${OUT}/${run}/global.tbl 1700000000)
    if(challenges)
      set(ENV{VH_DEVICE_CONFIG} "${CHALLENGES_DEVICE}")
    else()
      unset(ENV{VH_DEVICE_CONFIG})
    endif()
    execute_process(
      COMMAND bash ${RUN} --build ${BUILD} --save ${OUT}/${run} --frames 460
              --console "20:rc sync" --console "80:activity link ${restore}"
              --console "200:activity link ${challenge}" --console "320:activity link ${unknown}"
              -- ${game} -deep_link ${restore} -log_level 5
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    set(log "${out}${err}")
    file(WRITE ${OUT}/${run}/game.log "${log}")
    if(NOT rc EQUAL 0)
      list(APPEND problems "${run}: the game exited with ${rc}")
    endif()
    foreach(secret IN LISTS secrets)
      string(FIND "${log}" "${secret}" at)
      if(NOT at EQUAL -1)
        string(SUBSTRING "${log}" ${at} 1 _)
        math(EXPR start "${at} - 200")
        if(start LESS 0)
          set(start 0)
        endif()
        string(SUBSTRING "${log}" ${start} 260 around)
        list(APPEND problems "${run}: the secret ${secret} is in the log: ...${around}")
      endif()
    endforeach()
    string(REPLACE ";" "," flat "${log}")
    error_lines("${flat}" "---- LOADING CUSTOM SCRIPT " errors)
    foreach(line IN LISTS errors)
      list(APPEND problems "${run}: an error line: ${line}")
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "link secrets (logs in ${OUT}):\n  ${text}")
endif()
message("6 passed, 0 failed")
