# The comics and the end sequence as the player meets them, in the game binary at the window size
# of VH_DEVICE_SCREEN (taps and keys timed from each screen's arrival, 1/30 s a frame):
# - stage 01 in campaign: comic 1 behind the loading doors, its first page in motion and, after
#   a tap, at its end with its captions; taps turn its three pages and the battle follows;
# - -screen comic -custom 5: comic 5 played through, then the world map;
# - -screen vh2_end: comic 5 opening from white, the ending credits (dark, left with escape),
#   comic 6, then the world map.
# Each shot is checked with vh_image_check (screenshots in the build folder, SHOTS); no ERROR
# line but the headless script's banner.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

page_keys(stage01_keys 20 3)
run_game(stage01 "comics shown.*screenshot [^\n]*comic1_motion.png.*screenshot [^\n]*comic1_end.png.*game shown.*screenshot [^\n]*battle.png"
         --dt 0.0333333 --frames 1200
         --after comics --shot 5:${SHOTS}/comic1_motion.png --shot 22:${SHOTS}/comic1_end.png
         ${stage01_keys}
         --after game --shot 30:${SHOTS}/battle.png --end 32 -- -level 1 -log_level 3)

page_keys(comic5_keys 20 2)
run_game(comic5 "comics shown.*screenshot [^\n]*comic5.png.*map shown"
         --dt 0.0333333 --frames 1200
         --after comics --shot 30:${SHOTS}/comic5.png ${comic5_keys}
         --after map --end 20 -- -screen comic -custom 5 -log_level 3)

page_keys(end_comic5_keys 40 2)
page_keys(end_comic6_keys 290 2)
run_game(vh2_end "vh2_end shown.*screenshot [^\n]*end_white.png.*screenshot [^\n]*end_comic5.png.*screenshot [^\n]*end_credits.png.*screenshot [^\n]*end_comic6.png.*map shown"
         --dt 0.0333333 --frames 1500
         --after vh2_end --shot 2:${SHOTS}/end_white.png --shot 45:${SHOTS}/end_comic5.png
         ${end_comic5_keys} --shot 160:${SHOTS}/end_credits.png --key 180:escape
         --shot 300:${SHOTS}/end_comic6.png ${end_comic6_keys}
         --after map --end 20 -- -screen vh2_end -log_level 3)

# The panels' sky and the caption boxes' parchment; the battle's own picture after the comic.
check_image(comic1_motion.png)
check_image(comic1_end.png --colour faeece:0.02)
check_image(battle.png)
check_image(comic5.png --colour faeece:0.02)
# The end sequence's panels on black, the dark credits, then comic 6. (Its opening, white
# turning black with nothing on it yet, is one colour: end_white.png is there to look at.)
check_image(end_comic5.png --colour faeece:0.02)
check_image(end_credits.png --dark --colour 000000:0.8)
check_image(end_comic6.png --colour faeece:0.02)

if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
