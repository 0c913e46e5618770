#!/usr/bin/env bash
# prx2sdf in a real terminal: a tmux pane of 80 x 25, the size of a PC text screen. The test types
# the "/N" answer and the key after a stop as a user would, reads the screens back with
# capture-pane and compares them with the expected screens in testdata/*.screen. It also runs the
# program with its output going to a file and checks that the file holds no control bytes and
# reads line by line.
#
#   terminal_test.sh PRX2SDF_BINARY
#   terminal_test.sh --wine PRX2SDF.EXE   (the Windows build under wine, in the same terminal)
#
# PRX_UPDATE_SCREENS=1 writes the captured screens as the new expected ones (read them before you
# commit them).
#
# How the screens are read: the live pane gives the screens the program waits on (the "/N" entry,
# the stop message) and the screen it leaves behind (the closing instructions). The working screen
# scrolls past too fast to catch, so every byte the program sent to the terminal is recorded
# (pipe-pane) and the stretch from the clear before "Working, Please wait...." to the next clear is
# played again into a fresh pane of the same size; that pane's history plus screen is the whole
# working screen as it scrolled by. Under wine the terminal receives wine's rendering of the
# console rather than the program's own bytes, so there only the live screens are compared.
#
# Under wine the program, started alone in the pane, has a console of its own, as after a
# double-click in File Explorer: every ending waits for a key below what it showed. Its screens are
# the Linux program's with that wait two rows below their last text.
set -euo pipefail

wine=0
if [[ ${1:-} == --wine ]]; then
  wine=1
  shift
fi
prog=$(realpath "${1:?usage: terminal_test.sh [--wine] PRX2SDF_PROGRAM}")
# The command that runs the program, as words for a shell.
if ((wine)); then run="wine '$prog'"; else run="'$prog'"; fi
here=$(cd "$(dirname "$0")" && pwd)
testdata=$here/testdata
python=/usr/bin/python3
update=${PRX_UPDATE_SCREENS:-0}
if ((wine)) && [[ $update == 1 ]]; then
  echo "the expected screens are written from the Linux program only" >&2
  exit 1
fi
export TERM=${TERM:-xterm}
[[ $TERM == dumb ]] && export TERM=xterm

command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/prxterm.XXXXXX")
sock=$tmp/tmux.sock
tm() { tmux -S "$sock" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Waits until `test_cmd` succeeds; 60 s is far beyond what the small folder needs, even under the
# sanitizers, and only keeps a hung program from hanging the suite.
wait_for() {
  local what=$1
  shift
  local i
  for ((i = 0; i < 600; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $what" >&2
  return 1
}
pane_shows() { tm capture-pane -p -t "$1" | grep -qF -- "$2"; }
cursor_of() { tm display-message -p -t "$1" '#{cursor_x},#{cursor_y}'; }

window_wait="Press any key to close this window."

# The window's wait at a stop on a contribution without a giver: the key that runs the check the
# advice names. In a window of its own it is the stop's one wait, in place of "Press any key.".
stop_wait="Press C to run PRX2SDF /C now, any other key to close this window."

# What a window of its own shows below the closing instructions: how to open a command prompt in
# the folder, for the commands they give.
prompt_lines="To enter these commands, open a command prompt in this folder:
in File Explorer, type cmd in the address bar of the folder and press Enter."

# The window's wait below the closing instructions of the sample folder, whose "PRX2SDF /R lists
# them" it offers as a key.
closing_wait="Press R to run PRX2SDF /R now, any other key to close this window."
# The last line of the closing instructions, below which the prompt lines come.
closing_last="After starting up VNT, Import these SDF files from the TOOLS menu."

# SCREEN OUT [WAIT [DROP [LINES AFTER]]]: the screen with the window's wait (WAIT, or the plain
# one) two rows below its last text, the last text row taken away first with DROP, and LINES (rows
# by newlines) after an empty row below the row AFTER; a screen too full for it scrolls up as a
# terminal does.
with_window_wait() {
  "$python" - "$1" "${3:-$window_wait}" "${4:-}" "${5:-}" "${6:-}" >"$2" <<'EOF'
import sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
last = max((i for i, r in enumerate(rows) if r.strip()), default=-1)
if sys.argv[3] and last >= 0:
    rows[last] = ""
    last = max((i for i, r in enumerate(rows) if r.strip()), default=-1)
if sys.argv[4]:
    block = [""] + sys.argv[4].split("\n")
    at = rows.index(sys.argv[5]) + 1
    rows[at:at] = block
    last += len(block)
    rows = rows[: len(rows) - len(block)]
up = last + 2 - (len(rows) - 1)
if up > 0:
    rows = rows[up:] + [""] * up
    last -= up
rows[last + 2] = sys.argv[2]
print("\n".join(rows))
EOF
}

# Compares a captured screen with testdata/NAME.screen (or writes it in update mode); under wine,
# the screen a window of its own shows at its ending (with_window_wait): "at-closing" for the
# closing instructions, followed there by how to open a command prompt and the wait, "at-stop"
# for a stop, whose "Press any key." gives way to the window's wait.
check_screen() {
  local name=$1 got=$2
  local want=$testdata/$name.screen
  if ((wine)) && [[ ${3:-} == at-closing ]]; then
    with_window_wait "$want" "$tmp/$name.expected" "$closing_wait" "" "$prompt_lines" "$closing_last"
    want=$tmp/$name.expected
  elif ((wine)) && [[ ${3:-} == at-stop ]]; then
    with_window_wait "$want" "$tmp/$name.expected" "$stop_wait" drop
    want=$tmp/$name.expected
  fi
  if [[ $update == 1 ]]; then
    cp "$got" "$want"
    echo "wrote $want"
  elif ! diff -u --label "expected $name.screen" --label "captured $name" "$want" "$got"; then
    fail "screen $name differs from testdata/$name.screen"
  fi
}

check_cursor() {
  local what=$1 want=$2 got
  got=$(cursor_of "$3")
  [[ $got == "$want" ]] || fail "$what: cursor at $got (column,row), expected $want"
}

# A fresh copy of the sample folder; with "orphan", one more contribution whose envelope number
# belongs to no giver (the stop of the contribution records).
make_folder() {
  "$python" "$testdata/make_folder.py" "$1"
  if [[ ${2:-} == orphan ]]; then
    "$python" - "$1" <<'EOF'
import datetime, os, sys, dbf
t = dbf.Table(os.path.join(sys.argv[1], "ACCOUNTS.DBF"))
t.open(dbf.READ_WRITE)
t.append(dict(accountnum="1", accountnam="General Fund", env_num="  99", amount=1.0,
              date=datetime.date(1993, 1, 31)))
t.close()
EOF
  fi
}

# Starts the program in a new 80 x 25 pane, recording everything sent to the terminal into
# $tmp/NAME.raw. The pane first shows some lines of its own, which the program's first clear must
# wipe. When the program ends its exit code is written to $tmp/NAME.rc and the pane stays as the
# program left it.
start_live() {
  local name=$1 folder=$2
  shift 2
  # The shell outlives a Ctrl-C typed in the pane (a handler of its own, not an ignored signal,
  # which the program would inherit) to write the exit code.
  cat >"$tmp/$name.sh" <<EOF
trap : INT
printf 'C:\\\\PRX> dir\r\nleft over from before the run\r\n'
while [ ! -e '$tmp/$name.go' ]; do sleep 0.05; done
$run $*
echo \$? > '$tmp/$name.rc'
# Whatever the program left unread of the keys typed reaches the shell after it: caught here.
stty -icanon min 0 time 1; dd bs=64 count=1 of='$tmp/$name.leak' 2>/dev/null; stty icanon
exec sleep 3600
EOF
  tm new-session -d -s "$name" -x 80 -y 25 -c "$folder" "sh '$tmp/$name.sh'"
  wait_for "$name: pane ready" pane_shows "$name" "left over"
  tm pipe-pane -t "$name" "cat > '$tmp/$name.raw'"
  touch "$tmp/$name.go"
}

# Under wine: the program waits below its last text, in its own window, until a key (KEY, x
# unless told); then it ends.
close_window() {
  local name=$1
  wait_for "$name: the window's wait" pane_shows "$name" "${3:-$window_wait}"
  sleep 0.5
  [[ ! -e $tmp/$name.rc ]] || fail "$name: the window closed without waiting for a key"
  tm send-keys -t "$name" "${2:-x}"
}

# Waits for the program's end and for the recording to hold everything.
finish_live() {
  local name=$1
  wait_for "$name: program end" test -e "$tmp/$name.rc"
  sleep 0.3
  tm pipe-pane -t "$name"
}

capture() { tm capture-pane -p -t "$1" >"$2"; }

# Plays `bytes` into a fresh 80 x 25 pane and writes its history and screen to `out`.
replay() {
  local bytes=$1 out=$2 name
  name=replay$RANDOM
  tm new-session -d -s "$name" -x 80 -y 25 "cat '$bytes'; touch '$bytes.done'; exec sleep 3600"
  wait_for "replay of $bytes" test -e "$bytes.done"
  sleep 0.2
  tm capture-pane -p -S - -E - -t "$name" >"$out"
  tm kill-session -t "$name"
}

# Splits a recording at its clear-screen sequences: prints how many there are and writes the
# stretch that begins with the clear number N (from 1) to FILE.N.
split_at_clears() {
  "$python" - "$1" <<'EOF'
import sys
raw = open(sys.argv[1], "rb").read()
parts = raw.split(b"\x1b[2J")
for n, part in enumerate(parts[1:], 1):
    open(f"{sys.argv[1]}.{n}", "wb").write(b"\x1b[2J" + part)
print(len(parts) - 1)
EOF
}

prompt="Enter number of the last envelope # used in VNT: "

# --- A complete run with "/N" -------------------------------------------------------------------
folder=$tmp/complete
make_folder "$folder"
start_live complete "$folder" /N

wait_for "the /N prompt" pane_shows complete "Enter number"
capture complete "$tmp/prompt"
check_screen prompt "$tmp/prompt"
# The cursor stands on the shown value, so that what is typed replaces it.
check_cursor "the /N entry" "${#prompt},0" complete

tm send-keys -t complete 1 2 0
wait_for "the typed number" pane_shows complete "VNT: 120"
capture complete "$tmp/entry"
check_screen entry "$tmp/entry"

tm send-keys -t complete Enter
((wine == 0)) || close_window complete x "$closing_wait"
finish_live complete
[[ $(cat "$tmp/complete.rc") == 0 ]] || fail "complete run: exit code $(cat "$tmp/complete.rc")"
capture complete "$tmp/closing"
check_screen closing "$tmp/closing" at-closing
# Nothing follows the last line of the closing instructions but, on POSIX, the one line end that
# gives the shell's prompt a line of its own; the Windows program writes none (cmd.exe begins its
# prompt on a new line itself), and in a window of its own only how to open a command prompt and
# the wait. The folder's label keeps only the postal code of its city line: an empty line and the
# line that says so end the closing.
if ((wine)); then
  check_cursor "after the window's wait" "${#closing_wait},24" complete
else
  check_cursor "after the closing instructions and the line end" "0,20" complete
fi

# Three clears: before the prompt, before "Working, Please wait....", before the closing lines.
if ((wine == 0)); then
  clears=$(split_at_clears "$tmp/complete.raw")
  [[ $clears == 3 ]] || fail "complete run: $clears clear-screen sequences, expected 3"
fi
if [[ $wine == 0 && -e $tmp/complete.raw.2 ]]; then
  replay "$tmp/complete.raw.2" "$tmp/working"
  check_screen working "$tmp/working"
  # The last number of each family table ends its 10-column field: at columns 20, 42 and 67.
  counters=$(grep '^Families->' "$tmp/working" || true)
  [[ ${counters:11:10} == "         3" && ${counters:33:10} == "         2" &&
    ${counters:58:10} == "         1" ]] || fail "combining counters not at columns 11, 33, 58"
fi
# The played-back closing screen is the one the live pane shows: the recording is faithful.
if [[ $wine == 0 && -e $tmp/complete.raw.3 ]]; then
  replay "$tmp/complete.raw.3" "$tmp/closing.replayed"
  diff -q "$tmp/closing" "$tmp/closing.replayed" >/dev/null ||
    fail "the recorded closing screen differs from the live one"
fi

# --- A run that stops on a contribution without a giver: the key wait --------------------------
# Any key will do, no Enter: an arrow key, whose bytes must all be taken. Under wine, in a window
# of its own, the stop's one wait is the window's, which offers the check the advice names: a
# letter that is not C closes it. Ctrl-C at the wait ends the program all the same, with the
# stop's exit code 2 and its screen.
for way in key ctrl-c; do
  name=stop-$way
  folder=$tmp/$name
  make_folder "$folder" orphan
  start_live "$name" "$folder"
  wait_for "the stop message" pane_shows "$name" "Could not find a person"
  sleep 0.5
  [[ ! -e $tmp/$name.rc ]] || fail "$name: the program ended without waiting for a key"
  if ((wine)); then
    if [[ $way == key ]]; then close_window "$name" x "$stop_wait"; else close_window "$name" C-c "$stop_wait"; fi
  elif [[ $way == key ]]; then
    tm send-keys -t "$name" Up
    for _ in $(seq 20); do [[ -e $tmp/$name.rc ]] && break; sleep 0.1; done
    [[ -e $tmp/$name.rc ]] || fail "$name: one key did not end the wait"
  else
    tm send-keys -t "$name" C-c
  fi
  finish_live "$name"
  [[ $(cat "$tmp/$name.rc") == 2 ]] || fail "$name: exit code $(cat "$tmp/$name.rc"), expected 2"
  capture "$name" "$tmp/$name.screen"
  check_screen stopped "$tmp/$name.screen" at-stop
  [[ ! -s $tmp/$name.leak ]] ||
    fail "$name: the key left bytes for the shell: $(od -c "$tmp/$name.leak")"
done

# --- Output that is not a terminal ---------------------------------------------------------------
folder=$tmp/plain
make_folder "$folder"
(cd "$folder" && printf '120\n' | eval "$run /N" >"$tmp/plain-run.log" 2>"$tmp/plain-run.err") ||
  fail "plain run: exit code $?"
# The same line end closes the Linux program's log; the Windows one ends with the last line's text.
# With that line end added, the Windows log must read exactly as the Linux one.
if ((wine)); then
  [[ $(tail -c 1 "$tmp/plain-run.log" | od -An -tx1 | tr -d ' ') != 0a ]] ||
    fail "plain output under wine ends with a line end"
  printf '\r\n' >>"$tmp/plain-run.log"
fi
"$python" - "$tmp/plain-run.log" <<'EOF' || failures=$((failures + 1))
import sys
data = open(sys.argv[1], "rb").read()
bad = sorted({b for b in data if (b < 0x20 and b not in (0x0A, 0x0D)) or b == 0x7F})
if bad:
    sys.exit("FAIL: plain output holds control bytes " + " ".join(f"{b:02X}" for b in bad))
if data.replace(b"\r\n", b"").count(b"\r") or data.replace(b"\r\n", b"").count(b"\n"):
    sys.exit("FAIL: plain output has a line end that is not CR LF")
EOF
tr -d '\r' <"$tmp/plain-run.log" >"$tmp/plain-run.txt"
if [[ $update == 1 ]]; then
  cp "$tmp/plain-run.txt" "$testdata/plain.log"
  echo "wrote $testdata/plain.log"
elif ! diff -u --label "expected plain.log" --label "captured plain output" "$testdata/plain.log" \
  "$tmp/plain-run.txt"; then
  fail "plain output differs from testdata/plain.log"
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "terminal screens and plain output as expected"
