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
# - Both phone stores' hero rooms (STOREKIT, and HWPMS over its device file): the pirate bought
#   by taps and a restore tapped, each store's progress shown and hidden (hero_room_purchase).
# - SDK_ADS (the publisher SDK as "ads" too, over the device file SDK_ADS_DEVICE: its own videos
#   and the item shop on, 1136 x 640, a player with 50 gems): the item shop from the empty
#   dynamite's "+", its "More gems", the gem store's video pack: the SDK's stand-in advert shows
#   (OUT/sdk_advert.png) and pays its 50 gems (OUT/sdk_reward.png), which the slot keeps.
# - FULLADS (the advert-funded edition's ad store, with FULLADS_RC): see its run below.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DPREMIUM=FILE -DONDAL=FILE -DHWPMS=FILE
#         -DHWPMS_DEVICE=FILE -DSTOREKIT=FILE -DNATIVE=DIR -DSDK_ADS=FILE -DSDK_ADS_DEVICE=FILE
#         -DFULLADS=FILE -DFULLADS_RC=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/premium_save ${OUT}/ondal_save ${OUT}/hwpms_save ${OUT}/storekit_save
     ${OUT}/sdk_ads_save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
# Stage 01's comic: two keys a page through its three pages.
set(comic --after comics --key 20:space --key 40:space --key 60:space --key 80:space
          --key 100:space --key 120:space)
write_consented_global(${OUT}/premium_save/global.tbl)
write_consented_global(${OUT}/ondal_save/global.tbl)

# A store edition's stage 01: its store asked by the console, its restore too.
function(store_battle name features expect)
  run_game(${name} "${expect}" --save ${OUT}/${name}_save --frames 300 ${comic}
           --after game --console "20:iap" --console "30:iap restore" --end 60
           -- -features ${features} -level 1 -log_level 3)
  set(problems "${problems}" PARENT_SCOPE)
  set(RUN_GAME_LOG "${RUN_GAME_LOG}" PARENT_SCOPE)
endfunction()

store_battle(premium ${PREMIUM}
             "Service iap \\(src=platform_services_iap_premium\\) initialized.*console iap: store [^\n]*premium yes.*console iap restore: ok")
if(RUN_GAME_LOG MATCHES "Service ads \\(")
  list(APPEND problems "premium: an advert service started")
endif()

set(RUN_GAME_ALLOW "JNI version of ondal not implemented yet")
run_game(ondal
         "JNI version of ondal not implemented yet"
         --save ${OUT}/ondal_save --frames 300
         ${comic}
         --after game --end 60
         -- -features ${ONDAL} -level 1 -log_level 3)
if(RUN_GAME_LOG MATCHES "Service ads \\(")
  list(APPEND problems "ondal: an advert service started on this build's platform")
endif()

set(RUN_GAME_ALLOW "")
write_consented_global(${OUT}/storekit_save/global.tbl)
set(ENV{VH_NATIVE_BIN} ${NATIVE})
store_battle(storekit ${STOREKIT}
             "Service iap \\(src=platform_services_storekit\\) initialized.*console iap: store Apple App Store.*console iap restore: ok")
if(NOT RUN_GAME_LOG MATCHES "Service rating \\(src=platform_services_appstore_rating\\) initialized")
  list(APPEND problems "storekit: the rating service did not start")
endif()

# A store edition's hero room, by taps on a 1136 x 640 phone (a slot with stages 1 to 3 won;
# the map's rating panel answered "No"): the pirate's price buys him through the store's
# purchase (OUT/NAME_bought.png: the hero owned), then the restore button of the next hero for
# sale shows the store's progress (OUT/NAME_restore.png) and the restore's end hides it
# (OUT/NAME_restored.png); the player's record holds the pirate. DEVICE is the phone's
# configuration ("" for none); RESTORE_END what the log shows as the restore ends (the App
# Store's restore signals its end, the second store's restore is a purchase sync).
function(hero_room_purchase name features device restore_end)
  file(MAKE_DIRECTORY ${OUT}/${name}_room_save)
  write_consented_global(${OUT}/${name}_room_save/global.tbl)
  write_prepared_slot(${OUT}/${name}_room_save/slot_1.tbl 3 3 0)
  set(ENV{VH_DEVICE_CONFIG} "${device}")
  set(ENV{VH_DEVICE_SCREEN} "1136x640")
  map_geometry(1136 640)
  bar_px(hero_button 152 28)
  fitted_px(room_help 296 20)
  fitted_px(room_pirate 221 244)
  fitted_px(room_sixth 264 244)
  fitted_px(room_buy 76 176)
  fitted_px(room_restore 76 205)
  math(EXPR rating_x "${MAP_SW} / 2 + 60")
  map_px(rating_no ${rating_x} 210)
  run_game(${name}_room
           "hero room: buying hero_pirate.*iap progress shown.*purchase finished: iap true hero_pirate.*iap progress hidden.*screenshot [^\n]*${name}_bought.png.*restore purchases started.*iap progress shown.*screenshot [^\n]*${name}_restore.png.*iap progress hidden.*screenshot [^\n]*${name}_restored.png"
           --save ${OUT}/${name}_room_save --frames 400
           --after map --tap 30:${rating_no} --tap 60:${hero_button} --tap 90:${room_help}
           --tap 110:${room_pirate} --tap 135:${room_buy} --shot 200:${OUT}/${name}_bought.png
           --tap 205:${room_sixth} --tap 220:${room_restore} --shot 224:${OUT}/${name}_restore.png
           --shot 290:${OUT}/${name}_restored.png --end 300
           -- -features ${features} -screen map -log_level 4)
  if(NOT RUN_GAME_LOG MATCHES "restore purchases started.*${restore_end}")
    list(APPEND problems "${name}_room: the restore did not end with ${restore_end}")
  endif()
  file(READ ${OUT}/${name}_room_save/global.tbl global)
  file(READ ${OUT}/${name}_room_save/slot_1.tbl slot)
  if(NOT "${global}${slot}" MATCHES "\"hero_pirate\"")
    list(APPEND problems "${name}_room: the player's record does not hold the bought pirate")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
hero_room_purchase(storekit ${STOREKIT} "" "restore purchases finished: iap true")
hero_room_purchase(hwpms ${HWPMS} ${HWPMS_DEVICE} "purchase of hero_pirate credited before: ownership only")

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
         ${comic}
         --after game --key 100:escape --key 160:escape --key 220:escape --console 280:activity
         --end 300
         -- -features ${HWPMS} -screen map -log_level 3)

# The HUD at 1136 x 640, 2 pixels a unit (check_shop.cmake's points): the first page's button,
# the backpack's dynamite and its "+", the help balloon, the shop's "More gems", and the gem
# store's first pack (the video pack) with its play button.
write_consented_global(${OUT}/sdk_ads_save/global.tbl)
file(WRITE ${OUT}/sdk_ads_save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n\t[\"gems\"] = 50;\n"
     "\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t};\n\t[\"seen\"] = {\n\t};\n"
     "\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n")
set(ENV{VH_DEVICE_CONFIG} "${SDK_ADS_DEVICE}")
set(ENV{VH_DEVICE_SCREEN} "1136x640")
run_game(sdk_ads
         "Service ads \\(src=platform_services_ondal_sdk\\) initialized.*item shop opened on dynamite.*service 71 shows a rewarded video.*screenshot [^\n]*sdk_advert.png.*advert reward: 50 gems.*screenshot [^\n]*sdk_reward.png"
         --save ${OUT}/sdk_ads_save --frames 1000 --console "20:rc sync"
         ${comic}
         --after game --tap 15:416,568 --wave 60 --tap 120:1074,582 --tap 150:824,556
         --tap 190:568,320 --tap 300:908,116 --tap 360:276,436 --shot 420:${OUT}/sdk_advert.png
         --shot 700:${OUT}/sdk_reward.png --end 720
         -- -features ${SDK_ADS} -level 1 -log_level 3)
file(READ ${OUT}/sdk_ads_save/slot_1.tbl slot)
if(NOT slot MATCHES "\n\t\\[\"gems\"\\] = 100;")
  list(APPEND problems "sdk_ads: the slot does not hold the advert's 50 gems besides its 50")
endif()

# FULLADS (the advert-funded edition: the ad store as "iap" and "fullads", its products,
# workflows and gem factors from the development remote file FULLADS_RC), on the map of a
# player with 500 gems and 25 crowns: both kinds start as one service, the map's syncs run, the
# pirate is hired for 20 crowns, the wizard's 600 gems are more than the slot holds (the
# purchase fails, nothing charged); the slot keeps the crowns purchase. No ERROR line.
file(MAKE_DIRECTORY ${OUT}/fullads_save)
write_consented_global(${OUT}/fullads_save/global.tbl)
file(WRITE ${OUT}/fullads_save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n\t[\"crowns\"] = 25;\n"
     "\t[\"gems\"] = 500;\n\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t};\n\t[\"seen\"] = {\n\t};\n"
     "\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n")
set(ENV{VH_DEVICE_CONFIG} "")
set(ENV{VH_DEVICE_SCREEN} "1136x640")
set(ENV{DEBUG_REMOTE_CONFIG_FILE} ${FULLADS_RC})
run_game(fullads
         "Service (iap|fullads) \\(src=platform_services_fullads\\) initialized.*Service (iap|fullads) \\(src=platform_services_fullads\\) initialized.*console iap buy hero_pirate crowns: request [0-9]+.*console iap buy hero_wizard gems: request [0-9]+.*console iap: store [^\n]*slot gems 500"
         --save ${OUT}/fullads_save --frames 200
         --after map --console "20:iap buy hero_pirate crowns" --console "40:iap buy hero_wizard gems"
         --console 60:iap --end 80
         -- -features ${FULLADS} -screen map -log_level 3)
unset(ENV{DEBUG_REMOTE_CONFIG_FILE})
file(READ ${OUT}/fullads_save/slot_1.tbl slot)
if(NOT slot MATCHES "\"crowns\"\\] = 5;" OR NOT slot MATCHES "purchases_fullads"
   OR NOT slot MATCHES "\"gems\"\\] = 500;" OR slot MATCHES "hero_wizard")
  list(APPEND problems "fullads: the slot does not hold the crowns purchase alone")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the other editions' stores and adverts:\n  ${text}")
endif()
