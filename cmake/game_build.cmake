# The game's build as the stand-in games (tests and benchmarks) are linked
# and stamped: read from its one home, common/game_build.h, and the game's
# own size from common/window_settings.h.
file(READ ${CMAKE_SOURCE_DIR}/common/game_build.h qv4_game_build_h)
file(READ ${CMAKE_SOURCE_DIR}/common/window_settings.h qv4_window_settings_h)
function(qv4_read_constant out text name)
  if(NOT text MATCHES "constexpr [a-z0-9_]+ ${name} = (0x[0-9A-Fa-f]+|[0-9]+);")
    message(FATAL_ERROR "${name} is not where the build reads it")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
qv4_read_constant(QV4_GAME_IMAGE_BASE "${qv4_game_build_h}" kImageBase)
qv4_read_constant(QV4_GAME_WINDOW_PROC "${qv4_game_build_h}" kHostWindowProc)
qv4_read_constant(QV4_GAME_WIDTH "${qv4_window_settings_h}" kGameWidth)
qv4_read_constant(QV4_GAME_HEIGHT "${qv4_window_settings_h}" kGameHeight)
# The six sites, in the table's order, each as ADDRESS:VALUE.
string(REGEX MATCHALL "\\{(0x[0-9A-Fa-f]+), 4, PatchValue::([A-Za-z]+)\\}" qv4_sites "${qv4_game_build_h}")
set(QV4_GAME_SITES "")
foreach(site ${qv4_sites})
  string(REGEX REPLACE "\\{(0x[0-9A-Fa-f]+), 4, PatchValue::([A-Za-z]+)\\}" "\\1:\\2" site "${site}")
  list(APPEND QV4_GAME_SITES ${site})
endforeach()
list(LENGTH QV4_GAME_SITES sites)
if(NOT sites EQUAL 6)
  message(FATAL_ERROR "common/game_build.h: ${sites} sites read, not 6")
endif()

# qv4_at_game_base(TARGET [WINDOW_PROC]): links TARGET at the game's image
# base, never moved; with WINDOW_PROC, stamps into its file what the game
# keeps in the six sites before it is patched, WINDOW_PROC where the build
# keeps its window procedure's address.
function(qv4_at_game_base target)
  target_link_options(${target} PRIVATE -Wl,--image-base,${QV4_GAME_IMAGE_BASE} -Wl,--disable-dynamicbase)
  if(QV4_FLAVOUR STREQUAL win64)
    target_link_options(${target} PRIVATE -Wl,--disable-high-entropy-va)
  endif()
  if(ARGC GREATER 1)
    find_program(QV4_PYTHON3 python3 REQUIRED)
    string(REPLACE ";" "," sites "${QV4_GAME_SITES}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${QV4_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/stamp_sites.py $<TARGET_FILE:${target}>
        --base ${QV4_GAME_IMAGE_BASE} --sites ${sites} --size ${QV4_GAME_WIDTH}x${QV4_GAME_HEIGHT}
        --window-proc ${ARGV1})
  endif()
endfunction()
