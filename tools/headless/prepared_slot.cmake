# A prepared save slot for the map's headless checks, in the save files' own form:
#   write_prepared_slot(FILE STAGES STARS XP [class=level]... [skill=level]...)
# stages 1 to STAGES won in campaign at normal difficulty with STARS each and the next one
# unlocked (up to stage 22), normal difficulty chosen, Alric selected with XP experience and his
# skills at the levels given, the upgrade classes at the levels given (the others at 0).
function(write_prepared_slot file stages stars xp)
  set(levels "")
  math(EXPR last "${stages} + 1")
  if(last GREATER 22)
    set(last 22)
  endif()
  foreach(i RANGE 1 ${last})
    if(i GREATER stages)
      string(APPEND levels "\t\t[${i}] = {\n\t\t};\n")
    else()
      string(APPEND levels "\t\t[${i}] = {\n\t\t\t[1] = 2;\n\t\t\t[\"stars\"] = ${stars};\n\t\t};\n")
    endif()
  endforeach()
  set(given_args ${ARGN})
  given_levels(upgrades "\t\t" 5 archers barracks engineers mages rain reinforcements)
  given_levels(skills "\t\t\t\t\t" 3 flurry sandwarriors spikedarmor swordsmanship toughness)
  file(WRITE ${file}
       "local obj1 = {\n\t[\"achievements\"] = {\n\t};\n\t[\"bag\"] = {\n\t};\n"
       "\t[\"difficulty\"] = 2;\n\t[\"gems\"] = 0;\n"
       "\t[\"heroes\"] = {\n\t\t[\"selected\"] = \"hero_alric\";\n\t\t[\"status\"] = {\n"
       "\t\t\t[\"hero_alric\"] = {\n\t\t\t\t[\"skills\"] = {\n${skills}\t\t\t\t};\n"
       "\t\t\t\t[\"xp\"] = ${xp};\n\t\t\t};\n\t\t};\n\t};\n"
       "\t[\"levels\"] = {\n${levels}\t};\n\t[\"seen\"] = {\n\t};\n"
       "\t[\"upgrades\"] = {\n${upgrades}\t};\n}\nreturn obj1\n")
endfunction()

# The slot's "[NAME] = level;" lines at INDENT for each NAME after TOP, each level from a
# NAME=level entry of the caller's `given_args` (0 when none gives it; TOP the highest level).
function(given_levels out indent top)
  set(text "")
  foreach(name IN LISTS ARGN)
    set(level 0)
    foreach(given IN LISTS given_args)
      if(given MATCHES "^${name}=([0-${top}])$")
        set(level ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(APPEND text "${indent}[\"${name}\"] = ${level};\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Window pixels of the map's points at W x H (the map's 320-unit height, the width clamped to
# 2.165 times it and centred): `map_px(out x y)` of a point of the map's window, `room_px(out x
# y)` of a point of a 480-unit room centred on it, `panel_px(out x y)` of a point of a 592-unit
# panel centred on it (the challenges), `fitted_px` below, `bar_px(out dx dy)` of a point of the
# bottom right bar, DX left of its right edge and DY up from its bottom, inside the safe frame.
function(map_geometry w h)
  math(EXPR aspect_milli "${w} * 1000 / ${h}")
  if(aspect_milli GREATER 2165)
    math(EXPR sw "320 * 2165 / 1000")
  else()
    math(EXPR sw "${w} * 320 / ${h}")
  endif()
  math(EXPR origin_milli "(${w} * 1000 - ${sw} * ${h} * 1000 / 320) / 2")
  set(sfr 0)
  set(sfb 0)
  if(NOT aspect_milli LESS 2053)
    set(sfr 14)
    set(sfb 10)
  endif()
  set(MAP_W ${w} PARENT_SCOPE)
  set(MAP_H ${h} PARENT_SCOPE)
  set(MAP_SW ${sw} PARENT_SCOPE)
  set(MAP_ORIGIN_MILLI ${origin_milli} PARENT_SCOPE)
  set(MAP_SFR ${sfr} PARENT_SCOPE)
  set(MAP_SFB ${sfb} PARENT_SCOPE)
endfunction()
function(map_px out x y)
  math(EXPR px "(${MAP_ORIGIN_MILLI} + ${x} * ${MAP_H} * 1000 / 320) / 1000")
  math(EXPR py "${y} * ${MAP_H} / 320")
  set(${out} "${px},${py}" PARENT_SCOPE)
endfunction()
function(room_px out x y)
  math(EXPR mx "${MAP_SW} / 2 - 240 + ${x}")
  map_px(p ${mx} ${y})
  set(${out} "${p}" PARENT_SCOPE)
endfunction()
function(panel_px out x y)
  math(EXPR mx "${MAP_SW} / 2 - 296 + ${x}")
  map_px(p ${mx} ${y})
  set(${out} "${p}" PARENT_SCOPE)
endfunction()
# A point of a 592-unit room that shrinks to fit a narrower screen (the hero room, the
# encyclopedia): scaled by sw / 592 about the screen's middle.
function(fitted_px out x y)
  set(k_milli 1000)
  if(MAP_SW LESS 592)
    math(EXPR k_milli "${MAP_SW} * 1000 / 592")
  endif()
  math(EXPR mx "${MAP_SW} / 2 + (${x} - 296) * ${k_milli} / 1000")
  math(EXPR my "(320 * 1000 - 320 * ${k_milli}) / 2000 + ${y} * ${k_milli} / 1000")
  map_px(p ${mx} ${my})
  set(${out} "${p}" PARENT_SCOPE)
endfunction()
function(bar_px out dx dy)
  math(EXPR mx "${MAP_SW} - ${MAP_SFR} - ${dx}")
  math(EXPR my "320 - ${MAP_SFB} - ${dy}")
  map_px(p ${mx} ${my})
  set(${out} "${p}" PARENT_SCOPE)
endfunction()
