#!/usr/bin/env bash
# The kit's zip as a player gets it (scripts/dist): unpacked into a folder
# named as players name them, its three programs those that the runtime
# tests ran (build/win32), its README.txt for Notepad, and the unpacked
# programs run under 32-bit Wine in the lane of scripts/lane.sh: the launcher
# refuses with its box (no game beside it), the editor opens and OK writes
# qv4.ini there.
# Usage: kit_zip_test.sh [ZIP]   (default: dist/qv4-kit-<version>.zip)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here="$root/tests/dist"
built="$root/build/win32"
. "$root/scripts/kit.sh"
version=$(qv4_kit_version "$built")
zip=$(realpath "${1:-$root/dist/qv4-kit-$version.zip}")
. "$root/scripts/lane.sh"
. "$root/tests/support/editor_window.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/lane.sh" screen "$0" "$@"
fi

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
[ -n "$version" ] || { echo "FAIL: no build in $built"; exit 1; }
[ -f "$zip" ] || { echo "FAIL: no $zip (scripts/dist makes it)"; exit 1; }

# --- the files as unpacked
work=$(mktemp -d)
cleanup() {
  [ -n "${QV4_WINESERVER:-}" ] && "$QV4_WINESERVER" -k 2>/dev/null
  qv4_qemu_release
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
downloads="$work/Téléchargements ★ Игра"
mkdir -p "$downloads"
if unzip -q "$zip" -d "$downloads"; then pass "the zip unpacks"; else fail "unzip failed"; exit 1; fi
kit="$downloads/qv4-kit-$version"
listed=$(cd "$kit" && ls | sort | tr '\n' ' ')
# The zip's contents said here in full, not read from the list it is packed
# from: a program dropped from that list fails here.
wanted=$(printf '%s\n' QV4Controls.exe QV4Launcher.exe README.txt qv4_patch.dll | sort | tr '\n' ' ')
[ "$listed" = "$wanted" ] &&
  pass "qv4-kit-$version/ holds the three programs and README.txt" ||
  fail "qv4-kit-$version/ holds: $listed"
for f in "${qv4_kit_files[@]}"; do
  cmp -s "$kit/$(basename "$f")" "$built/$f" && pass "$(basename "$f") is the one the tests ran" ||
    fail "$(basename "$f") differs from $built/$f"
done
readme="$kit/README.txt"
lines=$(wc -l < "$readme")
crlf=$(grep -c $'\r$' "$readme")
[ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] && [ -z "$(tail -c 1 "$readme" | tr -d '\n')" ] &&
  pass "README.txt has CRLF line ends" || fail "README.txt: $crlf of $lines lines end in CRLF"
first=$(head -n 1 "$readme" | tr -d '\r')
[ "$first" = "QV4 kit $version" ] && pass "README.txt names the version" ||
  fail "README.txt begins with \"$first\", not \"QV4 kit $version\""
# Each copy of the Launch Options line that the Steam test runs, read from
# the same readme (alone and behind QV4_ASK_SIZE=1), reaches the player
# whole in README.txt.
lines=$(tr -d '\r' < "$root/docs/player-readme.txt" | grep -E "^ +(QV4_ASK_SIZE=1 )?bash -c '")
given=$(tr -d '\r' < "$readme" | grep -xF -- "$lines")
[ "$(grep -c "bash -c '" <<<"$lines")" -ge 2 ] && [ "$given" = "$lines" ] &&
  pass "README.txt gives the Launch Options lines the Steam test runs" ||
  fail "README.txt gives the Launch Options lines \"$given\", not \"$lines\""
# What a security program reads from the headers: the checksum of the bytes.
python3 "$root/cmake/pe_file.py" checksum "$kit"/*.exe "$kit"/*.dll &&
  pass "each program's PE checksum fits its bytes" ||
  fail "a PE checksum does not fit"

# --- the unpacked programs under Wine, in the lane of the win32 tests
qv4_lane_env "$(qv4_lane32)" "$built"
qv4_qemu_hold || { fail "qemu-user could not be registered"; exit 1; }
"$root/scripts/wine32-prefix" "$WINEPREFIX" || { fail "the prefix did not boot"; exit 1; }
wine_run="$root/scripts/wine-run"

# A visible window of this title larger than a taskbar stub, within $2 s.
window() {
  local w found="" _
  for _ in $(seq $(($2 * 4))); do
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"  # X Y WIDTH HEIGHT
      [ "$WIDTH" -gt 50 ] && [ "$HEIGHT" -gt 30 ] && found=$w
    done
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.25
  done
  return 1
}
# Waits up to $2 s for process $1 to end.
ended() {
  local _
  for _ in $(seq $(($2 * 4))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.25
  done
  return 1
}

# A double-click in the unpacked folder, where no game lies: code 101 and its box.
(cd "$kit" && exec "$wine_run" "$kit/QV4Launcher.exe") >/dev/null 2>&1 &
pid=$!
if box=$(window '^QV4 Launcher$' 60); then
  pass "the launcher shows its box"
  python3 "$root/tests/editor/e2e/close_window.py" "$box"
  if ended "$pid" 30; then
    wait "$pid"
    rc=$?
    [ "$rc" -eq 101 ] && pass "the launcher ends with 101" || fail "the launcher ended with $rc, not 101"
  else
    fail "the launcher did not end after its box"; kill "$pid" 2>/dev/null
  fi
else
  fail "no box of the launcher"; kill "$pid" 2>/dev/null
fi
wait "$pid" 2>/dev/null

# The editor: a key remapped, OK, and qv4.ini beside it holds the map.
(cd "$kit" && exec "$wine_run" "$kit/QV4Controls.exe") >/dev/null 2>&1 &
pid=$!
if editor=$(window '^QV4 Controls$' 60); then
  pass "the editor opens"
  sleep 1
  editor_client_origin "$editor"
  xdotool mousemove $((cx + EDITOR_FOCUS_X)) $((cy + EDITOR_FOCUS_Y)) click 1
  sleep 0.3
  for k in c d; do xdotool key "$k"; sleep 0.15; done
  xdotool mousemove $((cx + EDITOR_OK_X)) $((cy + EDITOR_BUTTONS_Y)) click 1
  if ended "$pid" 30; then
    grep -q '^Key67=68' "$kit/qv4.ini" 2>/dev/null && pass "OK writes qv4.ini beside the editor" ||
      fail "qv4.ini after OK: $(cat -A "$kit/qv4.ini" 2>&1)"
  else
    fail "OK did not close the editor"; kill "$pid" 2>/dev/null
  fi
else
  fail "the editor's window did not open"; kill "$pid" 2>/dev/null
fi
wait "$pid" 2>/dev/null

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
