#pragma once

#include "preparedreport.h"
#include "projectcomparison.h"
#include "xlsworkbook.h"

#include <QPageLayout>

#include <optional>

namespace qv {

// What the printed comparison names: the two projects and the captions of their columns
// (送审 for the other or older file and 审定 for the open project, unless swapped).
struct ComparisonTitles
{
    QString oldCaption = QString::fromUtf16(u"送审");
    QString newCaption = QString::fromUtf16(u"审定");
    const ComparedProject *oldSide = nullptr;
    const ComparedProject *newSide = nullptr;
};

inline constexpr char16_t AuditTableTitle[] = u"工程量审核对比表";

// One row of the audit table: an item with its totals and the increase (审增) or decrease
// (审减) each in its own column, or, after the items, the grand total of one unit.
struct AuditRow
{
    QString number; // 序号; empty on a unit total
    QString item;   // 项目名称; "合计" on a unit total
    QString unit;
    std::optional<double> oldTotal, newTotal, increase, decrease;
};
std::vector<AuditRow> auditRows(const Comparison &comparison);

// The audit table laid out by the report engine: a header on every page with the title, both
// projects with their dates and 「第N/M页」, the column titles, then a row per item and per unit.
report::PreparedReport auditReport(const Comparison &comparison, const ComparisonTitles &titles,
                                   const std::optional<QPageLayout> &layout = {});

// The audit table and the list of changed rows as a workbook, quantities as numbers.
xls::Workbook comparisonWorkbook(const Comparison &comparison, const ComparisonTitles &titles);

} // namespace qv
