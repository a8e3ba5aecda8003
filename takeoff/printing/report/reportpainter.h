#pragma once

#include "preparedreport.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace qv::report {

// Draws one prepared page. The painter's coordinates must be pixels at 96 dots per inch
// from the paper's top left corner (scale the painter to the device before).
void paintPage(QPainter &painter, const ReportPage &page);

// Prints pages first..last (1-based, inclusive; 0 for both means all) on a paged device
// whose page size is already set, one report page per device page, full page.
// False when the device cannot be painted on.
bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, int first = 0,
                 int last = 0);

// Writes the report as a PDF (A4 or the report's paper, vector text, fonts embedded) through a
// temporary file that replaces `path` only when complete. False: *error says why, and an
// existing file is unchanged.
bool writePdf(const PreparedReport &report, const QString &path, QString *error);

} // namespace qv::report
