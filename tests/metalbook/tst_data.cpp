// The handbook as it ships in SysData.qvg: the tree, the pages it promises, and the section
// weights checked against their dimensions, so that a mistyped figure does not reach a bill of
// quantities.

#include "connection.h"
#include "createadolink.h"
#include "scriptedplatform.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>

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
            u"钢管/无缝钢管"_s, u"钢管/焊接钢管"_s, u"钢筋/热轧光圆钢筋"_s, u"钢筋/热轧带肋钢筋"_s};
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
};

} // namespace qv::metalbook::test

QTEST_GUILESS_MAIN(qv::metalbook::test::HandbookDataTest)
#include "tst_data.moc"
