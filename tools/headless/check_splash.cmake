# The splash as the player meets it, in two runs of the game binary:
# - a first launch (a fresh save folder): a tap during the entry changes nothing; the logo's
#   entry, its shine and its fade are shot, and the next screen comes only after the fade;
# - a later launch (a global record with first_launch_time): a tap fades to black at once and
#   the next screen follows the fade (shot halfway through it), long before the logo's end.
# Each shot is checked with vh_image_check; no ERROR line but the headless script's banner.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS}/later_save)
# The director's switch to the next screen (its groups queued) is the splash's end: a fresh
# save has no consent yet, so the consent screen comes first (a save with consent: the main
# menu); each shows once its atlases are in.
set(next "queued music_screen_(consent|slots)")

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)
# A later launch: the player has seen the menu and given consent.
write_consented_global(${SHOTS}/later_save/global.tbl 1700000000)

# A run from the splash's arrival; the last phase waits for the screen after it (`last`: the
# consent form on a fresh save, else the main menu), so its arrival is logged, and the run ends
# `end` frames after it. The log level is set, so the release build (errors only) shows the
# same lines.
macro(splash_run name expect last end)
  run_game(${name} "${expect}" --dt 0.0333333 --after splash ${ARGN} --after ${last}
           --end ${end} -- -log_level 3)
endmacro()

splash_run(first_launch "screenshot [^\n]*fade.png.*${next}.*consent shown" consent 2
           --frames 700 --tap 12:720,360 --shot 8:${SHOTS}/entry.png --shot 22:${SHOTS}/shine.png
           --shot 70:${SHOTS}/fade.png)
# The next screen comes between the shot in the fade and one at 2 s, long before 3.1 s.
splash_run(later_launch "screenshot [^\n]*skip.png.*${next}.*screenshot [^\n]*late.png" slots 40
           --save ${SHOTS}/later_save --frames 500 --tap 20:720,360 --shot 24:${SHOTS}/skip.png
           --shot 60:${SHOTS}/late.png)
# The emblem's rim in full colour while the logo shows; the shine's light in its frames.
check_image(entry.png --colour b0783c:0.02)
check_image(shine.png --colour b0783c:0.02)
check_image(fade.png)
check_image(skip.png)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the splash:\n  ${text}")
endif()
