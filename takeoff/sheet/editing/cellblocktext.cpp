#include "cellblocktext.h"

using namespace Qt::StringLiterals;

namespace qv::cellblocktext {

namespace {

bool needsQuotes(const QString &cell)
{
    for (QChar c : cell) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
            return true;
    }
    return false;
}

bool endsCell(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

QString encode(const QList<QStringList> &rows)
{
    QString text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += u"\r\n"_s;
        const QStringList &cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += u'\t';
            const QString &cell = cells.at(c);
            if (needsQuotes(cell)) {
                QString quoted = cell;
                quoted.replace(u"\""_s, u"\"\""_s);
                text += QChar(u'"');
                text += quoted;
                text += QChar(u'"');
            } else {
                text += cell;
            }
        }
    }
    return text;
}

QList<QStringList> decode(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // One cell from position i.
        QString cell;
        bool quoted = false;
        if (text.at(i) == u'"') {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == u'"') {
                    if (j + 1 < n && text.at(j + 1) == u'"') {
                        cell += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                cell += text.at(j++);
            }
            if (closed && (j == n || endsCell(text.at(j)))) {
                quoted = true;
                i = j;
            } else {
                cell.clear();
            }
        }
        if (!quoted) {
            const qsizetype start = i;
            while (i < n && !endsCell(text.at(i)))
                ++i;
            cell = text.mid(start, i - start);
        }
        row.append(cell);
        // What follows the cell: the next cell, the end of the row or the end of the text.
        if (i == n)
            break;
        const QChar separator = text.at(i++);
        if (separator == u'\t') {
            if (i == n)
                row.append(QString()); // a tab at the very end leaves an empty last cell
            continue;
        }
        if (separator == u'\r' && i < n && text.at(i) == u'\n')
            ++i;
        rows.append(row);
        row.clear();
    }
    if (!row.isEmpty())
        rows.append(row);
    return rows;
}

} // namespace qv::cellblocktext
