#!/usr/bin/env python3
"""Writes a sample project file with N sheet rows, for looking at the printed report.

    tools/reportpdf/sampleproject.py N OUT.jsg [SysData.qvg]

The project is a copy of the staged system database (the template of every new project) with
rows of several item names, a summary row per twenty rows, and now and then a long expression
over several lines, so that rows grow and one (row 67) moves whole from the foot of page 2
to page 3.
"""
import os
import shutil
import sqlite3
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    count = int(sys.argv[1])
    out = sys.argv[2]
    template = sys.argv[3] if len(sys.argv) == 4 else os.path.join(
        os.path.dirname(__file__), "..", "..", "build", "stage", "SysData.qvg")
    shutil.copyfile(template, out)
    db = sqlite3.connect(out)
    db.execute("update ProjectInfo set JSDW=?, Name=?, CreateDate=?, ModifyDate=?",
               ("城南置业有限公司", "城南花园3号楼", "2026-03-01 09:00:00", "2026-12-10 17:30:00"))
    names = ["砌体墙", "混凝土柱", "墙面抹灰", "楼地面", "钢筋HRB400"]
    units = ["m3", "m3", "m2", "m2", "t"]
    rows = []
    total = 0.0
    for i in range(count):
        k = i % 5
        if i % 20 == 19:
            rows.append(("小计", names[0], "", "m3", "", round(total, 2), 2))
            total = 0.0
            continue
        if i == 66:
            lines = [f"+{n}*2.5 [第{n}段墙长]" for n in range(1, 13)]
            expr, value = "\r\n".join(lines) + "=195", 195.0
        elif i % 7 == 3:
            expr = "(3.6+2.4)*2*3.0 [外墙周长]\r\n+1.2*0.9*4 [门窗洞口]\r\n-0.5*0.5*8=38.32"
            value = 38.32
        else:
            expr, value = "3.6*2.4-1.8 [门]=6.84", 6.84
        total += value if k == 0 else 0
        rows.append((f"{i // 10 + 1}层 {'ABCDEFGH'[i % 8]}轴", names[k], expr, units[k],
                     f"QT{i}" if i % 9 == 0 else "", value, 1))
    db.executemany("insert into data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, IsError)"
                   " values (?, ?, ?, ?, ?, ?, ?, 0)", rows)
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
