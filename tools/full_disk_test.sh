#!/usr/bin/env bash
# Full disk: runs prx2sdf and gablev14 in a small tmpfs, once for every size from "the tables
# just fit" to "the run completes", one memory page (4 KiB) apart. First each run is told there is
# room (as when another program fills the disk after the run looked), so that the disk fills at
# every point of a run where it needs more room than before: each import file and problem list
# (tables and indexes stay in memory and never reach it, and no copy of a table is made). Each run
# must either complete with the undisturbed result or stop with exit code 3 and a line naming the
# file it could not write; after a stop every table of the user's is byte-identical and nothing is
# left but whole problem lists and whole import files (byte-identical to those of an undisturbed
# run). Then the runs see the disk's real free space: on a disk too small for it, a run must stop
# before it writes anything, saying how much room it needs and how much is free.
#
#   tools/full_disk_test.sh [BIN_DIR]      (default build/bin)
#
# Needs root to mount the tmpfs; without it (or when the mount is refused) it says so and ends
# with 77, which ctest reports as skipped. A disk that fills at every stage is covered without root
# all the same: apps/shared/failing_calls_test.cpp, in the ordinary tests, fails every write, sync
# and rename of a run in turn with "No space left on device"; this script is the same on a real
# full disk, where root can have one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "full_disk_test: $bin/$b not built" >&2; exit 1; }
done
if [[ $(id -u) != 0 ]]; then
  echo "full_disk_test: skipped: mounting a tmpfs needs root" \
    "(the full disk without root: apps/shared/failing_calls_test.cpp)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-full.XXXXXX")
mnt=$work/mnt
mkdir -p "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=1m tmpfs "$mnt" 2>"$work/mount.err"; then
  echo "full_disk_test: skipped: cannot mount a tmpfs here: $(cat "$work/mount.err")"
  exit 77
fi
umount "$mnt"

faketime_lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1; do [[ -f $f ]] && { faketime_lib=$f; break; }; done

# run PROGRAM DIR LOG: one run without a terminal; the exit code in $rc. With $pretend set, the run
# takes it for the disk's free space (PRX_PRETEND_FREE_BYTES), as when another program fills the
# disk after the run has looked.
pretend=""
run() {
  rc=0
  (
    cd "$2"
    [[ -z $pretend ]] || export PRX_PRETEND_FREE_BYTES=$pretend
    if [[ -n $faketime_lib ]]; then
      export LD_PRELOAD=$faketime_lib FAKETIME="1993-03-02 10:00:00"
      export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
    fi
    exec "$bin/$1" </dev/null >"$3" 2>&1
  ) || rc=$?
}

fail() {
  echo "full_disk_test: $*" >&2
  echo "--- console:" >&2
  cat "$work/run.log" >&2
  echo >&2
  ls -la "$mnt/d" >&2 || true
  exit 1
}

# check_stop ORIG REF: after a stop the folder holds the originals and whole outputs only.
check_stop() {
  local orig=$1 ref=$2 f name
  for f in "$orig"/*; do
    name=${f##*/}
    [[ -f $mnt/d/$name ]] || fail "$name is gone after the stop"
    cmp -s "$f" "$mnt/d/$name" || fail "$name is not back as it was after the stop"
  done
  for f in "$mnt"/d/*; do
    name=${f##*/}
    [[ -e $orig/$name ]] && continue
    [[ -f $ref/$name ]] || fail "$name left behind after the stop"
    cmp -s "$f" "$ref/$name" || fail "$name left behind half written"
  done
}

# What the disk was doing when it filled, from the file the message names.
stage_of() {
  local line
  line=$(tr '\r' '\n' <"$work/run.log" | grep -m1 '(error ' || true)
  case ${line,,} in
    *labels.sdf*) echo "Labels.SDF" ;;
    *person.sdf*) echo "Person.SDF" ;;
    *gableacc.sdf*) echo "GableAcc.SDF" ;;
    *gables.sdf*) echo "Gables.SDF" ;;
    *.bad*) echo "problem list" ;;
    *.dbf* | *.dbt* | *.fdx*) echo "tables and indexes" ;;
    *) echo "other: $line" ;;
  esac
}

# disk_sizes ORIG REF: the sizes of disk to try, in KiB, from $first, which just holds the tables
# ORIG, up to $most, four times what a complete run leaves (REF); runs stop at the first complete.
disk_sizes() {
  local tables_kib need_kib
  tables_kib=$(du -k --apparent-size -s "$1" | cut -f1)
  need_kib=$(du -k -s "$2" | cut -f1)
  first=$((tables_kib / 4 * 4)) most=$((4 * need_kib + 64))
}

# fresh_disk SIZE ORIG: a tmpfs of SIZE KiB at $mnt, a copy of the tables ORIG in $mnt/d; false,
# with nothing mounted, when they do not fit.
fresh_disk() {
  mount -t tmpfs -o size="$1"k tmpfs "$mnt"
  mkdir "$mnt/d"
  cp -a "$2"/. "$mnt/d" 2>/dev/null && return 0
  umount "$mnt"
  return 1
}

# one PROGRAM "PRXGEN OPTIONS" EXPECTED-STAGES...: the disk fills while the run writes (it is told
# that there is room enough, as when another program writes).
one() {
  local prog=$1 gen=$2
  shift 2
  local orig=$work/$prog.orig ref=$work/$prog.ref
  # shellcheck disable=SC2086
  "$bin/prxgen" $gen --out "$orig" --seed 5 --quiet
  cp -a "$orig" "$ref"
  run "$prog" "$ref" "$work/run.log"
  ((rc == 0)) || fail "$prog: the undisturbed run ended with exit code $rc"

  local size complete=0
  declare -A stages=()
  local runs=0 stops=0
  disk_sizes "$orig" "$ref"
  for ((size = first; size <= most; size += 4)); do
    fresh_disk $size "$orig" || continue
    run "$prog" "$mnt/d" "$work/run.log"
    runs=$((runs + 1))
    if ((rc == 0)); then
      diff -r "$ref" "$mnt/d" >/dev/null || fail "$prog at ${size} KiB: completed with another result"
      complete=1
    elif ((rc == 3)); then
      stops=$((stops + 1))
      grep -q '(error ' "$work/run.log" || fail "$prog at ${size} KiB: exit 3 without a file error line"
      check_stop "$orig" "$ref"
      stage=$(stage_of)
      # A run writes no table, memo or index file at all: none of them can fill the disk.
      [[ $stage == "tables and indexes" ]] && fail "$prog at ${size} KiB: a run wrote a table"
      stages[$stage]=$((${stages[$stage]:-0} + 1))
    else
      fail "$prog at ${size} KiB: exit code $rc"
    fi
    umount "$mnt"
    ((complete)) && break
  done
  ((complete)) || fail "$prog: never completed, even with ${size} KiB"
  echo "full_disk_test: $prog: $runs runs from $first to $size KiB, $stops stopped:"
  for s in "${!stages[@]}"; do echo "  disk full during $s: ${stages[$s]} runs"; done
  for s in "$@"; do
    [[ -n ${stages[$s]:-} ]] || fail "$prog: no run filled the disk during $s"
  done
}

# room PROGRAM: the same sizes of disk, as the run sees them: each run either completes, or stops at
# once (exit 3, "Not enough room", how much it writes and how much is free) with nothing written,
# or, where its estimate fell short, stops when the disk fills as above. Some run must be refused.
room() {
  local prog=$1 orig=$work/$1.orig ref=$work/$1.ref size refused=0 filled=0 complete=0 last=0
  disk_sizes "$orig" "$ref"
  for ((size = first; size <= most; size += 4)); do
    fresh_disk $size "$orig" || continue
    run "$prog" "$mnt/d" "$work/run.log"
    if ((rc == 0)); then
      diff -r "$ref" "$mnt/d" >/dev/null || fail "$prog at ${size} KiB: completed with another result"
      complete=1
    elif ((rc == 3)) && grep -q 'Not enough room on the disk for this run (error 15)' "$work/run.log"; then
      grep -q 'It writes about .* into this folder; the disk has .* free\.' "$work/run.log" ||
        fail "$prog at ${size} KiB: the refusal does not say how much room the run needs"
      grep -q 'Nothing was written' "$work/run.log" || fail "$prog at ${size} KiB: no advice"
      diff -r "$orig" "$mnt/d" >/dev/null || fail "$prog at ${size} KiB: refused, but the folder changed"
      refused=$((refused + 1)) last=$size
    elif ((rc == 3)); then
      check_stop "$orig" "$ref"
      filled=$((filled + 1))
    else
      fail "$prog at ${size} KiB: exit code $rc"
    fi
    umount "$mnt"
    ((complete)) && break
  done
  ((complete)) || fail "$prog: never completed, even with ${size} KiB"
  ((refused > 0)) || fail "$prog: no run was refused for want of room"
  echo "full_disk_test: $prog: refused up to $last KiB with nothing written, $filled stopped" \
    "when the disk filled, complete at $size KiB"
}

# The run writes only its problem lists and import files (its tables and indexes stay in memory),
# so the disk fills in each of them in turn; many free-form labels give Labels.SDF a size of its
# own.
pretend=1000000000000
one prx2sdf "--kind prx --families 60 --contributions 600 --labels 300" \
  Labels.SDF Person.SDF Gables.SDF GableAcc.SDF
one gablev14 "--kind gable --families 60 --contributions 600" \
  Labels.SDF Gables.SDF GableAcc.SDF
pretend=""
room prx2sdf
room gablev14
