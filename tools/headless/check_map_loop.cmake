# The world map's road in the game binary, headless, on a save of its own (taps timed from each
# screen's arrival): a fresh slot opens the map, chooses normal, taps flag 1 and starts stage 01;
# the battle is won by the plan's taps and continued; the map's entry merges the victory: stage
# 1's stars and campaign difficulty, stage 2's empty record, no `last_victory`; the encyclopedia's
# enemy page then shows the kinds that battle met open (the bouncer and the desert raider), and
# the raider's stats in words once tapped. A new run opens that page the same way, and the
# achievements panel shows the battle's first achievement lit. On that slot the map's shop sells
# an item, which stage 02's backpack shows, and the defeat there goes back to the map with the
# shop open. A new run shows the stars at once.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR -DSAVE=DIR -DSHOTS=DIR -DPLAN=FILE -P this file
# Window 1440 x 720 (2.25 pixels a unit, 640 units wide): flag 1's button, the normal choice and
# the stage panel's start in pixels; the map's encyclopedia button at (1368, 652), the index's
# enemies door at (461, 538), the enemy page's second slot at (310, 178).
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
set(problems "")
file(REMOVE_RECURSE ${SAVE})
file(MAKE_DIRECTORY ${SAVE} ${SHOTS})

# Runs the game with the plan on the loop's own save (run_game: the log must match EXPECT and
# hold no error line but the headless script's start-up banner).
macro(play name expect)
  run_game(${name} "${expect}" --save ${SAVE} ${ARGN})
endmacro()

function(slot_must name)
  file(READ ${SAVE}/slot_1.tbl slot)
  foreach(want IN LISTS ARGN)
    if(NOT slot MATCHES "${want}")
      list(APPEND problems "${name}: the slot does not match ${want}")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(open_enemies --tap 200:1368,652 --shot 215:${SHOTS}/enc_loop_index.png --tap 230:461,538
    --shot 250:${SHOTS}/enc_loop_enemies.png --tap 270:310,178
    --shot 290:${SHOTS}/enc_loop_raider.png)
set(raider "encyclopedia shows enemy_desert_raider: health [0-9]+, armor [^,]+, speed [^,]+")

# 1. A fresh save: the difficulty choice, flag 1, its panel, the start, the stage's comic (two
# keys a page); stage 01 won by the taps
# of the committed plan (the battle runner's form: the runner plays them to the same victory),
# timed from the battle's arrival (it ends near battle time 405 s, frame 12400 of the battle, so
# the victory panel's continue waits until frame 12700 for a battle whose random draws differ);
# the map merges the victory,
# lights flag 1's stars and draws the road to flag 2; then the encyclopedia's enemies.
play(fresh "map shown.*frame [0-9]+: comics shown.*frame [0-9]+: game shown.*frame [0-9]+: map shown.*encyclopedia enemy page 1 open: enemy_bouncer enemy_desert_raider\n.*${raider}"
     --frames 13750 --after map --shot 20:${SHOTS}/loop_difficulty.png --tap 30:720,270
     --shot 100:${SHOTS}/loop_flag1.png --tap 100:135,502 --shot 110:${SHOTS}/loop_panel.png
     --tap 120:1156,616
     --after comics --key 20:space --key 40:space --key 60:space --key 80:space --key 100:space
     --key 120:space
     --after game --shot 60:${SHOTS}/loop_battle.png --plan ${PLAN}
     --shot 3000:${SHOTS}/loop_battle_100s.png --shot 12500:${SHOTS}/loop_victory.png
     --tap 12700:720,494
     --after map --shot 30:${SHOTS}/loop_merge_stars.png --shot 160:${SHOTS}/loop_merge_road.png
     ${open_enemies} --end 300
     -- -screen map)
slot_must(fresh "\\[\"difficulty\"\\] = 2;" "\\[1\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = 3;\n\t\t};"
          "\\[2\\] = {\n\t\t};")
file(READ ${SAVE}/slot_1.tbl slot)
if(slot MATCHES "last_victory")
  list(APPEND problems "fresh: the slot still holds last_victory")
endif()
foreach(kind enemy_bouncer enemy_desert_raider tower_barrack_1 tower_archer_1)
  if(NOT slot MATCHES "\\[\"${kind}\"\\] = true;")
    list(APPEND problems "fresh: the slot has not seen ${kind}")
  endif()
endforeach()

# A new run on that save: the same page at once; then, the encyclopedia closed by the back key,
# the achievements panel (its button at (166, 661)) with the battle's first achievement lit.
play(encyclopedia "encyclopedia enemy page 1 open: enemy_bouncer enemy_desert_raider\n.*${raider}.*achievements shown: [0-9]+ of 87 lit:[^\n]* ANDSOITBEGINS"
     --frames 420 --after map ${open_enemies} --key 300:escape
     --key 310:escape --tap 330:166,661 --shot 350:${SHOTS}/enc_loop_achievements.png
     -- -screen map)

# 2. The shop loop on the slot of that victory: the map shows the slot's gems with the
# victory's added (a slot won with fewer than 50 gets more, so an item is in reach); the shop
# from the map's shop button sells the dynamite, the bag holds it; the shop closed by the back
# key, flag 2's stage started: its backpack shows the dynamite; the battle lost (no tower, every
# wave called at once) and the defeat's get-gems button goes back to the map with the shop over
# it. The slot keeps stage 1's stars, the gems left (with the defeat's own) and the bag.
file(READ ${SAVE}/slot_1.tbl slot)
string(REGEX MATCH "\n\t\\[\"gems\"\\] = ([0-9]+);" gems_line "${slot}")
set(gems "${CMAKE_MATCH_1}")
if(gems STREQUAL "")
  list(APPEND problems "fresh: the slot holds no gems")
  set(gems 50)
elseif(gems LESS 50)
  math(EXPR more "${gems} + 50")
  string(REPLACE "${gems_line}" "\n\t[\"gems\"] = ${more};" slot "${slot}")
  file(WRITE ${SAVE}/slot_1.tbl "${slot}")
  set(gems ${more})
endif()
math(EXPR left "${gems} - 50")
set(lose "")
foreach(f RANGE 80 2400 20)
  list(APPEND lose --wave ${f})
endforeach()
play(shop "map shown.*item shop opened on dynamite.*item bought: dynamite for 50 gems, ${left} left.*game shown.*DEFEAT.*item shop opened on dynamite.*map shown"
     --frames 4200 --after map --shot 20:${SHOTS}/loop_gems.png --tap 30:963,652
     --tap 60:720,360 --tap 80:1046,634 --shot 95:${SHOTS}/loop_shop_bought.png
     --key 110:escape --tap 140:270,412 --tap 170:1156,616
     --after game --tap 15:720,640 --tap 40:1370,655 --shot 60:${SHOTS}/loop_backpack.png
     --tap 70:1370,655 ${lose} --shot 3280:${SHOTS}/loop_defeat.png --tap 3300:425,600
     --after map --shot 40:${SHOTS}/loop_get_gems_shop.png --end 45 -- -screen map)
slot_must(shop "\\[1\\] = {\n\t\t\t\\[1\\] = 2;\n\t\t\t\\[\"stars\"\\] = 3;\n\t\t};"
          "\\[\"bag\"\\] = {\n\t\t\\[\"dynamite\"\\] = 1;\n\t};")
file(READ ${SAVE}/slot_1.tbl slot)
string(REGEX MATCH "\n\t\\[\"gems\"\\] = ([0-9]+);" gems_line "${slot}")
if(CMAKE_MATCH_1 STREQUAL "" OR CMAKE_MATCH_1 LESS left)
  list(APPEND problems "shop: the slot holds ${CMAKE_MATCH_1} gems, fewer than the ${left} left")
endif()

# 3. A new run on that save shows the stars at once, and stage 1's panel the stars won.
play(again "map shown"
     --frames 250 --after map --shot 10:${SHOTS}/loop_again.png --tap 40:135,502
     --shot 55:${SHOTS}/loop_again_panel.png -- -screen map)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the map's road:\n  ${text}")
endif()
