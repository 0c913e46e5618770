#!/usr/bin/python3
"""The conversion report against the tables and the files, worked out here independently.

For prx2sdf and gablev14 in turn: a folder made by prxgen is converted twice, once as it always
was and once with /R. The two runs must leave the same files and show the same console but for the
report's two lines. Report.htm must be well-formed, self-contained HTML in UTF-8, and its figures
must be those this script works out from the tables (read with dbfread and by their bytes) and the
import files and problem lists: where every record went, the money per account and year to the
cent, the envelope numbers that changed against what Person.SDF and Gables.SDF show, every
entry of the problem lists, and the labels' lines cut to their columns or not kept.

    report_check.py BIN_DIR     (exit 77 when dbfread is missing)
"""
import collections
import datetime
import decimal
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

try:
    import dbfread
except ImportError:
    print("report_check: skipped: python3-dbfread is not installed")
    sys.exit(77)

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
FAKETIME = next((p for p in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",)
                 if os.path.exists(p)), None)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


# --- The tables, record by record -----------------------------------------------------------------

def records(path):
    """Every record in file order, those marked deleted too: (deleted, {field: raw bytes})."""
    table = dbfread.DBF(path, raw=True, load=False, ignore_missing_memofile=True)
    fields = [(f.name.lower(), f.length) for f in table.fields]
    with open(path, "rb") as f:
        data = f.read()
    out = []
    for n in range(table.header.numrecords):
        at = table.header.headerlen + n * table.header.recordlen
        deleted, offset, rec = data[at:at + 1] == b"*", at + 1, {}
        for name, length in fields:
            rec[name] = data[offset:offset + length]
            offset += length
        out.append((deleted, rec))
    check(sum(1 for d, _ in out if not d) == len(table) and
          sum(1 for d, _ in out if d) == len(list(table.deleted)),
          f"{path}: records and deletion marks as dbfread reads them")
    return out


def find(folder, name):
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    raise FileNotFoundError(name)


def value_of(text):
    """The numeric value of an envelope text: blanks, a sign, the digits up to anything else."""
    m = re.match(rb" *([+-]?)(\d*)", text)
    v = int(m.group(2)) if m.group(2) else 0
    return -v if m.group(1) == b"-" else v


def envelope(text):
    v = value_of(text)
    return v if 1 <= v <= 9999 else 0


def blank(b):
    return b.strip(b" ") == b""


# The PC screen's symbols of the control bytes, as the report shows them; the rest is cp437.
LOW = " \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C" \
      "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC"


def text(b):
    return "".join(LOW[c] if c < 32 else "\u2302" if c == 127 else bytes([c]).decode("cp437")
                   for c in b).strip(" \t")


def cents(raw):
    """A stored amount at the field's two decimals, half up."""
    s = raw.strip().decode("ascii")
    d = decimal.Decimal(s if s else "0")
    return int((d.quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP) * 100))


def year(raw):
    try:
        return datetime.date(int(raw[:4]), int(raw[4:6]), int(raw[6:8])).year
    except ValueError:
        return 0


def amount(raw):
    """A stored amount as the report writes it: two decimals, no separators."""
    c = cents(raw)
    return ("-" if c < 0 else "") + f"{abs(c) // 100}.{abs(c) % 100:02d}"


def date_mdy(raw):
    """A stored date as MM/DD/YYYY; nothing for none (or one that is no date)."""
    if year(raw) == 0:
        return ""
    text = raw.decode("ascii")
    return f"{text[4:6]}/{text[6:8]}/{text[:4]}"


def file_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    check(data == b"" or data.endswith(b"\r\n"), f"{path}: ends with CR LF")
    return data.split(b"\r\n")[:-1] if data else []


# --- The report as parsed ---------------------------------------------------------------------------

VOID = {"meta", "br", "line", "rect", "img", "hr", "link", "input", "col", "wbr"}


class Report(html.parser.HTMLParser):
    """Every table (by id, or the problem lists' by list), its rows of cell texts; the headings;
    the text of every element shown in red (class "wrong"), by its tag."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.tables, self.problems = [], {}, collections.OrderedDict()
        self.deleted, self.named = {}, {}
        self.table = self.row = self.cell = None
        self.charset = self.heading = None
        self.h3 = self.h4 = ""
        self.texts = []
        self.bad = []
        self.wrong, self.open_wrong = [], []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "script" or tag == "link" or tag == "iframe" or tag == "img":
            self.bad.append(f"<{tag}>")
        for name in ("src", "href"):
            if name in a:
                self.bad.append(f"{tag} {name}={a[name]}")
        if tag == "meta" and "charset" in a:
            self.charset = a["charset"]
        if tag not in VOID:
            self.stack.append(tag)
            if "wrong" in a.get("class", "").split():
                self.open_wrong.append((len(self.stack), tag, []))
        if tag == "table":
            self.table = []
            if "id" in a:
                self.tables[a["id"]] = self.table
            if "data-list" in a:
                self.problems[self.h3][-1][1].extend([self.table])
            if "data-table" in a:
                self.deleted[a["data-table"]] = self.table
            if "data-kind" in a:
                self.named[a["data-kind"]] = self.table
        elif tag == "tr":
            self.row = []
            self.table.append(self.row)
        elif tag in ("td", "th"):
            self.cell = []
        elif tag in ("h3", "h4"):
            self.heading = []

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.bad.append(f"</{tag}> does not close <{self.stack[-1] if self.stack else ''}>")
            return
        if self.open_wrong and self.open_wrong[-1][0] == len(self.stack):
            _, name, text = self.open_wrong.pop()
            self.wrong.append((name, "".join(text)))
        self.stack.pop()
        if tag in ("td", "th") and self.cell is not None:
            self.row.append("".join(self.cell))
            self.cell = None
        elif tag == "h3":
            self.h3 = "".join(self.heading)
            self.heading = None
            name = self.h3.split(":")[0]
            if name.endswith(".BAD"):
                self.h3 = name
                self.problems[name] = [("", [])]
        elif tag == "h4":
            self.h4 = "".join(self.heading)
            self.heading = None
            if self.h3 in self.problems:
                groups = self.problems[self.h3]
                if groups == [("", [])]:
                    groups.clear()
                groups.append((self.h4, []))

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)
        if self.heading is not None:
            self.heading.append(data)
        for _, _, text in self.open_wrong:
            text.append(data)
        self.texts.append(data)


def read_report(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        page = data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        check(False, f"Report.htm is not UTF-8: {e}")
        page = data.decode("utf-8", errors="replace")
    check(page.startswith("<!DOCTYPE html>\n"), "Report.htm begins with its doctype")
    for pattern in ("url(", "@import", "<script", "javascript:"):
        check(pattern not in page, f"Report.htm holds {pattern}")
    r = Report()
    r.feed(page)
    r.close()
    check(r.charset == "utf-8", "Report.htm declares its charset utf-8")
    check(not r.bad, f"Report.htm: {r.bad[:5]}")
    check(not r.stack, f"Report.htm: elements left open: {r.stack}")
    return r, page


def number(cell):
    """A count or amount of the report ("1,234", "-12.34", "287 lines") in units or cents."""
    token = cell.split()[0].replace(",", "")
    return int(token.replace(".", "")) if "." in token else int(token)


# --- One program --------------------------------------------------------------------------------------

PERSON_HEADINGS = {
    "Members are listed below if there were any found:",
    "Prospects are listed below if there were any found:",
    "Prior Members are listed below if there were any found:",
    "People in Gable module are listed below if there were any found:",
}
CONTRIBUTION_HEADING = "Contributions in Gable module are listed below if applicable:"


def problem_list(path):
    """A list with headings: [(heading, [cells of each entry])]; Labels.BAD: five lines each."""
    lines = file_lines(path)
    if os.path.basename(path) == "Labels.BAD":
        check(len(lines) % 7 == 0, "Labels.BAD: seven lines a label")
        return [("", [[text(l) for l in lines[i:i + 5]] for i in range(0, len(lines), 7)])]
    groups = []
    for line in lines:
        s = line.decode("cp437")
        if s in PERSON_HEADINGS or s == CONTRIBUTION_HEADING:
            groups.append((s, []))
        elif groups[-1][0] == CONTRIBUTION_HEADING:
            groups[-1][1].append([text(line[a:b]) for a, b in
                                  ((0, 4), (6, 8), (9, 29), (30, 42), (43, 53))])
        else:
            groups[-1][1].append([text(line[a:b]) for a, b in ((0, 4), (6, 21), (22, 37))])
    return groups


def run(program, folder, tail, expect=0):
    env = dict(os.environ)
    if FAKETIME:
        env.update(LD_PRELOAD=FAKETIME, FAKETIME="@1993-03-02 10:00:00")
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    p = subprocess.run([os.path.join(BIN, program)] + tail.split(), cwd=folder, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    check(p.returncode == expect,
          f"{program} {tail}: exit code {p.returncode} {p.stderr[-300:]!r}")
    return p.stdout


def snapshot(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return out


def check_giving(program, r, page, contributions, set_aside, people, gables):
    """The giving per giver and year against the contributions read (those deleted in the old
    product not among them), those set aside and the lines of Gables.SDF: per envelope as read and
    year the contributions and their cents, a giver named as the people table has him, givers in
    the order of their names, red rows only where a difference is not zero."""
    env = lambda raw: raw.decode("cp437").strip()
    want = collections.defaultdict(lambda: [0] * 6)  # read, set aside, written: count and cents
    for rec in contributions:
        w = want[(env(rec["env_num"]), year(rec["date"]))]
        w[0] += 1
        w[1] += cents(rec["amount"])
    for rec in set_aside:
        w = want[(env(rec["env_num"]), year(rec["date"]))]
        w[2] += 1
        w[3] += cents(rec["amount"])
    for w in want.values():  # every contribution kept has its line
        w[4], w[5] = w[0] - w[2], w[1] - w[3]
    names = collections.defaultdict(set)
    for rec in people:
        last, first = text(rec["lname"]).strip(), text(rec["fname"]).strip()
        names[env(rec["env_num"])].add(last + (", " + first if first else ""))
    table = r.tables.get("giving-table")
    check(table is not None, f"{program}: no giving table")
    if table is None:
        return
    check(table[0] == ["Giver", "Envelope read", "Envelope written", "Table", "Year", "Read",
                       "Amount read", "Set aside", "Amount set aside", "Written",
                       "Amount written", "Difference"], f"{program}: giving headings {table[0]}")
    got = collections.defaultdict(lambda: [0] * 6)
    by_written = collections.defaultdict(int)  # cents, by the envelope as written and year
    order, who = [], None
    for row in table[1:]:
        if len(row) == 12:
            # A giver written to a family of another name: his name, then the family's.
            who = [row[0].split("written to the family ")[0]] + row[1:4]
            order.append(who)
            row = row[4:]
        check(len(row) == 8 and who is not None, f"{program}: a giving row {row}")
        y = 0 if row[0] == "no date" else int(row[0])
        g = got[(who[1], y)]
        for i in range(6):
            g[i] += number(row[1 + i])
        check(number(row[7]) == 0, f"{program}: giving difference {who} {row}")
        by_written[(who[2], y)] += number(row[6])
        giver = who[0] not in ("(no giver)", "(no envelope number)", "(not tied to a giver)")
        check(not giver or who[0] in names.get(who[1], ()),
              f"{program}: giver {who} is none of {sorted(names.get(who[1], ()))}")
        check(not giver or who[3] == "PEOPLE.DBF", f"{program}: the givers' table {who}")
    check(dict(got) == dict(want), f"{program}: giving per giver and year\n"
          f"  report {sorted(got.items())[:6]}\n  tables {sorted(want.items())[:6]}")
    keys = [tuple(x.upper() for x in w[0].split(", ", 1)) for w in order
            if w[0] not in ("(no giver)", "(no envelope number)", "(not tied to a giver)")]
    check(keys == sorted(keys), f"{program}: givers in the order of their names")
    check(len({w[1] for w in order}) == len(order), f"{program}: one entry per envelope as read")
    # The lines of Gables.SDF, by the envelope they carry (prx2sdf's) and year, are the written
    # money of the givers with that envelope as written.
    if program == "prx2sdf":
        lines = collections.defaultdict(int)
        for line in gables:
            number_ = value_of(line[8:12])
            lines[(str(number_) if number_ > 0 else "none", year(line[14:22]))] += int(
                decimal.Decimal(line[22:34].decode()) * 100)
        check(dict(lines) == {k: v for k, v in by_written.items() if k[0] != ""},
              f"{program}: Gables.SDF by envelope written\n  report {sorted(by_written.items())[:6]}"
              f"\n  file {sorted(lines.items())[:6]}")
    print(f"   {len(order)} givers, {len(want)} giver years, {len(set_aside)} set aside checked")
    giving = page[page.index('<table id="giving-table"'):]
    giving = giving[:giving.index("</table>")]
    check("style=" not in giving and ' class="n"' not in giving.split("</thead>")[1],
          f"{program}: the giving table carries no style per cell")


def check_program(program, gen_args, tail, work, folder=None):
    """A folder made by prxgen with `gen_args`, or a copy of `folder` (a sample of the source)."""
    print(f"== {program}: {folder or ' '.join(gen_args)}")
    sample = os.path.join(work, program + "-sample")
    if folder:
        shutil.rmtree(sample, ignore_errors=True)
        shutil.copytree(folder, sample)
    else:
        subprocess.run([os.path.join(BIN, "prxgen"), "--out", sample, "--quiet"] + gen_args,
                       check=True)
    for name in (program + "-plain", program + "-r"):
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    plain, reported = os.path.join(work, program + "-plain"), os.path.join(work, program + "-r")
    shutil.copytree(sample, plain)
    shutil.copytree(sample, reported)
    console_plain = run(program, plain, tail)
    console_report = run(program, reported, (tail + " /R").strip())

    # Without /R the run is as it always was; with it, the same but for Report.htm and two lines.
    files_plain, files_report = snapshot(plain), snapshot(reported)
    check("Report.htm" not in files_plain, f"{program}: a report without /R")
    check(files_report.pop("Report.htm", None) is not None, f"{program}: no Report.htm with /R")
    check(files_plain == files_report, f"{program}: /R changed another file")
    # The lines about values not carried as stored say where the list is.
    closing = console_plain.rfind(b"\r\n************************ IMPORTANT")
    with_report = (console_plain[:closing] + b"\r\nCreating a file called Report.htm" +
                   console_plain[closing:-2]).replace(
                       b"; " + program.upper().encode() + b" /R lists them.",
                       b"; see Report.htm.")
    check(console_report == with_report + b"\r\n\r\nA report of this conversion is in Report.htm: "
          b"open it in a web browser.\r\n", f"{program}: the console with /R")

    r, page = read_report(os.path.join(reported, "Report.htm"))
    check(os.path.realpath(reported) in page or reported in page, f"{program}: the folder's name")
    if FAKETIME:
        check("<td>03/02/1993 10:00</td>" in page, f"{program}: the date and time of the run")
    prx = program == "prx2sdf"
    out = lambda name: os.path.join(reported, name)

    # Where every record went, worked out from the tables.
    expected = collections.OrderedDict()
    bad = "EnvZero.BAD" if prx else "People.BAD"
    lists = {bad: problem_list(out(bad))}
    if prx:
        lists["Labels.BAD"] = problem_list(out("Labels.BAD"))
    flags = collections.Counter(l[128:132] for l in file_lines(out("Labels.SDF"))) if prx else None
    tables = {name: records(find(reported, name)) for name in
              (["MEMBERS.DBF", "P_MEM.DBF", "Pros_M.dbf", "FAMILY.DBF", "P_FAM.DBF", "Pros_F.dbf",
                "LABELS.DBF"] if prx else []) + ["PEOPLE.DBF", "Accounts.DBF", "ACC_NUM.DBF"]}

    # Deleted in the old product: converted nowhere, listed nowhere, as if not in the table; but
    # an account name keeps its line.
    live = {name: [rec for d, rec in rows if not d or name == "ACC_NUM.DBF"]
            for name, rows in tables.items()}
    gone = {name: [rec for d, rec in rows if d and name != "ACC_NUM.DBF"]
            for name, rows in tables.items()}

    def screened(name):
        """The live records the screening lists, and those it keeps."""
        listed = [rec for rec in live[name] if value_of(rec["env_num"]) <= 0]
        kept = [rec for rec in live[name] if value_of(rec["env_num"]) > 0]
        return listed, kept

    converted_persons = []
    if prx:
        for name in ("MEMBERS.DBF", "P_MEM.DBF", "Pros_M.dbf"):
            listed, kept = screened(name)
            converted_persons += kept
            expected[name] = (len(tables[name]), len(kept), len(listed), len(gone[name]))
        for name, flag in (("FAMILY.DBF", b"YNNN"), ("P_FAM.DBF", b"NNYN"), ("Pros_F.dbf", b"NYNN")):
            expected[name] = (len(tables[name]), len(live[name]), 0, len(gone[name]))
            check(flags[flag] == len(live[name]), f"{name}: families in Labels.SDF")
        labels = live["LABELS.DBF"]
        long_ = lambda r: not blank(r["line4"]) or not blank(r["line5"])
        listed = [r for r in labels if long_(r) or (blank(r["line3"]) and not (
            blank(r["line1"]) and blank(r["line2"])))]
        empty = [r for r in labels if not long_(r) and blank(r["line1"]) and blank(r["line2"])
                 and blank(r["line3"])]
        expected["LABELS.DBF"] = (len(tables["LABELS.DBF"]), len(labels) - len(listed) - len(empty),
                                  len(listed), len(empty) + len(gone["LABELS.DBF"]))
        check(flags[b"NNNY"] == expected["LABELS.DBF"][1], "labels in Labels.SDF")
        check(len(lists["Labels.BAD"][0][1]) == len(listed), "labels in Labels.BAD")

    a_listed, a_kept = screened("Accounts.DBF")
    contribution_texts = {rec["env_num"] for rec in a_kept}
    p_listed, p_kept = screened("PEOPLE.DBF")
    givers = [rec for rec in p_kept if rec["env_num"] in contribution_texts]
    expected["PEOPLE.DBF"] = (len(tables["PEOPLE.DBF"]), len(givers), len(p_listed),
                              len(tables["PEOPLE.DBF"]) - len(givers) - len(p_listed))
    expected["Accounts.DBF"] = (len(tables["Accounts.DBF"]), len(a_kept), len(a_listed),
                                len(gone["Accounts.DBF"]))
    expected["ACC_NUM.DBF"] = (len(tables["ACC_NUM.DBF"]),) * 2 + (0, 0)

    rows = {row[0]: row for row in r.tables["records-table"][1:]}
    for name, (read, converted, listed, left) in expected.items():
        row = rows.get(os.path.basename(find(reported, name)))
        check(row is not None, f"{program}: no row for {name}")
        if row:
            check([number(row[i]) for i in (1, 2, 4, 6)] == [read, converted, listed, left],
                  f"{program} {name}: read, converted, listed, left out {row} != "
                  f"{[read, converted, listed, left]}")
            check(row[8] == "yes", f"{program} {name}: adds up")
    check(len(rows) == len(expected), f"{program}: one row per table read")
    people = rows.get(os.path.basename(find(reported, "PEOPLE.DBF")))
    if prx and people:
        check(f"({flags[b'NNNN']} new famil" in people[3], f"new families in Labels.SDF: {people}")

    # Lines and entries per file.
    holds = {row[0]: number(row[1]) for row in r.tables["files-table"][1:]}
    for name in (["Labels.SDF", "Person.SDF", "Gables.SDF", "GableAcc.SDF"] if prx else
                 ["Labels.SDF", "Gables.SDF", "GableAcc.SDF"]):
        check(holds.get(name) == len(file_lines(out(name))), f"{program}: lines of {name}")
    for name, groups in lists.items():
        check(holds.get(name) == sum(len(e) for _, e in groups), f"{program}: entries of {name}")
    if prx:
        check(len(file_lines(out("Person.SDF"))) == len(converted_persons), "persons in Person.SDF")
    check(len(file_lines(out("Gables.SDF"))) == len(a_kept), "contributions in Gables.SDF")

    # Money per account and year, to the cent.
    want = collections.defaultdict(lambda: [0, 0, 0])
    for rec in live["Accounts.DBF"]:
        want[(rec["accountnum"].decode("cp437").strip(), year(rec["date"]))][0] += cents(
            rec["amount"])
    for rec in a_listed:
        want[(rec["accountnum"].decode("cp437").strip(), year(rec["date"]))][1] += cents(
            rec["amount"])
    gables = file_lines(out("Gables.SDF"))
    for line in gables:
        want[(line[12:14].decode("cp437").strip(), year(line[14:22]))][2] += int(
            decimal.Decimal(line[22:34].decode()) * 100)
    got = {}
    for row in r.tables["money-table"][1:-1]:
        y = 0 if row[1] == "no date" else int(row[1])
        got[(row[0].split()[0], y)] = [number(c) for c in row[2:5]]
        check(row[5] == "0.00", f"{program}: money difference {row}")
    check(got == {k: v for k, v in want.items()}, f"{program}: money per account and year\n"
          f"  report {sorted(got.items())}\n  tables {sorted(want.items())}")
    total = r.tables["money-table"][-1]
    # The grand total once, as the table's last row: never in a table foot, which a browser
    # prints again at the bottom of every page the table spans.
    money = page[page.index('<table id="money-table">'):]
    money = money[:money.index("</table>")]
    check("<tfoot" not in page and money.count(">Total<") == 1 and total[0] == "Total",
          f"{program}: the grand total once, at the end of the money table")
    check([number(c) for c in total[1:4]] == [sum(v[i] for v in want.values()) for i in range(3)]
          and total[4] == "0.00", f"{program}: the grand total {total}")
    check("<svg" in page and page.count("<rect ") == len({y for _, y in want}),
          f"{program}: one bar a year in the chart")

    check_giving(program, r, page, live["Accounts.DBF"], a_listed, p_kept, gables)


    # Envelope numbers: the changes the report lists turn the numbers read into the numbers the
    # import files show, and none is listed that did not change.
    changes = [row for tid in ("envelopes-changed", "envelopes-given", "envelopes-dropped")
               for row in r.tables.get(tid, [])[1:]]
    num = lambda cell: 0 if cell == "none" else int(cell)
    name_of = lambda rec: text(rec["lname"]) + (", " + text(rec["fname"]) if text(rec["fname"])
                                                 else "")
    for row in changes:
        check(num(row[3]) != num(row[4]), f"{program}: listed without a change: {row}")
    if prx:
        have = collections.Counter((name_of(rec), envelope(rec["env_num"]))
                                   for rec in converted_persons)
        for row in changes:
            if row[2] == "Person.SDF":
                have[(row[0], num(row[3]))] -= 1
                have[(row[0], num(row[4]))] += 1
        shown = collections.Counter(
            (text(l[13:28]) + (", " + text(l[28:43]) if text(l[28:43]) else ""),
             envelope(l[9:13])) for l in file_lines(out("Person.SDF")))
        check(+have == shown, f"{program}: Person.SDF's envelope numbers against the changes\n"
              f"  {sorted((+have - shown).items())[:8]}\n  {sorted((shown - +have).items())[:8]}")
    giver_change = {(row[0], num(row[3])): num(row[4]) for row in changes
                    if row[2] == "Gables.SDF"}
    first_giver = {}
    for rec in givers:
        first_giver.setdefault(rec["env_num"], rec)
    have = collections.Counter()
    for rec in a_kept:
        g = first_giver[rec["env_num"]]
        old = envelope(rec["env_num"])
        have[(rec["accountnum"], rec["date"], cents(rec["amount"]),
              giver_change.get((name_of(g), old), old))] += 1
    shown = collections.Counter((l[12:14], l[14:22], int(decimal.Decimal(l[22:34].decode()) * 100),
                                 envelope(l[8:12])) for l in gables)
    check(have == shown, f"{program}: Gables.SDF's envelope numbers against the changes\n"
          f"  {sorted((have - shown).items())[:5]}\n  {sorted((shown - have).items())[:5]}")

    # Every record deleted in the old product, by what names it, table by table.
    naming = {"MEMBERS.DBF": ("lname", "fname", "env_num"), "P_MEM.DBF": ("lname", "fname", "env_num"),
              "Pros_M.dbf": ("lname", "fname", "env_num"), "PEOPLE.DBF": ("lname", "fname", "env_num"),
              "FAMILY.DBF": ("labelname", "familyid"), "P_FAM.DBF": ("labelname", "familyid"),
              "Pros_F.dbf": ("labelname", "familyid"), "LABELS.DBF": ("line1", "line2", "line3")}
    for name, recs in gone.items():
        if not recs:
            continue
        if name == "Accounts.DBF":
            want_rows = [[date_mdy(rec["date"]), amount(rec["amount"]), text(rec["env_num"]),
                          text(rec["accountnum"]), text(rec["accountnam"])] for rec in recs]
        else:
            want_rows = [[text(rec[f]) for f in naming[name]] for rec in recs]
        shown = r.deleted.get(os.path.basename(find(reported, name)), [])[1:]
        check(shown == want_rows, f"{program}: the records of {name} deleted in the old product\n"
              f"  report {shown[:3]}\n  table  {want_rows[:3]}")
    check(len(r.deleted) == sum(1 for recs in gone.values() if recs),
          f"{program}: one list of deleted records a table that has them")

    # The labels' values not carried as stored: of every label converted (at most three lines, a
    # city line), a name or street line past the 25 characters its family keeps, a postal code past
    # 10, and the city and state before the postal code, by record number in the file.
    if prx:
        labels_file = os.path.basename(find(reported, "LABELS.DBF"))
        want_cut, want_city = [], []
        for n, (d, rec) in enumerate(tables["LABELS.DBF"], 1):
            line = [rec[f"line{i}"] for i in range(1, 6)]
            if d or not blank(line[3]) or not blank(line[4]) or blank(line[2]):
                continue
            city = line[2].rstrip(b" ")
            start = city.rfind(b" ") + 1
            want_cut += [(n, f, text(line[i])) for i, f in ((0, "line1"), (1, "line2"))
                         if not blank(line[i][25:])]
            if not blank(city[start + 10:]):
                want_cut.append((n, "line3", text(line[2])))
            if city[:start].strip(b" \t"):
                want_city.append((n, text(line[2]), text(city[start:start + 10])))
        unquoted = lambda cell: cell.strip('"').strip(" \t")
        shown_cut = [(int(row[1]), row[2], unquoted(row[3])) for row in r.named.get("2", [])[1:]
                     if row[0] == labels_file]
        shown_city = [(int(row[1]), unquoted(row[3]), unquoted(row[4]))
                      for row in r.named.get("3", [])[1:]]
        check(shown_cut == want_cut, f"{program}: the labels' values cut to their columns\n"
              f"  report {shown_cut[:3]}\n  table  {want_cut[:3]}")
        check(shown_city == want_city, f"{program}: the labels' city and state not kept\n"
              f"  report {shown_city[:3]}\n  table  {want_city[:3]}")
        named_lines = [l for l in console_report.split(b"\r\n") if l.startswith(b"Not as stored: ")]
        check(any(l.startswith(b"Not as stored: %d label" % len(want_city)) for l in named_lines)
              == bool(want_city), f"{program}: the console's count of labels' city and state")
        print(f"   {len(want_cut)} label lines cut and {len(want_city)} city lines checked")

    # Every entry of every problem list, under its heading, in order.
    for name, groups in lists.items():
        shown = [(h, [row for t in tables_ for row in t[1:]]) for h, tables_ in
                 r.problems.get(name, [])]
        check(shown == groups, f"{program}: the entries of {name}\n  report {shown[:3]}\n"
              f"  file   {groups[:3]}")
    print(f"   {len(expected)} tables, {len(got)} account years, {len(changes)} envelope changes, "
          f"{sum(len(e) for g in lists.values() for _, e in g)} problem entries, "
          f"{sum(len(recs) for recs in gone.values())} deleted records checked")


def check_stop(work):
    """Contributions without a giver, with /R and as a check (/C): the report is well-formed, says
    how the run ended and names, by record number, the contributions the tables hold without a
    giver: a run the first it stopped at, a check every one. The report of the stopped run says
    that nothing was written, in red only in its outcome; what was read is still shown: the money
    per account and year as read and set aside, and the problem list the stop kept. The report of
    a run stopped by a damaged table says the same, with no problem list kept."""
    print("== prx2sdf: contributions without a giver, with /R and /C; a damaged table, with /R")
    sample = os.path.join(work, "stop-sample")
    subprocess.run([os.path.join(BIN, "prxgen"), "--out", sample, "--quiet", "--kind", "prx",
                    "--seed", "79", "--orphans", "3"], check=True)
    givers = {rec["env_num"] for d, rec in records(find(sample, "PEOPLE.DBF")) if not d}
    orphans = [n + 1 for n, (d, rec) in enumerate(records(find(sample, "ACCOUNTS.DBF")))
               if not d and value_of(rec["env_num"]) > 0 and rec["env_num"] not in givers]
    check(len(orphans) == 3, f"the folder holds 3 contributions without a giver: {orphans}")
    damaged = os.path.join(work, "damaged-sample")
    subprocess.run([os.path.join(BIN, "prxgen"), "--out", damaged, "--quiet", "--kind", "prx",
                    "--seed", "79"], check=True)
    with open(find(damaged, "LABELS.DBF"), "r+b") as f:
        f.truncate(os.path.getsize(f.name) - 500)  # cut off inside a record
    for tail, source, exit, outcome, named, kept in (
            ("/R", sample, 2, "Stopped (exit code 2)", orphans[:1], ["EnvZero.BAD"]),
            ("/C", sample, 2, "Check (exit code 2)", orphans, None),
            ("/R", damaged, 3, "Stopped (exit code 3)", [], [])):
        folder = os.path.join(work, f"stop{tail.replace('/', '-')}-{exit}")
        shutil.copytree(source, folder)
        before = snapshot(folder)
        run("prx2sdf", folder, tail, expect=exit)
        report, page = read_report(os.path.join(folder, "Report.htm"))
        check(outcome in page, f"{tail}: the report says {outcome!r}")
        rows = report.tables.get("orphans-table", [])[1:]
        check([number(row[1]) for row in rows] == named,
              f"{tail}: the report names records {[row[1] for row in rows]}, not {named}")
        after = snapshot(folder)
        after.pop("Report.htm", None)
        if tail == "/C":
            check(after == before, "/C: the folder is as it was but for Report.htm")
            continue
        what = f"{tail} stopped with {exit}"
        # The money read and set aside (no envelope number) per account and year.
        money = collections.defaultdict(lambda: [0, 0])
        for d, rec in records(find(folder, "ACCOUNTS.DBF")):
            if not d:
                key = (rec["accountnum"].decode("cp437").strip(), year(rec["date"]))
                money[key][0] += cents(rec["amount"])
                money[key][1] += cents(rec["amount"]) if value_of(rec["env_num"]) <= 0 else 0
        check(report.wrong == [("span", outcome)],
              f"{what}: only the outcome is in red, not {report.wrong[:4]}")
        check("<svg" not in page, f"{what}: no chart of what was not written")
        check("Nothing was written to Gables.SDF, because the run stopped" in page,
              f"{what}: the money section says nothing was written")
        table = report.tables["money-table"]
        check(table[0] == ["Account", "Year", "Read", "Set aside"],
              f"{what}: the money table shows what was read, not {table[0]}")
        got = {(row[0].split()[0], 0 if row[1] == "no date" else int(row[1])):
               [number(c) for c in row[2:]] for row in table[1:-1]}
        check(got == dict(money), f"{what}: the money read and set aside per account and year\n"
              f"  report {sorted(got.items())[:4]}\n  tables {sorted(money.items())[:4]}")
        check(sorted(n for n in after if n not in before) == kept,
              f"{what}: the folder holds {sorted(set(after) - set(before))} of the run")
        files = [row[0] for row in report.tables.get("files-table", [])[1:]]
        check(files == kept, f"{what}: the report names {files} as left in the folder")
        check(("no import file and no problem list" in page) == (not kept),
              f"{what}: the report says whether a problem list was kept")


def unreadable_amount(stored):
    """Not a number as stored: only a sign, digits and one point, blanks or NULs around them."""
    core = stored.strip(b" \0")
    return bool(core) and not re.fullmatch(rb"[+-]?(\d+\.?\d*|\.\d+)", core)


def unreadable_date(stored):
    """Not a date: neither blanks, zeros and NULs (the empty date) nor a calendar date YYYYMMDD."""
    if not stored.strip(b" 0\0"):
        return False
    if not re.fullmatch(rb"\d{8}", stored):
        return True
    try:
        datetime.date(int(stored[:4]), int(stored[4:6]), int(stored[6:]))
        return False
    except ValueError:
        return True


def check_unreadable_values(work):
    """Amounts and dates that cannot be read, with /R and as a check (/C), in both programs: the
    report names, by record number, the contributions whose stored amount or date this script
    cannot read: a run the first it stopped at, a check every one. A left-aligned amount padded
    with NULs and a date of NULs read, and are not named."""
    print("== amounts and dates that cannot be read, with /R and /C")
    sample = os.path.join(work, "values-sample")
    subprocess.run([os.path.join(BIN, "prxgen"), "--out", sample, "--quiet", "--kind", "gable",
                    "--seed", "80", "--givers", "100", "--contributions", "3000"], check=True)
    path = find(sample, "ACCOUNTS.DBF")
    table = dbfread.DBF(path, raw=True, load=False)
    offsets, at = {}, 1
    for f in table.fields:
        offsets[f.name.lower()] = (at, f.length)
        at += f.length
    recs = records(path)
    live = [n for n, (d, rec) in enumerate(recs) if not d and value_of(rec["env_num"]) > 0]
    patches = [("amount", b"    1,234.56"), ("amount", b"     1.5E+02"), ("date", b"20260230"),
               ("amount", b"25.00\0\0\0\0\0\0\0"), ("amount", b"************"),
               ("date", b"NotAYear"), ("date", b"\0" * 8), ("amount", b" 1 234.56   ")]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for k, (field, stored) in enumerate(patches):
        n = live[(k + 1) * len(live) // (len(patches) + 1)]
        offset, length = offsets[field]
        start = table.header.headerlen + n * table.header.recordlen + offset
        data[start:start + length] = stored.ljust(length)
    with open(path, "wb") as f:
        f.write(data)
    unreadable = [n + 1 for n, (d, rec) in enumerate(records(path))
                  if not d and value_of(rec["env_num"]) > 0 and
                  (unreadable_amount(rec["amount"]) or unreadable_date(rec["date"]))]
    check(len(unreadable) == 6, f"the folder holds 6 contributions that cannot be read: "
                                f"{unreadable}")
    # prx2sdf converts the same contribution tables with /T, which makes its other tables empty.
    for program in ("gablev14", "prx2sdf"):
        for tail, outcome, named in (("/R", "Stopped (exit code 2)", unreadable[:1]),
                                     ("/C", "Check (exit code 2)", unreadable)):
            folder = os.path.join(work, program + "-values" + tail.replace("/", "-"))
            shutil.copytree(sample, folder)
            run(program, folder, tail + (" /T" if program == "prx2sdf" else ""), expect=2)
            report, page = read_report(os.path.join(folder, "Report.htm"))
            check(outcome in page, f"{program} {tail}: the report says {outcome!r}")
            rows = report.tables.get("unreadable-contributions-table", [])[1:]
            check([number(row[1]) for row in rows] == named,
                  f"{program} {tail}: the report names records {[row[1] for row in rows]}, "
                  f"not {named}")


INPUT_ROW = re.compile(r'<tr data-file="([^"]*)" data-bytes="(\d+)" data-crc="([0-9a-f]{8})"'
                       r'( class="wrong")?>(.*?)</tr>')


def input_rows(page):
    """The rows of the report's inputs: file, bytes, CRC-32, marked as changed, last cell."""
    return [(html.unescape(m[1]), int(m[2]), int(m[3], 16), bool(m[4]),
             re.findall(r"<td>([^<]*)</td>", m[5])[-1:])
            for m in INPUT_ROW.finditer(page)]


def check_inputs(work):
    """The inputs of a trial run are the folder's tables to the byte (CRC-32 by zlib); a table
    changed after it is named by the check's console and by the final run's report."""
    print("== the inputs: a trial run, a changed table, a check and the final run")
    folder = os.path.join(work, "inputs")
    subprocess.run([os.path.join(BIN, "prxgen"), "--out", folder, "--quiet", "--kind", "prx",
                    "--seed", "79", "--families", "60", "--contributions", "500"], check=True)
    run("prx2sdf", folder, "/J /R")
    _, page = read_report(os.path.join(folder, "Report.htm"))
    rows = input_rows(page)
    tables = sorted(n for n in os.listdir(folder) if n.upper().endswith((".DBF", ".DBT")))
    check(sorted(r[0] for r in rows) == tables,
          f"the trial's inputs {[r[0] for r in rows]} are the folder's tables {tables}")
    for name, size, crc, changed, _ in rows:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        check(size == len(data), f"{name}: {size} bytes in the report, {len(data)} on the disk")
        check(crc == zlib.crc32(data), f"{name}: CRC-32 {crc:08x}, zlib {zlib.crc32(data):08x}")
        check(not changed, f"{name}: changed in a first report")

    # The office corrects a giver's name in the old product: one byte of the first record.
    people = find(folder, "PEOPLE.DBF")
    with open(people, "r+b") as f:
        head = f.read(12)
        at = int.from_bytes(head[8:10], "little") + 1
        f.seek(at)
        was = f.read(1)
        f.seek(at)
        f.write(b"Q" if was != b"Q" else b"R")
    name = os.path.basename(people)
    checked = os.path.join(work, "inputs-check")
    shutil.copytree(folder, checked)
    p = subprocess.run([os.path.join(BIN, "prx2sdf"), "/J", "/C"], cwd=checked,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    line = f"Changed since the report Report.htm: {name}.".encode()
    check(b"\r\n" + line + b"\r\n" in p.stdout, f"the check's summary says {line!r}")

    run("prx2sdf", folder, "/J /R")
    _, page = read_report(os.path.join(folder, "Report.htm"))
    marked = [r[0] for r in input_rows(page) if r[3]]
    check(marked == [name], f"the final run's report marks {marked}, not [{name!r}]")
    check(f"<li>{name}: changed</li>" in page, f"the final run's report names {name} changed")
    check(all(r[4] == (["changed"] if r[0] == name else ["the same"]) for r in input_rows(page)),
          "the final run's report says of each other input that it is the same")


def main():
    for b in ("prx2sdf", "gablev14", "prxgen"):
        if not os.access(os.path.join(BIN, b), os.X_OK):
            sys.exit(f"report_check: {BIN}/{b} not built")
    work = tempfile.mkdtemp(prefix="prx-report.")
    try:
        check_program("prx2sdf", ["--kind", "prx", "--seed", "77", "--families", "300",
                                  "--contributions", "4000", "--labels", "40"], "/J", work)
        check_program("gablev14", ["--kind", "gable", "--seed", "78", "--givers", "200",
                                   "--contributions", "4000"], "", work)
        # The sample folders of the source, as the office's own would be.
        source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        check_program("prx2sdf", [], "", work, os.path.join(source, "sample", "prx"))
        check_program("gablev14", [], "", work, os.path.join(source, "sample", "gable"))
        check_stop(work)
        check_unreadable_values(work)
        check_inputs(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(f"report_check: {len(failures)} check(s) failed")
    print("report_check: the report's figures are those of the tables and files")


if __name__ == "__main__":
    main()
