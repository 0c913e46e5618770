#!/usr/bin/env bash
# check_layers.sh SOURCE [BUILD [LINK_FLAGS]]: keeps the folder map true. Every folder's non-test
# files may include only the folders below it (the table here, which the libraries of
# CMakeLists.txt follow); with a build folder, every library is also linked whole with only the
# libraries below it, so that an upward call that no include shows (a declaration repeated by
# hand) fails too. No two files, in any folder, may include each other. Prints each offence; exit 1
# when there is one.
set -uo pipefail
src=$1
build=${2:-}
link_flags=${3:-}

# folder | library | the folders (and their libraries) it may use, lowest first
layers=(
  "base|prx_base|"
  "platform|prx_platform|base"
  "console|prx_console|base platform"
  "tables|prx_tables|base platform"
  "names|prx_names|base"
  "run|prx_run|base platform console tables names"
  "convert|prx_convert|base platform console tables names run"
  "output|prx_output|base platform console tables names run"
  "apps/shared|prx_shared|base platform console tables names run output"
  "apps/prx2sdf|prx_app|base platform console tables names run convert output apps/shared"
  "apps/gablev14|prx_gable|base platform console tables names run convert output apps/shared"
)

declare -A lib_of
for layer in "${layers[@]}"; do
  IFS='|' read -r dir lib below <<<"$layer"
  lib_of[$dir]=$lib
done

fail=0
for layer in "${layers[@]}"; do
  IFS='|' read -r dir lib below <<<"$layer"
  for f in "$src/$dir"/*.cpp "$src/$dir"/*.h; do
    [[ -e $f ]] || continue
    case $f in *_test.cpp | *_bench.cpp | */main.cpp) continue ;; esac
    while IFS= read -r inc; do
      target=${inc%/*}
      [[ $target == "$dir" ]] && continue
      if [[ " $below " != *" $target "* ]]; then
        echo "${f#"$src"/}: includes \"$inc\": $target is not below $dir"
        fail=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
  done
done

# No two files include each other, in any folder, tests and tools too: each of the pair needs the
# other first, and a change to either rebuilds both.
declare -A includes
while IFS= read -r f; do
  rel=${f#"$src"/}
  includes[$rel]=" $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f" | tr '\n' ' ')"
done < <(find "$src" -mindepth 2 -maxdepth 3 \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' \) \
  -not -path "$src/build*" -not -path "$src/.*" | sort)
for a in "${!includes[@]}"; do
  for b in ${includes[$a]}; do
    if [[ $a < $b && ${includes[$b]:-} == *" $a "* ]]; then
      echo "$a and $b include each other"
      fail=1
    fi
  done
done

if [[ -n $build ]]; then
  tmp=$(mktemp -d /tmp/prx-layers.XXXXXX)
  trap 'rm -rf "$tmp"' EXIT
  echo 'int main() { return 0; }' >"$tmp/main.cpp"
  c++ -c "$tmp/main.cpp" -o "$tmp/main.o"
  for layer in "${layers[@]}"; do
    IFS='|' read -r dir lib below <<<"$layer"
    archive=$build/lib$lib.a
    [[ -e $archive ]] || { echo "$archive: not built"; fail=1; continue; }
    deps=()
    for d in $below; do deps=("$build/lib${lib_of[$d]}.a" "${deps[@]}"); done
    # Every object of the library kept, so that each of its calls must be resolved below it.
    # shellcheck disable=SC2086
    if ! out=$(c++ "$tmp/main.o" -Wl,--whole-archive "$archive" -Wl,--no-whole-archive \
      "${deps[@]}" $link_flags -o "$tmp/$lib" 2>&1); then
      echo "$lib does not link with only the libraries below it:"
      grep -m 5 'undefined reference' <<<"$out" || head -5 <<<"$out"
      fail=1
    fi
  done
fi

[[ $fail == 0 ]] && echo "layers: every include and every library runs downward, and no two files include each other"
exit $fail
