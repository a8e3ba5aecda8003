// "导出为Excel" on the real main window, offscreen, with the dialog and boxes answered from a
// script; the files read back by xlrd and openpyxl. Also the sheetexport tool on a saved
// project.
#include "displayformat.h"
#include "mainwindow.h"
#include "readback.h"
#include "scriptedplatform.h"
#include "sheetexportcommand.h"
#include "sheetview.h"
#include "table.h"

#include <QAction>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString Xls = QString::fromUtf16(sheetexport::XlsFilter);
const QString Xlsx = QString::fromUtf16(sheetexport::XlsxFilter);

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform)
    {
        QVERIFY(form.initialize());
        form.show();
        form.newProjectAction->trigger();
    }
    QString file(const QString &name) const { return folder.programFolder() + u"我的文件/"_s + name; }
    void type(int col, int row, const QString &text) { form.sheet().commitEdit(col, row, text); }
    // A section with a summary row, a row in error, Chinese text and a centred item column.
    void typeTakeOff()
    {
        type(SheetCol::Position, 1, u"一层 ①轴"_s);
        type(SheetCol::XMMC, 1, u"砖墙"_s);
        type(SheetCol::JSBDS, 1, u"3.6*4.5【外墙】"_s);
        type(SheetCol::dw, 1, u"m2"_s);
        type(SheetCol::XMMC, 2, u"砖墙"_s);
        type(SheetCol::JSBDS, 2, u"2.125*2"_s);
        type(SheetCol::YinYong, 2, u"Q1"_s);
        type(SheetCol::XMMC, 3, u"混凝土"_s);
        type(SheetCol::JSBDS, 3, u"3*("_s);
        form.sheet().toggleSummaryRow(1);
        displayformat::alignColumn(form.sheetModel(), form.settings(), SheetCol::XMMC, 2);
    }
    void exportAs(const QString &path, const QString &filter = Xls)
    {
        platform.expectSaveFileOfType(path, filter);
        form.exportExcelAction->trigger();
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

QString asWritten(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestSheetExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sheetIsWrittenAsShown();
    void replaceQuestionNoReturnsToTheDialog();
    void quantitiesAreNumbersInBothFormats_data();
    void quantitiesAreNumbersInBothFormats();
    void exportedSheetPrintsOnePageWide_data();
    void exportedSheetPrintsOnePageWide();
    void sheetLongerThanXlsHoldsIsOfferedAsXlsx();
    void unwritableTargetShowsAnErrorAndKeepsTheFile();
    void toolWritesASavedProject();
    void xlsxReadsBackThroughTheImportReader();
};

void TestSheetExport::sheetIsWrittenAsShown()
{
    Window w;
    w.typeTakeOff();
    const SheetModel &m = w.form.sheetModel();
    QVERIFY(m.isSummaryRow(1));
    QVERIFY(m.isErrorRow(4));
    // Typed without extension: ".xls" is added.
    w.exportAs(w.file(u"计算稿"_s));
    VERIFY_SCRIPT(w);
    QCOMPARE(w.platform.shownTypedDialogs.size(), 1);
    // The dialog proposes the project's folder and name.
    QCOMPARE(w.platform.shownTypedDialogs[0].dir, w.file(u"新工程.xls"_s));
    QVERIFY(w.platform.shownTypedDialogs[0].filters.startsWith(u"Excel 97-2003 工作簿 (*.xls);;"_s));
    QVERIFY(w.platform.shownTypedDialogs[0].filters.endsWith(Xlsx));

    const QJsonObject s = readBook(w.file(u"计算稿.xls"_s));
    QCOMPARE(s[u"name"_s].toString(), u"Qelvo工程量计算稿"_s);
    // The column captions, bold, above every cell of the data area, one place left; the
    // empty rows below are not written.
    QCOMPARE(s[u"rows"_s].toInt(), 5);
    QCOMPARE(s[u"cols"_s].toInt(), 8);
    const QStringList captions{u"计算部位"_s, u"项目名称"_s, u"计算表达式"_s, u"工程量"_s,
                               u"单位"_s,     u"引用"_s,     u"汇总行标志"_s, u"错误行标志"_s};
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(cellOf(s, 0, c)[u"value"_s].toString(), captions[c]);
        QVERIFY(cellOf(s, 0, c)[u"bold"_s].toBool());
    }
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 8; ++c) {
            const QJsonObject cell = cellOf(s, r, c - 1);
            if (c == SheetCol::Kind)
                continue; // below
            if (c == SheetCol::gcl && !m.cell(c, r).isEmpty()) {
                QCOMPARE(cell[u"type"_s].toString(), u"number"_s);
                QCOMPARE(cell[u"value"_s].toDouble(), m.cell(c, r).toDouble());
                continue;
            }
            QCOMPARE(cell[u"value"_s].toString(), asWritten(m.cell(c, r)));
            if (!m.cell(c, r).isEmpty())
                QCOMPARE(cell[u"type"_s].toString(), u"text"_s);
        }
    }
    // The row kind in hidden G, a number on every row with content: the summary row 2, the
    // others 0; the error mark in hidden H.
    const double kinds[] = {2, 0, 0, 0};
    for (int r = 1; r <= 4; ++r) {
        QCOMPARE(cellOf(s, r, 6)[u"type"_s].toString(), u"number"_s);
        QCOMPARE(cellOf(s, r, 6)[u"value"_s].toDouble(), kinds[r - 1]);
    }
    QCOMPARE(cellOf(s, 4, 7)[u"value"_s].toString(), u"1"_s);
    QVERIFY(cellOf(s, 1, 2)[u"wrap"_s].toBool()); // the summary's lines

    // Fonts, fills and alignment as the grid shows them.
    const QFont font = w.form.grid()->font();
    const QJsonObject item = cellOf(s, 2, 1);
    QCOMPARE(item[u"font"_s].toString(), font.family());
    QCOMPARE(item[u"points"_s].toDouble(), std::round(font.pointSizeF() * 20) / 20);
    QCOMPARE(item[u"h"_s].toString(), u"center"_s);
    QCOMPARE(item[u"v"_s].toString(), u"center"_s);
    QCOMPARE(cellOf(s, 2, 2)[u"h"_s].toString(), u"left"_s);
    auto rgb = [](const QColor &c) { return QJsonArray{c.red(), c.green(), c.blue()}; };
    const SheetModel::RowColours colours = m.rowColours();
    QCOMPARE(cellOf(s, 1, 0)[u"fill"_s].toArray(), rgb(colours.summary));
    QCOMPARE(cellOf(s, 4, 2)[u"fill"_s].toArray(), rgb(colours.error));
    QVERIFY(cellOf(s, 2, 2)[u"fill"_s].isNull()); // white rows stay unfilled
    // Summary row: the empty reference cell still carries the row's colour.
    QCOMPARE(cellOf(s, 1, 5)[u"type"_s].toString(), u"blank"_s);

    // Columns: the grid's widths, G and H hidden; the grid's default row height.
    QCOMPARE(s[u"hidden"_s].toArray(), QJsonArray({6, 7}));
    const QJsonObject widths = s[u"widths"_s].toObject();
    QCOMPARE(widths[u"2"_s].toInt(), qRound(w.form.grid()->columnWidth(SheetCol::JSBDS) * 256 / 7.0));
    QCOMPARE(widths[u"6"_s].toInt(), qRound(SheetView::defaultColumnWidth(SheetCol::Kind) * 256 / 7.0));
    QCOMPARE(s[u"defaultRowHeight"_s].toDouble(),
             std::round(w.form.grid()->verticalHeader()->defaultSectionSize() * 0.75 * 20) / 20);
    // Exporting changes nothing in the project; the status bar says where the file went.
    QVERIFY(w.form.isModified());
    QCOMPARE(w.form.statusBar()->currentMessage(), u"已导出到 %1"_s.arg(w.file(u"计算稿.xls"_s)));

    // The next export starts in the folder of this one.
    QVERIFY(QDir().mkpath(w.file(u"导出"_s)));
    w.exportAs(w.file(u"导出/第二次"_s));
    w.exportAs(w.file(u"第三次"_s));
    VERIFY_SCRIPT(w);
    QCOMPARE(w.platform.shownTypedDialogs[2].dir, w.file(u"导出/新工程.xls"_s));
}

void TestSheetExport::replaceQuestionNoReturnsToTheDialog()
{
    Window w;
    w.type(SheetCol::XMMC, 1, u"砖墙"_s);
    const QString path = w.file(u"旧.xls"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString question = u"%1 已存在。\n要替换它吗？"_s.arg(path);
    // The name as typed gets ".xls", then the question; No shows the dialog again.
    w.platform.expectSaveFileOfType(w.file(u"旧"_s), Xls);
    w.platform.expectBox(question, Platform::Answer::No, u"导出为Excel"_s);
    w.platform.expectSaveFileOfType({}, Xls);
    w.form.exportExcelAction->trigger();
    VERIFY_SCRIPT(w);
    QCOMPARE(contents(path), QByteArray("old"));

    w.platform.expectSaveFileOfType(path, Xls);
    w.platform.expectBox(question, Platform::Answer::Yes);
    w.form.exportExcelAction->trigger();
    VERIFY_SCRIPT(w);
    QCOMPARE(cellOf(readBook(path), 1, 1)[u"value"_s].toString(), u"砖墙"_s);
}

void TestSheetExport::quantitiesAreNumbersInBothFormats_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << Xls << u"xls"_s;
    QTest::newRow("xlsx") << Xlsx << u"xlsx"_s;
}

void TestSheetExport::quantitiesAreNumbersInBothFormats()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    Window w;
    w.typeTakeOff();
    w.exportAs(w.file(u"数量"_s), filter);
    VERIFY_SCRIPT(w);
    const QJsonObject s = readBook(w.file(u"数量."_s + suffix));
    QCOMPARE(s[u"name"_s].toString(), u"Qelvo工程量计算稿"_s);
    // The header row stays in view and prints on every page.
    QCOMPARE(s[u"frozenRows"_s].toInt(), 1);
    QCOMPARE(s[u"titleRows"_s].toString(), u"1:1"_s);
    // Each visible column is at least as wide as its caption, even when the grid's is narrower.
    QCOMPARE(cellOf(s, 0, 2)[u"value"_s].toString(), u"计算表达式"_s);
    // A SUM over the column adds them: number cells in the sheet's decimals.
    const QJsonObject qty = cellOf(s, 3, 3);
    QCOMPARE(qty[u"type"_s].toString(), u"number"_s);
    QCOMPARE(qty[u"value"_s].toDouble(), 4.25);
    QCOMPARE(qty[u"format"_s].toString(), u"0.00"_s);
    // Everything else stays text, the row kind and a number-like expression included.
    QCOMPARE(cellOf(s, 3, 2)[u"value"_s].toString(), w.form.sheetModel().cell(SheetCol::JSBDS, 3));
    QCOMPARE(cellOf(s, 3, 2)[u"type"_s].toString(), u"text"_s);
    QCOMPARE(cellOf(s, 2, 1)[u"h"_s].toString(), u"center"_s);
    QCOMPARE(s[u"hidden"_s].toArray(), QJsonArray({6, 7}));
}

void TestSheetExport::exportedSheetPrintsOnePageWide_data()
{
    quantitiesAreNumbersInBothFormats_data();
}

void TestSheetExport::exportedSheetPrintsOnePageWide()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    Window w;
    w.typeTakeOff();
    for (int r = 6; r <= 200; ++r) {
        w.type(SheetCol::XMMC, r, u"砌体墙"_s);
        w.type(SheetCol::JSBDS, r, u"(3.6+0.24*2)*4.5-1.2*2.1[门窗洞]"_s);
        w.type(SheetCol::dw, r, u"m2"_s);
        w.type(SheetCol::YinYong, r, u"Q%1"_s.arg(r));
    }
    const QString path = w.file(u"打印."_s + suffix);
    w.exportAs(path, filter);
    VERIFY_SCRIPT(w);
    // The grid's columns are wider than a portrait page: landscape, one page wide, as many
    // pages tall as needed, grid lines printed, A4.
    const QJsonObject print = readBook(path)[u"print"_s].toObject();
    QCOMPARE(print[u"landscape"_s].toBool(), true);
    QCOMPARE(print[u"fitToPage"_s].toBool(), true);
    QCOMPARE(print[u"fitWidth"_s].toInt(), 1);
    QCOMPARE(print[u"fitHeight"_s].toInt(), 0);
    QCOMPARE(print[u"gridlines"_s].toBool(), true);
    QCOMPARE(print[u"paper"_s].toInt(), 9);

    // Printed by a real spreadsheet (where one is installed): every page holds the first and
    // the last visible column, under the header row.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        return;
    QTemporaryDir out;
    QProcess p;
    p.start(soffice, {u"-env:UserInstallation=file://"_s + out.filePath(u"profile"_s),
                      u"--headless"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, out.path(), path});
    QVERIFY(p.waitForFinished(180000));
    const QString pdf = out.filePath(u"打印.pdf"_s);
    QVERIFY2(QFile::exists(pdf), p.readAllStandardError().constData());
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    QVERIFY(info.waitForFinished(60000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const int pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(infoText).captured(1).toInt();
    QVERIFY2(pages >= 2 && pages <= 8, qPrintable(infoText));
    for (int page = 1; page <= pages; ++page) {
        QProcess text;
        text.start(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                    u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        QVERIFY(text.waitForFinished(60000));
        const QString t = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(t.contains(u"砌体墙"_s) && t.contains(QRegularExpression(u"Q\\d+"_s)),
                 qPrintable(t.left(400)));
        // The header row heads every page.
        QVERIFY2(t.contains(u"计算表达式"_s) && t.contains(u"工程量"_s), qPrintable(t.left(400)));
    }
}

void TestSheetExport::sheetLongerThanXlsHoldsIsOfferedAsXlsx()
{
    Window w;
    constexpr int Rows = 70000;
    SheetModel &m = w.form.sheetModel();
    {
        BulkScope bulk(m);
        m.setSheetRowCount(Rows + 1);
        for (int r = 1; r <= Rows; ++r)
            m.setCell(SheetCol::Position, r, u"第%1行"_s.arg(r));
    }
    const QString offer = u"Excel 97-2003 工作簿（*.xls）最多只能容纳 65,536 行，这份计算稿有 70,000 行。\n"
                          u"是否改为导出为 Excel 工作簿（*.xlsx）？"_s;
    // No: nothing is written.
    w.platform.expectSaveFileOfType(w.file(u"长表.xls"_s), Xls);
    w.platform.expectBox(offer, Platform::Answer::No, u"提示"_s);
    w.form.exportExcelAction->trigger();
    VERIFY_SCRIPT(w);
    QVERIFY(!QFile::exists(w.file(u"长表.xls"_s)));
    QVERIFY(!QFile::exists(w.file(u"长表.xlsx"_s)));

    w.platform.expectSaveFileOfType(w.file(u"长表.xls"_s), Xls);
    w.platform.expectBox(offer, Platform::Answer::Yes, u"提示"_s);
    w.form.exportExcelAction->trigger();
    VERIFY_SCRIPT(w);
    QVERIFY(!QFile::exists(w.file(u"长表.xls"_s)));
    const QJsonObject s = readBook(w.file(u"长表.xlsx"_s));
    QCOMPARE(s[u"rows"_s].toInt(), Rows + 1);
    QCOMPARE(cellOf(s, Rows, 0)[u"value"_s].toString(), u"第70000行"_s);
}

void TestSheetExport::unwritableTargetShowsAnErrorAndKeepsTheFile()
{
    Window w;
    w.type(SheetCol::XMMC, 1, u"砖墙"_s);
    const QString path = w.file(u"只读.xls"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    w.platform.expectSaveFileOfType(path, Xls);
    w.platform.expectBox(u"%1 已存在。\n要替换它吗？"_s.arg(path), Platform::Answer::Yes);
    w.platform.expectBox(u"无法写入文件“%1”：文件是只读的，或者没有写入权限。"_s.arg(path),
                         Platform::Answer::Ok, u"错误"_s);
    w.form.exportExcelAction->trigger();
    VERIFY_SCRIPT(w);
    QCOMPARE(w.platform.shownBoxes().last().icon, Platform::Icon::Error);
    QCOMPARE(contents(path), QByteArray("old"));
    QVERIFY(w.form.isModified());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSheetExport::toolWritesASavedProject()
{
    Window w;
    w.typeTakeOff();
    const QString project = w.file(u"工程.jsg"_s);
    w.platform.expectSaveFile(project);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    VERIFY_SCRIPT(w);

    auto runTool = [&w](const QString &in, const QString &out, QString *message) {
        QProcess p;
        p.start(QStringLiteral(QV_SHEETEXPORT_TOOL),
                {u"--program-folder"_s, w.folder.programFolder(), in, out});
        p.waitForFinished(60000);
        *message = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    QString message;
    const QString out = w.file(u"工具.xls"_s);
    QCOMPARE(runTool(project, out, &message), 0);
    // The same values as the window's own export of the project once it is opened again.
    w.platform.expectOpenFile(project);
    w.form.openProjectAction->trigger();
    w.exportAs(w.file(u"窗口.xls"_s));
    VERIFY_SCRIPT(w);
    const QJsonObject s = readBook(out);
    const QJsonObject shown = readBook(w.file(u"窗口.xls"_s));
    QCOMPARE(s[u"rows"_s].toInt(), 5);
    const QJsonObject cells = s[u"cells"_s].toObject();
    const QJsonObject shownCells = shown[u"cells"_s].toObject();
    QCOMPARE(cells.keys(), shownCells.keys());
    for (const QString &key : cells.keys())
        QCOMPARE(cells[key].toObject()[u"value"_s], shownCells[key].toObject()[u"value"_s]);
    QCOMPARE(s[u"hidden"_s].toArray(), QJsonArray({6, 7}));
    QCOMPARE(runTool(project, w.file(u"工具.xlsx"_s), &message), 0);
    QCOMPARE(cellOf(readBook(w.file(u"工具.xlsx"_s)), 3, 3)[u"value"_s].toDouble(), 4.25);

    // Not a project: a message and a non-zero status, nothing written.
    const QString bad = w.file(u"坏.jsg"_s);
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    QCOMPARE(runTool(bad, w.file(u"坏.xls"_s), &message), 1);
    QVERIFY2(message.contains(u"不是有效的工程文件"_s), qPrintable(message));
    QVERIFY(!QFile::exists(w.file(u"坏.xls"_s)));
}

// The .xlsx read back by the program's own workbook reader: every cell of the written rows as
// the sheet holds it (texts with XML's special characters, lines and edge spaces included,
// quantities as numbers, the row kind), and the empty cells empty.
void TestSheetExport::xlsxReadsBackThroughTheImportReader()
{
    Window w;
    w.typeTakeOff();
    w.type(SheetCol::Position, 5, u" <二层> & \"B轴\" "_s);
    w.type(SheetCol::XMMC, 5, u"门窗\r\n洞口"_s);
    w.type(SheetCol::JSBDS, 5, u"1.5*2"_s);
    const SheetModel &m = w.form.sheetModel();
    const QString path = w.file(u"读回.xlsx"_s);
    w.exportAs(path, Xlsx);
    VERIFY_SCRIPT(w);

    const table::Table book = table::readFile(path);
    QCOMPARE(book.sheets.size(), size_t(1));
    const table::Sheet &sheet = book.sheets[0];
    QCOMPARE(sheet.name, u"Qelvo工程量计算稿"_s);
    std::map<int, const table::Row *> rows;
    for (const table::Row &row : sheet.rows)
        rows[row.number] = &row;
    QCOMPARE(rows.size(), size_t(6)); // the captions and the sheet's rows 1 to 5
    QCOMPARE(rows[1]->cell(2).text, u"计算表达式"_s);
    int numbers = 0;
    int empties = 0;
    for (int r = 1; r <= 5; ++r) {
        QVERIFY(rows.count(r + 1));
        const table::Row &row = *rows[r + 1];
        for (int c = SheetCol::Position; c <= SheetCol::YinYong; ++c) {
            const table::Cell &cell = row.cell(c - 1);
            const QString text = m.cell(c, r);
            if (c == SheetCol::gcl && !text.isEmpty()) {
                QVERIFY2(cell.number, qPrintable(u"row %1"_s.arg(r)));
                QCOMPARE(*cell.number, text.toDouble());
                ++numbers;
                continue;
            }
            QCOMPARE(cell.text, asWritten(text));
            QVERIFY(text.isEmpty() || !cell.number);
            empties += text.isEmpty() && cell.isEmpty();
        }
        // The row kind: 2 on the summary row, 0 on the others with content.
        QCOMPARE(row.cell(SheetCol::Kind - 1).number.value_or(-1), m.isSummaryRow(r) ? 2.0 : 0.0);
    }
    QVERIFY(numbers >= 3);
    QVERIFY(m.isSummaryRow(1));
    QCOMPARE(rows[6]->cell(0).text, u" <二层> & \"B轴\" "_s);
    QCOMPARE(rows[6]->cell(1).text, u"门窗\n洞口"_s);
    QCOMPARE(*rows[6]->cell(3).number, 3.0);
    QVERIFY(empties >= 3); // e.g. the positions of rows typed without one
}

QTEST_MAIN(TestSheetExport)
#include "tst_sheetexport.moc"
