#include "reportxls.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace qv::report {

namespace {

// Edges closer than this are the same grid line.
constexpr double Snap = 0.05; // mm

long key(double mm) { return std::lround(mm / Snap); }

int indexOf(const std::vector<long> &edges, double mm)
{
    return int(std::lower_bound(edges.begin(), edges.end(), key(mm)) - edges.begin());
}

// The grid line nearest to a position.
int nearest(const std::vector<long> &edges, double mm)
{
    const long k = key(mm);
    int best = 0;
    for (int i = 1; i < int(edges.size()); ++i) {
        if (std::labs(edges[size_t(i)] - k) < std::labs(edges[size_t(best)] - k))
            best = i;
    }
    return best;
}

std::vector<long> sortedUnique(std::vector<long> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

xls::HAlign hAlignOf(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return xls::HAlign::Center;
    if (a & Qt::AlignRight)
        return xls::HAlign::Right;
    return xls::HAlign::Left;
}

xls::VAlign vAlignOf(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return xls::VAlign::Center;
    if (a & Qt::AlignBottom)
        return xls::VAlign::Bottom;
    return xls::VAlign::Top;
}

// A whole text that is a plain decimal number (what "numbers as numbers" turns into a number).
bool plainNumber(const QString &text, double &value)
{
    static const QRegularExpression re(u"^-?[0-9]+(\\.[0-9]+)?$"_s);
    if (text.size() > 15 || !re.match(text).hasMatch())
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

} // namespace

QString spreadsheetNumberFormat(const QString &printfFormat)
{
    static const QRegularExpression re(u"^%[-+ 0#]*[0-9]*(?:\\.([0-9]+))?f$"_s);
    const QRegularExpressionMatch m = re.match(printfFormat);
    if (!m.hasMatch())
        return {};
    const int decimals = m.captured(1).isEmpty() ? 6 : m.captured(1).toInt();
    return decimals > 0 ? u"0."_s + QString(decimals, u'0') : u"0"_s;
}

xls::Workbook toWorkbook(const ReportPages &report)
{
    // The columns are those of the framed table (headings and rows); the boxes around it
    // (title, footer) snap to its grid lines, so the sheet has one column per report column.
    std::vector<long> xs;
    bool anyBox = false;
    for (int p = 0; p < report.pageCount(); ++p) {
        for (const ReportBox &b : report.page(p).boxes) {
            anyBox = true;
            if (b.frame) {
                xs.push_back(key(b.rect.left()));
                xs.push_back(key(b.rect.right()));
            }
        }
        xs = sortedUnique(std::move(xs)); // a long report repeats the same few edges
    }
    if (xs.empty() && anyBox) {
        for (int p = 0; p < report.pageCount(); ++p) {
            for (const ReportBox &b : report.page(p).boxes) {
                xs.push_back(key(b.rect.left()));
                xs.push_back(key(b.rect.right()));
            }
        }
    }
    xs = sortedUnique(std::move(xs));

    xls::Worksheet sheet;
    sheet.name = u"工程量计算稿"_s;
    for (size_t c = 0; c + 1 < xs.size(); ++c) {
        const double mm = double(xs[c + 1] - xs[c]) * Snap;
        sheet.columnWidthPixels[int(c)] = std::max(1, int(std::lround(mm * 96.0 / 25.4)));
    }

    int rowBase = 0;
    std::set<std::pair<int, int>> used;
    for (int p = 0; p < report.pageCount(); ++p) {
        const ReportPage &page = report.page(p);
        std::vector<long> ys;
        for (const ReportBox &b : page.boxes) {
            ys.push_back(key(b.rect.top()));
            ys.push_back(key(b.rect.bottom()));
        }
        ys = sortedUnique(std::move(ys));
        if (rowBase > 0)
            sheet.pageBreaksBefore.push_back(rowBase);
        for (size_t r = 0; r + 1 < ys.size(); ++r) {
            const double mm = double(ys[r + 1] - ys[r]) * Snap;
            sheet.rowHeightPoints[rowBase + int(r)] = mm * 72.0 / 25.4;
        }
        for (const ReportBox &b : page.boxes) {
            const int c0 = std::min(nearest(xs, b.rect.left()), std::max(0, int(xs.size()) - 2));
            const int c1 = std::max(c0, nearest(xs, b.rect.right()) - 1);
            const int r0 = rowBase + indexOf(ys, b.rect.top());
            const int r1 = std::max(r0, rowBase + indexOf(ys, b.rect.bottom()) - 1);
            // A box that lands on cells already taken (overlapping boxes) is left out.
            bool taken = false;
            for (int r = r0; r <= r1 && !taken; ++r) {
                for (int c = c0; c <= c1 && !taken; ++c)
                    taken = used.count({r, c}) > 0;
            }
            if (taken)
                continue;
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c)
                    used.insert({r, c});
            }
            xls::CellFormat f;
            f.fontName = b.font.family;
            f.fontPoints = b.font.pixels * 0.75;
            f.bold = b.font.bold;
            f.fill = b.fill;
            f.hAlign = hAlignOf(b.hAlign);
            f.vAlign = vAlignOf(b.vAlign);
            f.wrap = b.lines.size() > 1;
            f.borderLeft = f.borderTop = f.borderRight = f.borderBottom = b.frame;
            xls::Cell cell;
            cell.row = r0;
            cell.col = c0;
            const QString shown = b.lines.join(u'\n');
            double value = 0;
            if (b.number.isValid() && !b.lines.isEmpty()) {
                cell.value = b.number.toDouble();
                f.numberFormat = spreadsheetNumberFormat(b.numberFormat);
            } else if (b.record >= 0 && plainNumber(shown, value)) {
                cell.value = value;
            } else if (!shown.isEmpty()) {
                cell.value = shown;
            }
            cell.format = f;
            sheet.cells.push_back(cell);
            if (c1 > c0 || r1 > r0) {
                sheet.merges.push_back({r0, c0, r1, c1});
                // The covered cells carry the frame too, so the merged range shows it whole.
                xls::Cell blank;
                blank.format = f;
                for (int r = r0; r <= r1; ++r) {
                    for (int c = c0; c <= c1; ++c) {
                        if (r == r0 && c == c0)
                            continue;
                        blank.row = r;
                        blank.col = c;
                        sheet.cells.push_back(blank);
                    }
                }
            }
        }
        rowBase += std::max<int>(0, int(ys.size()) - 1);
    }
    // Printed on the report's paper and margins, page by page at the breaks above (a scale
    // to fit would drop those breaks).
    if (report.pageCount() > 0 && !xs.empty()) {
        xls::PageSetup setup;
        const QSizeF paper = report.paperSize();
        setup.landscape = paper.width() > paper.height();
        setup.marginMm = std::max(0.0, double(xs.front()) * Snap);
        sheet.pageSetup = setup;
    }
    xls::Workbook book;
    book.sheets.append(std::move(sheet));
    return book;
}

} // namespace qv::report
