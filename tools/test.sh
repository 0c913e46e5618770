#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build with warnings as errors, once
# more under AddressSanitizer and UndefinedBehaviorSanitizer, and the test programs that run the
# loops spread over threads (the label `threads`) once more under ThreadSanitizer; then the table
# engine is fuzzed for about a minute over the seeds (tools/fuzz.sh ci), so that the fuzz target
# keeps building from the engine's libraries.
#
#   tools/test.sh [-j N]   N builds and tests at once (or the JOBS environment variable; all the
#                          machine's cores when neither is given)
#
# While working, `ctest --preset ci -L quick` runs every test but the slow ones in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: tools/test.sh [-j N]" >&2
  exit 2
}
jobs=${JOBS:-}
while (($#)); do
  case $1 in
    -j) (($# >= 2)) || usage; jobs=$2; shift 2 ;;
    -j?*) jobs=${1#-j}; shift ;;
    *) usage ;;
  esac
done
jobs=${jobs:-$(nproc 2>/dev/null || echo 2)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "tools/test.sh: the number of jobs must be a whole number above 0, not \"$jobs\"" >&2
  exit 2
fi
export JOBS=$jobs  # the fuzz target's build too
bash tools/setup.sh build test  # the Debian packages a fresh machine lacks

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs" -L threads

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
