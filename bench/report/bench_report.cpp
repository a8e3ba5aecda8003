// The report for 10,000 printed rows: PrintData filled from the sheet and read back, the pages
// prepared (goal: under 1 s), and the PDF written (goal: under 3 s). Prints the median of
// several runs of each.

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
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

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
void fillSheet(SheetModel &m)
{
    m.setSheetRowCount(Rows + 1);
    const QString names[] = {u"砌体墙"_s, u"混凝土柱"_s, u"抹灰"_s, u"楼地面"_s, u"钢筋HRB400"_s};
    for (int r = 1; r <= Rows; ++r) {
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
    QGuiApplication app(argc, argv);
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
    return 0;
}
