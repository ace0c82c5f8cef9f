# The world map's shop side, as the player sees it on one screen shape (W x H), by taps on a
# phone whose store and adverts answer (tests/data/device_shop.tbl), on the game's clock (the
# stand-ins count their seconds in frames). A slot with stages 1 to 3
# won, stage 4 just opened and 400 gems:
# - the rating question on entry (map_rating.png), answered no;
# - the free-gems icon popped in beside the gem counter once a video is ready (map_free_gems.png);
# - the item shop from the map's shop button over the map (map_shop.png), its help balloon
#   dismissed, the dynamite bought (map_shop_bought.png: 350 gems left);
# - the gem store from the shop's "More gems" (map_gem_store.png);
# - each message kind the map raises over them (map_message_<kind>.png), each closed;
# - the bag of gems bought, a purchase the store never answers: the progress overlay
#   (map_progress.png);
# - a second entry: the free-gems icon tapped opens the gem store (map_free_gems_store.png).
# The global record then holds the rating answer, the slot the dynamite and the gems left. Each shot is checked
# with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136 -DH=640
#         -DDEVICE=device_shop.tbl -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_DEVICE_CONFIG} "${DEVICE}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# The map's interface (tools/headless/prepared_slot.cmake): the pop-ups stand at the centre line,
# the bars inside the safe frame.
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(${W} ${H})
# Window pixels of a map point: from the centre line (centre), or a button of the bars (bar:
# DX left of the right edge, DY from the top less the bottom margin: the shop button, the
# free-gems icon).
function(px out from dx dy)
  if(from STREQUAL "centre")
    math(EXPR x "${MAP_SW} / 2 + ${dx}")
    set(y ${dy})
  else()
    math(EXPR x "${MAP_SW} - ${MAP_SFR} - ${dx}")
    math(EXPR y "${dy} - ${MAP_SFB}")
  endif()
  map_px(p ${x} ${y})
  set(${out} "${p}" PARENT_SCOPE)
endfunction()
px(rating_no centre 60 210)
px(shop_button bar 212 290)
px(free_gems bar 198 30)
px(help centre 0 160)
px(buy centre 145 282)
px(more centre 186 58)
px(message_close centre 145 77)
px(bag_pack centre -26 218)

write_consented_global(${SHOTS}/save/global.tbl)
set(won "{\n\t\t\t[1] = 3;\n\t\t\t[\"stars\"] = 3;\n\t\t}")
file(WRITE ${SHOTS}/save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n"
     "\t[\"difficulty\"] = 2;\n\t[\"gems\"] = 400;\n\t[\"heroes\"] = {\n\t};\n"
     "\t[\"levels\"] = {\n\t\t[1] = ${won};\n\t\t[2] = ${won};\n\t\t[3] = ${won};\n"
     "\t\t[4] = {\n\t\t};\n\t};\n\t[\"seen\"] = {\n\t};\n\t[\"upgrades\"] = {\n\t};\n}\n"
     "return obj1\n")

# The messages, one after another over the gem store, each closed by its button.
set(messages "")
set(expect "")
set(at 170)
foreach(case "reward:30" "reward_error:" "purchase_pending:gem_pack_bag" "iap_error:")
  string(FIND "${case}" ":" colon)
  string(SUBSTRING "${case}" 0 ${colon} kind)
  math(EXPR from "${colon} + 1")
  string(SUBSTRING "${case}" ${from} -1 arg)
  math(EXPR shot_at "${at} + 8")
  math(EXPR close_at "${at} + 12")
  list(APPEND messages --console "${at}:message ${kind} ${arg}"
       --shot ${shot_at}:${SHOTS}/map_message_${kind}.png --tap ${close_at}:${message_close})
  string(APPEND expect ".*console message ${kind}[^\n]*: ok")
  math(EXPR at "${at} + 20")
endforeach()
math(EXPR bag_at "${at} + 5")
math(EXPR progress_at "${at} + 25")
math(EXPR end_at "${at} + 30")
run_game(shop
         "map shown.*screenshot [^\n]*map_rating.png.*screenshot [^\n]*map_free_gems.png.*item shop opened on dynamite.*screenshot [^\n]*map_shop.png.*item bought: dynamite for 50 gems, 350 left.*screenshot [^\n]*map_gem_store.png${expect}.*screenshot [^\n]*map_progress.png"
         --save ${SHOTS}/save --frames 600 --after map
         --shot 20:${SHOTS}/map_rating.png --tap 30:${rating_no}
         --shot 45:${SHOTS}/map_free_gems.png --tap 60:${shop_button}
         --shot 90:${SHOTS}/map_shop.png --tap 95:${help} --tap 110:${buy}
         --shot 125:${SHOTS}/map_shop_bought.png --tap 130:${more}
         --shot 160:${SHOTS}/map_gem_store.png ${messages} --tap ${bag_at}:${bag_pack}
         --shot ${progress_at}:${SHOTS}/map_progress.png --end ${end_at}
         -- -screen map -log_level 3)
file(READ ${SHOTS}/save/slot_1.tbl slot)
file(READ ${SHOTS}/save/global.tbl global)
if(NOT global MATCHES "\\[\"rating_accepted\"\\] = false;")
  list(APPEND problems "shop: the global record does not hold the rating answer")
endif()
foreach(want "\\[\"gems\"\\] = 350;"
             "\\[\"bag\"\\] = {\n\t\t\\[\"dynamite\"\\] = 1;\n\t};")
  if(NOT slot MATCHES "${want}")
    list(APPEND problems "shop: the slot does not match ${want}")
  endif()
endforeach()

# A second entry: no rating question any more; the free-gems icon tapped opens the gem store.
run_game(free_gems "map shown.*screenshot [^\n]*map_free_gems_store.png"
         --save ${SHOTS}/save --frames 400 --after map --shot 140:${SHOTS}/map_free_gems_again.png --tap 150:${free_gems}
         --shot 180:${SHOTS}/map_free_gems_store.png --end 185 -- -screen map -log_level 3)

foreach(shot map_rating map_free_gems map_shop map_shop_bought map_gem_store map_message_reward
        map_message_reward_error map_message_purchase_pending map_message_iap_error map_progress
        map_free_gems_store)
  check_image(${shot}.png)
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the map's shop at ${W}x${H}:\n  ${text}")
endif()
