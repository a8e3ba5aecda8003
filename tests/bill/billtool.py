#!/usr/bin/env python3
"""The bill tool on a small project: the bill as text, read back from its PDF (pdftotext)
and its workbook (openpyxl), and bad code lists and ties refused with a message.

    billtool.py BILL_TOOL SysData.qvg WORK_DIR
"""
import os
import shutil
import sqlite3
import subprocess
import sys

TOOL, TEMPLATE, WORK = sys.argv[1:4]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


def make_project(path):
    """Rows of rebar in two sections (with a row in kg and an error row), walls, doors and a
    row tied to nothing; the item of the walls and its tie stored in the project."""
    shutil.copyfile(TEMPLATE, path)
    db = sqlite3.connect(path)
    db.execute("update ProjectInfo set Name=?", ("测试工程",))
    rows = [
        ("1层", "钢筋", "1.2345", "t", 1.2345, "", 0),
        ("1层", "钢筋", "0.5675", "t", 0.5675, "", 0),
        ("1层 小计", "$$", "", "", None, "2", 0),
        ("2层", "钢筋", "2000", "kg", 2000, "", 0),
        ("2层", "钢筋", "1/0", "t", 0, "", 1),
        ("2层", "砌体墙", "3.333", "m3", 3.333, "", 0),
        ("2层", "砌体墙", "1.005", "m3", 1.005, "", 0),
        ("3层", "门", "2.5", "樘", 2.5, "", 0),
        ("3层", "抹灰", "12.3", "m2", 12.3, "", 0),
    ]
    db.executemany("insert into data (Position, XMMC, JSBDS, dw, gcl, type, IsError, YinYong)"
                   " values (?, ?, ?, ?, ?, ?, ?, '')", rows)
    db.execute("create table BillProject (Edition text)")
    db.execute("insert into BillProject values ('测试版')")
    db.execute("create table BillItems (Code text, Name text, Features text, Unit text, Rate double)")
    db.execute("insert into BillItems values ('900201002001', '砌体墙', '1. 砖品种：测试\n2. 墙厚：240', 'm3', 410)")
    db.execute("create table BillTies (XMMC text, Code text)")
    db.execute("insert into BillTies values ('砌体墙', '900201002001')")
    db.commit()
    db.close()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


os.makedirs(WORK, exist_ok=True)
project = os.path.join(WORK, "p.jsg")
make_project(project)
with open(project, "rb") as f:
    before = f.read()
codes = os.path.join(WORK, "codes.csv")
# Made-up test codes, not a standard's.
write(codes, "编码,名称,单位,章节\n900201001,测试钢筋,t,9002 测试二章\n900201002,测试墙,m3,\n"
             "900301001,测试门,樘,9003 测试三章\n")

# The bill as text: the item of the project and the two ties of this run.
r = run("--codes", codes, "--tie", "钢筋=900201001001", "--tie", "门=900301001001", "--tsv", project)
check(r.returncode == 0, f"tsv run failed: {r.returncode} {r.stderr}")
expected = ("900201001001\t测试钢筋\tt\t1.803\n"
            "900201002001\t砌体墙\tm3\t4.34\n"
            "900301001001\t测试门\t樘\t3\n"
            "items 3, rows 5, unassigned 1\n")
check(r.stdout == expected, f"tsv output:\n{r.stdout}\nexpected:\n{expected}")
check("第4行的单位「kg」与清单单位「t」不符" in r.stderr, f"unit mismatch not listed: {r.stderr}")
check("第5行是错误行" in r.stderr, f"error row not listed: {r.stderr}")
with open(project, "rb") as f:
    check(f.read() == before, "the project file was changed")

# The PDF: searchable text with the figures, the header and the page number.
pdf = os.path.join(WORK, "bill.pdf")
r = run("--codes", codes, "--tie", "钢筋=900201001001", "--tie", "门=900301001001", project, pdf)
check(r.returncode == 0 and os.path.isfile(pdf), f"pdf run failed: {r.stderr}")
if os.path.isfile(pdf):
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    for needle in ["分部分项工程量清单", "测试工程", "测试版", "900201001001", "1.803", "4.34",
                   "1779.40", "9002 测试二章", "9003 测试三章", "第1/1页", "墙厚：240", "合计"]:
        check(needle in text, f"PDF lacks {needle!r}:\n{text}")

# The workbook: quantities and amounts as numbers.
xlsx = os.path.join(WORK, "bill.xlsx")
r = run("--codes", codes, "--tie", "钢筋=900201001001", project, xlsx)
check(r.returncode == 0 and os.path.isfile(xlsx), f"xlsx run failed: {r.stderr}")
try:
    import openpyxl
    ws = openpyxl.load_workbook(xlsx).active
    found = {}
    for row in ws.iter_rows(values_only=True):
        if row[1] in ("900201001001", "900201002001"):
            found[row[1]] = row
    check(found.get("900201001001", [None] * 9)[5] == 1.803, f"rebar row: {found}")
    wall = found.get("900201002001", [None] * 9)
    check(wall[0] == 2 and wall[5] == 4.34 and wall[6] == 410 and wall[7] == 1779.4,
          f"wall row: {wall}")
    check(ws.cell(row=1, column=1).value == "分部分项工程量清单", "title missing")
except ImportError:
    failures.append("openpyxl is missing (python3-openpyxl)")

# Bad input: each an error line naming it, status 1, no output file.
bad = os.path.join(WORK, "bad.csv")
write(bad, "编码,名称,单位\n90020100,短码,t\n900201001,测试钢筋,\n")
cases = [
    (["--codes", bad, "--tsv", project], ["第2行：编码「90020100」不是9位数字", "第3行：编码 900201001 没有计量单位"]),
    (["--codes", os.path.join(WORK, "missing.csv"), "--tsv", project], ["missing.csv"]),
    (["--codes", codes, "--tie", "钢筋=9002010010", "--tsv", project], ["钢筋=9002010010", "不是12位数字"]),
    (["--codes", codes, "--tie", "钢筋=800201001001", "--tsv", project], ["800201001 的前9位不在编码表中"]),
    (["--codes", codes, "--tie", "钢筋=900201001001", "--tie", "钢筋=900201001002", "--tsv", project],
     ["已绑定过一次"]),
    (["--codes", codes, "--tie", "钢筋", "--tsv", project], ["项目名称=12位编码"]),
    (["--tsv", os.path.join(WORK, "missing.jsg")], ["missing.jsg"]),
]
for args, needles in cases:
    r = run(*args)
    check(r.returncode == 1, f"{args}: status {r.returncode}, expected 1")
    for n in needles:
        check(n in r.stderr, f"{args}: message lacks {n!r}: {r.stderr}")
notproject = os.path.join(WORK, "notproject.jsg")
write(notproject, "not a database")
r = run("--tsv", notproject)
check(r.returncode == 1 and "notproject.jsg" in r.stderr, f"a file that is no project: {r.stderr}")
r = run(project)
check(r.returncode == 1, "neither --tsv nor an output file must be refused")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("bill tool: all checks passed")
