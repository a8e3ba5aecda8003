#include "xlsworkbook.h"

namespace qv::xls {

// Placeholders until the writers land.
bool writeXls(const Workbook &, const QString &, QString *error, const ProgressFn &)
{
    if (error)
        *error = QString::fromUtf16(u"Excel 导出尚未提供");
    return false;
}

bool writeXlsx(const Workbook &, const QString &, QString *error, const ProgressFn &)
{
    if (error)
        *error = QString::fromUtf16(u"Excel 导出尚未提供");
    return false;
}

} // namespace qv::xls
