// The main window looked at as a user sees it: every command with a picture has one and the
// toolbar fits one row, Qt's own buttons speak Chinese, and the sheet uses the window's width.

#include "anchoragewindow.h"
#include "handbookwindow.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "sheet.h"
#include "sheetview.h"
#include "translations.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

// A started window on a temporary program folder with an empty sheet.
struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}

    bool start(int width = 1280, int height = 800)
    {
        if (!form.initialize())
            return false;
        form.openBlankSheet();
        form.resize(width, height);
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

// Drags the right edge of a column's header by dx pixels, as the user does.
void dragColumnEdge(SheetView *grid, int col, int dx)
{
    QHeaderView *header = grid->horizontalHeader();
    const int edge = header->sectionViewportPosition(col) + header->sectionSize(col) - 1;
    const QPoint from(edge, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                     header->viewport()->mapToGlobal(QPointF(from + QPoint(dx, 0))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
}

} // namespace

class DesktopWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsWithPicturesHaveIcons();
    void toolbarFitsOneRowAt1280();
    void qtButtonsSpeakChinese();
    void expressionColumnTakesSpareWidth();
    void draggedWidthsStay();
    void cutOffTextIsInTheTooltip();
    void largerFontReachesHeadersAndRows();
    void heightsOfManyRowsAreFittedInTheBackground();
    void handbookPageStartsTopLeftWithoutCutRow();
    void anchorListsShowLongestEntry();
};

void DesktopWindowTest::commandsWithPicturesHaveIcons()
{
    Window w;
    // The recent-file entries and the about box have no picture.
    const QStringList without{u"actFilePath1"_s, u"actFilePath2"_s, u"actFilePath3"_s,
                              u"actFilePath4"_s, u"actAbout"_s};
    for (QAction *a : w.form.actionList()) {
        if (without.contains(a->objectName()))
            continue;
        QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
        // Drawn, not only named: a menu's 16 and a toolbar's 22 pixels, at 1x and 2x.
        for (qreal scale : {1.0, 2.0}) {
            for (int size : {16, 22}) {
                const QImage image = a->icon().pixmap(QSize(size, size), scale).toImage();
                QVERIFY2(!image.isNull() && image.width() >= int(size * scale),
                         qPrintable(a->objectName()));
                bool painted = false;
                for (int y = 0; y < image.height() && !painted; ++y)
                    for (int x = 0; x < image.width() && !painted; ++x)
                        painted = qAlpha(image.pixel(x, y)) > 0;
                QVERIFY2(painted, qPrintable(a->objectName()));
            }
        }
    }
}

void DesktopWindowTest::toolbarFitsOneRowAt1280()
{
    Window w;
    QVERIFY(w.start(1280));
    QToolBar *bar = w.form.mainToolBar;
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY2(bar->sizeHint().width() <= 1280, qPrintable(QString::number(bar->sizeHint().width())));
    const QList<QAction *> actions = bar->actions();
    int top = -1;
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        QWidget *button = bar->widgetForAction(a);
        QVERIFY2(button && button->isVisible(), qPrintable(a->objectName()));
        if (top < 0)
            top = button->y();
        QCOMPARE(button->y(), top);
        // The caption names the button; the hint stays in the status bar.
        QVERIFY2(!a->toolTip().isEmpty() && !a->toolTip().contains(u'&'),
                 qPrintable(a->objectName()));
    }
    QCOMPARE(w.form.openProjectAction->toolTip(), u"打开 (Ctrl+O)"_s);
    QCOMPARE(w.form.newProjectAction->statusTip(), u"新建项目"_s);
    QCOMPARE(w.form.handbookAction->toolTip(), u"五金手册"_s);
}

void DesktopWindowTest::qtButtonsSpeakChinese()
{
    QVERIFY(loadQtChineseTranslations(*qApp));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY2(box.button(QMessageBox::Yes)->text().startsWith(u"是"_s),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    QVERIFY(box.button(QMessageBox::No)->text().startsWith(u"否"_s));
    QVERIFY(box.button(QMessageBox::Cancel)->text().startsWith(u"取消"_s));
}

void DesktopWindowTest::expressionColumnTakesSpareWidth()
{
    Window w;
    QVERIFY(w.start(1200));
    SheetView *grid = w.form.grid();
    QList<int> others;
    for (int c : {1, 2, 4, 5, 6})
        others << grid->columnWidth(c);
    const int narrow = grid->columnWidth(3);

    w.form.resize(1600, 800);
    QTRY_COMPARE(grid->columnWidth(3), narrow + 400);
    int c = 0;
    for (int col : {1, 2, 4, 5, 6})
        QCOMPARE(grid->columnWidth(col), others[c++]);
    // The columns end at the viewport's right edge: nothing spare, nothing cut.
    QCOMPARE(grid->horizontalHeader()->length(), grid->viewport()->width());

    // Narrower than the columns need: the expression column keeps its laid-out width.
    w.form.resize(700, 800);
    QTRY_COMPARE(grid->columnWidth(3), SheetView::defaultColumnWidth(3));
}

void DesktopWindowTest::draggedWidthsStay()
{
    Window w;
    QVERIFY(w.start(1400));
    SheetView *grid = w.form.grid();
    const int expression = grid->columnWidth(3);

    // A wider item column: the expression column gives the width back.
    dragColumnEdge(grid, 2, 60);
    QCOMPARE(grid->columnWidth(2), SheetView::defaultColumnWidth(2) + 60);
    QCOMPARE(grid->columnWidth(3), expression - 60);

    // The expression column dragged narrower stays so when the window grows; so does column 2.
    dragColumnEdge(grid, 3, -100);
    const int dragged = grid->columnWidth(3);
    QCOMPARE(dragged, expression - 160);
    w.form.resize(1600, 800);
    QTest::qWait(50);
    QCOMPARE(grid->columnWidth(3), dragged);
    QCOMPARE(grid->columnWidth(2), SheetView::defaultColumnWidth(2) + 60);
    // Opening another sheet keeps them too.
    w.form.openBlankSheet();
    QCOMPARE(grid->columnWidth(3), dragged);
}

void DesktopWindowTest::cutOffTextIsInTheTooltip()
{
    Window w;
    QVERIFY(w.start(1280));
    SheetView *grid = w.form.grid();
    const QString longExpression = u"(18.6-0.24*4)*3.3-1.8*2.1*3[门窗洞]"_s.repeated(6);
    w.form.setCellText(3, 1, longExpression);
    w.form.setCellText(3, 2, u"1.5*2"_s);
    w.form.setCellText(2, 3, u"钢筋混凝土矩形柱及异形柱模板与支架"_s);
    QVERIFY(!grid->cellTextFits(3, 1));
    QVERIFY(grid->cellTextFits(3, 2));
    QVERIFY(!grid->cellTextFits(2, 3));
    QVERIFY(grid->cellTextFits(2, 4)); // empty

    // Hovering the cut-off cell shows its whole text; the short one shows none.
    auto hover = [grid](int col, int row) {
        const QPoint at = grid->visualRect(grid->model()->index(row - 1, col)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
    };
    hover(3, 1);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(longExpression.toHtmlEscaped()));
    hover(3, 2);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void DesktopWindowTest::largerFontReachesHeadersAndRows()
{
    Window w;
    QVERIFY(w.start(1280));
    SheetView *grid = w.form.grid();
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int headerHeight = grid->horizontalHeader()->height();
    const int numbersWidth = grid->verticalHeader()->width();
    QFont large = grid->font();
    large.setPointSize(large.pointSize() * 2);
    w.platform.expectFont(large);
    w.form.fontAction->trigger();
    QCOMPARE(grid->font().pointSize(), large.pointSize());
    // The headers draw with the sheet's font (their viewports paint the texts) and grow.
    QCOMPARE(grid->horizontalHeader()->viewport()->font().pointSize(), large.pointSize());
    QCOMPARE(grid->verticalHeader()->viewport()->font().pointSize(), large.pointSize());
    QTRY_VERIFY(grid->horizontalHeader()->height() > headerHeight);
    QTRY_VERIFY(grid->verticalHeader()->width() > numbersWidth);
    QVERIFY(grid->verticalHeader()->defaultSectionSize() > rowHeight);
    QCOMPARE(grid->rowHeight(0), grid->verticalHeader()->defaultSectionSize());
    // Every status panel shows its whole text.
    QTest::qWait(50);
    for (QLabel *panel : w.form.statusPanels)
        QVERIFY2(panel->text().isEmpty()
                     || (panel->contentsRect().width()
                             >= panel->fontMetrics().horizontalAdvance(panel->text())
                         && panel->height() >= panel->sizeHint().height()),
                 qPrintable(panel->objectName()));
    QVERIFY(w.platform.clean());
}

// state: a window with an empty sheet
// action: 50,000 rows filled in one go, every 50th row with forty lines; while the heights
//         are fitted, rows are deleted from the top into the rows already done
// expected: the rows in sight are fitted at once and the rest later, with the progress in
//           the last status panel; in the end every many-line row is taller than one line
//           (none skipped where the rows moved up) and the panel shows the title again
void DesktopWindowTest::heightsOfManyRowsAreFittedInTheBackground()
{
    Window w;
    QVERIFY(w.start(1280));
    SheetView *grid = w.form.grid();
    SheetModel &model = w.form.sheetModel();
    const int normal = grid->verticalHeader()->defaultSectionSize();
    const QString title = w.form.statusPanels[3]->text();
    QStringList lines;
    for (int k = 1; k <= 40; ++k)
        lines << u"第%1行"_s.arg(k);
    const QString text = lines.join(u"\r\n"_s);
    {
        BulkScope bulk(model);
        model.setSheetRowCount(50001);
        for (int row = 2; row <= 50000; row += 50)
            model.setCell(SheetCol::Position, row, text);
    }
    QVERIFY(grid->fittingRowHeights());
    QVERIFY(grid->rowHeight(1) > normal);             // row 2, in sight
    QCOMPARE(grid->rowHeight(49951), normal);         // row 49952, not yet
    QVERIFY(w.form.statusPanels[3]->text().startsWith(u"行高调整中"_s));
    bool deleted = false;
    connect(grid, &SheetView::rowHeightsProgress, this, [&](int done, int total) {
        if (!deleted && done > 0 && done < total) {
            deleted = true;
            model.deleteSheetRows(1, done / 2 + 1);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(!grid->fittingRowHeights(), 60000);
    QVERIFY(deleted);
    for (int row = 1; row <= model.lastRow(); ++row) {
        const bool tall = model.rowHasLineBreak(row);
        QVERIFY2(tall ? grid->rowHeight(row - 1) > normal : grid->rowHeight(row - 1) == normal,
                 qPrintable(QString::number(row)));
    }
    QCOMPARE(w.form.statusPanels[3]->text(), title);
    QVERIFY(w.platform.clean());
}

void DesktopWindowTest::handbookPageStartsTopLeftWithoutCutRow()
{
    TempProgramFolder folder;
    ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    metalbook::HandbookWindow handbook(platform);
    QVERIFY(handbook.isConnected());
    handbook.show();
    QVERIFY(QTest::qWaitForWindowExposed(&handbook));
    auto select = [&](const QString &caption) {
        const QList<QTreeWidgetItem *> found =
            handbook.entryTree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        handbook.entryTree->setCurrentItem(found.first());
    };
    metalbook::HandbookGridView *grid = handbook.pageGrid;
    select(u"工字钢"_s);
    QTRY_VERIFY(grid->verticalScrollBar()->maximum() > 0
                && grid->horizontalScrollBar()->maximum() > 0);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QVERIFY(grid->verticalScrollBar()->value() > 0 && grid->horizontalScrollBar()->value() > 0);
    select(u"槽钢"_s);
    QCOMPARE(grid->verticalScrollBar()->value(), 0);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);

    // More rows than fit: the last pixel line of the grid crosses no cut-off row, so the
    // line between the first two columns does not reach it.
    QTRY_VERIFY(grid->verticalScrollBar()->maximum() > 0);
    const QImage picture = grid->viewport()->grab().toImage();
    const int x = grid->columnViewportPosition(1) - 1;
    QCOMPARE(picture.pixelColor(x, picture.height() - 1),
             grid->viewport()->palette().color(QPalette::Base));
    QVERIFY(platform.clean());
}

void DesktopWindowTest::anchorListsShowLongestEntry()
{
    anchor::AnchorageWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QComboBox *list : form.findChildren<QComboBox *>()) {
        const int width = list->width();
        list->showPopup();
        QAbstractItemView *view = list->view();
        QTRY_VERIFY(view->isVisible());
        for (int i = 0; i < list->count(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            QVERIFY2(view->viewport()->width() >= view->sizeHintForIndex(index).width(),
                     qPrintable(list->objectName() + u' ' + list->itemText(i)));
        }
        list->hidePopup();
        QCOMPARE(list->width(), width); // the control keeps its width
    }
}

QTEST_MAIN(DesktopWindowTest)
#include "tst_desktopwindow.moc"
