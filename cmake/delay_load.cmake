# qv4_delay_load(TARGET dll...): TARGET loads each system DLL at its first
# call instead of at start. The delay-import libraries are made from the
# toolchain's import libraries with dlltool. Every library of ours that
# TARGET links and that calls those DLLs goes through qv4_call_through_stubs.
find_program(QV4_PYTHON3 python3 REQUIRED)
string(REGEX REPLACE "g\\+\\+(-posix)?$" "" qv4_tool_prefix "${CMAKE_CXX_COMPILER}")
find_program(QV4_NM NAMES ${qv4_tool_prefix}nm REQUIRED)
find_program(QV4_DLLTOOL NAMES ${qv4_tool_prefix}dlltool REQUIRED)

function(qv4_delay_load target)
  foreach(dll ${ARGN})
    set(out ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a)
    if(NOT TARGET qv4_delay_${dll})
      find_library(QV4_IMPLIB_${dll} NAMES ${dll} REQUIRED)
      set(def ${CMAKE_BINARY_DIR}/delayload/${dll}.def)
      set(kill_at "")
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(kill_at --kill-at)  # stdcall: the DLL's names carry no @N
      endif()
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delayload
        COMMAND ${QV4_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/delay_def.py ${QV4_NM}
          ${QV4_IMPLIB_${dll}} ${dll}.dll ${def}
        COMMAND ${QV4_DLLTOOL} ${kill_at} --input-def ${def} --output-delaylib ${out}
          --dllname ${dll}.dll
        DEPENDS ${CMAKE_SOURCE_DIR}/cmake/delay_def.py
        VERBATIM)
      add_custom_target(qv4_delay_${dll} DEPENDS ${out})
    endif()
    add_dependencies(${target} qv4_delay_${dll})
    # A direct library of the target comes ahead of the plain import
    # libraries its dependencies bring, so it takes their calls.
    target_link_libraries(${target} PRIVATE ${out})
  endforeach()
endfunction()

# qv4_call_through_stubs(TARGET...): TARGET calls user32, gdi32 and comctl32
# through the import libraries' stubs instead of straight through their
# slots (the headers' dllimport). A 32-bit GNU link keeps a delay-loaded
# routine's loading stub only when something calls the stub: a routine
# reached through its slot alone is left with an empty slot, and its first
# call jumps to address 0. Linked normally, a stub costs one jump.
function(qv4_call_through_stubs)
  foreach(target ${ARGN})
    target_compile_definitions(${target} PRIVATE _USER32_ _GDI32_ _COMCTL32_)
  endforeach()
endfunction()
