#!/usr/bin/env bash
# Read-only files and folders, as an ordinary user: both programs in a folder they may not change,
# beside tables they may not read or write, and with an import file they may not replace. Each run
# must either complete with the undisturbed result or stop with exit code 3 and a line naming the
# file; either way every file of the user's keeps its bytes and its permissions, and nothing is
# left but whole problem lists and whole import files.
#
#   tools/readonly_test.sh [BIN_DIR]      (default build/bin)
#
# Run as root (as in CI) it becomes the user nobody for the runs (root may write any file), and
# adds a shared folder that anybody may write to, holding another user's tables that others may
# only read, one of them a symbolic link to a file in another folder: the run may make no second
# name of such a table (the system refuses a hard link to another user's file that one may not
# write), and must convert there all the same, leaving owners, permissions and the link alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
for b in prx2sdf gablev14 prxgen; do
  [[ -x $bin/$b ]] || { echo "readonly_test: $bin/$b not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-ro.XXXXXX")
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"

as_user=()
if [[ $(id -u) == 0 ]]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  if ! "${as_user[@]}" true 2>/dev/null; then
    echo "readonly_test: skipped: cannot become the user nobody"
    exit 77
  fi
  if ! "${as_user[@]}" test -x "$bin/prx2sdf"; then
    echo "readonly_test: skipped: the user nobody cannot run $bin/prx2sdf"
    exit 77
  fi
fi

# The runs carry today's date in their family identifiers: they are compared only with each other,
# and a test that straddles midnight is not judged.
day=$(date +%F)

# run PROGRAM DIR: one run as the ordinary user, without a terminal; exit code in $rc.
run() {
  rc=0
  (
    cd "$2"
    exec "${as_user[@]}" "$bin/$1" </dev/null >"$work/run.log" 2>&1
  ) || rc=$?
}

# Every entry of a folder with its permissions, owner and group, where a symbolic link points (and
# the same of the file it points to), for the tables also modification time and inode, and a
# digest of its bytes (root reads them all).
state() {
  local f attrs
  for f in "$1"/*; do
    [[ -e $f ]] || continue
    attrs=$(stat -c %a:%u:%g "$f")
    [[ -L $f ]] && attrs+=":link>$(readlink "$f"):$(stat -L -c %a:%u:%g "$f")"
    case ${f,,} in *.dbf | *.dbt) attrs+=":$(stat -L -c %Y:%i "$f")" ;; esac
    printf '%s %s %s\n' "${f##*/}" "$attrs" "$(md5sum <"$f" | cut -c1-32)"
  done
}

fail() {
  echo "readonly_test: $*" >&2
  echo "--- console:" >&2
  cat "$work/run.log" >&2
  echo >&2
  ls -la "$dir" >&2
  exit 1
}

owner=$(id -u)
[[ ${#as_user[@]} -gt 0 ]] && owner=nobody:nogroup

cases=0 stops=0
# check PROGRAM CASE SETUP [complete]: SETUP runs in the fresh folder (as root) before the run;
# with "complete" the run must convert (a stop is a failure).
check() {
  local prog=$1 what=$2 setup=$3 complete=${4:-}
  dir=$work/$prog.$cases
  cp -a "$work/$prog.orig" "$dir"
  chown -R "$owner" "$dir"
  (cd "$dir" && eval "$setup")
  local before
  before=$(state "$dir")
  local mode
  mode=$(stat -c %a "$dir")
  run "$prog" "$dir"
  cases=$((cases + 1))
  [[ $(stat -c %a "$dir") == "$mode" ]] || fail "$prog, $what: the folder's permissions changed"
  chmod u+rwx "$dir"  # so that an ordinary user running this test can check what is inside
  local after
  after=$(state "$dir")
  # The user's files: same bytes, permissions, owner and group, links where they pointed.
  while read -r name perm sum; do
    grep -qxF "$name $perm $sum" <<<"$after" ||
      fail "$prog, $what: $name changed ($perm $sum, now: $(grep "^$name " <<<"$after" || echo gone))"
  done <<<"$before"
  # Anything new must be a whole output of an undisturbed run.
  while read -r name perm sum; do
    [[ -z $name ]] && continue
    grep -q "^$name " <<<"$before" && continue
    [[ -f $work/$prog.ref/$name ]] || fail "$prog, $what: $name left behind"
    cmp -s "$dir/$name" "$work/$prog.ref/$name" || fail "$prog, $what: $name left half written"
  done <<<"$after"
  if ((rc == 3)); then
    [[ -z $complete ]] || fail "$prog, $what: stopped, but this folder must convert"
    stops=$((stops + 1))
    grep -q '(error ' "$work/run.log" || fail "$prog, $what: exit 3 without a line naming the file"
    echo "readonly_test: $prog, $what: stopped: $(tr '\r' '\n' <"$work/run.log" | grep -m1 '(error ')"
  elif ((rc == 0)); then
    local f
    for f in "$work/$prog.ref"/*; do
      cmp -s "$f" "$dir/${f##*/}" || fail "$prog, $what: completed, but ${f##*/} differs"
    done
    echo "readonly_test: $prog, $what: completed with the undisturbed result"
  else
    fail "$prog, $what: exit code $rc"
  fi
}

other=daemon:daemon
id daemon >/dev/null 2>&1 || other=root:root
# The shared folder of the last case: another user's folder and tables, one of them moved to a
# store folder beside this one and left here as a symbolic link.
shared_folder() {
  local store=$dir.store
  mkdir "$store"
  mv "$acc" "$store/"
  ln -s "../${store##*/}/$acc" "$acc"
  chown "$other" ./* && chown -h "$other" ./*
  chmod 664 ./*
  chown "$other" .
  chmod 777 .
}

for prog in prx2sdf gablev14; do
  kind=prx
  [[ $prog == gablev14 ]] && kind=gable
  "$bin/prxgen" --kind $kind --out "$work/$prog.orig" --seed 3 --families 40 --quiet
  cp -a "$work/$prog.orig" "$work/$prog.ref"
  chown -R "$owner" "$work/$prog.ref"
  dir=$work/$prog.ref
  run "$prog" "$work/$prog.ref"
  ((rc == 0)) || fail "$prog: the undisturbed run ended with exit code $rc"
  acc="" any_dbt=""
  for f in "$work/$prog.orig"/*; do
    name=${f##*/}
    [[ ${name,,} == accounts.dbf ]] && acc=$name
    [[ ${name,,} == *.dbt && -z $any_dbt ]] && any_dbt=$name
  done

  check $prog "read-only folder" 'chmod 555 .'
  check $prog "read-only folder and tables" 'chmod 444 *; chmod 555 .'
  check $prog "a read-only table" "chmod 444 $acc"
  check $prog "every table read-only" 'chmod 444 *'
  check $prog "a table nobody may read" "chmod 000 $acc"
  check $prog "a table that may only be written" "chmod 200 $acc"
  check $prog "a read-only import file from an earlier run" \
    "cp '$work/$prog.ref/Gables.SDF' . && chmod 444 Gables.SDF"
  check $prog "a folder entry that may not be listed by others" "chmod 711 . && chmod 000 $acc"
  if [[ -n $any_dbt ]]; then
    check $prog "a memo file nobody may read" "chmod 000 $any_dbt"
  fi
  if [[ ${#as_user[@]} -gt 0 ]]; then
    check $prog "a shared folder of another user's tables, one a link elsewhere" shared_folder complete
  fi
done
if [[ $(date +%F) != "$day" ]]; then
  echo "readonly_test: the runs crossed midnight; run again" >&2
  exit 1
fi
echo "readonly_test: $cases cases, $stops clear stops, the rest completed; nothing of the user's changed"
