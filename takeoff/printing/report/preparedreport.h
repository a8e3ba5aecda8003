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

// The pages a painter or an export walks: held all at once (PreparedReport) or laid out when
// they are asked for (LaidOutReport), so that a long report need not be held whole.
class ReportPages
{
public:
    virtual ~ReportPages() = default;
    virtual int pageCount() const = 0;
    // Page `index` (0-based, below pageCount()). The reference stays valid until the next
    // call on the same object.
    virtual const ReportPage &page(int index) const = 0;
    // The paper of the pages; A4 portrait when there is none.
    virtual QSizeF paperSize() const = 0;
};

struct PreparedReport : ReportPages
{
    std::vector<ReportPage> pages;
    int pageCount() const override { return int(pages.size()); }
    const ReportPage &page(int index) const override { return pages[size_t(index)]; }
    QSizeF paperSize() const override
    {
        return pages.empty() ? QSizeF(210, 297) : pages.front().size;
    }
};

} // namespace qv::report
