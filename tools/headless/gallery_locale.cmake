# The gallery's shots of one language (docs/gallery/*_LOCALE*.png), taken in the game binary
# headless on the device-language road: every run starts on a fresh save folder with LANG set,
# so the game picks the locale at its first start as a phone in that language does. The shots
# are the ones the headless checks take in English:
# - the main menu and the save slots at 16:9 (as check_front_end.cmake: slot 1 with 3 stars);
# - the world map and the hero room at 16:9 (as check_hero_room.cmake: stages 1 to 4 won, Alric
#   at level 4, his second skill trained), then on the same slot stage 4's panel from its flag;
# - stage 02 at 2:1 from -level 2 on a slot with Alric: the new-tower page closed, the tower
#   ring open on a holder with the archer's tooltip (plans/gallery_ring.txt), then the victory
#   panel after the development build's ctrl+l.
# Each run's log holds no ERROR line; each shot passes vh_image_check. Nothing is a test: run it
# by hand and look at every shot before committing it.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=build/default -DIMAGE_CHECK=vh_image_check
#         -DLOCALE=ja -DOUT=docs/gallery [-DWORK=/tmp/gallery_ja] -P this file
# LANG is the locale's usual device language (ja_JP.UTF-8, zh_CN.UTF-8 for zh-Hans ...);
# VH_CONTENT_ROOTS, when set, says which tables the game reads (a worktree's strings).
set(problems "")
set(langs "de:de_DE" "es:es_ES" "fr:fr_FR" "ja:ja_JP" "ko:ko_KR" "pt:pt_BR" "ru:ru_RU"
          "zh-Hans:zh_CN" "zh-Hant:zh_TW")
set(lang "")
foreach(pair IN LISTS langs)
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 l)
  if(l STREQUAL LOCALE)
    list(GET parts 1 lang)
  endif()
endforeach()
if(lang STREQUAL "")
  message(FATAL_ERROR "no device language for the locale '${LOCALE}'")
endif()
set(ENV{LANG} "${lang}.UTF-8")
unset(ENV{LC_ALL})
unset(ENV{LC_MESSAGES})
if(NOT DEFINED WORK)
  set(WORK /tmp/gallery_${LOCALE})
endif()
set(SHOTS ${WORK})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${OUT})
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/prepared_slot.cmake)

# shot(FILE NAME): WORK/FILE checked and copied to OUT/NAME.
function(shot file name)
  check_image(${file})
  file(COPY_FILE ${WORK}/${file} ${OUT}/${name})
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
# A fresh save folder NAME in WORK with a consented player's global record and slot 1.
function(fresh_save name stages xp)
  file(MAKE_DIRECTORY ${WORK}/${name})
  write_consented_global(${WORK}/${name}/global.tbl)
  # Alric with one level of swordsmanship once he has experience (the hero room's trained skill).
  set(sword 0)
  if(xp GREATER 0)
    set(sword 1)
  endif()
  write_prepared_slot(${WORK}/${name}/slot_1.tbl ${stages} 3 ${xp} swordsmanship=${sword})
endfunction()
function(check_locale name)
  file(READ ${WORK}/${name}/settings.tbl settings)
  if(NOT settings MATCHES "\\[\"locale\"\\] = \"${LOCALE}\"")
    list(APPEND problems "${name}: the game did not start in ${LOCALE}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# The main menu and the save slots, 16:9: the splash skipped by a tap, Start.
set(ENV{VH_DEVICE_SCREEN} "1136x640")
unset(ENV{VH_DEVICE_CONFIG})
fresh_save(menu 1 0)
map_geometry(1136 640)
map_px(start 284 192)
run_game(menu "slots shown.*screenshot [^\n]*menu.png.*screenshot [^\n]*slots.png"
         --save ${WORK}/menu --frames 900 --after splash --tap 10:720,360
         --after slots --shot 25:${WORK}/menu.png --tap 35:${start}
         --shot 60:${WORK}/slots.png --end 63 -- -log_level 3)
check_locale(menu)
shot(menu.png front_menu_${LOCALE}_16x9.png)
shot(slots.png front_slots_${LOCALE}_16x9.png)

# The map with its level-up bubble, the hero room with a skill trained, 16:9, on a phone whose
# store answers (the room's prices).
set(ENV{VH_DEVICE_CONFIG} "${source}/tests/data/device_shop.tbl")
fresh_save(room 4 11300)
bar_px(hero_button 152 28)
fitted_px(help 296 20)
fitted_px(skill_2 359 62)
fitted_px(train 392 184)
run_game(room "screenshot [^\n]*map.png.*hero hero_alric trained spikedarmor to level 1.*screenshot [^\n]*room.png"
         --save ${WORK}/room --frames 600 --console "20:rc sync"
         --after map --shot 100:${WORK}/map.png --tap 110:${hero_button} --tap 140:${help}
         --tap 210:${skill_2} --tap 220:${train} --shot 232:${WORK}/room.png --end 240
         -- -screen map -log_level 3)
check_locale(room)
shot(map.png front_map_${LOCALE}_16x9.png)
shot(room.png front_hero_room_${LOCALE}_16x9.png)
# Stage 4's panel, its flag tapped on the same map.
fresh_save(panel 4 11300)
map_px(flag_4 235 187)
run_game(panel "map shown.*screenshot [^\n]*panel.png"
         --save ${WORK}/panel --frames 600 --console "20:rc sync"
         --after map --tap 110:${flag_4} --shot 140:${WORK}/panel.png --end 145
         -- -screen map -log_level 3)
check_locale(panel)
shot(panel.png front_stage_panel_${LOCALE}_16x9.png)

# Stage 02 at 2:1: the ring and its tooltip, then the victory panel.
set(ENV{VH_DEVICE_SCREEN} "1440x720")
unset(ENV{VH_DEVICE_CONFIG})
fresh_save(battle 1 0)
run_game(battle "game shown.*screenshot [^\n]*ring.png.*VICTORY.*screenshot [^\n]*victory.png"
         --save ${WORK}/battle --dt 0.0333333 --frames 900
         --after game --plan ${CMAKE_CURRENT_LIST_DIR}/plans/gallery_ring.txt
         --shot 75:${WORK}/ring.png --tap 85:1000,600 --console "100:debug_keys ctrl+l"
         --shot 340:${WORK}/victory.png --end 345 -- -level 2 -log_level 3)
check_locale(battle)
shot(ring.png battle_ring_${LOCALE}.png)
shot(victory.png battle_victory_${LOCALE}.png)

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the gallery in ${LOCALE}:\n  ${text}")
endif()
message(STATUS "the gallery in ${LOCALE}: 7 shots in ${OUT}")
