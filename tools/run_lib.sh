# shellcheck shell=bash
# Sourced by the reliability scripts: the fixed date every run sees, and pauses, a clock and a
# look at a run's process that start no process (a subshell costs a millisecond, which the moments
# of a run cannot spare).
#
# Every run sees 2 March 1993 through libfaketime when it is installed (the family identifiers
# carry the date); without it the scripts refuse to judge runs that straddle midnight.

faketime_lib=""
for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/*/faketime/libfaketime.so.1; do
  [[ -f $f ]] && { faketime_lib=$f; break; }
done
# The day the script started, to tell whether its runs crossed midnight.
day=$(date +%F)

# In the subshell of a run, before it execs the program: the fixed date.
fixed_date() {
  if [[ -n $faketime_lib ]]; then
    export LD_PRELOAD=$faketime_lib FAKETIME="1993-03-02 10:00:00"
    # Sanitizer builds want their runtime first; the preloaded clock is harmless to them.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
  fi
}

# True when the runs could have seen two dates.
crossed_midnight() { [[ -z $faketime_lib && $(date +%F) != "$day" ]]; }

# A pause without a child process: a read from a pipe that nobody writes to runs out of time.
exec {nap_fd}<> <(:)
nap() { read -r -t "$1" -u "$nap_fd" _ || true; }
# The wall clock in microseconds, in $now.
# shellcheck disable=SC2034 # read by the scripts that source this
clock() { now=${EPOCHREALTIME/./}; }

# ended PID: the process is gone or a zombie waiting for its parent (read from /proc).
ended() {
  local state=""
  read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" || return 0
  [[ $state == Z ]]
}

# start_program PROGRAM DIR LOG [ARGS...]: $bin/PROGRAM in DIR in the background, without a terminal
# or typed input, its console to LOG; its pid in $pid. It gets the ordinary Ctrl-C handling back (a
# shell starts its background commands with SIGINT ignored), and with $pretend set it takes that
# for the disk's free space (as when another program fills the disk after the run looked).
# shellcheck disable=SC2034,SC2154 # $pid is the caller's; $bin is set by the sourcing script
start_program() {
  local prog=$1 in=$2 log=$3
  shift 3
  (
    cd "$in" || exit 1
    trap - INT
    fixed_date
    [[ -z ${pretend:-} ]] || export PRX_PRETEND_FREE_BYTES=$pretend
    exec "$bin/$prog" "$@" </dev/null >"$log" 2>&1
  ) &
  pid=$!
}

# LINES: for a failure's message, the last LINES lines of the run's console ($work/run.log) and
# what the folder $dir holds.
# shellcheck disable=SC2154 # $work and $dir are the sourcing script's
show_failed_run() {
  echo "--- console:" >&2
  tr '\r' '\n' <"$work/run.log" | grep -v '^$' | tail -"$1" >&2 || true
  ls -la "$dir" >&2 || true
}
