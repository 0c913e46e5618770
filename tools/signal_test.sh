#!/usr/bin/env bash
# Stopped runs: sends SIGINT (Ctrl-C), SIGTERM (shutdown, kill) and SIGHUP (the window closed) to
# prx2sdf and gablev14 at moments spread over whole runs, on folders large enough for a run to last
# about half a second. Each run must end at once, say that it stopped at the user's request and
# exit with 128 + the signal's number, or, when the signal came after the run had completed, exit 0
# with the complete result. Right afterwards every table of the user's has its bytes, owner, group,
# permissions, modification time and file identity (inode, link count, inode change time), and the folder holds
# nothing of the run but whole import files and problem lists, byte for byte those of an
# undisturbed run: no copy, lock file, half-written file, index or work table.
#
# Last, the console is a pipe that its reader closes early (prx2sdf | head -c 10): the run must not
# end for it, but complete (exit 0) with the undisturbed result.
#
#   tools/signal_test.sh [BIN_DIR] [MOMENTS]    (default build/bin, 12 moments per program and signal)
#
# Every run sees the same fixed date through libfaketime when it is installed (the family
# identifiers carry the date); without it the test refuses to judge runs that straddle midnight.
set -euo pipefail
shopt -s nullglob dotglob
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
moments=${2:-12}
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "signal_test: $bin/$b not built" >&2; exit 1; }
done
if [[ ! -r /proc/self/stat ]]; then
  echo "signal_test: skipped: no /proc to tell which process holds which signals"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-signal.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"

declare -A outputs=(
  [prx2sdf]="Labels.SDF Person.SDF Gables.SDF GableAcc.SDF EnvZero.BAD Labels.BAD"
  [gablev14]="Labels.SDF Gables.SDF GableAcc.SDF People.BAD"
)
stopped_line="Stopped at your request. Your data files were not changed."

seconds() { printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)); }

# run_cmd PROGRAM DIR: the body of one run in DIR, without a terminal or typed input. A shell
# starts its background commands with SIGINT ignored and exec keeps that; an office's Ctrl-C is not
# ignored, so the run gets the ordinary handling back.
run_cmd() {
  cd "$2"
  trap - INT
  fixed_date
  exec "$bin/$1" </dev/null
}

# start_run PROGRAM DIR LOG: the run in the background, console to LOG; its pid in $pid. The
# program replaces the subshell, so a signal sent to $pid reaches the program itself.
start_run() {
  (run_cmd "$1" "$2" >"$3" 2>&1) &
  pid=$!
}

# in_charge PID PROGRAM SIGNUM: PID runs PROGRAM (no longer the shell before exec) and catches or
# blocks the signal. Before that, in the instant between exec and main, the system's default
# action ends a program, which no program can prevent.
in_charge() {
  local comm="" key val mask=0
  read -r comm 2>/dev/null <"/proc/$1/comm" || return 1
  [[ $comm == "$2" ]] || return 1
  while read -r key val; do
    case $key in SigBlk: | SigCgt:) mask=$((mask | 16#$val)) ;; esac
  done 2>/dev/null <"/proc/$1/status"
  (((mask >> ($3 - 1)) & 1))
}

# Every table with its owner, group, permissions, modification time, inode, link count and inode
# change time.
tables_state() { (cd "$1" && stat -c '%n %u %g %a %Y %i %h %z' "${tables[@]}") 2>&1 || true; }

fail() {
  echo "signal_test: $*" >&2
  echo "--- console:" >&2
  tr '\r' '\n' <"$work/run.log" >&2 || true
  echo >&2
  ls -la "$dir" >&2 || true
  exit 1
}

# check_folder PROGRAM RC BEFORE WHAT: the folder $dir right after a run that ended with RC.
check_folder() {
  local prog=$1 rc=$2 before=$3 what=$4 f name after
  after=$(tables_state "$dir")
  [[ $after == "$before" ]] ||
    fail "$what: a table's owner, permissions, time or identity changed:" \
      "$(diff <(echo "$before") <(echo "$after") || true)"
  for name in "${tables[@]}"; do
    cmp -s "$orig/$name" "$dir/$name" || fail "$what: $name is not as it was"
  done
  for f in "$dir"/*; do
    name=${f##*/}
    [[ -e $orig/$name ]] && continue
    [[ " ${outputs[$prog]} " == *" $name "* && -f $ref/$name ]] || fail "$what: $name left behind"
    cmp -s "$f" "$ref/$name" || fail "$what: $name left half written"
  done
  if ((rc == 0)); then
    for name in ${outputs[$prog]}; do
      [[ -f $dir/$name ]] || fail "$what: exit 0, but $name is missing"
    done
  fi
}

# prepare PROGRAM: $orig, $ref and the table names of the program's folder; runs go to $dir.
prepare() {
  orig=$work/$1.orig ref=$work/$1.ref dir=$work/w
  tables=()
  local f
  for f in "$orig"/*; do tables+=("${f##*/}"); done
}

# Each program's folder and its undisturbed result. The folder is sized for a run of about half a
# second on this build: when the first size runs much longer (a sanitizer build) or much shorter
# (a fast machine, where the last moments would come too close to the end of the run), it is made
# again in proportion.
declare -A took
for prog in prx2sdf gablev14; do
  kind=prx families=6000 contributions=400000
  [[ $prog == gablev14 ]] && kind=gable contributions=700000
  for size in first fitted; do
    rm -rf "$work/$prog.orig" "$work/$prog.ref"
    "$bin/prxgen" --kind $kind --out "$work/$prog.orig" --seed 11 --families "$families" \
      --contributions "$contributions" --quiet
    prepare $prog
    cp -a "$orig" "$ref"
    dir=$ref
    clock
    t0=$now
    start_run $prog "$ref" "$work/run.log"
    rc=0
    wait "$pid" || rc=$?
    clock
    took[$prog]=$((now - t0))
    ((rc == 0)) || fail "$prog: the undisturbed run ended with exit code $rc"
    [[ $size == first && (${took[$prog]} -gt 1500000 || ${took[$prog]} -lt 400000) ]] || break
    # More families than these would pass the family identifiers of one run: a run made longer
    # gets more contributions only.
    ((took[$prog] < 500000)) || families=$((families * 500000 / took[$prog] + 50))
    contributions=$((contributions * 500000 / took[$prog] + 1000))
  done
  # The moments must fall inside the runs to come: the shortest of three undisturbed runs sets
  # them, as a busy machine makes one run longer than the next.
  for _ in 1 2; do
    rm -rf "$work/again"
    cp -a "$orig" "$work/again"
    clock
    t0=$now
    start_run $prog "$work/again" "$work/run.log"
    wait "$pid" || fail "$prog: an undisturbed run failed"
    clock
    ((now - t0 >= took[$prog])) || took[$prog]=$((now - t0))
  done
  rm -rf "$work/again"
  expected=$({ printf '%s\n' "${tables[@]}"; tr ' ' '\n' <<<"${outputs[$prog]}"; } | sort)
  [[ $(cd "$ref" && printf '%s\n' * | sort) == "$expected" ]] ||
    fail "$prog: the undisturbed run left other files than the tables and its outputs"
  echo "signal_test: $prog: $families families, $contributions contributions; an undisturbed run" \
    "takes $((took[$prog] / 1000)) ms"
done

declare -A signum=([INT]=2 [TERM]=15 [HUP]=1)
stops=0 finished=0 slowest=0
for prog in prx2sdf gablev14; do
  prepare $prog
  # The moments cover the undisturbed run but for its last tenth, each at a random point of its own
  # slot: a run of a busy machine may end a little sooner than the one measured.
  slot=$((took[$prog] * 9 / 10 / moments))
  ((slot > 0)) || slot=1
  for sig in INT TERM HUP; do
    n=${signum[$sig]}
    stopped=0 attempt=0
    while ((stopped < moments && attempt < 3 * moments)); do
      delay=$(((attempt % moments) * slot + (RANDOM << 15 | RANDOM) % slot))
      attempt=$((attempt + 1))
      what="$prog, SIG$sig at $((delay / 1000)) ms"
      rm -rf "$dir"
      cp -a "$orig" "$dir"
      before=$(tables_state "$dir")
      clock
      t0=$now
      start_run $prog "$dir" "$work/run.log"
      # Wait for the program to take charge of the signal, then for the moment. One that has not
      # taken charge 200 ms after its start (or by the moment, when later) gets the signal all
      # the same, is ended by the system and fails below.
      until in_charge "$pid" $prog "$n"; do
        clock
        if ((now - t0 > (delay > 200000 ? delay : 200000))) || ended "$pid"; then break; fi
        nap 0.001
      done
      clock
      if ((now - t0 < delay)); then nap "$(seconds $((t0 + delay - now)))"; fi
      kill -s "$sig" "$pid" 2>/dev/null || true
      clock
      sent=$now
      until ended "$pid"; do
        clock
        if ((now - sent > 5000000)); then
          kill -KILL "$pid" 2>/dev/null || true
          wait "$pid" 2>/dev/null || true
          fail "$what: the run did not end within 5 s of the signal"
        fi
        nap 0.002
      done
      clock
      if ((now - sent > slowest)); then slowest=$((now - sent)); fi
      rc=0
      wait "$pid" || rc=$?
      if ((rc == 128 + n)); then
        stopped=$((stopped + 1))
        grep -qF "$stopped_line" "$work/run.log" || fail "$what: exit $rc without the line \"$stopped_line\""
      elif ((rc == 0)); then
        finished=$((finished + 1))  # the signal came after the run had completed
      else
        fail "$what: exit code $rc (expected $((128 + n)), or 0 after a complete run)"
      fi
      check_folder $prog $rc "$before" "$what"
    done
    ((stopped == moments)) ||
      fail "$prog: only $stopped runs were stopped by SIG$sig before they ended (runs too short?)"
    stops=$((stops + stopped))
  done
done

# A closed console: the reader of the pipe goes away after the first line, or before the first.
pipes=0
for prog in prx2sdf gablev14; do
  prepare $prog
  for reader in "head -c 10" "true"; do
    rm -rf "$dir"
    cp -a "$orig" "$dir"
    before=$(tables_state "$dir")
    echo "(the console went to the pipe)" >"$work/run.log"
    set +e
    # shellcheck disable=SC2086  # the reader is a command and its arguments
    (run_cmd $prog "$dir" 2>&1) | $reader >/dev/null
    rc=${PIPESTATUS[0]}
    set -e
    what="$prog | $reader"
    ((rc == 0)) || fail "$what: exit code $rc"
    check_folder $prog 0 "$before" "$what"
    diff -r "$ref" "$dir" >"$work/diff.txt" 2>&1 || fail "$what: not the undisturbed result: $(head -20 "$work/diff.txt")"
    pipes=$((pipes + 1))
  done
done

# A stop on the data waits for a key (here a line of input that never comes): a signal at that
# wait only cuts it short. The program ends at once with the stop's own exit code, 2, without the
# stop's line, and the folder stays as the stop left it before the wait.
key_waits=0
for prog in prx2sdf gablev14; do
  kind=prx
  [[ $prog == gablev14 ]] && kind=gable
  rm -rf "$work/orphan.orig"
  "$bin/prxgen" --kind $kind --out "$work/orphan.orig" --seed 11 --families 60 --orphans 1 --quiet
  for sig in INT TERM HUP; do
    what="$prog, SIG$sig at the stop's wait for a key"
    dir=$work/w
    rm -rf "$dir" "$work/keys"
    cp -a "$work/orphan.orig" "$dir"
    mkfifo "$work/keys"
    sleep 60 >"$work/keys" &  # holds the input open: no key comes
    holder=$!
    (
      cd "$dir"
      trap - INT
      fixed_date
      exec "$bin/$prog" <"$work/keys" >"$work/run.log" 2>&1
    ) &
    pid=$!
    clock
    t0=$now
    until grep -qF "Your tables were only read" "$work/run.log" 2>/dev/null; do
      clock
      if ((now - t0 > 20000000)) || ended "$pid"; then fail "$what: no stop waiting for a key"; fi
      nap 0.01
    done
    nap 0.1
    at_wait=$(cd "$dir" && ls)
    ended "$pid" && fail "$what: the stop did not wait for a key"
    kill -s "$sig" "$pid"
    rc=0
    wait "$pid" || rc=$?
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    ((rc == 2)) || fail "$what: exit code $rc, expected the stop's 2"
    grep -qF "$stopped_line" "$work/run.log" && fail "$what: the line \"$stopped_line\" was shown"
    [[ $(cd "$dir" && ls) == "$at_wait" ]] || fail "$what: the folder changed after the wait began"
    for f in "$work/orphan.orig"/*; do
      cmp -s "$f" "$dir/${f##*/}" || fail "$what: ${f##*/} is not as it was"
    done
    key_waits=$((key_waits + 1))
  done
done

if crossed_midnight; then
  echo "signal_test: the runs crossed midnight without libfaketime; run again" >&2
  exit 1
fi
echo "signal_test: $stops runs stopped by SIGINT, SIGTERM or SIGHUP and $finished that had completed," \
  "each left the tables as they were and only whole outputs (slowest end $((slowest / 1000)) ms" \
  "after the signal); $pipes runs with a closed console completed; $key_waits signals at a" \
  "stop's wait for a key kept its exit code 2"
