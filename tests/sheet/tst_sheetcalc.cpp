// Recalculation, references, error rows and summaries on the sheet model, without a window.

#include "sheetfixture.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {
const QString kAskUpdate = u"引用变量的值已改变，是否更新所有记录？这需要一些时间。"_s;
const QString kExists = u"该引用已经存在，请重新录入引用名称"_s;
const QString kRows = u"数据处理中，请稍候..."_s;
const QString kSummaries = u"汇总行数据处理中，请稍候..."_s;
} // namespace

class SheetCalcTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expressionEdit_data();
    void expressionEdit();
    void failedRowsAreExplained();
    void clearingExpressionKeepsQuantityAndClearsError();
    void errorRowColourFollowsTheLastEdit();
    void cellCanEdit();
    void referenceNames_data();
    void referenceNames();
    void duplicateReferenceIsRejectedWhateverTheCase();
    void slotOneTakesTheLastName();
    void changedReferenceUpdatesMentioningRowsOnYes();
    void referencesFollowEveryChange_data();
    void referencesFollowEveryChange();
    void chainedNamesAreOneUndoStep();
    void changedReferenceOnNoChangesNothing();
    void failedRowOffersQuantityZeroToItsReference();
    void rowUsingItsOwnReferenceIsAnErrorRow();
    void recalcAllMarksFailuresClearsMendedRowsAndFollowsDecimals();
    void unknownNameDuringWholeSheetPassesIsMarked();
    void recalcAllProgressProtocol();
    void recalcAllOnEmptySheetGoesStraightTo100();
    void summaryTotalsItemsInFirstAppearanceOrder();
    void summaryIgnoresRowsWithoutNameOrQuantity();
    void summaryRepaintOnlyWithoutProgressWindow();
    void unitEditPropagatesWithinSection();
    void unitTypedAfterTheExpressionReachesTheSummary();
    void itemEditRecomputesGoverningSummary();
    void deferredEditsGiveTheSameSheet();
    void addSummaryInsertsRowAndSplitsSection();
    void addSummaryOnFormerSummaryReusesRow();
    void cancelSummaryIsOneUndoStep();
    void summaryNodesAndTreeLookup();
    void undoRestoresAWholeEdit();
    void undoHistoryKeepsFiftySteps();
    void referenceSlotsFollowUndoAndRedo();
};

void SheetCalcTest::expressionEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("error");

    // The cell keeps the text as typed after the full-width conversion; the evaluator reads
    // ＊ ． × ÷ as the operators and the point they stand for.
    QTest::newRow("full width") << u"（３＋２）＊２"_s << u"(3+2)＊2=10"_s << u"10"_s << u"0"_s;
    QTest::newRow("old result dropped") << u"2*4=6"_s << u"2*4=8"_s << u"8"_s << u"0"_s;
    QTest::newRow("nothing before =") << u"=5"_s << u"=0"_s << u"0"_s << u"0"_s;
    QTest::newRow("annotation") << u"3.6*2.4-1.8[门窗洞]"_s << u"3.6*2.4-1.8[门窗洞]=6.84"_s
                                << u"6.84"_s << u"0"_s;
    QTest::newRow("halves away from zero") << u"1.125"_s << u"1.125=1.13"_s << u"1.13"_s << u"0"_s;
    // halves of the decimal typed, though their binary values lie just below
    QTest::newRow("2.675") << u"2.675"_s << u"2.675=2.68"_s << u"2.68"_s << u"0"_s;
    QTest::newRow("1.005") << u"1.005"_s << u"1.005=1.01"_s << u"1.01"_s << u"0"_s;
    QTest::newRow("0.5*0.5*3.3") << u"0.5*0.5*3.3"_s << u"0.5*0.5*3.3=0.83"_s << u"0.83"_s
                                 << u"0"_s;
    QTest::newRow("unknown name") << u"B*2"_s << u"B*2=0"_s << u"0"_s << u"1"_s;
    QTest::newRow("unknown name, no partial value") << u"B+5"_s << u"B+5=0"_s << u"0"_s << u"1"_s;
    QTest::newRow("division by zero") << u"12/(1-1)"_s << u"12/(1-1)=0"_s << u"0"_s << u"1"_s;
    QTest::newRow("full-width points") << u"３．６×２．４"_s << u"3．6×2．4=8.64"_s << u"8.64"_s
                                       << u"0"_s;
    QTest::newRow("Chinese text between digits") << u"2*3米4"_s << u"2*3米4=0"_s << u"0"_s
                                                 << u"1"_s;
    QTest::newRow("blank between digits") << u"2 3"_s << u"2 3=0"_s << u"0"_s << u"1"_s;
    QTest::newRow("Chinese text after a number") << u"3.5*2米"_s << u"3.5*2米=7"_s << u"7"_s
                                                 << u"0"_s;
}

void SheetCalcTest::expressionEdit()
{
    QFETCH(QString, typed);
    QFETCH(QString, expression);
    QFETCH(QString, quantity);
    QFETCH(QString, error);
    SheetFixture f;
    QSignalSpy modified(&f.sheet, &Sheet::modified);
    f.sheet.commitEdit(SheetCol::JSBDS, 3, typed);
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), expression);
    QCOMPARE(f.cell(SheetCol::gcl, 3), quantity);
    QCOMPARE(f.cell(SheetCol::IsError, 3), error);
    QCOMPARE(modified.count(), 1);
}

void SheetCalcTest::failedRowsAreExplained()
{
    SheetFixture f;
    QSignalSpy notice(&f.sheet, &Sheet::notice);
    f.sheet.commitEdit(SheetCol::JSBDS, 4, u"3，5+1"_s);
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.first().first().toString(),
             u"第4行：第2个字符处的逗号不是运算符，两个数之间缺少运算符，本行按计算错误处理。"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 4, u"3.6*2.4"_s);
    QCOMPARE(notice.count(), 1);
    QCOMPARE(f.cell(SheetCol::IsError, 4), u"0"_s);
}

void SheetCalcTest::clearingExpressionKeepsQuantityAndClearsError()
{
    SheetFixture f;
    f.sheet.commitEdit(SheetCol::JSBDS, 1, u"B*2"_s);
    f.model.setCell(SheetCol::gcl, 1, u"7"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 1, QString());
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), QString());
    QCOMPARE(f.cell(SheetCol::gcl, 1), u"7"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 1), u"0"_s);
}

void SheetCalcTest::errorRowColourFollowsTheLastEdit()
{
    SheetFixture f;
    const auto colours = f.model.rowColours();
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"B*2"_s);
    for (int c = SheetCol::RowNo; c <= SheetCol::YinYong; ++c)
        QCOMPARE(f.model.displayColour(c, 2), colours.error);
    QCOMPARE(f.model.displayColour(SheetCol::JSBDS, 1), colours.summary);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"2*2"_s);
    QCOMPARE(f.model.displayColour(SheetCol::Position, 2), colours.content);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"0"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=4"_s);
    // Failing again takes the row's old quantity out of the summary: it shows 0 now.
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"２ ２"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"0"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=0"_s);

    // New colours in the settings reach edited rows at once, also through undo: row 3 was
    // corrected, row 2 is in error again.
    f.row(3, u"墙"_s, u"C*2"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 3, u"3"_s);
    SheetModel::RowColours changed;
    changed.content = QColor(0xe1, 0xff, 0xff);
    changed.error = QColor(0xff, 0xc0, 0xc0);
    changed.summary = QColor(0x20, 0x40, 0x60);
    f.model.setRowColours(changed);
    for (int c = SheetCol::RowNo; c <= SheetCol::YinYong; ++c) {
        QCOMPARE(f.model.displayColour(c, 2), changed.error);
        QCOMPARE(f.model.displayColour(c, 3), changed.content);
    }
    f.model.undoStack()->undo(); // row 3 in error again
    QCOMPARE(f.model.displayColour(SheetCol::Position, 3), changed.error);
    f.model.undoStack()->redo();
    QCOMPARE(f.model.displayColour(SheetCol::Position, 3), changed.content);
}

void SheetCalcTest::cellCanEdit()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(2);
    QVERIFY(!f.sheet.canEditCurrentCell(SheetCol::gcl, 3));
    QVERIFY(f.sheet.canEditCurrentCell(SheetCol::JSBDS, 3));
    QVERIFY(f.sheet.canEditCurrentCell(SheetCol::Position, 2));
    for (int c = SheetCol::XMMC; c <= SheetCol::YinYong; ++c)
        QVERIFY(!f.sheet.canEditCurrentCell(c, 2));
    const QModelIndex summaryExpr = f.model.indexOf(SheetCol::JSBDS, 2);
    QVERIFY(!(f.model.flags(summaryExpr) & Qt::ItemIsEditable));
}

void SheetCalcTest::referenceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("registered");
    QTest::newRow("letters") << u"A"_s << true;
    QTest::newRow("letters and digits") << u"A1"_s << true;
    QTest::newRow("integer") << u"12"_s << false;
    QTest::newRow("negative integer") << u"-3"_s << false;
    QTest::newRow("zero") << u"0"_s << false;
    QTest::newRow("chinese") << u"墙长"_s << true;
}

void SheetCalcTest::referenceNames()
{
    QFETCH(QString, name);
    QFETCH(bool, registered);
    SheetFixture f;
    f.sheet.commitEdit(SheetCol::JSBDS, 1, u"12.5"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 1, name);
    QCOMPARE(f.eval.param(2).name, registered ? name : QString());
    if (registered)
        QCOMPARE(f.eval.param(2).value, 12.5);
    QCOMPARE(f.cell(SheetCol::YinYong, 1), name);
}

void SheetCalcTest::duplicateReferenceIsRejectedWhateverTheCase()
{
    SheetFixture f;
    f.sheet.commitEdit(SheetCol::JSBDS, 1, u"12.5"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 1, u"A"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"4"_s);
    f.prompts.expectInfo(kExists);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"A"_s);
    QCOMPARE(f.cell(SheetCol::YinYong, 2), QString()); // the cell gets back what it held
    QCOMPARE(f.eval.param(3).name, QString());

    // Expressions cannot tell "a" from "A": another case is the same name.
    f.sheet.commitEdit(SheetCol::YinYong, 3, u"B"_s);
    f.prompts.expectInfo(kExists);
    f.sheet.commitEdit(SheetCol::YinYong, 3, u"a"_s);
    QCOMPARE(f.cell(SheetCol::YinYong, 3), u"B"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 4, u"a*2"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 4), u"25"_s);
    QVERIFY(f.prompts.script.isEmpty());
}

void SheetCalcTest::slotOneTakesTheLastName()
{
    SheetFixture f;
    f.model.setSheetRowCount(400);
    for (int i = Sheet::FirstReferenceSlot; i <= Sheet::LastReferenceSlot; ++i) {
        f.model.setCell(SheetCol::YinYong, i, u"N%1"_s.arg(i));
        f.eval.setParam(i, u"N%1"_s.arg(i), i);
    }
    f.model.setCell(SheetCol::gcl, 305, u"3"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 305, u"Z"_s);
    QCOMPARE(f.eval.param(1).name, u"Z"_s);
    QCOMPARE(f.eval.param(1).value, 3.0);
    // Every slot in use: the name stays unknown to expressions.
    f.sheet.commitEdit(SheetCol::YinYong, 306, u"Y"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 307, u"Y"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 307), u"1"_s);
}

void SheetCalcTest::changedReferenceUpdatesMentioningRowsOnYes()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"2"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"A"_s);
    f.row(3, u"墙"_s, u"A*2"_s);
    f.row(4, u"梁"_s, u"1"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 4, u"AB"_s);
    f.row(5, u"梁"_s, u"AB+1"_s); // another name that starts with "A": left alone
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"4"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=6\r\n梁=3"_s);
    f.model.setCell(SheetCol::gcl, 5, u"98"_s); // shows whether the row was recomputed

    f.prompts.expectQuestion(kAskUpdate, true);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"5"_s);
    QVERIFY(f.prompts.script.isEmpty());
    QCOMPARE(f.eval.param(2).value, 5.0);
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"A*2=10"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"10"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 5), u"98"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=15\r\n梁=99"_s);
    // A named row that nobody uses, or the same value again: no question.
    f.sheet.commitEdit(SheetCol::JSBDS, 5, u"AB+2"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"2+3"_s);
    QVERIFY(f.progress.log.isEmpty());
}

// Each case types rows top to bottom (expression, then name), then applies changes; the
// quantities and error marks after it are compared. "E" marks an error row.
void SheetCalcTest::referencesFollowEveryChange_data()
{
    QTest::addColumn<QStringList>("rows");    // "expression|name"
    QTest::addColumn<QStringList>("changes"); // "row:col:text", col e(xpression) or n(ame),
                                              // "undo", "redo", "delete:row", "again:row"
    QTest::addColumn<QStringList>("expected"); // quantity per row, "E" for an error row
    QTest::addColumn<QString>("reason");       // of the first expected error row

    QTest::newRow("chain of names")
        << QStringList{u"2|AA"_s, u"AA+1|BB"_s, u"BB+1|CC"_s, u"CC*10|"_s}
        << QStringList{u"1:e:10"_s} << QStringList{u"10"_s, u"11"_s, u"12"_s, u"120"_s}
        << QString();
    QTest::newRow("chain undone and redone")
        << QStringList{u"2|AA"_s, u"AA+1|BB"_s, u"BB+1|CC"_s, u"CC*10|"_s}
        << QStringList{u"1:e:10"_s, u"undo"_s} << QStringList{u"2"_s, u"3"_s, u"4"_s, u"40"_s}
        << QString();
    QTest::newRow("redo")
        << QStringList{u"2|AA"_s, u"AA+1|BB"_s, u"BB+1|CC"_s, u"CC*10|"_s}
        << QStringList{u"1:e:10"_s, u"undo"_s, u"redo"_s}
        << QStringList{u"10"_s, u"11"_s, u"12"_s, u"120"_s} << QString();
    QTest::newRow("name used above its row")
        << QStringList{u"X*2|"_s, u"3|X"_s} << QStringList{u"2:e:4"_s}
        << QStringList{u"8"_s, u"4"_s} << QString();
    QTest::newRow("two-row cycle")
        << QStringList{u"2|A"_s, u"A+1|B"_s} << QStringList{u"1:e:B+1"_s}
        << QStringList{u"E"_s, u"E"_s} << u"引用循环：A → B → A"_s;
    QTest::newRow("cycle named by each row")
        << QStringList{u"2|A"_s, u"A+1|B"_s} << QStringList{u"1:e:B+1"_s, u"again:2"_s}
        << QStringList{u"E"_s, u"E"_s} << u"引用循环：A → B → A"_s;
    QTest::newRow("three-row cycle")
        << QStringList{u"2|E1"_s, u"E1+1|F"_s, u"F+1|G"_s, u"G*2|"_s}
        << QStringList{u"1:e:G+1"_s}
        << QStringList{u"E"_s, u"E"_s, u"E"_s, u"E"_s} << u"引用循环：E1 → G → F → E1"_s;
    QTest::newRow("cycle broken")
        << QStringList{u"2|A"_s, u"A+1|B"_s} << QStringList{u"1:e:B+1"_s, u"1:e:5"_s}
        << QStringList{u"5"_s, u"6"_s} << QString();
    QTest::newRow("cycle broken on the other row")
        << QStringList{u"2|A"_s, u"A+1|B"_s} << QStringList{u"1:e:B+1"_s, u"2:e:7"_s}
        << QStringList{u"8"_s, u"7"_s} << QString();
    QTest::newRow("cycle undone")
        << QStringList{u"2|A"_s, u"A+1|B"_s} << QStringList{u"1:e:B+1"_s, u"undo"_s}
        << QStringList{u"2"_s, u"3"_s} << QString();
    QTest::newRow("cycle made by naming")
        << QStringList{u"B+1|"_s, u"A+1|B"_s} << QStringList{u"1:n:A"_s}
        << QStringList{u"E"_s, u"E"_s} << u"引用循环：A → B → A"_s;
    QTest::newRow("row using an error row")
        << QStringList{u"12/0|KL"_s, u"KL*2|"_s} << QStringList{}
        << QStringList{u"E"_s, u"E"_s} << u"第3个字符处除数为零"_s;
    QTest::newRow("its reason")
        << QStringList{u"12/0|KL"_s, u"KL*2|"_s} << QStringList{u"again:1"_s, u"again:2"_s}
        << QStringList{u"E"_s, u"E"_s} << u"第3个字符处除数为零"_s;
    QTest::newRow("error row mended")
        << QStringList{u"12/0|KL"_s, u"KL*2|"_s, u"KL+1|M"_s, u"M*3|"_s}
        << QStringList{u"1:e:12/4"_s} << QStringList{u"3"_s, u"6"_s, u"4"_s, u"12"_s}
        << QString();
    QTest::newRow("row becomes an error row")
        << QStringList{u"4|KL"_s, u"KL*2|"_s, u"KL+1|M"_s, u"M*3|"_s}
        << QStringList{u"1:e:4/0"_s}
        << QStringList{u"E"_s, u"E"_s, u"E"_s, u"E"_s} << u"第2个字符处除数为零"_s;
    QTest::newRow("name defined later")
        << QStringList{u"KL*2|"_s, u"5|"_s} << QStringList{u"2:n:KL"_s}
        << QStringList{u"10"_s, u"5"_s} << QString();
    QTest::newRow("F2 and Enter read the row again")
        << QStringList{u"KL*2|"_s, u"5|"_s}
        << QStringList{u"2:n:KL"_s, u"again:1"_s} << QStringList{u"10"_s, u"5"_s} << QString();
    QTest::newRow("name removed")
        << QStringList{u"5|KL"_s, u"KL*2|"_s} << QStringList{u"1:n:"_s}
        << QStringList{u"5"_s, u"E"_s} << QString();
    QTest::newRow("name renamed")
        << QStringList{u"5|KL"_s, u"KL*2|"_s, u"KM+1|"_s} << QStringList{u"1:n:KM"_s}
        << QStringList{u"5"_s, u"E"_s, u"6"_s} << QString();
    QTest::newRow("named row deleted")
        << QStringList{u"5|KL"_s, u"KL*2|"_s} << QStringList{u"delete:1"_s}
        << QStringList{u"E"_s} << u"第1个字符处的名称“KL”没有定义"_s;
    QTest::newRow("named row deleted and undone")
        << QStringList{u"5|KL"_s, u"KL*2|"_s} << QStringList{u"delete:1"_s, u"undo"_s}
        << QStringList{u"5"_s, u"10"_s} << QString();
    QTest::newRow("EOF is a name like any other")
        << QStringList{u"EOF*2|"_s, u"5|EOF"_s} << QStringList{}
        << QStringList{u"10"_s, u"5"_s} << QString();
    QTest::newRow("percent")
        << QStringList{u"3.6*2.4*10%|P"_s, u"P*100|"_s} << QStringList{}
        << QStringList{u"0.86"_s, u"86"_s} << QString(); // the name reads what its row shows
}

void SheetCalcTest::referencesFollowEveryChange()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, expected);
    QFETCH(QString, reason);
    SheetFixture f;
    f.sheet.setDecimals(2);
    // Every update question is answered Yes.
    for (int i = 0; i < 20; ++i)
        f.prompts.expectQuestion(kAskUpdate, true);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList parts = rows.at(r).split(u'|');
        f.sheet.commitEdit(SheetCol::JSBDS, r + 1, parts.at(0));
        if (!parts.at(1).isEmpty())
            f.sheet.commitEdit(SheetCol::YinYong, r + 1, parts.at(1));
    }
    QStringList reasons;
    for (const QString &change : changes) {
        const QStringList p = change.split(u':');
        if (change == u"undo")
            f.model.undoStack()->undo();
        else if (change == u"redo")
            f.model.undoStack()->redo();
        else if (p.at(0) == u"delete") {
            ChangeScope step(f.model, u"删除行"_s);
            f.model.deleteSheetRows(p.at(1).toInt(), 1);
            f.sheet.syncReferenceNames();
        } else if (p.at(0) == u"again") {
            const int row = p.at(1).toInt();
            f.sheet.commitEdit(SheetCol::JSBDS, row, f.cell(SheetCol::JSBDS, row));
        } else {
            f.sheet.commitEdit(p.at(1) == u"e" ? SheetCol::JSBDS : SheetCol::YinYong,
                               p.at(0).toInt(), p.at(2));
        }
    }
    QStringList shown;
    for (int r = 1; r <= expected.size(); ++r)
        shown << (f.model.isErrorRow(r) ? u"E"_s : f.cell(SheetCol::gcl, r));
    QCOMPARE(shown, expected);
    if (!reason.isEmpty()) {
        const int first = int(expected.indexOf(u"E"_s)) + 1;
        QCOMPARE(f.sheet.errorReason(first), reason);
    }
    // Every error row says why; the rows that use an error row's name name it.
    for (int r = 1; r <= expected.size(); ++r) {
        QCOMPARE(f.sheet.errorReason(r).isEmpty(), !f.model.isErrorRow(r));
        QVERIFY(!f.model.isErrorRow(r) || f.cell(SheetCol::gcl, r) == u"0"_s);
    }
    // A whole-sheet recalculation (as opening the file does) gives the same sheet.
    QStringList before;
    for (int r = 1; r <= expected.size(); ++r)
        before << f.cell(SheetCol::JSBDS, r) + f.cell(SheetCol::IsError, r);
    f.sheet.recalcAll();
    QStringList after;
    for (int r = 1; r <= expected.size(); ++r)
        after << f.cell(SheetCol::JSBDS, r) + f.cell(SheetCol::IsError, r);
    QCOMPARE(after, before);
}

void SheetCalcTest::chainedNamesAreOneUndoStep()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"外墙长"_s, u"10"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"WQC"_s);
    f.row(3, u"外墙面积"_s, u"WQC*3"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 3, u"WQM"_s);
    f.row(4, u"抹灰"_s, u"WQM"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"外墙长=10\r\n外墙面积=30\r\n抹灰=30"_s);
    const int steps = f.model.undoStack()->count();
    f.prompts.expectQuestion(kAskUpdate, true);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"20"_s);
    QVERIFY(f.prompts.script.isEmpty());
    QCOMPARE(f.model.undoStack()->count(), steps + 1);
    QCOMPARE(f.cell(SheetCol::JSBDS, 4), u"WQM=60"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"外墙长=20\r\n外墙面积=60\r\n抹灰=60"_s);
    f.model.undoStack()->undo();
    QCOMPARE(f.cell(SheetCol::JSBDS, 4), u"WQM=30"_s);
    QCOMPARE(f.eval.param(3).value, 30.0);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"外墙长=10\r\n外墙面积=30\r\n抹灰=30"_s);
}

void SheetCalcTest::changedReferenceOnNoChangesNothing()
{
    SheetFixture f;
    f.row(1, u"墙"_s, u"2"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 1, u"A"_s);
    f.row(2, u"墙"_s, u"A*2"_s);
    f.prompts.expectQuestion(kAskUpdate, false);
    f.sheet.commitEdit(SheetCol::JSBDS, 1, u"7"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 1), u"7"_s);
    QCOMPARE(f.eval.param(2).value, 2.0);
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"A*2=4"_s);
    QVERIFY(f.progress.log.isEmpty());
}

void SheetCalcTest::failedRowOffersQuantityZeroToItsReference()
{
    // The reference carries the quantity the row shows ("0"), not the value of "5".
    SheetFixture f;
    f.row(1, {}, u"2"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 1, u"A"_s);
    f.prompts.expectQuestion(kAskUpdate, true);
    f.sheet.commitEdit(SheetCol::JSBDS, 1, u"Q+5"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"Q+5=0"_s);
    QCOMPARE(f.eval.param(2).value, 0.0);
}

// A row that uses its own reference name would read the quantity it showed before, and grow
// with every save and reopen: it is an error row when typed and when the sheet is recomputed.
void SheetCalcTest::rowUsingItsOwnReferenceIsAnErrorRow()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"5"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"L80"_s);
    f.row(3, u"墙"_s, u"l80*2[L80的两倍]"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"10"_s);
    f.prompts.expectQuestion(kAskUpdate, true);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"l80+80[L80]"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"l80+80[L80]=0"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"1"_s);
    // As stored by a program that let the circle through: the stored quantity feeds the name.
    f.model.setCell(SheetCol::JSBDS, 2, u"L80+80=80"_s);
    f.model.setCell(SheetCol::gcl, 2, u"80"_s);
    f.model.setCell(SheetCol::IsError, 2, u"0"_s);
    f.eval.setParamValue(2, 80);
    f.sheet.recalcAll();
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"L80+80=0"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"1"_s);
    // Names that only contain the row's name, and notes, are not the row's name.
    f.prompts.expectQuestion(kAskUpdate, true);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"L800+L80X+2[L80]"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"1"_s); // L800 and L80X are unknown names
    f.eval.setParam(3, u"L800"_s, 1);
    f.eval.setParam(4, u"L80X"_s, 2);
    f.sheet.recalcAll();
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"L800+L80X+2[L80]=5"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"0"_s);
}

void SheetCalcTest::recalcAllMarksFailuresClearsMendedRowsAndFollowsDecimals()
{
    SheetFixture f;
    QSignalSpy notice(&f.sheet, &Sheet::notice);
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"1/3"_s);
    f.row(3, u"墙"_s, u"C*3"_s); // error: C unknown
    QCOMPARE(f.cell(SheetCol::IsError, 3), u"1"_s);
    f.model.setCell(SheetCol::JSBDS, 4, u"0"_s); // "0" is not recomputed
    f.model.setCell(SheetCol::gcl, 4, u"9"_s);
    // As stored under an older reading: a value that the expression does not plainly give.
    f.model.setCell(SheetCol::XMMC, 5, u"墙"_s);
    f.model.setCell(SheetCol::JSBDS, 5, u"2 3=23"_s);
    f.model.setCell(SheetCol::gcl, 5, u"23"_s);
    f.eval.setParam(2, u"C"_s, 2); // C now exists: row 3 has a plain value
    f.sheet.setDecimals(3);
    notice.clear();
    f.sheet.recalcAll();
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"1/3=0.333"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"C*3=6"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"6"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 3), u"0"_s);
    QCOMPARE(f.model.displayColour(SheetCol::Position, 3), f.model.rowColours().content);
    QCOMPARE(f.cell(SheetCol::gcl, 4), u"9"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 5), u"2 3=0"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 5), u"0"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 5), u"1"_s);
    QCOMPARE(f.model.displayColour(SheetCol::Position, 5), f.model.rowColours().error);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=6.333"_s);
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.first().first().toString(),
             u"第5行：第3个字符处缺少运算符（两个数之间的空白、文字或注释不是运算符），本行按计算错误处理。"_s);
    // Several failures: one notice, naming the first.
    f.model.setCell(SheetCol::JSBDS, 3, u"2#5=2"_s);
    notice.clear();
    f.sheet.recalcAll();
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.first().first().toString(),
             u"2行计算错误（红色行），第一处在第3行：第2个字符处的“#”不能用在表达式中。"_s);
}

// A name that no slot holds (its row was deleted before the project was reopened) fails the
// row in the whole-sheet passes as any other failure: marked, "=0" and quantity 0, nothing
// summed.
void SheetCalcTest::unknownNameDuringWholeSheetPassesIsMarked()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"2"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 2, u"B"_s);
    // As loaded from a file: evaluated once with names that are gone now.
    f.model.setCell(SheetCol::XMMC, 3, u"墙"_s);
    f.model.setCell(SheetCol::JSBDS, 3, u"A*2+1=7"_s);
    f.model.setCell(SheetCol::gcl, 3, u"7"_s);
    f.model.setCell(SheetCol::XMMC, 4, u"墙"_s);
    f.model.setCell(SheetCol::JSBDS, 4, u"B+A*2+1=9"_s);
    f.model.setCell(SheetCol::gcl, 4, u"9"_s);
    f.sheet.recalcAll();
    for (int row : {3, 4}) {
        QCOMPARE(f.cell(SheetCol::JSBDS, row).section(u'=', 1), u"0"_s);
        QCOMPARE(f.cell(SheetCol::gcl, row), u"0"_s);
        QCOMPARE(f.cell(SheetCol::IsError, row), u"1"_s);
    }
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=2"_s);
    // The same when a reference update recomputes the row.
    f.model.setCell(SheetCol::JSBDS, 4, u"B+A*2+1=9"_s);
    f.model.setCell(SheetCol::gcl, 4, u"9"_s);
    f.model.setCell(SheetCol::IsError, 4, u"0"_s);
    f.sheet.updateReference(u"B"_s, u"5"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 4), u"B+A*2+1=0"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 4), u"0"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 4), u"1"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=2"_s);
}

void SheetCalcTest::recalcAllProgressProtocol()
{
    SheetFixture f;
    f.model.setSheetRowCount(5); // four data rows: step 25
    f.model.setCell(SheetCol::Kind, 2, u"2"_s);
    f.model.setCell(SheetCol::Kind, 4, u"2"_s);
    f.sheet.recalcAll();
    const QStringList expected{u"open:"_s + kRows, u"25"_s, u"50"_s, u"75"_s, u"100"_s,
                               u"msg:"_s + kSummaries, u"1"_s, u"50"_s, u"100"_s, u"close"_s};
    QCOMPARE(f.progress.log, expected);

    // However many rows and summary rows, the bar shows the share done: it passes the middle
    // halfway through each pass.
    for (const int rows : {150, 1000, 20000}) {
        SheetFixture g;
        g.model.setSheetRowCount(rows + 1);
        for (int r = 1; r <= rows; r += 2)
            g.model.setCell(SheetCol::Kind, r, u"2"_s);
        g.sheet.recalcAll();
        const QStringList &log = g.progress.log;
        const qsizetype summaryPass = log.indexOf(u"msg:"_s + kSummaries);
        QVERIFY(summaryPass > 0);
        for (const auto &[first, last] : {std::pair<qsizetype, qsizetype>{1, summaryPass},
                                          {summaryPass + 2, log.size() - 1}}) {
            const QStringList pass = log.mid(first, last - first);
            QVERIFY2(pass.contains(u"50"_s), qPrintable(pass.join(u' ')));
            QCOMPARE(pass.constLast(), u"100"_s);
        }
    }
}

void SheetCalcTest::recalcAllOnEmptySheetGoesStraightTo100()
{
    SheetFixture f;
    f.model.setSheetRowCount(1);
    f.sheet.recalcAll();
    QCOMPARE(f.progress.log, (QStringList{u"open:"_s + kRows, u"100"_s, u"close"_s}));
}

void SheetCalcTest::summaryTotalsItemsInFirstAppearanceOrder()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"12.5"_s, u"m3"_s);
    f.row(3, u"梁"_s, u"3"_s, u"m3"_s);
    f.model.setCell(SheetCol::XMMC, 4, u"墙"_s); // typed unit comes from the first row
    f.model.setCell(SheetCol::dw, 4, u"m2"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 4, u"7.5"_s);
    f.model.setCell(SheetCol::XMMC, 5, u"墙 "_s); // trailing space: another item
    f.model.setCell(SheetCol::dw, 5, u"m"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 5, u"1"_s);
    QCOMPARE(f.cell(SheetCol::XMMC, 1), u"计算汇总"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=20\r\n梁=3\r\n墙 =1"_s);
    QCOMPARE(f.cell(SheetCol::dw, 1), u"m3\r\nm3\r\nm"_s);
    QCOMPARE(f.cell(SheetCol::Kind, 1), u"2"_s);
    QCOMPARE(f.cell(SheetCol::YinYong, 1), QString());
    QVERIFY(f.model.rowHasLineBreak(1));

    // Displayed (rounded) quantities are summed: 1/3 shows 0.33, three of them 0.99.
    SheetFixture g;
    g.sheet.toggleSummaryRow(1);
    for (int r = 2; r <= 4; ++r)
        g.row(r, u"板"_s, u"1/3"_s);
    QCOMPARE(g.cell(SheetCol::JSBDS, 1), u"板=0.99"_s);
    // and a half rounded up in each row is summed as shown: 3 x 0.83
    SheetFixture h;
    h.sheet.toggleSummaryRow(1);
    for (int r = 2; r <= 4; ++r)
        h.row(r, u"柱"_s, u"0.5*0.5*3.3"_s);
    QCOMPARE(h.cell(SheetCol::JSBDS, 1), u"柱=2.49"_s);
}

void SheetCalcTest::summaryIgnoresRowsWithoutNameOrQuantity()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, {}, u"5"_s);
    f.model.setCell(SheetCol::XMMC, 3, u"柱"_s);
    f.sheet.recalcSummary(1);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), QString());
    QCOMPARE(f.cell(SheetCol::dw, 1), QString());
    // An error row contributes its "0" and so still lists its item.
    f.row(4, u"梁"_s, u"X*2"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"梁=0"_s);
}

void SheetCalcTest::summaryRepaintOnlyWithoutProgressWindow()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    QSignalSpy repaint(&f.sheet, &Sheet::repaintRequested);
    f.sheet.recalcSummary(1);
    QCOMPARE(repaint.count(), 0); // repaint flag off
    f.sheet.setSummaryRepaint(true);
    f.sheet.recalcSummary(1);
    QCOMPARE(repaint.count(), 1);
    f.progress.open(kRows);
    f.sheet.recalcSummary(1);
    QCOMPARE(repaint.count(), 1);
    f.progress.close();
    f.sheet.recalcAll();
    QCOMPARE(repaint.count(), 1);
}

void SheetCalcTest::unitEditPropagatesWithinSection()
{
    SheetFixture f;
    f.row(1, u"墙"_s, u"1"_s, u"m"_s); // above the first summary: no section
    f.sheet.toggleSummaryRow(2);
    f.row(3, u"墙"_s, u"1"_s, u"m3"_s);
    f.row(4, u"梁"_s, u"1"_s, u"m3"_s);
    f.row(5, u"墙"_s, u"1"_s);
    f.sheet.commitEdit(SheetCol::dw, 5, u"m2"_s);
    QCOMPARE(f.cell(SheetCol::dw, 3), u"m2"_s);
    QCOMPARE(f.cell(SheetCol::dw, 4), u"m3"_s);
    QCOMPARE(f.cell(SheetCol::dw, 1), u"m"_s);
    QCOMPARE(f.cell(SheetCol::dw, 2), u"m2\r\nm3"_s);
}

void SheetCalcTest::unitTypedAfterTheExpressionReachesTheSummary()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"2"_s);
    f.row(3, u"梁"_s, u"3"_s);
    QCOMPARE(f.cell(SheetCol::dw, 1), u"\r\n"_s);
    f.sheet.commitEdit(SheetCol::dw, 3, u"m3"_s);
    QCOMPARE(f.cell(SheetCol::dw, 1), u"\r\nm3"_s);
    f.sheet.commitEdit(SheetCol::dw, 2, u"m2"_s);
    QCOMPARE(f.cell(SheetCol::dw, 1), u"m2\r\nm3"_s);
}

// A block of edits with summaries deferred (a cell paste) ends in exactly the sheet that the
// same edits made one by one give, also where a unit reached a row under a name it lost
// later, and where the edits jump back to an earlier section.
void SheetCalcTest::deferredEditsGiveTheSameSheet()
{
    struct Edit
    {
        int col;
        int row;
        QString text;
    };
    const QList<Edit> edits = {
        {SheetCol::XMMC, 4, u"墙"_s},   {SheetCol::JSBDS, 4, u"2*3"_s},
        {SheetCol::dw, 4, u"m2"_s},      // reaches 墙 at rows 3, 5 and 9
        {SheetCol::XMMC, 5, u"梁"_s},   // row 5 keeps the m2 it got as 墙
        {SheetCol::XMMC, 6, u"墙"_s},   {SheetCol::dw, 6, u"m2"_s}, // already m2: no change
        {SheetCol::XMMC, 7, u"墙"_s},   {SheetCol::dw, 7, u"m3"_s}, // the latest unit wins
        {SheetCol::JSBDS, 12, u"5"_s},
        {SheetCol::dw, 12, u"kg"_s},     {SheetCol::XMMC, 3, u"板"_s},
        {SheetCol::dw, 1, u"个"_s},      {SheetCol::Position, 2, u"第一段"_s},
        {SheetCol::XMMC, 9, u"墙"_s}};
    auto build = [](test::SheetFixture &f) {
        f.row(1, u"墙"_s, u"1"_s, u"m"_s); // above the first summary: no section
        f.sheet.toggleSummaryRow(2);
        f.row(3, u"墙"_s, u"1"_s, u"m"_s);
        f.row(5, u"墙"_s, u"2"_s, u"m"_s);
        f.row(8, u"梁"_s, u"3"_s, u"t"_s);
        f.row(9, u"墙"_s, u"4"_s, u"m"_s);
        f.sheet.toggleSummaryRow(10);
        f.row(11, u"墙"_s, u"5"_s, u"m"_s);
        f.row(12, u"墙"_s, u"6"_s, u"m"_s);
    };
    auto snapshot = [](const test::SheetFixture &f) {
        QStringList cells;
        for (int r = 1; r <= f.model.lastRow(); ++r)
            for (int c = 0; c < SheetCol::Count; ++c)
                cells << f.cell(c, r);
        return cells;
    };
    test::SheetFixture plain;
    build(plain);
    for (const Edit &e : edits)
        plain.sheet.commitEdit(e.col, e.row, e.text);
    test::SheetFixture deferred;
    build(deferred);
    const QStringList before = snapshot(deferred);
    {
        ChangeScope step(deferred.model, u"粘贴"_s);
        DeferSummaries summaries(deferred.sheet);
        for (const Edit &e : edits)
            deferred.sheet.commitEdit(e.col, e.row, e.text);
    }
    QCOMPARE(snapshot(deferred), snapshot(plain));
    QCOMPARE(deferred.cell(SheetCol::dw, 5), u"m2"_s);
    QCOMPARE(deferred.cell(SheetCol::dw, 9), u"m3"_s);
    QCOMPARE(deferred.cell(SheetCol::dw, 11), u"kg"_s);
    QCOMPARE(deferred.cell(SheetCol::JSBDS, 2), u"板=1\r\n墙=10\r\n梁=5"_s);
    deferred.model.undoStack()->undo();
    QCOMPARE(snapshot(deferred), before);
}

void SheetCalcTest::itemEditRecomputesGoverningSummary()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"2"_s);
    f.sheet.commitEdit(SheetCol::XMMC, 2, u"梁"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"梁=2"_s);
}

void SheetCalcTest::addSummaryInsertsRowAndSplitsSection()
{
    SheetFixture f;
    for (int r = 1; r <= 12; ++r)
        f.row(r, u"墙"_s, u"1"_s);
    const int rows = f.model.sheetRowCount();
    QSignalSpy tree(&f.sheet, &Sheet::summaryTreeChanged);
    f.sheet.toggleSummaryRow(10);
    QCOMPARE(f.model.sheetRowCount(), rows + 1);
    QVERIFY(f.model.isSummaryRow(10));
    QCOMPARE(f.cell(SheetCol::JSBDS, 10), u"墙=3"_s); // rows 11..13 (old 10..12)
    QCOMPARE(f.cell(SheetCol::Position, 10), QString());
    QCOMPARE(tree.count(), 1);
    QVERIFY(!f.sheet.changeSuppressed());

    f.sheet.toggleSummaryRow(4);
    QCOMPARE(f.cell(SheetCol::JSBDS, 4), u"墙=6"_s); // rows 5..10, up to the summary
    QCOMPARE(f.cell(SheetCol::JSBDS, 11), u"墙=3"_s);
    QCOMPARE(f.sheet.findSummaryRow(3), 0);
    QCOMPARE(f.sheet.findSummaryRow(11), 11);
    QCOMPARE(f.sheet.findSummaryRow(13), 11);
}

void SheetCalcTest::addSummaryOnFormerSummaryReusesRow()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.sheet.commitEdit(SheetCol::Position, 1, u"一层"_s);
    f.row(2, u"墙"_s, u"2"_s);
    const int rows = f.model.sheetRowCount();
    f.sheet.toggleSummaryRow(1); // cancel
    QCOMPARE(f.cell(SheetCol::Kind, 1), u"3"_s);
    QCOMPARE(f.cell(SheetCol::Position, 1), u"一层"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), QString());
    f.sheet.toggleSummaryRow(1); // add again: no row inserted
    QCOMPARE(f.model.sheetRowCount(), rows);
    QVERIFY(f.model.isSummaryRow(1));
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=2"_s);
}

void SheetCalcTest::cancelSummaryIsOneUndoStep()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"2"_s);
    f.sheet.toggleSummaryRow(3);
    f.sheet.commitEdit(SheetCol::Position, 3, u"二层"_s);
    f.row(4, u"墙"_s, u"3"_s);
    f.model.setCell(SheetCol::gcl, 3, u"8"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=2"_s);

    f.sheet.toggleSummaryRow(3);
    QUndoStack *undo = f.model.undoStack();
    QCOMPARE(undo->undoText(), u"取消汇总行"_s);
    QCOMPARE(f.cell(SheetCol::Kind, 3), u"3"_s);
    QCOMPARE(f.cell(SheetCol::Position, 3), u"二层"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"8"_s);
    // The section above absorbs the cancelled one; the former summary's own "8" counts
    // only with an item name, which cancelling cleared.
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=5"_s);

    undo->undo();
    QVERIFY(f.model.isSummaryRow(3));
    QCOMPARE(f.cell(SheetCol::JSBDS, 3), u"墙=3"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=2"_s);
    undo->redo();
    QCOMPARE(f.cell(SheetCol::Kind, 3), u"3"_s);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=5"_s);
}

void SheetCalcTest::summaryNodesAndTreeLookup()
{
    SheetFixture f;
    f.model.setSheetRowCount(40);
    f.model.setCell(SheetCol::Kind, 25, u"2"_s);
    f.model.setCell(SheetCol::Position, 25, u"一层"_s);
    f.model.setCell(SheetCol::Kind, 30, u"2"_s);
    const QList<SummaryNode> nodes = f.sheet.summaryNodes();
    QCOMPARE(nodes.size(), 2);
    QCOMPARE(nodes[0].text, u"25 一层"_s);
    QCOMPARE(nodes[1].text, u"30 "_s);
    QCOMPARE(f.sheet.summaryRowForNodeText(u"25 一层"_s), 25);
    // After rows are inserted above, the stale node text no longer finds its row.
    f.model.insertSheetRows(1, 2);
    QCOMPARE(f.sheet.summaryRowForNodeText(u"25 一层"_s), 0);
    QCOMPARE(f.sheet.summaryRowForNodeText(u"27 一层"_s), 27);
}

void SheetCalcTest::undoRestoresAWholeEdit()
{
    SheetFixture f;
    f.sheet.toggleSummaryRow(1);
    f.row(2, u"墙"_s, u"2"_s);
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"X*3"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"1"_s);
    f.model.undoStack()->undo();
    QCOMPARE(f.cell(SheetCol::JSBDS, 2), u"2=2"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"2"_s);
    QCOMPARE(f.cell(SheetCol::IsError, 2), u"0"_s);
    QCOMPARE(f.model.displayColour(SheetCol::Position, 2), f.model.rowColours().content);
    QCOMPARE(f.cell(SheetCol::JSBDS, 1), u"墙=2"_s);
    // An unchanged commit is no edit at all.
    const int steps = f.model.undoStack()->count();
    f.sheet.commitEdit(SheetCol::JSBDS, 2, u"2=2"_s);
    QCOMPARE(f.model.undoStack()->count(), steps);
}

void SheetCalcTest::undoHistoryKeepsFiftySteps()
{
    SheetFixture f;
    for (int i = 1; i <= 60; ++i)
        f.sheet.commitEdit(SheetCol::Position, 1, QString::number(i));
    QCOMPARE(f.model.undoStack()->count(), 50);
    while (f.model.undoStack()->canUndo())
        f.model.undoStack()->undo();
    QCOMPARE(f.cell(SheetCol::Position, 1), u"10"_s);
}

// An undone edit takes back what later expressions use: the value a confirmed update gave
// the reference, and a name typed into column 6.
void SheetCalcTest::referenceSlotsFollowUndoAndRedo()
{
    SheetFixture f;
    QUndoStack *undo = f.model.undoStack();
    f.row(1, u"梁"_s, u"0.3*0.6*6"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 1, u"KL"_s);
    f.row(2, u"梁"_s, u"KL*2"_s);
    f.prompts.expectQuestion(kAskUpdate, true);
    f.sheet.commitEdit(SheetCol::JSBDS, 1, u"0.3*0.6*7"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"2.52"_s);

    undo->undo();
    QCOMPARE(f.cell(SheetCol::gcl, 1), u"1.08"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"2.16"_s);
    QCOMPARE(f.eval.param(2).value, 1.08);
    undo->redo();
    QCOMPARE(f.eval.param(2).value, 1.26);
    QCOMPARE(f.cell(SheetCol::gcl, 2), u"2.52"_s);
    undo->undo();
    f.row(3, u"梁"_s, u"KL*3"_s); // as a reopened file would compute it
    QCOMPARE(f.cell(SheetCol::gcl, 3), u"3.24"_s);

    // A registered name goes with the undone edit and comes back with its redo.
    f.row(4, {}, u"5"_s);
    f.sheet.commitEdit(SheetCol::YinYong, 4, u"ZZ"_s);
    QCOMPARE(f.eval.param(3).name, u"ZZ"_s);
    undo->undo();
    QVERIFY(f.eval.param(3).name.isEmpty());
    QVERIFY(f.cell(SheetCol::YinYong, 4).isEmpty());
    undo->redo();
    QCOMPARE(f.eval.param(3).name, u"ZZ"_s);
    QCOMPARE(f.eval.param(3).value, 5.0);
    f.row(5, {}, u"ZZ*2"_s);
    QCOMPARE(f.cell(SheetCol::gcl, 5), u"10"_s);
}

QTEST_GUILESS_MAIN(SheetCalcTest)
#include "tst_sheetcalc.moc"
