#!/usr/bin/python3
"""Prints the SQL of the handbook tables of SysData.qvg: TreeView, CalcFomula and wjsc.

The size tables come from the CSV files in data/handbook/ (one per standard). Where a standard
tabulates the weight (rolled sections, lipped cold-formed sections, strands, chequered
plates) it is taken as printed; where
the weight follows from the dimensions (bars, flats, plates, pipes, rebar, wires, hollow
sections) it is computed here from the dimensions and the density with the weight formula that
the formula page shows for that section kind. data/handbook/README.md says, table by table, which
edition is followed and what the rows were checked against.
"""

import csv
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HANDBOOK = os.path.join(HERE, os.pardir, 'handbook')

STEEL = '7.85'            # g/cm3, the density the standards compute with
UNITS = ';P(g/cm3);G(kg/m);L(长)'   # unit legend; the formula page leaves it out

# Formula rows (CalcFomula type 1): id, kind, cross-section formula, weight formula,
# explanation of the variables, parameter columns (fields of wjsc), has a model column.
FORMULAS = [
    (1, '等边角钢', 'A=[d(2b-d)+0.2146(r²-2r1²)]/100', 'G=A×P/10',
     'b-边宽;d-边厚;r-内圆弧半径;r1=d/3(mm);A-截面积(cm2)',
     ['b', 'd', 'r', 'A(cm2)'], True),
    (2, '不等边角钢', 'A=[d(B+b-d)+0.2146(r²-2r1²)]/100', 'G=A×P/10',
     'B-长边宽;b-短边宽;d-边厚;r-内圆弧半径;r1=d/3(mm);A-截面积(cm2)',
     ['长边B', '短边b', 'd', 'r', 'A(cm2)'], True),
    (3, '槽钢', 'A=[hd+2t(b-d)+0.349(r²-r1²)]/100', 'G=A×P/10',
     'h-高;b-腿宽;d-腰厚;t-平均腿厚;r,r1-内、端圆弧半径(mm);A-截面积(cm2)',
     ['h', 'b', 'd', 't', 'r', 'r1', 'A(cm2)'], True),
    (4, '工字钢', 'A=[hd+2t(b-d)+0.615(r²-r1²)]/100', 'G=A×P/10',
     'h-高;b-腿宽;d-腰厚;t-平均腿厚;r,r1-内、端圆弧半径(mm);A-截面积(cm2)',
     ['h', 'b', 'd', 't', 'r', 'r1', 'A(cm2)'], True),
    (5, 'H型钢', 'A=[t1(H-2t2)+2Bt2+0.858r²]/100', 'G=A×P/10',
     'H-高;B-宽;t1-腹板厚;t2-翼缘厚;r-圆角半径(mm);A-截面积(cm2)',
     ['高度H', '宽度B', 't1', 't2', 'r', 'A(cm2)'], True),
    (6, '圆钢', 'A=πd²/4', 'G=π×d²/4×P/1000',
     'd-直径(mm)', ['d'], False),
    (7, '方钢', 'A=a²', 'G=a²×P/1000',
     'a-边长(mm)', ['a'], False),
    (8, '六角钢', 'A=√3/2×s²', 'G=√3/2×s²×P/1000',
     's-对边距离(mm)', ['s'], False),
    (9, '扁钢', 'A=b×t', 'G=b×t×P/1000',
     'b-宽度;t-厚度(mm)', ['b', 't'], False),
    (10, '钢板', 'A=b×t', 'G=b×t×P/1000',
     't-厚度;b-宽度(mm),取1000时G即每平方米重量', ['t', 'b'], False),
    (11, '无缝钢管', 'A=π(D-t)t', 'G=π×(D-t)×t×P/1000',
     'D-外径;t-壁厚(mm)', ['外径D', 't'], False),
    (12, '焊接钢管', 'A=π(D-t)t', 'G=π×(D-t)×t×P/1000',
     'D-外径;t-壁厚(mm);型号为公称口径DN', ['外径D', 't'], True),
    (13, '钢筋', 'A=πd²/4', 'G=π×d²/4×P/1000',
     'd-公称直径(mm);A-公称截面积(mm2)', ['d', 'A(mm2)'], False),
    (14, '冷弯方管', 'A=[4t(B-t)-(4-π)(R²-r²)]/100', 'G=A×P/10',
     'B-边长;t-壁厚(mm);R,r-外、内圆角半径(t≤6:2t,t;t≤10:2.5t,1.5t,标准表中部分8mm壁按2t,t;t>10:3t,2t);A-截面积(cm2)',
     ['边长B', 't', 'A(cm2)'], True),
    (15, '冷弯矩形管', 'A=[2t(H+B-2t)-(4-π)(R²-r²)]/100', 'G=A×P/10',
     'H-高;B-宽;t-壁厚(mm);R,r-外、内圆角半径同冷弯方管;A-截面积(cm2)',
     ['高度H', '宽度B', 't', 'A(cm2)'], True),
    (16, '卷边槽钢', 'A=[t(H+2B+2C-4t)-(8-2π)(r+t/2)t]/100', 'G=标准表列理论重量(A=10G/P)',
     'H-高;B-翼缘宽;C-卷边高;t-壁厚;r-内弯曲半径(mm);A-截面积(cm2),由表列重量折算',
     ['高度H', '宽度B', '卷边C', 't', 'A(cm2)'], True),
    (17, '卷边Z型钢', 'A=[t(H+2B+2C-4t)-(8-2π)(r+t/2)t]/100', 'G=标准表列理论重量(A=10G/P)',
     'H-高;B-翼缘宽;C-卷边高;t-壁厚;r-内弯曲半径(mm);A-截面积(cm2),由表列重量折算',
     ['高度H', '宽度B', '卷边C', 't', 'A(cm2)'], True),
    (18, '钢绞线', 'A=标准表列公称截面积', 'G=标准表列每米重量(≈A×P/1000)',
     'D-公称直径(mm);A-公称截面积(mm2);型号为结构-公称直径', ['公称直径D', 'A(mm2)'], True),
    (19, '花纹钢板', 'A=b×t+花纹', 'G=标准表列理论重量',
     't-基本厚度;b-宽度(mm),取1000时G即每平方米重量;型号为花纹形状', ['t', 'b'], True),
    (20, '镀锌钢管', 'A=π(D-t)t', 'G=c×π×(D-t)×t×P/1000',
     'D-外径;t-壁厚(mm);c-镀锌层重量系数;型号为公称口径DN', ['外径D', 't', '系数c'], True),
]

# Weight per metre (kg/m) from the dimensions (mm) and the density (g/cm3), exactly as the weight
# formulas above say.
def g_round(d, p): return math.pi * d * d / 4 * p / 1000
def g_square(a, p): return a * a * p / 1000
def g_hexagon(s, p): return math.sqrt(3) / 2 * s * s * p / 1000
def g_rect(b, t, p): return b * t * p / 1000
def g_pipe(D, t, p): return math.pi * (D - t) * t * p / 1000


def hollow_radii(t, r2t=False):
    """Outer and inner corner radii of a cold-formed hollow section (mm), by wall thickness.
    r2t: the standard computes this wall with R = 2t although it is thicker than 6 mm."""
    if t <= 6 or r2t:
        return 2 * t, t
    if t <= 10:
        return 2.5 * t, 1.5 * t
    return 3 * t, 2 * t


def a_hollow(H, B, t, r2t=False):
    """Area (mm2) of a square or rectangular hollow section with rounded corners."""
    R, r = hollow_radii(t, r2t)
    return 2 * t * (H + B - 2 * t) - (4 - math.pi) * (R * R - r * r)


def read(name):
    with open(os.path.join(HANDBOOK, name), encoding='utf-8') as f:
        return list(csv.DictReader(line for line in f if not line.startswith('#')))


def thicknesses(text):
    return [float(t) for t in text.split()]


def num(text):
    """Dimension text as the standard prints it: 6 rather than 6.0."""
    value = float(text)
    return ('%g' % value) if value != int(value) else str(int(value))


def weight(value):
    return '%.3f' % value


# Tree: categories with their entries (entry caption, formula id, rows).
def tabulated(name, model, columns):
    rows = []
    for r in read(name):
        rows.append((model(r), [r[c] for c in columns] + [STEEL, r['G']]))
    return rows


def equal_angles():
    return tabulated('gbt706-equal-angles.csv', lambda r: 'L%s×%s' % (r['b'], r['d']),
                     ['b', 'd', 'r', 'A'])


def unequal_angles():
    return tabulated('gbt706-unequal-angles.csv',
                     lambda r: 'L%s×%s×%s' % (r['B'], r['b'], r['d']),
                     ['B', 'b', 'd', 'r', 'A'])


def rolled(name):
    return tabulated(name, lambda r: r['XH'], ['h', 'b', 'd', 't', 'r', 'r1', 'A'])


def h_beams(series):
    return [(model, values) for model, values, s in
            ((r['XH'], [r[c] for c in ('H', 'B', 't1', 't2', 'r', 'A')] + [STEEL, r['G']],
              r['series']) for r in read('gbt11263-h-beams.csv'))
            if s == series]


def bars(kind, fn):
    p = float(STEEL)
    return [('', [num(r['size']), STEEL, weight(fn(float(r['size']), p))])
            for r in read('gbt702-bars.csv') if r['kind'] == kind]


def flat_bars():
    p = float(STEEL)
    series = [float(r['t']) for r in read('gbt702-flat-thicknesses.csv')]
    rows = []
    for r in read('gbt702-flat-bars.csv'):
        b, lo, hi = float(r['b']), float(r['tmin']), float(r['tmax'])
        for t in series:
            if lo <= t <= hi:
                rows.append(('', [num(r['b']), num(t), STEEL, weight(g_rect(b, t, p))]))
    return rows


def plates():
    p = float(STEEL)
    return [('', [num(r['t']), '1000', STEEL, weight(g_rect(1000, float(r['t']), p))])
            for r in read('gbt709-plates.csv')]


def seamless_pipes():
    p = float(STEEL)
    series = [float(r['t']) for r in read('gbt17395-wall-thicknesses.csv')]
    rows = []
    for r in read('gbt17395-seamless-pipes.csv'):
        D, lo, hi = float(r['D']), float(r['tmin']), float(r['tmax'])
        for t in series:
            if lo <= t <= hi:
                rows.append(('', [num(r['D']), num(t), STEEL, weight(g_pipe(D, t, p))]))
    return rows


def welded_pipes():
    p = float(STEEL)
    rows = []
    for r in read('gbt3091-welded-pipes.csv'):
        D = float(r['D'])
        for label, key in (('普通', 't_normal'), ('加厚', 't_thick')):
            t = float(r[key])
            rows.append(('DN%s %s' % (r['DN'], label),
                         [num(r['D']), num(t), STEEL, weight(g_pipe(D, t, p))]))
    return rows


def rebar(kind):
    p = float(STEEL)
    rows = []
    for r in read('gbt1499-rebar.csv'):
        if r['kind'] != kind:
            continue
        d = float(r['d'])
        area = math.pi * d * d / 4
        rows.append(('', [num(r['d']), '%.2f' % area, STEEL, weight(g_round(d, p))]))
    return rows


def area_rows(model, dims, area_mm2):
    """A row with its area (cm2) and the weight that area gives at the steel density."""
    area = area_mm2 / 100
    return (model, dims + ['%.3f' % area, STEEL, weight(area * float(STEEL) / 10)])


def radius_2t_walls(row):
    """The walls of a hollow-section row that the standard computes with R = 2t although they are
    thicker than 6 mm; a wall named there but not made, or thin anyway, is a typing error."""
    walls = thicknesses(row['R2t'])
    for t in walls:
        if t <= 6 or t not in thicknesses(row['t']):
            sys.exit('R2t %g of %r is not a wall above 6 mm of that size' % (t, row))
    return walls


def square_hollow():
    rows = []
    for r in read('gbt6728-square-hollow.csv'):
        B = float(r['B'])
        r2t = radius_2t_walls(r)
        for t in thicknesses(r['t']):
            rows.append(area_rows('□%s×%s' % (num(r['B']), num(t)), [num(r['B']), num(t)],
                                  a_hollow(B, B, t, t in r2t)))
    return rows


def rectangular_hollow():
    rows = []
    for r in read('gbt6728-rectangular-hollow.csv'):
        H, B = float(r['H']), float(r['B'])
        r2t = radius_2t_walls(r)
        for t in thicknesses(r['t']):
            rows.append(area_rows('□%s×%s×%s' % (num(r['H']), num(r['B']), num(t)),
                                  [num(r['H']), num(r['B']), num(t)], a_hollow(H, B, t, t in r2t)))
    return rows


def lipped(kind):
    """The standard's printed masses; the area shown is the one that mass stands for."""
    rows = []
    for r in read('gbt6723-lipped-sections.csv'):
        if r['kind'] != kind:
            continue
        dims = [num(r[c]) for c in ('H', 'B', 'C', 't')]
        area = float(r['G']) * 10 / float(STEEL)
        rows.append((kind + '×'.join(dims), dims + ['%.3f' % area, STEEL, r['G']]))
    return rows


def strands():
    return [('%s-%s' % (r['kind'], r['D']), [r['D'], r['A'], STEEL, r['G']])
            for r in read('gbt5224-strands.csv')]


def wires():
    p = float(STEEL)
    rows = []
    for r in read('gbt5223-wires.csv'):
        d = float(r['d'])
        rows.append(('', [r['d'], '%.2f' % (math.pi * d * d / 4), STEEL, weight(g_round(d, p))]))
    return rows


def chequered_plates():
    return [(r['pattern'], [num(r['t']), '1000', STEEL, r['G']])
            for r in read('gbt33974-chequered-plates.csv')]


def galvanized_pipes():
    p = float(STEEL)
    factors = {float(r['t']): r['c'] for r in read('gbt3091-zinc-factors.csv')}
    rows = []
    for r in read('gbt3091-welded-pipes.csv'):
        D = float(r['D'])
        for label, key in (('普通', 't_normal'), ('加厚', 't_thick')):
            t = float(r[key])
            c = factors[t]
            rows.append(('DN%s %s' % (r['DN'], label),
                         [num(r['D']), num(t), c, STEEL, weight(float(c) * g_pipe(D, t, p))]))
    return rows


TREE = [
    (1, '基本资料', [('常用密度', 0, None), ('常用型材计算公式', 0, None)]),
    (2, '热轧型钢', [('等边角钢', 1, equal_angles), ('不等边角钢', 2, unequal_angles),
                     ('槽钢', 3, lambda: rolled('gbt706-channels.csv')),
                     ('工字钢', 4, lambda: rolled('gbt706-i-beams.csv'))]),
    (3, 'H型钢', [('HW宽翼缘H型钢', 5, lambda: h_beams('HW')),
                  ('HM中翼缘H型钢', 5, lambda: h_beams('HM')),
                  ('HN窄翼缘H型钢', 5, lambda: h_beams('HN'))]),
    (4, '钢棒', [('圆钢', 6, lambda: bars('round', g_round)),
                 ('方钢', 7, lambda: bars('square', g_square)),
                 ('六角钢', 8, lambda: bars('hexagon', g_hexagon)),
                 ('扁钢', 9, flat_bars)]),
    (5, '钢板', [('热轧钢板', 10, plates), ('花纹钢板', 19, chequered_plates)]),
    (6, '钢管', [('无缝钢管', 11, seamless_pipes), ('焊接钢管', 12, welded_pipes),
                 ('镀锌钢管', 20, galvanized_pipes)]),
    (7, '钢筋', [('热轧光圆钢筋', 13, lambda: rebar('plain')),
                 ('热轧带肋钢筋', 13, lambda: rebar('ribbed'))]),
    (8, '冷弯型钢', [('冷弯方管', 14, square_hollow), ('冷弯矩形管', 15, rectangular_hollow),
                     ('C型钢', 16, lambda: lipped('C')), ('Z型钢', 17, lambda: lipped('Z'))]),
    (9, '预应力钢材', [('钢绞线', 18, strands), ('预应力钢丝', 13, wires)]),
]


def q(text):
    return "'" + text.replace("'", "''") + "'"


def ident(name):
    return '"' + name.replace('"', '""') + '"'


def insert(out, table, columns, rows, chunk=200):
    head = 'INSERT INTO %s (%s) VALUES\n' % (table, ', '.join(ident(c) for c in columns))
    for i in range(0, len(rows), chunk):
        out.write(head + ',\n'.join('(' + ', '.join(v for v in row) + ')'
                                    for row in rows[i:i + chunk]) + ';\n')


def parameter_columns():
    """The parameter fields of wjsc in order of first use. Field names are case-insensitive in
    the database, so two names that differ only in letter case would be one field."""
    seen = {}
    for f in FORMULAS:
        for name in f[5]:
            key = name.lower()
            if key in seen and seen[key] != name:
                sys.exit('field names %r and %r differ only in letter case' % (seen[key], name))
            seen.setdefault(key, name)
    return list(seen.values())


def main():
    out = sys.stdout
    params = parameter_columns()

    out.write('CREATE TABLE TreeView ("Level" INTEGER, caption TEXT, "index" INTEGER, '
              'FomulaID INTEGER);\n')
    out.write('CREATE TABLE CalcFomula (id INTEGER PRIMARY KEY, type INTEGER, CLName TEXT, '
              'MiDu TEXT, HJMJSGS TEXT, BLSM TEXT, TJJSGS TEXT, "Value" TEXT, IsXH BOOLEAN);\n')
    out.write('CREATE TABLE wjsc (caption TEXT, "index" INTEGER, type INTEGER, XH TEXT, '
              + ''.join('%s TEXT, ' % ident(p) for p in params)
              + '"P(g/cm3)" TEXT, "G(kg/m)" TEXT);\n')

    tree = []
    sections = []
    for index, category, entries in TREE:
        tree.append(['1', q(category), str(index), '0'])
        for caption, formula, make in entries:
            tree.append(['2', q(caption), str(index), str(formula)])
            if make is None:
                continue
            columns = next(f[5] for f in FORMULAS if f[0] == formula)
            for model, values in make():
                assert len(values) == len(columns) + 2, caption
                record = {c: v for c, v in zip(columns + ['P(g/cm3)', 'G(kg/m)'], values)}
                sections.append([q(caption), str(index), '1', q(model)]
                                + [q(record[p]) if p in record else 'NULL' for p in params]
                                + [q(record['P(g/cm3)']), q(record['G(kg/m)'])])
    insert(out, 'TreeView', ['Level', 'caption', 'index', 'FomulaID'], tree)

    formulas = [[str(fid), '1', q(kind), 'NULL', q(area), q(explain + UNITS), q(gw),
                 q(';'.join(cols) + ';'), '1' if xh else '0']
                for fid, kind, area, gw, explain, cols, xh in FORMULAS]
    densities = [[str(100 + i), '3', q(r['name']), q(r['density']), 'NULL', 'NULL', 'NULL',
                  'NULL', '0']
                 for i, r in enumerate(read('densities.csv'), 1)]
    insert(out, 'CalcFomula',
           ['id', 'type', 'CLName', 'MiDu', 'HJMJSGS', 'BLSM', 'TJJSGS', 'Value', 'IsXH'],
           formulas + densities)

    insert(out, 'wjsc', ['caption', 'index', 'type', 'XH'] + params + ['P(g/cm3)', 'G(kg/m)'],
           sections)


if __name__ == '__main__':
    main()
