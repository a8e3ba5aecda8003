// The File commands on the real main window, offscreen, with boxes and dialogs answered from
// a script: what the window shows in each project state, and the main paths end to end.
#include "createadolink.h"
#include "mainwindow.h"
#include "recalculatedrowswindow.h"
#include "scriptedplatform.h"
#include "sheetview.h"
#include "startpage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTableView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString Title = u"QelvoMarnis工程量计算稿"_s;

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}
    QString projectPath(const QString &name) const
    {
        return folder.programFolder() + u"我的文件/"_s + name;
    }
    void type(int col, int row, const QString &text) { form.sheet().commitEdit(col, row, text); }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

// What a surveyor reads off the sheet: every visible cell and whether the row is marked in
// error, for the data rows 1..last.
QStringList shownSheet(const MainWindow &form, int last)
{
    QStringList cells;
    for (int row = 1; row <= last; ++row) {
        for (int col = SheetCol::Position; col <= SheetCol::YinYong; ++col)
            cells << form.cellText(col, row);
        cells << (form.cellText(SheetCol::IsError, row) == u"1" ? u"错误"_s : u"-"_s);
    }
    return cells;
}

QStringList enabledActions(const MainWindow &form)
{
    QStringList names;
    for (QAction *a : form.actionList()) {
        if (a->isEnabled())
            names << a->objectName();
    }
    return names;
}

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noProjectStateAfterStart();
    void newSaveCloseReopenThroughTheActions();
    void saveAsRetitlesTheWindow();
    void cutFollowsTheSelectionWhenTheProjectGetsItsFile();
    void autoSaveWritesTheFile();
    void exitWithSavePromptReleasesTheWorkingCopy();
    void typedTakeoffLooksTheSameAfterSaveAndReopen();
    void reopenListsRowsWhoseStoredQuantityNoLongerFollows();
    void fileWithReferenceCyclesOpensWithTheirRowsMarked();
    void damagedWorkingCopyUnderTheOpenProjectLosesNothing();
    void startPageStandsInTheSheetsPlaceWhileNoProjectIsOpen();
    void startPageOpensRecentProjectsAndTheSample();
    void startPageImportStartsANewProjectFirst();
};

void TestWindow::noProjectStateAfterStart()
{
    Window w;
    QVERIFY(w.form.initialize());
    QCOMPARE(w.form.windowTitle(), Title);
    QVERIFY(w.form.sheetView->isHidden());
    QCOMPARE(enabledActions(w.form),
             QStringList({u"actNewP"_s, u"actOpenP"_s, u"actExit"_s, u"actFilePath1"_s,
                          u"actFilePath2"_s, u"actFilePath3"_s, u"actFilePath4"_s,
                          u"actSysFont"_s, u"actHelp"_s, u"acDataMaintenance"_s,
                          u"actAbout"_s}));
    QCOMPARE(w.form.recentFile1Action->text(), u"空"_s);
    QVERIFY(!w.form.autoSaveTimer->isActive());
    // "空" does nothing.
    w.form.recentFile2Action->trigger();
    VERIFY_SCRIPT(w);
}

void TestWindow::newSaveCloseReopenThroughTheActions()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    QCOMPARE(w.form.windowTitle(), Title + u" —— 新工程"_s);
    QVERIFY(w.form.sheetView->isVisible());
    // Everything, but Cut follows the selection.
    QStringList all;
    for (QAction *a : w.form.actionList())
        all << a->objectName();
    all.removeOne(u"actCut"_s);
    QStringList enabled = enabledActions(w.form);
    enabled.removeOne(u"actCut"_s);
    QCOMPARE(enabled, all);
    w.type(2, 1, u"砌体墙"_s);
    w.type(3, 1, u"3.6*2.4-1.8"_s);
    QVERIFY(w.form.saveProjectAction->isEnabled());
    const QString file = w.projectPath(u"窗口.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.saveProjectAction->trigger();
    QCOMPARE(w.platform.shownBoxes().constLast().icon, Platform::Icon::Information);
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + file);
    QVERIFY(!w.form.saveProjectAction->isEnabled());
    QCOMPARE(w.form.recentFile1Action->text(), file);

    w.form.closeProjectAction->trigger();
    QVERIFY(w.form.sheetView->isHidden());
    QVERIFY(w.form.summaryTree->isHidden());
    QCOMPARE(w.form.windowTitle(), Title); // names no closed file
    QVERIFY(!w.form.saveAsAction->isEnabled());

    w.form.recentFile1Action->trigger();
    QVERIFY(w.form.sheetView->isVisible());
    QCOMPARE(w.form.cellText(3, 1), u"3.6*2.4-1.8=6.84"_s);
    QCOMPARE(w.form.sheetModel().sheetRowCount(), 101);

    // Open through the dialog: a Yes to the prompt of a modified project saves it first.
    w.type(2, 2, u"抹灰"_s);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::Yes);
    w.platform.expectOpenFile(file);
    w.form.openProjectAction->trigger();
    QCOMPARE(w.form.cellText(2, 2), u"抹灰"_s);
    QVERIFY(!w.form.isModified());

    // A file that cannot be opened does not stay in the title.
    const QString bad = w.projectPath(u"坏.jsg"_s);
    QFile junk(bad);
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("不是工程") > 0);
    junk.close();
    w.platform.expectOpenFile(bad);
    w.platform.expectBox(u"工程无法打开！\n所选文件不是工程文件。"_s, Platform::Answer::Ok,
                         u"错误"_s);
    w.form.openProjectAction->trigger();
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + file); // the open project stays
    QCOMPARE(w.form.cellText(2, 2), u"抹灰"_s);
    VERIFY_SCRIPT(w);
}

void TestWindow::saveAsRetitlesTheWindow()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.newProjectAction->trigger();
    w.type(3, 1, u"1"_s);
    const QString first = w.projectPath(u"甲.jsg"_s);
    w.platform.expectSaveFile(first);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    const QString second = w.projectPath(u"乙.jsg"_s);
    w.platform.expectSaveFile(second);
    w.platform.expectBox(u"文件另存成功！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.saveAsAction->trigger();
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + second);
    QVERIFY(QFile::exists(second));
    QCOMPARE(w.form.recentFile1Action->text(), first); // Save As leaves the list alone
    VERIFY_SCRIPT(w);
}

// Naming the project enables the commands of a project, but Cut still follows the selection.
void TestWindow::cutFollowsTheSelectionWhenTheProjectGetsItsFile()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.type(3, 1, u"1"_s);
    w.form.sheetView->setCurrentCell(2, 1); // one cell, no whole row
    QVERIFY(!w.form.cutAction->isEnabled());
    w.platform.expectSaveFile(w.projectPath(u"剪切.jsg"_s));
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    QVERIFY(!w.form.cutAction->isEnabled());
    w.platform.expectSaveFile(w.projectPath(u"剪切二.jsg"_s));
    w.platform.expectBox(u"文件另存成功！"_s);
    w.form.saveAsAction->trigger();
    QVERIFY(!w.form.cutAction->isEnabled());
    VERIFY_SCRIPT(w);
}

void TestWindow::autoSaveWritesTheFile()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.settings().IsAutoSave = true;
    w.form.settings().AutoSaveM = 30; // milliseconds here, to keep the test short
    w.form.newProjectAction->trigger();
    QVERIFY(w.form.autoSaveTimer->isActive());
    const QString file = w.projectPath(u"自动保存.jsg"_s);
    w.type(3, 1, u"2*3"_s);
    w.platform.expectSaveFile(file); // the first tick asks for the name
    QTRY_VERIFY(!w.form.isModified());
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + file);
    w.type(3, 2, u"4*5"_s);
    QTRY_VERIFY(!w.form.isModified()); // later ticks save silently
    w.form.closeProjectAction->trigger();
    QVERIFY(!w.form.autoSaveTimer->isActive());
    w.form.recentFile1Action->trigger();
    QCOMPARE(w.form.cellText(4, 2), u"20"_s);
    VERIFY_SCRIPT(w);
}

void TestWindow::exitWithSavePromptReleasesTheWorkingCopy()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.type(3, 1, u"9"_s);
    const QString copy = w.folder.path(u"9727JSX9-77Z8-3918-1Z7I-35IB5871.jns"_s);
    QVERIFY(QFile::exists(copy));
    w.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
    w.form.exitAction->trigger();
    QVERIFY(!w.form.isVisible());
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(w.platform.shownBoxes().constLast().buttons, Platform::Buttons::YesNo);
    VERIFY_SCRIPT(w);
}

// A small take-off typed through the real editor, with the cases that once gave a wrong
// quantity or lost an edit: an unknown name, an undone reference update, a pasted cell,
// full-width digits, a unit typed last and an expression command after a save. What the
// sheet shows must be the same after the project is saved and opened again.
void TestWindow::typedTakeoffLooksTheSameAfterSaveAndReopen()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.newProjectAction->trigger();
    w.form.resize(1400, 800);
    w.form.show();
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    SheetView *grid = w.form.grid();
    grid->setFocus();
    auto typeCell = [&](int col, int row, const QString &text) {
        grid->setCurrentCell(col, row);
        grid->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(QApplication::focusWidget());
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    auto cell = [&](int col, int row) { return w.form.cellText(col, row); };

    grid->setCurrentCell(SheetCol::Position, 1);
    w.form.summaryRowAction->trigger();
    typeCell(SheetCol::Position, 1, u"一层"_s);
    typeCell(SheetCol::XMMC, 2, u"梁"_s);
    typeCell(SheetCol::JSBDS, 2, u"0.3*0.6*6"_s);
    typeCell(SheetCol::dw, 2, u"m3"_s);
    typeCell(SheetCol::YinYong, 2, u"KL"_s);
    typeCell(SheetCol::XMMC, 3, u"梁"_s);
    typeCell(SheetCol::JSBDS, 3, u"KL*2"_s);
    typeCell(SheetCol::dw, 3, u"m3"_s);
    // An unknown name: an error row with quantity 0, not the value of the rest.
    typeCell(SheetCol::XMMC, 4, u"柱"_s);
    typeCell(SheetCol::JSBDS, 4, u"A*2+1"_s);
    QCOMPARE(cell(SheetCol::gcl, 4), u"0"_s);
    QCOMPARE(cell(SheetCol::IsError, 4), u"1"_s);
    // Two numbers with only a blank between them: an error row, and the status bar says so.
    typeCell(SheetCol::XMMC, 5, u"墙"_s);
    typeCell(SheetCol::JSBDS, 5, u"３ ６×２．４"_s);
    QCOMPARE(cell(SheetCol::gcl, 5), u"0"_s);
    QCOMPARE(cell(SheetCol::IsError, 5), u"1"_s);
    QVERIFY2(w.form.statusBarWidget->currentMessage().contains(u"第5行"_s),
             qPrintable(w.form.statusBarWidget->currentMessage()));
    // The unit typed after the expression reaches the summary at once.
    typeCell(SheetCol::dw, 5, u"m2"_s);
    QCOMPARE(cell(SheetCol::dw, 1), u"m3\r\n\r\nm2"_s);
    // A reference update undone takes its value back with it.
    w.platform.expectBox(u"引用变量的值已改变，是否更新所有记录？这需要一些时间。"_s,
                         Platform::Answer::Yes);
    typeCell(SheetCol::JSBDS, 2, u"0.3*0.6*7"_s);
    QCOMPARE(cell(SheetCol::gcl, 3), u"2.52"_s);
    w.form.undoAction->trigger();
    QCOMPARE(cell(SheetCol::gcl, 3), u"2.16"_s);
    typeCell(SheetCol::XMMC, 6, u"梁"_s);
    typeCell(SheetCol::JSBDS, 6, u"KL*3"_s);
    QCOMPARE(cell(SheetCol::gcl, 6), u"3.24"_s);
    // One evaluated cell copied into another row: pasted as if typed.
    typeCell(SheetCol::XMMC, 7, u"板"_s);
    grid->setCurrentCell(SheetCol::JSBDS, 2);
    grid->selectionModel()->select(grid->model()->index(1, SheetCol::JSBDS),
                                   QItemSelectionModel::ClearAndSelect);
    w.form.copyAction->trigger();
    grid->setCurrentCell(SheetCol::JSBDS, 7);
    grid->selectionModel()->select(grid->model()->index(6, SheetCol::JSBDS),
                                   QItemSelectionModel::ClearAndSelect);
    w.form.pasteAction->trigger();
    QCOMPARE(cell(SheetCol::gcl, 7), u"1.08"_s);
    QCOMPARE(cell(SheetCol::JSBDS, 1), u"梁=6.48\r\n柱=0\r\n墙=0\r\n板=1.08"_s);
    QCOMPARE(cell(SheetCol::gcl, 1), QString());

    const QString file = w.projectPath(u"核对.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    QVERIFY(!w.form.isModified());
    // After the save an expression command and its undo are unsaved changes: Close asks.
    grid->setCurrentCell(SheetCol::JSBDS, 7);
    w.form.toggleSignAction->trigger();
    QCOMPARE(cell(SheetCol::JSBDS, 7), u"-(0.3*0.6*6)=-1.08"_s);
    QVERIFY(w.form.isModified());
    w.form.setModified(false);
    w.form.undoAction->trigger();
    QVERIFY(w.form.isModified());
    const QStringList before = shownSheet(w.form, 8);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::Yes);
    w.form.closeProjectAction->trigger();
    QVERIFY(!w.form.projectDatabase.isOpen());

    w.form.recentFile1Action->trigger();
    QCOMPARE(w.form.project().currentProject(), file);
    const QStringList after = shownSheet(w.form, 8);
    QCOMPARE(after, before);
    // Saved by this program: opening it recomputes nothing differently.
    QVERIFY(!w.form.findChild<RecalculatedRowsWindow *>());
    QVERIFY(!w.form.isModified());
    for (int row : {4, 5})
        QCOMPARE(w.form.sheetModel().displayColour(SheetCol::XMMC, row),
                 w.form.sheetModel().rowColours().error);
    // The reference is back with the quantity its row shows; a new row computes as before.
    typeCell(SheetCol::XMMC, 8, u"梁"_s);
    typeCell(SheetCol::JSBDS, 8, u"KL*3"_s);
    QCOMPARE(cell(SheetCol::gcl, 8), u"3.24"_s);
    VERIFY_SCRIPT(w);
}

// A file whose stored quantities no longer follow from its expressions (written under other
// rules, or simply wrong): opening it lists those rows in a window beside the sheet and counts
// them in the status bar; the file is not touched until the user saves, and once saved the
// project opens without a list.
void TestWindow::reopenListsRowsWhoseStoredQuantityNoLongerFollows()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.resize(1200, 700);
    w.form.show();
    w.form.newProjectAction->trigger();
    w.type(2, 1, u"砌体墙"_s);
    w.type(3, 1, u"2*3"_s);
    w.type(2, 2, u"梁"_s);
    w.type(3, 2, u"1.5"_s);
    w.type(2, 3, u"柱"_s);
    w.type(3, 3, u"0.4*0.4*3"_s);
    const QString file = w.projectPath(u"旧规则.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    w.form.closeProjectAction->trigger();
    {
        // What another program (or older rules) left in the file: rows 1 and 3 hold
        // quantities their expressions do not give, row 3 even unmarked with an unknown name.
        db::Connection c;
        QVERIFY(db::CreateAdoLink(file, c, w.platform));
        c.exec(u"update data set gcl = 36, JSBDS = '2*3=36' where XMMC = :n"_s,
               {{u"n"_s, u"砌体墙"_s}});
        c.exec(u"update data set gcl = 5, JSBDS = 'Q*2=5', IsError = 0 where XMMC = :n"_s,
               {{u"n"_s, u"柱"_s}});
    }
    const QByteArray stored = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    w.platform.expectOpenFile(file);
    w.form.openProjectAction->trigger();
    auto *list = w.form.findChild<RecalculatedRowsWindow *>();
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QVERIFY(!list->isModal());
    QCOMPARE(list->windowTitle(), u"重新计算后数值有变化的行"_s);
    QTableView *rows = list->list();
    QAbstractItemModel *listed = rows->model();
    QCOMPARE(listed->rowCount(), 2);
    auto entry = [listed](int i) {
        QStringList texts;
        for (int c = 0; c < 4; ++c)
            texts << listed->index(i, c).data().toString();
        return texts;
    };
    QCOMPARE(entry(0), (QStringList{u"1"_s, u"砌体墙"_s, u"36"_s, u"6"_s}));
    QCOMPARE(entry(1), (QStringList{u"3"_s, u"柱"_s, u"5"_s, u"0"_s}));
    QVERIFY(!listed->index(1, 4).data().toString().isEmpty());
    QVERIFY2(w.form.statusBarWidget->currentMessage().contains(u"2 行"_s),
             qPrintable(w.form.statusBarWidget->currentMessage()));
    QCOMPARE(w.form.cellText(4, 1), u"6"_s);
    QVERIFY(w.form.isModified());
    QVERIFY(w.form.saveProjectAction->isEnabled());
    QCOMPARE(QFile(file).size(), stored.size());
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), stored); // nothing written yet
    }

    // A double-click selects the row in the sheet.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    const QPoint at = rows->visualRect(listed->index(1, 1)).center();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w.form.grid()->currentSheetRow(), 3);
    QCOMPARE(w.form.grid()->wholeSelectedRows(), QList<int>{3});

    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    w.form.closeProjectAction->trigger();
    QVERIFY(!w.form.findChild<RecalculatedRowsWindow *>()); // it goes with its project
    w.platform.expectOpenFile(file);
    w.form.openProjectAction->trigger();
    QVERIFY(!w.form.findChild<RecalculatedRowsWindow *>());
    QVERIFY(!w.form.isModified());
    VERIFY_SCRIPT(w);
}

// A file written with rows that refer to each other, a row using an error row's name, the
// name EOF and a percent sign, as a program without these checks stored them: opening it
// computes every row plainly instead of reading the stored quantities, marks the rows without
// a plain value, and lists what changed.
void TestWindow::fileWithReferenceCyclesOpensWithTheirRowsMarked()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.resize(1200, 700);
    w.form.show();
    w.form.newProjectAction->trigger();
    const QStringList rows{u"2|A"_s,      u"A+1|B"_s,  u"2|E1"_s,     u"E1+1|F"_s, u"F+1|G"_s,
                           u"4|KL"_s,     u"KL*2|"_s,  u"3|C"_s,      u"C*2|"_s,   u"1.5|P"_s};
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList parts = rows.at(r).split(u'|');
        w.type(2, r + 1, u"行%1"_s.arg(r + 1));
        w.type(3, r + 1, parts.at(0));
        if (!parts.at(1).isEmpty())
            w.type(6, r + 1, parts.at(1));
    }
    const QString file = w.projectPath(u"循环.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    w.form.closeProjectAction->trigger();
    {
        // What the file holds after the cycles were typed without the checks (and reopened).
        db::Connection c;
        QVERIFY(db::CreateAdoLink(file, c, w.platform));
        auto set = [&](int row, const QString &expression, double quantity) {
            c.exec(u"update data set JSBDS = :e, gcl = :q, IsError = 0 where XMMC = :n"_s,
                   {{u"e"_s, expression}, {u"q"_s, quantity}, {u"n"_s, u"行%1"_s.arg(row)}});
        };
        set(1, u"B+1=6"_s, 6);
        set(2, u"A+1=5"_s, 5);
        set(3, u"G+1=2"_s, 2);
        set(4, u"E1+1=2"_s, 2);
        set(5, u"F+1=2"_s, 2);
        set(6, u"12/0=0"_s, 0);
        set(7, u"KL*2=8"_s, 8);
        set(8, u"EOF=0"_s, 0);
        set(9, u"3.6*2.4*10%=86.4"_s, 86.4);
        set(10, u"A*2=8"_s, 8);
    }
    w.platform.expectOpenFile(file);
    w.form.openProjectAction->trigger();
    SheetModel &model = w.form.sheetModel();
    QStringList shown;
    for (int r = 1; r <= rows.size(); ++r)
        shown << (model.isErrorRow(r) ? u"E"_s : w.form.cellText(SheetCol::gcl, r));
    QCOMPARE(shown, (QStringList{u"E"_s, u"E"_s, u"E"_s, u"E"_s, u"E"_s, u"E"_s, u"E"_s,
                                 u"E"_s, u"0.86"_s, u"E"_s}));
    QCOMPARE(w.form.sheet().errorReason(1), u"引用循环：A → B → A"_s);
    QCOMPARE(w.form.sheet().errorReason(3), u"引用循环：E1 → G → F → E1"_s);
    QCOMPARE(w.form.sheet().errorReason(7), u"引用的“KL”所在行计算错误"_s);
    QCOMPARE(w.form.sheet().errorReason(8), u"第1个字符处的名称“EOF”没有定义"_s);
    QCOMPARE(w.form.sheet().errorReason(10), u"引用的“A”所在行计算错误"_s);
    // Every row whose stored quantity or mark changed is listed.
    QVERIFY(w.form.findChild<RecalculatedRowsWindow *>());
    QVERIFY2(w.form.statusBarWidget->currentMessage().contains(u"10 行"_s),
             qPrintable(w.form.statusBarWidget->currentMessage()));

    // Breaking the cycle brings its rows and the row using A back.
    w.type(3, 1, u"5"_s);
    QCOMPARE(w.form.cellText(SheetCol::gcl, 2), u"6"_s);
    QCOMPARE(w.form.cellText(SheetCol::gcl, 10), u"10"_s);
    QVERIFY(!model.isErrorRow(1) && !model.isErrorRow(2) && !model.isErrorRow(10));
    w.form.setModified(false);
    VERIFY_SCRIPT(w);
}

// The working copy damaged under the open project: the save makes it again from the template
// and writes the rows, the project header and the print data from memory.
void TestWindow::damagedWorkingCopyUnderTheOpenProjectLosesNothing()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.newProjectAction->trigger();
    w.type(2, 1, u"墙"_s);
    w.type(3, 1, u"2*3"_s);
    const QString file = w.projectPath(u"损坏.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    // The names as the settings dialog stores them.
    w.form.projectDatabase.exec(u"update ProjectInfo set JSDW = :c, Name = :n"_s,
                                {{u"c"_s, u"建设单位"_s}, {u"n"_s, u"二号楼"_s}});
    w.form.project().reloadSettings();
    w.type(2, 2, u"梁"_s);
    w.type(3, 2, u"1.5"_s);
    // Everything after the first page of the copy overwritten.
    const QString copy = w.folder.path(u"9727JSX9-77Z8-3918-1Z7I-35IB5871.jns"_s);
    {
        QFile damaged(copy);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        const qint64 size = damaged.size();
        QVERIFY(damaged.seek(4096));
        QCOMPARE(damaged.write(QByteArray(size - 4096, char(0xA5))), size - 4096);
    }
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    QVERIFY(!w.form.isModified());
    w.form.closeProjectAction->trigger();

    db::Connection c;
    QVERIFY(db::CreateAdoLink(file, c, w.platform));
    QCOMPARE(c.scalar(u"pragma integrity_check"_s).toString(), u"ok"_s);
    QCOMPARE(c.scalar(u"select group_concat(JSBDS, '|') from data"_s).toString(),
             u"2*3=6|1.5=1.5"_s);
    QCOMPARE(c.scalar(u"select JSDW || Name from ProjectInfo"_s).toString(), u"建设单位二号楼"_s);
    QVERIFY(!c.scalar(u"select CreateDate from ProjectInfo"_s).isNull());
    QCOMPARE(c.scalar(u"select count(*) from PrintData"_s).toInt(), 2);
    VERIFY_SCRIPT(w);
}

void TestWindow::startPageStandsInTheSheetsPlaceWhileNoProjectIsOpen()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    // At start: the page, nothing opened by itself; its buttons are the window's commands.
    QVERIFY(w.form.startPage->isVisible());
    QVERIFY(w.form.sheetView->isHidden());
    QCOMPARE(w.form.windowTitle(), Title);
    QStringList captions;
    for (QPushButton *b : std::as_const(w.form.startPage->commandButtons))
        captions << b->text().section(u"    "_s, 0, 0);
    QCOMPARE(captions, (QStringList{u"新建工程"_s, u"打开工程…"_s, u"打开示例工程"_s}));
    QVERIFY(w.form.startPage->commandButtons[0]->text().endsWith(u"Ctrl+N"_s));
    QVERIFY(w.form.startPage->commandButtons[1]->text().endsWith(u"Ctrl+O"_s));
    QCOMPARE(w.form.startPage->importButtons.size(), 2);
    QCOMPARE(w.form.startPage->importButtons[0]->text(), u"从IFC模型导入…"_s);
    QCOMPARE(w.form.startPage->importButtons[1]->text(), u"从表格导入…"_s);
    QVERIFY(w.form.startPage->noRecentLabel->isVisible());

    // 新建工程 shows the sheet; 关闭 brings the page back.
    w.form.startPage->commandButtons[0]->click();
    QVERIFY(w.form.startPage->isHidden());
    QVERIFY(w.form.sheetView->isVisible());
    w.form.closeProjectAction->trigger();
    QVERIFY(w.form.startPage->isVisible());
    QVERIFY(w.form.sheetView->isHidden());
    VERIFY_SCRIPT(w);
}

void TestWindow::startPageOpensRecentProjectsAndTheSample()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    // A saved project is listed with its folder and date; a click opens it.
    w.form.newProjectAction->trigger();
    w.type(3, 1, u"2*3"_s);
    const QString file = w.projectPath(u"最近.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    w.form.closeProjectAction->trigger();
    QTreeWidget *recent = w.form.startPage->recentList;
    QVERIFY(recent->isVisible());
    QCOMPARE(recent->topLevelItemCount(), 1);
    QTreeWidgetItem *item = recent->topLevelItem(0);
    QCOMPARE(item->text(0), u"最近"_s);
    QCOMPARE(item->text(1), QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    QCOMPARE(item->text(2), QFileInfo(file).lastModified().toString(u"yyyy-MM-dd HH:mm"_s));
    Q_EMIT recent->itemClicked(item, 0);
    QCOMPARE(w.form.project().currentProject(), file);
    QCOMPARE(w.form.cellText(SheetCol::gcl, 1), u"6"_s);
    w.form.closeProjectAction->trigger();

    // The sample opens as a new, unsaved copy; the shipped file is only read.
    const QString sample = w.form.sampleProjectPath();
    QVERIFY2(QFileInfo::exists(sample), qPrintable(sample));
    const QByteArray before = [&] {
        QFile f(sample);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    w.form.startPage->commandButtons[2]->click();
    QCOMPARE(w.form.project().currentProject(), u"新工程"_s);
    QVERIFY(w.form.project().isNewProject());
    QVERIFY(!w.form.isModified());
    QVERIFY(!w.form.cellText(SheetCol::XMMC, 1).isEmpty());
    QCOMPARE(w.form.recentFile1Action->text(), file); // not a recent project
    // Its first save asks for a name.
    w.type(3, 2, u"1+1"_s);
    const QString copy = w.projectPath(u"示例副本.jsg"_s);
    w.platform.expectSaveFile(copy);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    QCOMPARE(w.form.project().currentProject(), copy);
    QFile shipped(sample);
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QCOMPARE(shipped.readAll(), before);
    VERIFY_SCRIPT(w);
}

void TestWindow::startPageImportStartsANewProjectFirst()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    // The import is unavailable without a project; from the page it starts one and runs.
    QAction *ifc = w.form.action(u"actImportIfc"_s);
    QVERIFY(!ifc->isEnabled());
    w.platform.expectOpenFile(QString()); // the model is not chosen
    w.form.startPage->importButtons[0]->click();
    QCOMPARE(w.form.project().currentProject(), u"新工程"_s);
    QVERIFY(w.form.sheetView->isVisible());
    VERIFY_SCRIPT(w);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
