#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build with warnings as errors, once
# more under AddressSanitizer and UndefinedBehaviorSanitizer, and the test programs (not the
# scripts that run whole programs many times) once more under ThreadSanitizer, for the loops
# spread over threads; then the table engine is fuzzed for about a minute over the seeds
# (tools/fuzz.sh ci), so that the fuzz target keeps building from the engine's libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh build test  # the Debian packages a fresh machine lacks
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
# The test programs' tests are named Suite.Case; the scripts' have no dot.
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs" -R '[.]'

# The fuzz run skips (77) where clang's libFuzzer is missing; any other failure fails.
rc=0
mkdir -p build-fuzz
bash tools/fuzz.sh ci 60 >build-fuzz/fuzz.log 2>&1 || rc=$?
if ((rc == 77)); then
  echo "fuzz: skipped (no clang with libFuzzer)"
elif ((rc != 0)); then
  tail -40 build-fuzz/fuzz.log
  echo "fuzz: failed (exit $rc), the whole output in build-fuzz/fuzz.log" >&2
  exit "$rc"
else
  grep -E "^Done [0-9]+ runs" build-fuzz/fuzz.log || true
fi
