#include "reportengine.h"

#include "progress.h"

#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::report {

int DataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ReportEngine::ReportEngine() = default;

bool ReportEngine::loadFromFile(const QString &path, QString *error)
{
    ReportTemplate t;
    if (!loadTemplate(path, t, error))
        return false;
    m_template = std::move(t);
    return true;
}

void ReportEngine::setDataSet(const QString &name, DataSet data)
{
    m_dataSets.insert(name.toLower(), std::make_shared<const DataSet>(std::move(data)));
}

QPageLayout ReportEngine::pageLayout() const
{
    if (m_layout)
        return *m_layout;
    const QSizeF s = m_template.pageSize;
    // The template gives the paper as it is printed; a landscape page is stored turned.
    const QSizeF portrait = m_template.landscape ? s.transposed() : s;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       m_template.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       m_template.margins, QPageLayout::Millimeter);
}

QFont ReportEngine::fontFor(const BoxFont &boxFont)
{
    static QHash<QString, QString> resolved;
    auto it = resolved.find(boxFont.family);
    if (it == resolved.end()) {
        QString family = boxFont.family;
        // Where 宋体 is not installed, print with an installed Song-style CJK face, so that
        // Chinese never falls back to a font without its glyphs.
        if (!QFontDatabase::hasFamily(family)) {
            for (const QString &candidate :
                 {u"SimSun"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s}) {
                if (QFontDatabase::hasFamily(candidate)) {
                    family = candidate;
                    break;
                }
            }
        }
        it = resolved.insert(boxFont.family, family);
    }
    QFont f(*it);
    f.setPixelSize(boxFont.pixels);
    f.setBold(boxFont.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // Without contextual shaping every glyph is the font's own glyph for its character, so
    // text copied or searched in a PDF reads as printed (shaped digits after Latin letters
    // are alternates that carry no character).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QString ReportEngine::dateText(const QDate &date)
{
    // The short date of a Chinese system, whatever the machine's locale.
    return QLocale(QLocale::Chinese, QLocale::China).toString(date, QLocale::ShortFormat);
}

QString ReportEngine::displayText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime:
        return dateText(value.toDateTime().date());
    default:
        return value.toString();
    }
}

namespace {

// A text of the template split into what it is made of.
struct Piece
{
    enum Kind { Literal, Variable, Page, TotalPages, Field } kind;
    QString text; // literal text or variable name
    int field = -1;
};

struct Compiled
{
    const TextObject *object = nullptr;
    QList<Piece> pieces;
    bool usesPages = false;
    QByteArray format; // checked number format, empty: none
    BoxFont font;
    double lineHeight = 0; // mm
};

constexpr double GapXmm = 2 * ReportEngine::MmPerPixel;
constexpr double GapYmm = 1 * ReportEngine::MmPerPixel;
constexpr double Eps = 1e-6;

// Only a single floating-point conversion is accepted as a number format, so a template can
// never hand the formatter conversions it has no argument for.
QByteArray checkedFormat(const QString &format)
{
    static const QRegularExpression re(u"^%[-+ 0#]{0,4}[0-9]{0,2}(\\.[0-9]{1,2})?[feEgG]$"_s);
    return re.match(format).hasMatch() ? format.toLatin1() : QByteArray();
}

Compiled compile(const TextObject &o, const DataSet *data)
{
    Compiled c;
    c.object = &o;
    c.format = checkedFormat(o.format);
    c.font = BoxFont{o.fontFamily, o.fontPixels, o.bold};
    c.lineHeight = ReportEngine::linePixels(o.fontPixels) * ReportEngine::MmPerPixel;
    const QString &t = o.text;
    qsizetype pos = 0;
    QString literal;
    while (pos < t.size()) {
        const qsizetype open = t.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : t.indexOf(u']', open);
        if (open < 0 || close < 0) {
            literal += t.mid(pos);
            break;
        }
        literal += t.mid(pos, open - pos);
        const QString name = t.mid(open + 1, close - open - 1);
        if (!literal.isEmpty()) {
            c.pieces.append(Piece{Piece::Literal, literal, -1});
            literal.clear();
        }
        if (name == u"Page#") {
            c.pieces.append(Piece{Piece::Page, {}, -1});
            c.usesPages = true;
        } else if (name == u"TotalPages#") {
            c.pieces.append(Piece{Piece::TotalPages, {}, -1});
            c.usesPages = true;
        } else if (const qsizetype dot = name.indexOf(u"."_s); dot > 0 && name.endsWith(u'"')) {
            // dataset."field"
            QString field = name.mid(dot + 1);
            field = field.mid(1, field.size() - 2);
            c.pieces.append(Piece{Piece::Field, field, data ? data->fieldIndex(field) : -1});
        } else {
            c.pieces.append(Piece{Piece::Variable, name, -1});
        }
        pos = close + 1;
    }
    if (!literal.isEmpty())
        c.pieces.append(Piece{Piece::Literal, literal, -1});
    return c;
}

// Where a page starts in the data: the record it goes on with and, for a row split over
// pages, how far each of its cells has been printed.
struct PageStart
{
    int record = 0;
    bool first = true;     // the record starts on this page
    std::vector<int> next; // per data cell, the first line not yet printed; empty: none
};

class Layouter
{
public:
    Layouter(const ReportTemplate &t, const QPageLayout &layout, const DataSet *data,
             const ReportEngine::VariableFn &vars)
        : m_t(t), m_data(data), m_vars(vars)
    {
        const QPageLayout::Orientation o = layout.orientation();
        QSizeF s = layout.pageSize().size(QPageSize::Millimeter);
        if (o == QPageLayout::Landscape)
            s.transpose();
        m_pageSize = s;
        m_margins = layout.margins(QPageLayout::Millimeter);
        for (const AlignRule &rule : t.alignRules) {
            bool ok = false;
            const int code = variable(rule.variable).toInt(&ok);
            m_align.insert(rule.object, ok ? t.alignCodes.value(code, t.alignOther) : t.alignOther);
        }
    }

    // Every page, held; page numbers filled in at the end.
    PreparedReport run(Progress *progress)
    {
        m_mode = Mode::Collect;
        runFrom(0, progress);
        fillPageNumbers();
        return std::move(m_out);
    }

    // Lays out every page without keeping it: where each page starts in the data.
    std::vector<PageStart> count(Progress *progress)
    {
        m_mode = Mode::Count;
        m_starts.clear();
        runFrom(0, progress);
        return std::move(m_starts);
    }

    // One page (0-based) from where it starts, with its number out of `total` pages.
    ReportPage page(int index, const PageStart &start, int total)
    {
        m_mode = Mode::OnePage;
        m_total = total;
        m_out = PreparedReport();
        m_pageBoxes.clear();
        m_stop = false;
        m_pageNo = index + 1;
        runFrom(index, nullptr, &start);
        return m_out.pages.empty() ? ReportPage() : std::move(m_out.pages.back());
    }

private:
    enum class Mode { Collect, Count, OnePage };

    struct Cell
    {
        const Compiled *c;
        QString text;
        QStringList lines;
        QVariant number;
        int next = 0; // first line not yet printed
        QStringList continued; // its lines on a continuation: the text with its mark
    };

    void runFrom(int pageIndex, Progress *progress, const PageStart *start = nullptr)
    {
        const Band *title = m_t.band(BandKind::ReportTitle);
        const Band *header = m_t.band(BandKind::PageHeader);
        const Band *data = m_t.band(BandKind::MasterData);
        const Band *footer = m_t.band(BandKind::PageFooter);
        auto compileBand = [this](const Band *b) {
            QList<Compiled> list;
            if (b) {
                for (const TextObject &o : b->objects)
                    list << compile(o, m_data);
            }
            return list;
        };
        // Kept as members: the boxes that show page numbers point to them until the end.
        m_titleObjs = compileBand(title);
        m_headerObjs = compileBand(header);
        m_dataObjs = compileBand(data);
        m_footerObjs = compileBand(footer);
        m_header = header;
        m_footer = footer;
        m_footerTop = m_pageSize.height() - m_margins.bottom() - (footer ? footer->height : 0);

        startPage(PageStart());
        if (title && pageIndex == 0) {
            placeStatic(m_titleObjs, m_y);
            m_y += title->height;
        }
        placeHeader();

        const int n = m_data ? int(m_data->records.size()) : 0;
        int shown = -1;
        for (int r = start ? start->record : 0; r < n && !m_stop; ++r) {
            placeRecord(*data, m_dataObjs, r, start && r == start->record ? start : nullptr);
            if (progress) {
                const int percent = int((qint64(r) + 1) * 100 / n);
                if (percent != shown)
                    progress->setProgress(percent);
                shown = percent;
            }
        }
        if (!m_stop)
            finishPage();
    }

    QVariant variable(const QString &name)
    {
        auto it = m_varCache.find(name);
        if (it == m_varCache.end())
            it = m_varCache.insert(name, m_vars ? m_vars(name) : QVariant());
        return *it;
    }

    QString fieldText(const Compiled &c, const Piece &p, int record, QVariant *number)
    {
        if (!m_data || p.field < 0 || record < 0)
            return {};
        const QVariant v = m_data->records[record].value(p.field);
        if (v.isNull() || !v.isValid())
            return {};
        if (!c.format.isEmpty()) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok && std::isfinite(d)) {
                if (number)
                    *number = d;
                return QString::asprintf(c.format.constData(), d);
            }
        }
        return v.toString();
    }

    QString expand(const Compiled &c, int record, int page, int pages, QVariant *number)
    {
        QString out;
        for (const Piece &p : c.pieces) {
            switch (p.kind) {
            case Piece::Literal:
                out += p.text;
                break;
            case Piece::Variable:
                out += ReportEngine::displayText(variable(p.text));
                break;
            case Piece::Page:
                out += QString::number(page);
                break;
            case Piece::TotalPages:
                out += QString::number(pages);
                break;
            case Piece::Field:
                out += fieldText(c, p, record, number);
                break;
            }
        }
        return out;
    }

    const QFontMetricsF &metrics(const BoxFont &f)
    {
        const QString key = f.family + u'/' + QString::number(f.pixels) + (f.bold ? u"b"_s : QString());
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.insert(key, QFontMetricsF(ReportEngine::fontFor(f)));
        return *it;
    }

    // The lines a text takes in a box of `widthMm` (inner padding excluded).
    QStringList wrap(const QString &text, const BoxFont &f, double widthMm)
    {
        QStringList lines;
        if (text.isEmpty())
            return lines;
        const double width = std::max(1.0, widthMm / ReportEngine::MmPerPixel);
        const QFontMetricsF &fm = metrics(f);
        QString plain = text;
        plain.remove(u'\r');
        const QStringList paragraphs = plain.split(u'\n');
        for (const QString &par : paragraphs) {
            if (par.isEmpty() || fm.horizontalAdvance(par) <= width) {
                lines << par;
                continue;
            }
            QTextLayout layout(par, ReportEngine::fontFor(f));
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

    ReportBox makeBox(const Compiled &c, double left, double top, double width, double height,
                      QString text, QStringList lines, int record)
    {
        const TextObject &o = *c.object;
        ReportBox b;
        b.object = o.name;
        b.rect = QRectF(left, top, width, height);
        b.lines = std::move(lines);
        b.text = std::move(text);
        b.font = c.font;
        b.hAlign = m_align.value(o.name, o.hAlign);
        b.vAlign = o.vAlign;
        b.frame = o.frame;
        b.fill = o.fill;
        b.lineHeight = c.lineHeight;
        b.gapX = GapXmm;
        b.gapY = GapYmm;
        b.record = record;
        return b;
    }

    std::vector<ReportBox> &boxes() { return m_out.pages.back().boxes; }

    void placeStatic(const QList<Compiled> &objs, double y)
    {
        if (m_mode == Mode::Count)
            return;
        const double x0 = m_margins.left();
        for (const Compiled &c : objs) {
            const TextObject &o = *c.object;
            double left = x0 + o.left;
            double width = o.width;
            QString text;
            if (!c.usesPages)
                text = expand(c, -1, 0, 0, nullptr);
            if (o.autoWidth && !c.usesPages) {
                const double need =
                    metrics(c.font).horizontalAdvance(text) * ReportEngine::MmPerPixel
                    + 2 * GapXmm;
                if (need > width) {
                    if (o.hAlign & Qt::AlignRight)
                        left -= need - width;
                    else if (o.hAlign & Qt::AlignHCenter)
                        left -= (need - width) / 2;
                    width = need;
                }
            }
            QStringList lines;
            if (!c.usesPages) {
                lines = wrap(text, c.font, width - 2 * GapXmm);
            } else if (m_mode == Mode::OnePage) {
                text = expand(c, -1, m_pageNo, m_total, nullptr);
                lines = wrap(text, c.font, width - 2 * GapXmm);
            } else {
                m_pageBoxes.append({int(m_out.pages.size()) - 1, int(boxes().size()), &c});
            }
            boxes().push_back(makeBox(c, left, y + o.top, width, o.height, text, lines, -1));
        }
    }

    void startPage(PageStart where)
    {
        if (m_mode == Mode::Count)
            m_starts.push_back(std::move(where));
        else
            m_out.pages.emplace_back();
        if (m_mode != Mode::Count)
            m_out.pages.back().size = m_pageSize;
        m_y = m_margins.top();
    }

    void placeHeader()
    {
        if (m_header) {
            placeStatic(m_headerObjs, m_y);
            m_y += m_header->height;
        }
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (m_footer)
            placeStatic(m_footerObjs, m_footerTop);
    }

    // The page is full: the next one starts with `record`, its cells as they stand.
    void newPage(int record, bool first, const std::vector<Cell> &cells)
    {
        finishPage();
        if (m_mode == Mode::OnePage) {
            m_stop = true;
            return;
        }
        PageStart where{record, first, {}};
        if (m_mode == Mode::Count && std::any_of(cells.begin(), cells.end(),
                                                 [](const Cell &c) { return c.next > 0; })) {
            for (const Cell &c : cells)
                where.next.push_back(c.next);
        }
        startPage(std::move(where));
        placeHeader();
    }

    double need(const Band &band, const std::vector<Cell> &cells, bool first) const
    {
        double h = band.height;
        if (!band.stretch)
            return h;
        for (const Cell &cell : cells) {
            const TextObject &o = *cell.c->object;
            if (!o.stretch)
                continue;
            const int left = first || cell.continued.isEmpty()
                                 ? int(cell.lines.size()) - cell.next
                                 : int(cell.continued.size());
            if (left <= 0 && !first)
                continue;
            h = std::max(h, o.top + left * cell.c->lineHeight + 2 * GapYmm);
        }
        return h;
    }

    // The lines of the cells that repeat their text with a mark where a split row goes on
    // (made only for a row that is split: few are).
    void wrapContinued(std::vector<Cell> &cells)
    {
        for (Cell &cell : cells) {
            const TextObject &o = *cell.c->object;
            if (cell.continued.isEmpty() && !o.continuedMark.isEmpty() && !cell.text.isEmpty())
                cell.continued = wrap(cell.text + o.continuedMark, cell.c->font,
                                      o.width - 2 * GapXmm);
        }
    }

    void placeRecord(const Band &band, const QList<Compiled> &objs, int record,
                     const PageStart *resume)
    {
        std::vector<Cell> cells;
        cells.reserve(size_t(objs.size()));
        for (const Compiled &c : objs) {
            Cell cell{&c, {}, {}, {}, 0, {}};
            cell.text = expand(c, record, 0, 0, &cell.number);
            cell.lines = wrap(cell.text, c.font, c.object->width - 2 * GapXmm);
            cells.push_back(std::move(cell));
        }
        bool first = true;
        if (resume) {
            first = resume->first;
            for (size_t i = 0; i < resume->next.size() && i < cells.size(); ++i)
                cells[i].next = resume->next[i];
            if (!first)
                wrapContinued(cells);
        }
        for (;;) {
            const double h = need(band, cells, first);
            const double space = m_footerTop - m_y;
            if (h <= space + Eps) {
                placeCells(band, cells, h, -1, record, first);
                m_y += h;
                return;
            }
            // How many lines of each cell fit in the space left on this page.
            int fitting = 0;
            bool rest = false;
            for (const Cell &cell : cells) {
                const int left = int(cell.lines.size()) - cell.next;
                const int k = int(std::floor(
                    (space - cell.c->object->top - 2 * GapYmm + Eps) / cell.c->lineHeight));
                if (left > 0)
                    fitting = std::max(fitting, std::min(left, k));
                if (left > k)
                    rest = true;
            }
            const bool atTop = m_y <= m_bodyTop + Eps;
            // The body of a page after the first, where a moved row would start.
            const double pageBody =
                m_footerTop - m_margins.top() - (m_header ? m_header->height : 0);
            const bool tallerThanAPage = h > pageBody + Eps;
            if (!atTop && !tallerThanAPage) {
                // A row is kept on one page: it moves whole to the next.
                newPage(record, first, cells);
                if (m_stop)
                    return;
                continue;
            }
            // Taller than a page: split where the template allows it, starting where it
            // stands; else moved to an empty page and printed as it is.
            if (band.split && band.stretch && rest && fitting > 0 && space >= band.height - Eps) {
                placeCells(band, cells, space, space, record, first);
                m_y += space;
                first = false;
                wrapContinued(cells);
                newPage(record, first, cells);
                if (m_stop)
                    return;
                continue;
            }
            if (!atTop) {
                newPage(record, first, cells);
                if (m_stop)
                    return;
                continue;
            }
            placeCells(band, cells, h, -1, record, first);
            m_y += h;
            return;
        }
    }

    // Places one part of a row `height` high. With `space` >= 0 only the lines that fit in
    // it are printed, and the cells remember where they stopped. On a continuation (not
    // `first`) a cell with a continued mark shows its text again with the mark.
    void placeCells(const Band &band, std::vector<Cell> &cells, double height, double space,
                    int record, bool first)
    {
        const double x0 = m_margins.left();
        for (Cell &cell : cells) {
            const Compiled &c = *cell.c;
            const TextObject &o = *c.object;
            const int left = int(cell.lines.size()) - cell.next;
            int take = left;
            if (space >= 0) {
                const int k = int(std::floor((space - o.top - 2 * GapYmm + Eps) / c.lineHeight));
                take = std::clamp(k, 0, std::max(left, 0));
            }
            if (m_mode == Mode::Count) {
                cell.next += std::max(take, 0);
                continue;
            }
            QStringList lines = cell.lines.mid(cell.next, std::max(take, 0));
            cell.next += std::max(take, 0);
            if (!first && !cell.continued.isEmpty()) {
                boxes().push_back(makeBox(c, x0 + o.left, m_y + o.top, o.width,
                                          (band.stretch && o.stretch) ? height - o.top : o.height,
                                          cell.text + o.continuedMark, cell.continued, record));
                continue;
            }
            const double h = (band.stretch && o.stretch) ? height - o.top : o.height;
            ReportBox b = makeBox(c, x0 + o.left, m_y + o.top, o.width, h, cell.text,
                                  std::move(lines), record);
            b.number = cell.number;
            if (b.number.isValid())
                b.numberFormat = QString::fromLatin1(c.format);
            boxes().push_back(std::move(b));
        }
    }

    void fillPageNumbers()
    {
        const int total = int(m_out.pages.size());
        for (const PageBox &pb : m_pageBoxes) {
            ReportBox &b = m_out.pages[size_t(pb.page)].boxes[size_t(pb.box)];
            b.text = expand(*pb.c, -1, pb.page + 1, total, nullptr);
            b.lines = wrap(b.text, pb.c->font, b.rect.width() - 2 * GapXmm);
        }
    }

    struct PageBox
    {
        int page;
        int box;
        const Compiled *c;
    };

    const ReportTemplate &m_t;
    const DataSet *m_data;
    const ReportEngine::VariableFn &m_vars;
    QSizeF m_pageSize;
    QMarginsF m_margins;
    QHash<QString, Qt::Alignment> m_align;
    QHash<QString, QVariant> m_varCache;
    QHash<QString, QFontMetricsF> m_metrics;
    QList<Compiled> m_titleObjs;
    QList<Compiled> m_headerObjs;
    QList<Compiled> m_dataObjs;
    QList<Compiled> m_footerObjs;
    const Band *m_header = nullptr;
    const Band *m_footer = nullptr;
    double m_footerTop = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    QList<PageBox> m_pageBoxes;
    PreparedReport m_out;
    Mode m_mode = Mode::Collect;
    std::vector<PageStart> m_starts; // Count
    int m_total = 0;                 // OnePage: the number of pages
    int m_pageNo = 0;                // OnePage: the page laid out, 1-based
    bool m_stop = false;             // OnePage: the page is full
};

} // namespace

ReportTemplate widenedForPage(const ReportTemplate &t, const QPageLayout &layout)
{
    QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    if (layout.orientation() == QPageLayout::Landscape)
        paper.transpose();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    const double designed = t.pageSize.width() - t.margins.left() - t.margins.right();
    const double extra = paper.width() - m.left() - m.right() - designed;
    if (extra < 1)
        return t;
    // The expression column is the one that takes the room.
    const Band *data = t.band(BandKind::MasterData);
    const TextObject *column = nullptr;
    if (data) {
        for (const TextObject &o : data->objects) {
            if (o.text.contains(u".\"JSBDS\"]"_s, Qt::CaseInsensitive))
                column = &o;
        }
    }
    if (!column)
        return t;
    constexpr double Tolerance = 0.05;
    const double colLeft = column->left;
    const double colRight = column->left + column->width;
    ReportTemplate out = t;
    for (Band &band : out.bands) {
        for (TextObject &o : band.objects) {
            const double right = o.left + o.width;
            const double centre = o.left + o.width / 2;
            if (o.left <= colLeft + Tolerance && right >= colRight - Tolerance)
                o.width += extra; // the column itself and what spans it (title lines)
            else if (centre >= colRight)
                o.left += extra; // columns and texts right of it
            else if (centre > colLeft)
                o.left += extra / 2; // texts over it keep their place in the middle
        }
    }
    return out;
}

std::shared_ptr<const DataSet> ReportEngine::boundData() const
{
    const Band *data = m_template.band(BandKind::MasterData);
    if (data) {
        auto it = m_dataSets.constFind(data->dataSet.toLower());
        if (it != m_dataSets.constEnd())
            return *it;
    }
    return {};
}

PreparedReport ReportEngine::prepare(Progress *progress) const
{
    const std::shared_ptr<const DataSet> ds = boundData();
    const QPageLayout layout = pageLayout();
    const ReportTemplate widened = widenedForPage(m_template, layout);
    Layouter layouter(widened, layout, ds.get(), m_variables);
    return layouter.run(progress);
}

struct LaidOutReport::Impl
{
    Impl(ReportTemplate t, const QPageLayout &layout, std::shared_ptr<const DataSet> data,
         ReportEngine::VariableFn vars)
        : widened(std::move(t)), data(std::move(data)), variables(std::move(vars)),
          layouter(widened, layout, this->data.get(), variables)
    {
        const QPageLayout::Orientation o = layout.orientation();
        paper = layout.pageSize().size(QPageSize::Millimeter);
        if (o == QPageLayout::Landscape)
            paper.transpose();
    }

    // The layouter refers to these: they stay where they are for its life.
    const ReportTemplate widened;
    const std::shared_ptr<const DataSet> data;
    const ReportEngine::VariableFn variables;
    Layouter layouter;
    QSizeF paper;
    std::vector<PageStart> starts; // one per page
    // The page laid out last: the preview paints the same page again and again.
    int shown = -1;
    ReportPage page;
};

LaidOutReport::LaidOutReport() = default;
LaidOutReport::~LaidOutReport() = default;
LaidOutReport::LaidOutReport(LaidOutReport &&) noexcept = default;
LaidOutReport &LaidOutReport::operator=(LaidOutReport &&) noexcept = default;

int LaidOutReport::pageCount() const
{
    return d ? int(d->starts.size()) : 0;
}

const ReportPage &LaidOutReport::page(int index) const
{
    static const ReportPage none;
    if (!d || index < 0 || index >= pageCount())
        return none;
    if (d->shown != index) {
        d->shown = -1; // stays unset should the layout throw
        d->page = d->layouter.page(index, d->starts[size_t(index)], pageCount());
        d->shown = index;
    }
    return d->page;
}

QSizeF LaidOutReport::paperSize() const
{
    return d ? d->paper : QSizeF(210, 297);
}

PreparedReport LaidOutReport::allPages() const
{
    PreparedReport all;
    for (int i = 0; i < pageCount(); ++i)
        all.pages.push_back(page(i));
    return all;
}

LaidOutReport ReportEngine::layOut(Progress *progress) const
{
    const QPageLayout layout = pageLayout();
    LaidOutReport out;
    out.d = std::make_unique<LaidOutReport::Impl>(widenedForPage(m_template, layout), layout,
                                                  boundData(), m_variables);
    out.d->starts = out.d->layouter.count(progress);
    return out;
}

} // namespace qv::report
