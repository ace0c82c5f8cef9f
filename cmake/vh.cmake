# vh_library(name [DIRS d...] [GLOBS g...] [EXCLUDE g...] DEPS t... [PCH level])
# One static library from the .cpp files of the given folders (and their subfolders) and globs;
# PCH: its precompiled headers (vh_precompile below).
function(vh_library name)
  cmake_parse_arguments(A "" "PCH" "DIRS;GLOBS;EXCLUDE;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(g ${A_GLOBS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${g})
    list(APPEND srcs ${s})
  endforeach()
  foreach(e ${A_EXCLUDE})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${e})
    if(s)
      list(REMOVE_ITEM srcs ${s})
    endif()
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_compile_definitions(${name} PUBLIC VH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             VH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(VH_DEVELOPMENT)
    target_compile_definitions(${name} PUBLIC VH_DEVELOPMENT=1)
  endif()
  if(A_PCH)
    vh_precompile(${name} ${A_PCH})
  endif()
endfunction()

# vh_test_code(target): the target is test code, built with VH_TEST_FLAGS (see the top level).
function(vh_test_code target)
  separate_arguments(flags UNIX_COMMAND "${VH_TEST_FLAGS}")
  if(flags)
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# vh_test(name DIRS d... DEPS t... [SHARDS n] [VIEWS] [PCH level]): one GoogleTest program from
# tests/<dirs>/**/*_test.cpp. With SHARDS, n CTests (name_shard1 .. name_shardN) each run one
# n-th of its cases (GoogleTest's own sharding), side by side under ctest -j. With VIEWS (a
# program linking the game's widgets), its main enters the list of view classes before the
# first test, as the game does at start-up.
function(vh_test name)
  cmake_parse_arguments(A "VIEWS" "SHARDS;PCH" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${d}/*_test.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  # The program's own main: the shared one, told what the program's libraries start with (only
  # this file differs between programs, so the test files compile alike in every program).
  if(A_VIEWS)
    set(views 1)
  else()
    set(views 0)
  endif()
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT
       "#define VH_TEST_VIEW_CLASSES ${views}\n#include \"tests/support/main.cpp\"\n")
  add_executable(${name} ${srcs} ${main})
  # Compiled VH_TEST_UNITY test files at a time, in one source: the headers, and the templates
  # every file instantiates (GoogleTest's, the game's), are compiled once for the batch where
  # they were compiled once a file. The files of a batch share its anonymous namespace, so a
  # helper that two files need lives in a support header, not in both.
  if(VH_TEST_UNITY GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VH_TEST_UNITY})
    set_source_files_properties(${main} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  vh_test_code(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} vh_test_support GTest::gtest GTest::gmock)
  if(A_PCH)
    vh_precompile(${name} ${A_PCH} TEST)
  endif()
  set(env "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;VH_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
    return()
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${name}_shard${n} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_shard${n} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT 600)
  endforeach()
endfunction()

# vh_precompile(target LEVEL): precompiled headers of a library or test program, the headers most
# of its files include anyway (the standard library, the core's log and value types, and at the
# higher levels the entity and component headers), parsed once per target instead of once per
# file. LEVEL: core (everything includes the core), all (the shared game code), game (the
# components and the entity database, which nearly every script and template file of the game
# includes); TEST adds GoogleTest and the test helpers. Only the larger targets take one: for a
# target of a few files the header is dearer than what it saves. -DVH_PCH=OFF builds without.
set(vh_pch_core <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <deque> <functional> <map> <memory> <optional> <set> <stdexcept> <string> <string_view>
    <tuple> <type_traits> <unordered_map> <unordered_set> <utility> <variant> <vector>
    lib/zcore/value.h lib/zcore/log.h)
set(vh_pch_all ${vh_pch_core} globals.h constants.h lib/zcore/co.h lib/zcore/vector.h
    lib/zcore/stamped_string.h all/components/fwd.h all/components/reflect.h
    all/components/script_fn.h all/components/kind.h all/components/box.h
    all/components/types.h all/components/component_set.h all/entity.h all/challenges.h
    all/screen_names.h all/battle_outcome.h)
set(vh_pch_game ${vh_pch_all} all/components/all.h all/entity_db.h all/store.h
    lib/zframe/simulation.h)
set(vh_pch_test <gtest/gtest.h> tests/support/expected_errors.h)
function(vh_precompile target level)
  cmake_parse_arguments(A "TEST" "" "" ${ARGN})
  if(NOT VH_PCH)
    return()
  endif()
  set(headers ${vh_pch_${level}})
  if(A_TEST)
    list(APPEND headers ${vh_pch_test})
  endif()
  set(list)
  foreach(h ${headers})
    if(h MATCHES "^<")
      list(APPEND list "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    else()
      list(APPEND list "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/${h}>")
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${list})
endfunction()

# vh_test_costs(): called at the end of a folder's list, gives each of its CTests a rough cost
# (seconds of a development-build run) from the table below, the first pattern that matches. On a
# machine with no record of earlier runs (a fresh clone, CI) CTest starts the tests in that order,
# the longest first, so no long game run is left running alone at the end of the suite; once it
# has run the suite, CTest orders by its own measurements. A long test added later belongs in the
# table with its time.
set(vh_test_costs
  "^game_headless_editor_taps_97$" 200
  "^game_headless_(upgrades|challenge)_loop$" 170
  "^game_headless_map_loop$" 150
  "^game_headless_(endless_level83|boss_fight_.*|endless_map_level8[12])$" 60
  "^game_headless_shop_16x9$" 85
  "^game_headless_(shop_19x9|link_secrets|hostile_server|predators_one_slot)$" 52
  "^game_headless_(challenges_2165|challenges_3x2|menu_panels_19x9|store_kills)$" 45
  "^game_headless_(underground_level88|sea_halloween_level87|menu_panels_16x9)$" 41
  "^game_headless_(final_level86_king|advanced_towers|menu_online_.*|challenges_16x9)$" 36
  "^vh2_tests_shard" 35
  "^game_headless_" 20
  "^all_tests_shard" 22
  "^battle_runner_(notification_pages|tower_menu|hud_battle)$" 20
  "^playthrough_" 9
  "^app_tests$" 8
  "^battle_runner_" 3)
function(vh_test_costs)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set(rows ${vh_test_costs})
    while(rows)
      list(POP_FRONT rows pattern cost)
      if(t MATCHES "${pattern}")
        set_tests_properties(${t} PROPERTIES COST ${cost})
        break()
      endif()
    endwhile()
  endforeach()
endfunction()
