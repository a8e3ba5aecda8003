#pragma once

#include "preparedreport.h"
#include "xlsworkbook.h"

namespace qv::report {

// The prepared pages as one worksheet: the distinct left and right edges of all boxes make
// the columns, the distinct top and bottom edges of each page make its rows, pages follow
// each other with a page break before each, a box spanning several columns or rows is a
// merged range. Numbers stay numbers (with the box's number format), fills and frames are
// kept, and column widths follow the report's positions.
xls::Workbook toWorkbook(const ReportPages &report);

// A printf-style number format ("%2.3f") as a spreadsheet number format ("0.000"); empty
// when there is no equivalent.
QString spreadsheetNumberFormat(const QString &printfFormat);

} // namespace qv::report
