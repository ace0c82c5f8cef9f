# The store and advert providers of the other editions from the game, with their development
# features tables, each in a consented player's stage 01:
# - PREMIUM (the premium edition): the premium store starts as "iap" and the console's `iap`
#   reports the pass owned; `iap restore` answers; no advert service runs; no ERROR line.
# - ONDAL (the publisher SDK's video adverts as "ads"): on this build's platform the module's
#   lookup says it has no bridge version (that one ERROR line) and no "ads" service runs.
# - HWPMS (the second phone store as "iap", over the device file HWPMS_DEVICE, a prepared slot
#   with stage 01 won, 1440 x 720): from the map back to the main menu, its start and slot 1's
#   card, the map, flag 1 and its panel's start, the stage's comic, the back key in the battle
#   (its first page closed, the pause panel opened and closed): the store's game assistant
#   shows on the save slots and the map, hides on the comic and in the battle, shows with the
#   pause panel and hides with it; the console's `activity` counts 4 shows and 3 hides. No
#   ERROR line.
# - STOREKIT (the App Store's store as "iap" and its rating request as "rating", over the build
#   tree's zstore stand-in in NATIVE): both start; the console's `iap` names the store and
#   `iap restore` answers. No ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DPREMIUM=FILE -DONDAL=FILE -DHWPMS=FILE
#         -DHWPMS_DEVICE=FILE -DSTOREKIT=FILE -DNATIVE=DIR -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/premium_save ${OUT}/ondal_save ${OUT}/hwpms_save ${OUT}/storekit_save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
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

set(RUN_GAME_ALLOW "")
write_consented_global(${OUT}/storekit_save/global.tbl)
set(ENV{VH_NATIVE_BIN} ${NATIVE})
run_game(storekit
         "Service iap \\(src=platform_services_storekit\\) initialized.*console iap: store Apple App Store.*console iap restore: ok"
         --save ${OUT}/storekit_save --frames 300
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --console "20:iap" --console "30:iap restore" --end 60
         -- -features ${STOREKIT} -level 1 -log_level 3)
if(NOT RUN_GAME_LOG MATCHES "Service rating \\(src=platform_services_appstore_rating\\) initialized")
  list(APPEND problems "storekit: the rating service did not start")
endif()

write_consented_global(${OUT}/hwpms_save/global.tbl)
write_prepared_slot(${OUT}/hwpms_save/slot_1.tbl 1 3 0)
set(ENV{VH_DEVICE_CONFIG} "${HWPMS_DEVICE}")
set(ENV{VH_DEVICE_SCREEN} "1440x720")
map_geometry(1440 720)
math(EXPR centre "${MAP_SW} / 2")
map_px(start ${centre} 192)
map_px(card ${centre} 72)
set(shown "hwpms: game assistant shown")
set(hidden "hwpms: game assistant hidden")
run_game(hwpms
         "Service iap \\(src=platform_services_hwpms\\) initialized.*${shown}[^\n]*\n[^\n]*slots shown.*${shown}[^\n]*\n[^\n]*map shown.*${hidden}.*game shown.*${shown}.*${hidden}.*console activity: [^\n]*activity hwpms \\(61\\) game assistant: hidden, shown 4, hidden 3"
         --save ${OUT}/hwpms_save --frames 1600
         --after map --key 30:escape
         --after slots --tap 35:${start} --tap 65:${card}
         --after map --tap 100:135,502 --tap 120:1156,616
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --key 100:escape --key 160:escape --key 220:escape --console 280:activity
         --end 300
         -- -features ${HWPMS} -screen map -log_level 3)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the other editions' stores and adverts:\n  ${text}")
endif()
