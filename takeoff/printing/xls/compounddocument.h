#pragma once

#include <QByteArray>
#include <QString>

namespace qv::xls {

// Wraps a Workbook stream in a compound document (the OLE2 container of .xls files) and
// returns the file's bytes. False with *error set when the container cannot be made.
bool compoundDocument(const QByteArray &workbookStream, QByteArray *file, QString *error);

// Writes bytes to a temporary file beside `path` and renames it over `path`: the target is
// either left as it was or replaced whole. A target without write permission is left alone.
bool commitFile(const QString &path, const QByteArray &bytes, QString *error);
// The same with the content of the file `source`, copied piece by piece.
bool commitFileFrom(const QString &path, const QString &source, QString *error);

} // namespace qv::xls
