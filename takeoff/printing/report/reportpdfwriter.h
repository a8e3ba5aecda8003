#pragma once

#include "preparedreport.h"

#include <QString>

class QIODevice;

namespace qv::report {

// The report's own PDF writer: every page on the report's paper, its boxes as filled and
// stroked rectangles, every printed line as one text-showing operation, the fonts embedded
// once each as TrueType subsets of the glyphs drawn, and a text layer that names each glyph
// after the character it was drawn for. Pages are laid out, written and dropped one at a
// time. False when `out` could not be written (what was written is then incomplete).
bool writeReportPdf(QIODevice &out, const ReportPages &report, const QString &title,
                    const QString &creator);

} // namespace qv::report
