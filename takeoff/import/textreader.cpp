// Text files (.csv, .txt): the encoding and separator detected, fields split the way
// spreadsheets write them (quotes around fields that hold a separator, a quote or a line
// break; a quote inside doubled).
#include "table.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::table {

namespace {

bool hasPrefix(const QByteArray &bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char c : prefix) {
        if (static_cast<unsigned char>(bytes.at(i++)) != c)
            return false;
    }
    return true;
}

QString decode(const QByteArray &bytes, Encoding encoding, bool *failed)
{
    QByteArrayView data(bytes);
    QStringDecoder decoder;
    switch (encoding) {
    case Encoding::Utf8Bom:
        if (hasPrefix(bytes, {0xEF, 0xBB, 0xBF}))
            data = data.sliced(3);
        [[fallthrough]];
    case Encoding::Utf8:
        decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        break;
    case Encoding::Utf16Le:
        decoder = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        if (hasPrefix(bytes, {0xFF, 0xFE}))
            data = data.sliced(2);
        break;
    case Encoding::Utf16Be:
        decoder = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        if (hasPrefix(bytes, {0xFE, 0xFF}))
            data = data.sliced(2);
        break;
    case Encoding::Gbk:
        decoder = QStringDecoder("GB18030", QStringDecoder::Flag::Stateless);
        break;
    }
    if (!decoder.isValid()) {
        *failed = true;
        return {};
    }
    QString text = decoder.decode(data);
    // A NUL is no character of a text file: the bytes are of another kind or encoding.
    *failed = decoder.hasError() || text.contains(QChar(0));
    return text;
}

// Reads a plain decimal number as the whole field ("12", "-3.5", "1.2e3"); false otherwise.
bool readNumber(const QString &field, double &value)
{
    // Most fields are words: no copy is made of a field that cannot start a number.
    if (field.isEmpty())
        return false;
    const QChar first = field.front();
    if (!first.isDigit() && first != u'-' && first != u'+' && first != u'.' && first != u' ')
        return false;
    const QString trimmed = field.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 40)
        return false;
    const QByteArray ascii = trimmed.toLatin1();
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    if (*begin == '+')
        ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && stop == end && std::isfinite(value);
}

} // namespace

Encoding detectEncoding(const QByteArray &bytes)
{
    if (hasPrefix(bytes, {0xEF, 0xBB, 0xBF}))
        return Encoding::Utf8Bom;
    if (hasPrefix(bytes, {0xFF, 0xFE}))
        return Encoding::Utf16Le;
    if (hasPrefix(bytes, {0xFE, 0xFF}))
        return Encoding::Utf16Be;
    bool failed = false;
    decode(bytes, Encoding::Utf8, &failed);
    return failed ? Encoding::Gbk : Encoding::Utf8;
}

QChar detectSeparator(const QString &text)
{
    // Counts per line outside quotes over the first lines; the separator that splits the
    // most lines into the same number of fields as the first line wins.
    static constexpr char16_t candidates[] = {u'\t', u',', u';'};
    int best = 0;
    QChar chosen = u',';
    for (char16_t sep : candidates) {
        int lines = 0, score = 0, first = -1, count = 0;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size() && lines < 50; ++i) {
            const QChar c = text.at(i);
            if (c == u'"') {
                quoted = !quoted;
            } else if (!quoted && c == sep) {
                ++count;
            } else if (!quoted && (c == u'\n' || i + 1 == text.size())) {
                if (first < 0)
                    first = count;
                if (count > 0 && count == first)
                    ++score;
                count = 0;
                ++lines;
            }
        }
        if (score > best) {
            best = score;
            chosen = sep;
        }
    }
    return chosen;
}

Table readText(const QByteArray &bytes, const QString &sheetName, const ReadOptions &options)
{
    Table table;
    table.isText = true;
    table.encoding = options.encoding.value_or(detectEncoding(bytes));
    bool failed = false;
    const QString text = decode(bytes, table.encoding, &failed);
    if (failed) {
        throw ReadError(options.encoding
                            ? u"文件不能按%1编码读取。"_s.arg(encodingName(table.encoding))
                            : u"无法识别文件的文字编码（不是UTF-8、UTF-16或GBK）。"_s);
    }
    table.separator = options.separator.value_or(detectSeparator(text));
    const QChar sep = table.separator;

    Sheet sheet;
    sheet.name = sheetName;
    CellBudget budget(options.maxCells);
    Row row;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the field began with a quote
    auto endField = [&] {
        if (field.size() > MaxCellCharacters)
            throw ReadError(u"第%1行第%2列的内容超过%3个字符，无法导入。"_s.arg(sheet.rows.size() + 1)
                                .arg(row.cells.size() + 1).arg(MaxCellCharacters));
        if (row.cells.size() >= size_t(MaxColumns))
            throw ReadError(u"第%1行超过%2列，无法导入。"_s.arg(sheet.rows.size() + 1).arg(MaxColumns));
        Cell cell;
        double value = 0;
        if (!wasQuoted && readNumber(field, value))
            cell.number = value;
        cell.text = field;
        row.cells.push_back(std::move(cell));
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        while (!row.cells.empty() && row.cells.back().isEmpty())
            row.cells.pop_back();
        budget.take(qint64(row.cells.size()));
        row.number = int(sheet.rows.size()) + 1;
        if (sheet.rows.size() >= size_t(MaxRows))
            throw ReadError(u"文件超过%1行，无法导入。"_s.arg(MaxRows));
        sheet.columnCount = std::max(sheet.columnCount, int(row.cells.size()));
        sheet.rows.push_back(std::move(row));
        row = Row();
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
        }
        if (field.size() > MaxCellCharacters)
            endField(); // throws with the place
    }
    if (!field.isEmpty() || !row.cells.empty() || wasQuoted)
        endRow();
    // Blank lines count as rows (their numbers stay those of the file) but hold nothing.
    table.sheets.push_back(std::move(sheet));
    return table;
}

} // namespace qv::table
