// 「比较工程…」 on the real main window, offscreen, with the dialogs and boxes answered from a
// script: against another project file, against the last saved state, the same file, a file
// that is not a project; the window's lists, swap, double-click, and its PDF and .xlsx.
#include "comparedlines.h"
#include "comparisonmodels.h"
#include "comparisonwindow.h"
#include "mainwindow.h"
#include "projectfiles.h"
#include "readback.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString kAgainstSaved =
    u"当前工程有未保存的修改。\n\n是：与上次保存比较\n否：选择另一个工程文件比较"_s;

// The submitted take: four rows, no summary row.
QList<StoredRow> submitted()
{
    return {{u"一层 ①轴"_s, u"砖墙"_s, u"3.6*4.5"_s, u"m2"_s},
            {u"一层 ②轴"_s, u"砖墙"_s, u"2.4*3"_s, u"m2"_s},
            {u"一层 ③轴"_s, u"抹灰"_s, u"10*2"_s, u"m2"_s},
            {u"二层"_s, u"砖墙"_s, u"1+1"_s, u"m2"_s}};
}

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform)
    {
        QVERIFY(form.initialize());
        form.show();
        form.newProjectAction->trigger();
    }
    QString file(const QString &name) const { return folder.programFolder() + u"我的文件/"_s + name; }
    void type(int row, const QString &position, const QString &item, const QString &expression,
              const QString &unit)
    {
        form.sheet().commitEdit(SheetCol::Position, row, position);
        form.sheet().commitEdit(SheetCol::XMMC, row, item);
        form.sheet().commitEdit(SheetCol::JSBDS, row, expression);
        form.sheet().commitEdit(SheetCol::dw, row, unit);
    }
    // The approved take typed and saved as 审定.jsg; the submitted one written as 送审.jsg.
    void prepare()
    {
        type(1, u"一层 ①轴"_s, u"砖墙"_s, u"3.6*4"_s, u"m2"_s);
        type(2, u"一层 ③轴"_s, u"抹灰"_s, u"10*2"_s, u"m2"_s);
        type(3, u"二层"_s, u"砖墙"_s, u"1+1"_s, u"m2"_s);
        type(4, u"二层"_s, u"混凝土"_s, u"0.3*0.4*3"_s, u"m3"_s);
        platform.expectSaveFile(file(u"审定.jsg"_s));
        platform.expectBox(u"文件保存成功！"_s);
        form.saveProjectAction->trigger();
        QVERIFY(writeProject(file(u"送审.jsg"_s), submitted(), u"城南花园 送审"_s));
    }
    QAction *compareAction() const { return form.action(u"actCompareProjects"_s); }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

QStringList rowsOf(const QAbstractItemModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestCompareWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandIsInTheFileMenu();
    void againstAnotherFile();
    void againstTheLastSavedState();
    void sameFileOrNotAProjectSaySo();
    void aLongComparisonIsListedFromItsOwnData();
};

void TestCompareWindow::commandIsInTheFileMenu()
{
    Window w;
    QAction *act = w.compareAction();
    QVERIFY(act);
    QCOMPARE(act->text(), u"比较工程…"_s);
    QMenu *file = nullptr;
    for (QAction *entry : w.form.mainMenu->actions()) {
        if (entry->text() == u"文件(&F)"_s)
            file = entry->menu();
    }
    QVERIFY(file && file->actions().contains(act));
    QVERIFY(act->isEnabled()); // a new project is open
    w.form.closeProjectAction->trigger();
    QVERIFY(!act->isEnabled());
    VERIFY_SCRIPT(w);
}

void TestCompareWindow::againstAnotherFile()
{
    Window w;
    w.prepare();
    const QString other = w.file(u"送审.jsg"_s);
    const QByteArray otherBefore = digest(other);
    const QByteArray openBefore = digest(w.file(u"审定.jsg"_s));
    w.platform.expectOpenFile(other);
    w.compareAction()->trigger();
    VERIFY_SCRIPT(w);
    ComparisonWindow *cw = w.form.comparisonWindow();
    QVERIFY(cw && cw->isVisible());
    QCOMPARE(cw->windowTitle(), u"工程比较"_s);

    QCOMPARE(rowsOf(cw->changesView->model()),
             (QStringList{u"修改|1|1|一层 ①轴|砖墙|3.6*4.5|3.6*4|16.2|14.4|-1.8"_s,
                          u"删除|2||一层 ②轴|砖墙|2.4*3||7.2||-7.2"_s,
                          u"新增||4|二层|混凝土||0.3*0.4*3||0.36|0.36"_s}));
    QCOMPARE(rowsOf(cw->totalsView->model()),
             (QStringList{u"1|抹灰|m2|20|20||"_s, u"2|混凝土|m3||0.36|0.36|"_s,
                          u"3|砖墙|m2|25.4|16.4||9"_s, u"|合计|m2|45.4|36.4||9"_s,
                          u"|合计|m3|0|0.36|0.36|"_s}));
    QCOMPARE(cw->totalsView->model()->headerData(3, Qt::Horizontal).toString(), u"送审工程量"_s);
    QVERIFY(cw->summaryLabel->text().contains(u"城南花园 送审（2026-12-10 17:30）"_s));

    // A double-click on a row the open project has selects it in the sheet; on a row only the
    // other file has, that file's rows are shown read-only at that row.
    cw->showChange(2);
    QCOMPARE(w.form.grid()->currentSheetRow(), 4);
    cw->showChange(1);
    QVERIFY(cw->otherRowsDialog && cw->otherRowsDialog->isVisible());
    auto *otherView = cw->otherRowsDialog->findChild<QTableView *>();
    QCOMPARE(otherView->currentIndex().row(), 1);
    QCOMPARE(otherView->model()->index(1, 3).data().toString(), u"2.4*3"_s);

    // The workbook: the audit table first, numbers as numbers.
    const QString xlsx = w.file(u"对比表.xlsx"_s);
    w.platform.expectSaveFile(xlsx);
    cw->btnXlsx->click();
    VERIFY_SCRIPT(w);
    const QJsonObject book = readBook(xlsx);
    QCOMPARE(cellOf(book, 0, 0)[u"value"_s].toString(), u"工程量审核对比表"_s);
    QCOMPARE(cellOf(book, 3, 3)[u"value"_s].toString(), u"送审工程量"_s);
    QCOMPARE(cellOf(book, 6, 1)[u"value"_s].toString(), u"砖墙"_s);
    QCOMPARE(cellOf(book, 6, 3)[u"type"_s].toString(), u"number"_s);
    QCOMPARE(cellOf(book, 6, 3)[u"value"_s].toDouble(), 25.4);
    QCOMPARE(cellOf(book, 6, 6)[u"value"_s].toDouble(), 9.0);
    QCOMPARE(cellOf(book, 5, 5)[u"value"_s].toDouble(), 0.36);

    // The PDF: title, both projects and the page numbers in its text.
    const QString pdf = w.file(u"对比表"_s);
    w.platform.expectSaveFile(pdf);
    cw->btnPdf->click();
    VERIFY_SCRIPT(w);
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf + u".pdf"_s, u"-"_s});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(u"工程量审核对比表"_s), qPrintable(printed));
    QVERIFY(printed.contains(u"城南花园 送审"_s));
    QVERIFY(printed.contains(u"第1/1页"_s));
    QVERIFY(printed.contains(u"合计"_s));

    // Swapped: the open project is 送审, the increases become decreases.
    cw->swapSides();
    QCOMPARE(cw->totalsView->model()->index(2, 5).data().toString(), u"9"_s);
    QCOMPARE(cw->changesView->model()->index(1, 0).data().toString(), u"新增"_s);
    cw->showChange(0);
    QCOMPARE(w.form.grid()->currentSheetRow(), 1);

    // Neither project was changed.
    QCOMPARE(digest(other), otherBefore);
    QCOMPARE(digest(w.file(u"审定.jsg"_s)), openBefore);
    QVERIFY(!w.form.isModified());
    cw->close();
    VERIFY_SCRIPT(w);
}

void TestCompareWindow::againstTheLastSavedState()
{
    Window w;
    w.prepare();
    w.form.sheet().commitEdit(SheetCol::JSBDS, 3, u"1+2"_s);
    QVERIFY(w.form.isModified());
    w.platform.expectBox(kAgainstSaved, Platform::Answer::Yes);
    w.compareAction()->trigger();
    VERIFY_SCRIPT(w);
    ComparisonWindow *cw = w.form.comparisonWindow();
    QVERIFY(cw);
    QCOMPARE(rowsOf(cw->changesView->model()), QStringList{u"修改|3|3|二层|砖墙|1+1|1+2|2|3|1"_s});
    QVERIFY(cw->summaryLabel->text().contains(u"（上次保存）"_s));
    QVERIFY(cw->summaryLabel->text().contains(u"未保存"_s));
    QVERIFY(w.form.isModified());
    // Closing the project closes the window with it.
    QPointer<ComparisonWindow> guard(cw);
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
    w.form.closeProjectAction->trigger();
    QVERIFY(!guard || !guard->isVisible());
}

void TestCompareWindow::sameFileOrNotAProjectSaySo()
{
    Window w;
    w.prepare();
    w.platform.expectOpenFile(w.file(u"审定.jsg"_s));
    w.platform.expectBox(QString::fromUtf16(MsgSameFile));
    w.compareAction()->trigger();
    VERIFY_SCRIPT(w);
    QVERIFY(!w.form.comparisonWindow());

    const QString text = w.file(u"说明.jsg"_s);
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plain text");
    }
    w.platform.expectOpenFile(text);
    w.platform.expectBox(QString::fromUtf16(MsgNotAProject).arg(u"说明.jsg"_s) + u"\n所选文件不是工程文件。"_s);
    w.compareAction()->trigger();
    VERIFY_SCRIPT(w);
    QVERIFY(!w.form.comparisonWindow());
    // A cancelled dialog does nothing.
    w.platform.expectOpenFile(QString());
    w.compareAction()->trigger();
    VERIFY_SCRIPT(w);
}

QTEST_MAIN(TestCompareWindow)
#include "tst_comparewindow.moc"

void TestCompareWindow::aLongComparisonIsListedFromItsOwnData()
{
    // 300,000 lines a side, every seventh quantity changed and two lines added at the end:
    // the lists are views over the comparison (no item per cell), and show what it holds.
    constexpr int Lines = 300000;
    Window w;
    ComparedProject old;
    old.name = u"送审"_s;
    for (int i = 0; i < Lines; ++i)
        old.lines.push_back({i + 1, u"%1层 %2轴"_s.arg(i / 1000 + 1).arg(i % 1000), u"砖墙"_s,
                             u"3.6*%1"_s.arg(i), QString::number(3.6 * i, 'f', 2), u"m2"_s});
    ComparedProject approved = old;
    approved.name = u"审定"_s;
    for (int i = 0; i < Lines; i += 7)
        approved.lines[size_t(i)].quantity = QString::number(3.6 * i + 1, 'f', 2);
    approved.lines.push_back({Lines + 1, u"屋面"_s, u"防水"_s, u"100"_s, u"100.00"_s, u"m2"_s});
    approved.lines.push_back({Lines + 2, u"屋面"_s, u"找平"_s, u"50"_s, u"50.00"_s, u"m2"_s});

    ComparisonWindow cw(w.platform, old, approved, 2);
    cw.resize(1200, 700);
    cw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cw));
    QVERIFY(cw.findChildren<QTreeWidget *>().isEmpty());
    QVERIFY(cw.findChildren<QTableWidget *>().isEmpty());
    const QAbstractItemModel *changes = cw.changesView->model();
    const int changed = (Lines + 6) / 7;
    QCOMPARE(changes->rowCount(), changed + 2);
    auto row = [changes](int r) {
        QStringList cells;
        for (int c = 0; c < changes->columnCount(); ++c)
            cells << changes->index(r, c).data().toString();
        return cells.join(u'|');
    };
    QCOMPARE(row(0), u"修改|1|1|1层 0轴|砖墙|3.6*0|3.6*0|0.00|1.00|1"_s);
    // The change in the middle: line 7 × 20,000.
    QCOMPARE(row(20000), u"修改|140001|140001|141层 0轴|砖墙|3.6*140000|3.6*140000|504000.00|504001.00|1"_s);
    QCOMPARE(row(changed), u"新增||300001|屋面|防水||100||100.00|100"_s);
    QCOMPARE(row(changed + 1), u"新增||300002|屋面|找平||50||50.00|50"_s);
    // Shown: scrolling to the end draws the last rows from the same data.
    cw.changesView->scrollToBottom();
    QTest::qWait(10);
    const QModelIndex last = changes->index(changed + 1, ChangesModel::Item);
    QVERIFY(cw.changesView->visualRect(last).intersects(cw.changesView->viewport()->rect()));
    VERIFY_SCRIPT(w);
}
