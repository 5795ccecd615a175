# What the players' zip holds, read once: sourced by scripts/dist and the
# zip's test (tests/dist/kit_zip_test.sh).
#   qv4_kit_targets  the build's targets of the three programs
#   qv4_kit_files    where each lies in a win32 build tree, in the same order
#   qv4_kit_version TREE  prints the kit's version (1.2.0, 1.2.0-dev), as
#                    CMakeLists.txt gave it to that configured build tree
qv4_kit_targets=(QV4Controls qv4_patch QV4Launcher)
qv4_kit_files=(editor/QV4Controls.exe patch/qv4_patch.dll launcher/QV4Launcher.exe)
qv4_kit_version() {
  sed -n 's/^QV4_VERSION:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null
}
