#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::cellblocktext {

// A block of cells as text on the system clipboard, the way spreadsheets exchange it: cells
// separated by tabs, rows by line breaks, and a cell that holds a tab, a line break or a
// double quote written in double quotes with its quotes doubled. Summary cells and
// multi-line expressions thus keep their place when a block goes to another program and back.

// Rows of cells to text: rows joined by CR LF, no line break after the last.
QString encode(const QList<QStringList> &rows);

// Text to rows of cells. Quoted cells are read back; a quote that does not open a well-formed
// quoted cell (no closing quote, or text after it) is taken as it stands. One line break at
// the end closes the last row and adds none; CR LF, LF and CR all end a row. No rows for an
// empty text.
QList<QStringList> decode(const QString &text);

} // namespace qv::cellblocktext
