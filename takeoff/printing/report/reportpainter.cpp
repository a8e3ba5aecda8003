#include "reportpainter.h"

#include "pdftextlayer.h"
#include "reportengine.h"

#include <QBuffer>
#include <QSet>

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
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

void paintPage(QPainter &painter, const ReportPage &page)
{
    painter.save();
    QPen framePen(Qt::black, 1.0);
    framePen.setJoinStyle(Qt::MiterJoin);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QString fontKey;
    for (const ReportBox &b : page.boxes) {
        const QRectF r = toPx(b.rect);
        if (b.fill.isValid())
            painter.fillRect(r, b.fill);
        if (b.frame) {
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        if (b.lines.isEmpty())
            continue;
        const QString key = b.font.family + QString::number(b.font.pixels) + (b.font.bold ? u"b"_s : QString());
        if (key != fontKey) {
            painter.setFont(ReportEngine::fontFor(b.font));
            fontKey = key;
        }
        painter.setPen(Qt::black);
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
            const QRectF lineRect(r.left() + gapX, y, r.width() - 2 * gapX, lineH);
            painter.drawText(lineRect, int(b.hAlign | Qt::AlignVCenter) | Qt::TextDontClip
                                           | Qt::TextSingleLine,
                             line);
            y += lineH;
        }
    }
    painter.restore();
}

bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, int first, int last)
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
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, report.pages[size_t(p - 1)]);
        painter.restore();
    }
    return painter.end();
}

QString pdfCreator()
{
    return u"QelvoMarnis工程量计算稿"_s;
}

QList<QFont> reportFonts(const PreparedReport &report)
{
    QList<QFont> fonts;
    QSet<QString> seen;
    for (const ReportPage &page : report.pages) {
        for (const ReportBox &b : page.boxes) {
            const QString key = b.font.family + u'/' + (b.font.bold ? u"b"_s : QString());
            if (!b.lines.isEmpty() && !seen.contains(key)) {
                seen.insert(key);
                fonts << ReportEngine::fontFor(b.font);
            }
        }
    }
    return fonts;
}

QString reportCharacters(const PreparedReport &report)
{
    QSet<uint> chars;
    for (const ReportPage &page : report.pages) {
        for (const ReportBox &b : page.boxes) {
            for (const QString &line : b.lines) {
                for (char32_t c : line.toStdU32String())
                    chars.insert(uint(c));
            }
        }
    }
    std::u32string all;
    for (uint c : chars)
        all.push_back(char32_t(c));
    return QString::fromStdU32String(all);
}

bool writePdf(const PreparedReport &report, const QString &path, QString *error,
              const QString &title)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(1200);
        pdf.setCreator(pdfCreator());
        pdf.setTitle(title.isEmpty() ? u"工程量计算稿"_s : title);
        const QSizeF size = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().size;
        const bool landscape = size.width() > size.height();
        pdf.setPageLayout(QPageLayout(
            QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
            QPageLayout::Millimeter));
        if (!paintReport(pdf, report)) {
            if (error)
                *error = u"PDF 无法生成"_s;
            return false;
        }
    }
    bytes = correctPdfTextLayer(bytes, reportFonts(report), reportCharacters(report));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qv::report
