#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::bill {

// Reads a code list from a workbook (.xlsx, .xls) or a text file (.csv, .txt in UTF-8, UTF-16
// or GBK) through the table import's readers: the cells of the first sheet, row by row, as
// their shown texts. False with a sentence naming the file when it cannot be read.
bool readCodeListFile(const QString &path, QList<QStringList> *rows, QString *error);

} // namespace qv::bill
