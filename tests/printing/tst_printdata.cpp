// Filling PrintData from the sheet for each print selection, the item list of the print
// content dialog and the stored selection, against a project database in a temporary folder.
#include "connection.h"
#include "createadolink.h"
#include "printdata.h"
#include "scriptedplatform.h"
#include "settingsstore.h"
#include "sheetmodel.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

struct Fixture
{
    Fixture() : platform(folder.programFolder(), folder.systemDirectory())
    {
        const QString project = folder.path(u"我的文件/p.jsg"_s);
        QFile::copy(folder.path(u"SysData.qvg"_s), project);
        if (!db::CreateAdoLink(folder.path(u"SysData.qvg"_s), connSys, platform)
            || !db::CreateAdoLink(project, connProj, platform))
            qWarning("no database in the test program folder");
    }

    // Columns 1..7 of one sheet row: Position, XMMC, JSBDS, gcl, dw, YinYong, kind.
    void row(int r, const QStringList &cells)
    {
        if (model.sheetRowCount() <= r)
            model.setSheetRowCount(r + 1);
        for (int c = 0; c < cells.size(); ++c)
            model.setCell(c + 1, r, cells[c]);
    }

    // Index|Position|gcl of every PrintData record, gcl "NULL" when empty.
    QStringList printed()
    {
        QStringList out;
        db::DataSet t(connProj);
        t.openTable(u"PrintData"_s);
        for (t.first(); !t.eof(); t.next()) {
            const QVariant g = t.value(u"gcl"_s);
            out << t.text(u"Index"_s) + u'|' + t.text(u"Position"_s) + u'|'
                       + (g.isNull() ? u"NULL"_s : QString::number(g.toDouble()));
        }
        return out;
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    db::Connection connSys;
    db::Connection connProj;
    SheetModel model;
};

// A sheet with every kind of row the selections tell apart.
void fillSheet(Fixture &f)
{
    f.row(1, {u"1层"_s, u"砌体墙"_s, u"3.6*2.4=8.64"_s, u"8.64"_s, u"m2"_s, u"QT1"_s});
    f.row(2, {{}, {}, {}, {}, u"m3"_s, u"X"_s}); // blank but for unit and reference
    f.row(3, {u"2层"_s, u"砌体墙"_s, u"1+1=2"_s, u"2"_s, u"m2"_s});
    f.row(4, {u"砌体墙汇总"_s, u"砌体墙"_s, {}, u"10.64"_s, u"m2"_s, {}, u"2"_s});
    f.row(5, {u"3层"_s, u"$$"_s, u"5"_s, u"5"_s});
    f.row(6, {u"4层"_s, u"砌体墙"_s, u"1/0"_s, u"0"_s}); // an error row
    f.row(7, {{}, {}, u"1+1=2"_s, {}});                  // no name, no quantity
    f.row(8, {u"5层"_s, u"SLAB"_s, u"3"_s, u"3"_s});
    f.row(9, {u"6层"_s, u"slab"_s, u"4"_s, u"4"_s});
    f.row(10, {u"旧汇总"_s, u"砌体墙"_s, {}, u"1"_s, {}, {}, u"3"_s}); // former summary row
    f.model.setCell(SheetCol::IsError, 6, u"1"_s);
}

} // namespace

class TestPrintData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillsTheRowsOfTheSelection_data();
    void fillsTheRowsOfTheSelection();
    void aSecondPrintLeavesOnlyItsRows();
    void itemListIsFirstAppearanceCaseInsensitive();
    void selectionIsStoredInItsStoredForm();
    void databaseErrorsLeaveTheTableAsItWas();
};

void TestPrintData::fillsTheRowsOfTheSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("all rows") << u"##"_s
                              << QStringList{u"1|1层|8.64"_s,  u"2|2层|2"_s,   u"3|砌体墙汇总|10.64"_s,
                                             u"4|3层|5"_s,     u"5|4层|0"_s,   u"6||NULL"_s,
                                             u"7|5层|3"_s,     u"8|6层|4"_s,   u"9|旧汇总|1"_s};
    // A content row named "$$" counts as well.
    QTest::newRow("summary rows") << u"$$"_s << QStringList{u"1|砌体墙汇总|10.64"_s, u"2|3层|5"_s};
    // Not the summary row of the name, but the former summary row.
    QTest::newRow("item name")
        << u"砌体墙"_s << QStringList{u"1|1层|8.64"_s, u"2|2层|2"_s, u"3|4层|0"_s, u"4|旧汇总|1"_s};
    QTest::newRow("names compared exactly") << u"SLAB"_s << QStringList{u"1|5层|3"_s};
    QTest::newRow("empty name") << QString() << QStringList{u"1||NULL"_s};
    QTest::newRow("name not on the sheet") << u"不存在"_s << QStringList{};
}

void TestPrintData::fillsTheRowsOfTheSelection()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, records);
    Fixture f;
    fillSheet(f);
    QCOMPARE(fillPrintData(f.model, f.connProj, selection), int(records.size()));
    QCOMPARE(f.printed(), records);
    if (selection == u"##"_s) {
        // Every field is copied from its column.
        db::DataSet t(f.connProj);
        t.openTable(u"PrintData"_s);
        QCOMPARE(t.text(u"XMMC"_s), u"砌体墙"_s);
        QCOMPARE(t.text(u"JSBDS"_s), u"3.6*2.4=8.64"_s);
        QCOMPARE(t.text(u"dw"_s), u"m2"_s);
        QCOMPARE(t.text(u"YinYong"_s), u"QT1"_s);
    }
}

void TestPrintData::aSecondPrintLeavesOnlyItsRows()
{
    Fixture f;
    fillSheet(f);
    fillPrintData(f.model, f.connProj, u"##"_s);
    fillPrintData(f.model, f.connProj, u"SLAB"_s);
    QCOMPARE(f.printed(), QStringList{u"1|5层|3"_s});
}

void TestPrintData::itemListIsFirstAppearanceCaseInsensitive()
{
    Fixture f;
    fillSheet(f);
    f.row(11, {u"7层"_s, u"抹灰"_s, u"1"_s, u"1"_s});
    f.row(12, {u"汇总"_s, u"只在汇总行"_s, {}, u"1"_s, {}, {}, u"2"_s});
    QCOMPARE(printItemNames(f.model), (QStringList{u"砌体墙"_s, u"$$"_s, u"SLAB"_s, u"抹灰"_s}));
}

void TestPrintData::selectionIsStoredInItsStoredForm()
{
    Fixture f;
    const struct
    {
        QString selection;
        QString stored;
    } cases[] = {{u"##"_s, u"1"_s}, {u"$$"_s, u"0"_s}, {u"基础"_s, u"基础"_s}, {QString(), QString()}};
    for (const auto &c : cases) {
        storePrintSelection(f.connSys, c.selection);
        QCOMPARE(f.connSys.scalar(u"select PrintContent from SysSets"_s).toString(), c.stored);
        QCOMPARE(loadSettings(f.connSys).PrintContent, c.selection);
    }
}

void TestPrintData::databaseErrorsLeaveTheTableAsItWas()
{
    Fixture f;
    fillSheet(f);
    fillPrintData(f.model, f.connProj, u"SLAB"_s);
    // A quantity that is no number stops the fill; the earlier records stay.
    f.row(13, {u"8层"_s, u"SLAB"_s, u"x"_s, u"abc"_s});
    QVERIFY_THROWS_EXCEPTION(db::Error, fillPrintData(f.model, f.connProj, u"SLAB"_s));
    QCOMPARE(f.printed(), QStringList{u"1|5层|3"_s});
    // A project without the table: the data layer's error.
    f.connProj.exec(u"drop table PrintData"_s);
    try {
        fillPrintData(f.model, f.connProj, u"##"_s);
        QFAIL("no error");
    } catch (const db::Error &e) {
        QVERIFY(!e.text().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestPrintData)
#include "tst_printdata.moc"
