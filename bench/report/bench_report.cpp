// The report for 10,000 printed rows: PrintData filled from the sheet and read back, the pages
// prepared (goal: under 1 s), and the PDF written (goal: under 3 s). Prints the median of
// several runs of each.
// Then a long report (bench_report [ROWS], default 100,000): the pages counted, the PDF
// written page by page, with the CPU time and the peak memory above the data of each step.

#include "processfigures.h"
#include "connection.h"
#include "createadolink.h"
#include "platform.h"
#include "printdata.h"
#include "reportengine.h"
#include "reportpainter.h"
#include "sheetmodel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

using namespace qv::bench;

namespace {

constexpr int Rows = 10000;
constexpr int Runs = 5;

double medianMs(const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A sheet as surveyors write it: every tenth expression runs over three lines.
void fillSheet(SheetModel &m, int rows = Rows)
{
    m.setSheetRowCount(rows + 1);
    const QString names[] = {u"砌体墙"_s, u"混凝土柱"_s, u"抹灰"_s, u"楼地面"_s, u"钢筋HRB400"_s};
    for (int r = 1; r <= rows; ++r) {
        m.setCell(1, r, u"%1层 %2轴"_s.arg(r / 40 + 1).arg(QChar(u'A' + r % 8)));
        m.setCell(2, r, names[r % 5]);
        m.setCell(3, r, r % 10 ? u"3.6*2.4-1.8[门]=6.84"_s
                               : u"(3.6+2.4)*2*3.0 [外墙周长]\n+1.2*0.9*4 [门窗洞口]\n-0.5*0.5*8=38.32"_s);
        m.setCell(4, r, r % 10 ? u"6.84"_s : u"38.32"_s);
        m.setCell(5, r, u"m2"_s);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As reportpdf does: the buffers of each page stay with the allocator.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    QGuiApplication app(argc, argv);
    const int longRows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const QString stage = QStringLiteral(QV_STAGE_DIR) + u'/';
    QTemporaryDir temp;
    const QString project = temp.filePath(u"bench.jsg"_s);
    QFile::copy(stage + u"SysData.qvg"_s, project);
    QFile(project).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QtPlatform platform(stage);
    db::Connection conn;
    if (!db::CreateAdoLink(project, conn, platform)) {
        std::fprintf(stderr, "no staged program folder at %s\n", qPrintable(stage));
        return 1;
    }
    SheetModel sheet;
    fillSheet(sheet);

    report::ReportEngine engine;
    if (!engine.loadFromFile(stage + u"qvReport.fr3"_s)) {
        std::fprintf(stderr, "no staged template\n");
        return 1;
    }
    engine.setVariables([](const QString &name) -> QVariant {
        if (name == u"tmpDate"_s)
            return QDate::currentDate();
        return name.endsWith(u"ShowType"_s) ? QVariant(1) : QVariant(u"变量"_s);
    });

    const double fill = medianMs([&] { fillPrintData(sheet, conn, u"##"_s); });
    report::DataSet data;
    const double read = medianMs([&] { data = readPrintData(conn); });
    engine.setDataSet(QString::fromUtf16(report::PrintDataSetName), data);
    report::PreparedReport prepared;
    const double prepare = medianMs([&] { prepared = engine.prepare(); });
    const QString pdf = temp.filePath(u"bench.pdf"_s);
    QString error;
    const double write = medianMs([&] {
        if (!report::writePdf(prepared, pdf, &error))
            std::fprintf(stderr, "PDF failed: %s\n", qPrintable(error));
    });

    std::printf("rows %d, pages %d, PDF %.1f MB\n", Rows, prepared.pageCount(),
                double(QFileInfo(pdf).size()) / 1e6);
    std::printf("fill PrintData        %8.1f ms\n", fill);
    std::printf("read PrintData        %8.1f ms\n", read);
    std::printf("prepare pages         %8.1f ms\n", prepare);
    std::printf("fill+read+prepare     %8.1f ms   (goal: under 1000 ms)\n", fill + read + prepare);
    std::printf("write PDF             %8.1f ms   (goal: under 3000 ms)\n", write);

    // The long report: the records read, then every step measured on its own.
    prepared = {};
    data = {};
    {
        SheetModel big;
        fillSheet(big, longRows);
        fillPrintData(big, conn, u"##"_s);
    }
    engine.setDataSet(QString::fromUtf16(report::PrintDataSetName), readPrintData(conn));
    const double held = statusMb("VmRSS:");
    resetPeak();
    double cpu = cpuSeconds();
    const report::LaidOutReport laidOut = engine.layOut();
    const double countCpu = cpuSeconds() - cpu;
    const double countPeak = statusMb("VmHWM:") - held;
    resetPeak();
    cpu = cpuSeconds();
    if (!report::writePdf(laidOut, pdf, &error))
        std::fprintf(stderr, "PDF failed: %s\n", qPrintable(error));
    const double writeCpu = cpuSeconds() - cpu;
    const double writePeak = statusMb("VmHWM:") - held;
    std::printf("\nrows %d, pages %d, PDF %.1f MB; the process holds %.0f MB with the records read\n", longRows,
                laidOut.pageCount(), double(QFileInfo(pdf).size()) / 1e6, held);
    std::printf("count pages           %8.2f s CPU, peak %+6.0f MB\n", countCpu, countPeak);
    std::printf("write PDF             %8.2f s CPU, peak %+6.0f MB\n", writeCpu, writePeak);
    std::printf("both                  %8.2f s CPU   (goal for 100,000 rows: at most 6 s)\n",
                countCpu + writeCpu);
    return 0;
}
