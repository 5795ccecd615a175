# Adds every subfolder of the current one that has a CMakeLists.txt, but
# those named (added already).
function(qv4_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${entries})
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt AND NOT name IN_LIST ARGN)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# GoogleTest: Debian's build natively; built from its sources for mingw.
# The win32 flavour's own tests are static checks of the shipped binaries;
# QV4_WIN32_RUNTIME_TESTS (scripts/test turns it on) also builds the tests
# that run those binaries under 32-bit Wine, as the win64 flavour's run
# under wine64.
option(QV4_WIN32_RUNTIME_TESTS "win32 flavour: also build and register the tests run under Wine" OFF)
# How the win32 runtime tests run: "i386" (32-bit Wine, 32-bit prefix) or
# "qemu" (a 64-bit prefix whose 32-bit programs qemu-user runs). Through
# qemu no process can read or write another's memory; the tests that need
# it carry the label "no_qemu" and are left to the other lanes.
# scripts/test passes the lane; a tree configured by hand asks scripts/lane.sh,
# the one place that knows it, rather than assume this kernel runs 32-bit code.
if(QV4_FLAVOUR STREQUAL win32 AND QV4_WIN32_RUNTIME_TESTS AND NOT QV4_WIN32_LANE)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/lane.sh
                  OUTPUT_VARIABLE probed OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT probed MATCHES "^(i386|qemu)$")
    message(FATAL_ERROR "scripts/lane.sh could not tell the 32-bit lane: '${probed}'")
  endif()
  set(QV4_WIN32_LANE ${probed} CACHE STRING "win32 runtime tests: i386 or qemu")
endif()
set(QV4_WIN32_LANE "" CACHE STRING "win32 runtime tests: i386 or qemu")
set_property(CACHE QV4_WIN32_LANE PROPERTY STRINGS i386 qemu)
# QV4_WINE_TESTS: this flavour's tests run under Wine, labelled QV4_WINE_LABEL.
set(QV4_WINE_TESTS OFF)
if(QV4_FLAVOUR STREQUAL win64)
  set(QV4_WINE_TESTS ON)
  set(QV4_WINE_LABEL wine)
elseif(QV4_FLAVOUR STREQUAL win32 AND QV4_WIN32_RUNTIME_TESTS)
  set(QV4_WINE_TESTS ON)
  set(QV4_WINE_LABEL wine32)
endif()
if(QV4_FLAVOUR STREQUAL win32 AND NOT QV4_WIN32_RUNTIME_TESTS)
  function(qv4_add_test name)
  endfunction()
  return()
elseif(WIN32)
  if(QV4_FLAVOUR STREQUAL win32)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run)
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_library(qv4_gtest INTERFACE)
  target_link_libraries(qv4_gtest INTERFACE gtest gmock)
  add_library(qv4_gtest_main INTERFACE)
  target_link_libraries(qv4_gtest_main INTERFACE gtest_main gmock)
else()
  find_package(GTest REQUIRED)
  add_library(qv4_gtest INTERFACE)
  target_link_libraries(qv4_gtest INTERFACE GTest::gtest GTest::gmock)
  add_library(qv4_gtest_main INTERFACE)
  target_link_libraries(qv4_gtest_main INTERFACE GTest::gtest_main GTest::gmock)
endif()

# What every test under Wine gets: its lane (scripts/lane.sh turns it into
# the Wine set-up), a throwaway prefix in this build tree, and Wine's heap
# checks, which fill freed blocks for the heap check after each test.
if(QV4_FLAVOUR STREQUAL win32)
  set(QV4_WINE_ENV "QV4_LANE=${QV4_WIN32_LANE}")
else()
  set(QV4_WINE_ENV "QV4_LANE=wine64")
endif()
list(APPEND QV4_WINE_ENV "QV4_BUILD_TREE=${CMAKE_BINARY_DIR}" "WINEDEBUG=-all,warn+heap")
# A test's own script runs in the lane's environment through this.
set(QV4_LANE_RUN ${CMAKE_SOURCE_DIR}/scripts/lane.sh run)
set(QV4_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run)

# qv4_add_test(NAME SOURCES src... [LIBS lib...] [LABELS l...] [NO_MAIN]
#              [QEMU_FILTER pattern])
# On Windows flavours the test runs under Wine through the crosscompiling
# emulator (scripts/wine-run). QEMU_FILTER: through qemu, only these cases
# (a --gtest_filter), the ones that need no other process's memory.
function(qv4_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "QEMU_FILTER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(WIN32)
    target_link_libraries(${name} PRIVATE qv4_test_heap_check)
  endif()
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE qv4_gtest ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE qv4_gtest_main ${T_LIBS})
  endif()
  if(T_QEMU_FILTER AND QV4_FLAVOUR STREQUAL win32 AND QV4_WIN32_LANE STREQUAL qemu)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=${T_QEMU_FILTER})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(labels ${T_LABELS})
  if(QV4_WINE_TESTS)
    list(APPEND labels ${QV4_WINE_LABEL})
  else()
    list(APPEND labels ${QV4_FLAVOUR})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300)
  if(WIN32)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QV4_WINE_ENV}")
  endif()
endfunction()
