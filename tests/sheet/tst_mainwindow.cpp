// The main window driven as a user drives it: typing through the grid's editor, F5, the
// summary tree, the questions answered from a script.

#include "evaluator.h"
#include "handexpressions.h"
#include "mainwindow.h"
#include "numberformat.h"
#include "progresswindow.h"
#include "scriptedplatform.h"
#include "sheetsearch.h"
#include "sheetview.h"
#include "texthelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString kAskExit = u"是否退出QelvoMarnis工程量计算稿？"_s;
const QString kAskUpdate = u"引用变量的值已改变，是否更新所有记录？这需要一些时间。"_s;

// Texts of a menu's or toolbar's entries, "|" for a separator.
QStringList entries(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? u"|"_s : a->objectName().isEmpty() ? a->text() : a->objectName());
    return out;
}

// The scripted platform, with a look at the program at the moment each box comes up.
class WatchedPlatform : public ScriptedPlatform
{
public:
    using ScriptedPlatform::ScriptedPlatform;
    Answer messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                      Buttons buttons) override
    {
        if (onBox)
            onBox();
        return ScriptedPlatform::messageBox(parent, text, caption, icon, buttons);
    }
    std::function<void()> onBox;
};

// A started window on a temporary program folder with an empty sheet.
struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}

    bool start()
    {
        if (!form.initialize())
            return false;
        form.openBlankSheet();
        form.resize(1400, 800);
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }

    // Types `text` into a cell through the grid's in-place editor and presses Enter.
    void type(int col, int row, const QString &text)
    {
        SheetView *grid = form.grid();
        grid->setFocus();
        grid->setCurrentCell(col, row);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
        QVERIFY2(editor, "no in-place editor opened");
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(editor->text(), text);
        const QModelIndex at = grid->currentIndex();
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on Enter through the event loop.
        QTRY_VERIFY(!grid->indexWidget(at));
    }

    QString cell(int col, int row) { return form.cellText(col, row); }

    TempProgramFolder folder;
    WatchedPlatform platform;
    MainWindow form;
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startWithoutSystemFilesEnds_data();
    void startWithoutSystemFilesEnds();
    void startCreatesProjectFolder();
    void actionListOrderCaptionsHintsShortcuts();
    void menusToolbarAndContextMenuInOrder();
    void statusPanels();
    void sheetColumnsAndHeader();
    void typingEvaluatesAndMarksErrors();
    void handExpressionsTypedAndPasted();
    void referenceQuestionAnsweredFromScript();
    void referencesThroughTheWindow_data();
    void referencesThroughTheWindow();
    void f5AddsSummaryAndTreeFindsIt();
    void cancelSummaryUndoesAsOneStep();
    void summaryTreeToggleResizesExpressionColumn();
    void multiLineRowsGetTheirHeight();
    void closeAsksAndNoKeepsEverything();
    void f1ReachesTheWindowFromAnyControl();
    void progressWindowProtocol();
    void progressWindowPaintsDuringBlockingWork();
    void longPasteAsksWithoutTheProgressWindowAndKeepsIt();
    void progressWindowGivesBackOnlyTheActivationItTook();
};

void MainWindowTest::startWithoutSystemFilesEnds_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("system database") << u"SysData.qvg"_s;
    QTest::newRow("workgroup file") << u"system/QVPwd.pwd"_s;
}

void MainWindowTest::startWithoutSystemFilesEnds()
{
    QFETCH(QString, missing);
    Window w;
    QVERIFY(QFile::remove(w.folder.path(missing)));
    w.platform.expectBox(u"系统文件丢失，请重新安装软件！"_s, Platform::Answer::Ok, u"错误"_s);
    QVERIFY(!w.form.initialize());
    QCOMPARE(w.platform.shownBoxes().constFirst().icon, Platform::Icon::Error);
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

void MainWindowTest::startCreatesProjectFolder()
{
    Window w;
    const QString myFiles = w.folder.path(u"我的文件"_s);
    QDir(myFiles).removeRecursively();
    QVERIFY(w.form.initialize());
    QVERIFY(QDir(myFiles).exists());
    QCOMPARE(w.form.windowTitle(), u"QelvoMarnis工程量计算稿"_s);
    QVERIFY(w.form.evaluator());
    QVERIFY(!w.form.evaluator()->showsMessages());
    QVERIFY(w.form.sheetView->isHidden()); // no project yet
    QVERIFY(!w.form.pasteAction->isEnabled());
    // The View-menu item of the summary tree is the command summaryTreeAction: off without a project.
    QVERIFY(!w.form.summaryTreeAction->isEnabled());
    QVERIFY(!w.form.summaryTreeToggle->isEnabled());
    w.form.openBlankSheet();
    QVERIFY(w.form.summaryTreeToggle->isEnabled());
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

void MainWindowTest::actionListOrderCaptionsHintsShortcuts()
{
    Window w;
    const QStringList names{
        u"actNewP"_s, u"actOpenP"_s, u"actCloseP"_s, u"actSaveP"_s, u"actSaveAs"_s,
        u"actSaveToExcel"_s, u"actPrintD"_s, u"actPrint"_s, u"actExit"_s, u"actUndo"_s,
        u"actReDo"_s, u"actCut"_s, u"actCopy"_s, u"actPaste"_s, u"actInsertLine"_s,
        u"actDelLiine"_s, u"actDelete"_s, u"actAddCalcLine"_s, u"actSysSet"_s,
        u"actShowMLS"_s, u"actAddSign"_s, u"actAddFomula"_s, u"actDecFomula"_s,
        u"actFilePath1"_s, u"actFilePath2"_s, u"actFilePath3"_s, u"actFilePath4"_s,
        u"actTaLeft"_s, u"actTaCenter"_s, u"actTaRight"_s, u"actAddPoint"_s, u"actDecPoint"_s,
        u"actShowHZMLS"_s, u"actSysFont"_s, u"actHelp"_s, u"actTSZF"_s, u"actFunc"_s,
        u"actBiaoZhu"_s, u"actComponentCalc"_s, u"acDataMaintenance"_s, u"acWjShC"_s,
        u"acGJanchorlen"_s, u"acSoilconv"_s, u"actAbout"_s, u"actFind"_s, u"actFindNext"_s,
        u"actFindPrevious"_s, u"actReplace"_s, u"actGoToRow"_s};
    QStringList actual;
    for (QAction *a : w.form.actionList())
        actual << a->objectName();
    QCOMPARE(actual, names);
    for (const QString &n : names)
        QCOMPARE(w.form.action(n)->objectName(), n);

    struct Row
    {
        const char16_t *name, *caption, *hint, *shortcut;
    };
    const Row rows[] = {
        {u"actNewP", u"新建(&N)...", u"新建项目", u"Ctrl+N"},
        {u"actOpenP", u"打开(&O)...", u"打开项目", u"Ctrl+O"},
        {u"actExit", u"退出(&E)...", u"退出", u"Ctrl+E"},
        {u"actInsertLine", u"插入行", u"插入行", u"Ins"},
        {u"actDelete", u"删除内容", u"删除内容", u"Del"},
        {u"actDelLiine", u"删除行", u"删除行", u"Ctrl+D"},
        {u"actAddCalcLine", u"增加/取消工程量汇总行", u"增加/取消工程量汇总行", u"F5"},
        {u"actShowMLS", u"汇总结构图(&D)", u"显隐汇总结构图", u""},
        {u"actAbout", u"关于...", u"", u""},
        // The shape calculator and the companions say what they open.
        {u"actComponentCalc", u"构件计算", u"用参数化图形计算构件工程量，并可写入计算稿", u""},
        {u"acWjShC", u"五金手册", u"打开五金手册：材料密度、截面公式和型钢规格表", u""},
        {u"acGJanchorlen", u"锚固计算", u"打开钢筋锚固计算：锚固长度、搭接长度和钢筋重量", u""},
        {u"acSoilconv", u"soilconv", u"启动soilconv", u""},
        {u"actFind", u"查找(&F)...", u"在计算稿中查找", u"Ctrl+F"},
        {u"actFindNext", u"查找下一个", u"查找下一个匹配的单元格", u"F3"},
        {u"actFindPrevious", u"查找上一个", u"查找上一个匹配的单元格", u"Shift+F3"},
        {u"actReplace", u"替换(&H)...", u"在计算稿中查找并替换", u"Ctrl+H"},
        {u"actGoToRow", u"定位(&G)...", u"转到指定行号", u"Ctrl+G"},
    };
    for (const Row &r : rows) {
        QAction *a = w.form.action(QString::fromUtf16(r.name));
        QCOMPARE(a->text(), QString::fromUtf16(r.caption));
        QCOMPARE(a->statusTip(), QString::fromUtf16(r.hint));
        QCOMPARE(a->shortcut().toString(), QString::fromUtf16(r.shortcut));
    }
    QCOMPARE(w.form.handbookAction->property("category").toString(), u"工具"_s);
    QCOMPARE(w.form.labelListAction->property("category").toString(), u"数据"_s);
}

void MainWindowTest::menusToolbarAndContextMenuInOrder()
{
    Window w;
    const QList<QAction *> menus = w.form.mainMenu->actions();
    QStringList titles;
    for (QAction *m : menus)
        titles << m->text();
    QCOMPARE(titles, (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s, u"数据(&D)"_s, u"查看(&V)"_s,
                                  u"帮助(&H)"_s}));
    QCOMPARE(entries(menus[0]->menu()->actions()).join(u' '),
             u"actNewP actOpenP actCloseP | actSaveP actSaveAs actSaveToExcel actCompareProjects | actPrintD "
             "actPrint | actFilePath1 actFilePath2 actFilePath3 actFilePath4 | actExit"_s);
    QCOMPARE(entries(menus[1]->menu()->actions()).join(u' '),
             u"actUndo actReDo | actCut actCopy actPaste | actInsertLine actDelLiine actDelete | "
             "actFind actFindNext actFindPrevious actReplace actGoToRow | "
             "actAddCalcLine | actAddSign actAddFomula actDecFomula | actSysSet"_s);
    QCOMPARE(entries(menus[2]->menu()->actions()).join(u' '),
             u"actComponentCalc | acDataMaintenance 参数图形编辑 | actImportIfc actImportTable | actBillItem actBill"_s);
    QCOMPARE(entries(menus[3]->menu()->actions()).join(u' '),
             u"tbxtmActiveMachine | 工具栏(&T) 状态栏(&B)"_s);
    QVERIFY(w.form.toolbarToggle->isChecked() && w.form.statusBarToggle->isChecked());
    QCOMPARE(entries(menus[4]->menu()->actions()).join(u' '), u"actHelp actAbout"_s);
    QCOMPARE(entries(w.form.contextMenu->actions()).join(u' '),
             u"actUndo actReDo | actCut actCopy actPaste | actInsertLine actDelLiine actDelete | "
             "actFind actReplace actGoToRow | actAddCalcLine | actAddSign actAddFomula actDecFomula | actSysSet"
             " | actBillItem"_s);
    QCOMPARE(entries(w.form.mainToolBar->actions()).join(u' '),
             u"actNewP actOpenP actSaveP actCloseP | actPrintD actPrint actSaveToExcel actSysSet "
             "actAddCalcLine | actImportIfc actImportTable actComponentCalc acWjShC acGJanchorlen acSoilconv actTSZF actFunc "
             "actBiaoZhu actAddSign actAddFomula actDecFomula | actCut actCopy actPaste | actUndo "
             "actReDo | actInsertLine actDelLiine actDelete | actTaLeft actTaCenter actTaRight | "
             "actAddPoint actDecPoint actShowHZMLS | actSysFont actHelp | actExit"_s);
}

void MainWindowTest::statusPanels()
{
    Window w;
    QVERIFY(w.start());
    const QList<QLabel *> &p = w.form.statusPanels;
    QCOMPARE(p.size(), 4);
    QCOMPARE(p[0]->text(), QString());
    QCOMPARE(p[0]->width(), 0);
    QCOMPARE(p[1]->text(), u" 查看帮助请按F1"_s);
    QCOMPARE(p[1]->width(), 600);
    QCOMPARE(p[2]->width(), 180);
    QVERIFY(!p[2]->text().isEmpty());
    QCOMPARE(p[3]->text(), u"QelvoMarnis工程量计算稿"_s);
    QVERIFY(p[3]->width() >= p[3]->sizeHint().width()); // the title is not cut off

    // A hinted action shows its hint in panel 1.
    QStatusTipEvent tip(w.form.summaryRowAction->statusTip());
    QApplication::sendEvent(&w.form, &tip);
    QCOMPARE(p[1]->text(), u"增加/取消工程量汇总行"_s);
    // When the hint ends (the mouse leaves, the menu closes), no stale hint stays.
    QStatusTipEvent ended{QString()};
    QApplication::sendEvent(&w.form, &ended);
    QCOMPARE(p[1]->text(), u" 查看帮助请按F1"_s);
}

void MainWindowTest::sheetColumnsAndHeader()
{
    Window w;
    QVERIFY(w.start());
    SheetView *grid = w.form.grid();
    QVERIFY(grid->isVisible());
    QCOMPARE(w.form.sheetModel().sheetRowCount(), 100);
    const QStringList headers{u"计算部位"_s, u"项目名称"_s, u"计算表达式"_s, u"工程量"_s,
                              u"单位"_s, u"引用"_s, u"汇总行标志"_s, u"错误行标志"_s};
    for (int c = 1; c <= 8; ++c) {
        QCOMPARE(w.cell(c, 0), headers[c - 1]);
        QCOMPARE(w.form.sheetModel().headerData(c, Qt::Horizontal).toString(), headers[c - 1]);
    }
    QVERIFY(grid->isColumnHidden(7) && grid->isColumnHidden(8));
    for (int c = 1; c <= 6; ++c)
        QVERIFY(!grid->isColumnHidden(c));
    for (int c : {1, 2, 4, 5, 6})
        QVERIFY(grid->columnWidth(3) > grid->columnWidth(c));
    QCOMPARE(grid->verticalHeader()->model()->headerData(4, Qt::Vertical).toString(), u"5"_s);
}

void MainWindowTest::typingEvaluatesAndMarksErrors()
{
    Window w;
    QVERIFY(w.start());
    w.type(2, 1, u"墙"_s);
    w.type(3, 1, u"（３＋２）＊２"_s);
    QCOMPARE(w.cell(3, 1), u"(3+2)＊2=10"_s);
    QCOMPARE(w.cell(4, 1), u"10"_s);
    QVERIFY(w.form.isModified());
    QVERIFY(w.form.saveProjectAction->isEnabled());

    w.type(3, 2, u"B*2"_s);
    QCOMPARE(w.cell(3, 2), u"B*2=0"_s);
    QCOMPARE(w.cell(8, 2), u"1"_s);
    const QModelIndex errorCell = w.form.sheetModel().indexOf(1, 2);
    QCOMPARE(errorCell.data(Qt::BackgroundRole).value<QColor>(),
             w.form.sheetModel().rowColours().error);

    // The quantity column never opens an editor.
    w.form.grid()->setCurrentCell(4, 1);
    QTest::keyClick(w.form.grid(), Qt::Key_F2);
    QVERIFY(!w.form.grid()->indexWidget(w.form.grid()->currentIndex()));
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

// Each hand case typed into its own row and, in a second sheet, pasted as one block of cells:
// the plain value, or an error row (quantity 0, red, out of the summary) with the row and the
// reason in the status bar.
void MainWindowTest::handExpressionsTypedAndPasted()
{
    const QList<HandExpression> &cases = handExpressions();
    for (const bool paste : {false, true}) {
        Window w;
        QVERIFY(w.start());
        SheetModel &model = w.form.sheetModel();
        model.setSheetRowCount(int(cases.size()) + 10);
        w.form.sheet().toggleSummaryRow(1);
        QStringList lines;
        for (const HandExpression &c : cases)
            lines << handText(c).replace(u'\n', u' ');
        if (paste) {
            QGuiApplication::clipboard()->setText(lines.join(u'\n'));
            w.form.grid()->setFocus();
            w.form.grid()->setCurrentCell(SheetCol::JSBDS, 2);
            w.form.pasteAction->trigger();
        }
        double total = 0;
        for (int i = 0; i < cases.size(); ++i) {
            const HandExpression &c = cases.at(i);
            const int row = i + 2;
            if (!paste) {
                w.type(SheetCol::XMMC, row, u"墙"_s);
                w.type(SheetCol::JSBDS, row, lines.at(i));
            } else {
                w.form.sheet().commitEdit(SheetCol::XMMC, row, u"墙"_s);
            }
            const QString what = (paste ? u"pasted "_s : u"typed "_s) + lines.at(i);
            const QString quantity = c.quantity ? QString::fromUtf16(c.quantity) : u"0"_s;
            QVERIFY2(w.cell(SheetCol::gcl, row) == quantity,
                     qPrintable(what + u" gives "_s + w.cell(SheetCol::gcl, row)));
            QVERIFY2(w.cell(SheetCol::JSBDS, row) == ToHalfWidth(lines.at(i)) + u'=' + quantity,
                     qPrintable(what + u" shows "_s + w.cell(SheetCol::JSBDS, row)));
            QCOMPARE(w.cell(SheetCol::IsError, row), c.quantity ? u"0"_s : u"1"_s);
            QCOMPARE(model.displayColour(SheetCol::Position, row),
                     c.quantity ? model.rowColours().content : model.rowColours().error);
            if (!c.quantity && !paste) {
                const QString status = w.form.statusBarWidget->currentMessage();
                QVERIFY2(status.startsWith(u"第%1行：第"_s.arg(row)) && status.contains(u"字符处"_s),
                         qPrintable(what + u": "_s + status));
            }
            total += c.quantity ? QString::fromUtf16(c.quantity).toDouble() : 0;
        }
        QCOMPARE(model.cell(SheetCol::JSBDS, 1), u"墙="_s + formatQuantity(total, 2));
        QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
    }
}

void MainWindowTest::referenceQuestionAnsweredFromScript()
{
    Window w;
    QVERIFY(w.start());
    w.type(3, 1, u"12.5"_s);
    w.type(6, 1, u"A"_s);
    w.platform.expectBox(u"该引用已经存在，请重新录入引用名称"_s, Platform::Answer::Ok, u"提示"_s);
    w.type(6, 2, u"A"_s);
    w.type(3, 3, u"A*2"_s);
    QCOMPARE(w.cell(4, 3), u"25"_s);

    w.platform.expectBox(kAskUpdate, Platform::Answer::Yes, u"提示"_s);
    w.type(3, 1, u"10"_s);
    QCOMPARE(w.cell(3, 3), u"A*2=20"_s);
    QCOMPARE(w.platform.shownBoxes().last().icon, Platform::Icon::Question);
    QCOMPARE(w.platform.shownBoxes().last().buttons, Platform::Buttons::YesNo);
    QVERIFY(!w.form.progress().isOpen());
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

// Rows typed through the grid's editor ("expression|name" top to bottom), then one action:
// typing a cell ("type:col:row:text"), F2 and Enter on a row ("again:row"), a replace of
// all cells ("replace:from>to"). Then the quantities ("E": error row) and, moving onto the
// last error row and then onto a sound row, the status bar.
void MainWindowTest::referencesThroughTheWindow_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("reason");

    QTest::newRow("two-row cycle typed")
        << QStringList{u"2|A"_s, u"A+1|B"_s} << u"type:3:1:B+1"_s
        << QStringList{u"E"_s, u"E"_s} << u"第2行：引用循环：B → A → B"_s;
    QTest::newRow("three-row cycle typed")
        << QStringList{u"2|E1"_s, u"E1+1|F"_s, u"F+1|G"_s} << u"type:3:1:G+1"_s
        << QStringList{u"E"_s, u"E"_s, u"E"_s} << u"第3行：引用循环：G → F → E1 → G"_s;
    QTest::newRow("cycle by replace")
        << QStringList{u"2+0|A"_s, u"A+1|B"_s} << u"replace:2+0>B+1"_s
        << QStringList{u"E"_s, u"E"_s} << u"第2行：引用循环：B → A → B"_s;
    QTest::newRow("cycle broken by typing")
        << QStringList{u"B+1|A"_s, u"A+1|B"_s} << u"type:3:2:5"_s
        << QStringList{u"6"_s, u"5"_s} << QString();
    QTest::newRow("chain")
        << QStringList{u"2|AA"_s, u"AA+1|BB"_s, u"BB+1|CC"_s, u"CC*10|"_s} << u"type:3:1:10"_s
        << QStringList{u"10"_s, u"11"_s, u"12"_s, u"120"_s} << QString();
    QTest::newRow("row using an error row")
        << QStringList{u"12/0|KL"_s} << u"type:3:2:KL*2"_s << QStringList{u"E"_s, u"E"_s}
        << u"第2行：引用的“KL”所在行计算错误"_s;
    QTest::newRow("percent")
        << QStringList{u"3.6*2.4*10%|"_s, u"(1+5)%|"_s, u"2*%|"_s} << QString()
        << QStringList{u"0.86"_s, u"0.06"_s, u"E"_s}
        << u"第3行：第3个字符处的百分号“%”只能紧跟在数或右括号后面"_s;
    QTest::newRow("EOF undefined")
        << QStringList{u"EOF*2|"_s} << QString() << QStringList{u"E"_s}
        << u"第1行：第1个字符处的名称“EOF”没有定义"_s;
    QTest::newRow("EOF defined")
        << QStringList{u"5|EOF"_s, u"EOF*2|"_s} << QString() << QStringList{u"5"_s, u"10"_s}
        << QString();
    QTest::newRow("F2 and Enter")
        << QStringList{u"KL*2|"_s, u"5|"_s} << u"again:1"_s << QStringList{u"10"_s, u"5"_s}
        << QString();
    QTest::newRow("comma")
        << QStringList{u"3,5+1|"_s} << QString() << QStringList{u"E"_s}
        << u"第1行：第2个字符处的逗号不是运算符，两个数之间缺少运算符"_s;
}

void MainWindowTest::referencesThroughTheWindow()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    QFETCH(QString, reason);
    Window w;
    QVERIFY(w.start());
    // "F2 and Enter": the name comes after the row that uses it, by the model (no retyping).
    const bool again = action.startsWith(u"again:"_s);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList parts = rows.at(r).split(u'|');
        w.type(SheetCol::JSBDS, r + 1, parts.at(0));
        if (!parts.at(1).isEmpty())
            w.type(SheetCol::YinYong, r + 1, parts.at(1));
    }
    if (again) {
        // The name defined behind the row's back, as an older program version left it.
        w.form.sheetModel().setCell(SheetCol::YinYong, 2, u"KL"_s);
        w.form.sheet().syncReferenceNames();
        w.form.sheetModel().setCell(SheetCol::JSBDS, 1, u"KL*2=0"_s);
        w.form.sheetModel().setCell(SheetCol::gcl, 1, u"0"_s);
        w.form.sheetModel().setCell(SheetCol::IsError, 1, u"1"_s);
        SheetView *grid = w.form.grid();
        grid->setFocus();
        grid->setCurrentCell(SheetCol::JSBDS, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
        QVERIFY(editor);
        const QModelIndex at = grid->currentIndex();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!grid->indexWidget(at));
    } else if (action.startsWith(u"type:"_s)) {
        const QStringList p = action.split(u':');
        // A value that changes and reaches other rows asks once.
        if (p.at(3) == u"10"_s)
            w.platform.expectBox(kAskUpdate, Platform::Answer::Yes);
        w.type(p.at(1).toInt(), p.at(2).toInt(), p.mid(3).join(u':'));
    } else if (action.startsWith(u"replace:"_s)) {
        const QStringList p = action.mid(8).split(u'>');
        SheetSearch search(w.form.sheet());
        search.setOptions({p.at(0), SheetCol::JSBDS, false, false});
        search.replaceAll(p.at(1));
    }
    QStringList shown;
    for (int r = 1; r <= expected.size(); ++r)
        shown << (w.form.sheetModel().isErrorRow(r) ? u"E"_s : w.cell(SheetCol::gcl, r));
    QCOMPARE(shown, expected);
    for (int r = 1; r <= expected.size(); ++r) {
        if (w.form.sheetModel().isErrorRow(r))
            QCOMPARE(w.form.sheetModel().displayColour(SheetCol::Position, r),
                     w.form.sheetModel().rowColours().error);
    }
    // The status bar follows the selected row.
    SheetView *grid = w.form.grid();
    grid->setCurrentCell(SheetCol::XMMC, 20);
    QCOMPARE(w.form.statusBarWidget->currentMessage(), QString());
    const int lastError = int(expected.lastIndexOf(u"E"_s)) + 1;
    if (lastError > 0) {
        grid->setCurrentCell(SheetCol::XMMC, lastError);
        QCOMPARE(w.form.statusBarWidget->currentMessage(), reason);
        grid->setCurrentCell(SheetCol::XMMC, 20);
        QCOMPARE(w.form.statusBarWidget->currentMessage(), QString());
    }
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

void MainWindowTest::f5AddsSummaryAndTreeFindsIt()
{
    Window w;
    QVERIFY(w.start());
    w.form.summaryTreeAction->trigger();
    w.type(2, 2, u"墙"_s);
    w.type(3, 2, u"3"_s);
    w.type(5, 2, u"m3"_s);
    w.form.grid()->setCurrentCell(1, 2);
    QTest::keyClick(w.form.grid(), Qt::Key_F5);
    QVERIFY(w.form.sheetModel().isSummaryRow(2));
    QCOMPARE(w.form.grid()->currentSheetRow(), 2);
    QCOMPARE(w.cell(3, 2), u"墙=3"_s);
    QCOMPARE(w.cell(5, 2), u"m3"_s);
    w.type(1, 2, u"一层"_s);
    QCOMPARE(w.form.summaryTree->topLevelItemCount(), 1);
    QTreeWidgetItem *node = w.form.summaryTree->topLevelItem(0);
    QCOMPARE(node->text(0), u"2 一层"_s);

    // The tree leads back to the row.
    w.form.grid()->setCurrentCell(3, 40);
    const QRect r = w.form.summaryTree->visualItemRect(node);
    QTest::mouseClick(w.form.summaryTree->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(w.form.grid()->currentSheetRow(), 2);
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

void MainWindowTest::cancelSummaryUndoesAsOneStep()
{
    Window w;
    QVERIFY(w.start());
    w.form.grid()->setCurrentCell(1, 1);
    w.form.summaryRowAction->trigger();
    w.type(1, 1, u"一层"_s);
    w.type(2, 2, u"墙"_s);
    w.type(3, 2, u"2"_s);
    w.form.setModified(false);
    w.form.grid()->setCurrentCell(1, 1);
    w.form.summaryRowAction->trigger();
    QCOMPARE(w.cell(7, 1), u"3"_s);
    QCOMPARE(w.cell(1, 1), u"一层"_s);
    QCOMPARE(w.form.summaryTree->topLevelItemCount(), 0);
    QVERIFY(w.form.isModified());
    QCOMPARE(w.form.sheetModel().undoStack()->undoText(), u"取消汇总行"_s);
    w.form.setModified(false);
    w.form.undoAction->trigger();
    QVERIFY(w.form.sheetModel().isSummaryRow(1));
    QCOMPARE(w.cell(3, 1), u"墙=2"_s);
    QVERIFY(w.form.isModified()); // the sheet changed back: unsaved again
}

void MainWindowTest::summaryTreeToggleResizesExpressionColumn()
{
    Window w;
    QVERIFY(w.start());
    const int before = w.form.grid()->columnWidth(3);
    QVERIFY(!w.form.summaryTree->isVisible());
    w.form.summaryRowsTreeAction->trigger();
    QVERIFY(w.form.summaryTree->isVisible());
    QCOMPARE(w.form.summaryTree->width(), 120);
    QVERIFY(w.form.summaryTreeToggle->isChecked());
    // The expression column gives the tree its width once the window has laid it out.
    QTRY_COMPARE(w.form.grid()->columnWidth(3), before - 120);
    w.form.summaryTreeToggle->trigger();
    QVERIFY(!w.form.summaryTree->isVisible());
    QVERIFY(!w.form.summaryTreeToggle->isChecked());
    QTRY_COMPARE(w.form.grid()->columnWidth(3), before);
}

void MainWindowTest::multiLineRowsGetTheirHeight()
{
    Window w;
    QVERIFY(w.start());
    QHeaderView *rows = w.form.grid()->verticalHeader();
    const int normal = rows->defaultSectionSize();
    w.form.grid()->setCurrentCell(1, 1);
    w.form.summaryRowAction->trigger();
    w.type(2, 2, u"墙"_s);
    w.type(3, 2, u"1"_s);
    w.type(2, 3, u"梁"_s);
    w.type(3, 3, u"2"_s);
    QCOMPARE(w.cell(3, 1), u"墙=1\r\n梁=2"_s);
    QVERIFY(rows->sectionSize(0) > normal);
    // Every line of a summary is shown: the row is as high as its cells' text needs, also
    // with Chinese item names, whose glyphs come from a taller fallback font, and after
    // another font is chosen.
    auto neededHeight = [&] {
        QStyleOptionViewItem option;
        option.initFrom(w.form.grid());
        option.font = w.form.grid()->font();
        option.features |= QStyleOptionViewItem::WrapText;
        const QModelIndex index = w.form.grid()->model()->index(0, 3);
        option.rect = QRect(0, 0, w.form.grid()->columnWidth(3), rows->sectionSize(0));
        return w.form.grid()->itemDelegate()->sizeHint(option, index).height();
    };
    auto showsEveryLine = [&] {
        const int needed = neededHeight();
        if (rows->sectionSize(0) < needed)
            qWarning("row height %d, its text needs %d", rows->sectionSize(0), needed);
        return rows->sectionSize(0) >= needed;
    };
    for (const QString &items : {u"外墙=97.45\r\n内墙=69.12\r\n梁=2.99\r\n柱=6.6"_s,
                                 u"板=26.78\r\n过梁=0.3"_s}) {
        w.form.setCellText(3, 1, items);
        QVERIFY(showsEveryLine());
    }
    w.platform.expectFont(QFont(u"Noto Sans CJK SC"_s, 20));
    w.form.fontAction->trigger();
    QVERIFY(showsEveryLine());
    // A summary of many items stops at the cap, and only one whose text needs at least the
    // cap: below it every line is shown, also where the lines alone come close to the cap.
    const int cap = w.form.grid()->summaryHeightCap() + (w.form.grid()->showGrid() ? 1 : 0);
    QStringList lines;
    for (int count = 1; rows->sectionSize(0) != cap; ++count) {
        QVERIFY(count < 200);
        lines << u"混凝土构件%1=%2.5"_s.arg(count).arg(count);
        w.form.setCellText(3, 1, lines.join(u"\r\n"_s));
        const bool capped = rows->sectionSize(0) == cap;
        QVERIFY2(capped ? neededHeight() >= w.form.grid()->summaryHeightCap() : showsEveryLine(),
                 qPrintable(u"%1 lines: %2"_s.arg(count).arg(rows->sectionSize(0))));
    }
    w.form.setCellText(3, 1, u"板=26.78\r\n过梁=0.3"_s);
    // Undoing a cut brings the summary row back with its height.
    QAbstractItemModel *model = w.form.grid()->model();
    w.form.grid()->setCurrentCell(1, 2);
    w.form.grid()->selectionModel()->select(
        QItemSelection(model->index(0, 0), model->index(1, model->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.form.cutAction->trigger();
    QCOMPARE(w.cell(2, 1), u"梁"_s);
    w.form.undoAction->trigger();
    QCOMPARE(w.cell(3, 1), u"板=26.78\r\n过梁=0.3"_s);
    QVERIFY(showsEveryLine());
    // One-line rows follow the larger font.
    QVERIFY(rows->defaultSectionSize() > normal);
    QCOMPARE(rows->sectionSize(1), rows->defaultSectionSize());
    // Back to one line: back to the normal height.
    w.type(2, 3, u"墙"_s);
    QCOMPARE(w.cell(3, 1), u"墙=3"_s);
    QCOMPARE(rows->sectionSize(0), rows->defaultSectionSize());

    // A filled window, for a person to look at.
    const QString shots = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        w.form.summaryTreeAction->trigger();
        w.type(1, 1, u"一层 砖墙"_s);
        w.type(5, 2, u"m3"_s);
        w.type(6, 2, u"Q1"_s);
        w.type(1, 4, u"二层"_s);
        w.form.grid()->setCurrentCell(1, 4);
        w.form.summaryRowAction->trigger();
        w.type(1, 5, u"①轴"_s);
        w.type(2, 5, u"混凝土梁"_s);
        w.type(3, 5, u"0.25*0.5*(6.6-0.24)*2[两道]"_s);
        w.type(5, 5, u"m3"_s);
        w.type(2, 6, u"砖墙"_s);
        w.type(3, 6, u"Q1*2-1.8[门窗洞]"_s);
        w.type(2, 7, u"砖墙"_s);
        w.type(3, 7, u"X*3"_s);
        w.form.grid()->setCurrentCell(3, 6);
        w.form.grab().save(shots + u"/mainwindow.png"_s);
    }
}

void MainWindowTest::closeAsksAndNoKeepsEverything()
{
    Window w;
    QVERIFY(w.start());
    w.form.newProjectAction->trigger();
    w.type(3, 1, u"1+1"_s);
    QVERIFY(w.form.isModified());
    w.platform.expectBox(kAskExit, Platform::Answer::No, u"提示"_s);
    QVERIFY(!w.form.close());
    QVERIFY(w.form.isVisible());
    QVERIFY(w.form.isModified());
    QCOMPARE(w.cell(3, 1), u"1+1=2"_s);
    QVERIFY(w.form.evaluator());

    w.platform.expectBox(kAskExit, Platform::Answer::Yes, u"提示"_s);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No, u"提示"_s);
    w.form.exitAction->trigger();
    QVERIFY(!w.form.isVisible());
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

void MainWindowTest::f1ReachesTheWindowFromAnyControl()
{
    Window w;
    QVERIFY(w.start());
    QSignalSpy help(w.form.helpAction, &QAction::triggered);
    SheetView *grid = w.form.grid();
    grid->setFocus();
    grid->setCurrentCell(3, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(help.count(), 1);
    QTest::keyClick(w.form.summaryTree, Qt::Key_F1);
    QCOMPARE(help.count(), 2);
}

void MainWindowTest::progressWindowProtocol()
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    WindowProgress progress(&owner);
    QVERIFY(!progress.isOpen());
    progress.open(u"数据处理中，请稍候..."_s);
    ProgressWindow *window = progress.window();
    QVERIFY(window && window->isVisible() && !window->isModal());
    QCOMPARE(window->windowTitle(), u"数据处理中，请稍候..."_s);
    QCOMPARE(window->size(), QSize(372, 56));
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window->gauge()->geometry(), QRect(12, 17, 348, 21));
    QCOMPARE(window->gauge()->progress(), 1);
    progress.setProgress(42);
    const QString shots = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        window->grab().save(shots + u"/progress.png"_s);
    progress.setProgress(150);
    QCOMPARE(window->gauge()->progress(), 100);
    progress.setProgress(-4);
    QCOMPARE(window->gauge()->progress(), 0);
    // An operation inside another one uses the same window with its own caption and bar; its
    // close gives the outer operation its caption and bar back and leaves the window up.
    progress.setProgress(30);
    progress.open(u"汇总行数据处理中，请稍候..."_s);
    QVERIFY(progress.window() == window);
    QCOMPARE(window->windowTitle(), u"汇总行数据处理中，请稍候..."_s);
    QCOMPARE(window->gauge()->progress(), 1);
    progress.setProgress(80);
    progress.close();
    QVERIFY(progress.window() == window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"数据处理中，请稍候..."_s);
    QCOMPARE(window->gauge()->progress(), 30);
    // Hidden while a box asks something, back afterwards.
    {
        const WindowProgress::Hidden hidden(progress);
        QVERIFY(progress.isOpen() && !window->isVisible());
        progress.setProgress(35);
    }
    QVERIFY(window->isVisible());
    QCOMPARE(window->gauge()->progress(), 35);
    QPointer<ProgressWindow> gone(window);
    progress.close();
    QVERIFY(!progress.isOpen());
    QVERIFY(gone.isNull());
}

// The work that drives the progress window blocks the event loop: the window must draw its
// bar all the same, only when the shown value changes, and let no timer run meanwhile.
void MainWindowTest::progressWindowPaintsDuringBlockingWork()
{
    Window w;
    QVERIFY(w.start());
    WindowProgress &progress = w.form.progress();
    bool tickRan = false;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] { tickRan = true; });
    tick.start(0);
    progress.open(u"数据处理中，请稍候..."_s);
    ProgressBar *gauge = progress.window()->gauge();
    QVERIFY2(gauge->paintCount() >= 1, "the opened window drew nothing");
    const int opened = gauge->paintCount();
    progress.setProgress(50);
    QCOMPARE(gauge->paintCount(), opened + 1);
    progress.setProgress(50);
    QCOMPARE(gauge->paintCount(), opened + 1);
    QVERIFY(!tickRan);
    progress.close();

    // Through a real caller: a recalculation of 2,000 rows moves the bar through every
    // percentage, drawing it once per percentage shown, not once per row.
    SheetModel &model = w.form.sheetModel();
    model.setSheetRowCount(2001);
    for (int r = 1; r <= 2000; ++r)
        model.setCell(3, r, u"1+1"_s);
    int paints = -1;
    model.setCell(7, 2000, u"2"_s);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &w.form, [&] {
        if (ProgressWindow *g = w.form.progress().window())
            paints = g->gauge()->paintCount();
    });
    w.form.sheet().recalcAll();
    QVERIFY2(paints >= 99 && paints <= 110, qPrintable(QString::number(paints)));
    QVERIFY(!w.form.progress().isOpen());
    QCOMPARE(w.cell(3, 1999), u"1+1=2"_s);
    QVERIFY(!tickRan);
    QTRY_VERIFY(tickRan); // held back, not lost
}

// A long paste runs behind the progress window. The question about a changed reference comes
// up with the window out of the way; the recalculation that Yes starts runs in the paste's
// window and leaves it up for the rest of the paste, whose bar follows the lines done.
void MainWindowTest::longPasteAsksWithoutTheProgressWindowAndKeepsIt()
{
    Window w;
    QVERIFY(w.start());
    Sheet &sheet = w.form.sheet();
    SheetModel &model = w.form.sheetModel();
    WindowProgress &progress = w.form.progress();
    model.setSheetRowCount(400);
    sheet.toggleSummaryRow(1);
    sheet.commitEdit(SheetCol::YinYong, 151, u"KL"_s);
    sheet.commitEdit(SheetCol::JSBDS, 300, u"KL*2"_s);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << u"2*3"_s;
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));

    bool askedWithWindowHidden = false;
    w.platform.onBox = [&] {
        askedWithWindowHidden = progress.isOpen() && !progress.window()->isVisible();
    };
    w.platform.expectBox(kAskUpdate, Platform::Answer::Yes);
    struct
    {
        bool seen = false;
        bool visible = false;
        QString caption;
        int bar = 0;
    } after;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &w.form, [&] {
        if (after.seen || model.cell(SheetCol::JSBDS, 152) != u"2*3=6"_s)
            return;
        after.seen = true;
        if (ProgressWindow *g = progress.window()) {
            after.visible = g->isVisible();
            after.caption = g->windowTitle();
            after.bar = g->gauge()->progress();
        }
    });
    SheetView *grid = w.form.grid();
    grid->setFocus();
    grid->setCurrentCell(SheetCol::JSBDS, 2);
    w.form.pasteAction->trigger();

    QVERIFY(askedWithWindowHidden);
    QVERIFY(after.seen);
    QVERIFY(after.visible);
    QCOMPARE(after.caption, u"数据处理中，请稍候..."_s);
    QCOMPARE(after.bar, 75); // 150 of 200 lines done
    QVERIFY(!progress.isOpen());
    QCOMPARE(w.cell(SheetCol::JSBDS, 300), u"KL*2=12"_s);
    QCOMPARE(w.cell(SheetCol::gcl, 201), u"6"_s);
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

// The progress window hands the activation back to the main window only where it had taken
// it; a window elsewhere that the user went to meanwhile (here a bare window, which is not
// one of the program's widgets) keeps it.
void MainWindowTest::progressWindowGivesBackOnlyTheActivationItTook()
{
    Window w;
    QVERIFY(w.start());
    WindowProgress &progress = w.form.progress();

    progress.open(u"数据处理中，请稍候..."_s);
    QWindow elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), &elsewhere);
    QVERIFY(!QApplication::activeWindow());
    progress.close();
    QApplication::processEvents();
    QCOMPARE(QGuiApplication::focusWindow(), &elsewhere);
    QVERIFY(!w.form.isActiveWindow());

    // A window system that activates the progress window anyway: the main window gets the
    // activation back when it closes.
    w.form.activateWindow();
    QTRY_VERIFY(w.form.isActiveWindow());
    progress.open(u"数据处理中，请稍候..."_s);
    ProgressWindow *gauge = progress.window();
    gauge->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    gauge->show();
    gauge->activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), gauge->windowHandle());
    progress.close();
    QTRY_VERIFY(w.form.isActiveWindow());
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
