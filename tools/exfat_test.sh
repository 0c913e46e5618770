#!/usr/bin/env bash
# USB sticks: offices keep their data on exFAT sticks, which have no hard links and little room.
# This runs both programs on exFAT file systems (Debian's exfat-fuse on a loop device, made with
# exfatprogs): a complete run, /R, a run stopped by SIGINT and one killed by SIGKILL half-way (and
# the run after each), a stick too small for the run and a stick that fills while the run writes.
# The outputs must be byte for byte those of the same runs on the build's own disk, the tables
# byte-identical with their size, modification time and link count 1 after every run, and no copy
# name (.xxf, .xxt) or half-written file left; a stick too small refuses the run with nothing
# written.
#
#   tools/exfat_test.sh [BIN_DIR]      (default build/bin)
#
# Needs root, exfat-fuse and exfatprogs (tools/setup.sh test), a loop device and FUSE; where any
# is missing it says so and ends with 77, which ctest reports as skipped.
set -euo pipefail
shopt -s nullglob
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "exfat_test: $bin/$b not built" >&2; exit 1; }
done
skip() {
  echo "exfat_test: skipped: $*"
  exit 77
}
[[ $(id -u) == 0 ]] || skip "mounting a file system needs root"
command -v mount.exfat-fuse >/dev/null || skip "exfat-fuse is not installed"
command -v mkfs.exfat >/dev/null || skip "exfatprogs is not installed"
[[ -r /proc/self/stat ]] || skip "no /proc to tell when a run has ended"

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-exfat.XXXXXX")
mnt=$work/mnt loop=""
mkdir -p "$mnt"
# shellcheck disable=SC2317 # run by the trap and by stick()
unmount() {
  if mountpoint -q "$mnt"; then umount "$mnt" 2>/dev/null || umount -l "$mnt" || true; fi
  if [[ -n $loop ]]; then losetup -d "$loop" 2>/dev/null || true; fi
  loop=""
}
trap 'unmount; rm -rf "$work"' EXIT

# stick KIB: a fresh exFAT file system of KIB KiB mounted at $mnt. False when it cannot be made.
stick() {
  unmount
  rm -f "$work/stick.img"
  truncate -s "$1"K "$work/stick.img"
  mkfs.exfat "$work/stick.img" >/dev/null 2>&1 || return 1
  loop=$(losetup -f --show "$work/stick.img" 2>/dev/null) || { loop=""; return 1; }
  timeout 20 mount.exfat-fuse "$loop" "$mnt" >/dev/null 2>&1 || return 1
}
if ! stick 4096; then
  skip "an exFAT file system cannot be mounted here (loop device or FUSE refused)"
fi
unmount

# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"

fail() {
  echo "exfat_test: $what: $*" >&2
  show_failed_run 12
  exit 1
}

# go PROGRAM DIR [TAIL] [SIGNAL DELAY_MS]: one run in DIR, console to $work/run.log, exit code in
# $rc, its time in $took (milliseconds); the signal, when given, goes after the delay. With
# $pretend set the run takes it for the free space, as when another program fills the stick.
pretend=""
go() {
  local prog=$1 in=$2 tail=${3:-} sig=${4:-} delay=${5:-0} t0 sent=0
  # shellcheck disable=SC2086 # the tail is words of its own
  start_program "$prog" "$in" "$work/run.log" $tail
  clock
  t0=$now
  while [[ -n $sig ]] && ((sent == 0)) && ! ended "$pid"; do
    clock
    if ((now - t0 >= delay * 1000)); then
      kill -s "$sig" "$pid" 2>/dev/null || true
      sent=1
    fi
    nap 0.001
  done
  rc=0
  wait "$pid" 2>/dev/null || rc=$?
  clock
  took=$(((now - t0) / 1000))
}

# The tables of $dir as the stick keeps them.
tables_state() { (cd "$dir" && stat -c '%n %s %Y links %h' "${tables[@]}") 2>&1 || true; }

# settled [PARTIAL]: the tables of $dir are as they were and nothing of the run's own is left; every
# other file is an output of the reference run, whole (only those, and all of them, unless PARTIAL).
settled() {
  local f name
  [[ $(tables_state) == "$before" ]] ||
    fail "the tables changed: $(diff <(echo "$before") <(tables_state) || true)"
  for name in "${tables[@]}"; do cmp -s "$orig/$name" "$dir/$name" || fail "$name changed"; done
  for f in "$dir"/*; do
    name=${f##*/}
    [[ -e $orig/$name ]] && continue
    [[ -f $ref/$name ]] || fail "$name left behind"
    cmp -s "$f" "$ref/$name" || fail "$name is not the output of the same run on the build's disk"
  done
  [[ -n ${1:-} ]] && return 0
  for f in "$ref"/*; do [[ -e $dir/${f##*/} ]] || fail "${f##*/} is missing"; done
}

# fresh: the folder $orig on the stick, in $dir.
fresh() {
  rm -rf "$dir"
  mkdir "$dir"
  cp -r --preserve=timestamps "$orig"/. "$dir"
  before=$(tables_state)
}

runs=0 stopped=0
for prog in prx2sdf gablev14; do
  kind=prx
  [[ $prog == gablev14 ]] && kind=gable
  orig=$work/$prog.orig
  "$bin/prxgen" --kind $kind --out "$orig" --seed 9 --families 2000 --contributions 150000 --quiet
  tables=()
  for f in "$orig"/*; do tables+=("${f##*/}"); done
  tables_kib=$(du -k -s "$orig" | cut -f1)
  for tail in "" "/R"; do
    ref=$work/$prog.ref${tail:+R}
    rm -rf "$ref"
    cp -a "$orig" "$ref"
    what="$prog $tail on the build's disk"
    dir=$ref
    go $prog "$ref" "$tail"
    ((rc == 0)) || fail "exit code $rc"
  done
  ref=$work/$prog.ref
  need_kib=$(du -k -s "$ref" | cut -f1)
  stick $((4 * need_kib + 8192)) || { what=$prog; fail "the stick cannot be made"; }
  dir=$mnt/d

  for tail in "" "/R"; do
    what="$prog $tail on exFAT"
    ref=$work/$prog.ref${tail:+R}
    fresh
    go $prog "$dir" "$tail"
    ((rc == 0)) || fail "exit code $rc"
    if [[ -n $tail ]]; then
      # The report names the folder it was written in; the rest of the page is the same.
      cmp -s <(grep -v '<th scope="row">Folder</th>' "$dir/Report.htm") \
        <(grep -v '<th scope="row">Folder</th>' "$ref/Report.htm") || fail "another report"
      cp "$dir/Report.htm" "$ref/Report.htm"
    fi
    settled
    runs=$((runs + 1))
    half=$((took / 2))
  done
  ref=$work/$prog.ref
  for sig in INT KILL; do
    what="$prog on exFAT, SIG$sig after $half ms"
    fresh
    go $prog "$dir" "" $sig "$half"
    [[ $rc == 130 || $rc == 137 || $rc == 0 ]] || fail "exit code $rc"
    ((rc == 0)) || stopped=$((stopped + 1))
    if [[ $sig == INT ]]; then settled partial; else [[ $(tables_state) == "$before" ]] || fail "the tables changed"; fi
    what="$prog on exFAT, the run after SIG$sig"
    go $prog "$dir"
    ((rc == 0)) || fail "exit code $rc"
    settled
    runs=$((runs + 2))
  done

  # A stick with room for the tables and half of what the run writes: refused, nothing written.
  stick $((tables_kib + need_kib / 2 + 1024)) || { what=$prog; fail "the small stick cannot be made"; }
  what="$prog on a small exFAT stick"
  fresh
  go $prog "$dir"
  ((rc == 3)) || fail "exit code $rc, not 3"
  grep -q 'Not enough room on the disk for this run (error 15)' "$work/run.log" || fail "no refusal"
  [[ $(cd "$dir" && printf '%s\n' *) == $(cd "$orig" && printf '%s\n' *) ]] || fail "something was written"
  settled partial
  # The same stick filled while the run writes (it is told there is room): a clean stop.
  what="$prog on a small exFAT stick that fills"
  fresh
  pretend=1000000000000
  go $prog "$dir"
  pretend=""
  ((rc == 3)) || fail "exit code $rc, not 3"
  grep -q '(error 11)' "$work/run.log" || fail "no line naming the file that could not be written"
  settled partial
  runs=$((runs + 2))
  unmount
  echo "exfat_test: $prog on exFAT: complete, /R, SIGINT and SIGKILL with the next runs, a stick" \
    "too small (refused, nothing written) and one that fills (a clean stop): the outputs of the" \
    "build's disk, the tables unchanged"
done
echo "exfat_test: $runs runs on exFAT, $stopped of them stopped or killed before they ended"
