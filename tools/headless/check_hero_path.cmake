# A bought or later hero on the game's own road, headless by taps (window 1440 x 720, a phone
# whose store answers: tests/data/device_shop.tbl): a slot with stages 1 to 6 won and Alric
# selected; the hero room from the hero button, the hero's portrait (slider place PLACE), its
# room (stats and five skills: room.png), the hero bought when BUY is set, then selected, its skill SKILL trained (slot 2 of
# the row), the room closed; flag 2 tapped and stage 02 started from its panel. The battle's log
# names the hero at its level with the trained skill; the new towers' page closed by its OK, the
# hero enters with its HUD portrait and fights the first groups, called at once (battle.png,
# fight.png); no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DDEVICE=FILE -DHERO=hero_x -DPLACE=N -DSKILL=key
#         -DLEVEL=N [-DBUY=1] [-DSCROLL=N -DSHOWN=N] [-DSTAGES=N] -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/save)
set(ENV{VH_DEVICE_SCREEN} "1440x720")
set(ENV{VH_DEVICE_CONFIG} "${DEVICE}")
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)
map_geometry(1440 720)

write_consented_global(${SHOTS}/save/global.tbl)
# A hero the room offers later (the voodoo witch from stage 9) needs more stages won: STAGES.
if(NOT STAGES)
  set(STAGES 6)
endif()
write_prepared_slot(${SHOTS}/save/slot_1.tbl ${STAGES} 3 0)
bar_px(hero_button 152 30)
fitted_px(help 296 20)
# A place past the slider's first ten: the slider is first dragged SCROLL places' width to the
# left, after which (with its glide) the hero shows at place SHOWN.
set(scroll "")
set(shown ${PLACE})
if(SCROLL)
  set(shown ${SHOWN})
  math(EXPR from_x "28 + 9 * 43 + 21")
  math(EXPR to_x "28 + (9 - ${SCROLL}) * 43 + 21")
  fitted_px(drag_from ${from_x} 244)
  fitted_px(drag_to ${to_x} 244)
  set(scroll --drag 66:${drag_from},${drag_to},12)
endif()
math(EXPR px "28 + ${shown} * 43 + 21")
fitted_px(portrait ${px} 244)
fitted_px(select 76 176)
fitted_px(skill_2 359 62)
fitted_px(train 392 184)
fitted_px(done 556 264)
set(calls "")
foreach(f RANGE 90 600 60)
  list(APPEND calls --wave ${f})
endforeach()
# A hero the store sells is bought first with the same button (its price), which then selects.
set(t 100)
set(buy "")
if(BUY)
  set(buy --tap 100:${select} --shot 220:${SHOTS}/room_bought.png)
  set(t 240)
endif()
math(EXPR t_skill "${t} + 15")
math(EXPR t_train "${t} + 25")
math(EXPR t_shot "${t} + 40")
math(EXPR t_done "${t} + 50")
math(EXPR t_flag "${t} + 70")
math(EXPR t_panel "${t} + 90")
math(EXPR t_start "${t} + 100")
run_game(hero_path
         "map shown.*hero ${HERO} trained ${SKILL} to level 1.*main_hero: ${HERO}, h.level:${LEVEL}.*hero skill ${SKILL} level: 1.*game shown"
         --save ${SHOTS}/save --frames 1400 --after map
         --tap 40:${hero_button} --tap 60:${help} ${scroll} --tap 85:${portrait}
         --shot 95:${SHOTS}/room.png ${buy} --tap ${t}:${select} --tap ${t_skill}:${skill_2}
         --tap ${t_train}:${train} --shot ${t_shot}:${SHOTS}/room_trained.png --tap ${t_done}:${done}
         --tap ${t_flag}:270,412 --shot ${t_panel}:${SHOTS}/panel.png --tap ${t_start}:1156,616
         --after game --tap 30:720,640 --shot 80:${SHOTS}/battle.png ${calls}
         --shot 700:${SHOTS}/fight.png
         --end 720 -- -screen map -log_level 3)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${HERO} on the game's road:\n  ${text}")
endif()
