// The table import on 100,000 rows: a generated .xlsx and .csv read into sheet rows (the
// reading and the row building; the .xlsx also with the peak memory of a process that does
// only that), and the rows inserted and evaluated against a paste of the same whole rows.
// Prints the median of three reading runs and one run of each insertion, in processor and
// wall-clock seconds; exit status 1 when a goal is missed (.xlsx under 3 s and
// 300 MB peak, .csv under 1 s, the insertion within twice the paste).
//
//     build/bench/import/bench_import
#include "evaluator.h"
#include "platform.h"
#include "rowclipboard.h"
#include "rowcommands.h"
#include "sheet.h"
#include "sheetinsert.h"
#include "table.h"
#include "tablerows.h"
#include "xlsworkbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

constexpr int Rows = 100000;

QString position(int r) { return u"%1层 %2轴"_s.arg(r / 1000 + 1).arg(r % 40 + 1); }
QString item(int r) { return r % 3 == 0 ? u"C30混凝土墙"_s : r % 3 == 1 ? u"模板"_s : u"砌体墙"_s; }
QString expression(int r) { return u"%1*2.4-1.8[门洞%2]"_s.arg(3 + r % 7).arg(r % 5); }
double quantity(int r) { return (3 + r % 7) * 2.4 - 1.8; }

bool writeBook(const QString &path)
{
    xls::Workbook book;
    xls::Worksheet sheet;
    sheet.name = u"计算稿"_s;
    sheet.generatedRows = Rows + 1;
    sheet.generateRow = [](int row, std::vector<xls::Cell> &out) {
        if (row == 0) {
            const QString header[] = {u"部位"_s, u"名称"_s, u"计算式"_s, u"工程量"_s, u"单位"_s};
            for (int c = 0; c < 5; ++c)
                out.push_back({0, c, header[c], {}});
            return;
        }
        const int r = row - 1;
        out.push_back({row, 0, position(r), {}});
        out.push_back({row, 1, item(r), {}});
        out.push_back({row, 2, expression(r), {}});
        out.push_back({row, 3, quantity(r), {}});
        out.push_back({row, 4, u"m3"_s, {}});
    };
    book.sheets.append(sheet);
    QString error;
    return xls::writeXlsx(book, path, &error);
}

bool writeText(const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QString text = u"部位,名称,计算式,工程量,单位\r\n"_s;
    for (int r = 0; r < Rows; ++r)
        text += u"%1,%2,%3,%4,m3\r\n"_s.arg(position(r), item(r), expression(r), table::numberText(quantity(r)));
    return out.write(text.toUtf8()) > 0;
}

tableimport::BuiltRows readRows(const QString &path)
{
    const table::Table book = table::readFile(path);
    const table::Sheet &sheet = book.sheets.at(0);
    tableimport::BuildOptions options;
    options.headerIndex = tableimport::guessHeaderRow(sheet);
    options.map = tableimport::guessMapping(sheet, options.headerIndex);
    return tableimport::buildRows(sheet, options);
}

long peakKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Wall-clock and processor seconds of a piece of work, the medians of `runs` runs. The work
// runs on one thread, so on a machine shared with other jobs the processor time is the
// figure that says what the code costs; both are printed.
struct Seconds
{
    double wall = 0;
    double cpu = 0;
};

template<typename F>
Seconds median(F work, int runs = 3)
{
    std::vector<double> walls, cpus;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        const std::clock_t c = std::clock();
        work();
        cpus.push_back(double(std::clock() - c) / CLOCKS_PER_SEC);
        walls.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

} // namespace

int main(int argc, char **argv)
{
    // The child that reads one file only, for its peak memory.
    if (argc == 3 && QByteArray(argv[1]) == "--read") {
        QCoreApplication app(argc, argv);
        const long before = peakKb();
        const auto rows = readRows(QString::fromLocal8Bit(argv[2]));
        std::printf("%zu %ld %ld\n", rows.rows.size(), before, peakKb());
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(u"rows.xlsx"_s);
    const QString csv = dir.filePath(u"rows.csv"_s);
    if (!writeBook(xlsx) || !writeText(csv)) {
        std::fputs("bench_import: cannot write the generated files\n", stderr);
        return 2;
    }
    bool ok = true;

    tableimport::BuiltRows built;
    const Seconds xlsxSeconds = median([&] { built = readRows(xlsx); });
    const Seconds csvSeconds = median([&] { readRows(csv); });
    if (built.rows.size() != size_t(Rows)) {
        std::fprintf(stderr, "bench_import: %zu rows read instead of %d\n", built.rows.size(), Rows);
        return 2;
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--read"_s, xlsx});
    child.waitForFinished(300000);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    const double peakMb = figures.size() == 3 ? figures[2].toLong() / 1024.0 : -1;
    std::printf("xlsx %d rows read into rows: %.3f s processor, %.3f s wall (goal < 3 s), peak memory %.0f MB "
                "(goal < 300 MB), file %.1f MB\n",
                Rows, xlsxSeconds.cpu, xlsxSeconds.wall, peakMb, QFile(xlsx).size() / 1048576.0);
    std::printf("csv  %d rows read into rows: %.3f s processor, %.3f s wall (goal < 1 s), file %.1f MB\n", Rows,
                csvSeconds.cpu, csvSeconds.wall, QFile(csv).size() / 1048576.0);
    ok = ok && xlsxSeconds.cpu < 3 && peakMb > 0 && peakMb < 300 && csvSeconds.cpu < 1;

    // Insertion and evaluation against a paste of the same rows into an empty sheet.
    QList<QStringList> clip;
    for (const tableimport::ImportRow &r : built.rows)
        clip.append({QString(), r.position, r.item, r.expression, QString(), r.unit, r.reference, QString(), QString()});
    const Seconds importSeconds = median([&] {
        SheetModel model;
        Sheet sheet(model);
        Evaluator eval;
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        tableimport::insertRows(sheet, built.rows, 0);
    }, 1);
    const Seconds pasteSeconds = median([&] {
        SheetModel model;
        Sheet sheet(model);
        Evaluator eval;
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        QtPlatform platform;
        QByteArray clipboard = rowclipboard::encode(clip);
        RowCommands commands(sheet, platform, clipboard);
        SheetSelection sel;
        sel.row = 1;
        sel.wholeRows = {1};
        commands.pasteAction(sel);
    }, 1);
    std::printf("insert and evaluate %d rows: %.3f s processor (%.3f s wall); paste of the same rows: %.3f s "
                "processor (%.3f s wall); ratio %.2f (goal <= 2)\n",
                Rows, importSeconds.cpu, importSeconds.wall, pasteSeconds.cpu, pasteSeconds.wall,
                importSeconds.cpu / pasteSeconds.cpu);
    ok = ok && importSeconds.cpu <= 2 * pasteSeconds.cpu;
    return ok ? 0 : 1;
}
