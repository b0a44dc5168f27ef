# Test helpers shared by every folder under tests/.

# GoogleTest from Debian's googletest source package, built with our flags.
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(GTEST_ROOT_DIR /usr/src/googletest)
elseif(DEFINED PARLANTA_GOOGLETEST_DIR)
  set(GTEST_ROOT_DIR ${PARLANTA_GOOGLETEST_DIR})
else()
  message(FATAL_ERROR "GoogleTest sources not found: install Debian's googletest or pass -DPARLANTA_GOOGLETEST_DIR=...")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_ROOT_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# GoogleTest's header, compiled once for every test program of the tree (it
# was most of each test's compile time); the tests use GoogleTest alone, not
# GoogleMock.
add_library(parlanta_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp)
target_link_libraries(parlanta_test_pch PRIVATE GTest::gtest)
target_precompile_headers(parlanta_test_pch PRIVATE <gtest/gtest.h>)

set(PARLANTA_NATIVE OFF)
if(NOT WIN32)
  set(PARLANTA_NATIVE ON)
endif()

# parlanta_add_unit_test(<name> SOURCES ... [LIBS ...] [WIN32_ONLY] [NATIVE_ONLY] [LABELS ...])
# Builds a GoogleTest program and registers it with CTest. In a cross build
# CTest runs it under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
function(parlanta_add_unit_test name)
  cmake_parse_arguments(T "WIN32_ONLY;NATIVE_ONLY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_WIN32_ONLY AND NOT WIN32)
    return()
  endif()
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM parlanta_test_pch)
  if(WIN32)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/program_manifest.rc)
    target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/app)
  endif()
  if(WIN32)
    set(kind wine)
  else()
    set(kind native)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "unit;${kind};${T_LABELS}" TIMEOUT 600)
endfunction()

# parlanta_test_desktop_alone(<test> ...)
# The tests need a test desktop that no other test uses meanwhile: they show
# windows in front, take the keys, hold hotkeys, look for other programs'
# windows, play or record sound. test.sh starts desktops for them beside the
# shared one, and CTest gives each such test one of its own (the resource
# "desktops"); run without those, they wait until the one desktop is free
# (tools/test-desktop.sh, which every Windows test goes through).
#
# The resource is asked for once for all trees, in the CTest file over them
# (tools/build.sh reads each tree's desktop-tests.txt): CTest gives a property
# to every test of that name in every tree read so far, and resource groups
# set in two trees would add up to two desktops for one test.
function(parlanta_test_desktop_alone)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "PARLANTA_DESKTOP_ALONE=1")
  set_property(GLOBAL APPEND PROPERTY PARLANTA_DESKTOP_TESTS ${ARGN})
  get_property(tests GLOBAL PROPERTY PARLANTA_DESKTOP_TESTS)
  list(JOIN tests "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/desktop-tests.txt "${lines}\n")
endfunction()

# parlanta_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <dir> ... RUNS n)
# Native clang builds with ASan only: a libFuzzer target, and a fuzz run over
# its committed corpus (one folder or more: a test's data folder can seed it
# too, so that no file is committed twice) as a test. The test runs the same
# inputs every time (a fixed seed, a fixed number of runs, nothing kept from
# an earlier run): on the same code it gives the same answer. New inputs are
# hunted with random seeds by tools/fuzz_hunt.sh (PARLANTA_FUZZ_OPTIONS
# replaces the seed and the runs).
function(parlanta_add_fuzzer name)
  cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT PARLANTA_SANITIZER STREQUAL "address")
    return()
  endif()
  if(NOT F_RUNS)
    message(FATAL_ERROR "parlanta_add_fuzzer(${name}): RUNS is required")
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # New inputs go to a scratch folder so the committed corpus stays as it is.
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}-found)
  set(corpus)
  foreach(dir ${F_CORPUS})
    string(APPEND corpus " '${dir}'")
  endforeach()
  # At the lowest priority: a fuzz run takes all the processor it gets, and an
  # end-to-end test beside it (its recordings, its key timing) needs its share
  # at once.
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   nice -n 19 sh -c "rm -rf '${scratch}' && mkdir -p '${scratch}' && exec '$<TARGET_FILE:${name}>' \${PARLANTA_FUZZ_OPTIONS:--seed=1 -runs=${F_RUNS}} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${scratch}'${corpus}")
  set_tests_properties(${name} PROPERTIES LABELS "fuzz;native" TIMEOUT 300)
endfunction()
