# The debug view editor in the game by taps and keys (development builds), its hosts behind
# the flags of the start-up option -dbg_flags:
# - a battle of stage 02 with DBG_SLIDE_EDITOR (window 1440 x 720): its first page closed with
#   "escape" (its OK button, injected, would be selected, not pressed); the console's `nn`
#   shows the first notification page in id order (the fireball's), forced; its title "New
#   power" is tapped (selected, highlighted: page.png, selected.png), moved 40 right and 20 up
#   by shift and the arrows (moved.png), re-fonted from 19 to 25 by six "=" after "/" has
#   turned the battle's own debug keys off (they take "=" and "-" first: refonted.png), and
#   "return" logs the listing: the title at its new place and font size, then the banner's
#   children, each line padded to 70 before " || " (selected.png also holds the highlight);
# - the world map with DBG_HERO_ROOM_EDITOR (window 1136 x 640) on a slot with stages 1 to 4
#   won: the hero room opened from the hero button and its help dismissed (room.png), the big
#   portrait tapped (selected, highlighted: portrait_selected.png), moved 20 right and 40 down by
#   shift and the arrows (portrait_moved.png), "return" logging its listing.
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# The battle. The fireball's page, 480 x 300 HUD units centred on the 640 x 320 HUD (2.25
# pixels a unit): its title label at (24, 7) in the banner at (100, 0), 232 x 24, its middle at
# HUD (320, 29).
set(ENV{VH_DEVICE_SCREEN} "1440x720")
set(title 720,65)
set(listing_rule "---------------------------")
# The listing's lines pad their first part to 70 before " || ".
string(REPEAT " " 24 pad)
run_game(battle
         "level_idx:02, level_mode:1.*notification page POWER_FIREBALL shown.*console nn: \\(1\\) POWER_FIREBALL.*SEL_VIEW: <GGLabel [0-9]+>.*pos=v\\(64,-13\\), size=v\\(232,24\\), font_size=25, text_align='center', text='New power'\n${listing_rule}\npos=v\\( 64,-13\\), size=v\\(232, 24\\), font_size=25,${pad} \\|\\| id='[0-9]+', text_align='center', text='New power'\n${listing_rule}"
         --frames 200 --after game --key 15:escape --console 30:nn --shot 45:${SHOTS}/page.png
         --tap 50:${title} --shot 56:${SHOTS}/selected.png
         --hold 60:lshift,10 --key 62:right --key 64:right --key 66:up
         --shot 75:${SHOTS}/moved.png --key 80:/ --key 84:= --key 86:= --key 88:= --key 90:=
         --key 92:= --key 94:= --key 100:return --shot 105:${SHOTS}/refonted.png --end 110
         -- -level 2 -log_level 4 -dbg_flags DBG_SLIDE_EDITOR)
foreach(shot page moved refonted)
  check_image(${shot}.png)
endforeach()
# The selected title's highlight (translucent red over the banner's blue) covers about 2% of the
# window; the page before has none of it.
check_image(selected.png --colour 883659:0.015)

# The map's hero room.
set(ENV{VH_DEVICE_SCREEN} "1136x640")
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(1136 640)
write_consented_global(${SHOTS}/save/global.tbl)
write_prepared_slot(${SHOTS}/save/slot_1.tbl 4 3 11300)
bar_px(hero_button 152 28)
fitted_px(help 296 20)
# The big portrait at (26, 34) of the room, about 100 x 120.
fitted_px(portrait 76 94)
string(REPEAT " " 56 portrait_pad)
run_game(hero_room
         "INJECTING EDITOR TO: hero_room_view \\(screen_map\\).*injecting hero_room_portrait <ZImageView hero_room_portrait>.*SEL_VIEW: <ZImageView hero_room_portrait>.*pos=v\\(46,74\\), size=v\\([0-9]+,[0-9]+\\), font_size=nil, text_align='nil', text='nil'\n${listing_rule}\n.*\npos=v\\( 46, 74\\),${portrait_pad}\\|\\| id='hero_room_portrait', image_name=heroroom_bigPortraits_0001\n.*${listing_rule}"
         --save ${SHOTS}/save --frames 600 --after map --tap 100:${hero_button}
         --tap 130:${help} --shot 140:${SHOTS}/room.png --tap 150:${portrait}
         --shot 160:${SHOTS}/portrait_selected.png --hold 165:lshift,10 --key 167:right
         --key 169:down --key 171:down --shot 180:${SHOTS}/portrait_moved.png
         --key 185:return --end 190 -- -screen map -log_level 4 -dbg_flags DBG_HERO_ROOM_EDITOR)
foreach(shot room portrait_selected portrait_moved)
  check_image(${shot}.png)
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the view editor by taps and keys:\n  ${text}")
endif()
