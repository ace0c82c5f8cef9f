# The language chooser of the main menu, on the player's road: on an English device, with a
# consented save, the game binary's menu is tapped through options, the language button, a
# language and "done". Declining the question keeps English; confirming it reloads the menu in
# the picked locale FIRST, and from that menu the chooser switches to SECOND in the same run,
# without a restart. After each switch the console's "locale" answers the new locale and the
# menu's start text is the locale table's. The settings record keeps SECOND, and a second start
# of the game on the same folder, still on an English device, opens in SECOND. No error line.
# Screenshots of the question and of both reloaded menus in SHOTS.
#   cmake -DRUN=tools/headless/run.sh -DBUILD=DIR -DSHOTS=DIR -DSTRINGS=vh2-phone/strings
#         -DFIRST=ja -DSECOND=ru -P this file
include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
set(problems "")
file(REMOVE_RECURSE "${SHOTS}")
file(MAKE_DIRECTORY "${SHOTS}/save")
write_consented_global(${SHOTS}/save/global.tbl 1700000000)

# The window of a 16:9 phone without a safe area; its layout is 320 units high.
set(W 1136)
set(H 640)
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_PROP_SAFE_AREA} "")
# Window pixels of a point given in tenths of units from the layout's centre line (dx) and its
# top (y).
function(px out dx dy)
  math(EXPR x "${W} / 2 + ${dx} * ${H} / 3200")
  math(EXPR y "${dy} * ${H} / 3200")
  set(${out} "${x},${y}" PARENT_SCOPE)
endfunction()
# The options button in the menu's top left corner, 40 units in from the layout's left edge.
math(EXPR options_dx "40 * 10 - ${W} * 3200 / ${H} / 2")
px(options ${options_dx} 300)
px(language 1125 1060)
px(done -10 2930)
px(no -600 2040)
px(yes 600 2040)
px(centre 0 1600)
# A language's entry in the chooser: two columns, in the order of the supported locales.
set(order de en es fr ja ko pt ru zh-Hans zh-Hant)
function(entry out locale)
  list(FIND order ${locale} i)
  if(i LESS 0)
    message(FATAL_ERROR "no chooser entry for the locale ${locale}")
  endif()
  math(EXPR column "${i} % 2")
  math(EXPR row "${i} / 2")
  math(EXPR dx "${column} * 1800 - 890")
  math(EXPR dy "790 + ${row} * 400")
  px(p ${dx} ${dy})
  set(${out} ${p} PARENT_SCOPE)
endfunction()
entry(first_entry ${FIRST})
entry(second_entry ${SECOND})

# The start button's text in a locale's table, as the menu shows it.
function(start_text out locale)
  file(READ "${STRINGS}/${locale}.tbl" table)
  if(NOT table MATCHES "\n  MENU_START = \"([^\"\n]*)\"")
    message(FATAL_ERROR "no MENU_START in ${STRINGS}/${locale}.tbl")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
start_text(first_start ${FIRST})
start_text(second_start ${SECOND})

unset(ENV{LC_ALL})
unset(ENV{LC_MESSAGES})
set(ENV{LANG} "en_US.UTF-8")
run_game(chooser
         "console locale: en\n.*switching the locale to ${FIRST}\n.*slots shown.*console locale: ${FIRST}\n.*switching the locale to ${SECOND}\n.*slots shown.*console locale: ${SECOND}\n"
         --save ${SHOTS}/save --frames 1500 --after splash --tap 10:${centre}
         --after slots --tap 30:${options} --tap 60:${language} --tap 80:${second_entry}
         --tap 95:${done} --shot 100:${SHOTS}/question.png --tap 105:${no}
         --console 120:locale --tap 130:${language} --tap 150:${first_entry} --tap 165:${done}
         --tap 175:${yes}
         --after slots --console 30:locale --console "31:tr MENU_START"
         --shot 40:${SHOTS}/menu_${FIRST}.png --tap 45:${options} --tap 75:${language}
         --tap 95:${second_entry} --tap 110:${done} --tap 120:${yes}
         --after slots --console 30:locale --console "31:tr MENU_START"
         --shot 40:${SHOTS}/menu_${SECOND}.png --end 45 -- -log_level 3)
set(log "${RUN_GAME_LOG}")
# Declined, the question changes nothing: the first switch is to FIRST.
string(REGEX MATCH "switching the locale to [^\n]*" switched "${log}")
if(NOT switched STREQUAL "switching the locale to ${FIRST}")
  list(APPEND problems "the first switch after a declined question: '${switched}'")
endif()
string(REGEX MATCHALL "console tr MENU_START: [^\n]*" starts "${log}")
set(want "console tr MENU_START: ${first_start}" "console tr MENU_START: ${second_start}")
if(NOT starts STREQUAL want)
  list(APPEND problems "the reloaded menus' start texts: '${starts}', not '${want}'")
endif()
foreach(shot question menu_${FIRST} menu_${SECOND})
  if(NOT EXISTS ${SHOTS}/${shot}.png)
    list(APPEND problems "no screenshot ${shot}.png")
  endif()
endforeach()
set(settings "")
if(EXISTS "${SHOTS}/save/settings.tbl")
  file(READ "${SHOTS}/save/settings.tbl" settings)
endif()
if(NOT settings MATCHES "\\[\"locale\"\\] *= *\"${SECOND}\"")
  list(APPEND problems "the settings record does not keep the locale ${SECOND}: '${settings}'")
endif()

# A second start on an English device keeps the choice.
run_game(restart "console locale: ${SECOND}\n"
         --save ${SHOTS}/save --frames 12 --console 8:locale --console "9:tr MENU_START"
         -- -log_level 3)
string(FIND "${RUN_GAME_LOG}" "console tr MENU_START: ${second_start}\n" at)
if(at LESS 0)
  list(APPEND problems "the second start's menu is not in ${SECOND}")
endif()

if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "language chooser ${FIRST} then ${SECOND}:\n  ${text}")
endif()
