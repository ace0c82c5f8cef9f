# The game's services on the game's road: a player who gave consent plays stage 01 on a phone
# whose game services and cloud answer (DEVICE); the console fetches the news (the build's
# placeholder host: refused at once, the feed stays empty). While the battle runs a challenge link arrives
# (the console) and reaches the HUD at the deep-link service's next watch; the battle is won by
# the debug key, which earns ANDSOITBEGINS. Then the phone's side in the save folder holds the
# analytics events of the battle (vh_game_init with level 1, vh_got_achievement), the unlocked
# achievement, and the cloud copy of slot 1 that the battle's end saved with the sync flag.
# No ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DOUT=DIR -DDEVICE=device.tbl -P this file
set(problems "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/save)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
write_consented_global(${OUT}/save/global.tbl)
set(ENV{VH_DEVICE_CONFIG} ${DEVICE})
# The default challenge's share code (stage 01), scrambled with the build's share key.
set(code O706728fcbfb18de0075f90d1016e4f60fb7e208332827d0a)
set(link "https://vh2.example.com/challenge?acid=${code}")
run_game(battle
         "Service analytics .*Service deep_links .*frame 30: console news fetch: request [0-9]+.*frame [0-9]+: console activity link [^\n]*: ok.*frame [0-9]+: console debug_keys ctrl\\+l: 1 of 1 used"
         --save ${OUT}/save --frames 900 --console "20:rc sync" --console "30:news fetch"
         # Stage 01's comic comes first: two keys a page through its three pages.
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --console "60:activity link ${link}" --console "250:debug_keys ctrl+l"
         --end 420 -- -level 1 -log_level 3)
set(device ${OUT}/save/device)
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
expect_in(${device}/analytics_events.jsonl [[{"key":"level","name":"vh_game_init","value":"1"}]])
expect_in(${device}/analytics_events.jsonl [[{"key":"id","name":"vh_got_achievement","value":"ANDSOITBEGINS"}]])
expect_in(${device}/analytics_events.jsonl [[{"key":"level","name":"vh_game_victory","value":"1"}]])
expect_in(${device}/gps_records.txt "achievement gps.vh2.andsoitbegins\n")
expect_in(${device}/gps_cloud/slot_0.tbl "[\"levels\"]")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the game services:\n  ${text}")
endif()
