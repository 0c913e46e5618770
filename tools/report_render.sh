#!/usr/bin/env bash
# The conversion report as a browser shows and prints it. prx2sdf converts a copy of the bundled
# sample folder (sample/prx) with /R at the fixed date; headless Chromium renders its Report.htm to
# a PNG and prints it to PDF on A4 and on Letter paper. The PNG must be a picture of the window's
# size, each PDF a document of several pages of its paper size and nothing else; where pdftotext
# (poppler-utils) is installed, the printed text must hold every table the run read and the last
# entry of the problem lists, so that nothing was cut off at the page's edge.
#
#   tools/report_render.sh [BIN_DIR]            the check (exit 77 when Chromium is missing)
#   tools/report_render.sh --readme [BIN_DIR]   writes docs/report.png, the README's picture
#
# BIN_DIR holds prx2sdf (and prxgen, when the bundled sample folder is missing); default build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readme=0
if [[ ${1:-} == --readme ]]; then
  readme=1
  shift
fi
bin=$(cd "${1:-$root/build/bin}" && pwd)
[[ -x $bin/prx2sdf ]] || { echo "report_render: $bin/prx2sdf not built" >&2; exit 1; }
chromium=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $chromium ]]; then
  echo "report_render: skipped: chromium is not installed (apt-get install -y chromium)"
  exit 77
fi
python=/usr/bin/python3

work=$(mktemp -d "${TMPDIR:-/tmp}/prx-render.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tools/run_lib.sh
source "$root/tools/run_lib.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The sample folder, converted with the report at the fixed date. The README's picture shows the
# folder's name: there it is a plain one.
folder=$work/prx
if ((readme)); then
  folder=${TMPDIR:-/tmp}/PRXDATA
  rm -rf "$folder"
  trap 'rm -rf "$work" "$folder"' EXIT
fi
if [[ -d $root/sample/prx ]]; then
  cp -r "$root/sample/prx" "$folder"
else
  "$bin/prxgen" --kind prx --out "$folder" --quiet --seed 1993 --families 250 --persons 650 \
    --givers 150 --contributions 3000 --labels 30
fi
(cd "$folder" && fixed_date && exec "$bin/prx2sdf" /R </dev/null >"$work/console.log") ||
  { echo "report_render: prx2sdf /R failed" >&2; exit 1; }
report=$folder/Report.htm

# CHROMIUM_ARGS...: one headless run with a profile of its own, nothing fetched or synced.
render() {
  local profile
  profile=$(mktemp -d "$work/profile.XXXXXX")
  local args=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars)
  # Chromium's sandbox refuses to start as root; any other user keeps it.
  (($(id -u) == 0)) && args+=(--no-sandbox)
  timeout 120 "$chromium" "${args[@]}" "$@" >>"$work/chromium.log" 2>&1 ||
    { echo "chromium failed:" >&2; tail -5 "$work/chromium.log" >&2; return 1; }
}

# PNG WIDTH HEIGHT: a PNG picture of that size.
png_of_size() {
  "$python" - "$@" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
    sys.exit(f"{sys.argv[1]}: not a PNG picture")
w, h = struct.unpack(">II", data[16:24])
if (w, h) != (int(sys.argv[2]), int(sys.argv[3])):
    sys.exit(f"{sys.argv[1]}: {w} x {h}, not {sys.argv[2]} x {sys.argv[3]}")
EOF
}

if ((readme)); then
  mkdir -p "$root/docs"
  render --window-size=1000,1400 --force-device-scale-factor=1 \
    --screenshot="$root/docs/report.png" "file://$report"
  png_of_size "$root/docs/report.png" 1000 1400
  echo "wrote $root/docs/report.png"
  exit 0
fi

# --- On screen --------------------------------------------------------------------------------
render --window-size=1000,1400 --force-device-scale-factor=1 --screenshot="$work/report.png" \
  "file://$report" || fail "no screenshot"
if [[ -f $work/report.png ]]; then
  png_of_size "$work/report.png" 1000 1400 || fail "the screenshot"
  (($(stat -c %s "$work/report.png") > 20000)) || fail "the screenshot is (nearly) empty"
fi

# --- On paper: the page sets no paper size, so the printer's applies; here A4, then Letter ------
# PAPER WIDTH HEIGHT (points)
print_on() {
  local paper=$1 width=$2 height=$3 page=$work/$1.htm pdf=$work/$1.pdf
  sed "s|</style>|@page { size: $paper; }\n</style>|" "$report" >"$page"
  render --no-pdf-header-footer --print-to-pdf="$pdf" "file://$page" || { fail "$paper: no PDF"; return; }
  "$python" - "$pdf" "$width" "$height" <<'EOF' || fail "$paper: the PDF"
import re, sys
data = open(sys.argv[1], "rb").read()
if not data.startswith(b"%PDF-"):
    sys.exit("not a PDF")
boxes = re.findall(rb"/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]", data)
pages = len(re.findall(rb"/Type /Page\b", data))
if pages < 3 or len(boxes) != pages:
    sys.exit(f"{pages} pages, {len(boxes)} page sizes")
want = (float(sys.argv[2]), float(sys.argv[3]))
for w, h in boxes:
    if abs(float(w) - want[0]) > 1.5 or abs(float(h) - want[1]) > 1.5:
        sys.exit(f"a page of {float(w):.0f} x {float(h):.0f} points, not {want[0]:.0f} x {want[1]:.0f}")
print(f"   {sys.argv[1].rsplit('/', 1)[-1]}: {pages} pages of {want[0]:.0f} x {want[1]:.0f} points")
EOF
  if command -v pdftotext >/dev/null; then
    pdftotext -layout "$pdf" "$work/$paper.txt"
    "$python" - "$report" "$work/$paper.txt" <<'EOF' || fail "$paper: text cut off in print"
import html, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
printed = re.sub(r"\s+", " ", open(sys.argv[2], encoding="utf-8").read())
cells = lambda s: [html.unescape(c) for c in re.findall(r"<td[^>]*>(.*?)</td>", s)]
start = page.index('id="records-table"')
# Every count and file name of the records table (a cell of words may wrap), and every word of
# the last entry of the last problem list: the right edge and the last page.
want = [c for c in cells(page[start:page.index("</table>", start)]) if c and " " not in c]
last_row = page[page.rindex("<tr>"):]
want += [w for c in cells(last_row) for w in c.split()]
missing = [w for w in want if re.sub(r"\s+", " ", w) not in printed]
if missing:
    sys.exit(f"not in the printed text: {missing[:5]}")
EOF
  else
    echo "   (pdftotext not installed: the printed text is not read back)"
  fi
}
print_on A4 595.3 841.9
print_on letter 612 792

if ((failures)); then
  echo "report_render: $failures check(s) failed" >&2
  exit 1
fi
echo "report_render: Report.htm renders to PNG and prints to PDF on A4 and Letter"
