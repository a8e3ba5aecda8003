// How the costs of a large sheet grow with its length. For each size (10,000, 100,000 and
// 1,000,000 rows unless sizes are given as arguments) a project is made and then, on the
// real main window offscreen:
//   open        the project opened as from the command line, until the window is idle;
//   open+list   the same file with every stored quantity changed, so that the reopen audit
//               lists every content row in 「重新计算后数值有变化的行」;
//   edit        one expression typed into the middle row;
//   recalc      the whole sheet recomputed, beside "bare eval": the evaluator alone over the
//               same expressions;
//   save        保存 of the whole project;
//   xlsx        the sheet exported to .xlsx.
// Each cost is printed as user-space instructions (the steady figure on a shared machine),
// CPU and wall time, and the memory: the peak above what the process held before the step,
// and what stays after it. The last table gives the growth of each cost per tenfold size:
// 10 is linear, about 12 is n log n, 100 is quadratic.
//
//   bench_growth [ROWS...]        e.g. bench_growth 10000 100000

#include "processfigures.h"
#include "evaluator.h"
#include "mainwindow.h"
#include "numberformat.h"
#include "platform.h"
#include "projectcommands.h"
#include "rowstore.h"
#include "sheet.h"
#include "sheetview.h"
#include "sheetworkbook.h"
#include "xlsworkbook.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <linux/perf_event.h>
#include <malloc.h>
#include <map>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

using namespace qv::bench;

namespace {

// Answers every box with its default and every dialog with a fixed file.
class SilentPlatform : public QtPlatform
{
public:
    SilentPlatform(const QString &folder, const QString &system) : QtPlatform(folder, system) {}
    Answer messageBox(QWidget *, const QString &, const QString &, Icon, Buttons b) override
    {
        return b == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return saveAs;
    }
    QString saveAs;
};

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            copyTree(info.filePath(), to + u'/' + info.fileName());
        else if (!info.isExecutable())
            QFile::copy(info.filePath(), to + u'/' + info.fileName());
    }
}

// User-space instructions of this process and the threads it starts (perf_event_open; -1
// where the kernel does not allow it).
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.inherit = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool available() const { return m_fd >= 0; }
    void start()
    {
        if (m_fd < 0)
            return;
        ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    double stop()
    {
        if (m_fd < 0)
            return -1;
        ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
        long long count = 0;
        if (read(m_fd, &count, sizeof(count)) != sizeof(count))
            return -1;
        return double(count);
    }

private:
    int m_fd = -1;
};

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Cost
{
    double instructions = 0, cpu = 0, wall = 0, peakMb = 0, keptMb = 0;
};

// Measures one step. A step that gets usable before it is done calls mark() at that point;
// `usable` then receives the cost up to it.
class Meter
{
public:
    explicit Meter(InstructionCounter &counter) : m_counter(counter)
    {
        malloc_trim(0);
        m_before = statusMb("VmRSS:");
        resetPeak();
        m_cpu0 = cpuMs();
        m_wall.start();
        m_counter.start();
    }
    Cost now() const
    {
        Cost c;
        c.instructions = -1;
        c.wall = double(m_wall.nsecsElapsed()) / 1e6;
        c.cpu = cpuMs() - m_cpu0;
        c.peakMb = statusMb("VmHWM:") - m_before;
        c.keptMb = statusMb("VmRSS:") - m_before;
        return c;
    }
    Cost finish()
    {
        Cost c;
        c.instructions = m_counter.stop();
        c.wall = double(m_wall.nsecsElapsed()) / 1e6;
        c.cpu = cpuMs() - m_cpu0;
        c.peakMb = statusMb("VmHWM:") - m_before;
        malloc_trim(0);
        c.keptMb = statusMb("VmRSS:") - m_before;
        return c;
    }

private:
    InstructionCounter &m_counter;
    double m_before = 0, m_cpu0 = 0;
    QElapsedTimer m_wall;
};

Cost measure(InstructionCounter &counter, const std::function<void()> &work)
{
    Meter meter(counter);
    work();
    return meter.finish();
}

// The point where the user can work: the opening command has returned and the sheet has
// painted once with the rows it shows.
void showSheet(MainWindow &window)
{
    window.grid()->viewport()->repaint();
}

// Runs the window's queued work (the summary tree, the list window, repaints) to the end.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs the window's queued work and what it does in the background (row heights) to the end.
void settleAll(MainWindow &window)
{
    settle();
    while (window.grid()->fittingRowHeights())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    settle();
}

// A take-off as surveyors type it: positions by storey and axis, 50 item names, expressions
// with notes, a reference now and then and a summary row every 50 rows.
void fill(SheetModel &m, int rows)
{
    static const bool bareExpressions = qEnvironmentVariableIntValue("QV_BENCH_BARE_EXPRESSIONS") != 0;
    BulkScope bulk(m);
    m.setSheetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        if (r % 50 == 0) {
            m.setCell(SheetCol::Position, r, u"%1层汇总"_s.arg(r / 50));
            m.setCell(SheetCol::XMMC, r, u"计算汇总"_s);
            m.setCell(SheetCol::Kind, r, u"2"_s);
            continue;
        }
        m.setCell(SheetCol::Position, r, u"%1层 %2轴"_s.arg(r / 1000 + 1).arg(r % 40 + 1));
        m.setCell(SheetCol::XMMC, r, u"砖墙%1"_s.arg(r % 50));
        // As a saved sheet holds it: the expression followed by "=" and its quantity
        // (QV_BENCH_BARE_EXPRESSIONS=1: the expression alone, as in files that were never
        // recomputed, and as this benchmark made them before).
        const QString quantity = formatQuantity(18.36 + r % 7, 2);
        const QString expression = u"(3.6+0.24*2)*4.5【外墙】+%1"_s.arg(r % 7);
        m.setCell(SheetCol::JSBDS, r, bareExpressions ? expression : expression + u'=' + quantity);
        m.setCell(SheetCol::gcl, r, quantity);
        m.setCell(SheetCol::dw, r, u"m3"_s);
        if (r % 1000 == 0)
            m.setCell(SheetCol::YinYong, r, u"Q%1"_s.arg(r / 1000));
        m.setCell(SheetCol::IsError, r, u"0"_s);
    }
}

// The stored quantity of every content row made different from what its expression gives.
bool changeStoredQuantities(const QString &file)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &h) != SQLITE_OK)
        return false;
    const int rc = sqlite3_exec(h, "UPDATE data SET gcl = gcl + 1 WHERE type IS NULL OR type <> 2",
                                nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return rc == SQLITE_OK;
}

const char *const Steps[] = {"usable", "open", "usable+list", "open+list", "edit", "recalc", "bare eval", "save", "xlsx"};

// Whether the step is to run: QV_BENCH_STEPS="edit,save" runs those (and the open they need).
bool wanted(const char *step)
{
    const QByteArray only = qgetenv("QV_BENCH_STEPS");
    return only.isEmpty() || only.split(',').contains(QByteArray(step));
}

void printCost(const char *step, const Cost &c)
{
    const QByteArray instructions =
        c.instructions >= 0 ? QByteArray::number(c.instructions / 1e9, 'f', 3) : "n/a";
    std::printf("  %-11s %8s G instr %9.0f ms CPU %9.0f ms wall %8.0f MB peak %8.0f MB kept\n",
                step, instructions.constData(), c.cpu, c.wall, c.peakMb, c.keptMb);
    std::fflush(stdout);
}

// The offscreen platform's remarks about window hints are no finding of the benchmark.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(u"propagateSizeHints"_s))
        return;
    qt_message_output(type, context, text);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (const QString &arg : app.arguments().mid(1))
        sizes.push_back(arg.toInt());
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};

    const QString stage = qEnvironmentVariable("QV_STAGE_DIR", QStringLiteral(QV_STAGE_DIR));
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    copyTree(stage, dir.path());
    QDir().mkpath(folder + u"我的文件"_s);
    SilentPlatform platform(folder, folder + u"system"_s);
    InstructionCounter counter;
    const double baseline = statusMb("VmRSS:");

    std::map<int, std::map<std::string, Cost>> costs;
    std::map<int, double> sheetMb;
    for (const int rows : sizes) {
        const QString file = folder + u"我的文件/%1.jsg"_s.arg(rows);
        const QString changed = folder + u"我的文件/%1-changed.jsg"_s.arg(rows);
        {
            // The project made and saved by a window of its own.
            MainWindow maker(platform);
            if (!maker.initialize())
                return 1;
            maker.project().newProject();
            fill(maker.sheetModel(), rows);
            writeSheetRows(maker.sheetModel(), maker.projectDatabase, nullptr);
            if (!maker.project().firstSave(file)) {
                std::fprintf(stderr, "first save failed\n");
                return 1;
            }
            maker.project().closeProject();
            maker.project().releaseWorkingCopy();
        }
        QFile::copy(file, changed);
        if (!changeStoredQuantities(changed)) {
            std::fprintf(stderr, "could not change the stored quantities\n");
            return 1;
        }
        malloc_trim(0);

        std::printf("%d rows\n", rows);
        auto &at = costs[rows];
        {
            MainWindow window(platform);
            if (!window.initialize())
                return 1;
            window.resize(1280, 800);
            window.show();
            settle();
            const double empty = statusMb("VmRSS:");
            {
                Meter meter(counter);
                window.project().openFromCommandLine(file);
                showSheet(window);
                at["usable"] = meter.now();
                settleAll(window);
                at["open"] = meter.finish();
            }
            if (window.sheetModel().lastRow() < rows) {
                std::fprintf(stderr, "open failed\n");
                return 1;
            }
            printCost("usable", at["usable"]);
            printCost("open", at["open"]);
            malloc_trim(0);
            sheetMb[rows] = statusMb("VmRSS:") - empty;

            const int middle = rows / 2;
            if (wanted("edit")) {
                if (window.grid()->fittingRowHeights())
                    std::printf("  (row heights still being fitted before the edit)\n");
                at["edit"] = measure(counter, [&] {
                    window.sheet().commitEdit(SheetCol::JSBDS, middle, u"(3.6+0.24*2)*4.5+1"_s);
                    settle();
                });
                printCost("edit", at["edit"]);
                // A second edit, in another section: the first may pay for what the open
                // left to do on first use.
                const Cost again = measure(counter, [&] {
                    window.sheet().commitEdit(SheetCol::JSBDS, middle + 100, u"(3.6+0.24*2)*4.5+2"_s);
                    settle();
                });
                printCost("edit again", again);
            }

            if (wanted("recalc")) {
                // The whole-sheet recalculation against the evaluator alone over the same
                // expressions (the part before "="), in the same evaluator.
                window.grid()->finishRowHeights();
                at["recalc"] = measure(counter, [&] { window.sheet().recalcAll(); });
                printCost("recalc", at["recalc"]);
                window.grid()->finishRowHeights();
                Evaluator *eval = window.sheet().evaluator();
                const SheetModel &model = window.sheetModel();
                double sum = 0;
                at["bare eval"] = measure(counter, [&] {
                    QString buffer;
                    for (int r = 1; r <= model.lastRow(); ++r) {
                        const QString &text = model.cell(SheetCol::JSBDS, r);
                        if (text.isEmpty() || model.isSummaryRow(r))
                            continue;
                        const qsizetype eq = text.indexOf(u'=');
                        const qsizetype n = eq < 0 ? text.size() : eq;
                        buffer.resize(n);
                        std::copy(text.constData(), text.constData() + n, buffer.data());
                        eval->setExpression(buffer);
                        sum += eval->calculate();
                    }
                    eval->setExpression(QString());
                });
                printCost("bare eval", at["bare eval"]);
                std::printf("  recalc / bare eval: %.1f (checksum %.0f)\n",
                            at["recalc"].cpu / std::max(at["bare eval"].cpu, 1.0), sum);
            }

            platform.saveAs = file;
            if (wanted("save")) {
                at["save"] = measure(counter, [&] { window.project().saveProject(); });
                printCost("save", at["save"]);
            }

            sheetexport::SheetLook look;
            look.font = QFont(u"宋体"_s, 9);
            for (int c = 0; c < SheetCol::Count; ++c)
                look.columnWidths[size_t(c)] = SheetView::defaultColumnWidth(c);
            look.hidden[SheetCol::Kind] = look.hidden[SheetCol::IsError] = true;
            look.defaultRowHeight = 24;
            QString error;
            if (wanted("xlsx")) {
                at["xlsx"] = measure(counter, [&] {
                    const xls::Workbook book = sheetexport::sheetWorkbook(
                        window.sheetModel(), look, sheetexport::Quantities::AsNumbers, 2);
                    if (!xls::writeXlsx(book, folder + u"out.xlsx"_s, &error))
                        std::fprintf(stderr, "export failed: %s\n", error.toUtf8().constData());
                });
                printCost("xlsx", at["xlsx"]);
            }
            window.project().closeProject();
            window.project().releaseWorkingCopy();
        }
        malloc_trim(0);
        if (wanted("open+list")) {
            MainWindow window(platform);
            if (!window.initialize())
                return 1;
            window.resize(1280, 800);
            window.show();
            settle();
            {
                Meter meter(counter);
                window.project().openFromCommandLine(changed);
                showSheet(window);
                at["usable+list"] = meter.now();
                settleAll(window);
                at["open+list"] = meter.finish();
            }
            printCost("usable+list", at["usable+list"]);
            printCost("open+list", at["open+list"]);
            window.project().setModified(false);
            window.project().closeProject();
            window.project().releaseWorkingCopy();
        }
        QFile::remove(changed);
        QFile::remove(file);
        std::printf("  sheet held in memory after open: %.0f MB (process at start %.0f MB)\n",
                    sheetMb[rows], baseline);
    }

    // Without a hardware instruction counter (virtual machines) CPU time stands in for it.
    const bool counted = counter.available();
    std::printf("\ngrowth per tenfold size (%s; peak memory)\n",
                counted ? "instructions" : "CPU time");
    for (size_t i = 1; i < sizes.size(); ++i) {
        const int a = sizes[i - 1], b = sizes[i];
        const double tenfolds = std::log10(double(b) / double(a));
        std::printf("%d -> %d\n", a, b);
        for (const char *step : Steps) {
            const Cost &x = costs[a][step], &y = costs[b][step];
            auto growth = [tenfolds](double from, double to) {
                return from > 0 && to > 0 ? std::pow(to / from, 1.0 / tenfolds) : 0.0;
            };
            std::printf("  %-11s x%6.1f %s  x%6.1f peak memory\n", step,
                        counted ? growth(x.instructions, y.instructions) : growth(x.cpu, y.cpu),
                        counted ? "instr" : "CPU", growth(x.peakMb, y.peakMb));
        }
    }
    return 0;
}
