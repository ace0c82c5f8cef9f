# The credits as the player meets them, at the window size of VH_DEVICE_SCREEN:
# - normal: the parchment scrolling (two shots 8 s apart must differ), the back button, and
#   escape leading to the save slots;
# - ending (-custom ending): black, the light text fading in, the skip label after 5 s.
# Each shot is checked with vh_image_check; no ERROR line but the headless script's banner.
#   cmake -DRUN=run.sh -DBUILD=DIR -DSHOTS=DIR -DIMAGE_CHECK=vh_image_check -P this file
set(problems "")
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})

include(${CMAKE_CURRENT_LIST_DIR}/run_game.cmake)

run_game(normal "credits shown.*screenshot [^\n]*normal_1.png.*screenshot [^\n]*normal_2.png.*slots shown"
         --dt 0.0333333
         --after credits --shot 20:${SHOTS}/normal_1.png --shot 260:${SHOTS}/normal_2.png
         --key 270:escape --frames 520 --after slots -- -screen credits -log_level 3)
run_game(ending "credits shown.*screenshot [^\n]*ending_1.png.*screenshot [^\n]*ending_2.png"
         --dt 0.0333333
         --after credits --shot 60:${SHOTS}/ending_1.png --shot 200:${SHOTS}/ending_2.png
         --frames 420 -- -screen credits -custom ending -log_level 3)
# Parchment, black text and the back button's wood; later, other names in the same place.
check_image(normal_1.png --colour faeece:0.5 --colour 000000:0.005 --colour 4a3224:0.003)
check_image(normal_2.png --colour faeece:0.5 --colour 000000:0.005)
file(SHA256 ${SHOTS}/normal_1.png a)
file(SHA256 ${SHOTS}/normal_2.png b)
if(a STREQUAL b)
  list(APPEND problems "the credits did not scroll between the two shots")
endif()
# Black with the light headings; the skip label only after 5 s.
check_image(ending_1.png --dark --colour 000000:0.9 --colour fffdd2:0.001)
check_image(ending_2.png --dark --colour 000000:0.9 --colour fffdd2:0.001 --colour 9e7757:0.001)
execute_process(COMMAND ${IMAGE_CHECK} ${SHOTS}/ending_1.png --dark --colour 9e7757:0.001
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc EQUAL 0)
  list(APPEND problems "ending_1.png: the skip label shows before 5 s")
endif()

if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
