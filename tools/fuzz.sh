#!/usr/bin/env bash
# Fuzzes the table engine: builds tools/fuzz_table.cc with clang and libFuzzer (ASan + UBSan) in a
# build folder of its own, and runs it on a working corpus seeded from tables/fuzz_corpus.
#
#   tools/fuzz.sh [seconds] [workers]   fuzz (default 60 s, 2 worker processes)
#   tools/fuzz.sh ci [seconds]          one process (default 60 s); a crash fails (tools/test.sh)
#   tools/fuzz.sh merge                 minimise the working corpus into tables/fuzz_corpus
#
# build/bin/fuzz_seeds, run in the source folder, adds the tests' damaged tables to
# tables/fuzz_corpus as seeds; a merge afterwards keeps those that reach new code.
#
# Needs clang (clang-14) and libFuzzer's runtime (libclang-rt-14-dev), which tools/setup.sh
# installs; without them it says so and exits 77 (skipped). The target is built by CMake from the
# engine's own libraries (PRX_FUZZ, in a build folder of its own), so that it links whatever the
# engine is made of. Crashes are written to the working folder as crash-*; the tests replay
# tables/fuzz_corpus in the normal build (tables/fuzz_corpus_test.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${FUZZ_WORK:-$root/build-fuzz}
cxx=${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++ || true)}
if [[ -z $cxx ]] ||
  ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  "$cxx" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "fuzz.sh: no clang with libFuzzer here (tools/setup.sh installs them): skipped"
  exit 77
fi
mkdir -p "$work/corpus" "$work/scratch"

cmake -S "$root" -B "$work" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRX_FUZZ=ON -DPRX_TESTS=OFF -DPRX_BENCH=OFF -DPRX_WERROR=ON >/dev/null
cmake --build "$work" --target fuzz_table -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" >/dev/null
fuzzer=$work/bin/fuzz_table

export FUZZ_SCRATCH=$work/scratch
limits=(-rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=10 -max_len=16384)
if [[ ${1:-} == merge ]]; then
  rm -rf "$work/merged" && mkdir -p "$work/merged"
  "$fuzzer" "${limits[@]}" -merge=1 "$work/merged" "$root/tables/fuzz_corpus" \
    "$work/corpus"
  rm -rf "$root/tables/fuzz_corpus" && mv "$work/merged" "$root/tables/fuzz_corpus"
  echo "tables/fuzz_corpus: $(find "$root/tables/fuzz_corpus" -type f | wc -l) files"
  exit 0
fi
cd "$work"
if [[ ${1:-} == ci ]]; then
  # One process for about a minute over the seeds: any crash, leak or hang fails the run.
  exec "$fuzzer" "${limits[@]}" -max_total_time="${2:-60}" -print_final_stats=1 "$work/corpus" \
    "$root/tables/fuzz_corpus"
fi
seconds=${1:-60}
workers=${2:-2}
exec "$fuzzer" "${limits[@]}" -fork="$workers" -ignore_crashes=1 \
  -max_total_time="$seconds" -print_final_stats=1 "$work/corpus" "$root/tables/fuzz_corpus"
