#pragma once

#include <QByteArray>
#include <QList>
#include <QRawFont>

namespace qv::report {

// A TrueType font program holding only the glyphs a document draws, built from the glyph
// outlines of any scalable font (TrueType or CFF): glyph i of the result is glyphs[i] of
// `font`, so glyphs[0] should be 0 (the font's missing-glyph box). Curves become TrueType's
// quadratic ones within a small fraction of a font unit; there are no hinting instructions.
//
// The tables are those ISO 32000-1 section 9.9 asks of a font program embedded for a
// CIDFontType2 font (head, hhea, maxp, hmtx, loca, glyf; cvt, fpgm and prep only when hinted,
// cmap not used), laid out as Microsoft's "The OpenType Font File" describes them (its
// tables head, hhea, maxp, hmtx, loca, glyf, post).
struct TrueTypeSubset
{
    QByteArray program;
    double unitsPerEm = 1000;
    QList<int> advances; // per glyph of the result, font units
    // Font-wide figures in font units, y up.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int ascent = 0, descent = 0, capHeight = 0;
};

TrueTypeSubset buildTrueTypeSubset(const QRawFont &font, const QList<quint32> &glyphs);

} // namespace qv::report
