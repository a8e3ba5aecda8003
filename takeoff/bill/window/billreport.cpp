#include "billreport.h"

#include "reportengine.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace qv::bill {

namespace {

constexpr double PageWidth = 297;
constexpr double PageHeight = 210;
constexpr double Margin = 12;
constexpr double GapX = 1;
constexpr double GapY = 0.8;
constexpr int Columns = 9;
// 序号, 项目编码, 项目名称, 项目特征描述, 计量单位, 工程量, 综合单价, 合价, 其中暂估价 (mm)
constexpr std::array<double, Columns> Widths = {12, 30, 42, 77, 16, 25, 24, 26, 21};
const char16_t *const Heads[Columns] = {u"序号", u"项目编码", u"项目名称", u"项目特征描述",
                                        u"计量单位", u"工程量", u"综合单价", u"合价", u"其中暂估价"};

report::BoxFont font(int pixels, bool bold = false)
{
    return {u"宋体"_s, pixels, bold};
}

double lineHeightMm(int pixels)
{
    return report::ReportEngine::linePixels(pixels) * report::ReportEngine::MmPerPixel;
}

class Wrapper
{
public:
    QStringList wrap(const QString &text, const report::BoxFont &f, double widthMm)
    {
        QStringList lines;
        if (text.isEmpty())
            return lines;
        const QFont qf = report::ReportEngine::fontFor(f);
        const QString key = f.family + QString::number(f.pixels) + (f.bold ? u"b"_s : QString());
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.insert(key, QFontMetricsF(qf));
        const double width = std::max(1.0, widthMm / report::ReportEngine::MmPerPixel);
        QString plain = text;
        plain.remove(u'\r');
        for (const QString &par : plain.split(u'\n')) {
            if (par.isEmpty() || it->horizontalAdvance(par) <= width) {
                lines << par;
                continue;
            }
            QTextLayout layout(par, qf);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                lines << par.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
        }
        return lines;
    }

private:
    QHash<QString, QFontMetricsF> m_metrics;
};

report::ReportBox box(const QRectF &rect, const QStringList &lines, const report::BoxFont &f,
                      Qt::Alignment h, bool frame, Qt::Alignment v = Qt::AlignVCenter)
{
    report::ReportBox b;
    b.object = u"bill"_s;
    b.rect = rect;
    b.lines = lines;
    b.text = lines.join(u'\n');
    b.font = f;
    b.hAlign = h;
    b.vAlign = v;
    b.frame = frame;
    b.lineHeight = lineHeightMm(f.pixels);
    b.gapX = GapX;
    b.gapY = GapY;
    return b;
}

// One printed line of the table: the cells' texts, or a chapter heading across the table.
struct TableRow
{
    std::array<QString, Columns> cells;
    QString heading; // a chapter line or the 合计 line when not empty
    bool bold = false;
};

class Layout
{
public:
    Layout(const BillHeading &heading, const QString &edition)
        : m_heading(heading), m_edition(edition)
    {
    }

    void add(const TableRow &row)
    {
        const report::BoxFont f = font(BodyPixels, row.bold);
        std::array<QStringList, Columns> lines;
        int count = 1;
        if (!row.heading.isEmpty()) {
            lines[0] = m_wrap.wrap(row.heading, f, tableWidth() - 2 * GapX);
            count = std::max(1, int(lines[0].size()));
        } else {
            for (int c = 0; c < Columns; ++c) {
                lines[size_t(c)] = m_wrap.wrap(row.cells[size_t(c)], f, Widths[size_t(c)] - 2 * GapX);
                count = std::max(count, int(lines[size_t(c)].size()));
            }
        }
        const double lineH = lineHeightMm(BodyPixels);
        int done = 0;
        while (done < count) {
            if (m_report.pages.empty())
                newPage();
            int room = int((bottom() - m_y - 2 * GapY) / lineH);
            // A row that fits on a fresh page starts there rather than being split.
            if ((room < count - done && m_rowsOnPage > 0) || room < 1) {
                newPage();
                room = int((bottom() - m_y - 2 * GapY) / lineH);
            }
            const int take = std::min(room, count - done);
            const double height = take * lineH + 2 * GapY;
            ReportPageRef page = current();
            if (!row.heading.isEmpty()) {
                page.boxes.push_back(box({Margin, m_y, tableWidth(), height},
                                         lines[0].mid(done, take), f, Qt::AlignLeft, true));
            } else {
                double x = Margin;
                for (int c = 0; c < Columns; ++c) {
                    const Qt::Alignment h = c >= 5 ? Qt::AlignRight
                                           : (c == 0 || c == 4) ? Qt::AlignHCenter : Qt::AlignLeft;
                    page.boxes.push_back(box({x, m_y, Widths[size_t(c)], height},
                                             lines[size_t(c)].mid(done, take), f, h, true,
                                             Qt::AlignTop));
                    x += Widths[size_t(c)];
                }
            }
            m_y += height;
            done += take;
            ++m_rowsOnPage;
        }
    }

    report::PreparedReport finish()
    {
        if (m_report.pages.empty())
            newPage();
        const int total = m_report.pageCount();
        const report::BoxFont f = font(BodyPixels);
        const double h = lineHeightMm(BodyPixels) + 2 * GapY;
        for (int p = 0; p < total; ++p) {
            auto &boxes = m_report.pages[size_t(p)].boxes;
            boxes.push_back(box({Margin, PageHeight - Margin - h, tableWidth(), h},
                                {u"第%1/%2页"_s.arg(p + 1).arg(total)}, f, Qt::AlignHCenter, false));
            boxes.push_back(box({Margin, PageHeight - Margin - h, tableWidth(), h},
                                {chineseDate(m_heading.date)}, f, Qt::AlignRight, false));
        }
        return std::move(m_report);
    }

private:
    static constexpr int BodyPixels = 12;
    using ReportPageRef = report::ReportPage &;

    static double tableWidth()
    {
        double w = 0;
        for (double c : Widths)
            w += c;
        return w;
    }
    // The table ends above the footer line.
    static double bottom() { return PageHeight - Margin - 8; }
    report::ReportPage &current() { return m_report.pages.back(); }

    void newPage()
    {
        report::ReportPage page;
        page.size = {PageWidth, PageHeight};
        const report::BoxFont title = font(20, true);
        const report::BoxFont f = font(BodyPixels);
        const double lh = lineHeightMm(BodyPixels) + 2 * GapY;
        double y = Margin;
        page.boxes.push_back(box({Margin, y, tableWidth(), 10}, {u"分部分项工程量清单"_s}, title,
                                 Qt::AlignHCenter, false));
        y += 11;
        page.boxes.push_back(box({Margin, y, tableWidth() * 0.6, lh},
                                 {u"工程名称："_s + m_heading.projectName}, f, Qt::AlignLeft, false));
        page.boxes.push_back(box({Margin + tableWidth() * 0.6, y, tableWidth() * 0.4, lh},
                                 {u"计量规范：%1"_s.arg(m_edition)}, f, Qt::AlignRight, false));
        y += lh + 1;
        // The column heads: 金额（元） over the three money columns.
        const double headH = lh;
        double x = Margin;
        for (int c = 0; c < Columns; ++c) {
            const double w = Widths[size_t(c)];
            const QString head = QString::fromUtf16(Heads[c]);
            if (c < 6)
                page.boxes.push_back(box({x, y, w, 2 * headH}, {head}, f, Qt::AlignHCenter, true));
            else
                page.boxes.push_back(box({x, y + headH, w, headH}, {head}, f, Qt::AlignHCenter, true));
            x += w;
        }
        page.boxes.push_back(box({Margin + tableWidth() - Widths[6] - Widths[7] - Widths[8], y,
                                  Widths[6] + Widths[7] + Widths[8], headH},
                                 {u"金额（元）"_s}, f, Qt::AlignHCenter, true));
        m_y = y + 2 * headH;
        m_rowsOnPage = 0;
        m_report.pages.push_back(std::move(page));
    }

    BillHeading m_heading;
    QString m_edition;
    report::PreparedReport m_report;
    Wrapper m_wrap;
    double m_y = 0;
    int m_rowsOnPage = 0;
};

QString chapterTitle(const Chapter &c)
{
    return c.name.isEmpty() ? c.code : c.code + u' ' + c.name;
}

} // namespace

QString chineseDate(const QDate &date)
{
    return u"%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

report::PreparedReport billReport(const Bill &bill, const BillHeading &heading)
{
    Layout layout(heading, bill.edition);
    int number = 0;
    double total = 0;
    bool anyAmount = false;
    for (const Chapter &c : bill.chapters) {
        TableRow head;
        head.heading = chapterTitle(c);
        head.bold = true;
        layout.add(head);
        for (const Line &l : c.lines) {
            TableRow row;
            row.cells = {QString::number(++number), l.item.code, l.item.name, l.item.features,
                         l.item.unit, l.quantityText,
                         l.item.rate ? amountText(*l.item.rate) : QString(),
                         l.amountText, QString()};
            layout.add(row);
            if (l.amount) {
                total += *l.amount;
                anyAmount = true;
            }
        }
    }
    TableRow sum;
    sum.cells[2] = u"合计"_s;
    sum.cells[7] = anyAmount ? amountText(total) : QString();
    layout.add(sum);
    return layout.finish();
}

xls::Workbook billWorkbook(const Bill &bill, const BillHeading &heading)
{
    xls::Worksheet sheet;
    sheet.name = u"分部分项工程量清单"_s;
    sheet.pageSetup = xls::PageSetup{true, true, false, 10};
    xls::CellFormat plain;
    plain.fontPoints = 10;
    xls::CellFormat framed = plain;
    framed.borderLeft = framed.borderTop = framed.borderRight = framed.borderBottom = true;
    framed.vAlign = xls::VAlign::Top;
    framed.wrap = true;
    xls::CellFormat head = framed;
    head.hAlign = xls::HAlign::Center;
    head.vAlign = xls::VAlign::Center;
    head.bold = true;
    auto text = [&sheet](int r, int c, const QString &t, const xls::CellFormat &f) {
        sheet.cells.push_back({r, c, t, f});
    };
    auto number = [&sheet](int r, int c, double v, const xls::CellFormat &f) {
        sheet.cells.push_back({r, c, v, f});
    };
    xls::CellFormat title = plain;
    title.bold = true;
    title.fontPoints = 16;
    title.hAlign = xls::HAlign::Center;
    text(0, 0, u"分部分项工程量清单"_s, title);
    sheet.merges.push_back({0, 0, 0, Columns - 1});
    text(1, 0, u"工程名称："_s + heading.projectName, plain);
    sheet.merges.push_back({1, 0, 1, 5});
    text(1, 6, u"计量规范："_s + bill.edition, plain);
    sheet.merges.push_back({1, 6, 1, 8});
    for (int c = 0; c < Columns; ++c) {
        if (c < 6) {
            text(2, c, QString::fromUtf16(Heads[c]), head);
            text(3, c, QString(), head);
            sheet.merges.push_back({2, c, 3, c});
        } else {
            text(3, c, QString::fromUtf16(Heads[c]), head);
            if (c > 6)
                sheet.cells.push_back({2, c, std::monostate{}, head});
        }
    }
    text(2, 6, u"金额（元）"_s, head);
    sheet.merges.push_back({2, 6, 2, 8});
    const std::array<int, Columns> pixels = {40, 100, 150, 260, 60, 90, 80, 90, 80};
    for (int c = 0; c < Columns; ++c)
        sheet.columnWidthPixels[c] = pixels[size_t(c)];

    int r = 4;
    int number_ = 0;
    double total = 0;
    bool anyAmount = false;
    xls::CellFormat chapter = framed;
    chapter.bold = true;
    for (const Chapter &ch : bill.chapters) {
        text(r, 0, chapterTitle(ch), chapter);
        for (int c = 1; c < Columns; ++c)
            sheet.cells.push_back({r, c, std::monostate{}, chapter});
        sheet.merges.push_back({r, 0, r, Columns - 1});
        ++r;
        for (const Line &l : ch.lines) {
            xls::CellFormat centre = framed;
            centre.hAlign = xls::HAlign::Center;
            number(r, 0, ++number_, centre);
            text(r, 1, l.item.code, framed);
            text(r, 2, l.item.name, framed);
            text(r, 3, l.item.features, framed);
            text(r, 4, l.item.unit, centre);
            xls::CellFormat q = framed;
            q.numberFormat = l.decimals > 0 ? u"0."_s + QString(l.decimals, u'0') : u"0"_s;
            number(r, 5, l.quantityText.toDouble(), q);
            xls::CellFormat money = framed;
            money.numberFormat = u"0.00"_s;
            if (l.item.rate) {
                number(r, 6, amountText(*l.item.rate).toDouble(), money);
                number(r, 7, *l.amount, money);
                total += *l.amount;
                anyAmount = true;
            } else {
                sheet.cells.push_back({r, 6, std::monostate{}, framed});
                sheet.cells.push_back({r, 7, std::monostate{}, framed});
            }
            sheet.cells.push_back({r, 8, std::monostate{}, framed});
            ++r;
        }
    }
    for (int c = 0; c < Columns; ++c) {
        if (c == 2)
            text(r, c, u"合计"_s, framed);
        else if (c == 7 && anyAmount) {
            xls::CellFormat money = framed;
            money.numberFormat = u"0.00"_s;
            number(r, c, amountText(total).toDouble(), money);
        } else
            sheet.cells.push_back({r, c, std::monostate{}, framed});
    }
    ++r;
    text(r + 1, 0, chineseDate(heading.date), plain);
    xls::Workbook book;
    book.sheets.push_back(std::move(sheet));
    return book;
}

} // namespace qv::bill
