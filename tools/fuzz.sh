#!/usr/bin/env bash
# Fuzzes the table engine: builds tools/fuzz_table.cc with clang and libFuzzer (ASan + UBSan),
# outside the normal build, and runs it on a working corpus seeded from tables/fuzz_corpus.
#
#   tools/fuzz.sh [seconds] [workers]   fuzz (default 60 s, 2 worker processes)
#   tools/fuzz.sh merge                 minimise the working corpus into tables/fuzz_corpus
#
# build/bin/fuzz_seeds, run in the source folder, adds the tests' damaged tables to
# tables/fuzz_corpus as seeds; a merge afterwards keeps those that reach new code.
#
# Needs Debian's clang (clang-14) and libFuzzer's runtime (libclang-rt-14-dev). Crashes are
# written to the working folder as crash-*; the tests replay tables/fuzz_corpus in the normal
# build (tables/fuzz_corpus_test.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${FUZZ_WORK:-$root/build-rely-fuzz}
cxx=${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++)}
mkdir -p "$work/corpus" "$work/scratch"

srcs=()
for f in "$root"/tables/*.cpp "$root"/console/*.cpp; do
  [[ $f =~ (_test|_bench|/main)\.cpp$ ]] || srcs+=("$f")
done
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$root" "${srcs[@]}" "$root/tools/fuzz_table.cc" \
  -o "$work/fuzz_table"

export FUZZ_SCRATCH=$work/scratch
limits=(-rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=10 -max_len=16384)
if [[ ${1:-} == merge ]]; then
  rm -rf "$work/merged" && mkdir -p "$work/merged"
  "$work/fuzz_table" "${limits[@]}" -merge=1 "$work/merged" "$root/tables/fuzz_corpus" \
    "$work/corpus"
  rm -rf "$root/tables/fuzz_corpus" && mv "$work/merged" "$root/tables/fuzz_corpus"
  echo "tables/fuzz_corpus: $(find "$root/tables/fuzz_corpus" -type f | wc -l) files"
  exit 0
fi
seconds=${1:-60}
workers=${2:-2}
cd "$work"
exec "$work/fuzz_table" "${limits[@]}" -fork="$workers" -ignore_crashes=1 \
  -max_total_time="$seconds" -print_final_stats=1 "$work/corpus" "$root/tables/fuzz_corpus"
