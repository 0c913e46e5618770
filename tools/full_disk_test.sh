#!/usr/bin/env bash
# Full disk: runs prx2sdf and gablev14 in a small tmpfs, once for every size from "the tables
# just fit" to "the run completes", one memory page (4 KiB) apart, so that the disk fills at every
# point of a run where it needs more room than before: each import file and problem list (tables
# and indexes stay in memory and never reach it, and no copy of a table is made). Each run must either
# complete with the undisturbed result or stop with exit code 3 and a line naming the file it could
# not write; after a stop every table of the user's is byte-identical and nothing is left but
# whole problem lists and whole import files (byte-identical to those of an undisturbed run).
#
#   tools/full_disk_test.sh [BIN_DIR]      (default build/bin)
#
# Needs root to mount the tmpfs; without it (or when the mount is refused) it says so and ends
# with 77, which ctest reports as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "full_disk_test: $bin/$b not built" >&2; exit 1; }
done
if [[ $(id -u) != 0 ]]; then
  echo "full_disk_test: skipped: mounting a tmpfs needs root"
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

# run PROGRAM DIR LOG: one run without a terminal; the exit code in $rc.
run() {
  rc=0
  (
    cd "$2"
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

# one PROGRAM "PRXGEN OPTIONS" EXPECTED-STAGES...
one() {
  local prog=$1 gen=$2
  shift 2
  local orig=$work/$prog.orig ref=$work/$prog.ref
  # shellcheck disable=SC2086
  "$bin/prxgen" $gen --out "$orig" --seed 5 --quiet
  cp -a "$orig" "$ref"
  run "$prog" "$ref" "$work/run.log"
  ((rc == 0)) || fail "$prog: the undisturbed run ended with exit code $rc"

  local tables_kib need_kib size complete=0
  tables_kib=$(du -k --apparent-size -s "$orig" | cut -f1)
  need_kib=$(du -k -s "$ref" | cut -f1)
  declare -A stages=()
  local runs=0 stops=0
  # From the size that just holds the tables up to the first size at which the run completes.
  for ((size = tables_kib / 4 * 4; size <= 4 * need_kib + 64; size += 4)); do
    mount -t tmpfs -o size=${size}k tmpfs "$mnt"
    mkdir "$mnt/d"
    if ! cp -a "$orig"/. "$mnt/d" 2>/dev/null; then
      umount "$mnt"
      continue
    fi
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
  echo "full_disk_test: $prog: $runs runs from $((tables_kib / 4 * 4)) to $size KiB, $stops stopped:"
  for s in "${!stages[@]}"; do echo "  disk full during $s: ${stages[$s]} runs"; done
  for s in "$@"; do
    [[ -n ${stages[$s]:-} ]] || fail "$prog: no run filled the disk during $s"
  done
}

# The run writes only its problem lists and import files (its tables and indexes stay in memory),
# so the disk fills in each of them in turn; many free-form labels give Labels.SDF a size of its
# own.
one prx2sdf "--kind prx --families 60 --contributions 600 --labels 300" \
  Labels.SDF Person.SDF Gables.SDF GableAcc.SDF
one gablev14 "--kind gable --families 60 --contributions 600" \
  Labels.SDF Gables.SDF GableAcc.SDF
