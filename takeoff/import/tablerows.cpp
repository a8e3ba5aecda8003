#include "tablerows.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace qv::tableimport {

namespace {

constexpr int HeaderSearchRows = 20;

// Header words per field, longest first so that 项目名称 is not taken for 名称 alone.
const std::array<QStringList, FieldCount> &headerWords()
{
    static const std::array<QStringList, FieldCount> words = {
        QStringList{u"计算部位"_s, u"部位"_s, u"位置"_s, u"轴线"_s},
        QStringList{u"项目名称"_s, u"名称"_s, u"构件"_s, u"分项"_s},
        QStringList{u"计算表达式"_s, u"计算公式"_s, u"计算式"_s, u"表达式"_s, u"算式"_s},
        QStringList{u"工程量"_s, u"数量"_s, u"合计"_s},
        QStringList{u"单位"_s},
        QStringList{u"引用"_s, u"变量"_s, u"代号"_s},
    };
    return words;
}

// The field a header text names, by the longest word it holds; -1 for none.
int fieldOfHeader(const QString &header)
{
    const QString text = header.simplified().remove(u' ');
    if (text.isEmpty() || text.size() > 20)
        return -1;
    int best = -1;
    qsizetype bestLength = 0;
    for (int f = 0; f < FieldCount; ++f) {
        for (const QString &word : headerWords()[size_t(f)]) {
            if (word.size() > bestLength && text.contains(word)) {
                best = f;
                bestLength = word.size();
            }
        }
    }
    return best;
}

bool isSubtotalName(const QString &name)
{
    const QString text = name.trimmed();
    return text.endsWith(u"合计"_s) || text.endsWith(u"小计"_s) || text.endsWith(u"汇总"_s);
}

// "SUM(D2:D9)" with the range ending above `row`.
bool isSumAbove(const QString &formula, int row)
{
    static const QRegularExpression sum(
        uR"(^\s*SUM\(\s*\$?[A-Za-z]{1,3}\$?(\d+)\s*:\s*\$?[A-Za-z]{1,3}\$?(\d+)\s*\)\s*$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto m = sum.match(formula);
    return m.hasMatch() && m.captured(1).toInt() < row && m.captured(2).toInt() < row;
}

const table::Cell &cellOf(const table::Row &row, const ColumnMap &map, Field f)
{
    return row.cell(map[f]);
}

QString textOf(const table::Row &row, const ColumnMap &map, Field f)
{
    return cellOf(row, map, f).text.trimmed();
}

// The expression a cell gives: a plain formula as it stands, another formula as its cached
// value with the formula in a note, a text as it stands (without a result after "="), a
// number as written.
QString expressionOf(const table::Cell &cell)
{
    if (!cell.formula.isEmpty()) {
        if (isPlainArithmetic(cell.formula))
            return cell.formula.trimmed();
        const QString value = cell.number ? table::numberText(*cell.number) : cell.text.trimmed();
        return value + u'[' + noteText(u"公式 "_s + cell.formula) + u']';
    }
    if (cell.number)
        return table::numberText(*cell.number);
    QString text = cell.text.trimmed();
    if (text.startsWith(u'='))
        text.remove(0, 1);
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? text : text.first(eq).trimmed();
}

std::optional<double> quantityOf(const table::Cell &cell)
{
    if (cell.number)
        return cell.number;
    bool ok = false;
    const double v = cell.text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

QString fieldName(Field field)
{
    static const QString names[] = {u"计算部位"_s, u"项目名称"_s, u"计算表达式"_s,
                                    u"工程量"_s, u"单位"_s, u"引用"_s};
    return names[int(field)];
}

QString fieldKey(Field field)
{
    static const QString keys[] = {u"部位"_s, u"名称"_s, u"表达式"_s, u"工程量"_s, u"单位"_s, u"引用"_s};
    return keys[int(field)];
}

bool ColumnMap::isEmpty() const
{
    return std::all_of(columns.begin(), columns.end(), [](int c) { return c < 0; });
}

QString ColumnMap::toText() const
{
    QStringList parts;
    for (int f = 0; f < FieldCount; ++f) {
        if (columns[size_t(f)] >= 0)
            parts << fieldKey(Field(f)) + u'=' + table::columnName(columns[size_t(f)]);
    }
    return parts.join(u',');
}

std::optional<ColumnMap> ColumnMap::fromText(const QString &text)
{
    ColumnMap map;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(u'=');
        if (kv.size() != 2)
            return std::nullopt;
        int field = -1;
        for (int f = 0; f < FieldCount; ++f) {
            if (kv[0].trimmed() == fieldKey(Field(f)) || kv[0].trimmed() == fieldName(Field(f)))
                field = f;
        }
        const int column = table::columnNumber(kv[1].trimmed());
        if (field < 0 || column < 0)
            return std::nullopt;
        map.columns[size_t(field)] = column;
    }
    return map;
}

bool isOwnExport(const table::Sheet &sheet)
{
    return sheet.name == QStringView(ExportSheetName);
}

ColumnMap ownExportMapping()
{
    ColumnMap map;
    for (int f = 0; f < FieldCount; ++f)
        map.columns[size_t(f)] = f;
    return map;
}

int guessHeaderRow(const table::Sheet &sheet)
{
    const int n = std::min<int>(int(sheet.rows.size()), HeaderSearchRows);
    for (int i = 0; i < n; ++i) {
        std::array<bool, FieldCount> named{};
        int count = 0;
        for (const table::Cell &cell : sheet.rows[size_t(i)].cells) {
            if (cell.number || !cell.formula.isEmpty())
                continue;
            const int f = fieldOfHeader(cell.text);
            if (f >= 0 && !named[size_t(f)]) {
                named[size_t(f)] = true;
                ++count;
            }
        }
        if (count >= 2)
            return i;
    }
    return -1;
}

ColumnMap guessMapping(const table::Sheet &sheet, int headerIndex)
{
    if (headerIndex < 0 || size_t(headerIndex) >= sheet.rows.size())
        return ownExportMapping();
    ColumnMap map;
    const table::Row &header = sheet.rows[size_t(headerIndex)];
    for (size_t c = 0; c < header.cells.size(); ++c) {
        const int f = fieldOfHeader(header.cells[c].text);
        if (f >= 0 && map.columns[size_t(f)] < 0)
            map.columns[size_t(f)] = int(c);
    }
    return map;
}

QString headerLayout(const table::Sheet &sheet, int headerIndex)
{
    if (headerIndex < 0 || size_t(headerIndex) >= sheet.rows.size())
        return {};
    QStringList texts;
    for (const table::Cell &cell : sheet.rows[size_t(headerIndex)].cells)
        texts << cell.text.simplified();
    return texts.join(u'\t');
}

bool isPlainArithmetic(const QString &formula)
{
    const QString text = formula.trimmed();
    if (text.isEmpty())
        return false;
    bool hasDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            hasDigit = true;
            continue;
        }
        if (c == u'.' || c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^'
            || c == u'(' || c == u')' || c == u' ')
            continue;
        if (c.isLetter() && c.unicode() < 128) {
            qsizetype j = i;
            while (j < text.size() && text.at(j).isLetter() && text.at(j).unicode() < 128)
                ++j;
            const QString word = text.sliced(i, j - i).toUpper();
            // 「1.5E3」: an exponent right after digits.
            if (word == u"E"_s && i > 0 && text.at(i - 1).isDigit() && j < text.size()
                && (text.at(j).isDigit() || text.at(j) == u'-' || text.at(j) == u'+')) {
                i = j - 1;
                continue;
            }
            // Functions that read alike; the trigonometric ones do not (radians there,
            // degrees here), nor those with more than one argument.
            if ((word == u"SQRT"_s || word == u"ABS"_s || word == u"LN"_s) && j < text.size()
                && text.at(j) == u'(') {
                i = j - 1;
                continue;
            }
            return false;
        }
        return false;
    }
    return hasDigit;
}

QString noteText(const QString &text)
{
    QString note;
    note.reserve(text.size());
    for (QChar c : text) {
        if (c == u'[' || c == u']' || c == u'【' || c == u'】' || c == u'=' || c == u'＝')
            continue;
        note += (c == u'\r' || c == u'\n' || c == u'\t') ? QChar(u' ') : c;
    }
    return note.simplified();
}

BuiltRows buildRows(const table::Sheet &sheet, const BuildOptions &options)
{
    BuiltRows built;
    const ColumnMap &map = options.map;
    const bool own = isOwnExport(sheet);
    const int kindColumn = 6; // column G of our own export: the row kind
    size_t groupStart = 0;    // first row of the current subtotal group in built.rows
    for (size_t i = size_t(std::max(options.headerIndex + 1, 0)); i < sheet.rows.size(); ++i) {
        const table::Row &source = sheet.rows[i];
        ImportRow row;
        row.sourceRow = source.number;
        row.hidden = source.hidden;
        row.position = textOf(source, map, Field::Position);
        row.item = textOf(source, map, Field::Item);
        row.unit = textOf(source, map, Field::Unit);
        row.reference = textOf(source, map, Field::Reference);
        const table::Cell &quantity = cellOf(source, map, Field::Quantity);
        const table::Cell &expression = cellOf(source, map, Field::Expression);
        const bool hasExpressionColumn = map[Field::Expression] >= 0;
        if (own && source.cell(kindColumn).text.trimmed() == u"2"_s) {
            row.summary = true;
            row.item.clear();
            row.unit.clear();
            row.reference.clear();
            built.rows.push_back(std::move(row));
            groupStart = built.rows.size();
            continue;
        }
        row.expression = hasExpressionColumn ? expressionOf(expression) : expressionOf(quantity);
        row.workbookQuantity = quantityOf(quantity);
        const bool noExpression = !hasExpressionColumn || expression.isEmpty();
        const QString name = row.item.isEmpty() ? row.position : row.item;
        const bool subtotal = !own
            && ((noExpression && isSubtotalName(name)) || isSumAbove(quantity.formula, source.number));
        if (!subtotal && row.position.isEmpty() && row.item.isEmpty() && row.expression.isEmpty()
            && row.unit.isEmpty() && row.reference.isEmpty())
            continue;
        if (subtotal) {
            built.subtotals.push_back({source.number, name, quantity.text});
            if (options.subtotalSummaries && groupStart < built.rows.size()) {
                ImportRow title;
                title.sourceRow = source.number;
                title.summary = true;
                title.position = name.isEmpty() ? u"小计"_s : name;
                built.rows.insert(built.rows.begin() + qsizetype(groupStart), std::move(title));
            }
            groupStart = built.rows.size();
            continue;
        }
        built.rows.push_back(std::move(row));
    }
    return built;
}

} // namespace qv::tableimport
