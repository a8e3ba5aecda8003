// Find, replace and go to row on the real main window, offscreen.

#include "findreplacedialog.h"
#include "inputbox.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString kAskUpdate = u"引用变量的值已改变，是否更新所有记录？这需要一些时间。"_s;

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
    // A section: summary row 1, rows 2..4 of walls, row 3 named A, row 5 uses A.
    void fill()
    {
        Sheet &sheet = form.sheet();
        sheet.toggleSummaryRow(1);
        sheet.commitEdit(SheetCol::Position, 1, u"一层"_s);
        const QStringList items{u"砖墙"_s, u"砖墙"_s, u"抹灰"_s, u"抹灰"_s};
        const QStringList expressions{u"3.6*2.4"_s, u"3.6*3[砖墙]"_s, u"2*3.6"_s, u"A*2"_s};
        for (int i = 0; i < 4; ++i) {
            sheet.commitEdit(SheetCol::XMMC, i + 2, items[i]);
            sheet.commitEdit(SheetCol::JSBDS, i + 2, expressions[i]);
            sheet.commitEdit(SheetCol::dw, i + 2, u"m2"_s);
            if (i == 1)
                sheet.commitEdit(SheetCol::YinYong, 3, u"A"_s);
        }
        form.setModified(false);
    }
    QString cell(int col, int row) { return form.cellText(col, row); }
    QPair<int, int> current()
    {
        return {form.grid()->currentSheetCol(), form.grid()->currentSheetRow()};
    }
    QString status() { return form.statusBarWidget->currentMessage(); }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

} // namespace

class FindWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findNextAndPreviousWalkTheMatchesAndWrap();
    void replaceAllThroughTheWindowIsOneUndoStep();
    void replaceOneCellAtATime();
    void goToRow();
};

void FindWindowTest::findNextAndPreviousWalkTheMatchesAndWrap()
{
    Window w;
    QVERIFY(w.start());
    w.fill();
    QVERIFY(w.form.findAction->isEnabled());
    w.form.grid()->setCurrentCell(SheetCol::Position, 1);
    w.form.findAction->trigger();
    FindReplaceDialog *d = w.form.findDialog();
    QVERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QCOMPARE(d->windowTitle(), u"查找"_s);
    QVERIFY(d->replaceEdit->isHidden());
    QCOMPARE(d->columnBox->count(), 6);

    // 「3.6」 in expressions only, never in their results.
    d->findEdit->setText(u"3.6"_s);
    d->columnBox->setCurrentIndex(3);
    QCOMPARE(d->columnBox->currentText(), u"计算表达式"_s);
    w.form.findNextAction->trigger();
    QCOMPARE(w.current(), (QPair<int, int>{3, 2}));
    QCOMPARE(w.status(), u"找到3个匹配的单元格"_s);
    d->btnFindNext->click();
    QCOMPARE(w.current(), (QPair<int, int>{3, 3}));
    d->btnFindNext->click();
    QCOMPARE(w.current(), (QPair<int, int>{3, 4}));
    d->btnFindNext->click();
    QCOMPARE(w.current(), (QPair<int, int>{3, 2}));
    QCOMPARE(w.status(), u"已查找到表格末尾，从开头继续查找。找到3个匹配的单元格"_s);
    w.form.findPreviousAction->trigger();
    QCOMPARE(w.current(), (QPair<int, int>{3, 4}));
    QVERIFY(w.status().startsWith(u"已查找到表格开头"_s));

    // Whole cell and case; nothing found leaves the current cell.
    d->columnBox->setCurrentIndex(0);
    d->wholeCellBox->setChecked(true);
    d->findEdit->setText(u"M2"_s);
    d->matchCaseBox->setChecked(true);
    d->btnFindNext->click();
    QCOMPARE(w.current(), (QPair<int, int>{3, 4}));
    QCOMPARE(w.status(), u"找不到“M2”"_s);
    d->matchCaseBox->setChecked(false);
    d->btnFindNext->click();
    QCOMPARE(w.current(), (QPair<int, int>{5, 4}));

    // An empty text does nothing.
    const QString before = w.status();
    d->findEdit->clear();
    d->btnFindNext->click();
    QCOMPARE(w.current(), (QPair<int, int>{5, 4}));
    QCOMPARE(w.status(), before);
    QVERIFY(!w.form.isModified());

    // Closing the project takes the window out of sight.
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
    w.form.setModified(true);
    w.form.closeProjectAction->trigger();
    QVERIFY(d->isHidden());
    QVERIFY(!w.form.findAction->isEnabled());
}

void FindWindowTest::replaceAllThroughTheWindowIsOneUndoStep()
{
    Window w;
    QVERIFY(w.start());
    w.fill();
    w.form.replaceAction->trigger();
    FindReplaceDialog *d = w.form.findDialog();
    QCOMPARE(d->windowTitle(), u"替换"_s);
    QVERIFY(d->replaceEdit->isVisible());
    d->findEdit->setText(u"3.6"_s);
    d->replaceEdit->setText(u"3.9"_s);
    // Row 3 (named A) changes: the question once, answered Yes, so row 5 follows.
    w.platform.expectBox(kAskUpdate, Platform::Answer::Yes);
    d->btnReplaceAll->click();
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
    QCOMPARE(w.status(), u"已替换3个单元格"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 2), u"3.9*2.4=9.36"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 3), u"3.9*3[砖墙]=11.7"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 5), u"A*2=23.4"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 1), u"砖墙=21.06\r\n抹灰=31.2"_s);
    QVERIFY(w.form.isModified());

    // One Ctrl+Z takes it all back.
    w.form.undoAction->trigger();
    QCOMPARE(w.cell(SheetCol::JSBDS, 2), u"3.6*2.4=8.64"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 5), u"A*2=21.6"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 1), u"砖墙=19.44\r\n抹灰=28.8"_s);

    // A replace that breaks expressions says how many rows it made error rows.
    d->findEdit->setText(u"*"_s);
    d->replaceEdit->setText(u"*("_s);
    // Row 3 (named A) becomes an error row: no question, its users are marked with it.
    d->btnReplaceAll->click();
    QCOMPARE(w.status(), u"已替换4个单元格，其中4行的表达式计算错误，已标为错误行"_s);
    QVERIFY(w.form.sheetModel().isErrorRow(2));
    QVERIFY2(w.platform.clean(), qPrintable(w.platform.report()));
}

void FindWindowTest::replaceOneCellAtATime()
{
    Window w;
    QVERIFY(w.start());
    w.fill();
    w.form.replaceAction->trigger();
    FindReplaceDialog *d = w.form.findDialog();
    d->findEdit->setText(u"砖墙"_s);
    d->replaceEdit->setText(u"砌体墙"_s);
    d->columnBox->setCurrentIndex(2); // 项目名称
    w.form.grid()->setCurrentCell(SheetCol::Position, 1);
    // Not on a match: 替换 only finds the first one.
    d->btnReplace->click();
    QCOMPARE(w.current(), (QPair<int, int>{2, 2}));
    QCOMPARE(w.cell(SheetCol::XMMC, 2), u"砖墙"_s);
    d->btnReplace->click();
    QCOMPARE(w.cell(SheetCol::XMMC, 2), u"砌体墙"_s);
    QCOMPARE(w.current(), (QPair<int, int>{2, 3}));
    QCOMPARE(w.cell(SheetCol::JSBDS, 1), u"砌体墙=8.64\r\n砖墙=10.8\r\n抹灰=28.8"_s);
    d->btnReplace->click();
    QCOMPARE(w.cell(SheetCol::XMMC, 3), u"砌体墙"_s);
    QCOMPARE(w.status(), u"已替换1个单元格。找不到“砖墙”"_s);
    // Each cell was its own step.
    w.form.undoAction->trigger();
    QCOMPARE(w.cell(SheetCol::XMMC, 3), u"砖墙"_s);
    QCOMPARE(w.cell(SheetCol::XMMC, 2), u"砌体墙"_s);
}

void FindWindowTest::goToRow()
{
    Window w;
    QVERIFY(w.start());
    w.form.grid()->setCurrentCell(SheetCol::dw, 3);
    ModalWatchdog watchdog;
    QString prompt;
    auto answer = [&](const QString &text) {
        watchdog.expectModal([&prompt, text](QWidget *box) {
            auto *input = qobject_cast<InputBoxDialog *>(box);
            QVERIFY(input);
            prompt = input->promptLabel()->text();
            QCOMPARE(input->edit()->text(), u"3"_s);
            input->edit()->setText(text);
            input->okButton()->click();
        });
    };
    answer(u"57"_s);
    w.form.goToRowAction->trigger();
    QCOMPARE(prompt, u"请输入要转到的行号（1-99）："_s);
    QCOMPARE(w.current(), (QPair<int, int>{SheetCol::dw, 57}));
    w.form.grid()->setCurrentCell(SheetCol::dw, 3);
    answer(u"100"_s);
    w.form.goToRowAction->trigger();
    QCOMPARE(w.current(), (QPair<int, int>{SheetCol::dw, 3}));
    QCOMPARE(w.status(), u"没有第100行：行号应在1到99之间"_s);
    QVERIFY(watchdog.failures().isEmpty());
}

QTEST_MAIN(FindWindowTest)
#include "tst_findwindow.moc"
