# The consent form and the main menu as the player sees them on one screen shape, in two runs
# of the game binary (taps placed from the layout's units; screenshots in SHOTS):
# - the consent form (-screen consent): empty, the keypad open with a typed year, a refused
#   fifth digit in its shake;
# - the consent form's two links from the game's start on a fresh save;
# - the main menu on a save with slot 1 and a first launch behind it: the splash skipped by a
#   tap, the menu, the slots panel with a used and two empty cards, slot 1's delete question,
#   the quit question after the panel is closed and escape is pressed.
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136 -DH=640
#         [-DSAFE_AREA=88,0,88,42] -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
file(WRITE ${SHOTS}/save/global.tbl
     "local obj1 = {\n\t[\"first_launch_time\"] = 1700000000;\n}\nreturn obj1\n")
if(NOT DEFINED SAFE_AREA)
  set(SAFE_AREA "")
endif()
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_PROP_SAFE_AREA} "${SAFE_AREA}")

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# The layout: 320 units high, the width clamped to 2.165 times that.
math(EXPR aspect_milli "${W} * 1000 / ${H}")
if(aspect_milli GREATER 2165)
  set(sw_tenths 6928)
else()
  math(EXPR sw_tenths "${W} * 3200 / ${H}")
endif()
# Window pixels of a point given in tenths of units from the layout's centre line (x) and its
# top (y).
function(px out dx dy)
  math(EXPR scale_milli "${H} * 1000 / 320")
  math(EXPR origin_tenths "(${W} * 10000 / ${scale_milli} - ${sw_tenths}) / 2")
  math(EXPR x "(${sw_tenths} / 2 + ${dx} + ${origin_tenths}) * ${scale_milli} / 10000")
  math(EXPR y "${dy} * ${scale_milli} / 10000")
  set(${out} "${x},${y}" PARENT_SCOPE)
endfunction()

# The consent form: the year field, then the keys 1, 9, 9, 0 and a fifth digit (1).
px(year 370 1360)
px(key1 -550 1050)
px(key9 550 2050)
px(key0 0 2550)
run_game(consent "consent shown.*screenshot [^\n]*consent_shake.png"
         --save ${SHOTS}/save --frames 600 --after consent --shot 5:${SHOTS}/consent_empty.png --tap 10:${year}
         --tap 14:${key1} --tap 18:${key9} --tap 22:${key9} --tap 26:${key0}
         --shot 30:${SHOTS}/consent_keypad.png --tap 34:${key1}
         --shot 37:${SHOTS}/consent_shake.png --end 40 -- -screen consent -log_level 3)

# The consent form's links from the game's start on a fresh save (no global record: the splash
# plays through, then the form): the privacy policy and the terms of service open the remote
# configuration's addresses, which the desktop opener logs.
file(MAKE_DIRECTORY ${SHOTS}/fresh)
px(pp_link -950 2380)
px(tos_link 950 2380)
run_game(consent_links
         "consent shown.*system.INFO[^\n]*opening https://www.example.invalid/privacy.*system.INFO[^\n]*opening https://www.example.invalid/terms"
         --save ${SHOTS}/fresh --frames 600 --after consent --tap 10:${pp_link} --tap 20:${tos_link}
         --shot 25:${SHOTS}/consent_links.png --end 30 -- -log_level 3)

# The main menu: Start, slot 1's delete tab, the panel's close, escape (a player who gave
# consent: the menu comes after the splash).
write_consented_global(${SHOTS}/save/global.tbl)
file(WRITE ${SHOTS}/save/slot_1.tbl
     "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n\t[\"gems\"] = 0;\n"
     "\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t\t[1] = {\n\t\t\t[\"stars\"] = 3;\n\t\t};\n"
     "\t};\n\t[\"seen\"] = {\n\t};\n\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n")
px(start 0 1920)
px(tab 1425 720)
px(close 0 2980)
run_game(menu "slots shown.*the slots: 1: 3/110 stars, 0 heroic, 0 iron, 2: new game, 3: new game.*screenshot [^\n]*menu_quit.png"
         --save ${SHOTS}/save --frames 900 --after splash --tap 10:720,360
         --after slots --shot 25:${SHOTS}/menu.png --tap 35:${start}
         --shot 60:${SHOTS}/menu_slots.png --tap 65:${tab} --shot 80:${SHOTS}/menu_delete.png
         --tap 85:${close} --key 120:escape --shot 125:${SHOTS}/menu_quit.png --end 128
         -- -log_level 3)
foreach(shot consent_empty consent_keypad consent_shake consent_links menu menu_slots menu_delete menu_quit)
  check_image(${shot}.png)
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the front end at ${W}x${H} ${SAFE_AREA}:\n  ${text}")
endif()
