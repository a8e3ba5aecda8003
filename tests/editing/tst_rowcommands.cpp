#include "editingfixture.h"
#include "exprcommands.h"
#include "progress.h"
#include "rowclipboard.h"
#include "rowcommands.h"
#include "scriptedplatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

// Row commands and expression commands on a sheet without a window.
class RowCommandsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void copiedRowsArePastedAboveTheCurrentRowWithAllColumns();
    void pastedRowsShowTheirPlainValueOrAreMarked();
    void copyAndCutRefuseTheCurrentSummaryRow_data();
    void copyAndCutRefuseTheCurrentSummaryRow();
    void deleteRowAsksAndRecomputesItsSection();
    void deleteContent_data();
    void deleteContent();
    void cutRecomputesTheSectionAndRemovesExactlyTheCutRows();
    void cutOfASectionHeadMergesItIntoTheSectionAbove();
    void cutOfASectionsLastRowRecomputesThatSection();
    void cellsGoThroughTheSystemClipboard();
    void pasteWithoutValidRowClipboardPastesNothing();
    void largeCellPasteShowsProgress();
    void cellPastePastTheLastRowAddsTheRowsItNeeds();
    void quotedCellsPasteCellForCell_data();
    void quotedCellsPasteCellForCell();
    void copiedCellsWithLineBreaksTabsAndQuotesComeBackCellForCell();
    void summaryTreeFollowsEveryRowCommand();
    void everyCommandUndoesAndRedoesWithItsSummaries();

    void expressionCommands();
    void expressionCommandsLeaveSummaryAndEmptyRowsAlone();

private:
    SheetSelection rows(std::initializer_list<int> list, int current = 0, int col = 1)
    {
        SheetSelection s;
        s.wholeRows = list;
        s.row = current ? current : *list.begin();
        s.col = col;
        return s;
    }
    SheetSelection at(int col, int row)
    {
        SheetSelection s;
        s.row = row;
        s.col = col;
        s.cells = QRect(col, row, 1, 1);
        return s;
    }
    bool clean()
    {
        if (!m_platform->clean())
            qWarning("%s", qPrintable(m_platform->report()));
        return m_platform->clean();
    }

    std::unique_ptr<test::EditingFixture> f;
    std::unique_ptr<test::ScriptedPlatform> m_platform;
    QByteArray m_clip;
    std::unique_ptr<RowCommands> cmd;
};

void RowCommandsTest::init()
{
    f = std::make_unique<test::EditingFixture>();
    m_platform = std::make_unique<test::ScriptedPlatform>(QString(), QString());
    m_clip.clear();
    cmd = std::make_unique<RowCommands>(f->sheet, *m_platform, m_clip);
}

void RowCommandsTest::cleanup()
{
    cmd.reset();
    f.reset();
    m_platform.reset();
}

void RowCommandsTest::copiedRowsArePastedAboveTheCurrentRowWithAllColumns()
{
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"墙=8.64\r\n梁=1.5"_s);
    QSignalSpy paste(cmd.get(), &RowCommands::pasteAvailable);
    QSignalSpy tree(cmd.get(), &RowCommands::summaryTreeChanged);
    // Rows 5 (a summary row, not the current one) and 6 copied.
    cmd->copyAction(rows({5, 6}, 6));
    QCOMPARE(paste.count(), 1);
    QCOMPARE(m_clip.left(4), QByteArray::fromHex("11000000"));
    const auto copied = rowclipboard::decode(m_clip);
    QVERIFY(copied);
    QCOMPARE(copied->size(), 2);

    const QStringList row1Before = [&] {
        QStringList r;
        for (int c = 0; c < SheetCol::Count; ++c)
            r << f->cell(c, 1);
        return r;
    }();
    // Pasted above row 1: the pasted summary now heads the old row 1, which left no section.
    cmd->pasteAction(rows({1}));
    QCOMPARE(f->cell(SheetCol::Kind, 1), u"2"_s);
    QCOMPARE(f->cell(SheetCol::Position, 1), u"二层"_s);
    QCOMPARE(f->cell(SheetCol::XMMC, 2), u"板"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"10=10"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 2), u"0"_s);
    QCOMPARE(f->cell(SheetCol::XMMC, 3), row1Before.at(SheetCol::XMMC));
    // The pasted summary counts its new section: 板 10 and 墙 6 (the old row 1).
    QCOMPARE(f->cell(SheetCol::JSBDS, 1), u"板=10\r\n墙=6"_s);
    QCOMPARE(tree.count(), 1);
    QVERIFY(f->sheet.summaryRepaint());
    QVERIFY(clean());
}

// Rows that carry a result of another reading (an older row clipboard): pasted rows are
// evaluated again, so none shows a value its expression does not plainly give.
void RowCommandsTest::pastedRowsShowTheirPlainValueOrAreMarked()
{
    f->model.setCell(SheetCol::JSBDS, 3, u"2*3^2=36"_s);
    f->model.setCell(SheetCol::gcl, 3, u"36"_s);
    f->model.setCell(SheetCol::JSBDS, 4, u"2 3=23"_s);
    f->model.setCell(SheetCol::gcl, 4, u"23"_s);
    cmd->copyAction(rows({3, 4}, 3));
    QSignalSpy notices(&f->sheet, &Sheet::notice);
    cmd->pasteAction(rows({7}));
    QCOMPARE(f->cell(SheetCol::JSBDS, 7), u"2*3^2=18"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 7), u"18"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 7), u"0"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 8), u"2 3=0"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 8), u"0"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 8), u"1"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"板=10\r\n墙=18\r\n梁=0"_s);
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.first().first().toString().startsWith(u"第8行："_s));
    // One undo step takes the paste back.
    f->model.undoStack()->undo();
    QCOMPARE(f->cell(SheetCol::JSBDS, 7), QString());
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"板=10"_s);
}

void RowCommandsTest::copyAndCutRefuseTheCurrentSummaryRow_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("message");
    QTest::newRow("copy") << false << u"汇总行不能复制！"_s;
    QTest::newRow("cut") << true << u"汇总行不能剪贴！"_s;
}

void RowCommandsTest::copyAndCutRefuseTheCurrentSummaryRow()
{
    QFETCH(bool, cut);
    QFETCH(QString, message);
    const QStringList before = f->snapshot();
    m_platform->expectBox(message, Platform::Answer::Ok, u"提示"_s);
    if (cut)
        cmd->cutAction(rows({2, 3}, 2));
    else
        cmd->copyAction(rows({2, 3}, 2));
    QVERIFY(m_clip.isEmpty());
    QCOMPARE(f->snapshot(), before);
    QCOMPARE(m_platform->shownBoxes().first().icon, Platform::Icon::Question);
    QVERIFY(!cmd->cutAvailable(rows({2, 3}, 2)));
    QVERIFY(cmd->cutAvailable(rows({2, 3}, 3)));
    QVERIFY(!cmd->cutAvailable(at(1, 3)));
    QVERIFY(clean());
}

void RowCommandsTest::deleteRowAsksAndRecomputesItsSection()
{
    const QStringList before = f->snapshot();
    m_platform->expectBox(u"汇总行不能删除，请使用‘增加/取消工程量汇总行’！"_s,
                          Platform::Answer::Ok, u"提示"_s);
    cmd->deleteRowAction(at(3, 2));
    m_platform->expectBox(u"删除当前行确认？"_s, Platform::Answer::No, u"确认"_s);
    cmd->deleteRowAction(at(3, 3));
    QCOMPARE(f->snapshot(), before);

    QSignalSpy tree(cmd.get(), &RowCommands::summaryTreeChanged);
    QSignalSpy modified(cmd.get(), &RowCommands::modified);
    m_platform->expectBox(u"删除当前行确认？"_s, Platform::Answer::Yes, u"确认"_s);
    cmd->deleteRowAction(at(3, 3));
    QCOMPARE(f->cell(SheetCol::XMMC, 3), u"梁"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"梁=1.5"_s);
    QCOMPARE(f->model.sheetRowCount(), 99);
    QCOMPARE(tree.count(), 1);
    QCOMPARE(modified.count(), 1);
    QVERIFY(clean());
}

void RowCommandsTest::deleteContent_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cleared");   // "col" numbers now empty
    QTest::addColumn<QString>("summary");        // column 3 of row 2 afterwards
    QTest::addColumn<QString>("units");          // column 5 of row 2 afterwards
    QTest::newRow("expression clears quantity, summary follows")
        << 3 << 3 << QStringList{u"3"_s, u"4"_s} << u"梁=1.5"_s << u"m3"_s;
    QTest::newRow("item name leaves the summary")
        << 2 << 4 << QStringList{u"2"_s} << u"墙=8.64"_s << u"m2"_s;
    QTest::newRow("unit leaves the summary") << 5 << 3 << QStringList{u"5"_s}
                                             << u"墙=8.64\r\n梁=1.5"_s << u"\r\nm3"_s;
    QTest::newRow("summary title stays") << 1 << 2 << QStringList() << u"墙=8.64\r\n梁=1.5"_s
                                         << u"m2\r\nm3"_s;
    QTest::newRow("summary expression cell is cleared") << 3 << 2 << QStringList{u"3"_s}
                                                        << QString() << u"m2\r\nm3"_s;
}

void RowCommandsTest::deleteContent()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QStringList, cleared);
    QFETCH(QString, summary);
    QFETCH(QString, units);
    const QStringList before = f->snapshot();
    cmd->clearCellsAction(at(col, row));
    QCOMPARE(f->cell(SheetCol::dw, 2), units);
    for (int c = 0; c < SheetCol::Count; ++c) {
        if (cleared.contains(QString::number(c)))
            QCOMPARE(f->cell(c, row), QString());
        else if (!(row == 2 && c == SheetCol::JSBDS))
            QCOMPARE(f->cell(c, row), before.at((row - 1) * SheetCol::Count + c));
    }
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), summary);
    QCOMPARE(f->cell(SheetCol::IsError, row), before.at((row - 1) * SheetCol::Count + 8));
}

void RowCommandsTest::cutRecomputesTheSectionAndRemovesExactlyTheCutRows()
{
    // Rows 3 and 6 selected on their own (not the rows between them).
    QSignalSpy tree(cmd.get(), &RowCommands::summaryTreeChanged);
    cmd->cutAction(rows({6, 3}, 3));
    QCOMPARE(f->cell(SheetCol::XMMC, 3), u"梁"_s);
    QCOMPARE(f->cell(SheetCol::Kind, 4), u"2"_s);
    QCOMPARE(f->cell(SheetCol::XMMC, 5), QString());
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"梁=1.5"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 4), QString());
    QCOMPARE(tree.count(), 1); // the summary row below moved up
    // The clipboard holds them in the grid's order; pasting brings both back.
    cmd->pasteAction(rows({5}));
    QCOMPARE(f->cell(SheetCol::XMMC, 5), u"板"_s);
    QCOMPARE(f->cell(SheetCol::XMMC, 6), u"墙"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 4), u"板=10\r\n墙=8.64"_s);
    QVERIFY(clean());
}

void RowCommandsTest::cutOfASectionHeadMergesItIntoTheSectionAbove()
{
    // Summary row 5 cut together with row 4 (the current row): row 6 joins section 2.
    cmd->cutAction(rows({4, 5}, 4));
    QCOMPARE(f->cell(SheetCol::XMMC, 4), u"板"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"墙=8.64\r\n板=10"_s);
    QCOMPARE(f->cell(SheetCol::Kind, 2), u"2"_s);
    QCOMPARE(f->sheet.findSummaryRow(99), 2);
    QVERIFY(clean());
}

void RowCommandsTest::cutOfASectionsLastRowRecomputesThatSection()
{
    // Row 4 (梁) is the last row of section 2; summary row 5 moves up into its place.
    cmd->cutAction(rows({4}));
    QCOMPARE(f->cell(SheetCol::Kind, 4), u"2"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"墙=8.64"_s);
    QCOMPARE(f->cell(SheetCol::dw, 2), u"m2"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 4), u"板=10"_s);
    QVERIFY(clean());
}

void RowCommandsTest::cellsGoThroughTheSystemClipboard()
{
    SheetSelection block;
    block.row = 3;
    block.col = 2;
    block.cells = QRect(2, 3, 2, 2); // columns 2..3 of rows 3..4
    QSignalSpy paste(cmd.get(), &RowCommands::pasteAvailable);
    cmd->copyAction(block);
    QCOMPARE(paste.count(), 1);
    QVERIFY(m_clip.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"墙\t3.6*2.4=8.64\r\n梁\t1.5=1.5"_s);

    // Pasted at row 6, column 2: each cell is handled as if typed, so the expressions are
    // evaluated, the quantities follow and the section's summary counts them under their
    // new names; all of it is one undo step.
    const QStringList beforePaste = f->snapshot();
    cmd->pasteAction(at(2, 6));
    QCOMPARE(f->cell(SheetCol::XMMC, 6), u"墙"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 6), u"3.6*2.4=8.64"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 6), u"8.64"_s);
    QCOMPARE(f->cell(SheetCol::XMMC, 7), u"梁"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 7), u"1.5"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"墙=8.64\r\n梁=1.5"_s);
    f->model.undoStack()->undo();
    QCOMPARE(f->snapshot(), beforePaste);
    f->model.undoStack()->redo();
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"墙=8.64\r\n梁=1.5"_s);

    // One cell with its old result: evaluated again into the row's quantity.
    QGuiApplication::clipboard()->setText(u"12.5*3.0-2.1*0.9*3=31.83"_s);
    cmd->pasteAction(at(3, 8));
    QCOMPARE(f->cell(SheetCol::JSBDS, 8), u"12.5*3.0-2.1*0.9*3=31.83"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 8), u"31.83"_s);

    // A wide paste stops before the hidden columns and skips the quantity column; a pasted
    // reference name is registered.
    QGuiApplication::clipboard()->setText(u"7\tb\tc\tP1\te"_s);
    cmd->pasteAction(at(3, 10));
    QCOMPARE(f->cell(SheetCol::JSBDS, 10), u"7=7"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 10), u"7"_s);
    QCOMPARE(f->cell(SheetCol::dw, 10), u"c"_s);
    QCOMPARE(f->cell(SheetCol::YinYong, 10), u"P1"_s);
    QCOMPARE(f->cell(SheetCol::Kind, 10), QString());
    QCOMPARE(f->eval.param(2).name, u"P1"_s);
    QCOMPARE(f->eval.param(2).value, 7.0);

    // A clipboard without text (empty, or holding a picture) changes no cell.
    const QStringList before = f->snapshot();
    QSignalSpy modified(cmd.get(), &RowCommands::modified);
    QGuiApplication::clipboard()->clear();
    cmd->pasteAction(at(3, 6));
    QCOMPARE(f->snapshot(), before);
    QCOMPARE(modified.count(), 0);

    // With whole rows selected the row clipboard is used, even after a cell copy.
    cmd->copyAction(rows({6}));
    cmd->copyAction(at(1, 1));
    cmd->pasteAction(rows({20}));
    QCOMPARE(f->cell(SheetCol::XMMC, 20), u"墙"_s);
    QVERIFY(clean());
}

// A long block is handled cell by cell behind the progress window.
void RowCommandsTest::largeCellPasteShowsProgress()
{
    struct Recorder : Progress
    {
        void open(const QString &m) override { log << m; shown = true; }
        void setProgress(int p) override { values << p; }
        void setMessage(const QString &m) override { log << m; }
        void close() override { shown = false; }
        bool isOpen() const override { return shown; }
        QStringList log;
        QList<int> values;
        bool shown = false;
    } progress;
    f->sheet.setProgress(&progress);
    f->model.setSheetRowCount(400);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << u"墙\t%1*2"_s.arg(i);
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    cmd->pasteAction(at(2, 7));
    QCOMPARE(progress.log.value(0), u"数据处理中，请稍候..."_s);
    QVERIFY(!progress.isOpen());
    // The bar follows the share of the lines done, never going back.
    QCOMPARE(progress.values.value(149), 50);
    QCOMPARE(progress.values.value(299), 100);
    QVERIFY(std::is_sorted(progress.values.cbegin(), progress.values.cend()));
    QCOMPARE(f->cell(SheetCol::gcl, 306), u"600"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"板=10\r\n墙=%1"_s.arg(300 * 301));
    f->sheet.setProgress(nullptr);
}

// Rows that move under the tree's nodes leave them pointing at the wrong rows: every
// command that inserts or removes rows has the tree rebuilt.
// 1,000 lines pasted at row 27 of a 100-row sheet: the sheet grows so that every line lands,
// the section's summary counts them all, and one undo takes the whole paste back.
void RowCommandsTest::cellPastePastTheLastRowAddsTheRowsItNeeds()
{
    struct Recorder : Progress
    {
        void open(const QString &m) override { log << m; shown = true; }
        void setProgress(int) override {}
        void setMessage(const QString &m) override { log << m; }
        void close() override { shown = false; }
        bool isOpen() const override { return shown; }
        QStringList log;
        bool shown = false;
    } progress;
    f->sheet.setProgress(&progress);
    f->model.setSheetRowCount(101);
    const QStringList before = f->snapshot();
    QStringList lines;
    for (int i = 1; i <= 1000; ++i)
        lines << u"项\t%1"_s.arg(i);
    QGuiApplication::clipboard()->setText(lines.join(u"\r\n"_s) + u"\r\n"_s);
    cmd->pasteAction(at(2, 27));
    QCOMPARE(f->model.lastRow(), 1026);
    QCOMPARE(f->cell(SheetCol::JSBDS, 1026), u"1000=1000"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"板=10\r\n项=500500"_s);
    QCOMPARE(progress.log.value(0), u"数据处理中，请稍候..."_s);
    QVERIFY(!progress.isOpen());
    f->model.undoStack()->undo();
    QCOMPARE(f->model.sheetRowCount(), 101);
    QCOMPARE(f->snapshot(), before);
    f->model.undoStack()->redo();
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"板=10\r\n项=500500"_s);
    f->sheet.setProgress(nullptr);
}

// Blocks as the sheet, LibreOffice Calc and Excel put them on the clipboard, pasted at column
// 1 of row 9: the 计算部位 and 项目名称 of rows 9 and 10 (row 11 stays empty).
void RowCommandsTest::quotedCellsPasteCellForCell_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("sheet: CR LF inside quotes, doubled quotes")
        << u"\"一层\r\n东侧\"\t\"墙 \"\"A\"\"\"\r\n梁\t"_s
        << QStringList{u"一层\r\n东侧"_s, u"墙 \"A\""_s, u"梁"_s, QString()};
    QTest::newRow("LibreOffice: LF rows, LF in a cell")
        << u"a\t\"b\nc\"\nd\t\"e\"\"f\"\n"_s
        << QStringList{u"a"_s, u"b\nc"_s, u"d"_s, u"e\"f"_s};
    QTest::newRow("Excel: CR LF rows, tab in a quoted cell")
        << u"\"x\ny\"\tz\r\n\"p\"\t\"q\tr\"\r\n"_s
        << QStringList{u"x\ny"_s, u"z"_s, u"p"_s, u"q\tr"_s};
    QTest::newRow("quotes that open no quoted cell stand as they are")
        << u"\"a\"b\t\"x\r\n\"unclosed"_s
        << QStringList{u"\"a\"b"_s, u"\"x"_s, u"\"unclosed"_s, QString()};
}

void RowCommandsTest::quotedCellsPasteCellForCell()
{
    QFETCH(QString, clipboard);
    QFETCH(QStringList, cells);
    QGuiApplication::clipboard()->setText(clipboard);
    cmd->pasteAction(at(1, 9));
    const QStringList pasted{f->cell(1, 9), f->cell(2, 9), f->cell(1, 10), f->cell(2, 10)};
    QCOMPARE(pasted, cells);
    QCOMPARE(f->cell(1, 11) + f->cell(2, 11) + f->cell(3, 10), QString());
}

// A copied block whose cells hold line breaks (summary rows), tabs and quotes goes to the
// clipboard quoted and comes back in the same cells.
void RowCommandsTest::copiedCellsWithLineBreaksTabsAndQuotesComeBackCellForCell()
{
    f->content(7, u"柱"_s, u"2"_s, u"m3"_s);
    f->sheet.recalcSummary(5);
    f->model.setCell(SheetCol::Position, 6, u"东\t侧 \"甲\""_s);
    f->model.setCell(SheetCol::Position, 7, u"一行\r\n两行"_s);
    SheetSelection block;
    block.row = 5;
    block.col = 1;
    block.cells = QRect(1, 5, 5, 2); // columns 1..5 of the summary row 5 and row 6
    cmd->copyAction(block);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"二层\t计算汇总\t\"板=10\r\n柱=2\"\t\t\"m2\r\nm3\"\r\n"
             "\"东\t侧 \"\"甲\"\"\"\t板\t10=10\t10\tm2"_s);

    block.cells = QRect(1, 5, 1, 3); // the titles of rows 5 to 7
    cmd->copyAction(block);
    cmd->pasteAction(at(1, 20));
    for (int r = 5; r <= 7; ++r)
        QCOMPARE(f->cell(SheetCol::Position, r + 15), f->cell(SheetCol::Position, r));
    QCOMPARE(f->cell(SheetCol::Position, 23), QString());
}

void RowCommandsTest::summaryTreeFollowsEveryRowCommand()
{
    QSignalSpy tree(cmd.get(), &RowCommands::summaryTreeChanged);
    cmd->insertRowAction(at(1, 1));
    QCOMPARE(tree.count(), 1);
    cmd->cutAction(rows({4}));
    QCOMPARE(tree.count(), 2);
    cmd->pasteAction(rows({1})); // a content row: no summary row among the pasted ones
    QCOMPARE(tree.count(), 3);
    QCOMPARE(f->sheet.summaryNodes().first().row, 4);
    QVERIFY(clean());
}

void RowCommandsTest::pasteWithoutValidRowClipboardPastesNothing()
{
    const QStringList before = f->snapshot();
    QSignalSpy modified(cmd.get(), &RowCommands::modified);
    cmd->pasteAction(rows({3}));
    m_clip = "RowCopyStreamSIGX";
    cmd->pasteAction(rows({3}));
    QCOMPARE(f->snapshot(), before);
    QCOMPARE(modified.count(), 0);
    QCOMPARE(f->model.undoStack()->count(), 0);
}

void RowCommandsTest::everyCommandUndoesAndRedoesWithItsSummaries()
{
    struct Step
    {
        const char *name;
        std::function<void()> run;
    };
    const QList<Step> steps{
        {"insert", [&] { cmd->insertRowAction(at(2, 3)); }},
        {"delete row", [&] {
             m_platform->expectBox(u"删除当前行确认？"_s, Platform::Answer::Yes);
             cmd->deleteRowAction(at(2, 3));
         }},
        {"delete content", [&] { cmd->clearCellsAction(at(3, 4)); }},
        {"cut", [&] { cmd->cutAction(rows({4, 5}, 4)); }},
        {"copy and paste", [&] {
             cmd->copyAction(rows({1}));
             cmd->pasteAction(rows({3}));
         }},
        {"cell edit", [&] { f->sheet.commitEdit(SheetCol::JSBDS, 3, u"100"_s); }},
    };
    QList<QStringList> states{f->snapshot()};
    for (const Step &s : steps) {
        s.run();
        states << f->snapshot();
        QVERIFY2(states.last() != states.at(states.size() - 2), s.name);
    }
    QCOMPARE(f->model.undoStack()->count(), int(steps.size()));
    // Each undo and redo changes the sheet, so each modifies the project (as after a save).
    QSignalSpy modified(cmd.get(), &RowCommands::modified);
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        cmd->undoAction();
        QVERIFY2(f->snapshot() == states.at(i), steps.at(i).name);
    }
    QCOMPARE(modified.count(), steps.size());
    cmd->undoAction(); // nothing left to undo: no change
    QCOMPARE(modified.count(), steps.size());
    for (qsizetype i = 1; i < states.size(); ++i) {
        cmd->redoAction();
        QVERIFY2(f->snapshot() == states.at(i), steps.at(i - 1).name);
    }
    QCOMPARE(modified.count(), 2 * steps.size());
    QVERIFY(clean());
}

void RowCommandsTest::expressionCommands()
{
    QString lastTerm = u"-1"_s;
    ExprCommands expr(f->sheet, lastTerm);
    QStringList asked;
    QStringList answers;
    expr.setAskTerm([&](const QString &caption, const QString &prompt, const QString &initial) {
        asked << caption + u'|' + prompt.left(4) + u'|' + initial;
        return answers.takeFirst();
    });
    f->model.setCell(SheetCol::JSBDS, 3, u"3.6*2.4=1"_s);

    expr.toggleSignAction(3);
    QCOMPARE(f->cell(SheetCol::JSBDS, 3), u"-(3.6*2.4)=-8.64"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"墙=-8.64\r\n梁=1.5"_s);
    expr.toggleSignAction(3);
    QCOMPARE(f->cell(SheetCol::JSBDS, 3), u"3.6*2.4=8.64"_s);

    // Every change of the row modifies the project; a cancelled append that changes
    // nothing does not.
    QSignalSpy modified(&expr, &ExprCommands::modified);
    QCOMPARE(modified.count(), 0);
    answers << u"-1.8[门窗洞]"_s;
    expr.appendExpressionAction(3);
    QCOMPARE(modified.count(), 1);
    QCOMPARE(f->cell(SheetCol::JSBDS, 3), u"(3.6*2.4)-1.8[门窗洞]=6.84"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 3), u"6.84"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"墙=6.84\r\n梁=1.5"_s);
    QCOMPARE(lastTerm, u"-1.8[门窗洞]"_s);

    answers << u"-1.8[门窗洞]"_s;
    expr.removeFromExpressionAction(3);
    QCOMPARE(f->cell(SheetCol::JSBDS, 3), u"(3.6*2.4)=8.64"_s);

    answers << QString(); // cancelled: the expression is only evaluated again
    modified.clear();
    expr.appendExpressionAction(3);
    QCOMPARE(modified.count(), 0);
    QCOMPARE(f->cell(SheetCol::JSBDS, 3), u"(3.6*2.4)=8.64"_s);
    QCOMPARE(lastTerm, u"-1.8[门窗洞]"_s);
    QCOMPARE(asked, (QStringList{u"表达式录入|    |-1"_s, u"表达式录入|    |-1.8[门窗洞]"_s,
                                 u"表达式录入|    |-1.8[门窗洞]"_s}));

    // Three decimals whatever the setting; a row that evaluates loses its error mark.
    f->model.setCell(SheetCol::JSBDS, 4, u"1/3"_s);
    f->model.setCell(SheetCol::IsError, 4, u"1"_s);
    expr.toggleSignAction(4);
    QCOMPARE(f->cell(SheetCol::JSBDS, 4), u"-(1/3)=-0.333"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 4), u"-0.333"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 4), u"0"_s);

    // Each command is one undo step.
    const int steps = f->model.undoStack()->count();
    f->model.undoStack()->undo();
    QCOMPARE(f->cell(SheetCol::JSBDS, 4), u"1/3"_s);
    QCOMPARE(steps, 5); // the cancelled append changed nothing

    // An unknown name fails the evaluation: 0, never the value of the rest of it, and the
    // row is marked with the reason in a notice.
    QSignalSpy notices(&f->sheet, &Sheet::notice);
    f->model.setCell(SheetCol::JSBDS, 6, u"Q*2+1=1"_s);
    expr.toggleSignAction(6);
    QCOMPARE(f->cell(SheetCol::JSBDS, 6), u"-(Q*2+1)=0"_s);
    QCOMPARE(f->cell(SheetCol::gcl, 6), u"0"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 6), u"1"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 5), u"板=0"_s);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.last().first().toString(),
             u"第6行：第3个字符处的名称“Q”没有定义，本行按计算错误处理。"_s);

    // A term that joins two numbers by a blank has no plain value: an error row with
    // quantity 0, counted as 0, and a notice says why. The whole-sheet pass keeps it so.
    f->model.setCell(SheetCol::JSBDS, 3, u"3.6*2.4=8.64"_s);
    answers << u"-1 5*2"_s;
    expr.appendExpressionAction(3);
    QCOMPARE(f->cell(SheetCol::gcl, 3), u"0"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 3), u"1"_s);
    QCOMPARE(f->cell(SheetCol::JSBDS, 2), u"墙=0\r\n梁=1.5"_s);
    QCOMPARE(notices.count(), 2);
    f->sheet.recalcAll();
    QCOMPARE(f->cell(SheetCol::gcl, 3), u"0"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 3), u"1"_s);
    // Toggling the sign of such a row keeps it an error row with quantity 0.
    expr.toggleSignAction(3);
    QCOMPARE(f->cell(SheetCol::gcl, 3), u"0"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 3), u"1"_s);
    // Mended by the next term: the mark goes.
    answers << u"*1"_s;
    f->model.setCell(SheetCol::JSBDS, 3, u"3.6*2.4=0"_s);
    expr.appendExpressionAction(3);
    QCOMPARE(f->cell(SheetCol::JSBDS, 3), u"(3.6*2.4)*1=8.64"_s);
    QCOMPARE(f->cell(SheetCol::IsError, 3), u"0"_s);
}

void RowCommandsTest::expressionCommandsLeaveSummaryAndEmptyRowsAlone()
{
    QString lastTerm;
    ExprCommands expr(f->sheet, lastTerm);
    expr.setAskTerm([](const QString &, const QString &, const QString &) {
        QTest::qFail("no box expected", __FILE__, __LINE__);
        return QString();
    });
    const QStringList before = f->snapshot();
    expr.toggleSignAction(2);
    expr.appendExpressionAction(5);
    expr.removeFromExpressionAction(2);
    expr.appendExpressionAction(10); // empty expression: nothing asked
    QCOMPARE(f->snapshot(), before);
}

QTEST_MAIN(RowCommandsTest)
#include "tst_rowcommands.moc"
