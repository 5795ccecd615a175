# Sourced by bench/*/run (with $root set): picks the build a benchmark runs,
# by the lane the tests take (scripts/lane.sh). The shipped 32-bit programs
# under 32-bit Wine in the i386 lane; the win64 build under wine64 in the
# qemu lane (also when QV4_QEMU=1 forces it), since through qemu the
# launcher cannot start a game and every time would be the emulator's. Sets
# flavour, b (its build tree), strip and the lane's Wine environment; says
# which it is.
. "$root/scripts/lane.sh"
if [ "$(qv4_lane32)" = i386 ]; then
  flavour=win32
  strip=i686-w64-mingw32-strip
  qv4_lane_env i386
  cmake --preset win32 >/dev/null
  # A prefix that is booted once and kept, on its own display.
  "$root/scripts/wine32-prefix" "$WINEPREFIX"
  echo "runs: the win32 build (the shipped 32-bit programs) under 32-bit Wine"
else
  flavour=win64
  strip=x86_64-w64-mingw32-strip
  qv4_lane_env wine64
  cmake --preset win64 >/dev/null
  why=$(qv4_lane32 -v 2>&1 >/dev/null)
  echo "runs: the win64 build under wine64, not the shipped 32-bit programs (${why#lane: })"
fi
b=build/$flavour
