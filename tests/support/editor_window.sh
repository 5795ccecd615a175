# The shipped editor's window as the end-to-end tests click it, in client
# pixels at 96 dpi, as editor/Unit1.cpp lays it out: the client area, a
# point of it above the list (a click there gives the window the X focus and
# leaves the list's keyboard focus as it is), and the buttons' centres. Plain NAME=value
# lines: sourced by editor_e2e.sh and kit_zip_test.sh, read by
# launch_steam_linux_test.py (editor_window()).
EDITOR_CLIENT_WIDTH=281
EDITOR_CLIENT_HEIGHT=421
EDITOR_FOCUS_X=140
EDITOR_FOCUS_Y=4
EDITOR_OK_X=169
EDITOR_CANCEL_X=240
EDITOR_CLEAR_X=40
EDITOR_BUTTONS_Y=400

# Sets cx and cy to the screen position of window $1's client area, inside
# the frame Wine draws itself where there is no window manager (and X, Y,
# WIDTH and HEIGHT to the window's own, as xdotool gives them).
editor_client_origin() {
  local border
  eval "$(xdotool getwindowgeometry --shell "$1")"
  border=$(((WIDTH - EDITOR_CLIENT_WIDTH) / 2))
  cx=$((X + border))
  cy=$((Y + HEIGHT - border - EDITOR_CLIENT_HEIGHT))
}
