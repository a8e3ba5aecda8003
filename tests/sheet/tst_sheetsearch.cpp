// Find and replace on the sheet model, without a window.

#include "sheetfixture.h"
#include "sheetsearch.h"

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {
const QString kAskUpdate = u"引用变量的值已改变，是否更新所有记录？这需要一些时间。"_s;
const QString kExists = u"该引用已经存在，请重新录入引用名称"_s;

using Cells = QList<QPair<int, int>>; // (column, row)

Cells cellsOf(const std::vector<SheetCell> &cells)
{
    Cells out;
    for (const SheetCell &c : cells)
        out.append({c.col, c.row});
    return out;
}

// Row 1 a summary titled 「砖墙部分」, then content rows:
//   2  ①轴  砖墙    3.6*2.4[砖墙外侧]  m2
//   3  ②轴  砌体墙  3.6*3             m2   A
//   4  砖墙  抹灰    A*2               m2
void fillSample(SheetFixture &f)
{
    f.sheet.toggleSummaryRow(1);
    f.sheet.commitEdit(SheetCol::Position, 1, u"砖墙部分"_s);
    f.sheet.commitEdit(SheetCol::Position, 2, u"①轴"_s);
    f.row(2, u"砖墙"_s, u"3.6*2.4[砖墙外侧]"_s, u"m2"_s);
    f.sheet.commitEdit(SheetCol::Position, 3, u"②轴"_s);
    f.row(3, u"砌体墙"_s, u"3.6*3"_s, u"m2"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 3, u"A"_s);
    f.sheet.commitEdit(SheetCol::Position, 4, u"砖墙"_s);
    f.row(4, u"抹灰"_s, u"A*2"_s, u"m2"_s);
}
} // namespace

class SheetSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchingCells_data();
    void matchingCells();
    void findVisitsRowByRowAndWraps();
    void emptyTextFindsAndReplacesNothing();
    void replaceAllReevaluatesAndIsOneUndoStep();
    void replaceThatBreaksAnExpressionMakesAnErrorRow();
    void replaceOfItemNamesAndUnitsUpdatesTheSummary();
    void referenceQuestionIsAskedOnceForAReplaceAll();
    void replaceInReferenceNamesFollowsTypedNames();
    void singleCellReplaceIsATypedEdit();
};

void SheetSearchTest::matchingCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeCell");
    QTest::addColumn<Cells>("expected");

    const int all = 0;
    QTest::newRow("all columns, summary title and lines too")
        << u"砖墙"_s << all << false << false
        << Cells{{1, 1}, {3, 1}, {2, 2}, {3, 2}, {1, 4}};
    QTest::newRow("position") << u"砖墙"_s << int(SheetCol::Position) << false << false
                              << Cells{{1, 1}, {1, 4}};
    QTest::newRow("item") << u"砖墙"_s << int(SheetCol::XMMC) << false << false
                          << Cells{{2, 2}};
    // The note counts, the result after "=" does not (row 2 shows 「=8.64」).
    QTest::newRow("expression: note") << u"外侧"_s << int(SheetCol::JSBDS) << false << false
                                      << Cells{{3, 2}};
    QTest::newRow("expression: not the result") << u"8.64"_s << int(SheetCol::JSBDS) << false
                                                << false << Cells{};
    QTest::newRow("quantity column is never searched") << u"10.8"_s << all << false << false
                                                       << Cells{};
    QTest::newRow("unit, any case") << u"M2"_s << int(SheetCol::dw) << false << false
                                    << Cells{{5, 1}, {5, 2}, {5, 3}, {5, 4}};
    QTest::newRow("unit, match case") << u"M2"_s << int(SheetCol::dw) << true << false << Cells{};
    QTest::newRow("reference") << u"a"_s << int(SheetCol::YinYong) << false << false
                               << Cells{{6, 3}};
    QTest::newRow("whole cell") << u"3.6*3"_s << all << false << true << Cells{{3, 3}};
    QTest::newRow("whole cell, a part is no match") << u"3.6"_s << all << false << true << Cells{};
}

void SheetSearchTest::matchingCells()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeCell);
    QFETCH(Cells, expected);
    SheetFixture f;
    fillSample(f);
    SheetSearch search(f.sheet);
    search.setOptions({text, column, matchCase, wholeCell});
    QCOMPARE(cellsOf(search.matchingCells()), expected);
    QCOMPARE(search.countMatches(), int(expected.size()));
}

void SheetSearchTest::findVisitsRowByRowAndWraps()
{
    SheetFixture f;
    fillSample(f);
    SheetSearch search(f.sheet);
    search.setOptions({u"砖墙"_s, 0, false, false});
    // From each cell, the next match forward and backward and whether the search wrapped.
    struct Case
    {
        SheetCell from;
        bool forward;
        SheetCell expected;
        bool wrapped;
    };
    const Case cases[] = {
        {{1, 1}, true, {3, 1}, false},
        {{3, 1}, true, {2, 2}, false},
        {{2, 2}, true, {3, 2}, false},
        {{3, 2}, true, {1, 4}, false},
        {{1, 4}, true, {1, 1}, true},
        {{1, 1}, false, {1, 4}, true},
        {{1, 4}, false, {3, 2}, false},
        // From the quantity column (not searched) of row 2: the unit and 引用 come next.
        {{4, 2}, true, {1, 4}, false},
        {{4, 2}, false, {3, 2}, false},
        // No current cell: the first match.
        {{0, 0}, true, {1, 1}, false},
    };
    for (const Case &c : cases) {
        bool wrapped = false;
        const SheetCell found = search.find(c.from, c.forward, &wrapped);
        const QByteArray where = QByteArray::number(c.from.col) + ',' + QByteArray::number(c.from.row)
                                 + (c.forward ? " forward" : " backward");
        QVERIFY2(found == c.expected, where.constData());
        QVERIFY2(wrapped == c.wrapped, where.constData());
    }
    // The only match, found again from itself: a wrap.
    search.setOptions({u"②"_s, 0, false, false});
    bool wrapped = false;
    QCOMPARE(search.find({1, 3}, true, &wrapped), (SheetCell{1, 3}));
    QVERIFY(wrapped);
    search.setOptions({u"不存在"_s, 0, false, false});
    QVERIFY(!search.find({1, 1}, true).isValid());
}

void SheetSearchTest::emptyTextFindsAndReplacesNothing()
{
    SheetFixture f;
    fillSample(f);
    SheetSearch search(f.sheet);
    search.setOptions({QString(), 0, false, false});
    QCOMPARE(search.countMatches(), 0);
    QVERIFY(!search.find({1, 1}, true).isValid());
    const int steps = f.model.undoStack()->count();
    QCOMPARE(search.replaceAll(u"x"_s).cells, 0);
    QCOMPARE(f.model.undoStack()->count(), steps);
}

void SheetSearchTest::replaceAllReevaluatesAndIsOneUndoStep()
{
    SheetFixture f;
    fillSample(f);
    f.prompts.expectQuestion(kAskUpdate, false); // A keeps its value: row 4 stays
    const QString summaryBefore = f.cell(SheetCol::JSBDS, 1);
    QCOMPARE(summaryBefore, u"砖墙=8.64\r\n砌体墙=10.8\r\n抹灰=21.6"_s);
    const int steps = f.model.undoStack()->count();

    SheetSearch search(f.sheet);
    search.setOptions({u"3.6"_s, int(SheetCol::JSBDS), false, false});
    const SheetSearch::ReplaceCount count = search.replaceAll(u"3.9"_s);
    QCOMPARE(count.cells, 2);
    QCOMPARE(count.errorRows, 0);
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"3.9*2.4[砖墙外侧]=9.36"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"9.36"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"3.9*3=11.7"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"砖墙=9.36\r\n砌体墙=11.7\r\n抹灰=21.6"_s);
    QVERIFY(f.progress.log.isEmpty()); // a few cells: no progress window

    QCOMPARE(f.model.undoStack()->count(), steps + 1);
    f.model.undoStack()->undo();
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"3.6*2.4[砖墙外侧]=8.64"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"3.6*3=10.8"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), summaryBefore);
}

void SheetSearchTest::replaceThatBreaksAnExpressionMakesAnErrorRow()
{
    SheetFixture f;
    fillSample(f);
    SheetSearch search(f.sheet);
    search.setOptions({u"2.4"_s, 0, false, false});
    const SheetSearch::ReplaceCount count = search.replaceAll(u"(2.4"_s);
    QCOMPARE(count.cells, 1);
    QCOMPARE(count.errorRows, 1);
    QVERIFY(f.model.isErrorRow(2));
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"0"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"砖墙=0\r\n砌体墙=10.8\r\n抹灰=21.6"_s);
}

void SheetSearchTest::replaceOfItemNamesAndUnitsUpdatesTheSummary()
{
    SheetFixture f;
    fillSample(f);
    SheetSearch search(f.sheet);
    // The summary row's title and its line 「砖墙=…」 match but are left alone; the
    // position 「砖墙」 of row 4 and the item of row 2 change.
    search.setOptions({u"砖墙"_s, 0, false, false});
    QCOMPARE(search.replaceAll(u"砌体墙"_s).cells, 3);
    QCOMPARE(f.cell(SheetCol::Position, 1), u"砖墙部分"_s);
    QCOMPARE(f.cell(SheetCol::XMMC, 2), u"砌体墙"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"3.6*2.4[砌体墙外侧]=8.64"_s);
    QCOMPARE(f.cell(SheetCol::Position, 4), u"砌体墙"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"砌体墙=19.44\r\n抹灰=21.6"_s);

    // A unit replaced on one row reaches the rows of the same item and the summary.
    search.setOptions({u"m2"_s, int(SheetCol::dw), false, true});
    QVERIFY(search.replaceCell(SheetCol::dw, 2, u"m3"_s));
    QCOMPARE(f.cell(SheetCol::dw, 3), u"m3"_s);
    QCOMPARE(f.cell(SheetCol::dw, 1), u"m3\r\nm2"_s);
    // A summary row's cell is never replaced in.
    search.setOptions({u"砖墙部分"_s, 0, false, true});
    QVERIFY(!search.replaceCell(SheetCol::Position, 1, u"x"_s));
    QCOMPARE(search.replaceAll(u"x"_s).cells, 0);
}

void SheetSearchTest::referenceQuestionIsAskedOnceForAReplaceAll()
{
    SheetFixture f;
    fillSample(f);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"B"_s);
    // Rows 2 and 3 are named and both change: one question, and on Yes both references take
    // their new values, which row 4 (A*2) uses.
    f.prompts.expectQuestion(kAskUpdate, true);
    SheetSearch search(f.sheet);
    search.setOptions({u"3.6"_s, int(SheetCol::JSBDS), false, false});
    QCOMPARE(search.replaceAll(u"4"_s).cells, 2);
    QVERIFY(f.prompts.script.isEmpty());
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.cell(SheetCol::JSBDS, 4), u"A*2=24"_s);
    // The sheet's own prompts are back: the next edit of a named row asks again.
    f.prompts.expectQuestion(kAskUpdate, false);
    f.sheet.commitEdit(SheetCol::JSBDS, 3, u"5"_s);
    QVERIFY(f.prompts.script.isEmpty());
    // One undo takes the replace back, reference values included.
    f.model.undoStack()->undo();
    f.model.undoStack()->undo();
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"3.6*3=10.8"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 4, u"A*1"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 4), u"10.8"_s);
}

void SheetSearchTest::replaceInReferenceNamesFollowsTypedNames()
{
    SheetFixture f;
    fillSample(f);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"A2"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 4, u"A4"_s);
    // 「A」 becomes 「C」, registered as a typed name would be; 「C2」 and 「C4」 exist
    // already and are refused with one notice for both.
    f.sheet.commitEdit(SheetCol::YinYong, 5, u"C4"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 6, u"C2"_s);
    f.prompts.expectInfo(kExists);
    SheetSearch search(f.sheet);
    search.setOptions({u"A"_s, int(SheetCol::YinYong), true, false});
    QCOMPARE(search.replaceAll(u"C"_s).cells, 3);
    QVERIFY(f.prompts.script.isEmpty());
    QCOMPARE(f.cell(SheetCol::YinYong, 4), u"A4"_s); // refused: the cell keeps its name
    QCOMPARE(f.cell(SheetCol::YinYong, 2), u"A2"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 7, u"C*1"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 7), u"10.8"_s);
}

void SheetSearchTest::singleCellReplaceIsATypedEdit()
{
    SheetFixture f;
    fillSample(f);
    SheetSearch search(f.sheet);
    search.setOptions({u"*3"_s, 0, false, false});
    // Row 3 is named A: the same question as a typed edit.
    f.prompts.expectQuestion(kAskUpdate, true);
    const int steps = f.model.undoStack()->count();
    QVERIFY(search.replaceCell(SheetCol::JSBDS, 3, u"*2"_s));
    QCOMPARE(f.model.undoStack()->count(), steps + 1);
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"3.6*2=7.2"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 4), u"A*2=14.4"_s);
    // A cell that does not match is left alone.
    QVERIFY(!search.replaceCell(SheetCol::JSBDS, 2, u"*2"_s));
}

QTEST_MAIN(SheetSearchTest)
#include "tst_sheetsearch.moc"
