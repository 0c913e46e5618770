#!/usr/bin/env bash
# Killed runs: kills prx2sdf with SIGKILL (power loss, a closed window) at many moments spread over
# whole runs on a folder of a few thousand records, then runs it again normally. Right after each
# kill, before anything else touches the folder, every table of the user's must be byte-identical
# to the original with the same owner, group, permissions, modification time, inode, link count and
# inode change time: a run only ever reads the tables, and gives them no second name. Every time the second run must clear what the killed run left (lock file,
# half-written files), complete, and leave the folder exactly as an undisturbed run
# leaves it: the tables as they were and the same import files and problem lists.
#
#   tools/kill_test.sh [BIN_DIR] [MOMENTS]     (default build/bin, 60 interrupted runs)
#
# Every run sees the same fixed date through libfaketime when it is installed (the family
# identifiers carry the date); without it the runs use today's date and the test refuses to judge
# runs that straddle midnight.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
moments=${2:-60}
prx=$bin/prx2sdf
gen=$bin/prxgen
for b in "$prx" "$gen"; do
  [[ -x $b ]] || { echo "kill_test: $b not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"

# One run of prx2sdf in folder $1, console to $2; no terminal, no typed input. Its pid is in $!.
start_run() {
  (
    cd "$1"
    fixed_date
    exec "$prx" </dev/null >"$2" 2>&1
  ) &
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The tables of folder $1 with owner, group, permissions, modification time, inode, link count and
# inode change time (a second name of a table would change both).
tables_state() { (cd "$1" && stat -c '%n %u %g %a %Y %i %h %z' "${tables[@]}") 2>&1 || true; }

"$gen" --kind prx --out "$work/orig" --seed 8 --families 1500 --contributions 30000 --quiet
records=0 tables=()
for f in "$work"/orig/*; do
  tables+=("${f##*/}")
  # records counted from the headers: bytes 4-7, little-endian
  n=$(od -An -tu4 -j4 -N4 "$f" 2>/dev/null | tr -d ' ')
  [[ ${f,,} == *.dbf ]] && records=$((records + n))
done

cp -a "$work/orig" "$work/ref"
t0=$(now_ms)
start_run "$work/ref" "$work/ref.log"
pid=$!
rc=0
wait "$pid" || rc=$?
took=$(($(now_ms) - t0))
if ((rc != 0)); then
  echo "kill_test: the undisturbed run ended with exit code $rc" >&2
  cat "$work/ref.log" >&2
  exit 1
fi
echo "kill_test: $records records; an undisturbed run takes $took ms"

killed=0 finished=0 attempt=0
# The moments cover the first nine tenths of an undisturbed run: later ones often come after a
# fast run has already ended, which kills nothing.
slot=$(((took * 9 / 10 + moments - 1) / moments))
((slot > 0)) || slot=1
while ((killed < moments && attempt < 5 * moments)); do
  # Moments walk across the whole run, each at a random point of its own slot.
  delay=$(((attempt % moments) * slot + RANDOM % slot))
  attempt=$((attempt + 1))
  rm -rf "$work/w"
  cp -a "$work/orig" "$work/w"
  before=$(tables_state "$work/w")
  start_run "$work/w" "$work/killed.log"
  pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  rc=0
  wait "$pid" 2>/dev/null || rc=$?
  if ((rc == 137)); then
    killed=$((killed + 1))
  else
    finished=$((finished + 1))  # it completed before the moment came: still a run to repeat
  fi
  after=$(tables_state "$work/w")
  changed=""
  [[ $after == "$before" ]] || changed=$(diff <(echo "$before") <(echo "$after") || true)
  for name in "${tables[@]}"; do
    cmp -s "$work/orig/$name" "$work/w/$name" || changed+=$'\n'"$name: not the original bytes"
  done
  if [[ -n $changed ]]; then
    echo "kill_test: killed at $delay ms (exit $rc): the tables did not stay as they were:$changed" >&2
    echo "--- console of the killed run:" >&2
    tr '\r' '\n' <"$work/killed.log" >&2
    ls -la "$work/w" >&2
    exit 1
  fi

  start_run "$work/w" "$work/second.log"
  pid=$!
  rc=0
  wait "$pid" 2>/dev/null || rc=$?
  same=1
  diff -r "$work/ref" "$work/w" >"$work/diff.txt" 2>&1 || same=0
  after=$(tables_state "$work/w")
  if [[ $after != "$before" ]]; then
    same=0
    diff <(echo "$before") <(echo "$after") >>"$work/diff.txt" || true
  fi
  if ((rc != 0 || same == 0)); then
    echo "kill_test: killed at $delay ms (exit of the killed run $rc): the next run did not recover" >&2
    echo "--- second run (exit $rc):" >&2
    cat "$work/second.log" >&2
    echo "--- differences from an undisturbed run:" >&2
    head -50 "$work/diff.txt" >&2
    ls -la "$work/w" >&2
    exit 1
  fi
done

if crossed_midnight; then
  echo "kill_test: the runs crossed midnight without libfaketime; run again" >&2
  exit 1
fi
if ((killed < moments)); then
  echo "kill_test: only $killed runs were killed before they ended (runs too short?)" >&2
  exit 1
fi
echo "kill_test: $killed runs killed between 0 and $((took * 11 / 10)) ms and $finished left to" \
  "finish; the tables as they were after every kill, and every run recovered by the next run to" \
  "the undisturbed result"
