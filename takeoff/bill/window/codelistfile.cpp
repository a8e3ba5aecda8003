#include "codelistfile.h"

#include "table.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qv::bill {

bool readCodeListFile(const QString &path, QList<QStringList> *rows, QString *error)
{
    rows->clear();
    try {
        const table::Table book = table::readFile(path);
        if (book.sheets.empty())
            return true;
        const table::Sheet &sheet = book.sheets.front();
        rows->reserve(qsizetype(sheet.rows.size()));
        for (const table::Row &row : sheet.rows) {
            QStringList cells;
            cells.reserve(qsizetype(row.cells.size()));
            for (const table::Cell &cell : row.cells)
                cells << cell.text;
            rows->append(cells);
        }
        return true;
    } catch (const table::ReadError &e) {
        *error = u"无法读取编码表 %1：%2"_s.arg(QFileInfo(path).fileName(), e.reason());
        return false;
    }
}

} // namespace qv::bill
