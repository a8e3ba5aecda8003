// The handbook as it ships in SysData.qvg: the tree, the pages it promises, and the section
// weights checked against their dimensions, so that a mistyped figure does not reach a bill of
// quantities.

#include "connection.h"
#include "createadolink.h"
#include "scriptedplatform.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace qv::metalbook::test {

namespace {

using Dims = std::function<double(const QString &)>;

// Section area in mm² from the rectangles the section is made of (no fillets or rounded
// toes), keyed by the section kind of the formula row.
const QHash<QString, std::function<double(const Dims &)>> &rectangleAreas()
{
    static const QHash<QString, std::function<double(const Dims &)>> areas = {
        {u"等边角钢"_s, [](const Dims &v) { return v(u"d"_s) * (2 * v(u"b"_s) - v(u"d"_s)); }},
        {u"不等边角钢"_s,
         [](const Dims &v) { return v(u"d"_s) * (v(u"长边B"_s) + v(u"短边b"_s) - v(u"d"_s)); }},
        {u"槽钢"_s,
         [](const Dims &v) {
             return v(u"h"_s) * v(u"d"_s) + 2 * v(u"t"_s) * (v(u"b"_s) - v(u"d"_s));
         }},
        {u"工字钢"_s,
         [](const Dims &v) {
             return v(u"h"_s) * v(u"d"_s) + 2 * v(u"t"_s) * (v(u"b"_s) - v(u"d"_s));
         }},
        {u"H型钢"_s,
         [](const Dims &v) {
             return v(u"t1"_s) * (v(u"高度H"_s) - 2 * v(u"t2"_s)) + 2 * v(u"宽度B"_s) * v(u"t2"_s);
         }},
    };
    return areas;
}

// Weight per metre (kg/m) from the dimensions and the density, as the weight formulas say.
const QHash<QString, std::function<double(const Dims &)>> &formulaWeights()
{
    static const double pi = std::acos(-1.0);
    static const QHash<QString, std::function<double(const Dims &)>> weights = {
        {u"圆钢"_s, [](const Dims &v) { return pi * v(u"d"_s) * v(u"d"_s) / 4 * v(u"P(g/cm3)"_s) / 1000; }},
        {u"钢筋"_s, [](const Dims &v) { return pi * v(u"d"_s) * v(u"d"_s) / 4 * v(u"P(g/cm3)"_s) / 1000; }},
        {u"方钢"_s, [](const Dims &v) { return v(u"a"_s) * v(u"a"_s) * v(u"P(g/cm3)"_s) / 1000; }},
        {u"六角钢"_s,
         [](const Dims &v) { return std::sqrt(3.0) / 2 * v(u"s"_s) * v(u"s"_s) * v(u"P(g/cm3)"_s) / 1000; }},
        {u"扁钢"_s, [](const Dims &v) { return v(u"b"_s) * v(u"t"_s) * v(u"P(g/cm3)"_s) / 1000; }},
        {u"钢板"_s, [](const Dims &v) { return v(u"b"_s) * v(u"t"_s) * v(u"P(g/cm3)"_s) / 1000; }},
        {u"无缝钢管"_s,
         [](const Dims &v) {
             return pi * (v(u"外径D"_s) - v(u"t"_s)) * v(u"t"_s) * v(u"P(g/cm3)"_s) / 1000;
         }},
        {u"焊接钢管"_s,
         [](const Dims &v) {
             return pi * (v(u"外径D"_s) - v(u"t"_s)) * v(u"t"_s) * v(u"P(g/cm3)"_s) / 1000;
         }},
    };
    return weights;
}

struct Entry
{
    QString category;
    QString caption;
    int index = 0;
    QString kind;       // CLName of the formula row
    QStringList names;  // parameter columns
    bool hasModel = false;
};

} // namespace

class HandbookDataTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<qv::test::ScriptedPlatform> m_platform;
    db::Connection m_conn;
    QList<Entry> m_entries;

    double number(const db::DataSet &set, const QString &field)
    {
        bool ok = false;
        const double value = set.text(field).toDouble(&ok);
        if (!ok)
            qWarning("%s: not a number: \"%s\"", qPrintable(field), qPrintable(set.text(field)));
        return ok ? value : std::nan("");
    }

    // Calls check on every row of the tables of one section kind; returns the number of rows.
    int forEachRow(const QString &kind, const std::function<void(const Entry &, db::DataSet &)> &check)
    {
        int rows = 0;
        for (const Entry &e : std::as_const(m_entries)) {
            if (e.kind != kind)
                continue;
            db::DataSet set(m_conn);
            set.openQuery(uR"sql(select * from wjsc where caption=:s and "index"=:d)sql"_s,
                          {{u"s"_s, e.caption}, {u"d"_s, e.index}});
            for (set.first(); !set.eof(); set.next(), ++rows)
                check(e, set);
        }
        return rows;
    }

    // The stored text of one field of the row with model xh in the table caption.
    QString stored(const QString &caption, const QString &xh, const QString &field)
    {
        return m_conn.scalar(u"select \"%1\" from wjsc where caption=:s and XH=:x"_s.arg(field),
                             {{u"s"_s, caption}, {u"x"_s, xh}}).toString();
    }

    QString rowName(const Entry &entry, const db::DataSet &set)
    {
        QStringList dims;
        for (const QString &name : entry.names)
            dims << name + u'=' + set.text(name);
        return entry.caption + u' ' + set.text(u"XH"_s) + u' ' + dims.join(u' ');
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString stage = qv::test::stageFolder();
        m_platform = std::make_unique<qv::test::ScriptedPlatform>(stage, stage + u"system"_s);
        QVERIFY(db::CreateAdoLink(stage + u"SysData.qvg"_s, m_conn, *m_platform));

        db::DataSet tree(m_conn);
        tree.openQuery(uR"sql(select t.caption as entry, t."index" as idx, c.caption as category,
                                  f.CLName as kind, f."Value" as names, f.IsXH as model
                           from TreeView t join TreeView c on c."index" = t."index" and c."Level" = 1
                           left join CalcFomula f on f.id = t.FomulaID
                           where t."Level" = 2)sql"_s);
        for (tree.first(); !tree.eof(); tree.next()) {
            Entry e{tree.text(u"category"_s), tree.text(u"entry"_s), int(tree.integer(u"idx"_s)),
                    tree.text(u"kind"_s), {}, tree.boolean(u"model"_s)};
            e.names = tree.text(u"names"_s).split(u';', Qt::SkipEmptyParts);
            m_entries << e;
        }
    }

    void treeHoldsTheBasicPagesAndTheSectionKinds()
    {
        QSet<QString> captions;
        for (const Entry &e : std::as_const(m_entries))
            captions << e.category + u'/' + e.caption;
        const QStringList required = {
            u"基本资料/常用密度"_s, u"基本资料/常用型材计算公式"_s, u"热轧型钢/等边角钢"_s,
            u"热轧型钢/不等边角钢"_s, u"热轧型钢/槽钢"_s, u"热轧型钢/工字钢"_s,
            u"H型钢/HW宽翼缘H型钢"_s, u"H型钢/HM中翼缘H型钢"_s, u"H型钢/HN窄翼缘H型钢"_s,
            u"钢棒/圆钢"_s, u"钢棒/方钢"_s, u"钢棒/六角钢"_s, u"钢棒/扁钢"_s, u"钢板/热轧钢板"_s,
            u"钢管/无缝钢管"_s, u"钢管/焊接钢管"_s, u"钢筋/热轧光圆钢筋"_s, u"钢筋/热轧带肋钢筋"_s,
            u"钢板/花纹钢板"_s, u"钢管/镀锌钢管"_s, u"冷弯型钢/冷弯方管"_s, u"冷弯型钢/冷弯矩形管"_s,
            u"冷弯型钢/C型钢"_s, u"冷弯型钢/Z型钢"_s, u"预应力钢材/钢绞线"_s,
            u"预应力钢材/预应力钢丝"_s};
        for (const QString &name : required)
            QVERIFY2(captions.contains(name), qPrintable(name));
        // Top-level captions are looked up by caption: they must be unique.
        QCOMPARE(m_conn.scalar(uR"sql(select count(*) - count(distinct caption) from TreeView where "Level" = 1)sql"_s).toInt(), 0);
    }

    void everySectionTableHasAFormulaAndRowsUnderExistingFields()
    {
        const QStringList fields = m_conn.fieldNames(u"wjsc"_s);
        // Field names are case-insensitive: names differing only in case would be one field.
        QHash<QString, QString> byLowerCase;
        for (const Entry &e : std::as_const(m_entries)) {
            if (e.category == u"基本资料"_s)
                continue;
            QVERIFY2(!e.kind.isEmpty() && !e.names.isEmpty(), qPrintable(e.caption));
            for (const QString &name : e.names) {
                QVERIFY2(fields.contains(name), qPrintable(e.caption + u": "_s + name));
                const QString other = byLowerCase.value(name.toLower(), name);
                QVERIFY2(other == name, qPrintable(name + u" / "_s + other));
                byLowerCase.insert(name.toLower(), name);
            }
            const int rows = m_conn.scalar(uR"sql(select count(*) from wjsc where caption=:s and "index"=:d)sql"_s,
                                           {{u"s"_s, e.caption}, {u"d"_s, e.index}}).toInt();
            QVERIFY2(rows > 0, qPrintable(e.caption));
        }
        // The formula page shows every kind with its formula and explanation.
        QCOMPARE(m_conn.scalar(u"select count(*) from CalcFomula where type = 1 and (HJMJSGS = '' "
                               "or BLSM = '' or TJJSGS = '' or HJMJSGS is null or BLSM is null "
                               "or TJJSGS is null)"_s).toInt(), 0);
    }

    void densitiesCoverTheCommonMaterials()
    {
        db::DataSet set(m_conn);
        set.openQuery(u"select CLName, MiDu from CalcFomula where type = 3"_s);
        QVERIFY(set.recordCount() >= 30);
        QSet<QString> names;
        for (set.first(); !set.eof(); set.next()) {
            const double density = number(set, u"MiDu"_s);
            QVERIFY2(density > 0.3 && density < 22.6, qPrintable(set.text(u"CLName"_s)));
            names << set.text(u"CLName"_s);
        }
        QCOMPARE(names.size(), set.recordCount());
        QVERIFY(names.contains(u"钢材"_s));
    }

    void tabulatedWeightsMatchTheSectionDimensions()
    {
        int checked = 0;
        for (const Entry &e : std::as_const(m_entries)) {
            const auto area = rectangleAreas().value(e.kind);
            if (!area)
                continue;
            QVERIFY(e.hasModel);
            db::DataSet set(m_conn);
            set.openQuery(uR"sql(select * from wjsc where caption=:s and "index"=:d)sql"_s,
                          {{u"s"_s, e.caption}, {u"d"_s, e.index}});
            for (set.first(); !set.eof(); set.next(), ++checked) {
                const Dims dims = [&](const QString &name) { return number(set, name); };
                QVERIFY2(!set.text(u"XH"_s).isEmpty(), qPrintable(rowName(e, set)));
                const double p = number(set, u"P(g/cm3)"_s);
                const double g = number(set, u"G(kg/m)"_s);
                const double a = number(set, u"A(cm2)"_s);
                // Fillets add 0.2 % to 5 % to the rectangles; a wrong digit moves further.
                const double rect = area(dims) * p / 1000;
                QVERIFY2(g >= rect * 0.998 && g <= rect * 1.06,
                         qPrintable(rowName(e, set) + u" G=%1, rectangles %2"_s.arg(g).arg(rect)));
                // The printed weight is the printed area times the density, to its last digit.
                QVERIFY2(std::abs(a * p / 10 - g) <= g * 0.006,
                         qPrintable(rowName(e, set) + u" A=%1 G=%2"_s.arg(a).arg(g)));
            }
        }
        QVERIFY(checked > 300);
    }

    void computedWeightsFollowTheirFormula()
    {
        int checked = 0;
        for (const Entry &e : std::as_const(m_entries)) {
            const auto weight = formulaWeights().value(e.kind);
            if (!weight)
                continue;
            db::DataSet set(m_conn);
            set.openQuery(uR"sql(select * from wjsc where caption=:s and "index"=:d)sql"_s,
                          {{u"s"_s, e.caption}, {u"d"_s, e.index}});
            for (set.first(); !set.eof(); set.next(), ++checked) {
                const Dims dims = [&](const QString &name) { return number(set, name); };
                const double g = number(set, u"G(kg/m)"_s);
                QVERIFY2(std::abs(weight(dims) - g) <= 0.0005 + 1e-9,
                         qPrintable(rowName(e, set) + u" G=%1, formula %2"_s.arg(g).arg(weight(dims))));
                QCOMPARE(set.text(u"P(g/cm3)"_s), u"7.85"_s);
            }
        }
        QVERIFY(checked > 300);
    }

    void rebarCoversDiameters6To50WithTheStandardWeights()
    {
        // GB/T 1499.2 prints these weights to three significant digits.
        const QList<std::pair<int, double>> printed = {
            {6, 0.222}, {8, 0.395}, {10, 0.617}, {12, 0.888}, {14, 1.21}, {16, 1.58},
            {18, 2.00}, {20, 2.47}, {22, 2.98}, {25, 3.85}, {28, 4.83}, {32, 6.31},
            {36, 7.99}, {40, 9.87}, {50, 15.42}};
        for (const auto &[d, g] : printed) {
            const QVariant stored = m_conn.scalar(
                u"select \"G(kg/m)\" from wjsc where caption='热轧带肋钢筋' and d=:d"_s,
                {{u"d"_s, QString::number(d)}});
            QVERIFY2(stored.isValid(), qPrintable(QString::number(d)));
            QVERIFY2(std::abs(stored.toString().toDouble() - g) <= g * 0.005,
                     qPrintable(QString::number(d)));
        }
    }

    // The rounded corners of a cold-formed section only take material away from the
    // sharp-cornered outline: a few per cent, up to 12 % on the thickest walls of the small
    // tubes (corner radii 3t). The shown area gives the weight.
    void coldFormedWeightsLieJustUnderTheSharpCorneredOutline_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("minimumRows");
        QTest::newRow("square") << u"冷弯方管"_s << 100;
        QTest::newRow("rectangular") << u"冷弯矩形管"_s << 100;
        QTest::newRow("C") << u"卷边槽钢"_s << 39;
        QTest::newRow("Z") << u"卷边Z型钢"_s << 21;
    }

    void coldFormedWeightsLieJustUnderTheSharpCorneredOutline()
    {
        QFETCH(QString, kind);
        QFETCH(int, minimumRows);
        const int rows = forEachRow(kind, [&](const Entry &e, db::DataSet &set) {
            const Dims v = [&](const QString &name) { return number(set, name); };
            const double t = v(u"t"_s);
            double outline = 0; // mm²
            if (kind == u"冷弯方管")
                outline = 4 * t * (v(u"边长B"_s) - t);
            else if (kind == u"冷弯矩形管")
                outline = 2 * t * (v(u"高度H"_s) + v(u"宽度B"_s) - 2 * t);
            else
                outline = t * (v(u"高度H"_s) + 2 * v(u"宽度B"_s) + 2 * v(u"卷边C"_s) - 4 * t);
            const double g = v(u"G(kg/m)"_s), a = v(u"A(cm2)"_s), p = v(u"P(g/cm3)"_s);
            QCOMPARE(p, 7.85);
            QVERIFY2(g <= outline * p / 1000 && g >= 0.85 * outline * p / 1000,
                     qPrintable(rowName(e, set) + u" G=%1 outline %2"_s.arg(g).arg(outline)));
            QVERIFY2(std::abs(a * p / 10 - g) <= 0.001, qPrintable(rowName(e, set)));
            QVERIFY(!set.text(u"XH"_s).isEmpty());
        });
        QVERIFY(rows >= minimumRows);
    }

    // Masses as independently published tables print them, held against the shipped rows.
    // A row is picked by its table and the text of a few of its fields. The shipped mass may
    // differ from the printed one by half a unit of the last printed digit; the hollow-section
    // table of GB/T 6728 rounds some rows and truncates others, so there it is one unit.
    void publishedMassesMatchTheShippedRows_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("where"); // field, text, field, text, ...
        QTest::addColumn<QString>("printed");
        QTest::addColumn<double>("slackUnits");
        const auto row = [](const char *name, const QString &caption, const QStringList &where,
                            const QString &printed, double slack = 0.5) {
            QTest::newRow(name) << caption << where << printed << slack;
        };
        // GB/T 706-2016
        row("L20x3", u"等边角钢"_s, {u"b"_s, u"20"_s, u"d"_s, u"3"_s}, u"0.889"_s);
        row("L56x8", u"等边角钢"_s, {u"b"_s, u"56"_s, u"d"_s, u"8"_s}, u"6.568"_s);
        row("L110x8", u"等边角钢"_s, {u"b"_s, u"110"_s, u"d"_s, u"8"_s}, u"13.5"_s);
        row("L250x22", u"等边角钢"_s, {u"b"_s, u"250"_s, u"d"_s, u"22"_s}, u"83.3"_s);
        row("L250x35", u"等边角钢"_s, {u"b"_s, u"250"_s, u"d"_s, u"35"_s}, u"128"_s);
        row("L25x16x3", u"不等边角钢"_s, {u"长边B"_s, u"25"_s, u"短边b"_s, u"16"_s, u"d"_s, u"3"_s}, u"0.91"_s);
        row("L70x45x4", u"不等边角钢"_s, {u"长边B"_s, u"70"_s, u"短边b"_s, u"45"_s, u"d"_s, u"4"_s}, u"3.57"_s);
        row("L90x56x7", u"不等边角钢"_s, {u"长边B"_s, u"90"_s, u"短边b"_s, u"56"_s, u"d"_s, u"7"_s}, u"7.76"_s);
        row("L180x110x12", u"不等边角钢"_s, {u"长边B"_s, u"180"_s, u"短边b"_s, u"110"_s, u"d"_s, u"12"_s}, u"26.5"_s);
        row("L200x125x18", u"不等边角钢"_s, {u"长边B"_s, u"200"_s, u"短边b"_s, u"125"_s, u"d"_s, u"18"_s}, u"43.6"_s);
        row("I10", u"工字钢"_s, {u"XH"_s, u"10"_s}, u"11.3"_s);
        row("I20a", u"工字钢"_s, {u"XH"_s, u"20a"_s}, u"27.9"_s);
        row("I45c", u"工字钢"_s, {u"XH"_s, u"45c"_s}, u"94.5"_s);
        row("I63c", u"工字钢"_s, {u"XH"_s, u"63c"_s}, u"141"_s);
        row("[5", u"槽钢"_s, {u"XH"_s, u"5"_s}, u"5.44"_s);
        row("[25a", u"槽钢"_s, {u"XH"_s, u"25a"_s}, u"27.4"_s);
        row("[40c", u"槽钢"_s, {u"XH"_s, u"40c"_s}, u"71.5"_s);
        // GB/T 11263-2017
        row("HW100x100", u"HW宽翼缘H型钢"_s, {u"高度H"_s, u"100"_s, u"宽度B"_s, u"100"_s}, u"16.9"_s);
        row("HW498x432", u"HW宽翼缘H型钢"_s, {u"高度H"_s, u"498"_s, u"宽度B"_s, u"432"_s}, u"604"_s);
        row("HM594x302", u"HM中翼缘H型钢"_s, {u"高度H"_s, u"594"_s, u"宽度B"_s, u"302"_s}, u"170"_s);
        row("HN100x50", u"HN窄翼缘H型钢"_s, {u"高度H"_s, u"100"_s, u"宽度B"_s, u"50"_s}, u"9.3"_s);
        row("HN1008x302", u"HN窄翼缘H型钢"_s, {u"高度H"_s, u"1008"_s, u"宽度B"_s, u"302"_s}, u"345"_s);
        // GB/T 6728-2017
        row("SHS20x1.2", u"冷弯方管"_s, {u"XH"_s, u"□20×1.2"_s}, u"0.679"_s, 1);
        row("SHS130x8", u"冷弯方管"_s, {u"XH"_s, u"□130×8"_s}, u"28.921"_s, 1);
        row("SHS140x8", u"冷弯方管"_s, {u"XH"_s, u"□140×8"_s}, u"31.864"_s, 1);
        row("SHS170x5", u"冷弯方管"_s, {u"XH"_s, u"□170×5"_s}, u"25.4"_s, 1);
        row("SHS400x14", u"冷弯方管"_s, {u"XH"_s, u"□400×14"_s}, u"163"_s, 1);
        row("SHS500x16", u"冷弯方管"_s, {u"XH"_s, u"□500×16"_s}, u"235"_s, 1);
        row("RHS40x25x1.5", u"冷弯矩形管"_s, {u"XH"_s, u"□40×25×1.5"_s}, u"1.41"_s, 1);
        row("RHS90x55x2.5", u"冷弯矩形管"_s, {u"XH"_s, u"□90×55×2.5"_s}, u"5.368"_s, 1);
        row("RHS150x100x8", u"冷弯矩形管"_s, {u"XH"_s, u"□150×100×8"_s}, u"28.096"_s, 1);
        row("RHS260x180x10", u"冷弯矩形管"_s, {u"XH"_s, u"□260×180×10"_s}, u"63.2"_s, 1);
        row("RHS600x400x16", u"冷弯矩形管"_s, {u"XH"_s, u"□600×400×16"_s}, u"235"_s, 1);
        // GB/T 6723-2017
        row("C60x30x10x2.5", u"C型钢"_s, {u"XH"_s, u"C60×30×10×2.5"_s}, u"2.363"_s);
        row("C160x60x20x2", u"C型钢"_s, {u"XH"_s, u"C160×60×20×2"_s}, u"4.76"_s);
        row("C600x150x60x16", u"C型钢"_s, {u"XH"_s, u"C600×150×60×16"_s}, u"109.025"_s);
        row("Z120x50x20x2", u"Z型钢"_s, {u"XH"_s, u"Z120×50×20×2"_s}, u"3.82"_s);
        row("Z230x75x25x3", u"Z型钢"_s, {u"XH"_s, u"Z230×75×25×3"_s}, u"9.573"_s);
        row("Z400x120x40x10", u"Z型钢"_s, {u"XH"_s, u"Z400×120×40×10"_s}, u"49.692"_s);
    }

    void publishedMassesMatchTheShippedRows()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, where);
        QFETCH(QString, printed);
        QFETCH(double, slackUnits);
        QString sql = u"select \"G(kg/m)\" from wjsc where caption=:caption"_s;
        QVariantMap params{{u"caption"_s, caption}};
        for (qsizetype i = 0; i + 1 < where.size(); i += 2) {
            const QString name = u"v%1"_s.arg(i);
            sql += u" and \"%1\"=:%2"_s.arg(where[i], name);
            params.insert(name, where[i + 1]);
        }
        db::DataSet set(m_conn);
        set.openQuery(sql, params);
        QCOMPARE(set.recordCount(), 1);
        const qsizetype point = printed.indexOf(u'.');
        const double unit = std::pow(10.0, point < 0 ? 0 : -(printed.size() - point - 1));
        const double shipped = number(set, u"G(kg/m)"_s);
        QVERIFY2(std::abs(shipped - printed.toDouble()) <= slackUnits * unit + 1e-9,
                 qPrintable(u"shipped %1, printed %2"_s.arg(shipped).arg(printed)));
    }

    // GB/T 6728 lists each side with its own walls; a few sides hold exactly those, and sizes
    // of other series (JG/T 178 and the like) are not mixed in.
    void hollowSectionSeriesIsTheStandards_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("where");
        QTest::addColumn<QList<double>>("walls");
        const QString square = u"冷弯方管"_s, rect = u"冷弯矩形管"_s;
        QTest::newRow("100") << square << QStringList{u"边长B"_s, u"100"_s} << QList<double>{4, 5, 6};
        QTest::newRow("125") << square << QStringList{u"边长B"_s, u"125"_s} << QList<double>{};
        QTest::newRow("180") << square << QStringList{u"边长B"_s, u"180"_s} << QList<double>{4, 5, 6, 8};
        QTest::newRow("220") << square << QStringList{u"边长B"_s, u"220"_s} << QList<double>{5, 6, 8, 10, 12};
        QTest::newRow("400") << square << QStringList{u"边长B"_s, u"400"_s} << QList<double>{8, 10, 12, 14};
        QTest::newRow("500") << square << QStringList{u"边长B"_s, u"500"_s} << QList<double>{8, 10, 12, 14, 16};
        QTest::newRow("55x25") << rect << QStringList{u"高度H"_s, u"55"_s, u"宽度B"_s, u"25"_s}
                               << QList<double>{1.5, 1.75, 2};
        QTest::newRow("100x60") << rect << QStringList{u"高度H"_s, u"100"_s, u"宽度B"_s, u"60"_s}
                                << QList<double>{};
        QTest::newRow("160x60") << rect << QStringList{u"高度H"_s, u"160"_s, u"宽度B"_s, u"60"_s}
                                << QList<double>{3, 4.5};
        QTest::newRow("200x100") << rect << QStringList{u"高度H"_s, u"200"_s, u"宽度B"_s, u"100"_s}
                                 << QList<double>{4, 5, 6, 8};
        QTest::newRow("400x300") << rect << QStringList{u"高度H"_s, u"400"_s, u"宽度B"_s, u"300"_s}
                                 << QList<double>{};
        QTest::newRow("600x400") << rect << QStringList{u"高度H"_s, u"600"_s, u"宽度B"_s, u"400"_s}
                                 << QList<double>{8, 10, 12, 14, 16};
    }

    void hollowSectionSeriesIsTheStandards()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, where);
        QFETCH(QList<double>, walls);
        QString sql = u"select t from wjsc where caption=:caption"_s;
        QVariantMap params{{u"caption"_s, caption}};
        for (qsizetype i = 0; i + 1 < where.size(); i += 2) {
            const QString name = u"v%1"_s.arg(i);
            sql += u" and \"%1\"=:%2"_s.arg(where[i], name);
            params.insert(name, where[i + 1]);
        }
        db::DataSet set(m_conn);
        set.openQuery(sql, params);
        QList<double> shipped;
        for (set.first(); !set.eof(); set.next())
            shipped << number(set, u"t"_s);
        std::sort(shipped.begin(), shipped.end());
        QCOMPARE(shipped, walls);
    }

    void hollowSectionTablesHoldTheWholeSeries()
    {
        const auto rows = [&](const QString &caption) {
            return m_conn.scalar(u"select count(*) from wjsc where caption=:s"_s, {{u"s"_s, caption}}).toInt();
        };
        QCOMPARE(rows(u"冷弯方管"_s), 121);
        QCOMPARE(rows(u"冷弯矩形管"_s), 170);
        QCOMPARE(rows(u"C型钢"_s), 39);
        QCOMPARE(rows(u"Z型钢"_s), 21);
    }

    // GB/T 706 computes an angle's area from its legs, thickness and fillet radii
    // (A = d(B+b-d) + 0.2146(r² - 2r1²), r1 = d/3) and its mass as that area at 7.85; the printed
    // table carries both to the last digit, so a mistyped figure shows against the other two.
    void angleAreasAndMassesAgreeWithTheirFormula()
    {
        int checked = 0;
        for (const QString &kind : {u"等边角钢"_s, u"不等边角钢"_s}) {
            checked += forEachRow(kind, [&](const Entry &e, db::DataSet &set) {
                const double d = number(set, u"d"_s), r = number(set, u"r"_s), r1 = d / 3;
                const double legs = kind == u"等边角钢"_s ? 2 * number(set, u"b"_s)
                                                          : number(set, u"长边B"_s) + number(set, u"短边b"_s);
                const double formula = (d * (legs - d) + 0.2146 * (r * r - 2 * r1 * r1)) / 100;
                const double a = number(set, u"A(cm2)"_s), g = number(set, u"G(kg/m)"_s);
                QVERIFY2(std::abs(a - formula) <= 0.0025,
                         qPrintable(rowName(e, set) + u" A=%1 formula %2"_s.arg(a).arg(formula)));
                QVERIFY2(std::abs(a * 0.785 - g) <= 0.0015,
                         qPrintable(rowName(e, set) + u" A=%1 G=%2"_s.arg(a).arg(g)));
            });
        }
        QCOMPARE(checked, 115 + 71);
    }

    // A strand's wires lie inside the circle of its nominal diameter, and at least half of
    // that circle is steel; the tabulated mass is the nominal area times 7.85.
    void strandsAndWiresMatchTheirAreas()
    {
        const double pi = std::acos(-1.0);
        QSet<QString> constructions;
        int rows = forEachRow(u"钢绞线"_s, [&](const Entry &e, db::DataSet &set) {
            const double d = number(set, u"公称直径D"_s), a = number(set, u"A(mm2)"_s);
            const double g = number(set, u"G(kg/m)"_s);
            const double circle = pi * d * d / 4;
            QVERIFY2(a < circle && a >= 0.49 * circle, qPrintable(rowName(e, set)));
            QVERIFY2(std::abs(a * 7.85 / 1000 - g) <= g * 0.006, qPrintable(rowName(e, set)));
            constructions << set.text(u"XH"_s).section(u'-', 0, 0);
        });
        QVERIFY(rows >= 19);
        QCOMPARE(constructions, (QSet<QString>{u"1×2"_s, u"1×3"_s, u"1×7"_s}));

        // GB/T 5224 and GB/T 5223 as printed: area (mm²) and mass (kg/m).
        const struct
        {
            const char16_t *caption, *xh, *d, *area, *mass;
        } printed[] = {
            {u"钢绞线", u"1×7-15.20", u"15.20", u"140", u"1.101"},
            {u"钢绞线", u"1×7-12.70", u"12.70", u"98.7", u"0.775"},
            {u"钢绞线", u"1×3-8.60", u"8.60", u"37.7", u"0.296"},
            {u"钢绞线", u"1×2-5.00", u"5.00", u"9.82", u"0.077"},
        };
        for (const auto &row : printed) {
            const QString caption = QString::fromUtf16(row.caption), xh = QString::fromUtf16(row.xh);
            QCOMPARE(stored(caption, xh, u"公称直径D"_s), QString::fromUtf16(row.d));
            QCOMPARE(stored(caption, xh, u"A(mm2)"_s), QString::fromUtf16(row.area));
            QCOMPARE(stored(caption, xh, u"G(kg/m)"_s), QString::fromUtf16(row.mass));
        }
        for (const auto &[d, area, mass] : {std::tuple{u"5.00"_s, u"19.63"_s, u"0.154"_s},
                                            std::tuple{u"7.00"_s, u"38.48"_s, u"0.302"_s}}) {
            const QString where = u" from wjsc where caption='预应力钢丝' and d=:d"_s;
            QCOMPARE(m_conn.scalar(u"select \"A(mm2)\""_s + where, {{u"d"_s, d}}).toString(), area);
            QCOMPARE(m_conn.scalar(u"select \"G(kg/m)\""_s + where, {{u"d"_s, d}}).toString(), mass);
        }
    }

    // The pattern adds a little to the plain plate of the basic thickness, well under the
    // weight of another 0.6 mm of plate.
    void chequeredPlatesWeighALittleMoreThanPlainPlate()
    {
        const int rows = forEachRow(u"花纹钢板"_s, [&](const Entry &e, db::DataSet &set) {
            const double t = number(set, u"t"_s), g = number(set, u"G(kg/m)"_s);
            QCOMPARE(set.text(u"b"_s), u"1000"_s);
            QVERIFY2(g > t * 7.85 && g < (t + 0.6) * 7.85, qPrintable(rowName(e, set)));
        });
        QVERIFY(rows >= 20);
        QCOMPARE(stored(u"花纹钢板"_s, u"菱形"_s, u"G(kg/m)"_s), u"21.6"_s); // first row, 2.5 mm
    }

    // A galvanized pipe is the black pipe plus about 1 kg of zinc per square metre of wall
    // (inside and outside together), which is what the weight factor c stands for.
    void galvanizedPipesAddTheZincToTheBlackPipe()
    {
        const double pi = std::acos(-1.0);
        const int rows = forEachRow(u"镀锌钢管"_s, [&](const Entry &e, db::DataSet &set) {
            const double outside = number(set, u"外径D"_s), t = number(set, u"t"_s);
            const double c = number(set, u"系数c"_s), g = number(set, u"G(kg/m)"_s);
            const double black = pi * (outside - t) * t * 7.85 / 1000;
            const double zinc = 1 / (7.85 * t); // zinc per steel, both per m² of wall
            QVERIFY2(c >= 1 + 0.9 * zinc && c <= 1 + 1.1 * zinc, qPrintable(rowName(e, set)));
            QVERIFY2(std::abs(c * black - g) <= 0.0005 + 1e-9, qPrintable(rowName(e, set)));
        });
        QCOMPARE(rows, 28);
        QCOMPARE(stored(u"镀锌钢管"_s, u"DN25 普通"_s, u"系数c"_s), u"1.040"_s); // t = 3.2
        QCOMPARE(stored(u"镀锌钢管"_s, u"DN100 普通"_s, u"系数c"_s), u"1.032"_s); // t = 4.0
    }

    void densitiesListTheMetalsOfTheWeeklyLookUps()
    {
        const QList<std::pair<QString, QString>> expected = {
            {u"不锈钢(304)"_s, u"7.93"_s},  {u"不锈钢(316)"_s, u"7.98"_s},
            {u"不锈钢(310S)"_s, u"7.98"_s}, {u"不锈钢(430)"_s, u"7.70"_s},
            {u"铝合金(1060)"_s, u"2.71"_s}, {u"铝合金(3003)"_s, u"2.73"_s},
            {u"铝合金(5052)"_s, u"2.68"_s}, {u"铝合金(6061)"_s, u"2.70"_s},
            {u"铝合金(6063)"_s, u"2.69"_s}, {u"纯铜(紫铜)"_s, u"8.90"_s},
            {u"黄铜(H62)"_s, u"8.43"_s},    {u"锌"_s, u"7.13"_s},
            {u"铅"_s, u"11.34"_s},          {u"工业纯钛"_s, u"4.51"_s},
            {u"不锈钢(410)"_s, u"7.70"_s}};
        for (const auto &[name, density] : expected) {
            QCOMPARE(m_conn.scalar(u"select MiDu from CalcFomula where type = 3 and CLName=:s"_s,
                                   {{u"s"_s, name}}).toString(),
                     density);
        }
    }
};

} // namespace qv::metalbook::test

QTEST_GUILESS_MAIN(qv::metalbook::test::HandbookDataTest)
#include "tst_data.moc"
