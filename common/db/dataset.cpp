#include "connection.h"

#include "sqlvalue.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::db {

using namespace detail;

namespace {

// "select <fields> from <table> [where ...] [order by ...]" on one table, the only kind of
// query whose records can be written back (through the table's rowid).
struct SimpleSelect
{
    bool ok = false;
    QString fields;
    QString tableToken;
    QString table;
    QString rest;
    bool ordered = false;
};

QString unquote(const QString &token)
{
    if (token.size() >= 2
        && ((token.front() == u'"' && token.back() == u'"')
            || (token.front() == u'[' && token.back() == u']')
            || (token.front() == u'`' && token.back() == u'`')))
        return token.mid(1, token.size() - 2);
    return token;
}

// The text with string literals blanked, so that keywords are only found in the SQL itself.
QString withoutLiterals(const QString &sql)
{
    QString out = sql;
    bool inside = false;
    for (QChar &c : out) {
        if (c == u'\'')
            inside = !inside;
        else if (inside)
            c = u' ';
    }
    return out;
}

SimpleSelect parseSimpleSelect(const QString &sql)
{
    static const QRegularExpression re(
            uR"(^\s*select\s+(.+?)\s+from\s+("[^"]+"|\[[^\]]+\]|`[^`]+`|[\w$]+)(\s+(?:where|order)\b.*?)?\s*;?\s*$)"_s,
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression unsafe(
            uR"(\b(?:group|having|union|intersect|except|join|limit|distinct|select)\b)"_s,
            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression orderBy(uR"(\border\s+by\b)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    SimpleSelect s;
    const QString plain = withoutLiterals(sql);
    const QRegularExpressionMatch m = re.match(plain);
    if (!m.hasMatch())
        return s;
    const QString fields = m.captured(1);
    const QString rest = m.captured(3);
    if (fields.contains(u'(') || unsafe.match(fields).hasMatch() || unsafe.match(rest).hasMatch())
        return s;
    s.ok = true;
    // Cut from the original text so that literals stay intact.
    s.fields = sql.mid(m.capturedStart(1), m.capturedLength(1));
    s.tableToken = m.captured(2);
    s.table = unquote(s.tableToken);
    s.rest = m.capturedStart(3) >= 0 ? sql.mid(m.capturedStart(3), m.capturedLength(3)) : QString();
    s.ordered = orderBy.match(rest).hasMatch();
    return s;
}

} // namespace

struct DataSet::Source
{
    QString table; // editable source table; empty when read-only
    QString sql;   // the text run by load()
    Params params;
    bool tableOpened = false;
    bool hasRowId = false;

    // Per field of the data set: how to convert, and what the table supplies on insert.
    QList<Kind> kinds;
    bool infoLoaded = false;
    QList<bool> hasDefault;
    QList<bool> isRowIdAlias;

    std::unique_ptr<Statement> load;
    QHash<QByteArray, std::shared_ptr<Statement>> inserts;
    QByteArray lastInsertMask; // bulk appends set the same fields every time
    Statement *lastInsert = nullptr;
    QHash<QByteArray, std::shared_ptr<Statement>> updates;
    std::unique_ptr<Statement> remove;
    std::unique_ptr<Statement> reread;
};

DataSet::DataSet(Connection &connection) : m_connection(connection) {}

DataSet::~DataSet() = default;

void DataSet::openTable(const QString &table)
{
    close();
    auto source = std::make_unique<Source>();
    source->table = table;
    source->tableOpened = true;
    source->hasRowId = true;
    const QString q = quoteIdentifier(table);
    source->sql = u"select rowid, * from "_s + q + u" order by rowid"_s;
    m_source = std::move(source);
    load();
}

void DataSet::openQuery(const QString &sql, const Params &params)
{
    close();
    auto source = std::make_unique<Source>();
    source->params = params;
    const QString translated = Connection::translateSql(sql);
    const SimpleSelect s = parseSimpleSelect(translated);
    if (s.ok) {
        source->table = s.table;
        source->hasRowId = true;
        const QString q = quoteIdentifier(s.table);
        source->sql = u"select "_s + q + u".rowid, "_s + s.fields + u" from "_s + s.tableToken
                      + s.rest + (s.ordered ? QString() : u" order by "_s + q + u".rowid"_s);
    } else {
        source->sql = translated;
    }
    m_source = std::move(source);
    load();
}

void DataSet::refresh()
{
    if (!m_source)
        throw Error(u"数据集未打开。"_s);
    const int pos = m_pos;
    m_state = State::Browse;
    load();
    m_pos = qBound(0, pos, qMax(0, int(m_records.size()) - 1));
}

void DataSet::load()
{
    Source &src = *m_source;
    clearRecords();

    if (!src.load)
        src.load = std::make_unique<Statement>(m_connection, src.sql);
    Statement &st = *src.load;
    st.reset();
    st.clearBindings();
    st.bindAll(src.params);

    const int offset = src.hasRowId ? 1 : 0;
    const int columns = st.columnCount();
    src.kinds.clear();
    for (int c = offset; c < columns; ++c) {
        const QString name = st.columnName(c);
        const QString type = st.declaredType(c);
        m_fields.append(name);
        m_types.append(type);
        src.kinds.append(kindOf(type));
    }
    // A field that appears twice is found by its first occurrence.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(m_fields.at(i).toLower(), i);

    const int fieldCount = int(m_fields.size());
    while (st.step()) {
        QVariantList record;
        record.reserve(fieldCount);
        for (int f = 0; f < fieldCount; ++f)
            record.append(st.value(f + offset));
        m_records.append(std::move(record));
        if (src.hasRowId)
            m_rowIds.append(st.value(0).toLongLong());
    }
    m_open = true;
}

void DataSet::close()
{
    m_source.reset();
    clearRecords();
    m_buffer.clear();
    m_assigned.clear();
}

void DataSet::clearRecords()
{
    m_open = false;
    m_records.clear();
    m_rowIds.clear();
    m_fields.clear();
    m_types.clear();
    m_fieldIndex.clear();
    m_pos = 0;
    m_state = State::Browse;
}

bool DataSet::hasField(const QString &name) const
{
    return m_fieldIndex.contains(name.toLower());
}

int DataSet::fieldIndex(const QString &name) const
{
    // Data sets have a few dozen fields at most: a scan beats hashing the name, and callers
    // nearly always spell the name as declared.
    const qsizetype n = m_fields.size();
    for (qsizetype i = 0; i < n; ++i)
        if (m_fields.at(i) == name)
            return int(i);
    const auto it = m_fieldIndex.constFind(name.toLower());
    if (it == m_fieldIndex.cend())
        throw Error(u"找不到字段“%1”。"_s.arg(name));
    return it.value();
}

void DataSet::first()
{
    if (m_state != State::Browse)
        post();
    m_pos = 0;
}

void DataSet::next()
{
    if (m_state != State::Browse)
        post();
    if (m_pos < m_records.size())
        ++m_pos;
}

void DataSet::last()
{
    if (m_state != State::Browse)
        post();
    m_pos = qMax(0, int(m_records.size()) - 1);
}

bool DataSet::eof() const
{
    return m_pos >= m_records.size();
}

void DataSet::setPosition(int position)
{
    if (m_state != State::Browse)
        post();
    m_pos = qBound(0, position, int(m_records.size()));
}

void DataSet::requireCurrent() const
{
    if (!m_open)
        throw Error(u"数据集未打开。"_s);
    if (m_pos < 0 || m_pos >= m_records.size())
        throw Error(u"没有当前记录。"_s);
}

void DataSet::requireEditable() const
{
    if (!m_open)
        throw Error(u"数据集未打开。"_s);
    if (!m_source || m_source->table.isEmpty())
        throw Error(u"数据集是只读的，不能修改。"_s);
}

QVariant DataSet::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        throw Error(u"字段序号 %1 超出范围。"_s.arg(field));
    if (m_state != State::Browse)
        return m_buffer.at(field);
    requireCurrent();
    return m_records.at(m_pos).at(field);
}

QVariant DataSet::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QString DataSet::text(const QString &field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    default:
        return v.toString();
    }
}

double DataSet::number(const QString &field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw Error(u"“%1”不是有效的数值（字段“%2”）。"_s.arg(v.toString(), field));
        return d;
    }
    if (v.metaType().id() == QMetaType::QByteArray || v.metaType().id() == QMetaType::QDateTime)
        throw Error(u"字段“%1”不是数值。"_s.arg(field));
    return v.toDouble();
}

qint64 DataSet::integer(const QString &field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return qint64(std::llround(v.toDouble()));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return qint64(std::llround(d));
        throw Error(u"“%1”不是有效的整数（字段“%2”）。"_s.arg(v.toString(), field));
    }
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        throw Error(u"字段“%1”不是数值。"_s.arg(field));
    default:
        return v.toLongLong();
    }
}

bool DataSet::boolean(const QString &field) const
{
    const QVariant v = value(field);
    if (!v.isValid())
        return false;
    const QVariant b = normalize(v, Kind::Boolean);
    if (b.metaType().id() != QMetaType::Bool)
        throw Error(u"“%1”不是有效的逻辑值（字段“%2”）。"_s.arg(v.toString(), field));
    return b.toBool();
}

void DataSet::append()
{
    requireEditable();
    if (m_state != State::Browse)
        post();
    m_buffer = QVariantList(m_fields.size());
    m_assigned = QByteArray(m_fields.size(), '0');
    m_state = State::Insert;
}

void DataSet::edit()
{
    requireEditable();
    if (m_state == State::Edit)
        return;
    if (m_state == State::Insert)
        post();
    requireCurrent();
    m_buffer = m_records.at(m_pos);
    m_assigned = QByteArray(m_fields.size(), '0');
    m_state = State::Edit;
}

void DataSet::setValue(const QString &field, const QVariant &value)
{
    if (m_state == State::Browse)
        throw Error(u"数据集不在编辑或插入状态。"_s);
    const int i = fieldIndex(field);
    m_buffer[i] = normalize(value, m_source->kinds.at(i));
    m_assigned[i] = '1';
}

void DataSet::cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
    m_assigned.clear();
}

void DataSet::post()
{
    if (m_state == State::Insert)
        postInsert();
    else if (m_state == State::Edit)
        postEdit();
    m_state = State::Browse;
    m_buffer.clear();
    m_assigned.clear();
}

void DataSet::postInsert()
{
    Source &src = *m_source;
    if (!src.infoLoaded) {
        // What the table fills in by itself for fields an insert leaves out.
        src.hasDefault = QList<bool>(m_fields.size(), false);
        src.isRowIdAlias = QList<bool>(m_fields.size(), false);
        Statement info(m_connection,
                       u"select name, type, dflt_value, pk from pragma_table_info(:t)"_s);
        info.bind(u"t"_s, src.table);
        int pkCount = 0;
        QString pkName;
        QString pkType;
        while (info.step()) {
            const QString name = info.value(0).toString();
            if (info.value(3).toInt() > 0) {
                ++pkCount;
                pkName = name;
                pkType = info.value(1).toString();
            }
            const auto it = m_fieldIndex.constFind(name.toLower());
            if (it != m_fieldIndex.cend() && info.value(2).isValid())
                src.hasDefault[it.value()] = true;
        }
        if (pkCount == 1 && pkType.compare(u"INTEGER"_s, Qt::CaseInsensitive) == 0) {
            const auto it = m_fieldIndex.constFind(pkName.toLower());
            if (it != m_fieldIndex.cend())
                src.isRowIdAlias[it.value()] = true;
        }
        src.infoLoaded = true;
    }

    const QByteArray &mask = m_assigned;
    if (src.lastInsert && mask == src.lastInsertMask) {
        insertFields(*src.lastInsert);
        return;
    }
    std::shared_ptr<Statement> &insert = src.inserts[mask];
    if (!insert) {
        QStringList names;
        QStringList marks;
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            if (m_assigned.at(i) == '1') {
                names.append(quoteIdentifier(m_fields.at(i)));
                marks.append(u"?"_s);
            }
        }
        const QString table = quoteIdentifier(src.table);
        insert = std::make_shared<Statement>(
                m_connection,
                names.isEmpty() ? u"insert into "_s + table + u" default values"_s
                                : u"insert into "_s + table + u" ("_s + names.join(u", "_s)
                                          + u") values ("_s + marks.join(u", "_s) + u")"_s);
    }
    src.lastInsertMask = mask;
    src.lastInsert = insert.get();
    insertFields(*insert);
}

void DataSet::insertFields(Statement &insert)
{
    Source &src = *m_source;
    int position = 1;
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_assigned.at(i) == '1')
            insert.bind(position++, m_buffer.at(i));
    insert.execute();
    const qint64 rowId = m_connection.lastInsertId();

    bool reread = false;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_assigned.at(i) == '1')
            continue;
        if (src.isRowIdAlias.at(i))
            m_buffer[i] = rowId;
        else if (src.hasDefault.at(i))
            reread = true;
    }
    if (reread) {
        if (!src.reread) {
            QStringList names;
            for (const QString &f : std::as_const(m_fields))
                names.append(quoteIdentifier(f));
            src.reread = std::make_unique<Statement>(
                    m_connection, u"select "_s + names.join(u", "_s) + u" from "_s
                                          + quoteIdentifier(src.table) + u" where rowid = ?"_s);
        }
        src.reread->bind(1, rowId);
        if (src.reread->step()) {
            for (qsizetype i = 0; i < m_fields.size(); ++i)
                m_buffer[i] = src.reread->value(int(i));
            src.reread->reset();
        }
    }
    m_records.append(m_buffer);
    m_rowIds.append(rowId);
    m_pos = int(m_records.size()) - 1;
}

void DataSet::postEdit()
{
    Source &src = *m_source;
    const QByteArray &mask = m_assigned;
    if (mask.contains('1')) {
        std::shared_ptr<Statement> &update = src.updates[mask];
        if (!update) {
            QStringList sets;
            for (qsizetype i = 0; i < m_fields.size(); ++i)
                if (m_assigned.at(i) == '1')
                    sets.append(quoteIdentifier(m_fields.at(i)) + u" = ?"_s);
            update = std::make_shared<Statement>(
                    m_connection, u"update "_s + quoteIdentifier(src.table) + u" set "_s
                                          + sets.join(u", "_s) + u" where rowid = ?"_s);
        }
        int position = 1;
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            if (m_assigned.at(i) == '1')
                update->bind(position++, m_buffer.at(i));
        update->bind(position, m_rowIds.at(m_pos));
        update->execute();
    }
    m_records[m_pos] = m_buffer;
}

void DataSet::remove()
{
    requireEditable();
    if (m_state != State::Browse)
        cancel();
    requireCurrent();
    Source &src = *m_source;
    if (!src.remove)
        src.remove = std::make_unique<Statement>(
                m_connection, u"delete from "_s + quoteIdentifier(src.table) + u" where rowid = ?"_s);
    src.remove->bind(1, m_rowIds.at(m_pos));
    src.remove->execute();
    m_records.removeAt(m_pos);
    m_rowIds.removeAt(m_pos);
    if (m_pos >= m_records.size())
        m_pos = qMax(0, int(m_records.size()) - 1);
}

void DataSet::removeAll()
{
    requireEditable();
    if (m_state != State::Browse)
        cancel();
    Source &src = *m_source;
    if (!src.remove)
        src.remove = std::make_unique<Statement>(
                m_connection, u"delete from "_s + quoteIdentifier(src.table) + u" where rowid = ?"_s);
    // The records stay in memory until the database has let go of all of them.
    Transaction transaction(m_connection);
    for (const qint64 rowId : std::as_const(m_rowIds)) {
        src.remove->bind(1, rowId);
        src.remove->execute();
    }
    transaction.commit();
    m_records.clear();
    m_rowIds.clear();
    m_pos = 0;
}

} // namespace qv::db
