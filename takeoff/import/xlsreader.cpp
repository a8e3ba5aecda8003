// .xls (BIFF): the cell values through FreeXL; formulas come as their cached values.
//
// FreeXL trusts lengths read from the file in places (a damaged file has been seen to run its
// string conversion off a stack buffer), so the workbook is read in a child process and the
// table comes back through a pipe: a file that brings FreeXL down is a damaged file, not a
// crashed program with the user's unsaved sheet in it.
#include "table.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>

#include <freexl.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

Table readWithFreeXl(const QString &path, qint64 maxCells)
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
    CellBudget budget(maxCells);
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
                budget.take(qint64(c) + 1 - qint64(row.cells.size()));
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


const QString kDamaged = u"文件不是有效的xls工作簿（Excel 97-2003格式），或已损坏。"_s;
constexpr int ReadSeconds = 120;

void writeTable(QDataStream &out, const Table &table)
{
    out << quint32(table.sheets.size());
    for (const Sheet &sheet : table.sheets) {
        out << sheet.name << qint32(sheet.columnCount) << quint32(sheet.rows.size());
        for (const Row &row : sheet.rows) {
            out << qint32(row.number) << quint32(row.cells.size());
            for (const Cell &cell : row.cells)
                out << cell.text << cell.number.has_value() << cell.number.value_or(0);
        }
    }
}

Table readTable(QDataStream &in)
{
    Table table;
    quint32 sheets = 0;
    in >> sheets;
    for (quint32 s = 0; s < sheets && in.status() == QDataStream::Ok; ++s) {
        Sheet sheet;
        qint32 columns = 0;
        quint32 rows = 0;
        in >> sheet.name >> columns >> rows;
        sheet.columnCount = std::clamp(columns, 0, MaxColumns);
        for (quint32 r = 0; r < rows && r <= quint32(MaxRows) && in.status() == QDataStream::Ok; ++r) {
            Row row;
            qint32 number = 0;
            quint32 cells = 0;
            in >> number >> cells;
            row.number = number;
            for (quint32 c = 0; c < cells && c <= quint32(MaxColumns) && in.status() == QDataStream::Ok; ++c) {
                Cell cell;
                bool hasNumber = false;
                double number = 0;
                in >> cell.text >> hasNumber >> number;
                if (hasNumber)
                    cell.number = number;
                row.cells.push_back(std::move(cell));
            }
            sheet.rows.push_back(std::move(row));
        }
        table.sheets.push_back(std::move(sheet));
    }
    if (in.status() != QDataStream::Ok)
        throw ReadError(kDamaged);
    return table;
}

} // namespace

Table readXls(const QString &path, const ReadOptions &options)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw ReadError(u"无法读取xls工作簿（系统资源不足）。"_s);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw ReadError(u"无法读取xls工作簿（系统资源不足）。"_s);
    }
    if (child == 0) {
        close(pipeEnds[0]);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            try {
                const Table table = readWithFreeXl(path, options.maxCells);
                out << quint8(0);
                writeTable(out, table);
            } catch (const ReadError &error) {
                out << quint8(1) << error.reason();
            } catch (...) {
                out << quint8(1) << kDamaged;
            }
        }
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = write(pipeEnds[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0 && errno != EINTR)
                break;
            done += std::max<ssize_t>(n, 0);
        }
        close(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    QByteArray bytes;
    bool timedOut = false;
    const QDeadlineTimer deadline(ReadSeconds * 1000);
    char buffer[65536];
    for (;;) {
        pollfd fd{pipeEnds[0], POLLIN, 0};
        const int ready = poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (deadline.hasExpired()) {
                timedOut = true;
                break;
            }
            continue;
        }
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    close(pipeEnds[0]);
    if (timedOut)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        throw ReadError(u"读取xls工作簿超过%1秒没有结束，文件可能已损坏。"_s.arg(ReadSeconds));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.isEmpty())
        throw ReadError(kDamaged);
    QDataStream in(bytes);
    quint8 failed = 1;
    in >> failed;
    if (failed) {
        QString reason;
        in >> reason;
        throw ReadError(reason.isEmpty() ? kDamaged : reason);
    }
    return readTable(in);
}

} // namespace qv::table
