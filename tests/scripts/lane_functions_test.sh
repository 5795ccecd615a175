#!/usr/bin/env bash
# qv4_qemu_hold and qv4_qemu_release (scripts/lane.sh) with a stand-in
# qemu32 that keeps its binfmt_misc entries in a folder: a run registers
# qemu only when its lane needs it and nothing has, and removes only the
# entry it made, at its end, on a failure and on Ctrl-C too.
# lane.sh runs from a copy whose own scripts/qemu32 is a tripwire, so that
# nothing here can reach the machine's real entries.
# Usage: lane_functions_test.sh path/to/scripts/lane.sh
set -uo pipefail
lane_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$lane_sh" "$work/tree/scripts/lane.sh"
cat > "$work/tree/scripts/qemu32" <<TRIP
#!/usr/bin/env bash
echo "real qemu32 \$*" >> "$work/tripwire"
exit 1
TRIP
# The stand-in, as scripts/qemu32 behaves: "on" adds qv4-i386 unless an
# entry is there, "off" removes qv4-i386 alone, "status" says whether any
# entry is there. Each call goes to the log.
cat > "$work/bin/qemu32" <<'STAND_IN'
#!/usr/bin/env bash
echo "$1" >> "$QV4_TEST_BINFMT/log"
entries() { ls "$QV4_TEST_BINFMT/entries"; }
case $1 in
  status) [ -n "$(entries)" ] ;;
  on)
    [ -n "$(entries)" ] && exit 0
    [ -f "$QV4_TEST_BINFMT/refuse" ] && exit 1
    touch "$QV4_TEST_BINFMT/entries/qv4-i386" ;;
  off) rm -f "$QV4_TEST_BINFMT/entries/qv4-i386" ;;
esac
STAND_IN
chmod +x "$work/tree/scripts/qemu32" "$work/bin/qemu32"
export QV4_QEMU32=$work/bin/qemu32

# A fresh binfmt_misc holding the given entries.
fresh() {
  export QV4_TEST_BINFMT=$work/binfmt-$RANDOM$RANDOM
  mkdir -p "$QV4_TEST_BINFMT/entries"
  : > "$QV4_TEST_BINFMT/log"
  local entry
  for entry in "$@"; do touch "$QV4_TEST_BINFMT/entries/$entry"; done
}
calls() { tr '\n' ' ' < "$QV4_TEST_BINFMT/log" | sed 's/ $//'; }
entries() { ls "$QV4_TEST_BINFMT/entries" | tr '\n' ' ' | sed 's/ $//'; }
expect() {  # what, wanted calls, wanted entries
  local got_calls got_entries
  got_calls=$(calls) got_entries=$(entries)
  if [ "$got_calls" = "$2" ] && [ "$got_entries" = "$3" ]; then pass "$1"; else
    fail "$1: calls '$got_calls' (wanted '$2'), entries '$got_entries' (wanted '$3')"; fi
}

# One run of a script in the lane: hold, then release, in one shell.
held_and_released() {  # lane
  (
    . "$work/tree/scripts/lane.sh"
    export QV4_LANE=$1
    qv4_qemu_hold >/dev/null 2>&1
    echo "$?" > "$QV4_TEST_BINFMT/hold"
    # What the run registered is there while it runs.
    entries > "$QV4_TEST_BINFMT/during"
    qv4_qemu_release
    qv4_qemu_release  # a second release (the EXIT trap after an explicit one)
  )
}

# Each case: the lane, the entries before, the calls, the entries during
# the run, the entries after.
cases=(
  "qemu||status on off|qv4-i386|"
  "qemu|qv4-i386|status||qv4-i386"
  "qemu|qemu-i386|status||qemu-i386"
  "i386||||"
  "wine64|qv4-i386|||qv4-i386"
)
for row in "${cases[@]}"; do
  IFS='|' read -r lane before want_calls want_during want_after <<< "$row"
  # shellcheck disable=SC2086
  fresh $before
  held_and_released "$lane"
  [ -n "$want_during" ] || want_during=$before
  during=$(cat "$QV4_TEST_BINFMT/during")
  [ "$during" = "$want_during" ] ||
    fail "lane $lane, before '$before': entries during the run '$during', wanted '$want_during'"
  expect "lane $lane, before '$before'" "$want_calls" "$want_after"
done

# A registration that fails: the run says so and removes nothing.
fresh
touch "$QV4_TEST_BINFMT/refuse"
held_and_released qemu
[ "$(cat "$QV4_TEST_BINFMT/hold")" != 0 ] && pass "a refused registration fails the hold" ||
  fail "a refused registration passed the hold"
expect "a refused registration removes nothing" "status on" ""

# A script that uses them as scripts/test does (traps on EXIT, INT, TERM):
# released when it fails, and on Ctrl-C, which reaches its whole process
# group while it waits for a command.
cat > "$work/run.sh" <<'RUN'
#!/usr/bin/env bash
. "$1"
export QV4_LANE=qemu
trap 'qv4_qemu_release' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
qv4_qemu_hold >/dev/null || exit 1
touch "$QV4_TEST_BINFMT/ready"
[ "$2" = fail ] && exit 1
sleep 60
RUN
fresh
bash "$work/run.sh" "$work/tree/scripts/lane.sh" fail
expect "a run that fails releases" "status on off" ""

for sig in INT TERM; do
  fresh
  set -m  # the run in a process group of its own, as a terminal's foreground job
  bash "$work/run.sh" "$work/tree/scripts/lane.sh" wait 2>/dev/null &
  pid=$!
  set +m
  for _ in $(seq 100); do [ -f "$QV4_TEST_BINFMT/ready" ] && break; sleep 0.1; done
  kill -"$sig" -- -"$pid"
  wait "$pid" 2>/dev/null
  rc=$?
  want_rc=130
  [ "$sig" = TERM ] && want_rc=143
  [ "$rc" = "$want_rc" ] || fail "SIG$sig: the run ended with $rc, wanted $want_rc"
  expect "SIG$sig while the run waits releases" "status on off" ""
done

# Ctrl-C in a run that registered nothing removes nothing.
fresh qv4-i386
set -m
bash "$work/run.sh" "$work/tree/scripts/lane.sh" wait &
pid=$!
set +m
for _ in $(seq 100); do [ -f "$QV4_TEST_BINFMT/ready" ] && break; sleep 0.1; done
kill -INT -- -"$pid"
wait "$pid" 2>/dev/null
expect "SIGINT in a run that registered nothing removes nothing" "status" "qv4-i386"

if [ -e "$work/tripwire" ]; then
  fail "lane.sh called scripts/qemu32 itself:"; cat "$work/tripwire"; fi
[ "$failures" -eq 0 ] && echo "lane functions: passed" || echo "lane functions: $failures failed"
[ "$failures" -eq 0 ]
