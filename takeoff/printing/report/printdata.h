#pragma once

#include "reportengine.h"

#include <QString>
#include <QStringList>

namespace qv::db {
class Connection;
}

namespace qv {

class SheetModel;

// The print selection: "##" every row, "$$" summary rows only, any other text the
// non-summary rows of that item name.
inline constexpr char16_t PrintAll[] = u"##";
inline constexpr char16_t PrintSummaries[] = u"$$";

// Refills the table PrintData of the project from the sheet for the print selection: the
// records are deleted one by one, then every printed row is appended with its running number
// in Index. Rows whose 计算部位, 项目名称 and 计算表达式 are all empty are skipped. gcl takes
// the number of the quantity text; an empty text leaves it empty. All in one transaction:
// a database error (db::Error) leaves the table as it was.
// Returns the number of rows written.
int fillPrintData(const SheetModel &sheet, db::Connection &connProj, const QString &selection);

// The item names of the non-summary rows, in order of first appearance, each once (letter
// case ignored), empty names left out: the choices of the print content dialog.
QStringList printItemNames(const SheetModel &sheet);

// The records of PrintData as the report's data set, in table order.
report::DataSet readPrintData(db::Connection &connProj);

// Stores a print selection in PrintContent of the first SysSets record ("##" as "1",
// "$$" as "0"), connecting `connSys` first when needed. Errors travel up as db::Error.
void storePrintSelection(db::Connection &connSys, const QString &selection);

} // namespace qv
