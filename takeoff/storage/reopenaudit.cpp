#include "reopenaudit.h"

#include "connection.h"
#include "numberformat.h"
#include "sheetmodel.h"

#include <array>
#include <charconv>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString BecameError = u"重新计算出错，本行成为错误行（工程量按0计）"_s;
const QString ErrorCleared = u"保存时为错误行，重新计算已得出数值"_s;
const QString QuantityChanged = u"重新计算的工程量与文件中保存的不同"_s;

// The quantity text of a cell as a number (texts written by the program are plain numbers).
bool readQuantity(const QString &text, double &value)
{
    // The program's own texts (digits, a point, a leading minus) are read without the locale
    // machinery, once per row of the sheet; anything else as any number text.
    char plain[32];
    const qsizetype n = text.size();
    bool simple = n > 0 && n < qsizetype(sizeof plain);
    for (qsizetype i = 0; simple && i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        simple = (c >= u'0' && c <= u'9') || c == u'.' || (c == u'-' && i == 0);
        plain[i] = char(c);
    }
    if (simple) {
        const auto [end, ec] = std::from_chars(plain, plain + n, value);
        if (ec == std::errc() && end == plain + n)
            return true;
    }
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

QString RecalculatedRow::stored() const
{
    return storedEmpty ? QString() : formatQuantity(storedValue, decimals);
}

QString RecalculatedRow::reasonText() const
{
    switch (reason) {
    case Reason::BecameError:
        return BecameError;
    case Reason::ErrorCleared:
        return ErrorCleared;
    case Reason::QuantityChanged:
        break;
    }
    return QuantityChanged;
}

QList<RecalculatedRow> findRecalculatedRows(db::Connection &connProj, const SheetModel &sheet,
                                            int decimals)
{
    StoredQuantities stored;
    // The same query as loading, so that the records come in the same order.
    db::Statement select(connProj, u"select * from data"_s);
    enum { Gcl, IsError, Type, FieldCount };
    const std::array<QString, FieldCount> names{u"gcl"_s, u"IsError"_s, u"type"_s};
    std::array<int, FieldCount> column;
    column.fill(-1);
    for (int c = 0; c < select.columnCount(); ++c) {
        for (int f = 0; f < FieldCount; ++f) {
            if (select.columnName(c).compare(names[size_t(f)], Qt::CaseInsensitive) == 0)
                column[size_t(f)] = c;
        }
    }
    for (int f = 0; f < FieldCount; ++f) {
        if (column[size_t(f)] < 0)
            throw db::Error(u"数据表 data 缺少字段 %1"_s.arg(names[size_t(f)]));
    }
    while (select.step() && sheet.isDataRow(int(stored.values.size()) + 1)) {
        const QVariant gcl = select.value(column[Gcl]);
        const bool empty = !gcl.isValid() || gcl.isNull();
        quint8 flags = empty ? StoredQuantities::Empty : 0;
        if (select.value(column[IsError]).toBool())
            flags |= StoredQuantities::Error;
        if (select.value(column[Type]).toLongLong() == 2)
            flags |= StoredQuantities::Summary;
        stored.append(empty ? 0.0 : gcl.toDouble(), flags);
    }
    return findRecalculatedRows(stored, sheet, decimals);
}

QList<RecalculatedRow> findRecalculatedRows(const StoredQuantities &stored,
                                            const SheetModel &sheet, int decimals)
{
    QList<RecalculatedRow> changed;
    const int records = int(std::min(stored.values.size(), stored.flags.size()));
    for (int row = 1; row <= records && sheet.isDataRow(row); ++row) {
        const quint8 flags = stored.flags[size_t(row - 1)];
        if ((flags & StoredQuantities::Summary) || sheet.isSummaryRow(row))
            continue;
        const bool storedError = flags & StoredQuantities::Error;
        const bool nowError = sheet.isErrorRow(row);
        const bool storedEmpty = flags & StoredQuantities::Empty;
        const double storedValue = stored.values[size_t(row - 1)];
        const QString &shown = sheet.cell(SheetCol::gcl, row);
        double value = 0;
        const bool shownNumber = !shown.isEmpty() && readQuantity(shown, value);
        // The common case: the same number (or none) on both sides, which formats alike.
        if (storedError == nowError
            && (storedEmpty ? shown.isEmpty() : shownNumber && value == storedValue))
            continue;
        const QString stored = storedEmpty ? QString() : formatQuantity(storedValue, decimals);
        // Both sides at the sheet's decimals: a row the open path did not recompute shows
        // the stored number in full, which is no change.
        const QString now = shown.isEmpty() ? QString()
                            : shownNumber   ? formatQuantity(value, decimals)
                                            : shown;
        RecalculatedRow::Reason reason;
        if (nowError && !storedError)
            reason = RecalculatedRow::Reason::BecameError;
        else if (storedError && !nowError)
            reason = RecalculatedRow::Reason::ErrorCleared;
        else if (now != stored)
            reason = RecalculatedRow::Reason::QuantityChanged;
        else
            continue;
        changed.append({row, reason, storedEmpty, qint16(decimals), storedValue,
                        sheet.cell(SheetCol::XMMC, row), shown});
    }
    return changed;
}

} // namespace qv
