// Rows in and out of a project file: what is stored, how quantities and reference names come
// back, how many rows a loaded sheet gets, and the upgrade of old PrintData tables.
#include "handexpressions.h"
#include "numberformat.h"
#include "reopenaudit.h"
#include "rowstore.h"
#include "storagefixture.h"

#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

// Runs SQL on a database file directly, as another tool would.
bool execOnFile(const QString &path, const char *sql)
{
    sqlite3 *handle = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &handle) == SQLITE_OK
              && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}

bool hasSlot(const Evaluator &eval, const QString &name)
{
    for (int i = Sheet::FirstReferenceSlot; i <= Sheet::LastReferenceSlot; ++i) {
        if (eval.param(i).name == name)
            return true;
    }
    return false;
}

} // namespace

class TestRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsRowsAndDisplayedQuantities();
    void openingRecomputesOldResultsPlainly();
    void rowCountAfterLoading_data();
    void rowCountAfterLoading();
    void datesAreStampedBySaves();
    void printDataWithoutQuantityIsUpgradedOnce();
    void recalculatedRowsAreThoseThatDifferFromTheFile_data();
    void recalculatedRowsAreThoseThatDifferFromTheFile();
    void filesBeyondTheLimitsAreRefusedUntouched_data();
    void filesBeyondTheLimitsAreRefusedUntouched();
    void aRowOfLongTextsOpensWhole();
    void fieldsStoredInOtherFormsReadAsBefore();
};

// state: a new project with a named row of quantity 1.236 shown as 1.24, a row using it,
//        a faulty row, a former summary row and a row with only a unit and a name
// action: save, close, open again
// expected: rows in order; the reference slot and the dependent row use the stored 1.24;
//           the row without position, item and expression is gone with its name
void TestRows::roundTripKeepsRowsAndDisplayedQuantities()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(1, 1, u"基础"_s);
    f.type(2, 1, u"挖土方"_s);
    f.type(3, 1, u"1.236"_s);
    f.type(5, 1, u"m3"_s);
    f.type(6, 1, u"A"_s);
    QCOMPARE(f.cell(3, 1), u"1.236=1.24"_s);
    f.type(5, 2, u"个"_s); // only unit and name: not stored
    f.type(6, 2, u"B"_s);
    f.type(2, 3, u"回填"_s);
    f.type(3, 3, u"A*1000"_s);
    QCOMPARE(f.cell(4, 3), u"1240"_s);
    f.type(3, 4, u"X*2"_s); // unknown name: a faulty row
    QCOMPARE(f.cell(8, 4), u"1"_s);
    f.model.setCell(7, 5, u"3"_s);
    f.type(1, 5, u"二层"_s);
    f.sheet.toggleSummaryRow(6);
    f.type(1, 6, u"三层"_s);
    QVERIFY(f.commands->isModified());
    const QString file = f.saveNew(u"往返.jsg"_s);
    QCOMPARE(f.commands->currentProject(), file);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    QVERIFY(f.progress.captions.contains(u"文件保存中，请稍候..."_s));

    f.progress.captions.clear();
    f.reopen(file);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    QCOMPARE(f.commands->currentProject(), file);
    QVERIFY(!f.commands->isModified());
    QVERIFY(f.progress.captions.contains(u"文件打开中，请稍候..."_s));
    QCOMPARE(f.model.sheetRowCount(), 101);
    const QStringList expected[] = {
        {u"基础"_s, u"挖土方"_s, u"1.236=1.24"_s, u"1.24"_s, u"m3"_s, u"A"_s, u"0"_s, u"0"_s},
        {{}, u"回填"_s, u"A*1000=1240"_s, u"1240"_s, {}, {}, u"0"_s, u"0"_s},
        {{}, {}, u"X*2=0"_s, u"0"_s, {}, {}, u"0"_s, u"1"_s},
        // Rows without a quantity come back without one.
        {u"二层"_s, {}, {}, {}, {}, {}, u"3"_s, u"0"_s},
        {u"三层"_s, u"计算汇总"_s, {}, {}, {}, {}, u"2"_s, u"0"_s},
    };
    for (int row = 1; row <= 5; ++row) {
        QStringList actual;
        for (int c = 1; c <= 8; ++c)
            actual << f.cell(c, row);
        QCOMPARE(actual, expected[row - 1]);
    }
    QVERIFY(f.cell(3, 6).isEmpty());
    QCOMPARE(f.eval.param(2).name, u"A"_s);
    QCOMPARE(f.eval.param(2).value, 1.24);
    QVERIFY(!hasSlot(f.eval, u"B"_s));

    // Files that stored 0 for a summary row's empty quantity show it empty as well.
    f.commands->closeProject();
    QVERIFY(execOnFile(file, "update data set gcl = 0"));
    f.reopen(file);
    QCOMPARE(f.cell(4, 5), QString());
    QCOMPARE(f.cell(4, 4), u"0"_s);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
}

// A project written under the literal reading: each hand case stored with the result and
// the error flag that reading gave. Opening it shows the plain values, marks what has none
// (also rows stored as valid) and clears the mark of rows that now have a plain value.
void TestRows::openingRecomputesOldResultsPlainly()
{
    StorageFixture f;
    f.commands->newProject();
    const QList<HandExpression> &cases = handExpressions();
    f.model.setCell(SheetCol::Position, 1, u"一层"_s); // a summary row above them all
    f.model.setCell(SheetCol::Kind, 1, u"2"_s);
    for (int i = 0; i < cases.size(); ++i) {
        const HandExpression &c = cases.at(i);
        const int row = i + 2;
        f.model.setCell(SheetCol::XMMC, row, u"墙"_s);
        f.model.setCell(SheetCol::JSBDS, row, handText(c) + u'=' + QString::fromUtf16(c.stored));
        f.model.setCell(SheetCol::gcl, row, QString::fromUtf16(c.stored));
        f.model.setCell(SheetCol::IsError, row, c.storedAsError ? u"1"_s : u"0"_s);
    }
    const QString file = f.saveNew(u"旧结果.jsg"_s);
    f.reopen(file);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    double total = 0;
    for (int i = 0; i < cases.size(); ++i) {
        const HandExpression &c = cases.at(i);
        const int row = i + 2;
        const QString quantity = c.quantity ? QString::fromUtf16(c.quantity) : u"0"_s;
        QVERIFY2(f.cell(SheetCol::JSBDS, row) == handText(c) + u'=' + quantity,
                 qPrintable(f.cell(SheetCol::JSBDS, row)));
        QCOMPARE(f.cell(SheetCol::gcl, row), quantity);
        QCOMPARE(f.cell(SheetCol::IsError, row), c.quantity ? u"0"_s : u"1"_s);
        total += quantity.toDouble();
    }
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙="_s + formatQuantity(total, 2));
}

void TestRows::rowCountAfterLoading_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("rowCount");
    QTest::newRow("empty") << 0 << 101;
    QTest::newRow("69 rows") << 69 << 101;
    QTest::newRow("70 rows") << 70 << 101;
    QTest::newRow("71 rows") << 71 << 102;
    QTest::newRow("150 rows") << 150 << 181;
}

void TestRows::rowCountAfterLoading()
{
    QFETCH(int, stored);
    QFETCH(int, rowCount);
    StorageFixture f;
    f.commands->newProject();
    f.model.setSheetRowCount(stored + 50);
    for (int row = 1; row <= stored; ++row)
        f.model.setCell(2, row, QString::number(row));
    f.model.setCell(5, stored + 1, u"m"_s); // trailing row with a unit only
    writeSheetRows(f.model, f.connProj, &f.progress);
    loadRows(f.model, f.connProj, &f.progress, {});
    QCOMPARE(f.model.sheetRowCount(), rowCount);
    QCOMPARE(loadedRowCount(stored), rowCount);
    if (stored > 0)
        QCOMPARE(f.cell(2, stored), QString::number(stored));
    QVERIFY(f.cell(5, stored + 1).isEmpty());
    QCOMPARE(f.progress.last, 100);
    QVERIFY(!f.progress.isOpen());
}

void TestRows::datesAreStampedBySaves()
{
    StorageFixture f;
    f.commands->newProject();
    QVERIFY(!f.header.CreateDate.isValid());
    f.type(2, 1, u"x"_s);
    const QString file = f.saveNew(u"日期.jsg"_s);
    const QDateTime created = f.header.CreateDate;
    QVERIFY(created.isValid());
    QCOMPARE(f.header.ModifyDate, created);
    QTest::qWait(1100); // dates are stored to the second
    f.type(2, 1, u"y"_s);
    f.save();
    f.reopen(file);
    QCOMPARE(f.header.CreateDate.toSecsSinceEpoch(), created.toSecsSinceEpoch());
    QVERIFY(f.header.ModifyDate.toSecsSinceEpoch() > created.toSecsSinceEpoch());
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
}

// A project file made before the quantity column existed.
void TestRows::printDataWithoutQuantityIsUpgradedOnce()
{
    StorageFixture f;
    f.commands->newProject();
    const QString file = f.saveNew(u"旧.jsg"_s);
    f.commands->closeProject();
    QVERIFY(execOnFile(file, "ALTER TABLE PrintData DROP COLUMN gcl"));
    for (int round = 0; round < 2; ++round) {
        f.reopen(file);
        QCOMPARE(f.commands->currentProject(), file);
        QCOMPARE(f.connProj.fieldNames(u"PrintData"_s).count(u"gcl"_s), 1);
    }
    // Saved with the next save.
    f.commands->setModified(true);
    f.save();
    f.reopen(file);
    QCOMPARE(f.connProj.fieldNames(u"PrintData"_s).count(u"gcl"_s), 1);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
}

// One stored row (gcl, IsError, type) against what the sheet shows after opening (quantity
// text, error flag), at two decimals: listed or not, and why.
void TestRows::recalculatedRowsAreThoseThatDifferFromTheFile_data()
{
    QTest::addColumn<QVariant>("storedGcl");
    QTest::addColumn<bool>("storedError");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QString>("shownGcl");
    QTest::addColumn<QString>("shownError");
    QTest::addColumn<QString>("listed"); // "stored>shown reason", empty: not listed
    const QVariant none;
    QTest::newRow("same") << QVariant(6.0) << false << 0 << u"6"_s << u"0"_s << QString();
    QTest::newRow("within the display rounding")
        << QVariant(1.236) << false << 0 << u"1.236"_s << u"0"_s << QString();
    QTest::newRow("rounded the same way") << QVariant(1.24) << false << 0 << u"1.24"_s << u"0"_s
                                          << QString();
    QTest::newRow("different quantity")
        << QVariant(36.0) << false << 0 << u"18"_s << u"0"_s << u"36>18 重新计算的工程量与文件中保存的不同"_s;
    QTest::newRow("one unit of the last decimal")
        << QVariant(2.67) << false << 0 << u"2.68"_s << u"0"_s << u"2.67>2.68 重新计算的工程量与文件中保存的不同"_s;
    QTest::newRow("became an error row")
        << QVariant(5.0) << false << 0 << u"0"_s << u"1"_s << u"5>0 重新计算出错，本行成为错误行（工程量按0计）"_s;
    QTest::newRow("error row that computes now")
        << QVariant(0.0) << true << 0 << u"7"_s << u"0"_s << u"0>7 保存时为错误行，重新计算已得出数值"_s;
    QTest::newRow("error row both times") << QVariant(0.0) << true << 0 << u"0"_s << u"1"_s
                                          << QString();
    QTest::newRow("no quantity both times") << none << false << 0 << QString() << u"0"_s
                                            << QString();
    QTest::newRow("summary rows are not compared")
        << QVariant(3.0) << false << 2 << QString() << QString() << QString();
}

void TestRows::recalculatedRowsAreThoseThatDifferFromTheFile()
{
    QFETCH(QVariant, storedGcl);
    QFETCH(bool, storedError);
    QFETCH(int, storedType);
    QFETCH(QString, shownGcl);
    QFETCH(QString, shownError);
    QFETCH(QString, listed);
    StorageFixture f;
    f.commands->newProject();
    // Row 1 is stored and shown alike; row 2 is the case.
    f.connProj.exec(u"insert into data (XMMC, JSBDS, gcl, type, IsError) "
                    "values ('墙', '1=1', 1, 0, 0)"_s);
    f.connProj.exec(u"insert into data (XMMC, JSBDS, gcl, type, IsError) "
                    "values ('梁', 'x', :g, :t, :e)"_s,
                    {{u"g"_s, storedGcl}, {u"t"_s, storedType}, {u"e"_s, storedError}});
    f.model.setCell(SheetCol::XMMC, 1, u"墙"_s);
    f.model.setCell(SheetCol::gcl, 1, u"1"_s);
    f.model.setCell(SheetCol::IsError, 1, u"0"_s);
    f.model.setCell(SheetCol::XMMC, 2, u"梁"_s);
    f.model.setCell(SheetCol::Kind, 2, storedType == 2 ? u"2"_s : QString());
    f.model.setCell(SheetCol::gcl, 2, shownGcl);
    f.model.setCell(SheetCol::IsError, 2, shownError);
    const QList<RecalculatedRow> rows = findRecalculatedRows(f.connProj, f.model, 2);
    QStringList found;
    for (const RecalculatedRow &r : rows)
        found << u"%1 %2 %3>%4 %5"_s.arg(r.row).arg(r.item, r.stored(), r.recomputed, r.reasonText());
    QCOMPARE(found, listed.isEmpty() ? QStringList() : QStringList{u"2 梁 "_s + listed});
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
}

QTEST_MAIN(TestRows)
#include "tst_rows.moc"

namespace {
// Four rows, of which the third holds an expression of `longText` characters.
QString saveFourRows(StorageFixture &f, int longText)
{
    f.commands->newProject();
    for (int row = 1; row <= 4; ++row) {
        f.model.setCell(SheetCol::XMMC, row, u"墙%1"_s.arg(row));
        f.model.setCell(SheetCol::JSBDS, row, u"1+%1"_s.arg(row));
    }
    QString sum = u"1"_s;
    sum.reserve(longText);
    while (sum.size() + 2 <= longText)
        sum += u"+1"_s;
    f.model.setCell(SheetCol::JSBDS, 3, sum);
    return f.saveNew(u"大文件.jsg"_s);
}
} // namespace

void TestRows::filesBeyondTheLimitsAreRefusedUntouched_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("textChars");
    QTest::addColumn<QString>("why");
    QTest::newRow("one row too many")
        << qint64(3) << qint64(1000000) << u"文件有4行计算记录，超过了能够打开的3行。文件没有改动。"_s;
    QTest::newRow("long texts at row 3")
        << qint64(10) << qint64(50000) << u"文件到第3行为止的文字超过了能够打开的50000个字符。文件没有改动。"_s;
}

// state: a saved project of four rows, the third with a 100,000-character expression
// action: open it again with limits below what it holds
// expected: the reason in the box under the fixed message, no project open, the sheet empty,
//           the file byte for byte as it was; the same file opens within the limits
void TestRows::filesBeyondTheLimitsAreRefusedUntouched()
{
    QFETCH(qint64, rows);
    QFETCH(qint64, textChars);
    QFETCH(QString, why);
    StorageFixture f;
    const QString file = saveFourRows(f, 100000);
    f.commands->closeProject();
    const QByteArray before = fileBytes(file);
    f.commands->setLoadLimits({rows, textChars});
    f.platform.expectOpenFile(file);
    f.platform.expectBox(u"工程无法打开！\n"_s + why);
    f.commands->openProject();
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    QVERIFY(!f.commands->hasProject());
    QVERIFY(f.cell(SheetCol::XMMC, 1).isEmpty());
    QCOMPARE(fileBytes(file), before);

    f.commands->setLoadLimits({});
    f.platform.expectOpenFile(file);
    f.commands->openProject();
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    QCOMPARE(f.cell(SheetCol::XMMC, 4), u"墙4"_s);
}

// state: a saved project whose third row holds a 100,000-character expression
// action: open it, save it, open it again
// expected: the expression comes back whole, evaluated, in both
void TestRows::aRowOfLongTextsOpensWhole()
{
    StorageFixture f;
    const QString file = saveFourRows(f, 100000);
    f.reopen(file);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"50000"_s);
    QVERIFY(f.cell(SheetCol::JSBDS, 3).startsWith(u"1+1+1"_s));
    QCOMPARE(f.cell(SheetCol::JSBDS, 3).size(), 100000 - 1 + u"=50000"_s.size());
    f.model.setCell(SheetCol::Position, 1, u"改"_s);
    f.commands->setModified(true);
    f.save();
    f.reopen(file);
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    QCOMPARE(f.cell(SheetCol::Position, 1), u"改"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"50000"_s);
}

// Records written by other programs may hold a field in another form than its declared type:
// a name as bytes, a word where a number belongs, a flag as a word. They read as the texts,
// numbers and flags they always gave.
void TestRows::fieldsStoredInOtherFormsReadAsBefore()
{
    StorageFixture f;
    f.commands->newProject();
    f.model.setCell(SheetCol::XMMC, 1, u"墙"_s);
    f.model.setCell(SheetCol::XMMC, 2, u"梁"_s);
    writeSheetRows(f.model, f.connProj, &f.progress);
    f.connProj.exec(u"update data set Position = X'E4B880E5B182', gcl = '约3', type = 'x', "
                    "IsError = 'True' where XMMC = '墙'"_s);
    f.connProj.exec(u"update data set Position = 12, gcl = 7, type = 2, IsError = 'no', "
                    "dw = 2.5 where XMMC = '梁'"_s);
    QCOMPARE(f.connProj.scalar(u"select typeof(Position) || typeof(gcl) || typeof(type) || "
                               "typeof(IsError) from data where XMMC = '墙'"_s).toString(),
             u"blobtexttexttext"_s);
    loadRows(f.model, f.connProj, &f.progress, {});
    const QStringList first{u"一层"_s, u"墙"_s, {}, u"0"_s, {}, {}, u"0"_s, u"1"_s};
    const QStringList second{u"12"_s, u"梁"_s, {}, u"7"_s, u"2.5"_s, {}, u"2"_s, u"0"_s};
    for (int c = SheetCol::Position; c < SheetCol::Count; ++c) {
        QCOMPARE(f.cell(c, 1), first.at(c - 1));
        QCOMPARE(f.cell(c, 2), second.at(c - 1));
    }
    QVERIFY(f.model.isErrorRow(1));
    QVERIFY(f.model.isSummaryRow(2));
}
