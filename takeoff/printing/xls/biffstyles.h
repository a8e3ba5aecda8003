#pragma once

#include "xlsworkbook.h"

#include <QColor>
#include <QString>

#include <array>
#include <vector>

namespace qv::xls::biff {

class RecordWriter;

// The workbook's colour palette: the 56 colours cells and fonts refer to by index (8..63).
// Starts from the usual palette; colours it lacks replace entries from the end, and when
// more colours are used than it can hold, the nearest entry stands in.
class Palette
{
public:
    Palette();
    // The index of a colour, adding it when there is room.
    quint16 indexOf(const QColor &colour);
    void write(RecordWriter &writer) const;

private:
    std::array<QRgb, 56> m_colours;
    std::array<bool, 56> m_used{};
    int m_nextFree = 55;
};

// Fonts, number formats and cell formats (XF records). A cell refers to its XF by index;
// equal cell formats share one XF.
class Styles
{
public:
    Styles();
    // The XF index of a cell format (the first call for a format adds its XF and font).
    quint16 xfOf(const CellFormat &format);
    // Writes FONT, FORMAT, XF, STYLE and PALETTE records, in the order the globals need.
    void write(RecordWriter &writer) const;

private:
    struct Font
    {
        QString name;
        quint16 height; // twips
        bool bold, italic, underline, strikeOut;
        quint16 colour;
        bool operator==(const Font &) const = default;
    };
    quint16 fontOf(const CellFormat &format);
    quint16 numberFormatOf(const QString &format);

    Palette m_palette;
    std::vector<Font> m_fonts;          // after the four fixed fonts
    std::vector<QString> m_numberFormats; // from index 164 on
    std::vector<CellFormat> m_formats;  // XF 16 on
    std::vector<QByteArray> m_xfBodies;
    size_t m_last = 0;
};

} // namespace qv::xls::biff
