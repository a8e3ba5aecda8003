// Speed of the bill: a 100,000-row sheet (every 100th row a summary row) whose rows carry
// 600 item names, 500 of them tied to bill items of t, m3, m2 and 樘, a few rows in another
// unit and a few error rows. Measured: the bill from the rows' plain values (each expression
// evaluated again, as the window and the tool do) and from the quantities as shown.
// Goal: under 0.5 s for the bill.
#include "billbuilder.h"
#include "evaluator.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

constexpr int kRows = 100000;
constexpr int kItems = 500;
constexpr int kNames = 600;

const QString kExpressions[] = {u"3.6*2.4-1.8[门窗洞]"_s, u"0.25*0.5*(6.6-0.24)*2[两道]"_s,
                                u"(1.2+3.4)*5.6/7"_s, u"12.5"_s, u"1.2345"_s,
                                u"(3.3-0.37)*2.9*4[外墙]"_s};
const QString kUnits[] = {u"t"_s, u"m3"_s, u"m2"_s, u"樘"_s};

template<typename F>
double bestOf(int runs, F &&f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SheetModel model;
    Sheet sheet(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    sheet.setEvaluator(&eval);
    sheet.setDecimals(2);
    model.setSheetRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r) {
        if (r % 100 == 1) {
            model.setCell(SheetCol::Position, r, u"第%1段"_s.arg(r / 100 + 1));
            model.setCell(SheetCol::Kind, r, u"2"_s);
            continue;
        }
        const int name = r % kNames;
        model.setCell(SheetCol::Position, r, u"%1层"_s.arg(r % 30 + 1));
        model.setCell(SheetCol::XMMC, r, u"项目%1"_s.arg(name));
        model.setCell(SheetCol::JSBDS, r, r % 997 == 0 ? u"1/0"_s : kExpressions[r % 6]);
        // Now and then a row in kg under an item of t.
        model.setCell(SheetCol::dw, r, r % 1009 == 0 ? u"kg"_s : kUnits[name % 4]);
    }
    sheet.recalcAll();

    bill::Project project;
    bill::CodeList codes;
    for (int i = 0; i < kItems; ++i) {
        const QString code9 = u"9%1"_s.arg(i, 8, 10, QLatin1Char('0'));
        codes.add({code9, u"项目%1"_s.arg(i), kUnits[i % 4], {}, {}});
        project.items.push_back({code9 + u"001"_s, u"项目%1"_s.arg(i), {}, kUnits[i % 4],
                                 i % 2 ? std::optional<double>(12.5) : std::nullopt});
        project.ties.push_back({u"项目%1"_s.arg(i), code9 + u"001"_s});
    }
    const bill::UnitRules rules = bill::UnitRules::defaults();

    bill::Bill result;
    const double plain = bestOf(3, [&] {
        result = bill::buildBill(model, project, codes, rules, bill::plainRowValues(sheet));
    });
    std::printf("rows %d, items %d: counted %d, unassigned %d, listed %zu\n", kRows, result.itemCount,
                result.rowsCounted, result.unassigned, result.problems.size());
    std::printf("bill from plain row values: %.3f s (goal < 0.5 s)\n", plain);
    const double shown = bestOf(3, [&] { result = bill::buildBill(model, project, codes, rules); });
    std::printf("bill from shown quantities: %.3f s\n", shown);
    return plain < 0.5 ? 0 : 1;
}
