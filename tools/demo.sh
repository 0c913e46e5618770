#!/usr/bin/env bash
# A first look: builds the programs, converts a fresh copy of the bundled sample folder with the
# conversion report (/R) and shows the files the conversion wrote, with their first lines, and
# where the report is.
#
#   bash tools/demo.sh          prx2sdf on a copy of sample/prx, in demo/prx
#   bash tools/demo.sh gable    gablev14 on a copy of sample/gable, in demo/gable
#
# Without the bundled folder the sample is made by prxgen at the same fixed seed. PRX_BUILD_DIR
# names another build folder than build/ (configured RelWithDebInfo); PRX_JOBS the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup.sh build  # cmake and the compiler, when a fresh machine lacks them

kind=${1:-prx}
case $kind in
  prx)
    program=prx2sdf
    outputs=(Labels.SDF Person.SDF Gables.SDF GableAcc.SDF EnvZero.BAD Labels.BAD Report.htm)
    make_sample=(--kind prx --seed 1993 --families 250 --persons 650 --givers 150
                 --contributions 3000 --labels 30)
    ;;
  gable)
    program=gablev14
    outputs=(Labels.SDF Gables.SDF GableAcc.SDF People.BAD Report.htm)
    make_sample=(--kind gable --seed 1994 --givers 150 --contributions 3000)
    ;;
  *)
    echo "usage: bash tools/demo.sh [prx|gable]" >&2
    exit 2
    ;;
esac

build=${PRX_BUILD_DIR:-build}
jobs=${PRX_JOBS:-4}
echo "== Building $program (in $build/)"
if [[ $build == build ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target prx2sdf gablev14 prxgen -j "$jobs" >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target prx2sdf gablev14 prxgen -j "$jobs" >/dev/null
fi
bin=$root/$build/bin

sample=sample/$kind
if [[ ! -d $sample ]]; then
  sample=demo/sample-$kind
  echo "== No bundled sample: making one in $sample/"
  rm -rf "$sample"
  "$bin/prxgen" --out "$sample" --quiet "${make_sample[@]}"
fi

work=demo/$kind
echo "== Converting a fresh copy of $sample/ in $work/"
rm -rf "$work"
mkdir -p demo
cp -r "$sample" "$work"
status=0
# No keyboard: a stop that waits for a key goes on at once.
(cd "$work" && "$bin/$program" /R </dev/null) || status=$?
echo
if ((status != 0)); then
  echo "== $program stopped with exit code $status; the folder is $work/" >&2
  exit "$status"
fi

# The office's own tables must be back exactly as they were.
changed=()
for table in "$sample"/*; do
  cmp -s "$table" "$work/$(basename "$table")" || changed+=("$(basename "$table")")
done
if ((${#changed[@]})); then
  echo "== WARNING: tables not restored unchanged: ${changed[*]}" >&2
else
  echo "== The tables in $work/ are back exactly as they were."
fi

# Code page 437 text shown in this terminal's characters, line ends dropped, long lines cut.
show() {
  head -n "$2" "$1" | tr -d '\r' | { iconv -f CP437 -t UTF-8 2>/dev/null || cat; } |
    cut -c 1-"${COLUMNS:-120}" | sed 's/^/    /'
}

echo "== Files written by $program in $root/$work/:"
for f in "${outputs[@]}"; do
  if [[ -f $work/$f ]]; then
    printf '  %-13s %9d bytes %7d lines\n' "$f" "$(stat -c %s "$work/$f")" \
      "$(tr -cd '\n' <"$work/$f" | wc -c)"
  else
    printf '  %-13s missing\n' "$f"
  fi
done
for f in "${outputs[@]}"; do
  [[ -s $work/$f && $f != *.htm ]] || continue
  echo
  echo "-- $work/$f (first lines)"
  show "$work/$f" "$([[ $f == *.BAD ]] && echo 8 || echo 4)"
done

echo
echo "== The conversion report (where every record and every cent went, the envelope numbers"
echo "   that changed, the problem lists): $root/$work/Report.htm"
echo "   Open it in a web browser: file://$root/$work/Report.htm"
