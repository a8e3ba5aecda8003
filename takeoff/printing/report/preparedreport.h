#pragma once

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace qv::report {

// The pages of a prepared report as data: positioned text boxes in millimetres from the top
// left corner of the paper. Painters (preview, printer, PDF) and the spreadsheet export walk
// the same pages, so they show the same thing.

struct BoxFont
{
    QString family;
    int pixels = 12; // at 96 dots per inch
    bool bold = false;
};

struct ReportBox
{
    QString object; // name of the template object it comes from
    QRectF rect;    // mm
    QStringList lines; // the text as laid out, one entry per printed line
    QString text;      // the whole text of the cell (for a split cell: the whole text too)
    QVariant number;   // a number field's value (double), invalid for other boxes
    QString numberFormat; // the printf-style format the number is shown with
    BoxFont font;
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = Qt::AlignTop;
    bool frame = false;
    QColor fill;
    double lineHeight = 0; // mm
    double gapX = 0;       // mm, inner padding left and right
    double gapY = 0;       // mm, inner padding top and bottom
    int record = -1;       // the data record of a data cell, -1 elsewhere
};

struct ReportPage
{
    QSizeF size; // mm
    std::vector<ReportBox> boxes;
};

struct PreparedReport
{
    std::vector<ReportPage> pages;
    int pageCount() const { return int(pages.size()); }
};

} // namespace qv::report
