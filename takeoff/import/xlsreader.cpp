// .xls (BIFF): the cell values through FreeXL; formulas come as their cached values.
#include "table.h"

#include <QFile>

#include <freexl.h>

using namespace Qt::StringLiterals;

namespace qv::table {

namespace {

// Closes the handle however reading ends (FreeXL wants a close also after a failed open).
class Workbook
{
public:
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

} // namespace

Table readXls(const QString &path)
{
    Workbook book;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &book.handle);
    if (opened == FREEXL_BIFF_OBFUSCATED)
        throw ReadError(u"工作簿已加密（受密码保护），请先在表格程序中取消密码再导入。"_s);
    if (opened != FREEXL_OK || !book.handle)
        throw ReadError(u"文件不是有效的xls工作簿（Excel 97-2003格式）。"_s);
    unsigned int password = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED)
        throw ReadError(u"工作簿已加密（受密码保护），请先在表格程序中取消密码再导入。"_s);
    unsigned int count = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        throw ReadError(u"工作簿中没有工作表。"_s);

    Table table;
    for (unsigned int s = 0; s < count && s < 0xffff; ++s) {
        Sheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.handle, static_cast<unsigned short>(s), &name) == FREEXL_OK && name)
            sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(book.handle, static_cast<unsigned short>(s)) != FREEXL_OK
            || freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK)
            throw ReadError(u"工作表“%1”已损坏。"_s.arg(sheet.name));
        if (rows > unsigned(MaxRows))
            throw ReadError(u"工作表“%1”超过%2行，无法导入。"_s.arg(sheet.name).arg(MaxRows));
        const int usedColumns = std::min<int>(columns, MaxColumns);
        for (unsigned int r = 0; r < rows; ++r) {
            Row row;
            row.number = int(r) + 1;
            for (int c = 0; c < usedColumns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(book.handle, r, static_cast<unsigned short>(c), &value) != FREEXL_OK)
                    continue;
                Cell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.number = value.value.int_value;
                    cell.text = QString::number(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.number = value.value.double_value;
                    cell.text = numberText(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (value.value.text_value)
                        cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                default:
                    break;
                }
                if (cell.text.size() > MaxCellCharacters)
                    throw ReadError(u"单元格%1%2的内容超过%3个字符，无法导入。"_s.arg(columnName(c)).arg(row.number).arg(MaxCellCharacters));
                if (cell.isEmpty())
                    continue;
                row.cells.resize(size_t(c) + 1);
                row.cells[size_t(c)] = std::move(cell);
            }
            if (!row.cells.empty()) {
                sheet.columnCount = std::max(sheet.columnCount, int(row.cells.size()));
                sheet.rows.push_back(std::move(row));
            }
        }
        table.sheets.push_back(std::move(sheet));
    }
    return table;
}

} // namespace qv::table
