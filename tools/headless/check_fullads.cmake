# The advert-funded edition from the game, by taps, on a 1136 x 640 phone (2 pixels a unit):
# the development features FEATURES (the ad store as "iap" and "fullads", the ads service over
# the desktop's advert networks) and the development remote file RC (its products, workflows and
# gem factors), a consented player with stages 1 to 3 won, 25 crowns and 700 gems, seed 1.
# - Stage 01 (started by -level, so the map's advert preload at its start is the console's
#   `ads cache`): the first page skipped, groups 1 and 2 called, the power pages closed; the
#   gnome of the "ingame" offer comes (OUT/gnome.png), its tap opens the preview over the held
#   battle (OUT/gnome_preview.png), its play button the stand-in advert (OUT/gnome_advert.png),
#   whose end shows the reward phase (OUT/gnome_reward.png), closed by OK. The console's
#   `victory` ends the battle: the victory panel's bonus button reads "Get x3 gems"
#   (OUT/victory.png); its tap opens the "victory" offer, its play button the advert, its
#   reward phase (OUT/victory_reward.png), whose OK goes to the map.
# - Back on the map (its rating question answered "No"): the ship's offer by taps (OUT/ship_preview.png, OUT/ship_reward.png), the
#   wheel's (OUT/wheel_preview.png), its advert, the wheel turning (OUT/wheel_spin.png) and the
#   reveal (OUT/wheel_reveal.png), closed by OK; the hero room: the pirate for sale with both
#   prices and their balloons (OUT/room_for_hire.png), hired for 20 crowns with his lease
#   counted down (OUT/room_hired.png), for sale again once his 30 s lease has
#   ended (OUT/room_for_sale.png), then unlocked for 400 gems (OUT/room_unlocked.png).
# No ERROR line. The slot keeps the pirate unlocked for gems and no crowns lease.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DFEATURES=FILE -DRC=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
write_consented_global(${OUT}/save/global.tbl)
write_prepared_slot(${OUT}/save/slot_1.tbl 3 3 0)
file(READ ${OUT}/save/slot_1.tbl slot)
string(REPLACE "\t[\"gems\"] = 0;\n" "\t[\"crowns\"] = 25;\n\t[\"gems\"] = 700;\n" slot "${slot}")
file(WRITE ${OUT}/save/slot_1.tbl "${slot}")
set(ENV{VH_DEVICE_CONFIG} "")
set(ENV{VH_DEVICE_SCREEN} "1136x640")
set(ENV{DEBUG_REMOTE_CONFIG_FILE} ${RC})

# The points, in window pixels. The pop-ups stand at the middle of the 568-unit HUD and map.
map_geometry(1136 640)
bar_px(hero_button 152 28)
fitted_px(room_help 296 20)
fitted_px(room_pirate 221 244)
fitted_px(room_hire 76 176)
fitted_px(room_unlock 76 204)
# The map's rating question of the early campaign, answered "No".
math(EXPR rating_x "${MAP_SW} / 2 + 60")
map_px(rating_no ${rating_x} 210)
set(skip_page 416,568)
set(gnome 1076,160)
set(play 568,570)
set(ok 568,580)
set(bonus 852,484)
set(ship 60,50)
set(wheel 160,50)
set(wheel_play 804,584)
set(wheel_ok 560,584)
set(comic --after comics --key 20:space --key 40:space --key 60:space --key 80:space
          --key 100:space --key 120:space)

run_game(fullads
         "Service (iap|fullads) \\(src=platform_services_fullads\\) initialized.*Service (iap|fullads) \\(src=platform_services_fullads\\) initialized.*advert icon ingame_fullads_icon_gnome shown.*screenshot [^\n]*gnome.png.*fullads workflow ingame_gnome phase preview.*screenshot [^\n]*gnome_preview.png.*shows a rewarded video.*screenshot [^\n]*gnome_advert.png.*fullads workflow ingame_gnome phase reward.*screenshot [^\n]*gnome_reward.png.*console victory: ok.*screenshot [^\n]*victory.png.*fullads workflow victory_bonus phase preview.*fullads workflow victory_bonus phase reward.*screenshot [^\n]*victory_reward.png.*advert icon map_fullads_icon_ship shown.*map shown.*fullads workflow map_ship phase preview.*screenshot [^\n]*ship_preview.png.*fullads workflow map_ship phase reward.*screenshot [^\n]*ship_reward.png.*fullads workflow map_wheel phase preview.*screenshot [^\n]*wheel_preview.png.*fullads workflow map_wheel phase reward.*screenshot [^\n]*wheel_spin.png.*screenshot [^\n]*wheel_reveal.png.*screenshot [^\n]*room_for_hire.png.*hero room: buying hero_pirate.*the purchase of hero_pirate went through.*screenshot [^\n]*room_hired.png.*crowns lease of hero_pirate ended.*screenshot [^\n]*room_for_sale.png.*hero room: buying hero_pirate.*the purchase of hero_pirate went through.*screenshot [^\n]*room_unlocked.png"
         --save ${OUT}/save --frames 6000 --console "5:ads cache" ${comic}
         --after game --tap 15:${skip_page} --wave 60 --wave 350 --page 560
         --shot 1000:${OUT}/gnome.png --tap 1010:${gnome}
         --shot 1040:${OUT}/gnome_preview.png --tap 1050:${play}
         --shot 1100:${OUT}/gnome_advert.png --shot 1260:${OUT}/gnome_reward.png
         --tap 1280:${ok} --console 1320:victory --shot 1460:${OUT}/victory.png
         --tap 1470:${bonus} --tap 1510:${play} --shot 1720:${OUT}/victory_reward.png
         --tap 1740:${ok}
         --after map --tap 40:${rating_no} --tap 80:${ship} --shot 110:${OUT}/ship_preview.png
         --tap 120:${play} --shot 330:${OUT}/ship_reward.png --tap 340:${ok}
         --tap 380:${wheel} --shot 410:${OUT}/wheel_preview.png --tap 420:${wheel_play}
         --shot 620:${OUT}/wheel_spin.png --shot 740:${OUT}/wheel_reveal.png
         --tap 780:${wheel_ok} --tap 820:${hero_button} --tap 850:${room_help}
         --tap 870:${room_pirate} --shot 885:${OUT}/room_for_hire.png --tap 890:${room_hire}
         --shot 960:${OUT}/room_hired.png
         --shot 1900:${OUT}/room_for_sale.png --tap 1910:${room_unlock}
         --shot 1960:${OUT}/room_unlocked.png --end 1970
         -- -features ${FEATURES} -level 1 -log_level 3)
unset(ENV{DEBUG_REMOTE_CONFIG_FILE})
set(SHOTS ${OUT})
require_shots(gnome gnome_preview gnome_advert gnome_reward victory victory_reward
              ship_preview ship_reward wheel_preview wheel_spin wheel_reveal room_for_hire
              room_hired room_for_sale room_unlocked)
file(READ ${OUT}/save/slot_1.tbl slot)
if(NOT slot MATCHES "\"hero_pirate\"\\] = {\n\t\t\t\\[\"currency\"\\] = \"gems\";")
  list(APPEND problems "the slot does not hold the pirate unlocked for gems")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the advert-funded edition:\n  ${text}")
endif()
