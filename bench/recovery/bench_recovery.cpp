// Crash recovery on a 100,000-row sheet: how long the user-interface thread is held by the
// snapshot of a recovery write, how long the write itself takes on its worker thread, and
// how long one typed expression takes with no recovery write and while recovery files are
// written back to back. Prints medians and maxima in milliseconds.

#include "evaluator.h"
#include "recovery.h"
#include "sheet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 7;
constexpr int Edits = 300;

struct Figures
{
    double median = 0;
    double max = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void fill(SheetModel &model)
{
    model.setSheetRowCount(Rows + 1);
    BulkScope bulk(model);
    for (int row = 1; row <= Rows; ++row) {
        model.setCell(1, row, u"%1层%2轴"_s.arg(row / 100 + 1).arg(row % 100));
        model.setCell(2, row, row % 3 ? u"砖墙"_s : u"混凝土"_s);
        model.setCell(3, row, u"%1*2.4-1.8[门洞]=%2"_s.arg(row).arg(row * 2.4 - 1.8));
        model.setCell(4, row, QString::number(row * 2.4 - 1.8));
        model.setCell(5, row, u"m2"_s);
    }
}

// One typed expression per call, rows spread over the sheet, with the event loop turned
// between edits as between key presses.
Figures typing(Sheet &sheet)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < Edits; ++i) {
        const int row = 1 + (i * 331) % Rows;
        t.start();
        sheet.commitEdit(3, row, u"%1*2.5+0.75[改]"_s.arg(i));
        QCoreApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(2);
    }
    return figures(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    SheetModel model;
    Sheet sheet(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    sheet.setEvaluator(&eval);
    fill(model);

    auto snapshotOf = [&model] {
        RecoverySnapshot s;
        s.projectName = u"/home/u/我的文件/大工程.jsg"_s;
        s.written = QDateTime::currentDateTime();
        s.rows = sheetRowsForRecovery(model);
        return s;
    };

    std::vector<double> snapshots, writes;
    qint64 size = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        RecoverySnapshot s = snapshotOf();
        snapshots.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        writeRecoveryFile(dir.filePath(u"recovery-bench.qvrec"_s), s);
        writes.push_back(double(t.nsecsElapsed()) / 1e6);
        size = QFileInfo(dir.filePath(u"recovery-bench.qvrec"_s)).size();
    }
    const Figures snap = figures(snapshots);
    const Figures write = figures(writes);
    std::printf("%d rows, recovery file %.1f MB\n", Rows, double(size) / 1e6);
    std::printf("snapshot on the UI thread: median %.1f ms, max %.1f ms\n", snap.median, snap.max);
    std::printf("write on the worker thread: median %.1f ms, max %.1f ms\n", write.median,
                write.max);

    const Figures quiet = typing(sheet);
    int written = 0;
    RecoveryKeeper keeper(dir.path(), snapshotOf);
    QObject::connect(&keeper, &RecoveryKeeper::written, [&written] { ++written; });
    // Back to back: a new write is due as soon as the last one ends.
    keeper.setDelay(0);
    QObject::connect(&model, &SheetModel::dataChanged, &keeper, &RecoveryKeeper::projectChanged);
    keeper.projectChanged();
    const Figures busy = typing(sheet);
    keeper.discard();
    std::printf("one typed expression, no recovery write: median %.2f ms, max %.2f ms\n",
                quiet.median, quiet.max);
    std::printf("one typed expression, recovery files written back to back (%d written): "
                "median %.2f ms, max %.2f ms\n",
                written, busy.median, busy.max);
    return 0;
}
