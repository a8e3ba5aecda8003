// Printing on the real windows, offscreen: the print content dialog and the report window
// through the main window's commands, the page strip, printing, page setup, the exports, and
// the reportpdf tool on a saved project.
#include "mainwindow.h"
#include "printcontentdialog.h"
#include "printdata.h"
#include "projectcommands.h"
#include "readback.h"
#include "reportfixture.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "reportwindow.h"
#include "xlsworkbook.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace qv;
using namespace qv::test;

namespace {

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform)
    {
        if (form.initialize())
            form.newProjectAction->trigger();
    }
    // Sheet rows 1..n: position, item name alternating, a simple expression.
    void rows(int n, int from = 1)
    {
        SheetModel &m = form.sheetModel();
        if (m.sheetRowCount() <= from + n)
            m.setSheetRowCount(from + n + 1);
        for (int r = from; r < from + n; ++r) {
            m.setCell(1, r, u"%1层"_s.arg(r));
            m.setCell(2, r, r % 2 ? u"砌体墙"_s : u"混凝土柱"_s);
            m.setCell(3, r, u"3.6*2.4=8.64"_s);
            m.setCell(4, r, u"8.64"_s);
            m.setCell(5, r, u"m2"_s);
        }
    }
    ReportSource source(Progress *progress = nullptr)
    {
        return ReportSource{platform, form.projectDatabase, form.settings(), form.projectHeader(),
                            folder.programFolder(), progress, form.project().currentProject()};
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

QStringList printedItems(const ReportWindow &report)
{
    QStringList items;
    const report::PreparedReport all = report.prepared().allPages();
    for (const report::ReportPage &p : all.pages) {
        for (const report::ReportBox *b : boxesOf(p, u"DataXMMC"_s))
            items << b->text;
    }
    return items;
}

// Clicks a button once the current handler has returned (a click that opens a modal window
// must not run inside the watchdog's own call).
void clickLater(QPushButton *button)
{
    QTimer::singleShot(0, button, [button] { button->click(); });
}

class CountingProgress : public Progress
{
public:
    void open(const QString &message) override { opened << message; m_open = true; }
    void setProgress(int percent) override { last = percent; }
    void setMessage(const QString &) override {}
    void close() override { m_open = false; ++closed; }
    bool isOpen() const override { return m_open; }
    QStringList opened;
    int last = 0;
    int closed = 0;
    bool m_open = false;
};

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestReportWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printOpensTheReportWindow();
    void printContentDialogStoresOrPrintsTheChoice();
    void missingTemplateShowsTheErrorAndNoReport();
    void databaseErrorEndsThePrintBeforeTheReport();
    void pageStripMovesThroughThePages();
    void printAndPageSetupPrepareAgain();
    void exportsWriteThePreparedPages();
    void largeReportShowsProgress();
    void reportpdfPrintsASavedProject();
};

void TestReportWindow::printOpensTheReportWindow()
{
    Window w;
    w.rows(3);
    ModalWatchdog watchdog;
    watchdog.expectModal([](QWidget *modal) {
        auto *report = qobject_cast<ReportWindow *>(modal);
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), u"报表打印"_s);
        QVERIFY(report->windowState() & Qt::WindowMaximized);
        QCOMPARE(report->buttonStrip->height(), 41);
        QVERIFY(report->previewWidget->geometry().bottom() < report->buttonStrip->geometry().top());
        // The strip from left to right.
        QStringList texts;
        QList<QWidget *> widgets = report->buttonStrip->findChildren<QWidget *>();
        std::sort(widgets.begin(), widgets.end(),
                  [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        for (QWidget *wid : widgets) {
            if (auto *b = qobject_cast<QPushButton *>(wid))
                texts << b->text();
            else if (auto *l = qobject_cast<QLabel *>(wid))
                texts << l->text();
            else if (auto *e = qobject_cast<QLineEdit *>(wid))
                texts << u"["_s + e->text() + u"]"_s;
        }
        QCOMPARE(texts, (QStringList{u"首页"_s, u"上一页"_s, u"下一页"_s, u"尾页"_s, u"共"_s,
                                     u"1"_s, u"页  第"_s, u"[1]"_s, u"页"_s, u"页面设置"_s,
                                     u"导出到Excel"_s, u"导出PDF"_s, u"打印"_s, u"退出"_s,
                                     QString() /* where the last export went */}));
        QCOMPARE(printedItems(*report),
                 (QStringList{u"砌体墙"_s, u"混凝土柱"_s, u"砌体墙"_s}));
        report->btnExit->click();
    });
    w.form.printAction->trigger();
    QCOMPARE(watchdog.pending(), 0);
    QVERIFY(watchdog.failures().isEmpty());
    VERIFY_SCRIPT(w);
}

void TestReportWindow::printContentDialogStoresOrPrintsTheChoice()
{
    Window w;
    w.rows(4);
    SheetModel &m = w.form.sheetModel();
    m.setCell(1, 5, u"砌体墙汇总"_s);
    m.setCell(2, 5, u"砌体墙"_s);
    m.setCell(4, 5, u"17.28"_s);
    m.setCell(SheetCol::Kind, 5, u"2"_s);
    m.setCell(1, 6, u"7层"_s);
    m.setCell(2, 6, u"混凝土柱"_s.toUpper() + u"B"_s); // another name, later
    ModalWatchdog watchdog;

    // The stored "##" is shown; choosing an item name and OK stores it.
    watchdog.expectModal([](QWidget *modal) {
        auto *d = qobject_cast<PrintContentDialog *>(modal);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), u"打印内容设置"_s);
        QCOMPARE(d->size(), QSize(406, 210));
        QVERIFY(d->allRowsButton->isChecked());
        QCOMPARE(d->itemRowsButton->text(), u"仅打印\"项目名称\" ＝"_s);
        QCOMPARE(d->itemNameList->count(), 3);
        QCOMPARE(d->itemNameList->itemText(0), u"砌体墙"_s);
        QCOMPARE(d->itemNameList->currentIndex(), -1);
        // Choosing from the list chooses its radio button.
        d->itemNameList->setFocus();
        QTest::keyClick(d->itemNameList, Qt::Key_End);
        QVERIFY(d->itemRowsButton->isChecked());
        QTest::keyClick(d->itemNameList, Qt::Key_Up);
        QCOMPARE(d->itemNameList->currentIndex(), 1);
        d->okButton->click();
    });
    w.form.printContentAction->trigger();
    QCOMPARE(w.form.settings().PrintContent, u"混凝土柱"_s);
    QCOMPARE(w.form.systemDatabase.scalar(u"select PrintContent from SysSets"_s).toString(),
             u"混凝土柱"_s);

    // "打 印..." prints the changed choice without storing it; the dialog stays open.
    watchdog.expectModal([](QWidget *modal) {
        auto *d = qobject_cast<PrintContentDialog *>(modal);
        QVERIFY(d);
        QVERIFY(d->itemRowsButton->isChecked());
        QCOMPARE(d->itemNameList->currentText(), u"混凝土柱"_s);
        d->summaryRowsButton->setChecked(true);
        clickLater(d->printButton);
    });
    watchdog.expectModal([](QWidget *modal) {
        auto *report = qobject_cast<ReportWindow *>(modal);
        QVERIFY(report);
        QCOMPARE(printedItems(*report), QStringList{u"砌体墙"_s});
        clickLater(report->btnExit);
    });
    watchdog.expectModal([](QWidget *modal) {
        auto *d = qobject_cast<PrintContentDialog *>(modal);
        QVERIFY(d);
        clickLater(d->cancelButton);
    });
    w.form.printContentAction->trigger();
    QCOMPARE(w.form.settings().PrintContent, u"混凝土柱"_s);

    // The next print uses the stored choice again.
    watchdog.expectModal([](QWidget *modal) {
        auto *report = qobject_cast<ReportWindow *>(modal);
        QVERIFY(report);
        QCOMPARE(printedItems(*report), (QStringList{u"混凝土柱"_s, u"混凝土柱"_s}));
        report->btnExit->click();
    });
    w.form.printAction->trigger();
    QCOMPARE(watchdog.pending(), 0);
    QVERIFY(watchdog.failures().isEmpty());
    VERIFY_SCRIPT(w);
}

void TestReportWindow::missingTemplateShowsTheErrorAndNoReport()
{
    Window w;
    w.rows(1);
    QVERIFY(QFile::remove(w.folder.path(u"qvReport.fr3"_s)));
    ModalWatchdog watchdog; // fails on any window that opens
    w.platform.expectBox(u"报表模板未找到！"_s, Platform::Answer::Ok, u"错误"_s);
    w.form.printAction->trigger();
    QCOMPARE(w.platform.shownBoxes().constLast().icon, Platform::Icon::Error);
    QVERIFY(watchdog.failures().isEmpty());
    VERIFY_SCRIPT(w);
}

void TestReportWindow::databaseErrorEndsThePrintBeforeTheReport()
{
    Window w;
    w.rows(1);
    w.form.projectDatabase.exec(u"drop table PrintData"_s);
    QString message;
    try {
        fillPrintData(w.form.sheetModel(), w.form.projectDatabase, u"##"_s);
    } catch (const db::Error &e) {
        message = e.text();
    }
    QVERIFY(!message.isEmpty());
    ModalWatchdog watchdog;
    w.platform.expectBox(message, Platform::Answer::Ok, u"错误"_s);
    w.form.printAction->trigger();
    QVERIFY(watchdog.failures().isEmpty());
    VERIFY_SCRIPT(w);
}

void TestReportWindow::pageStripMovesThroughThePages()
{
    Window w;
    w.rows(200);
    fillPrintData(w.form.sheetModel(), w.form.projectDatabase, u"##"_s);
    ReportWindow report(w.source());
    QVERIFY(report.prepareToShow());
    report::ReportPreview *preview = report.previewWidget;
    QCOMPARE(report.lblPageCount->text(), u"4"_s);
    QCOMPARE(report.edtPage->text(), u"1"_s);
    QCOMPARE(preview->currentPage(), 1);

    // The page box: only whole numbers from 1 to the page count move the preview.
    const struct
    {
        const char16_t *typed;
        int page;
    } typed[] = {{u"4", 4}, {u"0", 4}, {u"5", 4}, {u"x", 4}, {u"", 4}, {u"2", 2}, {u"-1", 2}};
    for (const auto &t : typed) {
        report.edtPage->setText(QString::fromUtf16(t.typed));
        QCOMPARE(preview->currentPage(), t.page);
    }
    // The buttons stay inside the report and keep the page box in step.
    const struct
    {
        QPushButton *button;
        int page;
    } clicks[] = {{report.btnFirst, 1}, {report.btnPrior, 1}, {report.btnNext, 2},
                  {report.btnLast, 4},  {report.btnNext, 4},  {report.btnPrior, 3}};
    for (const auto &c : clicks) {
        c.button->click();
        QCOMPARE(preview->currentPage(), c.page);
        QCOMPARE(report.edtPage->text(), QString::number(c.page));
    }
    VERIFY_SCRIPT(w);
}

void TestReportWindow::printAndPageSetupPrepareAgain()
{
    Window w;
    w.rows(200);
    fillPrintData(w.form.sheetModel(), w.form.projectDatabase, u"##"_s);
    ReportWindow report(w.source());
    QVERIFY(report.prepareToShow());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"printed.pdf"_s);

    // Printed (to a PDF file, as a printer driver would): all pages, then back to page 1.
    report.btnLast->click();
    w.platform.expectPrintDialog(true, [pdf](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    report.btnPrint->click();
    QCOMPARE(report.edtPage->text(), u"1"_s);
    QCOMPARE(report.previewWidget->currentPage(), 1);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(u"计算部位"_s));
    QCOMPARE(text.count(u"序号"_s), 4);
    // A PDF printed to a file has the printed text as its text layer, and a title.
    QVERIFY2(!hasRadicalForms(text), qPrintable(text.left(300)));
    QVERIFY(text.contains(u"工程量"_s) && text.contains(u"第4/4页"_s));
    QVERIFY(!pdfInfo(pdf).value(u"Title"_s).isEmpty());

    // Cancelled: nothing printed, still back to page 1.
    report.btnNext->click();
    w.platform.expectPrintDialog(false);
    report.btnPrint->click();
    QCOMPARE(report.previewWidget->currentPage(), 1);

    // Landscape paper from the page settings lays the report out again.
    w.platform.expectPageSetup(true, [](QPrinter &p) { p.setPageOrientation(QPageLayout::Landscape); });
    report.btnPageSetup->click();
    QCOMPARE(report.prepared().page(0).size, QSizeF(297, 210));
    QVERIFY(report.prepared().pageCount() > 4);
    QCOMPARE(report.lblPageCount->text(), QString::number(report.prepared().pageCount()));
    // Cancelled page settings change nothing.
    const int pages = report.prepared().pageCount();
    w.platform.expectPageSetup(false, [](QPrinter &p) { p.setPageOrientation(QPageLayout::Portrait); });
    report.btnPageSetup->click();
    QCOMPARE(report.prepared().pageCount(), pages);
    VERIFY_SCRIPT(w);
}

void TestReportWindow::exportsWriteThePreparedPages()
{
    Window w;
    w.rows(60);
    fillPrintData(w.form.sheetModel(), w.form.projectDatabase, u"##"_s);
    ReportWindow report(w.source());
    QVERIFY(report.prepareToShow());
    const QString base = w.folder.path(u"我的文件/计算稿"_s);

    // PDF: the dialog proposes the project's folder and name; the suffix is added; the file
    // holds the headings and the item names; the strip says where it went.
    report.btnLast->click();
    w.platform.expectSaveFile(base);
    report.btnExportPdf->click();
    QCOMPARE(w.platform.shownSaveDialogs.last().dir, w.folder.path(u"我的文件/新工程.pdf"_s));
    QCOMPARE(report.lblStatus->text(), u"已导出到 %1.pdf"_s.arg(base));
    QCOMPARE(report.previewWidget->currentPage(), 1);
    const QString text = pdfText(base + u".pdf"_s);
    for (const QString &needle : {u"项目名称"_s, u"砌体墙"_s, u"混凝土柱"_s, u"8.640"_s, u"工程量"_s})
        QVERIFY2(text.contains(needle), qPrintable(needle));
    QVERIFY(!hasRadicalForms(text));
    // Cancelled: nothing written.
    w.platform.expectSaveFile(QString());
    report.btnExportPdf->click();
    // The same name again: the file with the suffix exists, so the user is asked first; No
    // returns to the dialog, Yes replaces it.
    const QString pdf = QDir::toNativeSeparators(base + u".pdf"_s);
    const QString replace = u"%1 已存在。\n要替换它吗？"_s.arg(pdf);
    w.platform.expectSaveFile(base);
    w.platform.expectBox(replace, Platform::Answer::No, u"导出PDF"_s);
    w.platform.expectSaveFile(QString());
    report.btnExportPdf->click();
    QFile::resize(base + u".pdf"_s, 0);
    w.platform.expectSaveFile(base);
    w.platform.expectBox(replace, Platform::Answer::Yes, u"导出PDF"_s);
    report.btnExportPdf->click();
    QVERIFY(QFileInfo(base + u".pdf"_s).size() > 0);

    // Excel: the prepared pages, read back by an independent reader: quantities as numbers,
    // one page break per page after the first.
    w.platform.expectSaveFile(base);
    report.btnExportXls->click();
    QVERIFY(QFile::exists(base + u".xls"_s));
    const QJsonObject sheet = test::readBook(base + u".xls"_s);
    QVERIFY(!sheet.isEmpty());
    bool quantityAsNumber = false;
    const QJsonObject cells = sheet.value(u"cells"_s).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject cell = it.value().toObject();
        if (cell.value(u"type"_s).toString() == u"number"_s
            && qAbs(cell.value(u"value"_s).toDouble() - 8.64) < 1e-9)
            quantityAsNumber = true;
    }
    QVERIFY(quantityAsNumber);
    // Printed as the report is: its paper, its margins, its page breaks (no scaling to fit).
    QCOMPARE(sheet[u"pageBreaks"_s].toArray().size(), report.prepared().pageCount() - 1);
    const QJsonObject print = sheet[u"print"_s].toObject();
    QCOMPARE(print[u"landscape"_s].toBool(), false);
    QCOMPARE(print[u"fitToPage"_s].toBool(), false);
    QCOMPARE(print[u"margins"_s].toDouble(), 10.0);
    QCOMPARE(report.lblStatus->text(), u"已导出到 %1.xls"_s.arg(base));
    QCOMPARE(report.previewWidget->currentPage(), 1);
    VERIFY_SCRIPT(w);
}

void TestReportWindow::largeReportShowsProgress()
{
    Window w;
    w.rows(ReportWindow::ProgressThreshold + 1);
    fillPrintData(w.form.sheetModel(), w.form.projectDatabase, u"##"_s);
    CountingProgress progress;
    ReportWindow report(w.source(&progress));
    QVERIFY(report.prepareToShow());
    QCOMPARE(progress.opened, QStringList{u"报表生成中，请稍候..."_s});
    QCOMPARE(progress.last, 100);
    QCOMPARE(progress.closed, 1);
    VERIFY_SCRIPT(w);
}

void TestReportWindow::reportpdfPrintsASavedProject()
{
    Window w;
    w.form.sheet().commitEdit(1, 1, u"首层"_s);
    w.form.sheet().commitEdit(2, 1, u"钢筋HRB400"_s);
    w.form.sheet().commitEdit(3, 1, u"2*1.5"_s);
    w.form.sheet().commitEdit(1, 2, u"二层"_s);
    w.form.sheet().commitEdit(2, 2, u"模板"_s);
    w.form.sheet().commitEdit(3, 2, u"12.5"_s);
    const QString file = w.folder.path(u"我的文件/批量.jsg"_s);
    w.platform.expectSaveFile(file);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    VERIFY_SCRIPT(w);
    auto digest = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    };
    const QByteArray before = digest(file);

    QTemporaryDir dir;
    const QString tool = stageFolder() + u"reportpdf"_s;
    auto run = [&](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(120000);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString all = dir.filePath(u"all.pdf"_s);
    QCOMPARE(run({file, all}), 0);
    QString text = pdfText(all);
    QVERIFY(!hasRadicalForms(text));
    QCOMPARE(pdfInfo(all).value(u"Creator"_s), report::pdfCreator());
    // The footer's date is Chinese whatever the machine's locale.
    const QString today = u"日期:"_s + report::ReportEngine::dateText(QDate::currentDate());
    for (const QString &lang : {u"C"_s, u"en_US.UTF-8"_s, u"zh_CN.UTF-8"_s}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"LC_ALL"_s);
        env.remove(u"LC_TIME"_s);
        env.insert(u"LANG"_s, lang);
        p.setProcessEnvironment(env);
        const QString dated = dir.filePath(u"dated.pdf"_s);
        p.start(tool, {file, dated});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(pdfText(dated).contains(today), qPrintable(lang + u": "_s + pdfText(dated).right(200)));
    }
    QVERIFY(text.contains(u"钢筋HRB400"_s));
    QVERIFY(text.contains(u"12.500"_s));
    QVERIFY(text.contains(u"序号"_s));
    const QString one = dir.filePath(u"one.pdf"_s);
    QCOMPARE(run({file, one, u"模板"_s}), 0);
    text = pdfText(one);
    QVERIFY(text.contains(u"模板"_s));
    QVERIFY(!text.contains(u"钢筋"_s));
    QCOMPARE(digest(file), before); // the project file is never changed

    // A file that is no project, a missing file, wrong arguments.
    const QString junk = dir.filePath(u"junk.jsg"_s);
    QFile j(junk);
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write("not a database at all");
    j.close();
    QString err;
    QCOMPARE(run({junk, dir.filePath(u"x.pdf"_s)}, &err), 2);
    QVERIFY(err.contains(u"junk.jsg"_s));
    QCOMPARE(run({dir.filePath(u"none.jsg"_s), dir.filePath(u"x.pdf"_s)}), 2);
    QCOMPARE(run({file}), 1);
    QVERIFY(!QFile::exists(dir.filePath(u"x.pdf"_s)));
}

QTEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
