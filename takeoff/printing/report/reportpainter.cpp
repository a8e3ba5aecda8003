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
#include <QTemporaryFile>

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
    // Qt's PDF writer sends each page to the file when the next one starts; the file is read
    // back once, mapped, to correct its text layer on the way to its place.
    QTemporaryFile raw;
    if (!raw.open()) {
        if (error)
            *error = raw.errorString();
        return false;
    }
    DrawnText drawn;
    {
        QPdfWriter pdf(&raw);
        pdf.setResolution(1200);
        pdf.setCreator(pdfCreator());
        pdf.setTitle(title.isEmpty() ? u"工程量计算稿"_s : title);
        const QSizeF size = report.paperSize();
        const bool landscape = size.width() > size.height();
        pdf.setPageLayout(QPageLayout(
            QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
            QPageLayout::Millimeter));
        if (!paintReport(pdf, report, 0, 0, &drawn)) {
            if (error)
                *error = u"PDF 无法生成"_s;
            return false;
        }
    }
    if (!raw.flush()) {
        if (error)
            *error = raw.errorString();
        return false;
    }
    const qint64 size = raw.size();
    uchar *mapped = size > 0 ? raw.map(0, size) : nullptr;
    if (!mapped) {
        if (error)
            *error = u"PDF 无法生成"_s;
        return false;
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped),
                                                     qsizetype(size));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !writeCorrectedPdf(bytes, drawn.fonts(), drawn.characters(), file)
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qv::report
