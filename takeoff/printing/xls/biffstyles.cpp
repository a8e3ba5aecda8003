#include "biffstyles.h"

#include "biffrecords.h"

#include <limits>

namespace qv::xls::biff {

namespace {

// The usual palette of indices 8..63.
constexpr std::array<QRgb, 56> DefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

constexpr quint16 FirstColourIndex = 8;
constexpr quint16 SystemForeground = 0x40;
constexpr quint16 SystemBackground = 0x41;
constexpr quint16 FirstCustomNumberFormat = 164;
constexpr quint16 FirstCellXf = 16;
// Font index 4 does not exist in the file format: the fifth FONT record is font 5.
constexpr quint16 FirstOwnFont = 5;

quint8 hAlignCode(HAlign a)
{
    switch (a) {
    case HAlign::General: return 0;
    case HAlign::Left: return 1;
    case HAlign::Center: return 2;
    case HAlign::Right: return 3;
    }
    return 0;
}

quint8 vAlignCode(VAlign a)
{
    switch (a) {
    case VAlign::Top: return 0;
    case VAlign::Center: return 1;
    case VAlign::Bottom: return 2;
    }
    return 2;
}

QByteArray fontBody(const QString &name, quint16 height, bool bold, bool italic, bool underline,
                    bool strikeOut, quint16 colour)
{
    QByteArray b;
    put16(b, height);
    // Bit 0 repeats the weight for readers that look there.
    put16(b, quint16((bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (strikeOut ? 0x08 : 0)));
    put16(b, colour);
    put16(b, bold ? 700 : 400);
    put16(b, 0); // no super- or subscript
    put8(b, underline ? 1 : 0);
    put8(b, 0);    // family
    put8(b, 0x86); // GB2312 character set
    put8(b, 0);
    putShortString(b, name);
    return b;
}

QByteArray xfBody(quint16 font, quint16 numberFormat, bool style, quint8 align, quint8 used,
                  quint32 borders, quint32 borderColours, quint16 fillColours)
{
    QByteArray b;
    put16(b, font);
    put16(b, numberFormat);
    // Locked; a style XF has no parent (0xFFF), a cell XF has the Normal style (0).
    put16(b, style ? 0xFFF5 : 0x0001);
    put8(b, align);
    put8(b, 0); // rotation
    put8(b, 0); // indent, shrink, reading order
    put8(b, used);
    put32(b, borders);
    put32(b, borderColours);
    put16(b, fillColours);
    return b;
}

} // namespace

Palette::Palette()
{
    for (size_t i = 0; i < m_colours.size(); ++i)
        m_colours[i] = DefaultPalette[i];
}

quint16 Palette::indexOf(const QColor &colour)
{
    const QRgb rgb = colour.rgb() & 0xFFFFFF;
    for (size_t i = 0; i < m_colours.size(); ++i) {
        if (m_colours[i] == rgb) {
            m_used[i] = true;
            return quint16(FirstColourIndex + i);
        }
    }
    // Replace an entry nobody uses yet, from the end; the first eight stay.
    while (m_nextFree >= 8 && m_used[size_t(m_nextFree)])
        --m_nextFree;
    if (m_nextFree >= 8) {
        const size_t i = size_t(m_nextFree--);
        m_colours[i] = rgb;
        m_used[i] = true;
        return quint16(FirstColourIndex + i);
    }
    size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < m_colours.size(); ++i) {
        const int dr = qRed(m_colours[i]) - qRed(rgb);
        const int dg = qGreen(m_colours[i]) - qGreen(rgb);
        const int db = qBlue(m_colours[i]) - qBlue(rgb);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return quint16(FirstColourIndex + best);
}

void Palette::write(RecordWriter &writer) const
{
    QByteArray b;
    put16(b, quint16(m_colours.size()));
    for (QRgb c : m_colours) {
        put8(b, quint8(qRed(c)));
        put8(b, quint8(qGreen(c)));
        put8(b, quint8(qBlue(c)));
        put8(b, 0);
    }
    writer.write(PALETTE, b);
}

Styles::Styles() = default;

quint16 Styles::fontOf(const CellFormat &f)
{
    const Font font{f.fontName,
                    quint16(std::clamp(qRound(f.fontPoints * 20), 20, 8180)),
                    f.bold,
                    f.italic,
                    f.underline,
                    f.strikeOut,
                    m_palette.indexOf(f.fontColor.isValid() ? f.fontColor : QColor(Qt::black))};
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return quint16(FirstOwnFont + i);
    }
    m_fonts.push_back(font);
    return quint16(FirstOwnFont + m_fonts.size() - 1);
}

quint16 Styles::numberFormatOf(const QString &format)
{
    if (format.isEmpty())
        return 0; // General
    for (size_t i = 0; i < m_numberFormats.size(); ++i) {
        if (m_numberFormats[i] == format)
            return quint16(FirstCustomNumberFormat + i);
    }
    m_numberFormats.push_back(format);
    return quint16(FirstCustomNumberFormat + m_numberFormats.size() - 1);
}

quint16 Styles::xfOf(const CellFormat &format)
{
    // Neighbouring cells mostly share their format.
    if (m_last < m_formats.size() && m_formats[m_last] == format)
        return quint16(FirstCellXf + m_last);
    for (size_t i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i] == format) {
            m_last = i;
            return quint16(FirstCellXf + i);
        }
    }
    const quint16 font = fontOf(format);
    const quint16 numberFormat = numberFormatOf(format.numberFormat);
    const quint8 align = quint8(hAlignCode(format.hAlign) | (format.wrap ? 0x08 : 0)
                                | (vAlignCode(format.vAlign) << 4));
    constexpr quint32 Thin = 1;
    const quint16 black = m_palette.indexOf(QColor(Qt::black));
    quint32 borders = 0;
    quint32 borderColours = 0;
    if (format.borderLeft)
        borders |= Thin | (quint32(black) << 16);
    if (format.borderRight)
        borders |= (Thin << 4) | (quint32(black) << 23);
    if (format.borderTop) {
        borders |= Thin << 8;
        borderColours |= black;
    }
    if (format.borderBottom) {
        borders |= Thin << 12;
        borderColours |= quint32(black) << 7;
    }
    quint16 fill = quint16(SystemForeground | (SystemBackground << 7));
    if (format.fill.isValid()) {
        borderColours |= quint32(1) << 26; // solid pattern
        fill = quint16(m_palette.indexOf(format.fill) | (SystemBackground << 7));
    }
    // Every attribute is the cell's own, none inherited from the style.
    m_xfBodies.push_back(xfBody(font, numberFormat, false, align, 0xFC, borders, borderColours, fill));
    m_formats.push_back(format);
    m_last = m_formats.size() - 1;
    return quint16(FirstCellXf + m_last);
}

void Styles::write(RecordWriter &writer) const
{
    // Fonts 0 to 3 are the defaults; the width of a column is counted in digits of font 0.
    const QByteArray defaultFont =
        fontBody(QStringLiteral("Arial"), 200, false, false, false, false, 0x7FFF);
    for (int i = 0; i < 4; ++i)
        writer.write(FONT, defaultFont);
    for (const Font &f : m_fonts)
        writer.write(FONT, fontBody(f.name, f.height, f.bold, f.italic, f.underline, f.strikeOut,
                                    f.colour));
    for (size_t i = 0; i < m_numberFormats.size(); ++i) {
        QByteArray b;
        put16(b, quint16(FirstCustomNumberFormat + i));
        putString(b, m_numberFormats[i]);
        writer.write(FORMAT, b);
    }
    const quint16 defaultFill = quint16(SystemForeground | (SystemBackground << 7));
    const quint8 bottom = 0x20;
    // Fifteen style XFs (the Normal style and the built-in ones), then the default cell XF.
    writer.write(XF, xfBody(0, 0, true, bottom, 0, 0, 0, defaultFill));
    const QByteArray otherStyle = xfBody(0, 0, true, bottom, 0xF4, 0, 0, defaultFill);
    for (int i = 1; i < 15; ++i)
        writer.write(XF, otherStyle);
    writer.write(XF, xfBody(0, 0, false, bottom, 0, 0, 0, defaultFill));
    for (const QByteArray &b : m_xfBodies)
        writer.write(XF, b);
    QByteArray normal;
    put16(normal, 0x8000); // built-in style on XF 0
    put8(normal, 0);       // Normal
    put8(normal, 0xFF);
    writer.write(STYLE, normal);
    m_palette.write(writer);
}

} // namespace qv::xls::biff
