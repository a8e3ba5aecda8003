// Benchmark of the evaluator (issue "The expression evaluator and the text helpers", Speed):
// Evaluator set-expression + calculate against muParser SetExpr + Eval on the same mix of 8
// typical sheet expressions and one 200-character expression, the ratio, and the number of
// heap allocations per evaluation once warmed up (global operator new replaced).
//
// Run: build/bench/engine/bench_evaluator   (Google Benchmark options work as usual)
#include "evaluator.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

// ---- allocation counter
static std::atomic<long long> g_allocations{0};

void *operator new(std::size_t n)
{
    ++g_allocations;
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n) { return operator new(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void *operator new[](std::size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

struct Case
{
    const char *Evaluator;  // sheet text
    const char *muparser; // the equivalent muParser text
};

// 8 typical sheet expressions: annotations, parentheses, a function, reference names
const Case mix[] = {
    {"3.6*2.4-1.8[门窗洞]", "3.6*2.4-1.8"},
    {"(3.6+0.24)*2*(2.8-0.12)[外墙]", "(3.6+0.24)*2*(2.8-0.12)"},
    {"2*sin(30)+1.5", "2*sin(30*_pi/180)+1.5"},
    {"ymj(0.25)*4[柱]", "_pi*0.25*0.25*4"},
    {"L1*2+0.5", "L1*2+0.5"},
    {"(12.5-0.37*2)*(6.3+0.24)*0.12[板]", "(12.5-0.37*2)*(6.3+0.24)*0.12"},
    {"sqrt(3.2*3.2+2.4*2.4)*4", "sqrt(3.2*3.2+2.4*2.4)*4"},
    {"24.6*3+L2*(1.2+0.3)[梁]-QT1", "24.6*3+L2*(1.2+0.3)-QT1"},
};

// one expression of 200 characters
const Case longCase = {
    "(3.6+0.24)*2*(2.8-0.12)[外墙]+(4.5-0.24)*(3.3+0.12)*2[内墙]-1.5*2.1*3[窗]"
    "-0.9*2.1*4[门]+ymj(0.3)*12[柱]+L1*2.5+sqrt(3.2*3.2+2.4*2.4)*4[斜撑]"
    "+(12.5-0.37*2)*0.12*L2+QT1*3-0.24*0.5*6",
    "(3.6+0.24)*2*(2.8-0.12)+(4.5-0.24)*(3.3+0.12)*2-1.5*2.1*3"
    "-0.9*2.1*4+_pi*0.3*0.3*12+L1*2.5+sqrt(3.2*3.2+2.4*2.4)*4"
    "+(12.5-0.37*2)*0.12*L2+QT1*3-0.24*0.5*6"};

double L1 = 3.5, L2 = 7.25, QT1 = 1.125;

// the sheet's evaluator: messages off, all 299 reference slots in use, the names used by
// the mix in late slots
void setUpSheetEvaluator(qv::Evaluator &f)
{
    f.setShowsMessages(false);
    for (int i = 2; i <= qv::Evaluator::paramCount; ++i)
        f.setParam(i, QStringLiteral("R%1").arg(i), i);
    f.setParam(150, QStringLiteral("L1"), L1);
    f.setParam(250, QStringLiteral("L2"), L2);
    f.setParam(299, QStringLiteral("QT1"), QT1);
}

std::vector<QString> tfomulaTexts(bool useLong)
{
    std::vector<QString> v;
    if (useLong)
        v.push_back(QString::fromUtf8(longCase.Evaluator));
    else
        for (const Case &c : mix)
            v.push_back(QString::fromUtf8(c.Evaluator));
    return v;
}

std::vector<std::string> muparserTexts(bool useLong)
{
    std::vector<std::string> v;
    if (useLong)
        v.emplace_back(longCase.muparser);
    else
        for (const Case &c : mix)
            v.emplace_back(c.muparser);
    return v;
}

void defineMuVars(mu::Parser &p)
{
    p.DefineVar("L1", &L1);
    p.DefineVar("L2", &L2);
    p.DefineVar("QT1", &QT1);
}

void BM_tfomula(benchmark::State &state, bool useLong)
{
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    const std::vector<QString> texts = tfomulaTexts(useLong);
    for (auto _ : state) {
        for (const QString &t : texts) {
            f.setExpression(t);
            benchmark::DoNotOptimize(f.calculate());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
    state.counters["ns_per_expr"] = benchmark::Counter(
        double(state.iterations() * std::int64_t(texts.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_muparser(benchmark::State &state, bool useLong)
{
    mu::Parser p;
    defineMuVars(p);
    const std::vector<std::string> texts = muparserTexts(useLong);
    for (auto _ : state) {
        for (const std::string &t : texts) {
            p.SetExpr(t);
            benchmark::DoNotOptimize(p.Eval());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
    state.counters["ns_per_expr"] = benchmark::Counter(
        double(state.iterations() * std::int64_t(texts.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// one sheet expression set again and evaluated (as recalcAll does row by row)
void BM_tfomula_one(benchmark::State &state)
{
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    const QString text = QString::fromUtf8(mix[7].Evaluator);
    for (auto _ : state) {
        f.setExpression(text);
        benchmark::DoNotOptimize(f.calculate());
    }
}

// the name lookup against a full table: three names in slots 150, 250, 299
void BM_tfomula_names(benchmark::State &state)
{
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    const QString text = QStringLiteral("L1+L2+QT1+R300+R2");
    for (auto _ : state) {
        f.setExpression(text);
        benchmark::DoNotOptimize(f.calculate());
    }
}

// a reference value changed before every evaluation (updateReference), and a slot renamed
// before every evaluation (the index is rebuilt)
void BM_tfomula_value_change(benchmark::State &state)
{
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    const QString text = QString::fromUtf8(mix[7].Evaluator);
    double v = 0;
    for (auto _ : state) {
        f.setParamValue(250, v += 1);
        f.setExpression(text);
        benchmark::DoNotOptimize(f.calculate());
    }
}

void BM_tfomula_rename(benchmark::State &state)
{
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    const QString text = QString::fromUtf8(mix[7].Evaluator);
    const QString name = QStringLiteral("L2");
    for (auto _ : state) {
        f.param(250).name = name; // marks the index stale
        f.setExpression(text);
        benchmark::DoNotOptimize(f.calculate());
    }
}

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;
    std::map<std::string, double> perExpr; // ns per expression
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const auto it = r.counters.find("ns_per_expr");
            if (it != r.counters.end())
                perExpr[r.benchmark_name()] = double(it->second) * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool checkEquivalence()
{
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    mu::Parser p;
    defineMuVars(p);
    bool ok = true;
    for (bool useLong : {false, true}) {
        const auto a = tfomulaTexts(useLong);
        const auto b = muparserTexts(useLong);
        for (std::size_t i = 0; i < a.size(); ++i) {
            f.setExpression(a[i]);
            const double x = f.calculate();
            p.SetExpr(b[i]);
            const double y = p.Eval();
            if (f.failed() || f.undeclared() || std::fabs(x - y) > 1e-9 * (1 + std::fabs(y))) {
                std::fprintf(stderr, "not equivalent: %s = %.17g, %s = %.17g\n",
                             a[i].toUtf8().constData(), x, b[i].c_str(), y);
                ok = false;
            }
        }
    }
    return ok;
}

// Heap allocations per evaluation once warmed up.
template<typename Eval>
double allocationsPerEvaluation(Eval eval, int rounds)
{
    eval(); // warm up
    eval();
    const long long before = g_allocations.load();
    for (int i = 0; i < rounds; ++i)
        eval();
    return double(g_allocations.load() - before) / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    if (!checkEquivalence())
        return 1;
    std::printf("long expression: %zu characters\n",
                std::size_t(QString::fromUtf8(longCase.Evaluator).size()));

    benchmark::RegisterBenchmark("tfomula/mix", BM_tfomula, false);
    benchmark::RegisterBenchmark("muparser/mix", BM_muparser, false);
    benchmark::RegisterBenchmark("tfomula/long200", BM_tfomula, true);
    benchmark::RegisterBenchmark("muparser/long200", BM_muparser, true);
    benchmark::RegisterBenchmark("tfomula/one_sheet_row", BM_tfomula_one);
    benchmark::RegisterBenchmark("tfomula/names_full_table", BM_tfomula_names);
    benchmark::RegisterBenchmark("tfomula/value_change", BM_tfomula_value_change);
    benchmark::RegisterBenchmark("tfomula/rename_rebuild", BM_tfomula_rename);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CollectingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                       : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto ratio = [&](const char *name) {
        const std::string a = std::string("tfomula/") + name, b = std::string("muparser/") + name;
        if (!reporter.perExpr.count(a) || !reporter.perExpr.count(b))
            return;
        const double x = reporter.perExpr[a], y = reporter.perExpr[b];
        std::printf("%-8s tfomula %8.1f ns/expr   muParser %8.1f ns/expr   ratio %.1fx%s\n",
                    name, x, y, y / x, name == std::string("mix") ? (y / x >= 20 ? "  (goal 20x: met)" : "  (goal 20x: NOT met)") : "");
    };
    std::printf("\n");
    ratio("mix");
    ratio("long200");

    // allocations per evaluation once warmed up
    qv::Evaluator f;
    setUpSheetEvaluator(f);
    std::vector<QString> all = tfomulaTexts(false);
    all.push_back(QString::fromUtf8(longCase.Evaluator));
    const double tf = allocationsPerEvaluation([&] {
        for (const QString &t : all) {
            f.setExpression(t);
            benchmark::DoNotOptimize(f.calculate());
        }
    }, 10000) / double(all.size());
    mu::Parser p;
    defineMuVars(p);
    std::vector<std::string> mall = muparserTexts(false);
    mall.push_back(longCase.muparser);
    const double mp = allocationsPerEvaluation([&] {
        for (const std::string &t : mall) {
            p.SetExpr(t);
            benchmark::DoNotOptimize(p.Eval());
        }
    }, 1000) / double(mall.size());
    std::printf("heap allocations per evaluation (warmed up): tfomula %.3f, muParser %.1f\n",
                tf, mp);
    return tf == 0 ? 0 : 2;
}
