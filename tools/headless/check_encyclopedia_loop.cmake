# The encyclopedia after a battle, in the game binary, headless, on a save of its own (taps
# timed from each screen's arrival): a fresh slot opens the map, chooses normal, starts stage 01
# from flag 1 and wins it by the plan's taps (as the map's road does); back on the map the
# encyclopedia's enemy page shows the kinds that battle met open (the bouncer and the desert
# raider), and the raider's stats in words once tapped. A new run opens the page the same way,
# and the achievements panel shows the battle's first achievement lit.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR -DSAVE=DIR -DSHOTS=DIR -DPLAN=FILE -P this file
# Window 1440 x 720 (2.25 pixels a unit, 640 units wide): the map's encyclopedia button at
# (1368, 652), the index's enemies door at (461, 538), the enemy page's second slot at (310, 178).
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
set(problems "")
file(REMOVE_RECURSE ${SAVE})
file(MAKE_DIRECTORY ${SAVE} ${SHOTS})

set(open_enemies --tap 200:1368,652 --shot 215:${SHOTS}/enc_loop_index.png --tap 230:461,538
    --shot 250:${SHOTS}/enc_loop_enemies.png --tap 270:310,178
    --shot 290:${SHOTS}/enc_loop_raider.png)
set(raider "encyclopedia shows enemy_desert_raider: health [0-9]+, armor [^,]+, speed [^,]+")

# 1. A fresh save: the difficulty choice, flag 1, its panel, the start, the comic; stage 01 won
# by the committed plan; back on the map, the encyclopedia's enemies.
run_game(battle "map shown.*game shown.*map shown.*encyclopedia enemy page 1 open: enemy_bouncer enemy_desert_raider\n.*${raider}"
         --save ${SAVE} --frames 13750 --after map --tap 30:720,270 --tap 100:135,502
         --tap 120:1156,616
         --after comics --key 20:space --key 40:space --key 60:space --key 80:space
         --key 100:space --key 120:space
         --after game --plan ${PLAN} --shot 12500:${SHOTS}/enc_loop_victory.png
         --tap 12700:720,494
         --after map ${open_enemies}
         -- -screen map)
file(READ ${SAVE}/slot_1.tbl slot)
foreach(kind enemy_bouncer enemy_desert_raider tower_barrack_1 tower_archer_1)
  if(NOT slot MATCHES "\\[\"${kind}\"\\] = true;")
    list(APPEND problems "battle: the slot has not seen ${kind}")
  endif()
endforeach()

# 2. A new run on that save: the same page at once; then, the encyclopedia closed by the back
# key, the achievements panel (its button at (166, 661)) with the battle's first achievement lit.
run_game(again "encyclopedia enemy page 1 open: enemy_bouncer enemy_desert_raider\n.*${raider}.*achievements shown: [0-9]+ of 87 lit:[^\n]* ANDSOITBEGINS"
         --save ${SAVE} --frames 420 --after map ${open_enemies} --key 300:escape
         --key 310:escape --tap 330:166,661 --shot 350:${SHOTS}/enc_loop_achievements.png
         -- -screen map)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the encyclopedia after a battle:\n  ${text}")
endif()
