#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

class QIODevice;

namespace qv::report {

// Qt names each glyph of an embedded font (the PDF's ToUnicode map) by the lowest code point
// the font maps to it. CJK fonts share one glyph between an ideograph and its radical form
// (门 and ⻔, 工 and ⼯), so copying, searching or reading such a PDF aloud gives radicals.
// These functions rename every glyph after the character it was drawn for: `drawnText` holds
// every character painted, `fonts` the fonts they were painted with.

// The PDF with its ToUnicode maps corrected and its embedded fonts named as the subsets they
// are (a tag before the name); the input unchanged when it cannot be read as the simple PDF
// QPdfWriter writes (one cross-reference table, no object streams).
QByteArray correctPdfTextLayer(const QByteArray &pdf, const QList<QFont> &fonts,
                               const QString &drawnText);

// The same, written to `out` as it is made (no second copy of a long file in memory).
// False when `out` could not be written.
bool writeCorrectedPdf(const QByteArray &pdf, const QList<QFont> &fonts,
                       const QString &drawnText, QIODevice &out);

// The same for a PDF file, rewritten in place through a temporary file. False: *error says
// why, and the file is unchanged.
bool correctPdfFileTextLayer(const QString &path, const QList<QFont> &fonts,
                             const QString &drawnText, QString *error);

} // namespace qv::report
