// Exporting a 65,000-row sheet: written as .xls and as .xlsx (the whole command after the
// dialog; the workbook's cells are made while the file is written). Prints the median of several runs of each.
// Then the memory of a 1,000,000-row sheet: loaded, and at the peak of its .xlsx export.
#include "processfigures.h"
#include "sheetview.h"
#include "sheetworkbook.h"
#include "xlsworkbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

using namespace qv::bench;

namespace {

constexpr int Rows = 65000;
constexpr int MemoryRows = 1000000;
constexpr int Runs = 5;

// A take-off as surveyors type it: a summary row every 50 rows, expressions with notes,
// a reference now and then.
void fill(SheetModel &m, int rows = Rows)
{
    BulkScope bulk(m);
    m.setSheetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        if (r % 50 == 1) {
            m.setCell(SheetCol::Position, r, u"%1层汇总"_s.arg(r / 50 + 1));
            m.setCell(SheetCol::XMMC, r, u"计算汇总"_s);
            m.setCell(SheetCol::JSBDS, r, u"砖墙=918.00\r\n混凝土=120.50"_s);
            m.setCell(SheetCol::dw, r, u"m3\r\nm3"_s);
            m.setCell(SheetCol::Kind, r, u"2"_s);
            continue;
        }
        m.setCell(SheetCol::Position, r, u"%1层 %2轴"_s.arg(r / 1000 + 1).arg(r % 40 + 1));
        m.setCell(SheetCol::XMMC, r, u"砖墙%1"_s.arg(r % 50));
        m.setCell(SheetCol::JSBDS, r, u"(3.6+0.24*2)*4.5【外墙】=%1"_s.arg(18.36 + r % 7));
        m.setCell(SheetCol::gcl, r, QString::number(18.36 + r % 7));
        m.setCell(SheetCol::dw, r, u"m3"_s);
        if (r % 1000 == 0)
            m.setCell(SheetCol::YinYong, r, u"Q%1"_s.arg(r / 1000));
        m.setCell(SheetCol::IsError, r, u"0"_s);
    }
}

double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    SheetModel model;
    fill(model);
    sheetexport::SheetLook look;
    look.font = QFont(u"宋体"_s, 9);
    for (int c = 0; c < SheetCol::Count; ++c)
        look.columnWidths[size_t(c)] = SheetView::defaultColumnWidth(c);
    look.hidden[SheetCol::Kind] = look.hidden[SheetCol::IsError] = true;
    look.defaultRowHeight = 24;

    QTemporaryDir dir;
    QString error;
    bool ok = true;
    const double xls = medianMs([&] {
        const xls::Workbook book =
            sheetexport::sheetWorkbook(model, look, sheetexport::Quantities::AsNumbers, 2);
        ok = xls::writeXls(book, dir.filePath(u"bench.xls"_s), &error) && ok;
    });
    const double xlsx = medianMs([&] {
        const xls::Workbook book =
            sheetexport::sheetWorkbook(model, look, sheetexport::Quantities::AsNumbers, 2);
        ok = xls::writeXlsx(book, dir.filePath(u"bench.xlsx"_s), &error) && ok;
    });
    if (!ok) {
        std::fprintf(stderr, "export failed: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("rows: %d, median of %d runs\n", Rows, Runs);
    std::printf("export to .xls  (goal 2 s) %8.1f ms\n", xls);
    std::printf("export to .xlsx (goal 4 s) %8.1f ms\n", xlsx);

    {
        SheetModel big;
        fill(big, MemoryRows);
        const double loaded = statusMb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        const xls::Workbook book =
            sheetexport::sheetWorkbook(big, look, sheetexport::Quantities::AsNumbers, 2);
        if (!xls::writeXlsx(book, dir.filePath(u"big.xlsx"_s), &error)) {
            std::fprintf(stderr, "export failed: %s\n", error.toUtf8().constData());
            return 1;
        }
        const double seconds = double(t.elapsed()) / 1000;
        const double cpuUsed = cpuSeconds() - cpu;
        const double peak = statusMb("VmHWM:");
        std::printf("rows: %d, .xlsx in %.1f s (%.1f s CPU; goal under 10 s), file %.1f MB\n",
                    MemoryRows, seconds, cpuUsed,
                    double(QFile(dir.filePath(u"big.xlsx"_s)).size()) / (1 << 20));
        std::printf("sheet loaded                 %8.0f MB\n", loaded);
        std::printf("loaded and exported, peak    %8.0f MB (%+.0f%%, goal at most +25%%)\n", peak,
                    (peak / loaded - 1) * 100);
    }
    return 0;
}
