#!/usr/bin/env bash
# Two runs in one folder: a second run started together with a first one and at moments staggered
# over the first one's run, for prx2sdf twice, gablev14 twice, and one of each (in either order) in
# a folder of PRX ver 3, which gablev14 refuses to convert. A folder takes one run at a time:
# whichever run holds the folder ends with its undisturbed result (a complete run, or gablev14's
# refusal of a PRX folder, exit 1, which takes the lock too and changes nothing), the other is
# refused with exit 1 and the line saying that another conversion is running, and changes
# nothing; a run that starts after the first has ended ends as if alone too. Throughout, every table of the user's keeps its size, owner,
# group, permissions, modification time, inode, link count and inode change time, and its bytes
# at the end; the folder ends as the undisturbed run(s) that completed leave it, the later one's
# files over the earlier one's.
#
#   tools/concurrent_test.sh [BIN_DIR] [STEPS]   (default build/bin, 8 starting moments per pair)
#
# Every run sees the same fixed date through libfaketime when it is installed (the family
# identifiers carry the date); without it the test refuses to judge runs that straddle midnight.
set -euo pipefail
shopt -s nullglob dotglob
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
steps=${2:-8}
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "concurrent_test: $bin/$b not built" >&2; exit 1; }
done
if [[ ! -r /proc/self/stat ]]; then
  echo "concurrent_test: skipped: no /proc to tell when a run has ended"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-concurrent.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"

busy_line="Another conversion is running in this folder: wait for its end, then run again."
prx_line="This folder holds PRX ver 3 tables: convert it with PRX2SDF."
# The exit code of each program's undisturbed run in each folder.
declare -A want_rc=([prx2sdf.prx]=0 [gablev14.prx]=1 [gablev14.gable]=0)


# start_run PROGRAM DIR LOG: one run in the background, without a terminal or typed input; its pid
# in $pid.
start_run() {
  (
    cd "$2"
    fixed_date
    exec "$bin/$1" </dev/null >"$3" 2>&1
  ) &
  pid=$!
}

# The tables of folder $1 with size, owner, group, permissions, modification time, inode, link
# count and inode change time.
tables_state() { (cd "$1" && stat -c '%n %s %u %g %a %Y %i %h %z' "${tables[@]}") 2>&1 || true; }

fail() {
  echo "concurrent_test: $*" >&2
  local log
  for log in "$work"/*.log; do
    echo "--- console of ${log##*/}:" >&2
    tr '\r' '\n' <"$log" | grep -v '^$' | tail -15 >&2
  done
  echo >&2
  ls -la "$work/w" >&2 || true
  exit 1
}

# The folders: one of PRX ver 3 (which holds the Gable tables too) and one of Gable ver 1.4, and
# the undisturbed result of each program there, from a run alone. They are sized for
# runs of a few tenths of a second on this build: when the first size runs much longer (a
# sanitizer build), they are made again smaller in proportion.
declare -A took
families=4000 contributions=250000
for size in first fitted; do
  rm -rf "$work"/*.orig "$work"/*.ref
  for kind in prx gable; do
    "$bin/prxgen" --kind $kind --out "$work/$kind.orig" --seed 5 --families "$families" \
      --contributions "$contributions" --quiet
  done
  for pair in "prx2sdf prx" "gablev14 prx" "gablev14 gable"; do
    read -r prog kind <<<"$pair"
    cp -a "$work/$kind.orig" "$work/$prog.$kind.ref"
    clock
    t0=$now
    start_run "$prog" "$work/$prog.$kind.ref" "$work/ref.log"
    rc=0
    wait "$pid" || rc=$?
    clock
    took[$prog.$kind]=$((now - t0))
    ((rc == want_rc[$prog.$kind])) ||
      fail "$prog in the $kind folder: the undisturbed run ended with exit code $rc"
  done
  [[ $size == first && ${took[prx2sdf.prx]} -gt 1500000 ]] || break
  families=$((families * 400000 / ${took[prx2sdf.prx]} + 50))
  contributions=$((contributions * 400000 / ${took[prx2sdf.prx]} + 1000))
done
rm -f "$work/ref.log"
echo "concurrent_test: $families families, $contributions contributions; undisturbed runs take" \
  "$((${took[prx2sdf.prx]} / 1000)) ms (prx2sdf), $((${took[gablev14.prx]} / 1000)) and" \
  "$((${took[gablev14.gable]} / 1000)) ms (gablev14 refusing the PRX folder, and in the Gable folder)"

pairs=0 refused=0 both=0
for pair in "prx2sdf prx2sdf prx" "gablev14 gablev14 gable" "prx2sdf gablev14 prx" \
  "gablev14 prx2sdf prx"; do
  read -r first second kind <<<"$pair"
  orig=$work/$kind.orig
  tables=()
  for f in "$orig"/*; do tables+=("${f##*/}"); done
  # The second run starts at moments from "together" to a little after the first has ended.
  for ((step = 0; step < steps; step++)); do
    offset=$((took[$first.$kind] * step / (steps - 2)))
    what="$first then $second $((offset / 1000)) ms later ($kind folder)"
    rm -rf "$work/w"
    cp -a "$orig" "$work/w"
    before=$(tables_state "$work/w")
    start_run "$first" "$work/w" "$work/first.log"
    pid1=$pid
    ((offset == 0)) || nap "$(printf '%d.%06d' $((offset / 1000000)) $((offset % 1000000)))"
    start_run "$second" "$work/w" "$work/second.log"
    pid2=$pid
    clock
    t0=$now
    while ! ended "$pid1" || ! ended "$pid2"; do
      during=$(tables_state "$work/w")
      if [[ $during != "$before" ]]; then
        kill -KILL "$pid1" "$pid2" 2>/dev/null || true
        fail "$what: a table changed during the runs: $(diff <(echo "$before") <(echo "$during") || true)"
      fi
      clock
      if ((now - t0 > 120000000)); then
        kill -KILL "$pid1" "$pid2" 2>/dev/null || true
        fail "$what: the runs did not end within 2 minutes"
      fi
      nap 0.005
    done
    rc1=0 rc2=0
    wait "$pid1" || rc1=$?
    wait "$pid2" || rc2=$?

    after=$(tables_state "$work/w")
    [[ $after == "$before" ]] ||
      fail "$what: a table changed: $(diff <(echo "$before") <(echo "$after") || true)"
    for name in "${tables[@]}"; do
      cmp -s "$orig/$name" "$work/w/$name" || fail "$what: $name is not as it was"
    done
    # Each run ended as alone (1), or was refused for the other (0).
    alone1=0 alone2=0
    for run in "first $first $rc1" "second $second $rc2"; do
      read -r which prog rc <<<"$run"
      if grep -qF "$busy_line" "$work/$which.log"; then
        ((rc == 1)) || fail "$what: the $which run was refused with exit code $rc"
      elif ((rc == want_rc[$prog.$kind])); then
        [[ $which == first ]] && alone1=1 || alone2=1
        if [[ $prog.$kind == gablev14.prx ]]; then
          grep -qF "$prx_line" "$work/$which.log" ||
            fail "$what: the $which run ended with exit 1 without the line \"$prx_line\""
        fi
      else
        fail "$what: the $which run ended with exit code $rc"
      fi
    done
    # The result expected of the runs that ended as alone; two of them ran one after the other,
    # in the order they started (started together, either order).
    rm -rf "$work/expected"
    if ((alone1 && alone2)); then
      both=$((both + 1))
      orders=("$first $second")
      ((offset == 0)) && orders+=("$second $first")
    elif ((alone1)); then
      refused=$((refused + 1))
      orders=("$first")
    elif ((alone2)); then
      refused=$((refused + 1))
      orders=("$second")
    else
      fail "$what: both runs were refused"
    fi
    matched=""
    for order in "${orders[@]}"; do
      rm -rf "$work/expected"
      mkdir "$work/expected"
      for prog in $order; do cp -fl "$work/$prog.$kind.ref"/* "$work/expected/"; done
      if diff -r "$work/expected" "$work/w" >"$work/diff.txt" 2>&1; then
        matched=$order
        break
      fi
    done
    [[ -n $matched ]] || fail "$what (exit codes $rc1 and $rc2): the folder is not as the" \
      "undisturbed run(s) leave it: $(head -20 "$work/diff.txt")"
    pairs=$((pairs + 1))
  done
done
rm -rf "$work/expected"

if crossed_midnight; then
  echo "concurrent_test: the runs crossed midnight without libfaketime; run again" >&2
  exit 1
fi
((refused > 0)) || fail "no second run was ever refused: the runs never overlapped"
echo "concurrent_test: $pairs pairs of runs in one folder: $refused times one run was refused while" \
  "the other completed, $both times both completed one after the other; the tables never changed"
