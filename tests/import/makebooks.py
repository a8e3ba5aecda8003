#!/usr/bin/env python3
"""Writes the workbooks and text files the import tests read into OUTDIR.

    makebooks.py OUTDIR

Workbooks come from openpyxl, except formulas.xlsx: openpyxl writes no cached results, so
that one is put together from its XML parts here, as spreadsheets save it.
"""
import os
import sys
import zipfile

import openpyxl

out = sys.argv[1]


def path(name):
    return os.path.join(out, name)


# A take-off as surveyors keep it: a title, the header in row 3 in an order of its own, a
# position merged over two rows, a hidden row, a subtotal by name and one by SUM, and a
# second sheet.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "计算稿"
ws["A1"] = "某住宅楼土建工程量计算"
ws.merge_cells("A1:F1")
ws.append([])
ws.append(["序号", "构件", "轴线", "计算式", "单位", "数量"])
ws.append([1, "C30混凝土墙", "1-3轴", "3.6*2.4-1.8[门洞]", "m3", 6.84])
ws.append([2, "C30混凝土墙", None, "2*3", "m3", 6])
ws.merge_cells("C4:C5")
ws.append([3, "砌体墙", "A轴", "4.5*0.24", "m3", 1.08])
ws.row_dimensions[6].hidden = True
ws.append([None, "一层小计", None, None, None, 13.92])
ws.append([4, "模板", "B轴", "(2+3)*2", "m2", 10])
ws.append([5, "模板", "C轴", "1+", "m2", 1])
ws.append([None, None, None, None, None, "=SUM(F8:F9)"])
other = wb.create_sheet("说明")
other.append(["名称", "单位"])
other.append(["钢筋", "t"])
wb.save(path("header.xlsx"))

# Without a header: the sheet's own column order.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["1轴", "钢筋", "2.5*4", 10, "kg", "GJ1"])
ws.append(["2轴", "钢筋", "GJ1*2", 20, "kg", None])
wb.save(path("noheader.xlsx"))

# A quantity column only (no expression column).
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["部位", "项目名称", "工程量", "单位"])
ws.append(["一层", "回填土", 12.5, "m3"])
ws.append(["二层", "回填土", 7, "m3"])
ws.append(["", "合计", 19.5, "m3"])
wb.save(path("quantityonly.xlsx"))

SHEET_HEAD = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
SHEET_TAIL = '</sheetData></worksheet>'


def xlsx(name, sheet_xml, shared=()):
    sst = ''.join('<si><t>%s</t></si>' % s for s in shared)
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/></Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        'xl/workbook.xml':
            '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="公式" sheetId="1" r:id="rId1"/></sheets></workbook>',
        'xl/_rels/workbook.xml.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/s1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
        'xl/sharedStrings.xml':
            '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">%s</sst>' % sst,
        'xl/worksheets/s1.xml': SHEET_HEAD + sheet_xml + SHEET_TAIL,
    }
    with zipfile.ZipFile(path(name), 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in parts.items():
            z.writestr(part, text)


# Formulas with their cached results: plain arithmetic, a reference, a function that reads
# otherwise here, a formula with note brackets, a shared formula, an inline string, a sign
# before a power (the spreadsheet squares the sign), and a SUM over the rows above.
xlsx('formulas.xlsx',
     '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>'
     '<row r="2"><c r="A2" t="inlineStr"><is><t>板</t></is></c><c r="B2" t="s"><v>3</v></c><c r="C2"><f>3.6*2.4-1.8</f><v>6.84</v></c></row>'
     '<row r="3"><c r="A3" t="inlineStr"><is><t>梁</t></is></c><c r="B3" t="s"><v>3</v></c><c r="C3"><f>C2*2</f><v>13.68</v></c></row>'
     '<row r="4"><c r="A4" t="inlineStr"><is><t>柱</t></is></c><c r="B4" t="s"><v>3</v></c><c r="C4"><f>SIN(30)</f><v>-0.988031624</v></c></row>'
     '<row r="5"><c r="A5" t="inlineStr"><is><t>墙</t></is></c><c r="B5" t="s"><v>3</v></c><c r="C5"><f>VLOOKUP("[a]=1",A1:B2,2)</f><v>5</v></c></row>'
     '<row r="6"><c r="A6" t="inlineStr"><is><t>基础</t></is></c><c r="B6" t="s"><v>3</v></c><c r="C6"><f t="shared" ref="C6:C7" si="0">SQRT(16)+1.5E1</f><v>19</v></c></row>'
     '<row r="7" hidden="1"><c r="A7" t="inlineStr"><is><t>垫层</t></is></c><c r="B7" t="s"><v>3</v></c><c r="C7"><f t="shared" si="0"/><v>19</v></c></row>'
     '<row r="8"><c r="A8" t="inlineStr"><is><t>台阶</t></is></c><c r="B8" t="s"><v>3</v></c><c r="C8"><f>-2^2</f><v>4</v></c></row>'
     '<row r="9"><c r="C9"><f>SUM(C2:C8)</f><v>71.52</v></c></row>',
     shared=['部位', '项目名称', '工程量', '混凝土'])

# A cell longer than a spreadsheet cell holds (openpyxl would cut it).
xlsx('longcell.xlsx',
     '<row r="1"><c r="A1" t="inlineStr"><is><t>部位</t></is></c><c r="B1" t="inlineStr"><is><t>名称</t></is></c></row>'
     '<row r="2"><c r="A2" t="inlineStr"><is><t>%s</t></is></c></row>' % ('1+' * 20000))

# Texts with the escapes a spreadsheet writes for characters XML cannot hold: a carriage
# return in a shared string, an escaped underscore before what would read as an escape, a
# form that is not one (no closing underscore, no hex digits), in inline and shared strings.
xlsx('escapes.xlsx',
     '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>_x005F_x000D_</t></is></c></row>'
     '<row r="2"><c r="A2" t="inlineStr"><is><t>a_x0009_b_x41_c_xZZZZ_</t></is></c>'
     '<c r="B2" t="inlineStr"><is><r><t>墙_x000A_</t></r><r><t>_x5899_</t></r></is></c></row>',
     shared=['一层_x000D_\n二层'])

# Ten rows that each hold one cell far to the right (column GR, the 200th): a few bytes that
# ask for 2,000 cells.
xlsx('wide.xlsx', ''.join('<row r="%d"><c r="GR%d"><v>1</v></c></row>' % (i, i) for i in range(1, 11)))
with open(path('wide.csv'), 'w', encoding='utf-8') as f:
    f.write(''.join(',' * 199 + '1\n' for _ in range(10)))

# Text files: one take-off in every encoding and separator, with quoted fields that hold
# the separator, a quote and a line break.
ROWS = [["部位", "名称", "计算式", "单位"],
        ["一层,A轴", "墙", "3*2", "m2"],
        ["二层", "梁 \"L1\"", "4*0.5", "m3"],
        ["三层\n屋面", "板", "2+2", "m2"]]


def csv_text(sep):
    def field(f):
        if any(c in f for c in (sep, '"', '\n')):
            return '"' + f.replace('"', '""') + '"'
        return f
    return '\r\n'.join(sep.join(field(f) for f in row) for row in ROWS) + '\r\n'


with open(path('utf8.csv'), 'wb') as f:
    f.write(csv_text(',').encode('utf-8'))
with open(path('utf8bom.csv'), 'wb') as f:
    f.write(b'\xef\xbb\xbf' + csv_text(',').encode('utf-8'))
with open(path('utf16.txt'), 'wb') as f:
    f.write(b'\xff\xfe' + csv_text('\t').encode('utf-16-le'))
with open(path('gbk.csv'), 'wb') as f:
    f.write(csv_text(';').encode('gbk'))

# Damaged and hostile files.
with open(path('header.xlsx'), 'rb') as f:
    whole = f.read()
with open(path('truncated.xlsx'), 'wb') as f:
    f.write(whole[:len(whole) // 2])
with zipfile.ZipFile(path('badxml.xlsx'), 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="a" r:id="x"/></sheets></workbook>')
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>')
with zipfile.ZipFile(path('nosheet.xlsx'), 'w') as z:
    z.writestr('hello.txt', 'not a workbook')
with open(path('encrypted.xlsx'), 'wb') as f:
    f.write(b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + b'\0' * 1024)
with open(path('garbage.xls'), 'wb') as f:
    f.write(b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(range(256)) * 8)
with open(path('empty.csv'), 'wb') as f:
    pass
with open(path('binary.txt'), 'wb') as f:
    f.write(b'\x00\x81\xff\xfe\x00' * 50)
with open(path('manyrows.csv'), 'w') as f:
    f.write('1\n' * 300001)

# A take-off for the round trip through our own exports: references, units, a subtotal, an
# error row.
with open(path('roundtrip.csv'), 'w', encoding='utf-8') as f:
    f.write('部位,名称,计算式,单位,引用\n'
            '1轴,墙,3.6*2.4-1.8[门洞],m2,Q1\n'
            '2轴,墙,Q1*2,m2,\n'
            ',墙小计,,,\n'
            '3轴,梁,0.3*0.6*4.5,m3,\n'
            '4轴,梁,2*(,m3,\n'
            ',梁小计,,,\n')
