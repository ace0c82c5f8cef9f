# The store and advert providers of the other editions from the game, with their development
# features tables, each in a consented player's stage 01:
# - PREMIUM (the premium edition): the premium store starts as "iap" and the console's `iap`
#   reports the pass owned; `iap restore` answers; no advert service runs; no ERROR line.
# - ONDAL (the publisher SDK's video adverts as "ads"): on this build's platform the module's
#   lookup says it has no bridge version (that one ERROR line) and no "ads" service runs.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DPREMIUM=FILE -DONDAL=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/premium_save ${OUT}/ondal_save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
write_consented_global(${OUT}/premium_save/global.tbl)
write_consented_global(${OUT}/ondal_save/global.tbl)

run_game(premium
         "Service iap \\(src=platform_services_iap_premium\\) initialized.*console iap: store [^\n]*premium yes.*console iap restore: ok"
         --save ${OUT}/premium_save --frames 300
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --console "20:iap" --console "30:iap restore" --end 60
         -- -features ${PREMIUM} -level 1 -log_level 3)
if(RUN_GAME_LOG MATCHES "Service ads \\(")
  list(APPEND problems "premium: an advert service started")
endif()

set(RUN_GAME_ALLOW "JNI version of ondal not implemented yet")
run_game(ondal
         "JNI version of ondal not implemented yet"
         --save ${OUT}/ondal_save --frames 300
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --end 60
         -- -features ${ONDAL} -level 1 -log_level 3)
if(RUN_GAME_LOG MATCHES "Service ads \\(")
  list(APPEND problems "ondal: an advert service started on this build's platform")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the other editions' stores and adverts:\n  ${text}")
endif()
