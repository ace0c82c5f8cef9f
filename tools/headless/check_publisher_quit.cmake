# The publisher's quit flow in a battle: with the development features table FEATURES the SDK
# is the "channel" service, and the phone (DEVICE) scripts its quit text. The SDK's text comes
# at the registry's first full update, before the battle; the HUD shows the message box
# "channel_quit_game" with its title and text as it is built (screenshot SHOT). No ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DFEATURES=FILE -DDEVICE=FILE -DSHOT=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
write_consented_global(${OUT}/save/global.tbl)
set(ENV{VH_DEVICE_CONFIG} ${DEVICE})
run_game(battle
         "Service channel \\(src=platform_services_ondal_sdk\\) initialized.*channel quit requested: q1\\|Leaving so soon\\?.*screenshot [^\n]*"
         --save ${OUT}/save --frames 600
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --shot 90:${SHOT} --end 120
         -- -features ${FEATURES} -level 1 -log_level 3)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the publisher's quit flow:\n  ${text}")
endif()
