# The main menu's online side and another edition's way in, as the player sees them on one
# screen shape, in runs of the game binary against the desktop's service stand-ins (device
# configurations written here; taps placed from the layout's units; screenshots in SHOTS):
# - signed in, with a slow cloud sync: the corner buttons (achievements), Start during the
#   sync (the cloud progress view), then the slots panel once the sync ends;
# - signed in, a cloud sync that fails: the error view with its code;
# - the fifth session with the phone asking for a rationale: the push rationale;
# - the test edition (-features, -screen_table): its custom splash on a first launch, its
#   simple consent screen, Continue, and the menu signed out with the age-rating button; a
#   second start passes the consent over.
# Each shot is checked with vh_image_check; no ERROR line.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSRC=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -DW=1136
#         -DH=640 [-DSAFE_AREA=88,0,88,42] -P this file
set(problems "")
set(extra_global "")
file(REMOVE_RECURSE ${SHOTS})
if(NOT DEFINED SAFE_AREA)
  set(SAFE_AREA "")
endif()
set(ENV{VH_DEVICE_SCREEN} "${W}x${H}")
set(ENV{VH_PROP_SAFE_AREA} "${SAFE_AREA}")
# The desktop's stand-ins answer after seconds of the game's clock (the cloud sync's "after"),
# counted in frames: the same frame on any machine.

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

# The layout: 320 units high, the width clamped to 2.165 times that.
math(EXPR aspect_milli "${W} * 1000 / ${H}")
if(aspect_milli GREATER 2165)
  set(sw_tenths 6928)
else()
  math(EXPR sw_tenths "${W} * 3200 / ${H}")
endif()
# Window pixels of a point given in tenths of units from the layout's centre line (x) and its
# top (y).
function(px out dx dy)
  math(EXPR scale_milli "${H} * 1000 / 320")
  math(EXPR origin_tenths "(${W} * 10000 / ${scale_milli} - ${sw_tenths}) / 2")
  math(EXPR x "(${sw_tenths} / 2 + ${dx} + ${origin_tenths}) * ${scale_milli} / 10000")
  math(EXPR y "${dy} * ${scale_milli} / 10000")
  set(${out} "${x},${y}" PARENT_SCOPE)
endfunction()
px(start 0 1920)
px(continue 0 2540)

# A run on a fresh save of a consented player who has seen the menu, with a phone of its own.
macro(menu_run name device expect)
  file(MAKE_DIRECTORY ${SHOTS}/${name})
  write_consented_global(${SHOTS}/${name}/global.tbl 1700000000)
  if(extra_global)
    file(READ ${SHOTS}/${name}/global.tbl text)
    string(REPLACE "}\nreturn obj1" "${extra_global}}\nreturn obj1" text "${text}")
    file(WRITE ${SHOTS}/${name}/global.tbl "${text}")
  endif()
  file(WRITE ${SHOTS}/${name}/device.tbl "${device}")
  set(ENV{VH_DEVICE_CONFIG} ${SHOTS}/${name}/device.tbl)
  run_game(${name} "${expect}" --save ${SHOTS}/${name} ${ARGN} -- -log_level 3 ${menu_game_args})
endmacro()

menu_run(cloud
         "return {gps = {status = 1, requests = {createRequestSyncSlots = {status = 0, after = 5}}}}"
         "slots shown.*screenshot [^\n]*menu_signed_in.png.*screenshot [^\n]*cloud_progress.png.*the slots: .*screenshot [^\n]*cloud_slots.png"
         --frames 900 --after slots --shot 30:${SHOTS}/menu_signed_in.png --tap 40:${start}
         --shot 60:${SHOTS}/cloud_progress.png --shot 330:${SHOTS}/cloud_slots.png --end 332)
menu_run(cloud_error
         "return {gps = {status = 1, requests = {createRequestSyncSlots = {status = 7, after = 3}}}}"
         "slots shown.*screenshot [^\n]*cloud_error.png"
         --frames 900 --after slots --tap 40:${start} --shot 130:${SHOTS}/cloud_error.png
         --end 132)
# The fifth session (marketing counts this start as the sixth).
set(extra_global "\t[\"marketing\"] = {\n\t\t[\"session_count\"] = 5;\n\t};\n")
menu_run(rationale
         "return {firebase_m = {values = {should_show_rationale = \"true\"}}}"
         "slots shown.*screenshot [^\n]*rationale.png"
         --frames 900 --after slots --shot 40:${SHOTS}/rationale.png --end 42)
set(extra_global "")
# The publisher SDK as the sign-in ("auth", tests/data/features_publisher.tbl): Start while
# signed out shows the sign-in progress, then the SDK's error text "code|title|content" as the
# error view's title and content. The failed request's two lines (the SDK's and the menu's
# "title:%s content:%s") are the ERROR lines allowed.
set(RUN_GAME_ALLOW "ondal_sdk request error|auth_error_text\\(\\) - title:")
set(menu_game_args -features ${SRC}/tests/data/features_publisher.tbl)
menu_run(auth_error
         "return {ondal_sdk = {requests = {createRequestDoSignIn = {status = 7, after = 2, error = \"a1|Sign-in failed|The publisher's servers are resting.\"}}}}"
         "slots shown.*screenshot [^\n]*auth_progress.png.*screenshot [^\n]*auth_error.png"
         --frames 900 --after slots --tap 40:${start} --shot 60:${SHOTS}/auth_progress.png
         --shot 200:${SHOTS}/auth_error.png --end 202)
unset(RUN_GAME_ALLOW)
unset(menu_game_args)

# The test edition on a first launch: no consent token is needed, the simple consent is.
set(edition -features ${SRC}/tests/data/editions/front_edition_features.tbl
            -screen_table ${SRC}/tests/data/editions/front_edition_screens.tbl)
file(MAKE_DIRECTORY ${SHOTS}/edition)
unset(ENV{VH_DEVICE_CONFIG})
run_game(edition
         "IMAGE FILE: [^\n]*splash_picture.png exists:true.*splash shown.*screenshot [^\n]*splash_custom.png.*consent shown.*screenshot [^\n]*consent_simple.png.*slots shown.*screenshot [^\n]*menu_signed_out.png"
         --save ${SHOTS}/edition --frames 1200 --after splash --shot 30:${SHOTS}/splash_custom.png
         --after consent --shot 20:${SHOTS}/consent_simple.png --tap 30:${continue}
         --after slots --shot 30:${SHOTS}/menu_signed_out.png --end 32 -- ${edition} -log_level 3)
file(READ ${SHOTS}/edition/global.tbl edition_global)
if(NOT edition_global MATCHES "\\[\"simple_privacy_policy_accepted\"\\] = true;")
  list(APPEND problems "edition: the acceptance is not in the global record")
endif()
# The second start: the splash skipped after its fade-in, the consent passed over (the menu
# comes without a tap on Continue).
run_game(edition_again "splash shown.*slots shown"
         --save ${SHOTS}/edition --frames 400 --after splash --tap 20:${start}
         --after slots --end 2 -- ${edition} -log_level 3)

foreach(shot menu_signed_in cloud_progress cloud_slots cloud_error rationale auth_progress
             auth_error splash_custom
             consent_simple menu_signed_out)
  check_image(${shot}.png)
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the menu online at ${W}x${H} ${SAFE_AREA}:\n  ${text}")
endif()
