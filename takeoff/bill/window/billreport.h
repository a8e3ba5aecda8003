#pragma once

#include "billbuilder.h"
#include "preparedreport.h"
#include "xlsworkbook.h"

#include <QDate>
#include <QString>

namespace qv::bill {

// What the bill's page header and footer say besides the bill itself.
struct BillHeading
{
    QString projectName;
    QDate date;
};

// The bill laid out as the 分部分项工程量清单 form on A4 landscape: the title, the project name
// and the edition of the codes on every page, the column heads repeated, items grouped by
// chapter with 序号 running through, a 合计 line of the 合价, and 「第N/M页」 with the date.
// Painted and written to PDF by the report engine's painters.
report::PreparedReport billReport(const Bill &bill, const BillHeading &heading);

// The bill as one worksheet, quantities, rates and amounts as numbers with their decimals.
xls::Workbook billWorkbook(const Bill &bill, const BillHeading &heading);

// "2026年12月14日"
QString chineseDate(const QDate &date);

} // namespace qv::bill
