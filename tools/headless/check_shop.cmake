# The item shop, the gem store and the message box in a battle of stage 01, as the player sees
# them on one screen shape (W x H), through the HUD's taps (placed from the layout's units) on a
# phone whose store and adverts answer (tests/data/device_shop.tbl), on the game's clock (the
# stand-ins and the purchase's time-out count their seconds in frames). A player with 50 gems:
# - the shop opened from the empty dynamite's "+" with its help balloon (shop_help.png), the
#   balloon dismissed and the dynamite bought (shop_bought.png: the success balloon, the
#   backpack's count 1, 0 gems);
# - the gem store from the shop's "More gems" (gem_store.png: the stand-in's prices, the video
#   pack's button), dragged to its last packs (gem_store_scrolled.png: "?" on the wagon of gems,
#   which the store does not sell, the vault's badge), closed and opened again (scrolled back,
#   gem_store_again.png);
# - the bag of gems bought, a purchase the store never answers: the progress overlay
#   (progress.png) until the request's time-out ends it as a failed purchase and the HUD hides
#   the overlay (progress_dropped.png), with LONG set only;
# then, in a second run, each message kind over the battle (message_<kind>.png) and the
# challenge question of a challenge link (challenge_question.png); in a third, the shop open
# under a challenge question (shop_question.png), the battle's time standing until the shop
# closes.
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136 -DH=640
#         -DDEVICE=device_shop.tbl [-DLONG=1] -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_DEVICE_CONFIG} "${DEVICE}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# The HUD: 320 units high, 2 pixels a unit on these screens, the width clamped to 2.165 times
# the height.
math(EXPR aspect_milli "${W} * 1000 / ${H}")
if(aspect_milli GREATER 2165)
  set(sw 693)
else()
  math(EXPR sw "${W} * 320 / ${H}")
endif()
math(EXPR scale "${H} / 320")
# The HUD's safe frame on the widest screens: 14 units at the sides, 10 at the bottom.
set(sfr 0)
set(sfb 0)
if(NOT aspect_milli LESS 2053)
  set(sfr 14)
  set(sfb 10)
endif()
math(EXPR origin "(${W} - ${sw} * ${scale}) / 2")
# Window pixels of a HUD point: of the backpack, from the bottom right corner inside the safe
# frame (right), or from the centre line (centre).
function(px out from dx dy)
  if(from STREQUAL "right")
    math(EXPR x "${origin} + (${sw} - ${sfr} - ${dx}) * ${scale}")
    math(EXPR y "(${dy} - ${sfb}) * ${scale}")
  else()
    math(EXPR x "${origin} + (${sw} / 2 + ${dx}) * ${scale}")
    math(EXPR y "${dy} * ${scale}")
  endif()
  set(${out} "${x},${y}" PARENT_SCOPE)
endfunction()
px(page centre -76 284)
px(bag right 31 291)
px(plus right 156 278)
px(help centre 0 160)
px(buy centre 145 282)
px(more centre 186 58)
px(bag_pack centre -26 218)
px(close centre 210 64)
px(drag_from centre 150 180)
px(drag_to centre -150 180)

write_consented_global(${SHOTS}/save/global.tbl)
file(WRITE ${SHOTS}/save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n\t[\"gems\"] = 50;\n"
     "\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t};\n\t[\"seen\"] = {\n\t};\n"
     "\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n")
# Stage 01's comic: two keys a page through its three pages.
set(comic --after comics --key 20:space --key 40:space --key 60:space --key 80:space
          --key 100:space --key 120:space)
set(frames 900)
set(long_expect "")
set(long_plan "")
if(LONG)
  set(frames 3000)
  set(long_expect ".*purchase of gem_pack_bag (timed out|was dropped by the store).*screenshot [^\n]*progress_dropped.png")
  set(long_plan --shot 2450:${SHOTS}/progress_dropped.png)
  # The store's request queue reports the request that never came back.
  set(RUN_GAME_ALLOW "request \\([0-9]+\\)purchase timed out")
endif()
run_game(shop
         "frame 20: console rc sync: ok.*item shop opened on dynamite.*screenshot [^\n]*shop_help.png.*item bought: dynamite for 50 gems, 0 left.*screenshot [^\n]*shop_bought.png.*screenshot [^\n]*gem_store.png.*screenshot [^\n]*progress.png${long_expect}"
         --save ${SHOTS}/save --frames ${frames} --console "20:rc sync" --console "30:iap sync"
         ${comic}
         --after game --tap 15:${page} --wave 60 --tap 120:${bag} --tap 150:${plus}
         --shot 170:${SHOTS}/shop_help.png --tap 190:${help} --tap 210:${buy}
         --shot 225:${SHOTS}/shop_bought.png --tap 300:${more}
         --shot 340:${SHOTS}/gem_store.png --drag 350:${drag_from},${drag_to},10
         --shot 375:${SHOTS}/gem_store_scrolled.png --tap 385:${close} --tap 400:${more}
         --shot 425:${SHOTS}/gem_store_again.png --tap 430:${bag_pack}
         --shot 450:${SHOTS}/progress.png ${long_plan} -- -level 1 -log_level 3)
foreach(shot shop_help shop_bought gem_store gem_store_scrolled gem_store_again progress)
  check_image(${shot}.png)
endforeach()
if(LONG)
  check_image(progress_dropped.png)
endif()

# The message kinds, one after another over the battle, and the challenge question.
set(code O706728fcbfb18de0075f90d1016e4f60fb7e208332827d0a)
set(link "https://vh2.example.com/challenge?acid=${code}")
set(messages "")
set(expect "")
set(at 100)
foreach(case "reward:30" "reward_error:" "iap_error:" "channel_quit_game:code|Leaving so soon?|See you on the next stage"
        "purchase_pending:gem_pack_bag" "custom_text:Copied!" "yes_no_question:Spend 50 gems?")
  string(FIND "${case}" ":" colon)
  string(SUBSTRING "${case}" 0 ${colon} kind)
  math(EXPR from "${colon} + 1")
  string(SUBSTRING "${case}" ${from} -1 arg)
  list(APPEND messages --console "${at}:message ${kind} ${arg}")
  math(EXPR shot_at "${at} + 5")
  list(APPEND messages --shot ${shot_at}:${SHOTS}/message_${kind}.png)
  string(APPEND expect ".*console message ${kind}[^\n]*: ok")
  math(EXPR at "${at} + 20")
endforeach()
list(APPEND messages --console "${at}:activity link ${link}")
math(EXPR shot_at "${at} + 90")
list(APPEND messages --shot ${shot_at}:${SHOTS}/challenge_question.png)
math(EXPR end_at "${shot_at} + 5")
set(RUN_GAME_ALLOW "")
run_game(messages "frame 20: console rc sync: ok${expect}.*console activity link [^\n]*: ok.*screenshot [^\n]*challenge_question.png"
         --save ${SHOTS}/save --frames 1200 --console "20:rc sync" ${comic}
         --after game --tap 15:${page} ${messages} --end ${end_at} -- -level 1 -log_level 3)
foreach(case reward reward_error iap_error channel_quit_game purchase_pending custom_text
        yes_no_question)
  check_image(message_${case}.png)
endforeach()
check_image(challenge_question.png)

# The shop holds the battle still through a challenge question asked over it: the battle's time
# stands from the shop's opening until the shop itself closes (escape), whatever the answer.
px(question_close centre 145 77)
file(WRITE ${SHOTS}/save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n\t[\"gems\"] = 50;\n"
     "\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t};\n\t[\"seen\"] = {\n\t};\n"
     "\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n")
run_game(paused
         "item shop opened on dynamite.*console battle: battle time [0-9.]+ s, paused by shop.*console activity link [^\n]*: ok.*console battle: battle time [0-9.]+ s, paused by [^\n]*question.*screenshot [^\n]*shop_question.png.*console battle: battle time [0-9.]+ s, paused by shop\n.*console battle: battle time [0-9.]+ s, running"
         --save ${SHOTS}/save --frames 1200 --console "20:rc sync" ${comic}
         --after game --tap 15:${page} --wave 60 --tap 120:${bag} --tap 150:${plus}
         --tap 190:${help} --console "200:battle" --console "210:activity link ${link}"
         --console "300:battle" --shot 305:${SHOTS}/shop_question.png --tap 310:${question_close}
         --console "400:battle" --key 410:escape --console "500:battle" --end 505
         -- -level 1 -log_level 3)
string(REGEX MATCHALL "console battle: battle time [0-9.]+" times "${RUN_GAME_LOG}")
list(LENGTH times n)
if(n EQUAL 4)
  list(GET times 0 opened)
  list(GET times 2 answered)
  list(GET times 3 closed)
  if(NOT opened STREQUAL answered)
    list(APPEND problems "paused: battle time passed under the shop (${opened}, then ${answered})")
  endif()
  if(closed STREQUAL answered)
    list(APPEND problems "paused: the battle did not run on once the shop closed")
  endif()
else()
  list(APPEND problems "paused: ${n} battle times logged, 4 asked for")
endif()
check_image(shop_question.png)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the shop at ${W}x${H}:\n  ${text}")
endif()
