# shellcheck shell=bash disable=SC2154
# The generated folders of the benchmarks, for bench/speed.sh and bench/profile.sh (sourced; both set
# $bin, the build's bin folder with prxgen, and $work, where the folders are kept).
#
# Folder WORK/gen-N holds prx/ (a PRX ver 3 folder with N contributions) and gable/ (a Gable
# ver 1.4 folder with the same PEOPLE.DBF, Accounts.DBF and ACC_NUM.DBF, so both programs convert
# the same contributions). A folder is made once and reused while its stamp (the generator's
# arguments and the generator itself) stays the same.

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

# generate N: makes WORK/gen-N unless it is there and current.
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

# folder N PROGRAM: the folder PROGRAM converts at N contributions.
folder() {
  if [[ $2 == gablev14 ]]; then echo "$work/gen-$1/gable"; else echo "$work/gen-$1/prx"; fi
}
