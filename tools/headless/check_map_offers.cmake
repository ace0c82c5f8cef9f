# The world map's offers in the game binary, as a player meets them on one screen shape (W x H),
# on a phone whose remote configuration lists a time-limited offer and whose store comes up only
# after the map (tests/data/device_offers.tbl), its delays counted on the frames. A slot
# with stages 1 to 3 won and stage 4 open (the offer's condition), the rating answered:
# - the store's answer brings the offer: its icon with the countdown and its panel, opened once
#   (map_offer.png: the two heroes, the regular and the offer price, the buy button);
# - the panel's buy button buys the bundle: the purchase goes through and the panel closes
#   (map_offer_bought.png: the map without the offer's icon);
# - a second entry shows neither the panel nor the bought offer's icon (map_offer_again.png).
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136 -DH=640
#         -DDEVICE=device_offers.tbl -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_DEVICE_CONFIG} "${DEVICE}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(${W} ${H})
# The two-hero layout's buy button, on the 592-unit offer panel centred on the screen.
panel_px(buy 421 254)

write_consented_global(${SHOTS}/save/global.tbl)
file(READ ${SHOTS}/save/global.tbl global)
string(REPLACE "return obj1" "" global "${global}")
string(REGEX REPLACE "}[ \n\t]*$" "\t[\"rating_accepted\"] = false;\n}\n" global "${global}")
file(WRITE ${SHOTS}/save/global.tbl "${global}return obj1\n")
write_prepared_slot(${SHOTS}/save/slot_1.tbl 3 3 0)

run_game(offer
         "map shown.*the offer offer1 opens: [^\n]+ for [^\n]+.*screenshot [^\n]*map_offer.png.*the purchase of offer1 went through.*screenshot [^\n]*map_offer_bought.png"
         --save ${SHOTS}/save --frames 900 --after map
         --shot 150:${SHOTS}/map_offer.png --tap 160:${buy}
         --shot 420:${SHOTS}/map_offer_bought.png --end 425 -- -screen map -log_level 3)
run_game(again "map shown.*screenshot [^\n]*map_offer_again.png"
         --save ${SHOTS}/save --frames 600 --after map
         --shot 150:${SHOTS}/map_offer_again.png --end 155 -- -screen map -log_level 3)
if(RUN_GAME_LOG MATCHES "the offer offer1 opens")
  list(APPEND problems "again: the bought offer's panel opened again")
endif()
foreach(shot map_offer map_offer_bought map_offer_again)
  check_image(${shot}.png)
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the map's offers at ${W}x${H}:\n  ${text}")
endif()
