// Speed of the sheet: the whole-sheet recalculation against the evaluator alone, one cell
// edit in a large sheet, a long block of cells pasted into a large sheet, a replace of all
// matching cells, a change that runs down a chain of 50 names, and the memory a large sheet
// takes.
//
// Sheet: 100,000 data rows, every 100th a summary row (1,000 summary rows), expressions of
// the kinds surveyors type, a reference name used by some rows.

#include "evaluator.h"
#include "platform.h"
#include "progresswindow.h"
#include "rowcommands.h"
#include "sheet.h"
#include "sheetmodel.h"
#include "sheetsearch.h"
#include "sheetview.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

constexpr int kRows = 100000;
constexpr int kSummaryEvery = 100;

const QString kExpressions[] = {
    u"3.6*2.4-1.8[门窗洞]"_s, u"0.25*0.5*(6.6-0.24)*2[两道]"_s, u"L1*2+3"_s,
    u"(1.2+3.4)*5.6/7"_s,     u"12.5"_s,                         u"sin(30)*4"_s,
    u"jw(7.01)*0.45"_s,       u"(3.3-0.37)*2.9*4[外墙]"_s};
const QString kItems[] = {u"砖墙"_s, u"混凝土梁"_s, u"楼板"_s, u"抹灰"_s, u"模板"_s};
const QString kUnits[] = {u"m3"_s, u"m3"_s, u"m3"_s, u"m2"_s, u"m2"_s};

// A sheet as a loaded project leaves it: every expression written with its result.
struct BigSheet
{
    BigSheet()
    {
        eval.setShowsMessages(false);
        eval.setParam(2, u"L1"_s, 4.5);
        sheet.setEvaluator(&eval);
        sheet.setDecimals(2);
        model.setSheetRowCount(kRows + 1);
        for (int r = 1; r <= kRows; ++r) {
            if (r % kSummaryEvery == 1) {
                model.setCell(SheetCol::Position, r, u"第%1段"_s.arg(r / kSummaryEvery + 1));
                model.setCell(SheetCol::Kind, r, u"2"_s);
                continue;
            }
            const int k = r % 5;
            model.setCell(SheetCol::Position, r, u"①轴"_s);
            model.setCell(SheetCol::XMMC, r, kItems[k]);
            model.setCell(SheetCol::JSBDS, r, kExpressions[r % 8] + u"=0"_s);
            model.setCell(SheetCol::dw, r, kUnits[k]);
            model.setCell(SheetCol::IsError, r, u"0"_s);
        }
        sheet.recalcAll();
    }

    SheetModel model;
    Sheet sheet{model};
    Evaluator eval;
};

BigSheet &bigSheet()
{
    static BigSheet s;
    return s;
}

// The evaluator alone over the same expressions the recalculation evaluates.
void evaluateAll(Evaluator &eval, const std::vector<QString> &expressions)
{
    double sum = 0;
    for (const QString &e : expressions) {
        eval.setExpression(e);
        sum += eval.calculate();
    }
    benchmark::DoNotOptimize(sum);
}

std::vector<QString> sheetExpressions(const SheetModel &model)
{
    std::vector<QString> out;
    for (int r = 1; r <= model.lastRow(); ++r) {
        if (model.isSummaryRow(r))
            continue;
        const QString &t = model.cell(SheetCol::JSBDS, r);
        out.push_back(t.left(t.indexOf(u'=')));
    }
    return out;
}

void BM_EvaluatorAlone(benchmark::State &state)
{
    BigSheet &s = bigSheet();
    const std::vector<QString> expressions = sheetExpressions(s.model);
    for (auto _ : state)
        evaluateAll(s.eval, expressions);
    state.SetItemsProcessed(state.iterations() * int64_t(expressions.size()));
}
BENCHMARK(BM_EvaluatorAlone)->Unit(benchmark::kMillisecond);

// Recalculation behind the progress window, the decimals changing every time so that every
// row and summary is rewritten (as after "增加小数位").
void BM_RecalcAll(benchmark::State &state)
{
    BigSheet &s = bigSheet();
    WindowProgress progress;
    s.sheet.setProgress(&progress);
    int decimals = 2;
    for (auto _ : state) {
        decimals = decimals == 2 ? 3 : 2;
        s.sheet.setDecimals(decimals);
        s.sheet.recalcAll();
    }
    s.sheet.setProgress(nullptr);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RecalcAll)->Unit(benchmark::kMillisecond);

// The same recalculation with the sheet shown in its grid: the grid fits the heights of the
// multi-line summary rows afterwards.
void BM_RecalcAllShown(benchmark::State &state)
{
    BigSheet &s = bigSheet();
    SheetView view;
    view.setSheetModel(&s.model);
    view.resize(1200, 800);
    view.show();
    QApplication::processEvents();
    WindowProgress progress;
    s.sheet.setProgress(&progress);
    int decimals = 2;
    for (auto _ : state) {
        decimals = decimals == 2 ? 3 : 2;
        s.sheet.setDecimals(decimals);
        s.sheet.recalcAll();
        QApplication::processEvents();
    }
    s.sheet.setProgress(nullptr);
}
BENCHMARK(BM_RecalcAllShown)->Unit(benchmark::kMillisecond);

// One expression edit in column 3, from the editor's commit to the repainted rows and
// summary in a shown grid.
void BM_CellEdit(benchmark::State &state)
{
    BigSheet &s = bigSheet();
    SheetView view;
    view.setSheetModel(&s.model);
    view.resize(1200, 800);
    view.show();
    const int row = kRows / 2 + 7; // inside a section, below its summary row
    const int summary = s.sheet.findSummaryRow(row);
    view.scrollTo(s.model.indexOf(SheetCol::JSBDS, summary), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        const QString text = u"3.6*2.4-%1[门窗洞]"_s.arg(++n % 10);
        s.model.setData(s.model.indexOf(SheetCol::JSBDS, row), text, Qt::EditRole);
        view.viewport()->repaint();
    }
    s.model.undoStack()->clear();
}
BENCHMARK(BM_CellEdit)->Unit(benchmark::kMicrosecond);

// 5,000 lines of item, expression and unit pasted as cells near the end of a 100,000-row
// sheet whose rows all lie under one summary row: each pasted cell is handled as if typed
// (summary row looked up, unit carried to the section's rows of the same item), all of it
// one undo step, which is undone outside the timing so that every run pastes into the same
// empty rows.
void BM_PasteCells(benchmark::State &state)
{
    constexpr int kPasted = 5000;
    constexpr int kFirst = 90001;
    static struct LongSection
    {
        LongSection()
        {
            eval.setShowsMessages(false);
            sheet.setEvaluator(&eval);
            model.setSheetRowCount(kRows + 1);
            model.setCell(SheetCol::Position, 1, u"第1段"_s);
            model.setCell(SheetCol::Kind, 1, u"2"_s);
            for (int r = 2; r <= kRows; ++r) {
                if (r >= kFirst && r < kFirst + kPasted)
                    continue;
                const int k = r % 5;
                model.setCell(SheetCol::XMMC, r, kItems[k]);
                model.setCell(SheetCol::JSBDS, r, kExpressions[r % 8] + u"=0"_s);
                model.setCell(SheetCol::dw, r, kUnits[k]);
                model.setCell(SheetCol::IsError, r, u"0"_s);
            }
            sheet.recalcAll();
        }
        SheetModel model;
        Sheet sheet{model};
        Evaluator eval;
    } *s = new LongSection; // kept to the end of the program, like the large sheet
    QStringList lines;
    for (int i = 0; i < kPasted; ++i) {
        const int k = i % 5;
        lines << kItems[k] + u'\t' + kExpressions[i % 8] + u'\t' + kUnits[k];
    }
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    QtPlatform platform;
    QByteArray rowClipboard;
    RowCommands commands(s->sheet, platform, rowClipboard);
    SheetSelection at;
    at.row = kFirst;
    at.col = SheetCol::XMMC;
    at.cells = QRect(at.col, at.row, 1, 1);
    QUndoStack *undo = s->model.undoStack();
    for (auto _ : state) {
        commands.pasteAction(at);
        state.PauseTiming();
        undo->undo();
        undo->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPasted);
}
BENCHMARK(BM_PasteCells)->Unit(benchmark::kMillisecond)->Iterations(2);

// A replace of all matching cells in the large sheet behind the progress window, undone
// outside the timing so that every run replaces the same cells. Positions: 「①轴」 → 「②轴」
// in all 99,000 content rows, which changes no quantity (the cost of the replace itself).
// Expressions: a wall height 「3.6」 → 「3.9」 in the 12,375 rows that use it, each one
// re-evaluated with its summary, as a typed edit would be.
void replaceAllCase(benchmark::State &state, int column, const QString &text,
                    const QString &replacement)
{
    BigSheet &s = bigSheet();
    WindowProgress progress;
    s.sheet.setProgress(&progress);
    SheetSearch search(s.sheet);
    search.setOptions({text, column, true, false});
    QUndoStack *undo = s.model.undoStack();
    int cells = 0;
    for (auto _ : state) {
        cells = search.replaceAll(replacement).cells;
        state.PauseTiming();
        undo->undo();
        undo->clear();
        state.ResumeTiming();
    }
    s.sheet.setProgress(nullptr);
    state.counters["cells"] = cells;
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_ReplaceAllPositions(benchmark::State &state)
{
    replaceAllCase(state, SheetCol::Position, u"①轴"_s, u"②轴"_s);
}
BENCHMARK(BM_ReplaceAllPositions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplaceAllExpressions(benchmark::State &state)
{
    replaceAllCase(state, SheetCol::JSBDS, u"3.6"_s, u"3.9"_s);
}
BENCHMARK(BM_ReplaceAllExpressions)->Unit(benchmark::kMillisecond)->Iterations(3);

// Best of `runs` runs, as wall time and as this thread's processor time (the machines are
// shared: the processor time and the best run are the least disturbed figures).
struct Timing
{
    double wall = 1e9;
    double cpu = 1e9;
};

Timing timeOf(const std::function<void()> &work, int runs)
{
    Timing best;
    for (int i = 0; i < runs; ++i) {
        timespec c0, c1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        best.wall = std::min(best.wall, std::chrono::duration<double>(t1 - t0).count());
        best.cpu = std::min(best.cpu, (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) * 1e-9);
    }
    return best;
}

// A change of the first of 50 chained names (N1 = 2 or 3, Nk = N(k-1)+1) at the top of a
// 100,000-row sheet whose other rows use no name: the named row, the 49 rows after it in
// dependency order, their names and summaries, one undo step.
class YesPrompts : public SheetPrompts
{
public:
    bool askYesNo(const QString &) override { return true; }
    void showInfo(const QString &) override {}
};

struct ChainSheet
{
    static constexpr int kChain = 50;

    ChainSheet()
    {
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        sheet.setPrompts(&prompts);
        model.setSheetRowCount(kRows + 1);
        for (int r = 1; r <= kRows; ++r) {
            if (r % kSummaryEvery == 1 && r > kChain) {
                model.setCell(SheetCol::Kind, r, u"2"_s);
                continue;
            }
            model.setCell(SheetCol::XMMC, r, kItems[r % 5]);
            if (r <= kChain) {
                model.setCell(SheetCol::JSBDS, r, r == 1 ? u"2"_s : u"N%1+1"_s.arg(r - 1));
                model.setCell(SheetCol::YinYong, r, u"N%1"_s.arg(r));
                eval.setParam(r + 1, u"N%1"_s.arg(r), 0);
            } else {
                model.setCell(SheetCol::JSBDS, r, kExpressions[(r % 8 == 2) ? 0 : r % 8]);
            }
            model.setCell(SheetCol::IsError, r, u"0"_s);
        }
        sheet.recalcAll();
    }

    SheetModel model;
    Sheet sheet{model};
    Evaluator eval;
    YesPrompts prompts;
};

void BM_NameChainChange(benchmark::State &state)
{
    static ChainSheet s;
    int n = 0;
    for (auto _ : state) {
        s.sheet.commitEdit(SheetCol::JSBDS, 1, (++n % 2) ? u"3"_s : u"2"_s);
        if (s.model.cell(SheetCol::gcl, ChainSheet::kChain)
            != QString::number(ChainSheet::kChain + (n % 2 ? 2 : 1)))
            state.SkipWithError("the chain did not follow");
    }
    s.model.undoStack()->clear();
}
BENCHMARK(BM_NameChainChange)->Unit(benchmark::kMillisecond);

long residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long before = residentKiB();
    BigSheet &s = bigSheet();
    const long after = residentKiB();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The two figures side by side, best of seven runs.
    const std::vector<QString> expressions = sheetExpressions(s.model);
    const Timing alone = timeOf([&] { evaluateAll(s.eval, expressions); }, 7);
    WindowProgress progress;
    s.sheet.setProgress(&progress);
    int decimals = 2;
    const Timing recalc = timeOf(
        [&] {
            decimals = decimals == 2 ? 3 : 2;
            s.sheet.setDecimals(decimals);
            s.sheet.recalcAll();
        },
        7);
    std::printf("evaluator alone, %zu expressions: %.1f ms wall, %.1f ms processor\n",
                expressions.size(), alone.wall * 1e3, alone.cpu * 1e3);
    std::printf("RecalcAll, %d rows with %d summary rows: %.1f ms wall, %.1f ms processor\n",
                kRows, kRows / kSummaryEvery, recalc.wall * 1e3, recalc.cpu * 1e3);
    std::printf("ratio RecalcAll / evaluator alone: %.2f wall, %.2f processor\n",
                recalc.wall / alone.wall, recalc.cpu / alone.cpu);
    std::printf("resident memory: %ld KiB before the sheet, %ld KiB with it, %ld KiB now\n",
                before, after, residentKiB());
    return 0;
}
