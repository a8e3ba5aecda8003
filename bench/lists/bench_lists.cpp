// The list windows with ROWS listed rows (bench_lists [ROWS], default 1,000,000), offscreen:
// the comparison window with every line changed, and the change list of an IFC refresh. For
// each: the memory of the data it lists, then the peak and the kept memory the window adds
// (VmHWM after a reset through /proc/self/clear_refs), and the CPU time until it is shown.
#include "processfigures.h"
#include "comparisonwindow.h"
#include "importdialog.h"
#include "platform.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;
using namespace qv;

using namespace qv::bench;

namespace {

// Measures `show` (which makes and shows a window, then returns it) over what the process
// holds before it.
template <typename Show>
void measure(const char *what, double data, Show show)
{
    const double before = statusMb("VmRSS:");
    resetPeak();
    const double cpu = cpuSeconds();
    auto window = show();
    window->show();
    QApplication::processEvents();
    const double seconds = cpuSeconds() - cpu;
    const double peak = statusMb("VmHWM:") - before;
    const double kept = statusMb("VmRSS:") - before;
    std::printf("%-22s data %6.0f MB   window: peak %+5.0f MB, kept %+5.0f MB, %5.2f s CPU\n",
                what, data, peak, kept, seconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QtPlatform platform(QStringLiteral(QV_STAGE_DIR) + u'/');
    std::printf("rows listed: %d (goal: under 100 MB over the data)\n", rows);

    {
        double start = statusMb("VmRSS:");
        ComparedProject old;
        old.name = u"送审"_s;
        old.lines.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            old.lines.push_back({i + 1, u"%1层 %2轴"_s.arg(i / 1000 + 1).arg(i % 1000), u"砖墙"_s,
                                 u"3.6*%1"_s.arg(i), QString::number(3.6 * i, 'f', 2), u"m2"_s});
        ComparedProject approved = old;
        approved.name = u"审定"_s;
        for (ComparedLine &line : approved.lines)
            line.quantity = QString::number(line.quantity.toDouble() + 1, 'f', 2);
        const double data = statusMb("VmRSS:") - start;
        measure("comparison (changes)", data, [&] {
            return std::make_unique<ComparisonWindow>(platform, std::move(old), std::move(approved), 2);
        });
    }
    {
        double start = statusMb("VmRSS:");
        ifc::ImportPlan plan;
        plan.changes.resize(size_t(rows));
        for (int i = 0; i < rows; ++i) {
            ifc::ImportPlan::Change &c = plan.changes[size_t(i)];
            c.row = i + 2;
            c.update.position = u"%1层 墙Q%2"_s.arg(i / 10000 + 1).arg(i);
            c.update.quantity = i * 0.5 + 0.126;
            c.oldQuantity = QString::number(i * 0.5, 'f', 2);
        }
        const double data = statusMb("VmRSS:") - start;
        measure("IFC refresh changes", data,
                [&] { return std::make_unique<ifc::ChangeListDialog>(plan, 2); });
    }
    return 0;
}
