// The handbook window on a small handbook: start-up, the tree, the three kinds of page, both
// saves and the grid's editing rules. Boxes are answered by the scripted platform; a box the
// test did not announce fails it.

#include "handbookfixture.h"
#include "handbookgrid.h"
#include "handbookpages.h"
#include "handbookwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using qv::Platform;

namespace qv::metalbook::test {

namespace {

QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &category, const QString &entry = {})
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (top->text(0) != category)
            continue;
        if (entry.isEmpty())
            return top;
        for (int j = 0; j < top->childCount(); ++j)
            if (top->child(j)->text(0) == entry)
                return top->child(j);
    }
    return nullptr;
}

QStringList headers(const HandbookGridModel &grid)
{
    QStringList out;
    for (int col = 1; col < grid.colCount(); ++col)
        out << grid.cell(col, 0);
    return out;
}

QStringList gridRow(const HandbookGridModel &grid, int row)
{
    QStringList out;
    for (int col = 1; col < grid.colCount(); ++col)
        out << grid.cell(col, row);
    return out;
}

} // namespace

class HandbookWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HandbookFolder> m_env;
    std::unique_ptr<HandbookWindow> m_form;

    HandbookGridModel &grid() { return *m_form->pageGrid->gridModel(); }

    void select(const QString &category, const QString &entry = {})
    {
        QTreeWidgetItem *node = findNode(m_form->entryTree, category, entry);
        QVERIFY2(node, qPrintable(category + u'/' + entry));
        m_form->entryTree->setCurrentItem(node);
    }

    void expectSaved() { m_env->platform.expectBox(u"数据保存成功！"_s, Platform::Answer::Ok, u"提示"_s); }

    void checkClean() { QVERIFY2(m_env->platform.clean(), qPrintable(m_env->platform.report())); }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<HandbookFolder>();
        QVERIFY(m_env->load());
        m_form = std::make_unique<HandbookWindow>(m_env->platform);
        QVERIFY(m_form->isConnected());
    }

    void cleanup()
    {
        if (m_env)
            checkClean();
        m_form.reset();
        m_env.reset();
    }

    void startupWithoutItsFilesShowsTheMessageAndEnds_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("system database") << u"SysData.qvg"_s;
        QTest::newRow("workgroup file") << u"system/QVPwd.pwd"_s;
    }

    void startupWithoutItsFilesShowsTheMessageAndEnds()
    {
        QFETCH(QString, missing);
        QVERIFY(QFile::remove(m_env->folder.path(missing)));
        m_env->platform.expectBox(u"系统文件丢失，请重新安装软件！"_s, Platform::Answer::Ok,
                                  u"错误"_s);
        QCOMPARE(runHandbook(m_env->platform), 1);
        checkClean();
        QCOMPARE(m_env->platform.shownBoxes().constLast().icon, Platform::Icon::Error);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible());
    }

    void windowHasItsLayout()
    {
        QCOMPARE(m_form->windowTitle(), u"五金手册"_s);
        QCOMPARE(m_form->size(), QSize(964, 500));
        QCOMPARE(m_form->pos(), QPoint(35, 123));
        QCOMPARE(m_form->font().pixelSize(), 13);
        QCOMPARE(m_form->entryTree->indentation(), 19);
        QCOMPARE(m_form->entryTree->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(m_form->saveButton->text(), u"保存"_s);
        QCOMPARE(m_form->saveButton->geometry(), QRect(699, 48, 75, 25));
        QVERIFY(m_form->saveButton->isHidden());
        QCOMPARE(m_form->Label1->pos(), QPoint(16, 12));
        QCOMPARE(m_form->Label2->pos(), QPoint(16, 45));
        QVERIFY(m_form->Label1->text().isEmpty() && m_form->Label2->text().isEmpty());
        QCOMPARE(m_form->Panel2->height(), 81);
        QVERIFY(m_form->nodeIcons.size() >= 7);
        // An empty grid until an entry is chosen.
        QCOMPARE(grid().colCount(), 1);
        QCOMPARE(grid().gridRowCount(), 2);
    }

    void treeListsCategoriesWithTheirEntriesInStoredOrder()
    {
        QTreeWidget *tree = m_form->entryTree;
        QStringList shape;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = tree->topLevelItem(i);
            QCOMPARE(top->data(0, HandbookWindow::ImageIndexRole).toInt(), 4);
            QCOMPARE(top->data(0, HandbookWindow::SelectedIndexRole).toInt(), 6);
            QStringList entries;
            for (int j = 0; j < top->childCount(); ++j) {
                QCOMPARE(top->child(j)->data(0, HandbookWindow::ImageIndexRole).toInt(), 2);
                QCOMPARE(top->child(j)->data(0, HandbookWindow::SelectedIndexRole).toInt(), 0);
                QCOMPARE(top->child(j)->childCount(), 0);
                entries << top->child(j)->text(0);
            }
            shape << top->text(0) + u':' + entries.join(u',');
        }
        QCOMPARE(shape, QStringList({u"基本资料:常用密度,常用型材计算公式,说明"_s,
                                     u"型钢:角钢,槽钢"_s, u"空类:"_s,
                                     u"管材:角钢,缺公式,坏列,无参数"_s}));
    }

    // The view makes its first node current when the tree first gets the focus, as it does
    // when the window opens: that is no choice of the user's, and a click on that node is.
    void focusAtStartShowsNoPageUntilANodeIsClicked()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->entryTree->setFocus(Qt::TabFocusReason);
        QVERIFY(m_form->entryTree->currentItem());
        QCOMPARE(grid().colCount(), 1);
        QCOMPARE(grid().gridRowCount(), 2);
        QVERIFY(m_form->saveButton->isHidden());

        QTreeWidgetItem *first = m_form->entryTree->currentItem();
        const QRect rect = m_form->entryTree->visualItemRect(first);
        QTest::mouseClick(m_form->entryTree->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(m_form->entryTree->currentItem()->text(0), u"常用密度"_s);
        QCOMPARE(headers(grid()), QStringList({u"类别"_s, u"材料名称"_s, u"密度(g/cm3)"_s}));
        QVERIFY(m_form->saveButton->isVisible());
        // The keyboard moves on from there.
        QTest::keyClick(m_form->entryTree, Qt::Key_Down);
        QCOMPARE(m_form->entryTree->currentItem()->text(0), u"常用型材计算公式"_s);
        QCOMPARE(grid().colCount(), 5);
        QVERIFY(m_form->saveButton->isHidden());
    }

    void selectingACategoryShowsItsFirstEntry()
    {
        select(u"型钢"_s);
        QCOMPARE(m_form->entryTree->currentItem()->text(0), u"角钢"_s);
        QCOMPARE(headers(grid()), QStringList({u"型号"_s, u"b"_s, u"P(g/cm3)"_s, u"G(kg/m)"_s}));
        QVERIFY(m_form->saveButton->isVisibleTo(m_form.get()));
    }

    void categoryWithoutEntriesAndOtherBasicEntriesChangeNothing()
    {
        select(u"基本资料"_s, u"常用型材计算公式"_s);
        const QStringList before = headers(grid());
        select(u"空类"_s);
        QCOMPARE(m_form->entryTree->currentItem()->text(0), u"空类"_s);
        QCOMPARE(headers(grid()), before);
        QVERIFY(m_form->saveButton->isHidden());
        select(u"基本资料"_s, u"说明"_s);
        QCOMPARE(headers(grid()), before);
        QVERIFY(m_form->saveButton->isHidden());
    }

    void densityPageListsSystemAndUserDensities()
    {
        select(u"基本资料"_s, u"常用密度"_s);
        QCOMPARE(headers(grid()), QStringList({u"类别"_s, u"材料名称"_s, u"密度(g/cm3)"_s}));
        QCOMPARE(grid().colWidth(1), 56);
        QCOMPARE(grid().colWidth(2), 160);
        QCOMPARE(grid().colWidth(3), 160);
        QVERIFY(grid().colAlignment(1) & Qt::AlignHCenter);
        QVERIFY(grid().colAlignment(3) & Qt::AlignRight);
        QCOMPARE(gridRow(grid(), 1), QStringList({u"系统"_s, u"钢材"_s, u"7.85"_s}));
        QCOMPARE(gridRow(grid(), 2), QStringList({u"自定义"_s, u"木材"_s, u"0.5"_s}));
        QVERIFY(!grid().rowHasText(3));
        QCOMPARE(grid().gridRowCount(), 100);
        QVERIFY(m_form->saveButton->isVisibleTo(m_form.get()));
        QVERIFY(m_form->Label1->text().isEmpty());
    }

    void formulaPageDropsTheUnitLegend()
    {
        select(u"型钢"_s, u"角钢"_s); // leaves labels and the button on
        select(u"基本资料"_s, u"常用型材计算公式"_s);
        QCOMPARE(headers(grid()),
                 QStringList({u"类别"_s, u"钢材类型"_s, u"横截面计算公式"_s, u"变量说明"_s}));
        QCOMPARE((QList<int>{grid().colWidth(1), grid().colWidth(2), grid().colWidth(3),
                             grid().colWidth(4)}),
                 (QList<int>{56, 140, 230, 300}));
        QCOMPARE(gridRow(grid(), 1), QStringList({u"系统"_s, u"角钢"_s, u"A=d(2b-d)"_s, u"b-边宽"_s}));
        QCOMPARE(gridRow(grid(), 2), QStringList({u"自定义"_s, u"槽钢"_s, u"A=hd"_s, u"h-高"_s}));
        // Only the first occurrence goes, wherever it stands.
        QCOMPARE(grid().cell(4, 3), u"D-外径;尾"_s);
        QCOMPARE(grid().gridRowCount(), 6); // five formulas, not raised to 100
        QVERIFY(m_form->saveButton->isHidden());
        QVERIFY(m_form->Label1->text().isEmpty() && m_form->Label2->text().isEmpty());
    }

    void sectionTableShowsModelsDensitiesAndLabels()
    {
        select(u"型钢"_s, u"角钢"_s);
        QCOMPARE(headers(grid()), QStringList({u"型号"_s, u"b"_s, u"P(g/cm3)"_s, u"G(kg/m)"_s}));
        for (int col = 1; col <= 4; ++col) {
            QCOMPARE(grid().colWidth(col), 90);
            QVERIFY(grid().colAlignment(col) & Qt::AlignRight);
        }
        // A stored "0" or empty density reads as the default.
        QCOMPARE(gridRow(grid(), 1), QStringList({u"L50×5"_s, u"50"_s, u"7.851"_s, u"3.77"_s}));
        QCOMPARE(gridRow(grid(), 2), QStringList({u"L63×6"_s, u"63"_s, u"7.851"_s, u"5.72"_s}));
        QCOMPARE(gridRow(grid(), 3), QStringList({u"L70×7"_s, u"70"_s, u"7.80"_s, u"7.40"_s}));
        QVERIFY(!grid().rowHasText(4));
        QCOMPARE(grid().gridRowCount(), 100);
        QCOMPARE(m_form->Label1->text(), u"重量计算公式：G=A×P/10"_s);
        QCOMPARE(m_form->Label2->text(), u"变 量  说 明：b-边宽;P(g/cm3);G(kg/m);L(长)"_s);

        // No model column, and a last name without ";".
        select(u"型钢"_s, u"槽钢"_s);
        QCOMPARE(headers(grid()),
                 QStringList({u"h"_s, u"b"_s, u"d"_s, u"P(g/cm3)"_s, u"G(kg/m)"_s}));
        QCOMPARE(gridRow(grid(), 1),
                 QStringList({u"100"_s, u"48"_s, u"5.3"_s, u"7.85"_s, u"10.0"_s}));
    }

    void sameEntryCaptionInTwoCategoriesStaysApart()
    {
        select(u"管材"_s, u"角钢"_s);
        QCOMPARE(headers(grid()), QStringList({u"Dw"_s, u"t"_s, u"P(g/cm3)"_s, u"G(kg/m)"_s}));
        QCOMPARE(gridRow(grid(), 1), QStringList({u"89"_s, u"4"_s, u"7.85"_s, u"8.38"_s}));
        QVERIFY(!grid().rowHasText(2));
    }

    void missingFormulaRowKeepsColumnsAndLabels()
    {
        select(u"型钢"_s, u"角钢"_s);
        select(u"管材"_s, u"缺公式"_s);
        QCOMPARE(headers(grid()), QStringList({u"型号"_s, u"b"_s, u"P(g/cm3)"_s, u"G(kg/m)"_s}));
        QCOMPARE(m_form->Label1->text(), u"重量计算公式：G=A×P/10"_s);
        QVERIFY(!grid().rowHasText(1)); // 缺公式 has no rows

        // An empty Value gets its labels but keeps the columns.
        select(u"管材"_s, u"无参数"_s);
        QCOMPARE(headers(grid()), QStringList({u"型号"_s, u"b"_s, u"P(g/cm3)"_s, u"G(kg/m)"_s}));
        QCOMPARE(m_form->Label1->text(), u"重量计算公式：G=?"_s);
    }

    void headerThatIsNoFieldGivesAnErrorAndTouchesNoData()
    {
        const QStringList stored = m_env->rows(u"select * from wjsc"_s);
        m_env->platform.expectBox(u"列“oops”不是型材数据表的字段，无法显示该型材表。"_s,
                                  Platform::Answer::Ok, u"错误"_s);
        select(u"管材"_s, u"坏列"_s);
        checkClean();
        QCOMPARE(headers(grid()), QStringList({u"型号"_s, u"b"_s, u"oops"_s, u"P(g/cm3)"_s,
                                               u"G(kg/m)"_s}));

        grid().setCell(1, 1, u"新"_s);
        m_env->platform.expectBox(u"列“oops”不是型材数据表的字段，数据未保存。"_s,
                                  Platform::Answer::Ok, u"错误"_s);
        m_form->saveEntry();
        checkClean();
        QCOMPARE(m_env->rows(u"select * from wjsc"_s), stored);
    }

    void databaseErrorOnAPageIsReportedAndTheWindowGoesOn()
    {
        m_env->conn.exec(u"drop table wjsc"_s);
        m_env->platform.expectErrorContaining(u"wjsc"_s);
        select(u"型钢"_s, u"角钢"_s);
        QCOMPARE(m_env->platform.errorsShown().size(), 1);
        select(u"基本资料"_s, u"常用密度"_s);
        QCOMPARE(gridRow(grid(), 1), QStringList({u"系统"_s, u"钢材"_s, u"7.85"_s}));
    }

    void savingDensitiesReplacesThePage()
    {
        select(u"基本资料"_s, u"常用密度"_s);
        grid().setCell(1, 2, QString()); // empty 类别: user density
        grid().setCell(1, 3, u"系统"_s);
        grid().setCell(2, 3, u"铝"_s);
        grid().setCell(3, 3, u"2.7"_s);
        grid().setCell(1, 5, u"系统"_s); // only a 类别: dropped
        grid().setCell(1, 7, u"系"_s);
        grid().setCell(3, 7, u"1.0"_s); // no name, but a density: kept as a user density
        expectSaved();
        m_form->saveEntry();
        checkClean();
        QCOMPARE(m_env->rows(u"select type, CLName, MiDu from CalcFomula where type >= 3"_s),
                 QStringList({u"3|钢材|7.85"_s, u"4|木材|0.5"_s, u"3|铝|2.7"_s, u"4||1.0"_s}));
        // The formulas are not touched.
        QCOMPARE(m_env->rows(u"select count(*) from CalcFomula where type <= 2"_s),
                 QStringList{u"5"_s});
    }

    void savingASectionTableReplacesItsRowsOnly()
    {
        select(u"型钢"_s, u"角钢"_s);
        grid().setCell(1, 2, QString());
        grid().setCell(2, 2, QString());
        grid().setCell(3, 2, QString());
        grid().setCell(4, 2, QString()); // row 2 emptied: removed
        grid().setCell(1, 5, u"L80×8"_s);
        grid().setCell(2, 5, u"80"_s);
        grid().setCell(3, 5, QString()); // empty density stored as the default
        grid().setCell(4, 5, u"9.66"_s);
        grid().setCell(3, 1, u"0"_s);
        const QString expected =
            u"角钢|2|1|L50×5|50|7.851|3.77,角钢|2|1|L70×7|70|7.80|7.40,角钢|2|1|L80×8|80|7.851|9.66"_s;
        const QString sql =
            uR"sql(select caption, "index", type, XH, b, "P(g/cm3)", "G(kg/m)" from wjsc where caption='角钢' and "index"=2)sql"_s;
        for (int round = 0; round < 2; ++round) { // a second save leaves the same rows
            expectSaved();
            m_form->saveEntry();
            checkClean();
            QCOMPARE(m_env->rows(sql).join(u','), expected);
        }
        // The other categories' rows stay.
        QCOMPARE(m_env->rows(uR"sql(select Dw from wjsc where "index"=4)sql"_s), QStringList{u"89"_s});
        QCOMPARE(m_env->rows(u"select h from wjsc where caption='槽钢'"_s), QStringList{u"100"_s});
    }

    void failedSaveLeavesTheStoredPageAndReportsTheError_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("stored");
        QTest::newRow("section table")
            << u"型钢"_s << u"角钢"_s
            << u"create trigger boom before insert on wjsc when new.XH = 'L63×6' "
               "begin select raise(abort, 'disk full'); end"_s
            << u"select * from wjsc"_s;
        QTest::newRow("densities")
            << u"基本资料"_s << u"常用密度"_s
            << u"create trigger boom before insert on CalcFomula when new.CLName = '木材' "
               "begin select raise(abort, 'disk full'); end"_s
            << u"select * from CalcFomula"_s;
    }

    void failedSaveLeavesTheStoredPageAndReportsTheError()
    {
        QFETCH(QString, category);
        QFETCH(QString, entry);
        QFETCH(QString, trigger);
        QFETCH(QString, stored);
        m_env->conn.exec(trigger);
        const QStringList before = m_env->rows(stored);
        select(category, entry);
        grid().setCell(2, 4, u"新行"_s);
        // The failure is reported instead of the success message.
        m_env->platform.expectErrorContaining(u"disk full"_s);
        m_form->saveEntry();
        QCOMPARE(m_env->platform.errorsShown().size(), 1);
        QCOMPARE(m_env->rows(stored), before);
    }

    void enterOnTheLastRowAddsARowWhenItHoldsText()
    {
        m_form->show();
        select(u"基本资料"_s, u"常用密度"_s);
        HandbookGridView *view = m_form->pageGrid;
        auto typeAndEnter = [&](int gridRow, const QString &text) {
            view->setCurrentIndex(grid().index(gridRow - 1, 1));
            view->edit(view->currentIndex());
            QLineEdit *editor = nullptr;
            for (QLineEdit *open : view->viewport()->findChildren<QLineEdit *>())
                if (open->isVisible())
                    editor = open;
            QVERIFY(editor);
            editor->setText(text); // typed, not yet in the cell
            QTest::keyClick(editor, Qt::Key_Return);
        };
        typeAndEnter(99, QString()); // empty last row: nothing
        QCOMPARE(grid().gridRowCount(), 100);
        typeAndEnter(50, u"x"_s); // not the last row: nothing
        QCOMPARE(grid().gridRowCount(), 100);
        typeAndEnter(99, u"铜"_s); // the text just typed counts
        QCOMPARE(grid().cell(2, 99), u"铜"_s);
        QCOMPARE(grid().gridRowCount(), 101);
        typeAndEnter(99, u"铝"_s); // no longer the last row
        QCOMPARE(grid().gridRowCount(), 101);
        // Other keys in the editor add nothing.
        m_form->handleGridEditKey(Qt::Key_Tab);
        QCOMPARE(grid().gridRowCount(), 101);
    }

    void cellBlocksCopyAndPasteThroughTheClipboard()
    {
        select(u"型钢"_s, u"角钢"_s);
        HandbookGridView *view = m_form->pageGrid;
        view->selectionModel()->select(QItemSelection(grid().index(0, 0), grid().index(1, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        view->copySelection();
        QCOMPARE(QApplication::clipboard()->text(), u"L50×5\t50\nL63×6\t63"_s);

        // A spreadsheet block (CRLF, trailing line break) pasted at the last row grows the grid
        // and drops what runs past the last column.
        QApplication::clipboard()->setText(u"a\tb\tc\td\te\r\nf\tg\r\n"_s);
        view->setCurrentIndex(grid().index(98, 2));
        view->paste();
        QCOMPARE(grid().gridRowCount(), 101);
        QCOMPARE(gridRow(grid(), 99), QStringList({QString(), QString(), u"a"_s, u"b"_s}));
        QCOMPARE(gridRow(grid(), 100), QStringList({QString(), QString(), u"f"_s, u"g"_s}));

        view->selectionModel()->select(QItemSelection(grid().index(98, 2), grid().index(99, 3)),
                                       QItemSelectionModel::ClearAndSelect);
        view->cutSelection();
        QCOMPARE(QApplication::clipboard()->text(), u"a\tb\nf\tg"_s);
        QVERIFY(!grid().rowHasText(99) && !grid().rowHasText(100));
    }

    void valueNamesSplitAtEverySemicolon_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("trailing") << u"b;"_s << QStringList{u"b"_s};
        QTest::newRow("no trailing") << u"h;b"_s << QStringList({u"h"_s, u"b"_s});
        QTest::newRow("empty between") << u"a;;c;"_s << QStringList({u"a"_s, QString(), u"c"_s});
        QTest::newRow("only separator") << u";"_s << QStringList{QString()};
    }

    void valueNamesSplitAtEverySemicolon()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, names);
        QCOMPARE(HandbookPages::splitValueNames(value), names);
    }
};

} // namespace qv::metalbook::test

QTEST_MAIN(qv::metalbook::test::HandbookWindowTest)
#include "tst_window.moc"
