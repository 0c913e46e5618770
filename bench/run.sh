#!/usr/bin/env bash
# Speed and memory of prx2sdf and gablev14 at growing sizes, beside two baselines measured in the
# same run on the same folders: `cp -r` of the folder (touching every byte once) and Debian's
# pgdbf dumping the folder's accounts.dbf to /dev/null (a fast C reader of the same table).
#
#   bash bench/run.sh                 2,000 / 20,000 / 200,000 / 2,000,000 / 10,000,000
#   bash bench/run.sh --small         2,000 / 20,000 / 200,000 only
#   bash bench/run.sh --sizes "2000 2000000" --runs 3
#
# Options: --small, --sizes "N ...", --runs N (best of N; default 3 up to 200,000, 1 above),
# --work DIR (generated folders are kept there and reused; default $TMPDIR/prx-bench),
# --build DIR (Release build folder, default build-bench), --report (the table again from the
# figures of the last run in WORK). The table goes to stdout and, as Markdown, to WORK/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sizes="2000 20000 200000 2000000 10000000"
runs=
work=${TMPDIR:-/tmp}/prx-bench
build="build-bench"
report_only=
while (($#)); do
  case $1 in
    --small) sizes="2000 20000 200000" ;;
    --sizes) sizes=$2; shift ;;
    --runs) runs=$2; shift ;;
    --work) work=$2; shift ;;
    --build) build=$2; shift ;;
    --report) report_only=1 ;;
    *) echo "usage: bash bench/run.sh [--small] [--sizes \"N ...\"] [--runs N] [--work DIR] [--build DIR] [--report]" >&2
       exit 2 ;;
  esac
  shift
done

for tool in /usr/bin/time pgdbf; do
  [[ -z $report_only ]] || break
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install -y ${tool##*/})" >&2; exit 1; }
done

if [[ -z $report_only ]]; then
  echo "== Release build in $build/" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPRX_SANITIZE=OFF -DPRX_WERROR=OFF \
    -DPRX_TESTS=OFF -DPRX_BENCH=OFF >/dev/null
  cmake --build "$build" --target prx2sdf gablev14 prxgen -j 4 >/dev/null
fi
bin=$root/$build/bin
mkdir -p "$work/m"
work=$(cd "$work" && pwd)
m=$work/m  # the measurements: time -v reports and the programs' output

# Family and person counts grow with the contributions up to 28,000 / 80,000 (28,000 families
# and the free-form labels stay below the 28,739 identifiers of one run).
params() {
  local c=$1
  case $c in
    2000) echo "--families 200 --persons 520 --givers 100 --labels 20" ;;
    20000) echo "--families 2000 --persons 5200 --givers 600 --labels 200" ;;
    200000) echo "--families 8000 --persons 22000 --givers 3000 --labels 300" ;;
    *)
      local f=$((c / 25)) g=$((c / 33))
      ((f < 100)) && f=100
      ((f > 28000)) && f=28000
      ((g < 50)) && g=50
      ((g > 6000)) && g=6000
      local p=$((f * 80000 / 28000)) l=$((f / 10))
      ((l > 300)) && l=300
      echo "--families $f --persons $p --givers $g --labels $l"
      ;;
  esac
}

# Generates the folder once per size and generator; the Gable folder holds the same contribution
# tables, so both programs convert the same contributions.
generate() {
  local c=$1 dir=$work/gen-$1
  local args stamp
  args="--kind prx --seed 42 --contributions $c $(params "$c")"
  stamp="$args $(md5sum <"$bin/prxgen" | cut -c1-12)"
  if [[ -f $dir/stamp && $(cat "$dir/stamp") == "$stamp" ]]; then return; fi
  echo "== Generating $c contributions: prxgen $args" >&2
  rm -rf "$dir"
  # shellcheck disable=SC2086
  "$bin/prxgen" --out "$dir/prx" --quiet $args
  mkdir -p "$dir/gable"
  cp "$dir/prx/PEOPLE.DBF" "$dir/prx/Accounts.DBF" "$dir/prx/ACC_NUM.DBF" "$dir/gable/"
  echo "$stamp" >"$dir/stamp"
}

# measure OUT CMD...: wall seconds (clock around the command) and peak RSS in KB into OUT.
measure() {
  local out=$1
  shift
  local t0 t1 rc=0
  t0=$EPOCHREALTIME
  /usr/bin/time -v -o "$out.time" "$@" >"$out.stdout" 2>"$out.stderr" </dev/null || rc=$?
  t1=$EPOCHREALTIME
  local rss
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$out.time")
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}') $rss $rc" >"$out"
}

# best OUT CMD...: the fastest of the runs (its RSS with it).
best_of() {
  local n=$1 out=$2
  shift 2
  local k best=
  for ((k = 0; k < n; k++)); do
    measure "$out.$k" "$@"
    if [[ -z $best ]] || awk -v a="$(cut -d' ' -f1 "$out.$k")" -v b="$(cut -d' ' -f1 "$best")" \
      'BEGIN {exit !(a < b)}'; then best=$out.$k; fi
  done
  cp "$best" "$out"
}

folder_bytes() { du -sb --apparent-size "$1" | cut -f1; }

# convert PROGRAM FOLDER OUT N: N fresh copies (each copy timed as the cp baseline), converted.
convert() {
  local program=$1 src=$2 out=$3 n=$4 k
  local cp_best='' run_best=''
  for ((k = 0; k < n; k++)); do
    local run=$work/run
    rm -rf "$run"
    measure "$out.cp.$k" cp -r "$src" "$run"
    measure "$out.run.$k" env -C "$run" "$bin/$program"
    read -r _ _ rc <"$out.run.$k"
    if ((rc != 0)) || [[ ! -f $run/Gables.SDF ]]; then
      echo "bench: $program failed on $src (exit $rc); its output:" >&2
      tail -c 600 "$out.run.$k.stdout" >&2
      echo "FAILED" >"$out"
      return
    fi
    for pair in "cp:$out.cp.$k" "run:$out.run.$k"; do
      local name=${pair%%:*} file=${pair#*:} var
      var=${name}_best
      if [[ -z ${!var} ]] || awk -v a="$(cut -d' ' -f1 "$file")" -v b="$(cut -d' ' -f1 "${!var}")" \
        'BEGIN {exit !(a < b)}'; then printf -v "$var" '%s' "$file"; fi
    done
    rm -rf "$run"
  done
  echo "$(cat "$run_best") $(cut -d' ' -f1 "$cp_best")" >"$out"
}

results=$work/results.tsv
[[ -n $report_only ]] || : >"$results"
for c in $sizes; do
  [[ -z $report_only ]] || break
  generate "$c"
  n=${runs:-$( ((c <= 200000)) && echo 3 || echo 1)}
  dir=$work/gen-$c
  echo "== $c contributions ($n run(s) each)" >&2
  best_of "$n" "$m/pgdbf" pgdbf "$dir/prx/Accounts.DBF"
  pg=$(cut -d' ' -f1 "$m/pgdbf")
  for program in prx2sdf gablev14; do
    folder=$dir/prx
    [[ $program == gablev14 ]] && folder=$dir/gable
    convert "$program" "$folder" "$m/$program" "$n"
    if [[ $(cat "$m/$program") == FAILED ]]; then
      printf '%s\t%s\t%s\tFAILED\n' "$c" "$program" "$(folder_bytes "$folder")" >>"$results"
      continue
    fi
    read -r secs rss _ cps <"$m/$program"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$c" "$program" "$(folder_bytes "$folder")" "$secs" \
      "$rss" "$cps" "$pg" >>"$results"
  done
done

# One table: per size and program.
awk -F'\t' '
  BEGIN {
    printf "| contributions | program | input MB | seconds | MB/s | s per M contributions | peak RSS MB | RSS per input byte | cp -r s | x cp -r | pgdbf s | x pgdbf |\n"
    printf "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
  }
  $4 == "FAILED" { printf "| %d | %s | %.1f | FAILED | | | | | | | | |\n", $1, $2, $3 / 1e6; next }
  {
    mb = $3 / 1e6; s = $4; rss = $5 * 1024
    printf "| %d | %s | %.1f | %.3f | %.1f | %.2f | %.1f | %.2f | %.3f | %.1f | %.3f | %.2f |\n",
      $1, $2, mb, s, mb / s, s / ($1 / 1e6), rss / 1e6, rss / $3, $6, s / $6, $7, s / $7
  }' "$results" | tee "$work/results.md"

# The targets, read off the same figures.
awk -F'\t' '
  $4 != "FAILED" { key = $1 SUBSEP $2; sec[key] = $4; rss[key] = $5 * 1024; bytes[key] = $3; pg[$1] = $7; seen[$1] = 1 }
  END {
    print ""
    if ((2000000 SUBSEP "prx2sdf") in sec)
      printf "- prx2sdf at 2,000,000: %.2f s against pgdbf %.2f s: %s\n", sec[2000000, "prx2sdf"], pg[2000000],
        sec[2000000, "prx2sdf"] <= pg[2000000] ? "met" : "NOT met"
    split("prx2sdf gablev14", names, " ")
    for (i = 1; i <= 2; i++) {
      n = names[i]
      if (((200000 SUBSEP n) in sec) && ((10000000 SUBSEP n) in sec)) {
        r = (sec[10000000, n] / 10) / (sec[200000, n] / 0.2)
        printf "- %s time per contribution at 10,000,000 / at 200,000: %.2f (target at most 1.3): %s\n", n, r, r <= 1.3 ? "met" : "NOT met"
      }
      worst = ""; ok = 1
      for (k in sec) {
        split(k, part, SUBSEP)
        if (part[2] != n) continue
        limit = 2 * bytes[k] + 64 * 1024 * 1024
        if (rss[k] > limit) { ok = 0; worst = worst " " part[1] }
      }
      printf "- %s peak memory at most twice the folder plus 64 MB: %s\n", n, ok ? "met at every size" : "NOT met at" worst
    }
    for (c in seen)
      if (((c SUBSEP "prx2sdf") in sec) && ((c SUBSEP "gablev14") in sec) && sec[c, "gablev14"] > sec[c, "prx2sdf"])
        slower = slower " " c
    printf "- gablev14 at least as fast as prx2sdf: %s\n", slower == "" ? "met at every size" : "NOT met at" slower
  }' "$results" | tee -a "$work/results.md"
echo >&2
echo "(table also in $work/results.md; folders kept in $work/gen-*)" >&2
