#include "reportpainter.h"

#include "pagecanvas.h"
#include "pdftextlayer.h"
#include "reportengine.h"
#include "reportpdfwriter.h"

#include <QSet>

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace qv::report {

namespace {

constexpr double PxPerMm = 96.0 / 25.4;

QRectF toPx(const QRectF &mm)
{
    return QRectF(mm.x() * PxPerMm, mm.y() * PxPerMm, mm.width() * PxPerMm,
                  mm.height() * PxPerMm);
}

} // namespace

namespace {

// QPainter as a canvas: the preview, printers and devices of every kind.
class PainterCanvas final : public PageCanvas
{
public:
    explicit PainterCanvas(QPainter &painter)
        : m_painter(painter)
    {
        m_framePen.setJoinStyle(Qt::MiterJoin);
    }

    void fillRect(const QRectF &rect, const QColor &color) override
    {
        m_painter.fillRect(rect, color);
    }

    void frameRect(const QRectF &rect) override
    {
        m_painter.setPen(m_framePen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(rect);
    }

    void setFont(const BoxFont &font) override { m_painter.setFont(ReportEngine::fontFor(font)); }

    void drawTextLine(const QRectF &rect, Qt::Alignment hAlign, const QString &text) override
    {
        m_painter.setPen(Qt::black);
        m_painter.drawText(rect, int(hAlign | Qt::AlignVCenter) | Qt::TextDontClip | Qt::TextSingleLine,
                           text);
    }

private:
    QPainter &m_painter;
    QPen m_framePen{Qt::black, 1.0};
};

} // namespace

void paintPage(PageCanvas &canvas, const ReportPage &page)
{
    QString fontKey;
    for (const ReportBox &b : page.boxes) {
        const QRectF r = toPx(b.rect);
        if (b.fill.isValid())
            canvas.fillRect(r, b.fill);
        if (b.frame)
            canvas.frameRect(r);
        if (b.lines.isEmpty())
            continue;
        const QString key = b.font.family + QString::number(b.font.pixels) + (b.font.bold ? u"b"_s : QString());
        if (key != fontKey) {
            canvas.setFont(b.font);
            fontKey = key;
        }
        const double lineH = b.lineHeight * PxPerMm;
        const double gapX = b.gapX * PxPerMm;
        const double gapY = b.gapY * PxPerMm;
        const double textH = lineH * b.lines.size();
        double y = r.top() + gapY;
        if (b.vAlign & Qt::AlignBottom)
            y = r.bottom() - gapY - textH;
        else if (b.vAlign & Qt::AlignVCenter)
            y = r.top() + (r.height() - textH) / 2;
        for (const QString &line : b.lines) {
            canvas.drawTextLine(QRectF(r.left() + gapX, y, r.width() - 2 * gapX, lineH),
                                b.hAlign, line);
            y += lineH;
        }
    }
}

void paintPage(QPainter &painter, const ReportPage &page)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    PainterCanvas canvas(painter);
    paintPage(canvas, page);
    painter.restore();
}

bool paintReport(QPagedPaintDevice &device, const ReportPages &report, int first, int last,
                 DrawnText *drawn)
{
    const int count = report.pageCount();
    if (first <= 0 && last <= 0) {
        first = 1;
        last = count;
    }
    first = std::max(first, 1);
    last = std::min(last <= 0 ? count : last, count);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double scale = device.logicalDpiX() / 96.0;
    bool firstPage = true;
    for (int p = first; p <= last; ++p) {
        if (!firstPage && !device.newPage()) {
            painter.end();
            return false;
        }
        firstPage = false;
        const ReportPage &page = report.page(p - 1);
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, page);
        painter.restore();
        if (drawn)
            drawn->add(page);
    }
    return painter.end();
}

QString pdfCreator()
{
    return u"QelvoMarnis工程量计算稿"_s;
}

void DrawnText::add(const ReportPage &page)
{
    for (const ReportBox &b : page.boxes) {
        if (b.lines.isEmpty())
            continue;
        const QString key = b.font.family + u'/' + (b.font.bold ? u"b"_s : QString());
        if (!m_fontKeys.contains(key)) {
            m_fontKeys.insert(key);
            m_fonts << ReportEngine::fontFor(b.font);
        }
        for (const QString &line : b.lines) {
            const qsizetype n = line.size();
            for (qsizetype i = 0; i < n; ++i) {
                const QChar ch = line.at(i);
                if (ch.isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate()) {
                    m_characters.insert(QChar::surrogateToUcs4(ch, line.at(i + 1)));
                    ++i;
                } else {
                    // A lone surrogate draws as the replacement character.
                    m_characters.insert(ch.isSurrogate() ? 0xFFFDu : ch.unicode());
                }
            }
        }
    }
}

QString DrawnText::characters() const
{
    std::u32string all;
    for (uint c : m_characters)
        all.push_back(char32_t(c));
    return QString::fromStdU32String(all);
}

QList<QFont> reportFonts(const ReportPages &report)
{
    DrawnText drawn;
    for (int i = 0; i < report.pageCount(); ++i)
        drawn.add(report.page(i));
    return drawn.fonts();
}

QString reportCharacters(const ReportPages &report)
{
    DrawnText drawn;
    for (int i = 0; i < report.pageCount(); ++i)
        drawn.add(report.page(i));
    return drawn.characters();
}

bool writePdf(const ReportPages &report, const QString &path, QString *error,
              const QString &title)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!writeReportPdf(file, report, title.isEmpty() ? u"工程量计算稿"_s : title, pdfCreator())
        || !file.commit()) {
        if (error)
            *error = file.errorString().isEmpty() ? u"PDF 无法生成"_s : file.errorString();
        return false;
    }
    return true;
}

} // namespace qv::report
