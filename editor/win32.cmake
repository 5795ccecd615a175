# The program QV4Controls.exe on the Win32 backend (toolkit/).
# Included by editor/CMakeLists.txt in the Windows flavours.
add_executable(QV4Controls WIN32 QV4Controls.cpp res/QV4Controls.rc)
target_link_libraries(QV4Controls PRIVATE qv4_editor_core qv4_toolkit_win32 qv4_kit_version)
# A GUI program; static, so that only system DLLs lie beside it.
target_link_options(QV4Controls PRIVATE -mwindows -static)
set_property(SOURCE res/QV4Controls.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/res/QV4Controls.ico
  ${CMAKE_CURRENT_SOURCE_DIR}/res/QV4Controls.manifest ${CMAKE_BINARY_DIR}/generated/kit_version.h)
if(QV4_FLAVOUR STREQUAL win32)
  # The shipped program carries no symbols.
  target_link_options(QV4Controls PRIVATE -s)
endif()
