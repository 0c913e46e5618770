#!/usr/bin/env bash
# check_layers_test.sh SOURCE: the layer check finds what it is there to find. On a copy of the
# source folders it must pass, then fail naming each planted offence: an include from a lower
# layer to a higher one, and two files that include each other (in one folder, and across a
# layer and the tests' support).
set -uo pipefail
src=$1
tmp=$(mktemp -d /tmp/prx-layers-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
for d in base platform console tables names run convert output apps testing tools; do
  cp -r "$src/$d" "$tmp/$d"
done
fail=0
check() {
  out=$(bash "$src/tools/check_layers.sh" "$tmp")
  rc=$?
}

check
if ((rc != 0)); then
  echo "the sound copy fails the check:"
  echo "$out"
  fail=1
fi

echo '#include "output/report.h"' >>"$tmp/tables/table.h"
echo '#include "tables/dbf.h"' >>"$tmp/tables/memo.h"
echo '#include "tables/memo.h"' >>"$tmp/tables/dbf.h"
echo '#include "testing/bytes.h"' >>"$tmp/platform/dosfs.h"
echo '#include "platform/dosfs.h"' >>"$tmp/testing/bytes.h"
check
want=(
  'tables/table.h: includes "output/report.h": output is not below tables'
  'tables/dbf.h and tables/memo.h include each other'
  'platform/dosfs.h and testing/bytes.h include each other'
)
if ((rc != 1)); then
  echo "the check of the planted offences exits $rc, not 1"
  fail=1
fi
for line in "${want[@]}"; do
  if ! grep -qxF "$line" <<<"$out"; then
    echo "the check does not say: $line"
    fail=1
  fi
done
((fail == 0)) && echo "check_layers: finds every planted offence"
exit $fail
