#!/usr/bin/env bash
# Builds the Windows executables PRX2SDF.EXE and GABLEV14.EXE with mingw-w64, runs both under wine
# on a sample folder and checks that every file they leave in the folder, and what they show on the
# console, is byte for byte what the Linux programs give on the same folder and date; the same in
# folders and beside a table named in other languages ("Żółw 日本", "Brüder.dbf"). Then, on
# folders large enough for a run to last about a second under wine: a run started in a second
# console while one works in the same folder is refused and changes nothing, Ctrl-C stops a run at
# work and leaves the folder as it was, and a table named outside ASCII keeps its one name and its
# inode change time while a run works.
#
# Needs: g++-mingw-w64-x86-64, wine, wine64, faketime, tmux (Debian packages, installed by
# tools/setup.sh when missing), and the Linux programs (built here when missing).
#
# Settings (environment):
#   PRX_WINDOWS_BUILD  build folder of the Windows executables   (default: build-windows)
#   PRX_LINUX_BUILD    build folder of the Linux programs         (default: build)
#   PRX_WINE_TIMEOUT   seconds one wine command may take          (default: 300)
# (build folders relative to the source folder, or absolute)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
in_root() { if [[ $1 == /* ]]; then echo "$1"; else echo "$root/$1"; fi; }
bash tools/setup.sh build windows
win_build=$(in_root "${PRX_WINDOWS_BUILD:-build-windows}")
linux_build=$(in_root "${PRX_LINUX_BUILD:-build}")
wine_timeout=${PRX_WINE_TIMEOUT:-300}
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 4)) && jobs=4

# The family identifiers in Labels.SDF, Person.SDF and Gables.SDF carry the date of the run, so
# both runs must see the same date. faketime sets it for the Linux programs and for wine alike
# (wine takes the time from the same C library calls). Without faketime both runs take today's
# date, and the check is repeated once when midnight passes between them.
fixed_time="1993-07-07 10:00:00"
# The library (faketime_lib, found by run_lib.sh, which also gives the pause `nap`) is preloaded
# directly: the faketime wrapper keeps a semaphore per process id in /dev/shm, and one left by an
# earlier killed run makes it refuse to start. The files' own dates stay as they are
# (NO_FAKE_STAT): shifted by the clock's offset they would differ between two runs started a few
# seconds apart, and the refusal lines show them.
# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"
if [[ -n $faketime_lib ]]; then
  at_date() { LD_PRELOAD=$faketime_lib FAKETIME="@$fixed_time" NO_FAKE_STAT=1 "$@"; }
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
# Wine turns Unix file names into Windows ones through the locale's character set: in a UTF-8
# locale a folder named "Żółw 日本" on disk is that name in Windows too.
export LC_ALL=C.UTF-8
# shellcheck disable=SC2317 # run by the trap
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
  gable_sample=$root/sample/gable
  samples+=("prx2sdf PRX2SDF.EXE $root/sample/prx" "gablev14 GABLEV14.EXE $gable_sample")
else
  # gablev14 reads only the contribution module's tables.
  gable_sample=$tmp/gable
  mkdir -p "$gable_sample"
  for t in PEOPLE.DBF ACCOUNTS.DBF ACC_NUM.DBF; do cp "$small/$t" "$gable_sample/"; done
  samples+=("gablev14 GABLEV14.EXE $gable_sample")
fi

step "Fresh wine prefix"
timeout "$wine_timeout" wine wineboot --init >/dev/null 2>&1 || true
timeout "$wine_timeout" wineserver -w || true

# Runs one program in a fresh copy of `folder`: LABEL FOLDER COMMAND...; the folder is left in
# $tmp/LABEL (a LABEL "a/b" is the folder b inside a), the console output in $tmp/LABEL.out, the
# exit code in $tmp/LABEL.rc. The copy keeps the files' dates, which the refusal lines show. The
# input answers the "/N" question when it is asked.
run_in_copy() {
  local label=$1 folder=$2
  shift 2
  rm -rf "${tmp:?}/$label"
  mkdir -p "$(dirname "$tmp/$label")"
  cp -rp "$folder" "$tmp/$label"
  local rc=0
  (cd "$tmp/$label" && printf '120\n' | at_date "$@" >"$tmp/$label.out" 2>"$tmp/$label.err") ||
    rc=$?
  echo "$rc" >"$tmp/$label.rc"
}

# A B [EXIT]: compares the two folders file by file, the console output and the exit codes, which
# must both be EXIT (0 unless told).
same_results() {
  local a=$1 b=$2 want=${3:-0} ok=0
  if ! diff <(cd "$tmp/$a" && find . -type f | sort) <(cd "$tmp/$b" && find . -type f | sort); then
    echo "the folders hold different files after $a and $b" >&2
    ok=1
  fi
  local f
  while IFS= read -r f; do
    [[ -f $tmp/$b/$f ]] || continue
    if [[ ${f,,} == ./report.htm ]]; then
      # The report names the folder as each system spells it (Z:\... under wine); the rest of
      # the page is the same.
      cmp <(grep -v '<th scope="row">Folder</th>' "$tmp/$a/$f") \
        <(grep -v '<th scope="row">Folder</th>' "$tmp/$b/$f") || ok=1
      continue
    fi
    cmp "$tmp/$a/$f" "$tmp/$b/$f" || ok=1
  done < <(cd "$tmp/$a" && find . -type f | sort)
  # A Linux program that ends with the cursor after text writes one more line end, so that the
  # shell's prompt starts on a line of its own; cmd.exe does that itself, so the Windows programs
  # need not.
  if ! cmp -s "$tmp/$a.out" "$tmp/$b.out" &&
    ! cmp -s "$tmp/$a.out" <(cat "$tmp/$b.out" && printf '\r\n'); then
    cmp "$tmp/$a.out" "$tmp/$b.out" || true
    echo "the console output differs" >&2
    ok=1
  fi
  if [[ $(cat "$tmp/$a.rc") != "$want" || $(cat "$tmp/$b.rc") != "$want" ]]; then
    echo "exit codes: $a $(cat "$tmp/$a.rc"), $b $(cat "$tmp/$b.rc")" >&2
    sed 's/^/  /' "$tmp/$a.err" "$tmp/$b.err" >&2
    ok=1
  fi
  return $ok
}

# Every table and memo file the folder held before the run is there again, byte for byte, under
# its own name. (An import file of an earlier run is replaced.)
tables_back() {
  local before=$1 after=$tmp/$2 ok=0 f
  while IFS= read -r f; do
    cmp "$before/$f" "$after/$f" || { echo "$f did not come back as it was" >&2; ok=1; }
  done < <(cd "$before" && find . -type f \( -iname '*.dbf' -o -iname '*.dbt' \) | sort)
  return $ok
}

# LINUX_PROGRAM WINDOWS_EXE FOLDER PLACE EXIT [OPTIONS...]: both conversions on copies of FOLDER,
# in $tmp/LINUX_PROGRAM-linux and -windows, or in a folder named PLACE inside each when PLACE is
# not empty; the same results and the exit code EXIT for both, or fails.
check_program() {
  local name=$1 exe=$2 folder=$3 place=${4:-} want=$5
  shift 5
  local linux=$name-linux${place:+/$place} windows=$name-windows${place:+/$place}
  for _ in 1 2; do
    local day
    day=$(date +%F)
    run_in_copy "$linux" "$folder" "$linux_build/bin/$name" "$@"
    run_in_copy "$windows" "$folder" timeout "$wine_timeout" wine "$win_build/bin/$exe" "$@"
    if same_results "$linux" "$windows" "$want" && tables_back "$folder" "$windows"; then
      echo "$exe under wine: $(find "$tmp/$windows" -type f | wc -l) files and the console" \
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
  check_program "$name" "$exe" "$folder" "" 0 ${options:-} || status=1
done

# --- The check, and a stop on the data ----------------------------------------------------------
# "/C" on a sound folder (exit 0) and on one whose contributions include two without a giver (exit
# 2, every one named), a plain run that stops at the first of them with the lines that say what to
# correct, and the same stop with "/R", whose report names its cause: the same console output,
# exit code and files under wine as on Linux.
step "The check (/C) and a stop on the data"
orphans=$tmp/orphans
rm -rf "$orphans"
"$linux_build/bin/prxgen" --kind prx --out "$orphans" --families 60 --orphans 2 --quiet
check_cases=(
  # program  Windows name  folder         exit  options
  "prx2sdf   PRX2SDF.EXE   $small         0     /C"
  "prx2sdf   PRX2SDF.EXE   $orphans       2     /C"
  "prx2sdf   PRX2SDF.EXE   $orphans       2"
  "prx2sdf   PRX2SDF.EXE   $orphans       2     /R"
  "gablev14  GABLEV14.EXE  $gable_sample  0     /C"
)
for case in "${check_cases[@]}"; do
  read -r name exe folder want options <<<"$case"
  step "$name and $exe on $(basename "$folder")${options:+ $options}"
  # shellcheck disable=SC2086 # the options are separate words
  check_program "$name" "$exe" "$folder" "" "$want" ${options:-} || status=1
done

# --- Folders and tables named in other languages -------------------------------------------------
# Windows gives and takes every name as wide characters: both programs in folders whose names hold
# letters outside ASCII, beside a table of the user's named so too (Brüder.dbf, which the run
# reads like every table), must leave exactly the files the Linux programs leave
# in a folder of the same name and content, and say the same: replacing the import files of an
# earlier run, and making the tables "/T" creates. Two names of one table that differ only in the
# case of A-Z (Brüder.dbf, BRüDER.DBF) stop both programs alike, the refusal naming both files.
step "Folders and tables named in other languages"
rm -rf "${tmp:?}/named-prx" "$tmp/named-gable"
cp -r "$small" "$tmp/named-prx"
cp -r "$gable_sample" "$tmp/named-gable"
for kind in prx gable; do
  cp "$tmp/named-$kind/PEOPLE.DBF" "$tmp/named-$kind/Brüder.dbf"
  printf 'from an earlier run\r\n' >"$tmp/named-$kind/Labels.SDF"
done
rm -rf "$tmp/twice-named"
cp -r "$tmp/named-gable" "$tmp/twice-named"
printf 'not the same bytes' >"$tmp/twice-named/BRüDER.DBF"
touch -d "1994-02-26 09:00" "$tmp/twice-named"/*  # the refusal lines show each file's date
named_cases=(
  # program  Windows name  folder       exit  options
  "prx2sdf   PRX2SDF.EXE   named-prx    0     /N /J"
  "gablev14  GABLEV14.EXE  named-gable  0"
  "prx2sdf   PRX2SDF.EXE   named-gable  0     /T"
  "gablev14  GABLEV14.EXE  twice-named  1"
)
for place in "Église Saint-Loup" "Kirche ü" "Żółw 日本"; do
  for case in "${named_cases[@]}"; do
    read -r name exe folder want options <<<"$case"
    [[ $folder == twice-named && $place != "Kirche ü" ]] && continue  # once is enough
    step "$name and $exe in \"$place\" ($folder${options:+ $options})"
    # shellcheck disable=SC2086 # the options are separate words
    check_program "$name" "$exe" "$tmp/$folder" "$place" "$want" ${options:-} || status=1
  done
done

# --- The folder named on the command line ---------------------------------------------------------
# Started from another folder with the data folder named, as a folder dropped onto the EXE in File
# Explorer is: a whole C:\... path with blanks, accents and "\church" (whose "/c" is no check),
# typed in another letter case than the disk's, before and after options. The files, the console
# output and the exit code are those of the Linux program on the same path; the current folder is
# left empty.
step "The folder named on the command line"
# NAME EXE FOLDER BEFORE AFTER: both programs from $tmp/elsewhere on copies of FOLDER.
from_elsewhere() {
  local name=$1 exe=$2 folder=$3 before=$4 after=$5 ok=0 side
  local place="Église Saint-Loup/church data"
  for side in linux windows; do
    rm -rf "${tmp:?}/from-$side"
    mkdir -p "$tmp/from-$side/elsewhere" "$tmp/from-$side/${place%/*}"
    cp -rp "$folder" "$tmp/from-$side/$place"
  done
  local linux_path=$tmp/from-linux/$place windows_path=$tmp/from-windows/$place
  # Z: is wine's drive of the Linux root; the letters A-Z of the path in upper case.
  local typed="Z:${windows_path//\//\\}"
  typed=${typed^^}
  # shellcheck disable=SC2086 # the options are separate words
  (cd "$tmp/from-linux/elsewhere" && printf '120\n' |
    at_date "$linux_build/bin/$name" $before "$linux_path" $after >"$linux_path.out" \
      2>"$linux_path.err") && echo 0 >"$linux_path.rc" || echo $? >"$linux_path.rc"
  # shellcheck disable=SC2086
  (cd "$tmp/from-windows/elsewhere" && printf '120\n' |
    at_date timeout "$wine_timeout" wine "$win_build/bin/$exe" $before "$typed" $after \
      >"$windows_path.out" 2>"$windows_path.err") && echo 0 >"$windows_path.rc" ||
    echo $? >"$windows_path.rc"
  same_results "from-linux/$place" "from-windows/$place" || ok=1
  for side in linux windows; do
    if [[ -n $(ls -A "$tmp/from-$side/elsewhere") ]]; then
      echo "$name ($side) wrote into the current folder" >&2
      ok=1
    fi
  done
  ((ok == 0)) && echo "$exe $before $typed $after: the results of $name on the same folder"
  return $ok
}
from_elsewhere prx2sdf PRX2SDF.EXE "$small" "/J/R" "" || status=1
from_elsewhere prx2sdf PRX2SDF.EXE "$small" "/n" "/j" || status=1
from_elsewhere gablev14 GABLEV14.EXE "$gable_sample" "" "/r" || status=1

# --- One run per folder, and Ctrl-C --------------------------------------------------------------
# Folders whose contributions table (47 MB) makes a run last about a second under wine: long enough
# to meet a run at work, small enough to keep these checks within a minute. The results of the
# Linux programs on the same folders and date are the undisturbed results (the checks above show
# that the Windows programs give the same).
step "Large folders for runs met at work"
"$linux_build/bin/prxgen" --kind prx --out "$tmp/large-prx" --seed 4 --families 4000 \
  --contributions 1000000 --quiet
"$linux_build/bin/prxgen" --kind gable --out "$tmp/large-gable" --seed 4 --families 4000 \
  --contributions 1000000 --quiet
run_in_copy large-prx-ref "$tmp/large-prx" "$linux_build/bin/prx2sdf"
run_in_copy large-gable-ref "$tmp/large-gable" "$linux_build/bin/gablev14"
for ref in large-prx-ref large-gable-ref; do
  [[ $(cat "$tmp/$ref.rc") == 0 ]] || { echo "$ref: exit code $(cat "$tmp/$ref.rc")" >&2; exit 1; }
done

# One wine command of these checks: a run takes a second or two, the bound only ends a hung one.
run_timeout=$((wine_timeout < 60 ? wine_timeout : 60))
busy_line="Another conversion is running in this folder: wait for its end, then run again."
stop_line="Stopped at your request. Your data files were not changed."

# PIDFILE EXE [OPTIONS...]: the program under wine in the current folder, at the fixed date and
# within $run_timeout s. The id of the process that runs it (wine's loader becomes the program's
# process) goes to PIDFILE first: the process that a pause and a Ctrl-C must reach.
wine_run() {
  local pidfile=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  at_date timeout "$run_timeout" sh -c 'echo $$ >"$0" && exec wine "$@"' "$pidfile" "$@"
}

# END COMMAND...: waits until COMMAND succeeds or the run has ended (its exit code is in the file
# END); fails after $run_timeout s.
wait_for() {
  local end=$1 deadline=$((SECONDS + run_timeout))
  shift
  until "$@" || [[ -e $end ]]; do
    ((SECONDS < deadline)) || return 1
    nap 0.001
  done
}

# The last lines a run showed, indented, for a failure's message.
show_console() { tail -n 8 "$1" | awk '{ sub(/\r$/, ""); print "  | " $0 }' >&2; }

# Every file of the folder with its checksum.
folder_state() { (cd "$1" && find . -type f -printf '%P\0' | sort -z | xargs -0 -r md5sum); }

# ORIG DIR REF [complete]: DIR holds every file of ORIG byte for byte, and besides them only files
# that are byte for byte the undisturbed run's outputs in REF (all of them with "complete"): no
# lock, copy name, half-written file or anything else of the run's own. Says what differs.
folder_as_expected() {
  local orig=$1 dir=$2 ref=$3 complete=${4:-} ok=0 f
  while IFS= read -r f; do
    cmp -s "$orig/$f" "$dir/$f" || { echo "  $f is not as it was" >&2; ok=1; }
  done < <(cd "$orig" && find . -type f -printf '%P\n' | sort)
  while IFS= read -r f; do
    [[ -e $orig/$f ]] && continue
    if [[ ! -e $ref/$f ]]; then
      echo "  $f left behind" >&2
      ok=1
    elif ! cmp -s "$ref/$f" "$dir/$f"; then
      echo "  $f is not the undisturbed run's" >&2
      ok=1
    fi
  done < <(cd "$dir" && find . -type f -printf '%P\n' | sort)
  if [[ $complete == complete ]]; then
    while IFS= read -r f; do
      [[ -e $dir/$f ]] || { echo "  $f is missing" >&2; ok=1; }
    done < <(cd "$ref" && find . -type f -printf '%P\n' | sort)
  fi
  return $ok
}

# A run in a second console while one works in the folder: PRX2SDF.EXE and GABLEV14.EXE are both
# refused, and change nothing; the working run then completes as if alone. The working run is held
# still (SIGSTOP) from the moment its lock file shows until the others have ended: they meet it at
# work however fast the machine, and the folder cannot change under them but by their doing.
check_busy() {
  local dir=$tmp/busy ok=0 rc exe pid before
  rm -rf "$dir" "$tmp/busy.pid" "$tmp/busy.rc"
  cp -r "$tmp/large-prx" "$dir"
  (
    cd "$dir"
    rc=0
    wine_run "$tmp/busy.pid" "$win_build/bin/PRX2SDF.EXE" </dev/null >"$tmp/busy.out" 2>&1 || rc=$?
    echo "$rc" >"$tmp/busy.rc"
  ) &
  local job=$!
  wait_for "$tmp/busy.rc" test -e "$dir/CONVERT.LCK" || true
  if [[ ! -e $dir/CONVERT.LCK ]]; then
    echo "PRX2SDF.EXE: CONVERT.LCK never showed while it ran" >&2
    wait "$job" || true
    return 1
  fi
  pid=$(<"$tmp/busy.pid")
  kill -STOP "$pid"
  [[ -e $dir/CONVERT.LCK ]] || { echo "CONVERT.LCK went before the run was held" >&2; ok=1; }
  before=$(folder_state "$dir")
  for exe in PRX2SDF.EXE GABLEV14.EXE; do
    rc=0
    (cd "$dir" && at_date timeout "$run_timeout" wine "$win_build/bin/$exe" </dev/null \
      >"$tmp/refused.out" 2>&1) || rc=$?
    if [[ $rc != 1 ]] || ! grep -qF "$busy_line" "$tmp/refused.out"; then
      echo "$exe beside a working run: exit code $rc, expected 1 and the line" >&2
      echo "  $busy_line" >&2
      show_console "$tmp/refused.out"
      ok=1
    fi
  done
  [[ $(folder_state "$dir") == "$before" ]] || { echo "a refused run changed the folder" >&2; ok=1; }
  kill -CONT "$pid"
  wait "$job" || true
  rc=$(cat "$tmp/busy.rc")
  [[ $rc == 0 ]] || { echo "the working run ended with exit code $rc" >&2; ok=1; }
  if grep -qF "$busy_line" "$tmp/busy.out"; then
    echo "the working run was refused itself" >&2
    ok=1
  fi
  folder_as_expected "$tmp/large-prx" "$dir" "$tmp/large-prx-ref" complete ||
    { echo "the folder after the working run is not the undisturbed result" >&2; ok=1; }
  if ((ok == 0)); then
    echo "PRX2SDF.EXE and GABLEV14.EXE refused beside a working run, the folder untouched by them;" \
      "the working run then complete"
  fi
  return $ok
}

step "A run in a second console while one works in the same folder"
check_busy || status=1

# --- Ctrl-C --------------------------------------------------------------------------------------
# Wine makes a SIGINT of its process the console's CTRL_C_EVENT: a thread of its own runs the
# handler the program set with SetConsoleCtrlHandler, whatever the process inherited for SIGINT.
# Ctrl-C typed in a terminal (a tmux pane) is that SIGINT, from the terminal; `kill -INT` is the
# same event for a run whose console output goes to a file. Ctrl-Break and the closing of the
# console cannot be delivered under wine 8 (GenerateConsoleCtrlEvent refuses CTRL_BREAK_EVENT in
# a terminal's console, and wine takes no SIGHUP: it simply ends the process), so only Ctrl-C is
# checked. The exit code 0xC000013A (STATUS_CONTROL_C_EXIT) reaches a POSIX shell as its low byte.
ctrl_c_exit=$((0xC000013A & 0xFF)) # 58

# The moment of a Ctrl-C: CONVERT.LCK, the run has just taken the folder's lock (the lock file is
# not among the descriptors of wine's process, so its presence in the folder tells), or a file the
# run holds open at that moment (one of its process's descriptors): the largest table while it is
# read, an import file while it is half written.
# shellcheck disable=SC2317 # run through wait_for
reached() {
  local pid=$1 dir=$2 moment=$3 fd
  if [[ $moment == CONVERT.LCK ]]; then
    [[ -e $dir/$moment ]]
    return
  fi
  for fd in /proc/"$pid"/fd/*; do
    [[ $fd -ef $dir/$moment ]] && return 0
  done
  return 1
}
moment_text() {
  case $1 in
    CONVERT.LCK) echo "as it takes the folder's lock" ;;
    *.part) echo "while it writes $1" ;;
    *) echo "while it reads $1" ;;
  esac
}

# PID FIELD SIGNUM: the signal is in the process's mask FIELD of /proc/PID/status (SigCgt: the
# process catches it, ShdPnd: it waits to be taken).
has_signal() {
  local key val
  while read -r key val; do
    if [[ $key == "$2:" ]]; then
      (((16#$val >> ($3 - 1)) & 1))
      return
    fi
  done <"/proc/$1/status"
  return 1
}

# The process exists and has not ended (a process that ended has no signal handlers left).
alive() {
  local key val
  while read -r key val; do
    [[ $key == State: ]] && { [[ $val != Z* ]]; return; }
  done 2>/dev/null <"/proc/$1/status"
  return 1
}

# A window of the program's own closes with it: its last words are a wait for a key, the plain one
# or one that offers a key that does what the ending advised ("Press T to run PRX2SDF /T now, any
# other key to close this window.").
window_wait="Press any key to close this window."
any_wait="close this window."

# FILE [WAIT]: the screen in FILE ends with the wait WAIT (any wait unless told), after an empty
# line.
wait_is_last() {
  /usr/bin/python3 - "$1" "${2:-}" <<'EOF'
import sys
rows = [r.rstrip() for r in open(sys.argv[1], encoding="utf-8").read().split("\n")]
while rows and not rows[-1]:
    rows.pop()
wait = sys.argv[2]
last = rows[-1] if rows else ""
ok = last == wait if wait else last.startswith("Press ") and last.endswith("close this window.")
sys.exit(0 if len(rows) >= 2 and ok and rows[-2] == "" else 1)
EOF
}

tm() { tmux -S "$tmp/tmux.sock" -f /dev/null "$@"; }
ctrl_c_skipped=""

# EXE FOLDER WAY MOMENT: one Ctrl-C to a run of EXE in a copy of $tmp/FOLDER; WAY is "terminal"
# (typed in a tmux pane of 80 x 25, read from the screen) or "signal" (kill -INT, the console
# going to a file). The run is held still (SIGSTOP) at the moment, the Ctrl-C is given and waits
# for it, and the run goes on: the handler meets the run exactly there. The run must end at once
# with the stop line and exit code 0xC000013A, leaving the tables as they were and nothing of its
# own but whole outputs (those finished before the Ctrl-C). Alone in the pane the program has a
# window of its own, as after a double-click: below the stop line and an empty line it waits for a
# key, the folder already as it is left, before the window closes.
check_ctrl_c() {
  local exe=$1 folder=$2 way=$3 moment=$4 ok=0 rc pid what
  local dir=$tmp/stopped out=$tmp/stopped.out end=$tmp/stopped.rc
  what="$exe, Ctrl-C ($way) $(moment_text "$moment")"
  rm -rf "$dir" "$tmp/stopped.pid" "$end" "$out"
  cp -r "$tmp/$folder" "$dir"
  if [[ $way == terminal ]]; then
    # No timeout in the pane: it would take the program out of the terminal's foreground, where
    # the Ctrl-C goes. The wait below bounds the run instead. The pane's shell outlives the
    # Ctrl-C to write the exit code, and stays to keep the screen.
    local date_env=""
    [[ -n $faketime_lib ]] && date_env="LD_PRELOAD='$faketime_lib' FAKETIME='@$fixed_time'"
    cat >"$tmp/stopped.sh" <<EOS
trap : INT
$date_env sh -c 'echo \$\$ >"\$0" && exec wine "\$@"' '$tmp/stopped.pid' '$win_build/bin/$exe'
echo \$? >'$end'
exec sleep $run_timeout
EOS
    tm new-session -d -s stopped -x 80 -y 25 -c "$dir" "sh '$tmp/stopped.sh'"
  else
    (
      cd "$dir"
      rc=0
      wine_run "$tmp/stopped.pid" "$win_build/bin/$exe" </dev/null >"$out" 2>&1 || rc=$?
      echo "$rc" >"$end"
    ) &
  fi
  wait_for "$end" test -s "$tmp/stopped.pid" || true
  pid=$(cat "$tmp/stopped.pid" 2>/dev/null || true)
  if [[ -n $pid ]] && wait_for "$end" reached "$pid" "$dir" "$moment" && [[ ! -e $end ]]; then
    kill -STOP "$pid" 2>/dev/null || true
    if [[ -e $end ]] || ! alive "$pid"; then
      : # it ended in between: judged below as a run that ended before the moment
    elif ! has_signal "$pid" SigCgt 2; then
      ctrl_c_skipped="this wine does not turn SIGINT into a console Ctrl-C event"
      kill -CONT "$pid"
    else
      if [[ $way == terminal ]]; then tm send-keys -t stopped C-c; else kill -INT "$pid"; fi
      # The terminal sends its SIGINT a moment after the key; the bound only keeps a terminal that
      # sends none (its console would then take the key itself) from holding the run for long.
      local i
      for ((i = 0; i < 2000; i++)); do
        has_signal "$pid" ShdPnd 2 && break
        nap 0.001
      done
      kill -CONT "$pid"
    fi
  fi
  if [[ $way == terminal && -n $pid && -z $ctrl_c_skipped ]]; then
    # shellcheck disable=SC2317 # run through wait_for
    stop_waits() { tm capture-pane -p -t stopped | grep -qF "$window_wait"; }
    wait_for "$end" stop_waits || true
    nap 0.5
    tm capture-pane -p -t stopped >"$out"
    if [[ -e $end ]]; then
      echo "$what: the window closed without waiting for a key below the stop line" >&2
      ok=1
    elif ! wait_is_last "$out" "$window_wait" || ! grep -qF "$stop_line" "$out"; then
      echo "$what: the stop line, an empty line and the wait are not the last lines" >&2
      show_console "$out"
      ok=1
    fi
    # The lock is gone while the window waits, and the tables are as they were. (A file the run
    # was writing goes with the process: wine keeps the name of a removed file while it is open.)
    if [[ -e $dir/CONVERT.LCK ]]; then
      echo "$what: the folder's lock is still held while the window waits" >&2
      ok=1
    fi
    tables_back "$tmp/$folder" "stopped" ||
      { echo "$what: the tables are not as they were while the window waits" >&2; ok=1; }
    tm send-keys -t stopped x
  fi
  if ! wait_for "$end" false; then
    [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
    echo "$what: the run did not end within $run_timeout s" >&2
    ok=1
  fi
  wait 2>/dev/null || true
  if [[ $way == terminal ]]; then
    tm capture-pane -p -t stopped >"$out"
    tm kill-session -t stopped
  fi
  rc=$(cat "$end" 2>/dev/null || echo none)
  if [[ -n $ctrl_c_skipped ]]; then
    echo "Ctrl-C under wine: skipped: $ctrl_c_skipped"
    return 0
  fi
  if ((ok == 0)) && [[ -z $pid || $rc == 0 ]]; then
    # The moment never came while the run worked: a fault of the check's folder, not of the run.
    echo "$what: the run ended (exit code $rc) before that moment" >&2
    return 1
  fi
  if [[ $rc != "$ctrl_c_exit" ]]; then
    echo "$what: exit code $rc, expected $ctrl_c_exit (0xC000013A, STATUS_CONTROL_C_EXIT)" >&2
    ok=1
  fi
  if ! grep -qF "$stop_line" "$out" 2>/dev/null; then
    echo "$what: the console does not show the line" >&2
    echo "  $stop_line" >&2
    if [[ -f $out ]]; then show_console "$out"; fi
    ok=1
  fi
  folder_as_expected "$tmp/$folder" "$dir" "$tmp/$folder-ref" ||
    { echo "$what: the folder is not as the run found it" >&2; ok=1; }
  local waited=""
  [[ $way == terminal ]] && waited=", the window waiting for a key below the line"
  if ((ok == 0)); then echo "$what: stopped at once, exit code $rc, the folder as it was$waited"; fi
  return $ok
}

step "Ctrl-C to a run at work"
ctrl_c_cases=(
  # program    folder      delivery moment
  "PRX2SDF.EXE  large-prx   terminal Accounts.DBF"
  "PRX2SDF.EXE  large-prx   signal   CONVERT.LCK"
  "PRX2SDF.EXE  large-prx   signal   Gables.SDF.part"
  "GABLEV14.EXE large-gable signal   Accounts.DBF"
)
for case in "${ctrl_c_cases[@]}"; do
  read -r exe folder way moment <<<"$case"
  if [[ $way == terminal ]] && ! command -v tmux >/dev/null; then
    echo "$exe, Ctrl-C typed in a terminal: skipped: tmux is not installed"
    continue
  fi
  check_ctrl_c "$exe" "$folder" "$way" "$moment" || status=1
  [[ -z $ctrl_c_skipped ]] || break
done

# EXE FOLDER: a run of EXE in a copy of $tmp/FOLDER named "Żółw 日本", beside the user's table
# Brüder.dbf, is held still (SIGSTOP) while it reads the largest table: Brüder.dbf must be as it
# was, the one name of its file (link count 1) with its inode change time, and no copy name
# (Brüder.xxf) beside it. Let go, the run completes with the undisturbed result.
check_untouched() {
  local exe=$1 folder=$2 ok=0 rc pid
  local orig=$tmp/aside-orig dir="$tmp/aside/Żółw 日本" end=$tmp/aside.rc
  rm -rf "$orig" "$tmp/aside" "$tmp/aside.pid" "$end"
  cp -rl "$tmp/$folder" "$orig"  # second names: no bytes copied
  cp "$orig/PEOPLE.DBF" "$orig/Brüder.dbf"
  mkdir -p "$tmp/aside"
  cp -r "$orig" "$dir"
  local before
  before=$(stat -c '%h %z' "$dir/Brüder.dbf")
  (
    cd "$dir"
    rc=0
    wine_run "$tmp/aside.pid" "$win_build/bin/$exe" </dev/null >"$tmp/aside.out" 2>&1 || rc=$?
    echo "$rc" >"$end"
  ) &
  local job=$!
  wait_for "$end" test -s "$tmp/aside.pid" || true
  pid=$(cat "$tmp/aside.pid" 2>/dev/null || true)
  if [[ -n $pid ]] && wait_for "$end" reached "$pid" "$dir" Accounts.DBF && [[ ! -e $end ]]; then
    kill -STOP "$pid" 2>/dev/null || true
    if [[ ! -e $end ]] &&
      { [[ $(stat -c '%h %z' "$dir/Brüder.dbf") != "$before" ]] || compgen -G "$dir/*.[xX][xX][fFtT]" >/dev/null; }; then
      echo "$exe: Brüder.dbf was given a second name or changed while the run works" \
        "(before: links and ctime $before)" >&2
      find "$dir" -maxdepth 1 -type f -printf '  | %f links %n changed %C+\n' >&2
      ok=1
    fi
    kill -CONT "$pid" 2>/dev/null || true
  else
    echo "$exe: the run ended before it read Accounts.DBF" >&2
    ok=1
  fi
  wait "$job" || true
  rc=$(cat "$end" 2>/dev/null || echo none)
  [[ $rc == 0 ]] || { echo "$exe: exit code $rc" >&2; show_console "$tmp/aside.out"; ok=1; }
  folder_as_expected "$orig" "$dir" "$tmp/$folder-ref" complete ||
    { echo "$exe: the folder after the run is not the undisturbed result" >&2; ok=1; }
  if ((ok == 0)); then
    echo "$exe in \"Żółw 日本\": Brüder.dbf one name with its ctime during the run, no copy" \
      "name, the folder then the undisturbed result"
  fi
  return $ok
}

step "A table named outside ASCII, untouched during a run"
check_untouched PRX2SDF.EXE large-prx || status=1
check_untouched GABLEV14.EXE large-gable || status=1

# --- A table another program holds open -----------------------------------------------------------
# A program of the office (or a virus scanner that does not let go) holds a table open without
# sharing it: a small helper, built here with the mingw toolchain, opens it with share mode 0 and
# holds it until told to let go. A run meanwhile must tell the office in plain words which table
# is in use and what to do, end with exit code 3 and leave the folder exactly as it was; once the
# table is free, the next run completes without finding anything an earlier run left.
cat >"$tmp/hold.c" <<'HOLD'
#include <windows.h>
/* hold FILE HELD RELEASE: opens FILE without sharing, makes HELD, waits until RELEASE exists. */
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          NULL));
  while (GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  CloseHandle(file);
  return 0;
}
HOLD
x86_64-w64-mingw32-gcc -O2 -Wall -Werror -o "$tmp/hold.exe" "$tmp/hold.c"

# EXE KIND TABLE: a run of EXE on a generated folder of KIND while the helper holds TABLE.
check_in_use() {
  local exe=$1 kind=$2 table=$3 ok=0 rc holder before
  local base=$tmp/in-use dir=$tmp/in-use/d
  rm -rf "$base"
  mkdir -p "$base"
  "$linux_build/bin/prxgen" --kind "$kind" --out "$dir" --families 60 --quiet
  before=$(folder_state "$dir")
  (cd "$dir" && exec timeout "$wine_timeout" wine "$tmp/hold.exe" "$table" '..\held' '..\release') &
  holder=$!
  wait_for "$base/release" test -e "$base/held" || true
  if [[ ! -e $base/held ]]; then
    echo "$exe: the helper could not hold $table" >&2
    touch "$base/release"
    wait "$holder" || true
    return 1
  fi
  rc=0
  (cd "$dir" && timeout "$wine_timeout" wine "$win_build/bin/$exe" </dev/null >"$base/held.out" 2>&1) ||
    rc=$?
  touch "$base/release"
  wait "$holder" || true
  # The next wine command starts a wineserver of its own, not one that is just ending.
  timeout "$wine_timeout" wineserver -w || true
  # The message is one line of the program, broken between words to fit 80 columns.
  local held
  held=$(tr -d "\r" <"$base/held.out" | tr "\n" " ")
  if [[ $rc != 3 ]] ||
    [[ $held != *"$table is in use by another program: close that program, then run again (error 16)"* ]] ||
    grep -qF "cannot be opened" "$base/held.out"; then
    echo "$exe with $table held open: exit code $rc, not the plain message" >&2
    show_console "$base/held.out"
    ok=1
  fi
  if [[ $(folder_state "$dir") != "$before" ]]; then
    echo "$exe with $table held open: the folder is not as it was" >&2
    find "$dir" -maxdepth 1 -type f -printf '  | %f\n' >&2
    ok=1
  fi
  rc=0
  (cd "$dir" && timeout "$wine_timeout" wine "$win_build/bin/$exe" </dev/null >"$base/free.out" 2>&1) ||
    rc=$?
  if [[ $rc != 0 ]] || grep -qF "An earlier run did not finish" "$base/free.out"; then
    echo "$exe once $table is free: exit code $rc, or it found what the earlier run left" >&2
    show_console "$base/free.out"
    ok=1
  fi
  ((ok == 0)) && echo "$exe with $table held open: exit code 3, \"$table is in use by another" \
    "program\", the folder as it was; the next run complete and clean"
  return $ok
}

step "A table another program holds open"
check_in_use PRX2SDF.EXE prx MEMBERS.DBF || status=1
check_in_use GABLEV14.EXE gable PEOPLE.DBF || status=1

# --- A console window of the program's own ------------------------------------------------------
# Started from File Explorer, a program has a console window of its own, which closes the moment
# it ends: every ending then waits, below what it showed and an empty line, for a key. Wine gives a
# program started alone in a terminal (a tmux pane) such a console: GetConsoleProcessList counts
# the program alone, as on Windows after a double-click. Started by cmd.exe (wine cmd /c), the
# console is shared with cmd.exe (wine counts three processes), as in a command prompt, and the
# program ends without waiting. With its output going to a file (every check above) it never waits.

# LABEL FOLDER HOW KEYS EXIT SHOWN EXE [OPTIONS...]: EXE in a pane of 80 x 25 in a copy of
# FOLDER, started alone (HOW "own") or by cmd.exe ("cmd"), at the fixed date. Alone it must show,
# last, after an empty line, a wait, and end at a key only: KEYS are the keys typed at its waits
# (tmux's names, by commas: "x", "C-c", "t,x"), each at a wait; a key that runs the program again
# (T at "Press T to run PRX2SDF /T now ...") is followed by the wait of that run's ending. The
# stop's own "Press any key." never comes there: a window asks for one key. By
# cmd.exe it must end by itself, without a window's wait. Either way the last screen shows SHOWN,
# no stop line, and the exit code is EXIT. The pane's history and screen are left in
# $tmp/LABEL.screen.
check_window() {
  local label=$1 folder=$2 how=$3 keys=$4 want=$5 shown=$6 exe=$7 ok=0 rc key n=0
  shift 7
  local dir=$tmp/$label end=$tmp/$label.rc what="$exe${*:+ $*}"
  if [[ $how == own ]]; then what+=" (alone: a window of its own, keys $keys)"; else what+=" (by cmd.exe)"; fi
  rm -rf "$dir" "$end"
  cp -rp "$folder" "$dir"
  local date_env="" run="wine '$win_build/bin/$exe'"
  [[ -n $faketime_lib ]] && date_env="LD_PRELOAD='$faketime_lib' FAKETIME='@$fixed_time'"
  [[ $how == cmd ]] && run="wine cmd /c '$win_build/bin/$exe'"
  tm new-session -d -s "$label" -x 80 -y 25 -c "$dir" \
    "trap : INT; $date_env $run $*; echo \$? >'$end'; exec sleep $run_timeout"
  if [[ $how == own ]]; then
    local before=""
    # A wait, and not the one the last key was typed at (a key that runs the program again
    # clears the screen).
    # shellcheck disable=SC2317 # run through wait_for
    waiting() {
      local screen
      screen=$(tm capture-pane -p -t "$label")
      [[ $screen == *"$any_wait"* && ( -z $before || $screen != *"$before"* ) ]]
    }
    for key in ${keys//,/ }; do
      n=$((n + 1))
      wait_for "$end" waiting || true
      nap 0.5
      tm capture-pane -p -S - -t "$label" >"$tmp/$label.screen"
      if [[ -e $end ]]; then
        echo "$what: the window closed without waiting for key $n" >&2
        ok=1
        break
      elif ! wait_is_last "$tmp/$label.screen"; then
        echo "$what: the wait for key $n is not the last line, after an empty one" >&2
        ok=1
      fi
      before=$(grep -F "$any_wait" "$tmp/$label.screen" | tail -n 1)
      tm send-keys -t "$label" "$key"
    done
  fi
  wait_for "$end" false || true
  tm capture-pane -p -S - -t "$label" >"$tmp/$label.screen"
  tm kill-session -t "$label"
  if [[ $how == cmd ]] && grep -qF "$any_wait" "$tmp/$label.screen"; then
    echo "$what: a console shared with cmd.exe waits for a key" >&2
    ok=1
  fi
  if [[ $how == own ]] && grep -qxF "Press any key." "$tmp/$label.screen"; then
    echo "$what: a window of its own asks for a key twice" >&2
    ok=1
  fi
  if grep -qF "$stop_line" "$tmp/$label.screen"; then
    echo "$what: the screen shows the stop line" >&2
    ok=1
  fi
  rc=$(cat "$end" 2>/dev/null || echo none)
  [[ $rc == "$want" ]] || { echo "$what: exit code $rc, expected $want" >&2; ok=1; }
  if ! grep -qF -- "$shown" "$tmp/$label.screen"; then
    echo "$what: the screen does not show \"$shown\"" >&2
    ok=1
  fi
  ((ok == 0)) || show_console "$tmp/$label.screen"
  return $ok
}

if command -v tmux >/dev/null; then
  step "A console window of the program's own waits for a key; one shared with cmd.exe does not"
  version=$(sed -n 's/^project(prx2sdf VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  mkdir -p "$tmp/no-tables"
  # Each ending once: complete, not started, help, versions, a refused option (its text on standard
  # error, the same window), a stop on the data; the sample folder's People.BAD lists a
  # contribution. The advice of an ending to type a command is followed by how to do it there: a
  # key that does it now (and does it: T converts the Gable tables alone, C checks the folder), or
  # how to open a command prompt in the folder. Ctrl-C at the closing wait of a complete run ends
  # it as complete. "_" stands for a blank.
  window_cases=(
    # how keys exit program      folder          shown on the screen                 options
    "own  x    0    GABLEV14.EXE $gable_sample   TYPE_People.BAD_>_PRN"
    "own  x    0    PRX2SDF.EXE  $small          type_cmd_in_the_address_bar_of_the"
    "own  C-c  0    PRX2SDF.EXE  $small          IMPORTANT,_PLEASE_READ_ALL"
    "own  x    1    GABLEV14.EXE $tmp/no-tables  The_PEOPLE.DBF_file_was_not_found."
    "own  x    1    GABLEV14.EXE $small          copy_PRX2SDF.EXE_into_this_folder_and"
    "own  x    1    PRX2SDF.EXE  $tmp/no-tables  Press_T_to_run_PRX2SDF_/T_now,_any_other_key"
    "own  t,x  0    PRX2SDF.EXE  $gable_sample   IMPORTANT,_PLEASE_READ_ALL"
    "own  x    2    PRX2SDF.EXE  $orphans        Press_C_to_run_PRX2SDF_/C_now,_any_other_key"
    "own  c,x  2    PRX2SDF.EXE  $orphans        CHECK_OF_THIS_FOLDER:_NOTHING_WAS_CONVERTED"
    "own  C-c  2    PRX2SDF.EXE  $orphans        PRX2SDF_/C_lists_every_such_contribution"
    "own  x    0    GABLEV14.EXE $tmp/no-tables  Gablev14.EXE_Version_1.0            /V"
    "own  x    0    PRX2SDF.EXE  $tmp/no-tables  More_in_README.TXT                  --help"
    "own  x    0    PRX2SDF.EXE  $tmp/no-tables  prx2sdf_$version                    --version"
    "own  x    1    PRX2SDF.EXE  $tmp/no-tables  Unknown_option_-v                   -v"
    "cmd  -    1    PRX2SDF.EXE  $tmp/no-tables  If_you_are_converting_ONLY_Gable"
    "cmd  -    0    GABLEV14.EXE $tmp/no-tables  Gablev14.EXE_Version_1.0            /V"
  )
  n=0
  for case in "${window_cases[@]}"; do
    read -r how keys want exe folder shown options <<<"$case"
    n=$((n + 1))
    # shellcheck disable=SC2086 # the options are separate words
    if check_window "window$n" "$folder" "$how" "$keys" "$want" "${shown//_/ }" "$exe" ${options:-}; then
      if [[ $how == own ]]; then
        echo "$exe${options:+ $options} alone in $(basename "$folder"), keys $keys: shows" \
          "\"${shown//_/ }\", waits for each key, exit code $want"
      else
        echo "$exe${options:+ $options} by cmd.exe: ends without a wait, exit code $want"
      fi
    else
      status=1
    fi
  done

  # A refusal that names tables outside ASCII, in a console window: the screen shows the names as
  # they are spelled, whatever the console's code page.
  step "GABLEV14.EXE names Brüder.dbf on the screen as it is spelled"
  if check_window shown "$tmp/twice-named" own x 1 "Brüder.dbf" GABLEV14.EXE &&
    grep -qF "  Brüder.dbf " "$tmp/shown.screen" && grep -qF "  BRüDER.DBF " "$tmp/shown.screen"
  then
    echo "the refusal on the screen names Brüder.dbf and BRüDER.DBF as they are spelled"
  else
    echo "the screen does not show Brüder.dbf and BRüDER.DBF as they are spelled:" >&2
    show_console "$tmp/shown.screen"
    status=1
  fi
fi

# The console of PRX2SDF.EXE in a terminal: the screens it waits on and the one it leaves must be
# those of the Linux program (the expected screens of its terminal test).
if command -v tmux >/dev/null; then
  step "PRX2SDF.EXE in a terminal (tmux) under wine"
  bash "$root/apps/prx2sdf/terminal_test.sh" --wine "$win_build/bin/PRX2SDF.EXE" || status=1
else
  echo "tmux not found: the terminal screens under wine are not checked"
fi
exit $status
