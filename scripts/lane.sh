#!/usr/bin/env bash
# How the kit's Windows programs run on this machine: the one place that
# turns the kernel's probe and QV4_QEMU=1 into a lane and a Wine set-up.
#
#   i386    the shipped 32-bit programs under 32-bit Wine, in a 32-bit
#           prefix: the kernel runs 32-bit code (scripts/runs-32bit)
#   qemu    the same 32-bit Wine through qemu-user (binfmt_misc), in a
#           64-bit prefix whose wineserver and 64-bit programs run natively:
#           the kernel runs no 32-bit code, or QV4_QEMU=1 forces the lane
#   wine64  the win64 flavour's programs under wine64
#
# Sourced by the scripts: qv4_lane32 [-v] prints the 32-bit lane (-v: why, on
# standard error); qv4_lane_env LANE [BUILD_TREE] exports QV4_LANE, WINEARCH,
# WINEPREFIX (in the build tree, unless set), QV4_WINE_LOADER (the Wine
# loader's path), QV4_WINESERVER, QEMU_RESERVED_VA (qemu), QV4_SCREEN (the
# virtual screen), WINEDEBUG and WINEDLLOVERRIDES; qv4_qemu_hold registers
# qemu for the caller's run when its lane needs it and nothing has, and
# qv4_qemu_release removes that entry again (call it from the caller's EXIT
# trap); both go through $QV4_QEMU32 (default scripts/qemu32), which the
# tests point at a stand-in.
# qv4_on_screen COMMAND... runs COMMAND on a virtual screen of its own
# (Xvfb, $QV4_SCREEN), the one way every script and test makes one;
# `scripts/lane.sh screen COMMAND...` runs the same in its own place (exec).
# Run: `scripts/lane.sh [-v]` prints the 32-bit lane; `scripts/lane.sh run
# COMMAND...` runs COMMAND in the environment of $QV4_LANE (wine64 when unset)
# and of the build tree $QV4_BUILD_TREE, as ctest runs the tests' scripts.

qv4_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV4_WINE_DIR=/usr/lib/wine
# The virtual screen: 1280 x 1024 unless the caller names another.
QV4_SCREEN=${QV4_SCREEN:-1280x1024x24}

qv4_lane32() {
  local why
  if [ "${QV4_QEMU:-0}" = 1 ]; then
    [ "${1:-}" = -v ] && echo "lane: qemu, forced by QV4_QEMU=1" >&2
    echo qemu
  elif why=$("$qv4_root/scripts/runs-32bit" -v); then
    echo i386
  else
    [ "${1:-}" = -v ] && echo "lane: qemu, since ${why#runs-32bit: }" >&2
    echo qemu
  fi
}

qv4_lane_env() {
  local lane=$1 tree=${2:-}
  case $lane in
    i386)
      export WINEARCH=win32 QV4_WINE_LOADER=$QV4_WINE_DIR/wine
      [ -n "$tree" ] || tree=$qv4_root/build/win32
      export WINEPREFIX=${WINEPREFIX:-$tree/wineprefix} ;;
    qemu)
      export WINEARCH=win64 QV4_WINE_LOADER=$QV4_WINE_DIR/wine64
      [ -n "$tree" ] || tree=$qv4_root/build/win32
      export WINEPREFIX=${WINEPREFIX:-$tree/wineprefix-qemu}
      # qemu 7 does not honour MAP_FIXED_NOREPLACE, so Wine reserves the
      # guest's address space above 2 GB in 64 KB pieces, some 65,000 mmap
      # calls; a guest space that ends 16 MB past 2 GB leaves it almost none:
      # a process starts in 4 s instead of 50. 0x80000000 is too small (Wine
      # maps its shared user data at 0x7FFE0000), and no 32-bit program of
      # ours is large-address aware.
      export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0x81000000} ;;
    wine64)
      export WINEARCH=win64 QV4_WINE_LOADER=$QV4_WINE_DIR/wine64
      [ -n "$tree" ] || tree=$qv4_root/build/win64
      export WINEPREFIX=${WINEPREFIX:-$tree/wineprefix} ;;
    *) echo "lane: unknown lane '$lane' (i386, qemu or wine64)" >&2; return 2 ;;
  esac
  export QV4_LANE=$lane QV4_WINESERVER=$QV4_WINE_DIR/wineserver QV4_SCREEN
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  # Wine spells Unix file names in the locale's character set: in a bare C
  # locale (a job started without LANG) it cannot open a folder named
  # outside ASCII, as players' UTF-8 systems can.
  if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then export LC_ALL=C.UTF-8; fi
}

qv4_on_screen() {
  xvfb-run -a -s "-screen 0 $QV4_SCREEN" "$@"
}

qv4_qemu_registered_here=no
qv4_qemu_hold() {
  [ "${QV4_LANE:-}" = qemu ] || return 0
  "${QV4_QEMU32:-$qv4_root/scripts/qemu32}" status && return 0
  "${QV4_QEMU32:-$qv4_root/scripts/qemu32}" on ||
    { echo "lane: qemu-user could not be registered" >&2; return 1; }
  qv4_qemu_registered_here=yes
  echo "lane: qemu-user registered for this run; it is removed at its end"
}
qv4_qemu_release() {
  [ "$qv4_qemu_registered_here" = yes ] || return 0
  "${QV4_QEMU32:-$qv4_root/scripts/qemu32}" off
  qv4_qemu_registered_here=no
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  case "${1:-}" in
    run)
      shift
      qv4_lane_env "${QV4_LANE:-wine64}" "${QV4_BUILD_TREE:-}" || exit
      exec "$@" ;;
    screen)
      shift
      # qv4_on_screen's line, exec'd: a signal to this process reaches the
      # virtual screen's runner, and no shell is left between.
      exec xvfb-run -a -s "-screen 0 $QV4_SCREEN" "$@" ;;
    -v | "") qv4_lane32 "$@" ;;
    *) echo "usage: scripts/lane.sh [-v] | scripts/lane.sh run|screen COMMAND..." >&2; exit 2 ;;
  esac
fi
