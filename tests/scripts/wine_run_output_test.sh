#!/usr/bin/env bash
# A program that scripts/wine-run starts first in its prefix, so that Wine
# starts its server and the prefix's own processes with it, keeps its
# standard error to itself: those processes outlive the program, and a test
# runner reading that output to its end would wait for them.
# Usage: wine_run_output_test.sh (in a lane's environment, scripts/lane.sh)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run=${QV4_WINE_RUN:-$root/scripts/wine-run}
. "$root/scripts/lane.sh"
qv4_lane_env "${QV4_LANE:-wine64}" "${QV4_BUILD_TREE:-}"

work=$(mktemp -d)
pids=()
cleanup() {
  [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
  exec 4>&- 5>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A program that says it runs, then waits for a line on the fifo $1 (mktemp
# names no spaces); its standard error goes to $2.
waiting() {
  local marker
  marker=$(printf 'Z:%s' "$work/$1.ready" | tr / '\\')
  mkfifo "$work/$1"
  "$wine_run" cmd /c "echo ready>$marker & set /p line=" <"$work/$1" >/dev/null 2>"$2" &
  pids+=($!)
}
started() {
  for _ in $(seq 600); do [ -f "$work/$1.ready" ] && return 0; sleep 0.2; done
  echo "FAIL: set-up: the program $1 did not start in 120 s"
  exit 1
}

# The premise: no server, so the program's start is the prefix's first.
"$QV4_WINESERVER" -k 2>/dev/null
"$QV4_WINESERVER" -w 2>/dev/null
waiting first "$work/err"
exec 4>"$work/first"
started first
# A second program keeps the server and the prefix's processes running after
# the first has ended.
waiting keeper /dev/null
exec 5>"$work/keeper"
started keeper
echo >&4
exec 4>&-
wait "${pids[0]}"

holders=
for d in /proc/[0-9]*; do
  ls -l "$d/fd" 2>/dev/null | grep -qF -- "-> $work/err" || continue
  holders+="$(tr '\0' ' ' <"$d/cmdline" | tr -s ' '); "
done
echo >&5
exec 5>&-
wait "${pids[1]}"
pids=()
if [ -n "$holders" ]; then
  echo "FAIL: the first program has ended, and its standard error is still held by: $holders"
  exit 1
fi
echo "ok: no process holds the standard error of a program that has ended"
