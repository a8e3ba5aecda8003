#include "billbuilder.h"

#include "numberformat.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace qv::bill {

namespace {

constexpr qint64 Pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// Sums stay exact far beyond any quantity: 15 digits per row, up to a million rows.
constexpr int MaxDigits = 15;

} // namespace

bool scaledQuantity(QStringView text, int decimals, qint64 &out)
{
    decimals = std::clamp(decimals, 0, 7);
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    int digits = 0;
    bool any = false;
    for (; i < n && text[i].isDigit() && text[i].unicode() < 0x80; ++i) {
        if (value == 0 && text[i] == u'0') {
            any = true;
            continue;
        }
        value = value * 10 + (text[i].unicode() - u'0');
        any = true;
        if (++digits > MaxDigits)
            return false;
    }
    int kept = 0;
    bool roundUp = false;
    if (i < n && text[i] == u'.') {
        ++i;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 0x80; ++i) {
            const int d = text[i].unicode() - u'0';
            any = true;
            if (kept < decimals) {
                value = value * 10 + d;
                ++kept;
                if (value != 0 && ++digits > MaxDigits)
                    return false;
            } else if (kept == decimals) {
                roundUp = d >= 5; // the first dropped digit decides
                ++kept;
            }
        }
    }
    if (i != n || !any)
        return false;
    for (; kept < decimals; ++kept)
        value *= 10;
    if (roundUp)
        ++value;
    out = negative ? -value : value;
    return true;
}

QString scaledText(qint64 scaled, int decimals)
{
    decimals = std::clamp(decimals, 0, 7);
    const bool negative = scaled < 0;
    const quint64 magnitude = negative ? quint64(-(scaled + 1)) + 1 : quint64(scaled);
    QString digits = QString::number(magnitude);
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits = QString(decimals + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - decimals, u'.');
    }
    return negative && magnitude != 0 ? u'-' + digits : digits;
}

QString amountText(double amount)
{
    qint64 scaled = 0;
    const QString rounded = formatQuantity(amount, 2);
    if (!scaledQuantity(rounded, 2, scaled))
        return rounded;
    return scaledText(scaled, 2);
}

double Line::quantity() const
{
    return double(scaled) / double(Pow10[decimals]);
}

std::vector<const Line *> Bill::lines() const
{
    std::vector<const Line *> out;
    for (const Chapter &c : chapters) {
        for (const Line &l : c.lines)
            out.push_back(&l);
    }
    return out;
}

const Line *Bill::line(const QString &code) const
{
    for (const Chapter &c : chapters) {
        for (const Line &l : c.lines) {
            if (l.item.code == code)
                return &l;
        }
    }
    return nullptr;
}

RowValue plainRowValues(Sheet &sheet)
{
    return [&sheet](int row, double &value) {
        // The cell reads "expression=result": the expression is what comes before the "=".
        const QString &text = sheet.model().cell(SheetCol::JSBDS, row);
        const qsizetype eq = text.indexOf(u'=');
        const QStringView expression = eq < 0 ? QStringView(text) : QStringView(text).first(eq);
        if (expression.trimmed().isEmpty())
            return false;
        const Sheet::Evaluation e = sheet.evaluateExpression(expression);
        if (e.failed)
            return false;
        value = e.value;
        return true;
    };
}

Bill buildBill(const SheetModel &sheet, const Project &project, const CodeList &codes,
               const UnitRules &rules, const RowValue &value)
{
    Bill bill;
    bill.edition = project.edition.isEmpty() ? codes.edition : project.edition;
    for (const QString &p : checkProject(project, codes))
        bill.problems.push_back({Problem::Kind::Project, {}, 0, p});

    // The items in code order; each item name leads to its line through its first tie.
    std::vector<Line> lines;
    lines.reserve(project.items.size());
    {
        std::vector<const Item *> sorted;
        for (const Item &i : project.items)
            sorted.push_back(&i);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Item *a, const Item *b) { return a->code < b->code; });
        QSet<QString> seen;
        for (const Item *i : sorted) {
            if (seen.contains(i->code))
                continue; // a duplicate code is reported by checkProject; the first holds
            seen.insert(i->code);
            Line l;
            l.item = *i;
            l.chapter = i->code.left(4);
            l.decimals = rules.decimalsFor(i->unit, &l.unitKnown);
            lines.push_back(std::move(l));
        }
    }
    QHash<QString, int> lineOfCode;
    for (int k = 0; k < int(lines.size()); ++k)
        lineOfCode.insert(lines[size_t(k)].item.code, k);
    QHash<QString, int> lineOfName;
    for (const Tie &t : project.ties) {
        if (lineOfName.contains(t.itemName))
            continue;
        const auto it = lineOfCode.constFind(t.code);
        lineOfName.insert(t.itemName, it == lineOfCode.cend() ? -1 : *it);
    }
    // Units compared once per line, not once per row.
    std::vector<QString> lineUnit;
    for (const Line &l : lines)
        lineUnit.push_back(normalizedUnit(l.item.unit));
    QHash<QString, QString> normalized;

    QSet<QString> namesSeen;
    const int last = sheet.lastRow();
    for (int r = 1; r <= last; ++r) {
        if (sheet.isSummaryRow(r) || sheet.isFormerSummaryRow(r))
            continue;
        const QString &name = sheet.cell(SheetCol::XMMC, r);
        const QString &quantity = sheet.cell(SheetCol::gcl, r);
        if (name.isEmpty() || quantity.isEmpty())
            continue;
        const auto tied = lineOfName.constFind(name);
        if (tied == lineOfName.cend()) {
            ++bill.unassigned;
            continue;
        }
        namesSeen.insert(name);
        if (*tied < 0)
            continue; // tied to a code without an item: reported by checkProject
        Line &l = lines[size_t(*tied)];
        if (sheet.isErrorRow(r)) {
            l.errorRows.push_back(r);
            continue;
        }
        const QString &unit = sheet.cell(SheetCol::dw, r);
        auto n = normalized.constFind(unit);
        if (n == normalized.cend())
            n = normalized.insert(unit, normalizedUnit(unit));
        if (*n != lineUnit[size_t(*tied)]) {
            l.mismatchedRows.push_back(r);
            continue;
        }
        qint64 scaled = 0;
        double plain = 0;
        bool rounded = false;
        if (value && value(r, plain))
            rounded = scaledQuantity(formatQuantity(plain, l.decimals), l.decimals, scaled);
        if (!rounded && !scaledQuantity(quantity, l.decimals, scaled)) {
            // Not a plain decimal text (a general-form giant): rounded from its value when
            // that still adds exactly, otherwise listed.
            const QString text = formatQuantity(Sheet::numberOrZero(quantity), l.decimals);
            if (!scaledQuantity(text, l.decimals, scaled)) {
                l.oversizedRows.push_back(r);
                continue;
            }
        }
        l.scaled += scaled;
        l.rows.push_back(r);
        ++bill.rowsCounted;
    }

    for (Line &l : lines) {
        l.quantityText = scaledText(l.scaled, l.decimals);
        if (l.item.rate) {
            l.amount = l.quantity() * *l.item.rate;
            l.amountText = amountText(*l.amount);
            l.amount = l.amountText.toDouble();
        }
        const QString &code = l.item.code;
        if (!l.unitKnown)
            bill.problems.push_back({Problem::Kind::UnknownUnit, code, 0,
                                     u"%1「%2」：单位「%3」不在单位取舍表中，按%4位小数"_s.arg(
                                         code, l.item.name, l.item.unit).arg(l.decimals)});
        for (int r : l.mismatchedRows)
            bill.problems.push_back({Problem::Kind::UnitMismatch, code, r,
                                     u"%1「%2」：第%3行的单位「%4」与清单单位「%5」不符，未计入"_s.arg(
                                         code, l.item.name, QString::number(r),
                                         sheet.cell(SheetCol::dw, r), l.item.unit)});
        for (int r : l.errorRows)
            bill.problems.push_back({Problem::Kind::ErrorRow, code, r,
                                     u"%1「%2」：第%3行是错误行，未计入"_s.arg(code, l.item.name,
                                                                              QString::number(r))});
        for (int r : l.oversizedRows)
            bill.problems.push_back({Problem::Kind::Oversized, code, r,
                                     u"%1「%2」：第%3行的工程量太大，未计入"_s.arg(code, l.item.name,
                                                                                QString::number(r))});
    }
    QSet<QString> reported;
    for (const Tie &t : project.ties) {
        if (namesSeen.contains(t.itemName) || reported.contains(t.itemName))
            continue;
        reported.insert(t.itemName);
        bill.problems.push_back({Problem::Kind::NameNotInSheet, t.code, 0,
                                 u"项目名称「%1」（绑定到 %2）已不在计算稿中"_s.arg(t.itemName, t.code)});
    }

    std::map<QString, Chapter> chapters;
    for (Line &l : lines) {
        Chapter &c = chapters[l.chapter];
        if (c.code.isEmpty()) {
            c.code = l.chapter;
            c.name = project.ownCodes.chapterName(l.chapter);
            if (c.name.isEmpty())
                c.name = codes.chapterName(l.chapter);
        }
        c.lines.push_back(std::move(l));
        ++bill.itemCount;
    }
    for (auto &[code, c] : chapters)
        bill.chapters.push_back(std::move(c));
    return bill;
}

} // namespace qv::bill
