#!/usr/bin/env bash
# The real QV4Controls.exe under Wine in Xvfb, driven as a player drives
# it: keys with xdotool, mouse clicks on the buttons, then the files. Run in
# a lane's environment (scripts/lane.sh run).
# Usage: editor_e2e.sh QV4Controls.exe [screenshot.png]
set -uo pipefail
exe=$(realpath "$1")
shot=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_run="$here/../../../scripts/wine-run"
. "$here/../../support/editor_window.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec "$here/../../../scripts/lane.sh" screen "$0" "$@"
fi

# QV4_E2E_PATIENCE=N waits N times as long for windows to open and close
# (a 32-bit Wine under qemu-user is that much slower).
patience=${QV4_E2E_PATIENCE:-1}
failures=0
passes=0
work=$(mktemp -d)
# The drive the root case maps; no other test uses Q:.
drive=${WINEPREFIX:?}/dosdevices/q:
trap 'rm -f "$drive"; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

# Starts the editor in a folder of its own and waits for its window; with a
# second argument, starts it by that (Windows) path, from the current folder.
start() {
  dir=$1
  cp "$exe" "$dir/QV4Controls.exe"
  "$wine_run" "${2:-$dir/QV4Controls.exe}" >"$work/output" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq $((240 * patience))); do
    wid=$(xdotool search --onlyvisible --name '^QV4 Controls$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  if [ -z "$wid" ]; then
    if kill -0 "$pid" 2>/dev/null; then
      fail "the window did not open in $((60 * patience)) s ($dir)"
    else
      wait "$pid"
      fail "the editor ended (exit $?) without a window ($dir)"
    fi
    sed 's/^/  output: /' "$work/output"
    "$here/../../support/what_shows" 'QV4 Controls'
    stop
    return 1
  fi
  sleep 1
  editor_client_origin "$wid"
  # Give the window the X focus; the list has the keyboard focus in it.
  xdotool mousemove $((cx + EDITOR_FOCUS_X)) $((cy + EDITOR_FOCUS_Y)) click 1
  sleep 0.3
}

click_at() { xdotool mousemove $((cx + $1)) $((cy + $2)) click 1; sleep 0.5; }
click_ok() { click_at "$EDITOR_OK_X" "$EDITOR_BUTTONS_Y"; }
click_cancel() { click_at "$EDITOR_CANCEL_X" "$EDITOR_BUTTONS_Y"; }
click_clear() { click_at "$EDITOR_CLEAR_X" "$EDITOR_BUTTONS_Y"; }
# What a window manager's close box sends (there is no window manager here).
click_close_box() { python3 "$here/close_window.py" "$wid"; sleep 0.5; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }

# Waits for the editor to end; false when it is still running.
ended() {
  for _ in $(seq $((40 * patience))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.25
  done
  return 1
}

stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }

# --- remap two keys, remove one, OK: the file holds exactly that, in a
# folder named outside any code page
d="$work/ok ★ Игра"; mkdir -p "$d"
printf '[Controls]\r\nKey65=66\r\nKey70=71\r\n; a note\r\n[settings]\r\nwidth=800\r\n' > "$d/qv4.ini"
if start "$d"; then
  keys c d   f f   Tab Return
  [ -n "$shot" ] && import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
  click_ok
  if ended; then
    printf '[Controls]\r\nKey65=66\r\nKey9=13\r\nKey67=68\r\n; a note\r\n[settings]\r\nwidth=800\r\n' > "$work/expected"
    if cmp -s "$d/qv4.ini" "$work/expected"; then pass "keys, OK and the file"; else
      fail "qv4.ini after OK:"; cat -A "$d/qv4.ini"; fi
    [ -f "$d/qv4lang.ini" ] && pass "caption template written" || fail "no qv4lang.ini"
  else
    fail "OK did not close the window"; stop
  fi
fi

# --- a player's map of 40 keys: one more remapped, one removed, OK
d="$work/forty"; mkdir -p "$d"
codes=($(seq 65 90) $(seq 48 57) $(seq 112 115))  # A-Z, 0-9, F1-F4, each to the next
{
  printf '[Controls]\r\n'
  for i in "${!codes[@]}"; do
    printf 'Key%d=%d\r\n' "${codes[$i]}" "${codes[$(( (i + 1) % ${#codes[@]} ))]}"
  done
  printf '[settings]\r\nwidth=800\r\n'
} > "$d/qv4.ini"
# Key65 goes; Key116 comes after the last key of the section.
sed -e '/^Key65=/d' -e 's/^Key115=65\r$/Key115=65\r\nKey116=117\r/' "$d/qv4.ini" > "$work/expected"
if start "$d"; then
  keys F5 F6   a a
  click_ok
  if ended; then
    if cmp -s "$d/qv4.ini" "$work/expected"; then pass "40 keys: one added, one removed, OK"; else
      fail "qv4.ini of 40 keys after OK:"; diff <(cat -A "$work/expected") <(cat -A "$d/qv4.ini"); fi
  else
    fail "OK did not close the window of 40 keys"; stop
  fi
fi

# --- Cancel and the close box write nothing; Enter and Esc press no button
for how in cancel close_box; do
  d="$work/$how"; mkdir -p "$d"
  printf '[Controls]\nKey65=66\n' > "$d/qv4.ini"
  if start "$d"; then
    keys Escape Return Escape
    if ended; then fail "$how: Enter or Esc closed the window"; continue; fi
    keys e f
    click_$how
    if ended; then
      [ "$(cat "$d/qv4.ini")" == $'[Controls]\nKey65=66' ] && pass "$how writes nothing" ||
        fail "$how changed qv4.ini"
    else
      fail "$how did not close the window"; stop
    fi
  fi
done

# --- a read-only qv4.ini: the error box, and the window stays
d="$work/readonly"; mkdir -p "$d"
printf '[Controls]\nKey65=66\n' > "$d/qv4.ini"
chmod 444 "$d/qv4.ini"
if start "$d"; then
  keys g h
  click_ok
  # The box is titled with the application title; the window that carries
  # the taskbar button has that name too, but no size.
  box=""
  for _ in $(seq $((20 * patience))); do
    for w in $(xdotool search --onlyvisible --name '^QV4 Keys Config$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/BOX_/')"
      [ "$BOX_WIDTH" -gt 50 ] && [ "$BOX_HEIGHT" -gt 30 ] && box=$w
    done
    [ -n "$box" ] && break
    sleep 0.25
  done
  if [ -n "$box" ]; then pass "error box shown"; else fail "no error box"; fi
  xdotool key Return
  sleep 0.5
  if kill -0 "$pid" 2>/dev/null && xdotool search --onlyvisible --name '^QV4 Controls$' >/dev/null; then
    pass "window stays open after the error"
  else
    fail "the window closed after a failed save"
  fi
  [ "$(cat "$d/qv4.ini")" == $'[Controls]\nKey65=66' ] && pass "read-only file untouched" ||
    fail "read-only file changed"
  click_cancel
  ended || stop
fi

# --- at a drive's root (Q:\QV4Controls.exe, started from Q:\sub): qv4.ini
# and the captions' template go to Q:\, not to "Q:qv4.ini", which names the
# file in the drive's current folder
d="$work/drive root"; mkdir -p "$d/sub"
printf '[Controls]\r\nKey65=66\r\n' > "$d/qv4.ini"
printf '[Controls]\r\nKey70=71\r\n' > "$d/sub/qv4.ini"
ln -sfn "$d" "$drive" || fail "drive root: $drive could not be made"
cd "$d/sub" || exit 1
# The premise: Wine names the folder the editor starts in Q:\sub. Were it
# Z:\...\sub, Q:qv4.ini would name Q:\qv4.ini and the fault would not show.
here_dos=$("$wine_run" cmd /c cd 2>/dev/null | tr -d '\r')
if [ "$here_dos" != 'Q:\sub' ]; then
  fail "drive root: set-up: Wine names the current folder \"$here_dos\", not Q:\sub"
elif start "$d" 'Q:\QV4Controls.exe'; then
  keys c d
  click_ok
  if ended; then
    [ "$(cat "$d/qv4.ini")" == $'[Controls]\r\nKey65=66\r\nKey67=68\r' ] &&
      pass "drive root: qv4.ini saved at the root" ||
      { fail "drive root: qv4.ini at the root after OK:"; cat -A "$d/qv4.ini"; }
    [ "$(cat "$d/sub/qv4.ini")" == $'[Controls]\r\nKey70=71\r' ] ||
      { fail "drive root: the current folder's qv4.ini changed:"; cat -A "$d/sub/qv4.ini"; }
    [ -f "$d/qv4lang.ini" ] && [ ! -e "$d/sub/qv4lang.ini" ] &&
      pass "drive root: the captions' template at the root" ||
      fail "drive root: qv4lang.ini not at the root ($(ls "$d" "$d/sub" | tr '\n' ' '))"
  else
    fail "drive root: OK did not close the window"; stop
  fi
fi
cd / || exit 1
rm -f "$drive"

"$QV4_WINESERVER" -k 2>/dev/null || true
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
