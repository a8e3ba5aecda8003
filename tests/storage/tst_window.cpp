// The File commands on the real main window, offscreen, with boxes and dialogs answered from
// a script: what the window shows in each project state, and the main paths end to end.
#include "mainunit.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QFile>
#include <QTest>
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
    TFCMainForm form;
};

QStringList enabledActions(const TFCMainForm &form)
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
};

void TestWindow::noProjectStateAfterStart()
{
    Window w;
    QVERIFY(w.form.FormCreate());
    QCOMPARE(w.form.windowTitle(), Title);
    QVERIFY(w.form.EjunDataGrid1->isHidden());
    QCOMPARE(enabledActions(w.form),
             QStringList({u"actNewP"_s, u"actOpenP"_s, u"actExit"_s, u"actFilePath1"_s,
                          u"actFilePath2"_s, u"actFilePath3"_s, u"actFilePath4"_s,
                          u"actSysFont"_s, u"actHelp"_s, u"acDataMaintenance"_s,
                          u"actAbout"_s}));
    QCOMPARE(w.form.actFilePath1->text(), u"空"_s);
    QVERIFY(!w.form.Timer1->isActive());
    // "空" does nothing.
    w.form.actFilePath2->trigger();
    VERIFY_SCRIPT(w);
}

void TestWindow::newSaveCloseReopenThroughTheActions()
{
    Window w;
    QVERIFY(w.form.FormCreate());
    w.form.show();
    w.form.actNewP->trigger();
    QCOMPARE(w.form.windowTitle(), Title + u" —— 新工程"_s);
    QVERIFY(w.form.EjunDataGrid1->isVisible());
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
    QVERIFY(w.form.actSaveP->isEnabled());
    const QString file = w.projectPath(u"窗口.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.actSaveP->trigger();
    QCOMPARE(w.platform.shownBoxes().constLast().icon, Platform::Icon::Information);
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + file);
    QVERIFY(!w.form.actSaveP->isEnabled());
    QCOMPARE(w.form.actFilePath1->text(), file);

    w.form.actCloseP->trigger();
    QVERIFY(w.form.EjunDataGrid1->isHidden());
    QVERIFY(w.form.TreeView1->isHidden());
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + file); // keeps the last title
    QVERIFY(!w.form.actSaveAs->isEnabled());

    w.form.actFilePath1->trigger();
    QVERIFY(w.form.EjunDataGrid1->isVisible());
    QCOMPARE(w.form.cellText(3, 1), u"3.6*2.4-1.8=6.84"_s);
    QCOMPARE(w.form.sheetModel().sheetRowCount(), 101);

    // Open through the dialog: a Yes to the prompt of a modified project saves it first.
    w.type(2, 2, u"抹灰"_s);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::Yes);
    w.platform.expectOpenFile(file);
    w.form.actOpenP->trigger();
    QCOMPARE(w.form.cellText(2, 2), u"抹灰"_s);
    QVERIFY(!w.form.isModified());

    // A file that cannot be opened does not stay in the title.
    const QString bad = w.projectPath(u"坏.jsg"_s);
    QFile junk(bad);
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("不是工程") > 0);
    junk.close();
    w.platform.expectOpenFile(bad);
    w.platform.expectBox(u"工程无法打开！"_s, Platform::Answer::Ok, u"错误"_s);
    w.form.actOpenP->trigger();
    QCOMPARE(w.form.windowTitle(), Title);
    VERIFY_SCRIPT(w);
}

void TestWindow::saveAsRetitlesTheWindow()
{
    Window w;
    QVERIFY(w.form.FormCreate());
    w.form.actNewP->trigger();
    w.type(3, 1, u"1"_s);
    const QString first = w.projectPath(u"甲.jsg"_s);
    w.platform.expectSaveFile(first);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.actSaveP->trigger();
    const QString second = w.projectPath(u"乙.jsg"_s);
    w.platform.expectSaveFile(second);
    w.platform.expectBox(u"文件另存成功！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.actSaveAs->trigger();
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + second);
    QVERIFY(QFile::exists(second));
    QCOMPARE(w.form.actFilePath1->text(), first); // Save As leaves the list alone
    VERIFY_SCRIPT(w);
}

// Naming the project enables the commands of a project, but Cut still follows the selection.
void TestWindow::cutFollowsTheSelectionWhenTheProjectGetsItsFile()
{
    Window w;
    QVERIFY(w.form.FormCreate());
    w.form.show();
    w.form.actNewP->trigger();
    w.type(3, 1, u"1"_s);
    w.form.EjunDataGrid1->setCurrentCell(2, 1); // one cell, no whole row
    QVERIFY(!w.form.actCut->isEnabled());
    w.platform.expectSaveFile(w.projectPath(u"剪切.jsg"_s));
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.actSaveP->trigger();
    QVERIFY(!w.form.actCut->isEnabled());
    w.platform.expectSaveFile(w.projectPath(u"剪切二.jsg"_s));
    w.platform.expectBox(u"文件另存成功！"_s);
    w.form.actSaveAs->trigger();
    QVERIFY(!w.form.actCut->isEnabled());
    VERIFY_SCRIPT(w);
}

void TestWindow::autoSaveWritesTheFile()
{
    Window w;
    QVERIFY(w.form.FormCreate());
    w.form.settings().IsAutoSave = true;
    w.form.settings().AutoSaveM = 30; // milliseconds here, to keep the test short
    w.form.actNewP->trigger();
    QVERIFY(w.form.Timer1->isActive());
    const QString file = w.projectPath(u"自动保存.jsg"_s);
    w.type(3, 1, u"2*3"_s);
    w.platform.expectSaveFile(file); // the first tick asks for the name
    QTRY_VERIFY(!w.form.isModified());
    QCOMPARE(w.form.windowTitle(), Title + u" —— "_s + file);
    w.type(3, 2, u"4*5"_s);
    QTRY_VERIFY(!w.form.isModified()); // later ticks save silently
    w.form.actCloseP->trigger();
    QVERIFY(!w.form.Timer1->isActive());
    w.form.actFilePath1->trigger();
    QCOMPARE(w.form.cellText(4, 2), u"20"_s);
    VERIFY_SCRIPT(w);
}

void TestWindow::exitWithSavePromptReleasesTheWorkingCopy()
{
    Window w;
    QVERIFY(w.form.FormCreate());
    w.form.show();
    w.form.actNewP->trigger();
    w.type(3, 1, u"9"_s);
    const QString copy = w.folder.path(u"9727JSX9-77Z8-3918-1Z7I-35IB5871.jns"_s);
    QVERIFY(QFile::exists(copy));
    w.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
    w.form.actExit->trigger();
    QVERIFY(!w.form.isVisible());
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(w.platform.shownBoxes().constLast().buttons, Platform::Buttons::YesNo);
    VERIFY_SCRIPT(w);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
