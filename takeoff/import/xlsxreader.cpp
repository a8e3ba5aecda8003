// .xlsx: the zip container through libgsf, the parts through QXmlStreamReader. Read are the
// workbook's sheet list, the shared strings, and per worksheet the cells (shared and inline
// strings, numbers, booleans, errors, formula texts with their cached results), hidden rows
// and merged ranges.
#include "table.h"

#include <QHash>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace qv::table {

namespace {

struct GObjectUnref
{
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

const QString kNotWorkbook = u"文件不是有效的xlsx工作簿（无法作为压缩包打开）。"_s;

class Package
{
public:
    explicit Package(const QByteArray &bytes) : m_bytes(bytes)
    {
        static const bool initialised = [] {
            gsf_init();
            return true;
        }();
        Q_UNUSED(initialised);
        m_input.reset(gsf_input_memory_new(reinterpret_cast<const guint8 *>(m_bytes.constData()),
                                           m_bytes.size(), FALSE));
        GError *error = nullptr;
        if (m_input)
            m_zip.reset(gsf_infile_zip_new(m_input.get(), &error));
        if (error)
            g_error_free(error);
        if (!m_zip)
            throw ReadError(kNotWorkbook);
    }

    // The unpacked part at `path` ("xl/workbook.xml"); nullopt when the package has none.
    std::optional<QByteArray> part(const QString &path) const
    {
        const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
        if (names.isEmpty())
            return std::nullopt;
        std::vector<QByteArray> utf8;
        std::vector<const char *> list;
        for (const QString &name : names)
            utf8.push_back(name.toUtf8());
        for (const QByteArray &name : utf8)
            list.push_back(name.constData());
        list.push_back(nullptr);
        GPtr<GsfInput> child(gsf_infile_child_by_aname(m_zip.get(), list.data()));
        if (!child)
            return std::nullopt;
        // The size is what the zip's directory claims. Deflate packs at most 1032 bytes into
        // one (zlib's technical details, zlib.net/zlib_tech.html), so a part larger than that
        // many times the whole file is a damaged directory, not a part worth unpacking.
        const gsf_off_t size = gsf_input_size(child.get());
        if (size < 0 || size > 1032 * gsf_off_t(m_bytes.size()))
            throw ReadError(u"工作簿中的 %1 已损坏，无法解压。"_s.arg(path));
        if (size > MaxPartBytes)
            throw ReadError(u"工作簿中的 %1 太大，无法导入。"_s.arg(path));
        QByteArray data;
        data.resize(qsizetype(size));
        gsf_off_t done = 0;
        while (done < size) {
            const size_t chunk = size_t(std::min<gsf_off_t>(size - done, 1 << 20));
            if (!gsf_input_read(child.get(), chunk, reinterpret_cast<guint8 *>(data.data() + done)))
                throw ReadError(u"工作簿中的 %1 已损坏，无法解压。"_s.arg(path));
            done += gsf_off_t(chunk);
        }
        return data;
    }

    QByteArray requiredPart(const QString &path) const
    {
        std::optional<QByteArray> data = part(path);
        if (!data)
            throw ReadError(u"文件不是有效的xlsx工作簿（缺少 %1）。"_s.arg(path));
        return *std::move(data);
    }

private:
    QByteArray m_bytes;
    GPtr<GsfInput> m_input;
    GPtr<GsfInfile> m_zip;
};

[[noreturn]] void xmlFailed(const QString &part, const QXmlStreamReader &xml)
{
    throw ReadError(u"工作簿中的 %1 已损坏（第%2行：%3）。"_s.arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
}

// A cell text as written: a character that XML cannot hold (a carriage return, a control
// character) stands as _xHHHH_, and an underscore that would start such a form as _x005F_
// (ECMA-376-1 §22.9.2.19, ST_Xstring). Excel writes a line break typed in a cell this way.
QString decodeEscapes(QString text)
{
    qsizetype at = text.indexOf(u"_x"_s);
    if (at < 0)
        return text;
    auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (at >= 0) {
        if (at + 7 <= text.size() && text[at + 6] == u'_' && isHex(text[at + 2])
            && isHex(text[at + 3]) && isHex(text[at + 4]) && isHex(text[at + 5])) {
            out += QStringView(text).sliced(done, at - done);
            out += QChar(char16_t(QStringView(text).sliced(at + 2, 4).toUShort(nullptr, 16)));
            done = at + 7;
            at = text.indexOf(u"_x"_s, done);
        } else {
            at = text.indexOf(u"_x"_s, at + 1);
        }
    }
    out += QStringView(text).sliced(done);
    return out;
}

// The text of an element with rich-text runs: every <t> inside, phonetic runs (<rPh>) left out.
QString richText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1StringView("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1StringView("t") && phonetic == 0) {
                text += decodeEscapes(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1StringView("rPh"))
                --phonetic;
        }
        if (text.size() > MaxCellCharacters)
            throw ReadError(u"工作簿中有超过%1个字符的文字，无法导入。"_s.arg(MaxCellCharacters));
    }
    return text;
}

std::vector<QString> readSharedStrings(const QByteArray &data)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView("si"))
            strings.push_back(richText(xml));
    }
    if (xml.hasError())
        xmlFailed(u"xl/sharedStrings.xml"_s, xml);
    return strings;
}

// The part a relationship target names, relative to the folder of the part that names it.
QString resolveTarget(const QString &folder, const QString &target)
{
    QStringList parts = target.startsWith(u'/') ? QStringList() : folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &step : target.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u".."_s) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (step != u"."_s) {
            parts << step;
        }
    }
    return parts.join(u'/');
}

// "B12" → column 1, row 12; false for anything else.
bool parseReference(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    column = columnNumber(ref.first(i));
    bool ok = false;
    row = ref.sliced(i).toInt(&ok);
    return column >= 0 && ok && row > 0;
}

struct SharedFormula
{
    QString text;
    bool hasReferences = false;
};

bool mentionsCells(const QString &formula)
{
    // A run of letters followed by a digit or "$" outside quotes: a cell reference (or a
    // function such as LOG10); either way not the same text in another cell. The exponent
    // of a number (「1.5E3」) is none.
    bool quoted = false;
    for (qsizetype i = 0; i + 1 < formula.size(); ++i) {
        const QChar c = formula.at(i);
        if (c == u'"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == u'!' || c == u':')
            return true;
        if (!(c.isLetter() && c.unicode() < 128))
            continue;
        const bool exponent = i > 0 && (formula.at(i - 1).isDigit() || formula.at(i - 1) == u'.');
        qsizetype j = i;
        while (j < formula.size() && formula.at(j).isLetter() && formula.at(j).unicode() < 128)
            ++j;
        if (!exponent && j < formula.size() && (formula.at(j).isDigit() || formula.at(j) == u'$'))
            return true;
        i = j - 1;
    }
    return false;
}

Sheet readWorksheet(const QString &name, const QString &partName, const QByteArray &data,
                    const std::vector<QString> &strings, CellBudget &budget)
{
    Sheet sheet;
    sheet.name = name;
    QHash<QString, SharedFormula> shared;
    QXmlStreamReader xml(data);
    Row *row = nullptr;
    int nextRow = 1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto tag = xml.name();
        if (tag == QLatin1StringView("row")) {
            const auto attrs = xml.attributes();
            bool ok = false;
            int number = attrs.value(QLatin1StringView("r")).toInt(&ok);
            if (!ok || number < nextRow)
                number = nextRow;
            if (number > 1048576 || sheet.rows.size() >= size_t(MaxRows))
                throw ReadError(u"工作表“%1”超过%2行，无法导入。"_s.arg(name).arg(MaxRows));
            nextRow = number + 1;
            nextColumn = 0;
            const auto hidden = attrs.value(QLatin1StringView("hidden"));
            sheet.rows.push_back(Row{number, hidden == QLatin1StringView("1") || hidden == QLatin1StringView("true"), {}});
            row = &sheet.rows.back();
        } else if (tag == QLatin1StringView("c") && row) {
            const auto attrs = xml.attributes();
            int column = nextColumn, rowNumber = 0;
            if (attrs.hasAttribute(QLatin1StringView("r")) && !parseReference(attrs.value(QLatin1StringView("r")), column, rowNumber))
                column = nextColumn;
            if (column >= MaxColumns)
                throw ReadError(u"工作表“%1”超过%2列，无法导入。"_s.arg(name).arg(MaxColumns));
            nextColumn = column + 1;
            // The value's kind, taken before the reader moves on.
            enum class Kind { Number, Shared, Text, Boolean } kind = Kind::Number;
            {
                const auto type = attrs.value(QLatin1StringView("t"));
                if (type == QLatin1StringView("s"))
                    kind = Kind::Shared;
                else if (type == QLatin1StringView("b"))
                    kind = Kind::Boolean;
                else if (!type.isEmpty() && type != QLatin1StringView("n"))
                    kind = Kind::Text; // str, inlineStr, e, d
            }
            Cell cell;
            QString value;
            bool hasValue = false;
            // The cell's children: <f>, <v>, <is>.
            while (!xml.atEnd()) {
                const auto t = xml.readNext();
                if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1StringView("c"))
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1StringView("f")) {
                    const auto fa = xml.attributes();
                    const bool isShared = fa.value(QLatin1StringView("t")) == QLatin1StringView("shared");
                    const QString si = fa.value(QLatin1StringView("si")).toString();
                    QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (isShared && text.isEmpty()) {
                        const SharedFormula master = shared.value(si);
                        // Another cell's text means the same here only when it names no cell.
                        text = master.hasReferences || master.text.isEmpty() ? u"(共享公式)"_s : master.text;
                    } else if (isShared) {
                        shared.insert(si, {text, mentionsCells(text)});
                    }
                    cell.formula = text;
                } else if (xml.name() == QLatin1StringView("v")) {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (xml.name() == QLatin1StringView("is")) {
                    cell.text = richText(xml);
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (hasValue) {
                if (kind == Kind::Shared) {
                    bool ok = false;
                    const qlonglong index = value.toLongLong(&ok);
                    if (!ok || index < 0 || size_t(index) >= strings.size())
                        throw ReadError(u"工作簿中的 %1 已损坏（单元格%2%3引用了不存在的文字）。"_s.arg(partName, columnName(column)).arg(row->number));
                    cell.text = strings[size_t(index)];
                } else if (kind == Kind::Text) {
                    cell.text = value;
                } else if (kind == Kind::Boolean) {
                    cell.text = value == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
                } else {
                    bool ok = false;
                    const double number = value.trimmed().toDouble(&ok);
                    if (ok && std::isfinite(number)) {
                        cell.number = number;
                        cell.text = numberText(number);
                    } else {
                        cell.text = value;
                    }
                }
            }
            if (cell.text.size() > MaxCellCharacters || cell.formula.size() > MaxCellCharacters)
                throw ReadError(u"单元格%1%2的内容超过%3个字符，无法导入。"_s.arg(columnName(column)).arg(row->number).arg(MaxCellCharacters));
            if (!cell.isEmpty()) {
                if (row->cells.size() <= size_t(column)) {
                    budget.take(qint64(column) + 1 - qint64(row->cells.size()));
                    row->cells.resize(size_t(column) + 1);
                }
                row->cells[size_t(column)] = std::move(cell);
                sheet.columnCount = std::max(sheet.columnCount, column + 1);
            }
        } else if (tag == QLatin1StringView("mergeCell")) {
            const QString ref = xml.attributes().value(QLatin1StringView("ref")).toString();
            const QStringList corners = ref.split(u':');
            MergedRange range;
            if (corners.size() == 2 && parseReference(corners[0], range.firstColumn, range.firstRow)
                && parseReference(corners[1], range.lastColumn, range.lastRow))
                sheet.merged.push_back(range);
        }
    }
    if (xml.hasError())
        xmlFailed(partName, xml);
    // Rows that hold nothing and hide nothing say nothing.
    std::erase_if(sheet.rows, [](const Row &r) { return r.cells.empty() && !r.hidden; });
    return sheet;
}

} // namespace

Table readXlsx(const QByteArray &bytes, const ReadOptions &options)
{
    const Package package(bytes);
    Table table;

    // Relationships of the workbook: id → part.
    QHash<QString, QString> targets;
    if (const auto rels = package.part(u"xl/_rels/workbook.xml.rels"_s)) {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView("Relationship")) {
                const auto attrs = xml.attributes();
                targets.insert(attrs.value(QLatin1StringView("Id")).toString(),
                               resolveTarget(u"xl"_s, attrs.value(QLatin1StringView("Target")).toString()));
            }
        }
        if (xml.hasError())
            xmlFailed(u"xl/_rels/workbook.xml.rels"_s, xml);
    }

    struct SheetEntry
    {
        QString name;
        QString part;
    };
    std::vector<SheetEntry> entries;
    {
        const QByteArray workbook = package.requiredPart(u"xl/workbook.xml"_s);
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView("sheet")) {
                const auto attrs = xml.attributes();
                QString id;
                for (const QXmlStreamAttribute &a : attrs) {
                    if (a.name() == QLatin1StringView("id"))
                        id = a.value().toString();
                }
                QString part = targets.value(id);
                if (part.isEmpty())
                    part = u"xl/worksheets/sheet%1.xml"_s.arg(entries.size() + 1);
                entries.push_back({attrs.value(QLatin1StringView("name")).toString(), part});
            }
        }
        if (xml.hasError())
            xmlFailed(u"xl/workbook.xml"_s, xml);
    }
    if (entries.empty())
        throw ReadError(u"工作簿中没有工作表。"_s);

    std::vector<QString> strings;
    if (const auto data = package.part(u"xl/sharedStrings.xml"_s))
        strings = readSharedStrings(*data);

    CellBudget budget(options.maxCells);
    for (const SheetEntry &entry : entries) {
        // Chart sheets and other parts that are no worksheet are left out.
        if (!entry.part.contains(u"worksheets/"_s))
            continue;
        table.sheets.push_back(readWorksheet(entry.name, entry.part, package.requiredPart(entry.part), strings, budget));
    }
    if (table.sheets.empty())
        throw ReadError(u"工作簿中没有工作表。"_s);
    return table;
}

} // namespace qv::table
