# A CPU emulator (Unicorn) that runs the shipped 32-bit files natively, for
# refusals Wine cannot make: the native flavour only. The files are the
# win32 build tree's, which this build brings up to date first (the mingw
# compilers come with scripts/setup). qv4_emulated_test() registers a test
# on the emulated machine; QV4_EMULATED_TESTS (set for tests/) says whether
# there is one.
set(QV4_EMULATED_TESTS OFF PARENT_SCOPE)
if(NOT QV4_FLAVOUR STREQUAL native OR QV4_FUZZ)
  return()
endif()
set(QV4_EMULATED_TESTS ON PARENT_SCOPE)
find_path(QV4_UNICORN_INCLUDE unicorn/unicorn.h REQUIRED)
find_library(QV4_UNICORN_LIBRARY unicorn REQUIRED)
set(QV4_SHIPPED_PATCH_DLL ${CMAKE_SOURCE_DIR}/build/win32/patch/qv4_patch.dll
  CACHE FILEPATH "The 32-bit qv4_patch.dll the emulated test runs")
set(QV4_SHIPPED_LAUNCHER ${CMAKE_SOURCE_DIR}/build/win32/launcher/QV4Launcher.exe
  CACHE FILEPATH "The 32-bit QV4Launcher.exe the emulated test runs")

if(QV4_SHIPPED_PATCH_DLL STREQUAL "${CMAKE_SOURCE_DIR}/build/win32/patch/qv4_patch.dll")
  add_custom_target(patch_shipped_dll ALL
    COMMAND ${CMAKE_COMMAND} --preset win32
    COMMAND ${CMAKE_COMMAND} --build --preset win32 --target qv4_patch QV4Launcher
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    BYPRODUCTS ${QV4_SHIPPED_PATCH_DLL} ${QV4_SHIPPED_LAUNCHER}
    COMMENT "Building the shipped 32-bit qv4_patch.dll and QV4Launcher.exe (win32 preset)"
    VERBATIM)
endif()

add_library(qv4_test_emulator STATIC EXCLUDE_FROM_ALL machine.cpp machine.h)
target_include_directories(qv4_test_emulator PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${QV4_UNICORN_INCLUDE}
  ${CMAKE_SOURCE_DIR}/common)
target_link_libraries(qv4_test_emulator PUBLIC ${QV4_UNICORN_LIBRARY})

# qv4_emulated_test(NAME FILE_DEFINE FILE SOURCES... LABELS...): a test on
# the emulated machine, told where its shipped 32-bit file lies.
function(qv4_emulated_test name define file)
  cmake_parse_arguments(E "" "" "SOURCES;LABELS" ${ARGN})
  qv4_add_test(${name} SOURCES ${E_SOURCES} LIBS qv4_test_emulator LABELS ${E_LABELS} emulated)
  target_compile_definitions(${name} PRIVATE ${define}="${file}")
  if(TARGET patch_shipped_dll)
    add_dependencies(${name} patch_shipped_dll)
  endif()
endfunction()
