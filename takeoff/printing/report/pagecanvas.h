#pragma once

#include "preparedreport.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace qv::report {

// What a report page is drawn on: the screen or a printer through QPainter, or the report's
// own PDF writer. paintPage walks a page's boxes once for all of them, so every output draws
// the same thing. Coordinates are pixels at 96 dots per inch from the paper's top left corner.
class PageCanvas
{
public:
    virtual ~PageCanvas() = default;
    virtual void fillRect(const QRectF &rect, const QColor &color) = 0;
    // A black frame one pixel wide, mitred, centred on the rectangle's edges.
    virtual void frameRect(const QRectF &rect) = 0;
    // The font of the lines drawn next.
    virtual void setFont(const BoxFont &font) = 0;
    // One printed line in black, placed in `rect` as QPainter::drawText places a single line:
    // aligned by `hAlign`, centred vertically, never clipped.
    virtual void drawTextLine(const QRectF &rect, Qt::Alignment hAlign, const QString &text) = 0;
};

// Draws one prepared page on a canvas.
void paintPage(PageCanvas &canvas, const ReportPage &page);

} // namespace qv::report
