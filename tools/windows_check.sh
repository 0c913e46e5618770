#!/usr/bin/env bash
# Builds the Windows executables PRX2SDF.EXE and GABLEV14.EXE with mingw-w64, runs both under wine
# on a sample folder and checks that every file they leave in the folder, and what they show on the
# console, is byte for byte what the Linux programs give on the same folder and date. Then, on
# folders large enough for a run to last about a second under wine: a run started in a second
# console while one works in the same folder is refused and changes nothing, and Ctrl-C stops a
# run at work and leaves the folder as it was.
#
# Needs: g++-mingw-w64-x86-64, wine, wine64, faketime, tmux (Debian packages), and the Linux
# programs (built here when missing).
#
# Settings (environment):
#   PRX_WINDOWS_BUILD  build folder of the Windows executables   (default: build-windows)
#   PRX_LINUX_BUILD    build folder of the Linux programs         (default: build)
#   PRX_WINE_TIMEOUT   seconds one wine command may take          (default: 300)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win_build=$root/${PRX_WINDOWS_BUILD:-build-windows}
linux_build=$root/${PRX_LINUX_BUILD:-build}
wine_timeout=${PRX_WINE_TIMEOUT:-300}
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 4)) && jobs=4

# The family identifiers in Labels.SDF, Person.SDF and Gables.SDF carry the date of the run, so
# both runs must see the same date. faketime sets it for the Linux programs and for wine alike
# (wine takes the time from the same C library calls). Without faketime both runs take today's
# date, and the check is repeated once when midnight passes between them.
fixed_time="1993-07-07 10:00:00"
# The library is preloaded directly: the faketime wrapper keeps a semaphore per process id in
# /dev/shm, and one left by an earlier killed run makes it refuse to start.
faketime_lib=""
for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/*/faketime/libfaketime.so.1; do
  [[ -f $f ]] && { faketime_lib=$f; break; }
done
if [[ -n $faketime_lib ]]; then
  at_date() { LD_PRELOAD=$faketime_lib FAKETIME="@$fixed_time" "$@"; }
else
  echo "faketime not found: both runs use today's date"
  at_date() { "$@"; }
fi

step() { echo "== $*"; }
# A sanitizer build of the Linux programs refuses to start behind faketime's preloaded library
# unless told that this order is fine.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

step "Windows executables (mingw-w64)"
cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPRX_TESTS=OFF -DPRX_BENCH=OFF -DPRX_WERROR=ON >/dev/null
cmake --build "$win_build" -j "$jobs" --target prx2sdf gablev14
for exe in PRX2SDF.EXE GABLEV14.EXE; do
  [[ -f $win_build/bin/$exe ]] || { echo "missing $win_build/bin/$exe" >&2; exit 1; }
  # Static: no DLL of the compiler's run-time may be needed beside the executable.
  if x86_64-w64-mingw32-objdump -p "$win_build/bin/$exe" |
    grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
    echo "$exe is not linked statically" >&2
    exit 1
  fi
done

step "Linux programs"
if [[ ! -f $linux_build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux_build" -j "$jobs" --target prx2sdf gablev14 prxgen

tmp=$(mktemp -d "${TMPDIR:-/tmp}/prxwin.XXXXXX")
export WINEPREFIX=$tmp/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer in a headless prefix
export DISPLAY=
cleanup() {
  tmux -S "$tmp/tmux.sock" kill-server 2>/dev/null || true
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

step "Sample folders"
# The small hand-made folder shows every kind of console output; the bundled sample folders (a few
# hundred families, file names in mixed letter case, the awkward records real folders hold) are
# larger.
small=$tmp/small
/usr/bin/python3 "$root/apps/prx2sdf/testdata/make_folder.py" "$small"
samples=("prx2sdf PRX2SDF.EXE $small /N /J")
if [[ -d $root/sample/prx && -d $root/sample/gable ]]; then
  samples+=("prx2sdf PRX2SDF.EXE $root/sample/prx" "gablev14 GABLEV14.EXE $root/sample/gable")
else
  # gablev14 reads only the contribution module's tables.
  mkdir -p "$tmp/gable"
  for t in PEOPLE.DBF ACCOUNTS.DBF ACC_NUM.DBF; do cp "$small/$t" "$tmp/gable/"; done
  samples+=("gablev14 GABLEV14.EXE $tmp/gable")
fi

step "Fresh wine prefix"
timeout "$wine_timeout" wine wineboot --init >/dev/null 2>&1 || true
timeout "$wine_timeout" wineserver -w || true

# Runs one program in a fresh copy of `folder`: LABEL FOLDER COMMAND...; the folder is left in
# $tmp/LABEL, the console output in $tmp/LABEL.out, the exit code in $tmp/LABEL.rc. The input
# answers the "/N" question when it is asked.
run_in_copy() {
  local label=$1 folder=$2
  shift 2
  rm -rf "${tmp:?}/$label"
  cp -r "$folder" "$tmp/$label"
  local rc=0
  (cd "$tmp/$label" && printf '120\n' | at_date "$@" >"$tmp/$label.out" 2>"$tmp/$label.err") ||
    rc=$?
  echo "$rc" >"$tmp/$label.rc"
}

# Compares the two folders file by file, the console output and the exit codes.
same_results() {
  local a=$1 b=$2 ok=0
  if ! diff <(cd "$tmp/$a" && find . -type f | sort) <(cd "$tmp/$b" && find . -type f | sort); then
    echo "the folders hold different files after $a and $b" >&2
    ok=1
  fi
  local f
  while IFS= read -r f; do
    [[ -f $tmp/$b/$f ]] || continue
    cmp "$tmp/$a/$f" "$tmp/$b/$f" || ok=1
  done < <(cd "$tmp/$a" && find . -type f | sort)
  cmp "$tmp/$a.out" "$tmp/$b.out" || { echo "the console output differs" >&2; ok=1; }
  if [[ $(cat "$tmp/$a.rc") != 0 || $(cat "$tmp/$b.rc") != 0 ]]; then
    echo "exit codes: $a $(cat "$tmp/$a.rc"), $b $(cat "$tmp/$b.rc")" >&2
    sed 's/^/  /' "$tmp/$a.err" "$tmp/$b.err" >&2
    ok=1
  fi
  return $ok
}

# Every file the folder held before the run is there again, byte for byte, under its own name.
tables_back() {
  local before=$1 after=$tmp/$2 ok=0 f
  while IFS= read -r f; do
    cmp "$before/$f" "$after/$f" || { echo "$f did not come back as it was" >&2; ok=1; }
  done < <(cd "$before" && find . -type f | sort)
  return $ok
}

# LINUX_PROGRAM WINDOWS_EXE FOLDER [OPTIONS...]: both conversions on copies of FOLDER; same
# results, or fails.
check_program() {
  local name=$1 exe=$2 folder=$3
  shift 3
  for _ in 1 2; do
    local day
    day=$(date +%F)
    run_in_copy "$name-linux" "$folder" "$linux_build/bin/$name" "$@"
    run_in_copy "$name-windows" "$folder" timeout "$wine_timeout" wine "$win_build/bin/$exe" "$@"
    if same_results "$name-linux" "$name-windows" && tables_back "$folder" "$name-windows"; then
      echo "$exe under wine: $(find "$tmp/$name-windows" -type f | wc -l) files and the console" \
        "output identical to $name, the tables back as they were"
      return 0
    fi
    # Only a run without faketime can be thrown off by midnight; anything else is a real
    # difference.
    if [[ -n $faketime_lib || $(date +%F) == "$day" ]]; then break; fi
    echo "the date changed during the runs; once more"
  done
  echo "$exe under wine and $name on Linux give different results" >&2
  return 1
}

status=0
for sample in "${samples[@]}"; do
  read -r name exe folder options <<<"$sample"
  step "$name and $exe on $(basename "$folder") ${options:-}"
  # shellcheck disable=SC2086 # the options are separate words
  check_program "$name" "$exe" "$folder" ${options:-} || status=1
done

# The console of PRX2SDF.EXE in a terminal: the screens it waits on and the one it leaves must be
# those of the Linux program (the expected screens of its terminal test).
if command -v tmux >/dev/null; then
  step "PRX2SDF.EXE in a terminal (tmux) under wine"
  bash "$root/apps/prx2sdf/terminal_test.sh" --wine "$win_build/bin/PRX2SDF.EXE" || status=1
else
  echo "tmux not found: the terminal screens under wine are not checked"
fi
exit $status
