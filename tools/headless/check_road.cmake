# The game's way in and out, in the game binary from a fresh save folder, by taps and keys
# only (each timed from a screen's arrival): the splash (a first launch plays whole), the
# consent form (a fresh save has no consent: the month field, 1 on the keypad and its OK, the
# year field, 1990 and its OK, Continue), the main menu, Start, slot 1
# (a new game), the map's difficulty choice, stage 1 from its flag and the stage panel, its
# comic's three pages (two keys a page), the battle's first page turned, the pause panel's Quit, the map again, the back key, the menu.
# A second run on the same folder skips the splash with a tap and its slots panel shows slot
# 1's record. Every shot is checked with vh_image_check (screenshots in the build folder,
# road/); no ERROR line. The log level is set, so the release build shows the same lines.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
# Window 1440 x 720 (320 reference units high, 640 wide: 2.25 pixels a unit): the consent
# form's month field at (273, 136) and year field at (357, 136) units, the keypad's 1 at (265, 105), 9 at (375, 205), 0 at
# (320, 255) and OK at (375, 255), Continue at (320, 278); Start at (320, 192) units, slot 1's
# card at (320, 72); the map's and the battle's points as the map's
# road taps them.
set(problems "")
set(SAVE ${SHOTS}/save)
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SAVE})

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

run_game(fresh
         "consent shown.*slots shown.*the slots: 1: new game, 2: new game, 3: new game.*map shown.*comics shown.*game shown.*map shown.*slots shown"
         --save ${SAVE} --frames 2600
         --after consent --shot 12:${SHOTS}/consent.png --tap 15:614,306 --tap 18:596,236
         --tap 21:844,574 --tap 25:803,306 --tap 30:596,236
         --tap 35:844,461 --tap 40:844,461 --tap 45:720,574 --tap 50:844,574 --tap 60:720,626
         --after slots --shot 25:${SHOTS}/menu.png --tap 35:720,432 --shot 60:${SHOTS}/panel.png
         --tap 65:720,162
         --after map --tap 30:720,270 --tap 100:135,502 --tap 120:1156,616
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --tap 15:548,640 --shot 30:${SHOTS}/battle.png --tap 45:1400,57
         --tap 75:877,467
         --after map --shot 30:${SHOTS}/map.png --key 40:escape
         --after slots --shot 25:${SHOTS}/back.png --end 28 -- -log_level 3)
file(READ ${SAVE}/global.tbl global)
if(NOT global MATCHES "\\[\"first_launch_time\"\\] = [0-9]+;")
  list(APPEND problems "fresh: the global record holds no first_launch_time")
endif()
if(NOT global MATCHES "\\[\"birthdate\"\\] = \"1990-0?1")
  list(APPEND problems "fresh: the global record holds no consent with the birth year typed")
endif()
if(NOT EXISTS ${SAVE}/slot_1.tbl)
  list(APPEND problems "fresh: slot 1 was not saved")
endif()
# The second launch: the splash skipped by a tap, the slots panel with slot 1's record.
run_game(again
         "splash shown.*slots shown.*the slots: 1: 0/110 stars, 0 heroic, 0 iron, 2: new game, 3: new game"
         --save ${SAVE} --frames 1000 --after splash --tap 10:720,360
         --after slots --tap 35:720,432 --shot 60:${SHOTS}/again.png --end 63 -- -log_level 3)
foreach(shot consent.png menu.png panel.png battle.png map.png back.png again.png)
  check_image(${shot})
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the road:\n  ${text}")
endif()
