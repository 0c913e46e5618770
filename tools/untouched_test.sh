#!/usr/bin/env bash
# Tables untouched while a run works: backup and sync tools copy a file again when its inode change
# time (ctime) moves, and a second name (a hard link) moves it and raises the link count. So while
# prx2sdf and gablev14 work on large folders, this samples every table and memo file over and over
# (name, link count, ctime to the nanosecond, inode, size, modification time) and looks for copy
# names (.xxf, .xxt) in the folder: every sample must be the state before the run, with link count
# 1, for the whole of every run — complete, with /R, a check (/C), a stop on the data, interrupted
# (SIGINT), killed (SIGKILL) and the run after the kill that clears what it left.
#
#   tools/untouched_test.sh [BIN_DIR]     (default build/bin)
set -euo pipefail
shopt -s nullglob
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "untouched_test: $bin/$b not built" >&2; exit 1; }
done
if [[ ! -r /proc/self/stat ]]; then
  echo "untouched_test: skipped: no /proc to tell when a run has ended"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-untouched.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"

fail() {
  echo "untouched_test: $*" >&2
  show_failed_run 15
  exit 1
}

# The tables of $dir as backup tools see them.
tables_state() { (cd "$dir" && stat -c '%n links %h ctime %z inode %i %s bytes %Y' "${tables[@]}") 2>&1 || true; }

# One sample: the tables as before the run, and no copy name beside them.
sample() {
  local now copies
  now=$(tables_state)
  [[ $now == "$before" ]] ||
    fail "$what: a table changed while the run worked:" "$(diff <(echo "$before") <(echo "$now") || true)"
  copies=("$dir"/*.[xX][xX][fFtT])
  ((${#copies[@]} == 0)) || fail "$what: a copy name appeared while the run worked: ${copies[*]##*/}"
  samples=$((samples + 1))
}

# watch PROGRAM TAIL EXPECTED [SIGNAL DELAY_MS]: one run in $dir, sampled until it ends; the signal,
# when given, is sent after the delay. The exit code must be EXPECTED; $took is the run's time in
# milliseconds.
runs=0 samples=0
watch() {
  local prog=$1 tail=$2 expected=$3 sig=${4:-} delay=${5:-0} rc t0 sent=0
  what="$prog $tail${sig:+, SIG$sig after $delay ms}"
  # shellcheck disable=SC2086 # the tail is words of its own
  start_program "$prog" "$dir" "$work/run.log" $tail
  clock
  t0=$now
  until ended "$pid"; do
    sample
    clock
    if [[ -n $sig ]] && ((sent == 0 && now - t0 >= delay * 1000)); then
      kill -s "$sig" "$pid" 2>/dev/null || true
      sent=1
    fi
  done
  rc=0
  wait "$pid" 2>/dev/null || rc=$?
  clock
  took=$(((now - t0) / 1000))
  sample
  runs=$((runs + 1))
  [[ $rc == "$expected" ]] || fail "$what: exit code $rc, not $expected"
}

for prog in prx2sdf gablev14; do
  kind=prx contributions=400000
  [[ $prog == gablev14 ]] && kind=gable contributions=700000
  orig=$work/$prog.orig dir=$work/w
  "$bin/prxgen" --kind $kind --out "$orig" --seed 5 --families 6000 \
    --contributions $contributions --quiet
  "$bin/prxgen" --kind $kind --out "$work/$prog.stop" --seed 5 --families 6000 \
    --contributions $contributions --orphans 3 --quiet
  tables=()
  for f in "$orig"/*; do tables+=("${f##*/}"); done

  # fresh FOLDER: $dir a copy of it, and the state every sample must find.
  fresh() {
    rm -rf "$dir"
    cp -a "$1" "$dir"
    before=$(tables_state)
    [[ $before != *"links "[!1]* ]] || fail "$prog: the generated tables have other names"
  }
  for tail in "" "/R" "/C"; do
    fresh "$orig"
    watch $prog "$tail" 0
  done
  fresh "$work/$prog.stop"
  watch $prog "" 2
  # Half-way through an undisturbed run's time: an interrupted run, a killed one and the one
  # after it.
  fresh "$orig"
  watch $prog "" 0
  half=$((took / 2))
  fresh "$orig"
  watch $prog "" 130 INT "$half"
  fresh "$orig"
  watch $prog "" 137 KILL "$half"
  watch $prog "" 0
done

((samples >= 10 * runs)) || fail "only $samples samples over $runs runs: the runs were too short"
echo "untouched_test: $samples samples over $runs runs of both programs: every table the same file" \
  "with link count 1 and its ctime, and no copy name, throughout"
