# The providers of the family's other platforms on the game's road, over the stand-in native
# libraries of the build tree (NATIVE: their folder, the "Linux" one inside it), with the
# development features table FEATURES:
# - the splash plays the stand-in's video (the unpackaged game's absolute path, under the
#   bundle's splash_videos) until it reports its end, then its logo animation,
#   and the game goes on to the main menu;
# - a consented player's stage 01, won by the debug key: every provider (news by download
#   workers, cloud documents, game centre, console sign-in) starts, the earned ANDSOITBEGINS is
#   unlocked in the game-centre stand-in, and the slot the battle's end saved is pushed as a
#   cloud document.
# No ERROR line in either run.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DNATIVE=DIR -DFEATURES=FILE -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/splash_save ${OUT}/save ${OUT}/state/zcloud ${OUT}/state/zxsapi)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
write_consented_global(${OUT}/splash_save/global.tbl 1700000000)
write_consented_global(${OUT}/save/global.tbl)
set(ENV{VH_NATIVE_BIN} ${NATIVE})
set(ENV{VH_STANDIN_STATE} ${OUT}/state)

run_game(splash
         "Zvideo inited properly.*Service splash_video \\(src=platform_services_zvideo\\) initialized.*the splash video file://[^\n]*/_assets/_resources/[^\n/]+/splash_videos/16x9_Landscape.mp4 plays.*the splash video ended.*queued music_screen_slots"
         --save ${OUT}/splash_save --frames 900 --after splash --after slots --end 2
         -- -features ${FEATURES} -log_level 3)

run_game(battle
         "Service achievements \\(src=platform_services_gamecenter\\) initialized.*Service auth \\(src=platform_services_xbox\\) initialized.*Service cloudsave \\(src=platform_services_icloud\\) initialized.*Service news \\(src=platform_services_news_qn\\) initialized.*frame [0-9]+: console debug_keys ctrl\\+l: 1 of 1 used"
         --save ${OUT}/save --frames 900
         # Stage 01's comic comes first: two keys a page through its three pages.
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --console "250:debug_keys ctrl+l" --end 420
         -- -features ${FEATURES} -level 1 -log_level 3)

function(expect_in file text)
  if(NOT EXISTS ${file})
    list(APPEND problems "no ${file}")
  else()
    file(READ ${file} content)
    string(FIND "${content}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND problems "${file} lacks ${text}:\n${content}")
    endif()
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
expect_in(${OUT}/state/zgamekit_unlocked.txt "com.example.vh2.andsoitbegins\n")
expect_in(${OUT}/state/zcloud/slot_1.tbl "[\"levels\"]")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the stand-in providers:\n  ${text}")
endif()
