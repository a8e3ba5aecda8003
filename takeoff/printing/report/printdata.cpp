#include "printdata.h"

#include "connection.h"
#include "settingsrecord.h"
#include "sheetmodel.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace qv {

int fillPrintData(const SheetModel &sheet, db::Connection &connProj, const QString &selection)
{
    const bool all = selection == PrintAll;
    const bool summaries = selection == PrintSummaries;
    db::Transaction transaction(connProj);
    db::DataSet table(connProj);
    table.openTable(u"PrintData"_s);
    table.removeAll();
    int n = 1;
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        const QString &position = sheet.cell(SheetCol::Position, row);
        const QString &xmmc = sheet.cell(SheetCol::XMMC, row);
        const QString &jsbds = sheet.cell(SheetCol::JSBDS, row);
        if (position.isEmpty() && xmmc.isEmpty() && jsbds.isEmpty())
            continue;
        const bool summary = sheet.isSummaryRow(row);
        const bool printed = all || (summaries && summary) || (xmmc == selection && !summary);
        if (!printed)
            continue;
        table.append();
        table.setValue(u"Index"_s, QString::number(n));
        table.setValue(u"Position"_s, position);
        table.setValue(u"XMMC"_s, xmmc);
        table.setValue(u"JSBDS"_s, jsbds);
        table.setValue(u"dw"_s, sheet.cell(SheetCol::dw, row));
        table.setValue(u"YinYong"_s, sheet.cell(SheetCol::YinYong, row));
        const QString &quantity = sheet.cell(SheetCol::gcl, row);
        bool ok = false;
        const double value = quantity.trimmed().toDouble(&ok);
        if (!quantity.isEmpty() && !ok)
            throw db::Error(u"工程量“%1”不是数字"_s.arg(quantity));
        table.setValue(u"gcl"_s, ok ? QVariant(value) : QVariant());
        table.post();
        ++n;
    }
    table.close();
    transaction.commit();
    return n - 1;
}

QStringList printItemNames(const SheetModel &sheet)
{
    QStringList names;
    QSet<QString> seen;
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        if (sheet.isSummaryRow(row))
            continue;
        const QString &name = sheet.cell(SheetCol::XMMC, row);
        if (name.isEmpty())
            continue;
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names << name;
    }
    return names;
}

report::DataSet readPrintData(db::Connection &connProj)
{
    db::DataSet table(connProj);
    table.openTable(u"PrintData"_s);
    report::DataSet data;
    data.fields = table.fieldNames();
    data.records.reserve(table.recordCount());
    const int fields = int(data.fields.size());
    for (table.first(); !table.eof(); table.next()) {
        QVariantList record;
        record.reserve(fields);
        for (int f = 0; f < fields; ++f)
            record << table.value(f);
        data.records << record;
    }
    table.close();
    return data;
}

void storePrintSelection(db::Connection &connSys, const QString &selection)
{
    connSys.open();
    db::DataSet table(connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    table.edit();
    table.setValue(u"PrintContent"_s, printSelectionToStored(selection));
    table.post();
    table.close();
}

} // namespace qv
