#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qv::table {

// One cell of a workbook or text file. `text` is what the cell shows (for a formula: its
// cached result); `formula` the formula's text without the leading "=" (empty when the cell
// holds none); `number` the cell's numeric value when it has one (a number cell, or a formula
// whose cached result is a number).
struct Cell
{
    QString text;
    QString formula;
    std::optional<double> number;

    bool isEmpty() const { return text.isEmpty() && formula.isEmpty(); }
};

struct Row
{
    int number = 0;          // 1-based row number in the file (rows may be missing in between)
    bool hidden = false;     // a hidden row of a workbook (still imported)
    std::vector<Cell> cells; // column 0 is A; trailing empty cells may be left out

    const Cell &cell(int column) const;
};

// A block of cells shown as one; its value belongs to the top-left cell.
struct MergedRange
{
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0; // 1-based rows, 0-based columns
};

struct Sheet
{
    QString name;
    std::vector<Row> rows; // only rows that hold a cell or are hidden, in file order
    std::vector<MergedRange> merged;
    int columnCount = 0;
};

// The text encodings a text file is read with.
enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Gbk };
QString encodingName(Encoding encoding); // "UTF-8", "UTF-8 (BOM)", "UTF-16 LE", "UTF-16 BE", "GBK"

// A workbook or text file read into sheets. Text files give one sheet named after the file.
struct Table
{
    std::vector<Sheet> sheets;
    bool isText = false;
    Encoding encoding = Encoding::Utf8; // text files: the encoding read with
    QChar separator = u',';             // text files: the field separator
};

// Why a file could not be read, as a sentence naming no file (the caller names it).
class ReadError : public std::runtime_error
{
public:
    explicit ReadError(const QString &reason);
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

// Limits that keep a damaged or hostile file from taking the machine.
inline constexpr int MaxRows = 300000;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxCellCharacters = 32767; // what the spreadsheets themselves allow
inline constexpr qint64 MaxPartBytes = qint64(1) << 30; // one unpacked part of an .xlsx
// Cells a table may hold, the empty ones before a row's last cell included: a few bytes of a
// packed or separated file can ask for a row of 256 cells, and a cell takes 64 bytes.
inline constexpr qint64 MaxCellSlots = 10'000'000;

// Counts the cells a reader sets aside; throws ReadError once a table would pass MaxCellSlots.
class CellBudget
{
public:
    explicit CellBudget(qint64 limit = MaxCellSlots) : m_limit(limit) {}
    void take(qint64 cells);

private:
    qint64 m_limit;
    qint64 m_used = 0;
};

struct ReadOptions
{
    std::optional<Encoding> encoding; // text files: read with this instead of the detected one
    std::optional<QChar> separator;   // text files: split at this instead of the detected one
    qint64 maxCells = MaxCellSlots;   // see CellBudget
};

// Reads a file by its kind (.xlsx, .xls, .csv, .txt; the content decides where the extension
// lies). Throws ReadError.
Table readFile(const QString &path, const ReadOptions &options = {});

// The readers one by one, over the file's bytes (.xls needs a path: FreeXL reads files).
Table readXlsx(const QByteArray &bytes, const ReadOptions &options = {});
Table readXls(const QString &path, const ReadOptions &options = {});
Table readText(const QByteArray &bytes, const QString &sheetName, const ReadOptions &options = {});

// Detection for text files.
Encoding detectEncoding(const QByteArray &bytes);
QChar detectSeparator(const QString &text);

// "A", "B", … "Z", "AA" for column 0, 1, …; and back (-1 when not a column name).
QString columnName(int column);
int columnNumber(QStringView name);

// A number as an expression writes it: at most fifteen significant digits, no exponent.
QString numberText(double value);

} // namespace qv::table
