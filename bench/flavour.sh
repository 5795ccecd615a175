# Sourced by bench/*/run (with $root set): picks the build a benchmark runs.
# The shipped 32-bit programs under 32-bit Wine where this kernel runs 32-bit
# code; the win64 build under wine64 otherwise. Sets flavour, b (its build
# tree), strip, WINEPREFIX and, for 32-bit Wine, QV4_WINE; says which it is.
if "$root/scripts/runs-32bit"; then
  flavour=win32
  strip=i686-w64-mingw32-strip
  export QV4_WINE=wine
  export WINEPREFIX="$root/build/win32/wineprefix"
  cmake --preset win32 >/dev/null
  # A prefix that is booted once and kept, on its own display.
  "$root/scripts/wine32-prefix" "$WINEPREFIX"
  echo "runs: the win32 build (the shipped 32-bit programs) under 32-bit Wine"
else
  flavour=win64
  strip=x86_64-w64-mingw32-strip
  unset QV4_WINE
  export WINEPREFIX="$root/build/win64/wineprefix"
  cmake --preset win64 >/dev/null
  why=$("$root/scripts/runs-32bit" -v || true)
  echo "runs: the win64 build under wine64, not the shipped 32-bit programs (${why#runs-32bit: })"
fi
b=build/$flavour
