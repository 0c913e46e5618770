#!/usr/bin/env bash
# Speed, memory and output of prx2sdf and gablev14 at growing sizes, beside two baselines measured
# in the same run on the same folders:
#   - `pgdbf -P` dumping the folder's accounts.dbf to /dev/null (a fast C reader of the largest
#     table; -P: no progress bar);
#   - the durable I/O floor, bench/floor.cpp: every file of the folder read once, one read()
#     each, as many bytes written into a scratch folder as the program's run left in import files
#     and problem lists (and Report.htm with /R), file for file, and every file synced, as the run
#     puts its files on the disk before they take their names.
# Every program run is timed twice, redirected to a file and on a terminal (a pty made by
# `script`), each time on a fresh copy of the folder, and its check (`/C`, redirected) once beside
# them (not when --args holds /C already). A round runs prx2sdf (both ways, then its check),
# gablev14 (the same), then the baselines, and the rounds alternate which way goes first; the
# figures are the medians of the rounds.
#
#   bash bench/speed.sh                 200,000 / 2,000,000 / 10,000,000 contributions
#   bash bench/speed.sh --small         2,000 / 20,000 / 200,000 only
#   bash bench/speed.sh --sizes "200000 2000000" --runs 5
#
# Options: --small, --sizes "N ...", --runs N (rounds at every size; default 5 up to 2,000,000
# contributions, where runs are short and the noise the larger, 3 above), --terminal-max N (the
# terminal runs are made up to N contributions, default 2,000,000), --args "ARGS" (the programs'
# command line, e.g. "/R"; default none), --work DIR (generated folders are kept there and reused;
# default $TMPDIR/prx-bench), --build DIR (Release build folder, default build-bench), --report
# (the table again from the figures of the last run in WORK). The table goes to stdout and, as
# Markdown, to WORK/results.md. shellcheck: `shellcheck -x bench/*.sh` (folders.sh is sourced).
# --browser: at every size each program also runs once more with /R (not timed), and the size of
# its Report.htm and the time headless Chromium takes to show it (load, lay out and paint the
# window of 1280 x 900 into a PNG: --screenshot; median of 3, beside Chromium's time for an empty
# page) follow the table; with --report, the figures of the last such run.
#
# measure.cpp gives each command's wall time, peak RSS and /proc/PID/io counters. "Written" is the
# redirected run's wchar (every byte passed to write()) less its console output, which went to the
# log files: the bytes the run wrote into files, set against the bytes of the files it left.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sizes="200000 2000000 10000000"
runs=
terminal_max=2000000
prog_args=
work=${TMPDIR:-/tmp}/prx-bench
build="build-bench"
report_only=
browser=
while (($#)); do
  case $1 in
    --small) sizes="2000 20000 200000" ;;
    --sizes) sizes=$2; shift ;;
    --runs) runs=$2; shift ;;
    --terminal-max) terminal_max=$2; shift ;;
    --args) prog_args=$2; shift ;;
    --work) work=$2; shift ;;
    --build) build=$2; shift ;;
    --report) report_only=1 ;;
    --browser) browser=1 ;;
    *) echo "usage: bash bench/speed.sh [--small] [--sizes \"N ...\"] [--runs N] [--terminal-max N] [--args \"ARGS\"] [--work DIR] [--build DIR] [--browser] [--report]" >&2
       exit 2 ;;
  esac
  shift
done
if [[ -n $runs ]]; then
  ((runs >= 1)) || { echo "bench: --runs needs at least 1" >&2; exit 2; }
  ((runs >= 3)) || echo "bench: $runs round(s): the targets ask for medians of at least 3" >&2
fi
read -r -a args <<<"$prog_args"
# What a complete run leaves in any case: the contributions' import file, or for a check ("/C"),
# which writes nothing else, its report.
expected=Gables.SDF
checks=1
[[ " ${prog_args^^} " == *" /C "* ]] && expected=Report.htm checks=

mkdir -p "$work/m"
work=$(cd "$work" && pwd)
m=$work/m  # the measurements: one result line per command, and its console output
bin=$root/$build/bin
tools=$root/$build/bench-tools
# shellcheck source-path=SCRIPTDIR source=folders.sh
source "$root/bench/folders.sh"

if [[ -z $report_only ]]; then
  for tool in pgdbf script g++; do
    command -v "$tool" >/dev/null ||
      { echo "bench: $tool is missing: bash tools/setup.sh bench installs it" >&2; exit 1; }
  done
  echo "== Release build in $build/" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPRX_SANITIZE=OFF -DPRX_WERROR=OFF \
    -DPRX_TESTS=OFF -DPRX_BENCH=OFF >/dev/null
  cmake --build "$build" --target prx2sdf gablev14 prxgen -j 6 >/dev/null
  mkdir -p "$tools"
  for tool in measure floor; do
    if [[ ! -x $tools/$tool || $root/bench/$tool.cpp -nt $tools/$tool ]]; then
      g++ -std=c++20 -O2 -Wall -Wextra -o "$tools/$tool" "$root/bench/$tool.cpp"
    fi
  done
fi
measure=$tools/measure

# The raw figures: one line per measured command, and one per size and program for the folder
# and what the program left in it.
runs_tsv=$work/runs.tsv  # size, program, mode, round, seconds, RSS KB, wchar, write_bytes, exit, console bytes
left_tsv=$work/left.tsv  # size, program, folder bytes, bytes left, files left, unexpected files left
scratch=$work/run

# fresh SRC: a new copy of SRC in $scratch (not timed).
fresh() {
  rm -rf "$scratch"
  cp -a "$1" "$scratch"
}

# record SIZE NAME MODE ROUND RESULT CONSOLE_BYTES: adds the result line of one command.
record() {
  local line
  read -r line <"$5"
  [[ ${line##* } == 0 ]] || echo "bench: $2 $3 at $1 ended with exit code ${line##* } (see $5.err)" >&2
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "${line// /$'\t'}" "$6" >>"$runs_tsv"
}

names() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort; }

# convert SIZE PROGRAM MODE ROUND: one run of PROGRAM on a fresh copy of its folder, redirected to
# files or on a terminal, or its check (MODE check: redirected, with /C). Returns 1 when the run
# failed.
convert() {
  local c=$1 program=$2 mode=$3 k=$4 src
  src=$(folder "$c" "$program")
  local res=$m/$c-$program-$mode-$k want=$expected
  fresh "$src"
  if [[ $mode == redirected ]]; then
    "$measure" -C "$scratch" "$res" "$bin/$program" "${args[@]}" >"$res.out" 2>"$res.err" </dev/null
  elif [[ $mode == check ]]; then
    want=Report.htm
    "$measure" -C "$scratch" "$res" "$bin/$program" "${args[@]}" /C >"$res.out" 2>"$res.err" </dev/null
  else
    # script gives the program a pty for its standard streams and copies what it shows into
    # $res.out; the program is timed inside, so script's own start and end are not in the figure.
    SHELL=/bin/bash script -qfec "$(printf '%q ' "$measure" -C "$scratch" "$res" "$bin/$program" "${args[@]}")" \
      /dev/null >"$res.out" 2>"$res.err" </dev/null
  fi
  local rc=none
  [[ -s $res ]] && read -r _ _ _ _ rc <"$res"
  if [[ $rc != 0 || ! -f $scratch/$want ]]; then
    echo "bench: $program failed on $src ($mode, exit $rc); its output:" >&2
    tail -c 600 "$res.out" >&2
    return 1
  fi
  local console
  console=$(($(stat -c %s "$res.out") + $(stat -c %s "$res.err")))
  record "$c" "$program" "$mode" "$k" "$res" "$console"
  # What the run left: the files that were not in the folder before. The first redirected run
  # of a size gives the sizes the floor writes.
  if [[ $mode == redirected && ! -f $m/$c-$program.left ]]; then
    local name bytes=0 count=0 others=
    : >"$m/$c-$program.left"
    while IFS= read -r name; do
      local size
      size=$(stat -c %s "$scratch/$name")
      echo "$size" >>"$m/$c-$program.left"
      bytes=$((bytes + size))
      count=$((count + 1))
      shopt -s nocasematch
      [[ $name == *.sdf || $name == *.bad || $name == report.htm ]] || others+="$name "
      shopt -u nocasematch
    done < <(comm -13 <(names "$src") <(names "$scratch"))
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$c" "$program" "$(du -sb --apparent-size "$src" | cut -f1)" \
      "$bytes" "$count" "${others% }" >>"$left_tsv"
  fi
  rm -rf "$scratch"
}

# baselines SIZE PROGRAM ROUND: pgdbf and the floor on fresh copies of PROGRAM's folder.
baselines() {
  local c=$1 program=$2 k=$3 src accounts
  src=$(folder "$c" "$program")
  local res=$m/$c-$program-pgdbf-$k
  fresh "$src"
  accounts=$(find "$scratch" -maxdepth 1 -iname accounts.dbf | head -1)
  "$measure" "$res" pgdbf -P "$accounts" >/dev/null 2>"$res.err" </dev/null
  record "$c" "$program" pgdbf "$k" "$res" 0
  res=$m/$c-$program-floor-$k
  fresh "$src"
  rm -rf "$work/floor-out"
  mkdir -p "$work/floor-out"
  local sizes_left
  mapfile -t sizes_left <"$m/$c-$program.left"
  "$measure" "$res" "$tools/floor" "$scratch" "$work/floor-out" "${sizes_left[@]}" \
    >/dev/null 2>"$res.err" </dev/null
  record "$c" "$program" floor "$k" "$res" 0
  rm -rf "$scratch" "$work/floor-out"
}

# The report's size and the time a browser takes to show it, one line per size and program.
browser_tsv=$work/browser.tsv  # size, program, Report.htm bytes, seconds (median), empty page s
chromium=$(command -v chromium || command -v chromium-browser || true)
if [[ -n $browser && -z $chromium ]]; then
  echo "bench: --browser needs chromium" >&2
  exit 1
fi

# shown FILE: the seconds headless Chromium takes to load FILE and paint its first window, the
# median of 3 (each with a profile of its own).
shown() {
  local k times=() profile args
  for k in 1 2 3; do
    profile=$(mktemp -d "$work/profile.XXXXXX")
    # shellcheck disable=SC2054  # the comma is Chromium's, in the window's size
    args=(--headless --disable-gpu --no-first-run --disable-background-networking
      --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars
      --window-size=1280,900 --screenshot="$profile/shot.png")
    (($(id -u) == 0)) && args+=(--no-sandbox)
    "$measure" "$work/shown" "$chromium" "${args[@]}" "file://$1" >/dev/null 2>&1 </dev/null
    times+=("$(cut -d' ' -f1 "$work/shown")")
    rm -rf "$profile"
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}

# view SIZE PROGRAM: Report.htm of a run with /R on a fresh copy, its size and the time to show it.
view() {
  local c=$1 program=$2 empty
  fresh "$(folder "$c" "$program")"
  (cd "$scratch" && "$bin/$program" "${args[@]}" /R </dev/null >/dev/null 2>&1) ||
    { echo "bench: $program /R failed at $c" >&2; return 0; }
  printf '<!DOCTYPE html>\n<html><body><p>empty</p></body></html>\n' >"$work/empty.htm"
  empty=$(shown "$work/empty.htm")
  printf '%s\t%s\t%s\t%s\t%s\n' "$c" "$program" "$(stat -c %s "$scratch/Report.htm")" \
    "$(shown "$scratch/Report.htm")" "$empty" >>"$browser_tsv"
  rm -rf "$scratch"
}

if [[ -z $report_only ]]; then
  : >"$runs_tsv"
  [[ -z $browser ]] || : >"$browser_tsv"
  : >"$left_tsv"
  rm -f "$m"/*
  {
    echo "commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' (with changes)'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
    echo "program arguments: ${prog_args:-none}; ${runs:-5 (3 above 2,000,000)} rounds, medians"
  } >"$work/about"
  for c in $sizes; do
    generate "$c"
    n=${runs:-$( ((c <= 2000000)) && echo 5 || echo 3)}
    echo "== $c contributions ($n rounds)" >&2
    failed=
    for ((k = 0; k < n; k++)); do
      if ((c > terminal_max)); then
        modes=(redirected)
      elif ((k % 2 == 0)); then
        modes=(redirected terminal)
      else
        modes=(terminal redirected)
      fi
      [[ -n $checks ]] && modes+=(check)
      for program in prx2sdf gablev14; do
        [[ " $failed " == *" $program "* ]] && continue
        for mode in "${modes[@]}"; do
          convert "$c" "$program" "$mode" "$k" || { failed+=" $program"; break; }
        done
      done
      for program in prx2sdf gablev14; do
        [[ " $failed " == *" $program "* ]] || baselines "$c" "$program" "$k"
      done
    done
    if [[ -n $browser ]]; then
      for program in prx2sdf gablev14; do
        [[ " $failed " == *" $program "* ]] || view "$c" "$program"
      done
    fi
    for program in $failed; do
      printf '%s\t%s\t%s\tFAILED\t\t\n' "$c" "$program" "$(du -sb --apparent-size "$(folder "$c" "$program")" | cut -f1)" >>"$left_tsv"
    done
  done
fi

# The table and the targets, from the medians of the rounds.
awk -F'\t' -v about="$(cat "$work/about" 2>/dev/null)" '
  function median(key,    n, i, j, v, t) {
    n = count[key]
    if (n == 0) return ""
    for (i = 1; i <= n; i++) v[i] = val[key, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function add(key, x) { val[key, ++count[key]] = x }
  function f(x, fmt) { return x == "" ? "-" : sprintf(fmt, x) }
  function verdict(ok, any) { return !any ? "not measured" : ok ? "met" : "NOT met" }
  # One target line: RATIO[size, P] at most MOST at every size measured from FROM contributions up
  # to (not with) BELOW, with TEXT of each size; WHERE says which sizes.
  function some_sizes(p, ratio, most, from, below, text, what, where,    r, key, part, ok, any, figs) {
    ok = 1; any = 0; figs = ""
    for (r = 1; r <= rows; r++) {
      key = order[r]; split(key, part, SUBSEP)
      if (part[2] != p || part[1] < from || part[1] >= below || !(key in red) || ratio[key] == "") continue
      any = 1; if (ratio[key] > most) ok = 0
      figs = figs sprintf("%s%d: %s", figs == "" ? "" : "; ", part[1], text[key])
    }
    printf "- %s %s %s: %s%s\n", p, what, where, verdict(ok, any), any ? " (" figs ")" : ""
  }
  function every_size(p, ratio, most, text, what) { some_sizes(p, ratio, most, 0, 1e18, text, what, "at every size") }
  FNR == NR {  # left.tsv
    key = $1 SUBSEP $2
    if (!(key in folder)) order[++rows] = key
    folder[key] = $3; left[key] = $4; files[key] = $5; others[key] = $6
    if ($4 == "FAILED") failed[key] = 1
    next
  }
  {  # runs.tsv: size program mode round seconds rss wchar write_bytes exit console
    key = $1 SUBSEP $2
    add(key SUBSEP $3 SUBSEP "s", $5)
    if (($3 == "redirected" || $3 == "terminal") && $6 > peak[key]) peak[key] = $6
    if ($3 == "check" && $6 > check_peak[key]) check_peak[key] = $6
    if ($3 == "redirected") { add(key SUBSEP "written", $7 - $10); add(key SUBSEP "wbytes", $8) }
  }
  END {
    mb = 1e6
    if (about != "") printf "%s\n\n", about
    print "| contributions | program | folder MB | redirected s | terminal s | terminal / redirected | check /C s | check / run | peak RSS MB | check peak RSS MB | RSS limit MB | written MB (wchar less console) | write_bytes MB | left MB | written / left | pgdbf -P s | x pgdbf | floor s | x floor | s per M contributions |"
    print "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (r = 1; r <= rows; r++) {
      key = order[r]; split(key, part, SUBSEP); c = part[1]; p = part[2]
      limit[key] = 1.2 * folder[key] + 64 * 1024 * 1024
      if (key in failed) {
        printf "| %d | %s | %.1f | FAILED | | | | | | | %.1f | | | | | | | | | |\n", c, p, folder[key] / mb, limit[key] / mb
        continue
      }
      red[key] = median(key SUBSEP "redirected" SUBSEP "s"); term[key] = median(key SUBSEP "terminal" SUBSEP "s")
      pg[key] = median(key SUBSEP "pgdbf" SUBSEP "s"); fl[key] = median(key SUBSEP "floor" SUBSEP "s")
      wr[key] = median(key SUBSEP "written"); wb = median(key SUBSEP "wbytes")
      tr[key] = term[key] == "" ? "" : term[key] / red[key]
      chk[key] = median(key SUBSEP "check" SUBSEP "s"); cr[key] = chk[key] == "" ? "" : chk[key] / red[key]
      cr_text[key] = chk[key] == "" ? "" : sprintf("%.3f s against %.3f s, %.2f x", chk[key], red[key], cr[key])
      wl[key] = left[key] > 0 ? wr[key] / left[key] : ""
      xp[key] = pg[key] > 0 ? red[key] / pg[key] : ""; xf[key] = fl[key] > 0 ? red[key] / fl[key] : ""
      rss = peak[key] * 1024
      rss_x[key] = rss / limit[key]; rss_text[key] = sprintf("%.1f MB against %.1f MB", rss / mb, limit[key] / mb)
      crss = key in check_peak ? check_peak[key] * 1024 : ""
      crss_x[key] = crss == "" ? "" : crss / limit[key]
      crss_text[key] = crss == "" ? "" : sprintf("%.1f MB against %.1f MB", crss / mb, limit[key] / mb)
      xf_text[key] = f(xf[key], "%.2f x"); wl_text[key] = f(wl[key], "%.2f x")
      xp_text[key] = sprintf("%.3f s against %.3f s, %.2f x", red[key], pg[key], xp[key])
      printf "| %d | %s | %.1f | %.3f | %s | %s | %s | %s | %.1f | %s | %.1f | %.1f | %.1f | %.1f | %s | %.3f | %s | %.3f | %s | %.2f |\n",
        c, p, folder[key] / mb, red[key], f(term[key], "%.3f"), f(tr[key], "%.2f"), f(chk[key], "%.3f"), f(cr[key], "%.2f"),
        rss / mb, crss == "" ? "-" : sprintf("%.1f", crss / mb), limit[key] / mb,
        wr[key] / mb, wb / mb, left[key] / mb, f(wl[key], "%.2f"), pg[key], f(xp[key], "%.2f"), fl[key], f(xf[key], "%.2f"),
        red[key] / (c / 1e6)
      if (others[key] != "") unexpected = unexpected sprintf("\n  (%s at %d also left: %s)", p, c, others[key])
    }
    print ""
    n = split("prx2sdf gablev14", names, " ")
    for (i = 1; i <= n; i++)
      some_sizes(names[i], xp, 0.5, 2000000, 1e18, xp_text, "at most 0.5 x pgdbf -P on its folder", "from 2,000,000 on")
    for (i = 1; i <= n; i++)
      some_sizes(names[i], xf, 1.3, 2000000, 1e18, xf_text, "at most 1.3 x the durable floor", "from 2,000,000 on")
    # Below: start-up, the small phases and the sync weigh more.
    for (i = 1; i <= n; i++)
      some_sizes(names[i], xf, 2.0, 0, 2000000, xf_text, "at most 2 x the durable floor", "below 2,000,000")
    for (i = 1; i <= n; i++) every_size(names[i], cr, 1.0, cr_text, "check (/C) no slower than a run")
    for (i = 1; i <= n; i++) {
      p = names[i]; a = 200000 SUBSEP p; b = 10000000 SUBSEP p
      any = (a in red) && (b in red)
      g = any ? (red[b] / 10) / (red[a] / 0.2) : 0
      printf "- %s time per contribution at 10,000,000 at most 1.3 x that at 200,000: %s%s\n", p, verdict(any && g <= 1.3, any),
        any ? sprintf(" (%.3f against %.3f s per M, %.2f x)", red[b] / 10, red[a] / 0.2, g) : ""
    }
    for (i = 1; i <= n; i++) every_size(names[i], rss_x, 1.0, rss_text, "peak RSS at most 1.2 x the folder + 64 MB")
    for (i = 1; i <= n; i++) every_size(names[i], crss_x, 1.0, crss_text, "check (/C) peak RSS at most 1.2 x the folder + 64 MB")
    for (i = 1; i <= n; i++) {
      p = names[i]; ok = 1; any = 0; figs = ""
      for (j = 1; j <= 2; j++) {
        c = j == 1 ? 200000 : 2000000; key = c SUBSEP p
        if (!(key in red) || tr[key] == "") { figs = figs sprintf("%s%d: not measured", figs == "" ? "" : "; ", c); continue }
        any++; if (tr[key] > 1.1) ok = 0
        figs = figs sprintf("%s%d: %.3f s against %.3f s, %.2f x", figs == "" ? "" : "; ", c, term[key], red[key], tr[key])
      }
      printf "- %s on a terminal at most 1.1 x redirected at 200,000 and 2,000,000: %s (%s)\n", p,
        !ok ? "NOT met" : any == 2 ? "met" : any ? "met where measured, not measured at both sizes" : "not measured", figs
    }
    for (i = 1; i <= n; i++)
      every_size(names[i], wl, 1.2, wl_text, "bytes written at most 1.2 x the bytes of the files it leaves")
    slower = ""; any = 0
    for (r = 1; r <= rows; r++) {
      key = order[r]; split(key, part, SUBSEP)
      if (part[2] != "prx2sdf") continue
      other = part[1] SUBSEP "gablev14"
      if (!(key in red) || !(other in red)) continue
      any = 1; if (red[other] > red[key]) slower = slower " " part[1]
    }
    printf "- gablev14 at least as fast as prx2sdf on the same contributions: %s\n", !any ? "not measured" : slower == "" ? "met at every size" : "NOT met at" slower
    for (r = 1; r <= rows; r++) if (order[r] in failed) { split(order[r], part, SUBSEP); printf "- %s FAILED at %d\n", part[2], part[1] }
    if (unexpected != "") printf "Files other than import files, problem lists and Report.htm:%s\n", unexpected
  }' "$left_tsv" "$runs_tsv" | tee "$work/results.md"
if [[ -s $browser_tsv ]]; then
  awk -F'\t' 'BEGIN { print "" }
    { printf "- %s at %d: Report.htm %.1f MB, shown by headless Chromium in %.2f s (an empty page: %.2f s)\n", $2, $1, $3 / 1e6, $4, $5 }' \
    "$browser_tsv" | tee -a "$work/results.md"
fi
echo >&2
echo "(table also in $work/results.md; folders kept in $work/gen-*; raw figures in $runs_tsv)" >&2
