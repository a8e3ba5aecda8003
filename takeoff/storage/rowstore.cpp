#include "rowstore.h"

#include "connection.h"
#include "numberformat.h"
#include "progress.h"
#include "sheetmodel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString SavingMessage = u"文件保存中，请稍候..."_s;
const QString OpeningMessage = u"文件打开中，请稍候..."_s;
const QString Yes = u"1"_s;
const QString No = u"0"_s;
const QString TooManyRows = u"文件有%1行计算记录，超过了能够打开的%2行。文件没有改动。"_s;
const QString TooMuchText = u"文件到第%1行为止的文字超过了能够打开的%2个字符。文件没有改动。"_s;

// Texts that repeat from row to row (item names, units, positions, quantities, expressions
// typed again) kept once and shared by every row that holds them. Up to a bound of distinct
// texts per column: beyond it a new text is kept as it comes. Texts are looked up by the
// file's UTF-8 bytes, so that a repeated text is never decoded again.
class TextPool
{
public:
    // `added` grows by the length of a text that no earlier row shares.
    QString shared(QByteArrayView utf8, qint64 &added)
    {
        return shared(utf8, added, [utf8] { return QString::fromUtf8(utf8); });
    }
    QString shared(const QString &text, qint64 &added)
    {
        return shared(text.toUtf8(), added, [&text] { return text; });
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    template <typename Make>
    QString shared(QByteArrayView utf8, qint64 &added, Make make)
    {
        if (utf8.isEmpty())
            return {};
        const std::string_view key(utf8.data(), size_t(utf8.size()));
        const auto it = m_texts.find(key);
        if (it != m_texts.end())
            return it->second;
        QString text = make();
        if (m_texts.size() < Limit)
            m_texts.emplace(std::string(key), text);
        added += text.size();
        return text;
    }

    static constexpr size_t Limit = 65536;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

// The texts of stored numbers (quantities, row kinds), made once per distinct number.
class NumberTexts
{
public:
    template <typename Number, typename Format>
    QString text(Number value, qint64 &added, Format format)
    {
        quint64 key = 0;
        static_assert(sizeof value == sizeof key);
        std::memcpy(&key, &value, sizeof key);
        const auto it = m_texts.find(key);
        if (it != m_texts.end())
            return it->second;
        QString made = format(value);
        if (m_texts.size() < Limit)
            m_texts.emplace(key, made);
        added += made.size();
        return made;
    }

private:
    static constexpr size_t Limit = 65536;
    std::unordered_map<quint64, QString> m_texts;
};

// Reads stored fields the way db::Statement::value() converts them, without a QVariant where
// the engine holds the plain value.
struct FieldReader
{
    db::Statement &select;

    QString text(int column, TextPool &pool, qint64 &added)
    {
        switch (select.storage(column)) {
        case db::Statement::Storage::Null:
            return {};
        case db::Statement::Storage::Text:
            if (select.plainValues(column))
                return pool.shared(select.textBytes(column), added);
            break;
        default:
            break;
        }
        return pool.shared(select.value(column).toString(), added);
    }
    // Whether the field holds a number (or anything but NULL), and its value as a number.
    bool number(int column, double &value)
    {
        switch (select.storage(column)) {
        case db::Statement::Storage::Null:
            return false;
        case db::Statement::Storage::Real:
        case db::Statement::Storage::Integer:
            if (select.plainValues(column)) {
                value = select.realValue(column);
                return true;
            }
            break;
        default:
            break;
        }
        const QVariant v = select.value(column);
        if (!v.isValid() || v.isNull())
            return false;
        value = v.toDouble();
        return true;
    }
    bool integer(int column, qint64 &value)
    {
        switch (select.storage(column)) {
        case db::Statement::Storage::Null:
            return false;
        case db::Statement::Storage::Integer:
            if (select.plainValues(column)) {
                value = select.integerValue(column);
                return true;
            }
            break;
        default:
            break;
        }
        const QVariant v = select.value(column);
        if (!v.isValid() || v.isNull())
            return false;
        value = v.toLongLong();
        return true;
    }
    bool flag(int column)
    {
        if (select.storage(column) == db::Statement::Storage::Integer)
            return select.integerValue(column) != 0;
        return select.value(column).toBool();
    }
};

double numberOrZero(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// The stored field of each sheet column that the project file keeps.
QString fieldOfColumn(int column)
{
    static const QString fields[SheetCol::Count] = {
        {}, u"Position"_s, u"XMMC"_s, u"JSBDS"_s, u"gcl"_s, u"dw"_s, u"YinYong"_s,
        u"type"_s, u"IsError"_s};
    return fields[column];
}

int integerOrZero(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Which stored record each imported row became, beside `data` so that readers that do not
// know it still read the rows as they are.
const QString LinkTable = u"ElementLinks"_s;
// The model each link came from; programs that do not know the column leave it empty.
const QString ModelField = u"Model"_s;

} // namespace

void writeSheetRows(const SheetModel &sheet, db::Connection &connProj, Progress *progress)
{
    ProgressGuard guard(progress, SavingMessage);
    ProgressShare stepper(progress, sheet.lastRow());

    db::Transaction transaction(connProj);
    connProj.exec(u"delete from data"_s);
    db::Statement insert(connProj,
                         u"insert into data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, "
                         "IsError) values (:Position, :XMMC, :JSBDS, :dw, :YinYong, :gcl, "
                         ":type, :IsError)"_s);
    const int last = sheet.lastRow();
    struct Link
    {
        int record;
        QString id, model;
    };
    std::vector<Link> links;
    int record = 0;
    for (int row = 1; row <= last; ++row) {
        const QString position = sheet.cell(SheetCol::Position, row);
        const QString item = sheet.cell(SheetCol::XMMC, row);
        const QString expression = sheet.cell(SheetCol::JSBDS, row);
        if (!position.isEmpty() || !item.isEmpty() || !expression.isEmpty()) {
            insert.bindText(1, position);
            insert.bindText(2, item);
            insert.bindText(3, expression);
            insert.bindText(4, sheet.cell(SheetCol::dw, row));
            insert.bindText(5, sheet.cell(SheetCol::YinYong, row));
            // An empty quantity is stored as no value, so that it comes back empty rather
            // than as "0" (summary rows, rows without an expression).
            const QString quantity = sheet.cell(SheetCol::gcl, row);
            if (quantity.isEmpty())
                insert.bindNull(6);
            else
                insert.bindNumber(6, numberOrZero(quantity));
            insert.bindInteger(7, integerOrZero(sheet.cell(SheetCol::Kind, row)));
            const QString error = sheet.cell(SheetCol::IsError, row);
            insert.bindInteger(8, error.size() == 1 && error.front() == u'1' ? 1 : 0);
            insert.execute();
            ++record;
            if (!sheet.elementId(row).isEmpty())
                links.push_back({record, sheet.elementId(row), sheet.elementModel(row)});
        }
        stepper.advance();
    }
    if (!links.empty() || connProj.hasTable(LinkTable)) {
        connProj.exec(u"create table if not exists ElementLinks (RecordNo integer, ElementId text, Model text)"_s);
        // Files written before rows knew their model have the table without the column.
        if (!connProj.fieldNames(LinkTable).contains(ModelField, Qt::CaseInsensitive))
            connProj.exec(u"alter table ElementLinks add column Model text"_s);
        connProj.exec(u"delete from ElementLinks"_s);
        db::Statement link(connProj, u"insert into ElementLinks (RecordNo, ElementId, Model) values (:RecordNo, :ElementId, :Model)"_s);
        for (const Link &l : links) {
            link.bind(1, l.record);
            link.bind(2, l.id);
            link.bind(3, l.model.isEmpty() ? QVariant() : QVariant(l.model));
            link.execute();
        }
    }
    transaction.commit();
    if (progress)
        progress->setProgress(100);
}

int loadedRowCount(int records)
{
    return std::max(records + 31, 101);
}

void loadRows(SheetModel &sheet, db::Connection &connProj, Progress *progress,
              const LoadHooks &hooks)
{
    sheet.clearCells();
    if (hooks.clearReferences)
        hooks.clearReferences();

    db::Statement select(connProj, u"select * from data"_s);
    std::array<int, SheetCol::Count> column;
    column.fill(-1);
    for (int c = 0; c < select.columnCount(); ++c) {
        const QString name = select.columnName(c);
        for (int s = SheetCol::Position; s <= SheetCol::IsError; ++s) {
            if (name.compare(fieldOfColumn(s), Qt::CaseInsensitive) == 0)
                column[size_t(s)] = c;
        }
    }
    for (int s = SheetCol::Position; s <= SheetCol::IsError; ++s) {
        if (column[size_t(s)] < 0)
            throw db::Error(u"数据表 data 缺少字段 %1"_s.arg(fieldOfColumn(s)));
    }

    // The records go straight into the sheet, sized by a count first, so that the file's rows
    // are never held twice; a failed read leaves the sheet as empty as it was.
    const int rowCountBefore = sheet.sheetRowCount();
    const qint64 records = connProj.scalar(u"select count(*) from data"_s).toLongLong();
    if (records > hooks.limits.rows)
        throw LoadRefused(TooManyRows.arg(records).arg(hooks.limits.rows));
    const int expected = int(records);
    std::array<TextPool, SheetCol::Count> pools;
    NumberTexts quantityTexts, kindTexts;
    FieldReader fields{select};
    qint64 textChars = 0;
    int count = 0;
    try {
        sheet.setSheetRowCount(loadedRowCount(expected));
        if (hooks.stored) {
            *hooks.stored = {};
            hooks.stored->values.reserve(size_t(expected));
            hooks.stored->flags.reserve(size_t(expected));
        }
        ProgressGuard guard(progress, OpeningMessage);
        ProgressShare stepper(progress, expected);
        BulkScope bulk(sheet);
        SheetModel::RowTexts text;
        while (select.step()) {
            const int row = ++count;
            // The count was taken before reading: another writer may have added rows since.
            if (row > hooks.limits.rows)
                throw LoadRefused(TooManyRows.arg(row).arg(hooks.limits.rows));
            if (row > sheet.lastRow())
                sheet.setSheetRowCount(loadedRowCount(row));
            for (const int c : {SheetCol::Position, SheetCol::XMMC, SheetCol::JSBDS, SheetCol::dw,
                                SheetCol::YinYong}) {
                text[size_t(c)] = fields.text(column[size_t(c)], pools[size_t(c)], textChars);
            }
            if (textChars > hooks.limits.textChars)
                throw LoadRefused(TooMuchText.arg(row).arg(hooks.limits.textChars));
            double gclValue = 0;
            text[SheetCol::gcl].clear();
            const bool hasQuantity = fields.number(column[SheetCol::gcl], gclValue);
            if (hasQuantity)
                text[SheetCol::gcl] = quantityTexts.text(gclValue, textChars, formatGeneral);
            text[SheetCol::Kind].clear();
            qint64 type = 0;
            if (fields.integer(column[SheetCol::Kind], type)) {
                text[SheetCol::Kind] = kindTexts.text(type, textChars, [](qint64 v) {
                    return QString::number(v);
                });
            }
            // Files written before empty quantities were kept empty hold 0 for a summary
            // row, whose quantity cell the program never fills.
            if (type == 2 && gclValue == 0)
                text[SheetCol::gcl].clear();
            const bool storedError = fields.flag(column[SheetCol::IsError]);
            text[SheetCol::IsError] = storedError ? Yes : No;
            if (hooks.stored) {
                quint8 flags = hasQuantity ? 0 : StoredQuantities::Empty;
                if (storedError)
                    flags |= StoredQuantities::Error;
                if (type == 2)
                    flags |= StoredQuantities::Summary;
                hooks.stored->append(gclValue, flags);
            }
            for (int c = 1; c < SheetCol::Count; ++c)
                sheet.setCell(c, row, text[size_t(c)]);
            if (!text[SheetCol::YinYong].isEmpty() && hooks.addReference)
                hooks.addReference(text[SheetCol::YinYong], gclValue);
            stepper.advance();
        }
        if (count != expected)
            sheet.setSheetRowCount(loadedRowCount(count));
        if (connProj.hasTable(LinkTable)) {
            const bool withModel =
                connProj.fieldNames(LinkTable).contains(ModelField, Qt::CaseInsensitive);
            db::Statement links(connProj, withModel
                                              ? u"select RecordNo, ElementId, Model from ElementLinks"_s
                                              : u"select RecordNo, ElementId from ElementLinks"_s);
            while (links.step()) {
                const int number = links.value(0).toInt();
                if (number >= 1 && number <= count) {
                    sheet.setElementId(number, links.value(1).toString());
                    if (withModel)
                        sheet.setElementModel(number, links.value(2).toString());
                }
            }
        }
        if (progress)
            progress->setProgress(100);
    } catch (...) {
        sheet.clearCells();
        sheet.setSheetRowCount(rowCountBefore);
        throw;
    }
    if (hooks.recalcAll)
        hooks.recalcAll();
}

void upgradePrintData(db::Connection &connProj)
{
    if (!connProj.fieldNames(u"PrintData"_s).contains(u"gcl"_s))
        connProj.exec(u"Alter table PrintData add gcl float"_s);
}

} // namespace qv
