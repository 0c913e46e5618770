#!/usr/bin/env bash
# Where a conversion spends its time: `perf record -g` of one run of PROGRAM on a fresh copy of the
# generated folder of SIZE contributions (the folders of bench/speed.sh, made if missing), from a
# Release build with frame pointers in its own build folder, then the top of the flat profile
# (`perf report --no-children`, by shared object and symbol) and the share of the samples taken in
# each phase of the conversion (`--children`, the phase functions in the order the program calls
# them, read from its convert()). The build keeps sibling calls as calls, so that a phase that ends
# in a call of its helper stays on the stack.
#
#   bash bench/profile.sh SIZE PROGRAM [--work DIR] [--build DIR] [--args "ARGS"] [--freq HZ] [--top N]
#
#   bash bench/profile.sh 2000000 prx2sdf
#
# --work DIR as for bench/speed.sh (default $TMPDIR/prx-bench); --build DIR the profiling build
# (default build-profile; the folders are generated with build-bench's prxgen, as bench/speed.sh
# does, so that they are shared); --args the program's command line (default none); --freq the
# sampling rate (default 2000 Hz); --top the lines of the flat profile (default 40). The recording
# stays in WORK/perf-SIZE-PROGRAM.data for `perf report -i`.
#
# perf needs the right to sample the kernel: root, or CAP_PERFMON, or
# kernel.perf_event_paranoid at most 1 (`sysctl kernel.perf_event_paranoid=1`); with 2 (Debian's
# default) an unprivileged user records user space only, and the kernel's share (writes, page
# faults) is missing. On a virtual machine without hardware counters perf samples cpu-clock.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: bash bench/profile.sh SIZE PROGRAM [--work DIR] [--build DIR] [--args \"ARGS\"] [--freq HZ] [--top N]" >&2
  exit 2
}
(($# >= 2)) || usage
size=$1 program=$2
shift 2
[[ $size =~ ^[0-9]+$ && ($program == prx2sdf || $program == gablev14) ]] || usage
work=${TMPDIR:-/tmp}/prx-bench
build="build-profile"
prog_args=
freq=2000
top=40
while (($#)); do
  case $1 in
    --work) work=$2; shift ;;
    --build) build=$2; shift ;;
    --args) prog_args=$2; shift ;;
    --freq) freq=$2; shift ;;
    --top) top=$2; shift ;;
    *) usage ;;
  esac
  shift
done
read -r -a args <<<"$prog_args"

perf=$(command -v perf || echo /usr/bin/perf)
[[ -x $perf ]] || { echo "profile: perf is missing (apt-get install -y linux-perf)" >&2; exit 1; }
paranoid=$(cat /proc/sys/kernel/perf_event_paranoid)
if ((EUID != 0 && paranoid > 1)); then
  echo "profile: kernel.perf_event_paranoid is $paranoid: user space only (see the head of this script)" >&2
fi

echo "== Release build with frame pointers in $build/" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPRX_SANITIZE=OFF -DPRX_WERROR=OFF \
  -DPRX_TESTS=OFF -DPRX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer -mno-omit-leaf-frame-pointer -fno-optimize-sibling-calls" >/dev/null
cmake --build "$build" --target prx2sdf gablev14 -j 6 >/dev/null
# The folders come from the benchmark build's generator, so both scripts share them.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPRX_SANITIZE=OFF -DPRX_WERROR=OFF \
  -DPRX_TESTS=OFF -DPRX_BENCH=OFF >/dev/null
cmake --build build-bench --target prxgen -j 6 >/dev/null
mkdir -p "$work"
work=$(cd "$work" && pwd)
bin=$root/build-bench/bin
# shellcheck source-path=SCRIPTDIR source=folders.sh
source "$root/bench/folders.sh"
generate "$size"

tools=$root/build-bench/bench-tools
mkdir -p "$tools"
if [[ ! -x $tools/measure || $root/bench/measure.cpp -nt $tools/measure ]]; then
  g++ -std=c++20 -O2 -Wall -Wextra -o "$tools/measure" "$root/bench/measure.cpp"
fi

run=$work/profile-run
data=$work/perf-$size-$program.data
rm -rf "$run"
cp -a "$(folder "$size" "$program")" "$run"
echo "== perf record -g -F $freq: $program${prog_args:+ $prog_args} on $size contributions" >&2
"$perf" record -g -F "$freq" -o "$data" -- \
  "$tools/measure" -C "$run" "$work/profile.result" "$root/$build/bin/$program" "${args[@]}" \
  >"$work/profile.log" 2>"$work/profile.err" </dev/null
read -r wall rss _ _ rc <"$work/profile.result"
rm -rf "$run"
((rc == 0)) || { echo "profile: $program ended with exit code $rc" >&2; tail -c 600 "$work/profile.log" >&2; exit 1; }
samples=$("$perf" report -i "$data" --stdio --no-children -g none --sort dso 2>/dev/null |
  awk '/^# Samples:/ {print $3; exit}')

echo "# $program on $size contributions: $wall s under perf, peak RSS $((rss / 1024)) MB, $samples samples"
echo
echo "## Flat profile (self time, --no-children), by shared object"
echo
"$perf" report -i "$data" --stdio --no-children -g none --sort dso --percent-limit 0.5 2>/dev/null |
  grep -v '^#' | grep -v '^$'
echo
echo "## Flat profile (self time, --no-children), top $top symbols"
echo
"$perf" report -i "$data" --stdio --no-children -g none --sort dso,sym 2>/dev/null |
  awk -v top="$top" '!/^#/ && NF && ++n <= top' # reads to the end: perf would die of a closed pipe

# The phases, in the order convert() calls them: each phase function's share of the samples of
# the run's own thread with everything it calls (--children), and that thread's CPU seconds in it.
# The loops a phase spreads over threads run partly on the threads the loops share, whose samples
# carry no phase: they are shown as one line, and the run's thread waits meanwhile (unsampled).
source_file=$root/apps/$program/$program.cpp
mapfile -t phases < <(awk '/^[A-Za-z]+ convert\(Run& r\) \{/ {on = 1; next}
  on && /^\}/ {exit}
  on { while (match($0, /[a-z_0-9]+\(r\)/)) { print substr($0, RSTART, RLENGTH - 3); $0 = substr($0, RSTART + RLENGTH) } }' "$source_file")
# Threads by number: the run's own thread is the program's first, its number the process's.
threads=$("$perf" report -i "$data" --stdio --no-children -g none --sort pid 2>/dev/null |
  awk -v prog="$program" '!/^#/ && NF { split($2, t, ":"); if (t[2] == prog) { sub(/%/, "", $1); print t[1], $1 } }' | sort -n)
main_tid=$(head -1 <<<"$threads" | cut -d' ' -f1)
main_share=$(head -1 <<<"$threads" | cut -d' ' -f2)
other_share=$(tail -n +2 <<<"$threads" | awk '{s += $2} END {printf "%.1f", s}')
cpu_all=$("$perf" report -i "$data" --stdio --no-children -g none --sort dso 2>/dev/null |
  awk '/^# Event count/ {print $NF / 1e9; exit}')
echo
echo "## Phases on the run's own thread (its samples within each phase function, --children)"
echo
echo "CPU time sampled: $cpu_all s on every thread; the run's own thread $main_share %, the threads of"
echo "the spread loops $other_share % (their samples carry no phase)."
echo
echo "| phase | share of the run thread's samples | its CPU s |"
echo "|---|---:|---:|"
"$perf" report -i "$data" --stdio --children -g none --sort sym --tid="$main_tid" \
  --percentage relative 2>/dev/null |
  awk -v list="${phases[*]}" -v cpu="$cpu_all" -v main="$main_share" '
    BEGIN { n = split(list, phase, " "); own = cpu * main / 100 }
    /^#/ || NF < 4 { next }
    {
      name = $0
      sub(/.*\] /, "", name)
      sub(/\(.*/, "", name)
      sub(/.*::/, "", name)
      if (!(name in share)) { share[name] = $1; sub(/%/, "", share[name]) }
    }
    END {
      for (i = 1; i <= n; i++) {
        s = (phase[i] in share) ? share[phase[i]] : 0
        total += s
        printf "| %s | %.1f %% | %.3f |\n", phase[i], s, s / 100 * own
      }
      printf "| (all phases) | %.1f %% | %.3f |\n", total, total / 100 * own
      printf "| (outside them: start, the end, stacks not walked) | %.1f %% | %.3f |\n", 100 - total, (100 - total) / 100 * own
    }'
echo
echo "(recording kept in $data: perf report -i $data)" >&2
