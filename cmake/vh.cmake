# vh_library(name [DIRS d...] [GLOBS g...] [EXCLUDE g...] DEPS t...)
# One static library from the .cpp files of the given folders (and their subfolders) and globs.
function(vh_library name)
  cmake_parse_arguments(A "" "" "DIRS;GLOBS;EXCLUDE;DEPS" ${ARGN})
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
endfunction()

# The family's scripts and screens register themselves from static initialisers, so the
# library holding them is linked whole (the game itself is installed explicitly).
# vh_whole_archive(target lib...): each library in an option group of its own, since CMake
# merges repeated identical link options (a second --whole-archive would vanish).
function(vh_whole_archive target)
  foreach(lib ${ARGN})
    target_link_options(${target} PRIVATE
      "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
  endforeach()
endfunction()

# vh_test(name DIRS d... DEPS t...): one GoogleTest program from tests/<dirs>/**/*_test.cpp.
function(vh_test name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${d}/*_test.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} vh_test_support GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;VH_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    TIMEOUT 600)
endfunction()
