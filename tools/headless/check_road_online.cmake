# The way in with the phone's services on and no network, from a fresh save folder: the
# splash, the consent form (asked because the consent module has no token; its server cannot
# be reached), the main menu with its syncs (the player signed in to the game services, whose
# cloud sync takes 4 s), Start during the sync (the cloud progress view), the slots panel once
# it ends, slot 1 and the map. Screenshots in SHOTS (road_online/); no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
# Window 1440 x 720 (2.25 pixels a unit): the consent form's points as in check_road.cmake;
# Start at (720, 432) pixels, slot 1's card at (720, 162).
set(problems "")
set(SAVE ${SHOTS}/save)
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SAVE})
file(WRITE ${SHOTS}/device.tbl
     "return {gps = {status = 1, requests = {createRequestSyncSlots = {status = 0, after = 4}}}}")
set(ENV{VH_DEVICE_CONFIG} ${SHOTS}/device.tbl)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
# The cloud sync's 4 s are counted in frames (the game's clock).

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

run_game(road_online
         "consent shown.*starting the enabled platform services.*slots shown.*screenshot [^\n]*progress.png.*the slots: 1: new game.*screenshot [^\n]*slots.png.*map shown"
         --save ${SAVE} --frames 2400
         --after consent --tap 15:614,306 --tap 18:596,236 --tap 21:844,574
         --tap 25:803,306 --tap 30:596,236 --tap 35:844,461 --tap 40:844,461
         --tap 45:720,574 --tap 50:844,574 --tap 60:720,626
         --after slots --tap 35:720,432 --shot 50:${SHOTS}/progress.png
         --shot 150:${SHOTS}/slots.png --tap 160:720,162
         --after map --shot 30:${SHOTS}/map.png --end 32 -- -log_level 3)
foreach(shot progress slots map)
  check_image(${shot}.png)
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the way in with the services on:\n  ${text}")
endif()
