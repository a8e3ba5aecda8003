#include "connection.h"

#include "account.h"
#include "connectionstring.h"
#include "sqlvalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace qv::db {

using namespace detail;

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

void runSimple(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwEngineError(db, rc, QString::fromUtf8(sql));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    // Statements and data sets that outlive the connection fail cleanly instead of touching it.
    for (Statement *st : std::as_const(m_statements))
        st->m_connection = nullptr;
}

void Connection::setConnectionString(const QString &connectionString)
{
    close();
    m_connectionString = connectionString;
}

QString Connection::databasePath() const
{
    return ConnectionString(m_connectionString).value(u"Data Source"_s);
}

void Connection::open()
{
    if (m_db)
        return;
    const ConnectionString cs(m_connectionString);
    const QString provider = cs.value(u"Provider"_s);
    if (provider.compare(u"Microsoft.Jet.OLEDB.4.0"_s, Qt::CaseInsensitive) != 0)
        throw Error(u"找不到数据提供程序“%1”。"_s.arg(provider));
    const QString path = cs.value(u"Data Source"_s);
    if (path.isEmpty())
        throw Error(u"连接字符串未指定数据库文件。"_s);

    // The account is checked before the file is touched, as the provider does.
    verifyWorkgroupAccount(cs.value(u"Jet OLEDB:System database"_s), cs.value(u"User ID"_s),
                           cs.value(u"Password"_s));

    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(u"找不到文件“%1”。"_s.arg(QDir::toNativeSeparators(path)));
    {
        // The engine would take an empty file for a new database; ours are never empty.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(u"无法打开文件“%1”。"_s.arg(QDir::toNativeSeparators(path)));
        if (file.read(16) != QByteArrayView("SQLite format 3\0", 16))
            throw Error(u"无法识别的数据库格式“%1”。"_s.arg(QDir::toNativeSeparators(path)));
    }

    sqlite3 *db = nullptr;
    // A connection is used by one thread at a time (the programs' database work runs on the
    // interface thread), so the engine's lock around every call on it is left out: in bulk
    // writes it cost a tenth of the time.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        // Reading the schema is what tells a database from any other file.
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        QString text;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            text = u"无法识别的数据库格式“%1”。"_s.arg(QDir::toNativeSeparators(path));
        else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            text = u"数据库“%1”正被其他程序独占使用。"_s.arg(QDir::toNativeSeparators(path));
        else
            text = u"无法打开数据库“%1”（%2）。"_s.arg(QDir::toNativeSeparators(path),
                                                      QString::fromUtf8(db ? sqlite3_errmsg(db)
                                                                           : sqlite3_errstr(rc)));
        sqlite3_close(db);
        throw Error(text);
    }
    // Records of key-less tables must come back in append order; rowid tables do that.
    m_db = db;
    ++m_generation;
}

void Connection::close()
{
    if (!m_db)
        return;
    for (Statement *st : std::as_const(m_statements))
        st->finalize();
    if (m_transactionDepth > 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_transactionDepth = 0;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3 *Connection::handle()
{
    if (!m_db)
        open();
    return m_db;
}

int Connection::exec(const QString &sql, const Params &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    return st.execute();
}

QVariant Connection::scalar(const QString &sql, const Params &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    if (!st.step())
        return {};
    const QVariant v = st.value(0);
    st.reset();
    return v;
}

void Connection::begin()
{
    sqlite3 *db = handle();
    if (m_transactionDepth == 0) {
        // Take the write lock now: a deferred transaction that reads first and writes later can
        // deadlock against another process instead of waiting for it.
        runSimple(db, "BEGIN IMMEDIATE");
    } else {
        runSimple(db, QByteArray("SAVEPOINT qv_" + QByteArray::number(m_transactionDepth)).constData());
    }
    ++m_transactionDepth;
}

void Connection::commit()
{
    if (m_transactionDepth <= 0 || !m_db)
        throw Error(u"没有活动的事务。"_s);
    if (m_transactionDepth == 1) {
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const Error error = engineError(m_db, rc);
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_transactionDepth = 0;
            throw error;
        }
    } else {
        runSimple(m_db, QByteArray("RELEASE qv_" + QByteArray::number(m_transactionDepth - 1)).constData());
    }
    --m_transactionDepth;
}

void Connection::rollback()
{
    if (m_transactionDepth <= 0 || !m_db)
        throw Error(u"没有活动的事务。"_s);
    --m_transactionDepth;
    if (m_transactionDepth == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = "qv_" + QByteArray::number(m_transactionDepth);
        runSimple(m_db, QByteArray("ROLLBACK TO " + name + "; RELEASE " + name).constData());
    }
}

QStringList Connection::tableNames()
{
    QStringList names;
    Statement st(*this, u"select name from sqlite_master where type = 'table' and name not like 'sqlite~_%' escape '~' order by name"_s);
    while (st.step())
        names.append(st.value(0).toString());
    return names;
}

bool Connection::hasTable(const QString &table)
{
    const QStringList names = tableNames();
    return std::any_of(names.begin(), names.end(), [&](const QString &n) {
        return n.compare(table, Qt::CaseInsensitive) == 0;
    });
}

QStringList Connection::fieldNames(const QString &table)
{
    QStringList names;
    Statement st(*this, u"select name from pragma_table_info(:t)"_s);
    st.bind(u"t"_s, table);
    while (st.step())
        names.append(st.value(0).toString());
    return names;
}

qint64 Connection::lastInsertId()
{
    return sqlite3_last_insert_rowid(handle());
}

QString Connection::translateSql(const QString &sql)
{
    // Statements that define tables or indexes are our own and already in the engine's
    // dialect; in the others the field name `index` is a keyword of the engine and is quoted.
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    bool firstWord = true;
    bool translate = true;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    if (close != u']' && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = qMin(j + 1, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(u"*/"_s, i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            if (firstWord) {
                firstWord = false;
                translate = word.compare(u"create", Qt::CaseInsensitive) != 0
                            && word.compare(u"drop", Qt::CaseInsensitive) != 0
                            && word.compare(u"reindex", Qt::CaseInsensitive) != 0;
            }
            const QChar before = i > 0 ? sql.at(i - 1) : QChar();
            const bool parameter = before == u':' || before == u'@' || before == u'$';
            if (translate && !parameter && word.compare(u"index", Qt::CaseInsensitive) == 0)
                out += u'"' + word.toString() + u'"';
            else
                out += word;
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.begin();
}

Transaction::~Transaction()
{
    if (!m_done && m_connection.inTransaction()) {
        try {
            m_connection.rollback();
        } catch (const Error &) {
            // The connection was closed meanwhile, which already rolled back.
        }
    }
}

void Transaction::commit()
{
    m_done = true;
    m_connection.commit();
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Connection &connection, const QString &sql)
    : m_connection(&connection), m_sql(sql)
{
    m_connection->m_statements.append(this);
}

Statement::~Statement()
{
    finalize();
    if (m_connection)
        m_connection->m_statements.removeOne(this);
}

void Statement::finalize()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_running = false;
    m_texts.clear();
}

int Statement::bindAt(int position, const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return bindValue(m_stmt, position, value);
    if (position < 1 || position > sqlite3_bind_parameter_count(m_stmt))
        return SQLITE_RANGE;
    if (m_texts.size() < position)
        m_texts.resize(sqlite3_bind_parameter_count(m_stmt));
    // The engine reads the text in place; the buffer lives until the parameter is rebound.
    QByteArray utf8 = value.toString().toUtf8();
    const int rc = sqlite3_bind_text64(m_stmt, position, utf8.constData(),
                                       sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    m_texts[position - 1] = std::move(utf8);
    return rc;
}

sqlite3_stmt *Statement::prepared()
{
    if (!m_connection)
        throw Error(u"数据库连接已不存在。"_s);
    if (m_stmt && m_generation == m_connection->generation() && m_connection->isOpen())
        return m_stmt;
    finalize();
    sqlite3 *db = m_connection->handle();
    const QString translated = Connection::translateSql(m_sql);
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v3(db, translated.utf16(), int(translated.size() * 2),
                                        SQLITE_PREPARE_PERSISTENT, &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        throwEngineError(db, rc, m_sql);
    }
    if (!m_stmt)
        throw Error(u"SQL 语句为空。"_s);
    if (tail) {
        const auto *rest = static_cast<const char16_t *>(tail);
        const auto *end = reinterpret_cast<const char16_t *>(translated.utf16()) + translated.size();
        const QStringView restView(rest, end - rest);
        if (!restView.trimmed().isEmpty() && restView.trimmed() != u";")
            throw Error(u"一次只能执行一条 SQL 语句。\n"_s + m_sql);
    }
    m_generation = m_connection->generation();
    m_columns.clear();
    const int count = sqlite3_column_count(m_stmt);
    m_kinds.resize(count);
    for (int i = count - 1; i >= 0; --i) {
        m_columns.insert(QString::fromUtf16(static_cast<const char16_t *>(
                                 sqlite3_column_name16(m_stmt, i))).toLower(),
                         i);
        m_kinds[i] = int(kindOf(sqlite3_column_decltype(m_stmt, i)));
    }
    return m_stmt;
}

Statement &Statement::bind(const QString &name, const QVariant &value)
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    const QString key = name.startsWith(u':') ? name : u':' + name;
    const int position = sqlite3_bind_parameter_index(stmt, key.toUtf8().constData());
    if (position == 0)
        throw Error(u"SQL 语句没有参数“%1”。\n%2"_s.arg(name, m_sql));
    const int rc = bindAt(position, value);
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(stmt), rc, m_sql);
    return *this;
}

Statement &Statement::bind(int position, const QVariant &value)
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    const int rc = bindAt(position, value);
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(stmt), rc, m_sql);
    return *this;
}

Statement &Statement::bindText(int position, QStringView text)
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    if (position < 1 || position > sqlite3_bind_parameter_count(stmt))
        throwEngineError(sqlite3_db_handle(stmt), SQLITE_RANGE, m_sql);
    if (m_texts.size() < position)
        m_texts.resize(sqlite3_bind_parameter_count(stmt));
    // Encoded into the parameter's own buffer, which keeps its capacity between rows; the
    // engine reads it in place until the parameter is bound again.
    QByteArray &utf8 = m_texts[position - 1];
    utf8.resize(m_utf8.requiredSpace(text.size()));
    char *end = m_utf8.appendToBuffer(utf8.data(), text);
    utf8.resize(end - utf8.constData());
    const int rc = sqlite3_bind_text64(stmt, position, utf8.constData(),
                                       sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(stmt), rc, m_sql);
    return *this;
}

Statement &Statement::bindNumber(int position, double number)
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    const int rc = sqlite3_bind_double(stmt, position, number);
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(stmt), rc, m_sql);
    return *this;
}

Statement &Statement::bindInteger(int position, qint64 number)
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    const int rc = sqlite3_bind_int64(stmt, position, number);
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(stmt), rc, m_sql);
    return *this;
}

Statement &Statement::bindNull(int position)
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    const int rc = sqlite3_bind_null(stmt, position);
    if (rc != SQLITE_OK)
        throwEngineError(sqlite3_db_handle(stmt), rc, m_sql);
    return *this;
}

Statement &Statement::bindAll(const Params &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        bind(it.key(), it.value());
    return *this;
}

void Statement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
    m_texts.clear();
}

bool Statement::step()
{
    sqlite3_stmt *stmt = prepared();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        m_running = true;
        return true;
    }
    m_running = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt);
        return false;
    }
    sqlite3 *db = sqlite3_db_handle(stmt);
    const Error error = engineError(db, rc, m_sql);
    sqlite3_reset(stmt);
    throw error;
}

int Statement::execute()
{
    sqlite3_stmt *stmt = prepared();
    if (m_running)
        reset();
    while (step()) {
    }
    return sqlite3_changes(sqlite3_db_handle(stmt));
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_running = false;
}

int Statement::columnCount()
{
    return sqlite3_column_count(prepared());
}

QString Statement::columnName(int column)
{
    return QString::fromUtf16(
            static_cast<const char16_t *>(sqlite3_column_name16(prepared(), column)));
}

QString Statement::declaredType(int column)
{
    return QString::fromUtf8(sqlite3_column_decltype(prepared(), column));
}

int Statement::columnIndex(const QString &name)
{
    prepared();
    const auto it = m_columns.constFind(name.toLower());
    if (it == m_columns.cend())
        throw Error(u"找不到字段“%1”。"_s.arg(name));
    return it.value();
}

QVariant Statement::value(int column)
{
    sqlite3_stmt *stmt = prepared();
    if (!m_running)
        throw Error(u"没有当前记录。"_s);
    if (column < 0 || column >= m_kinds.size())
        throw Error(u"字段序号 %1 超出范围。"_s.arg(column));
    return readValue(stmt, column, Kind(m_kinds.at(column)));
}

QVariant Statement::value(const QString &column)
{
    return value(columnIndex(column));
}

sqlite3_stmt *Statement::currentRow(int column)
{
    sqlite3_stmt *stmt = prepared();
    if (!m_running)
        throw Error(u"没有当前记录。"_s);
    if (column < 0 || column >= m_kinds.size())
        throw Error(u"字段序号 %1 超出范围。"_s.arg(column));
    return stmt;
}

Statement::Storage Statement::storage(int column)
{
    switch (sqlite3_column_type(currentRow(column), column)) {
    case SQLITE_INTEGER:
        return Storage::Integer;
    case SQLITE_FLOAT:
        return Storage::Real;
    case SQLITE_TEXT:
        return Storage::Text;
    case SQLITE_BLOB:
        return Storage::Blob;
    default:
        return Storage::Null;
    }
}

bool Statement::plainValues(int column)
{
    currentRow(column);
    const Kind kind = Kind(m_kinds.at(column));
    return kind != Kind::Boolean && kind != Kind::DateTime;
}

QByteArrayView Statement::textBytes(int column)
{
    sqlite3_stmt *stmt = currentRow(column);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return {text, sqlite3_column_bytes(stmt, column)};
}

double Statement::realValue(int column)
{
    return sqlite3_column_double(currentRow(column), column);
}

qint64 Statement::integerValue(int column)
{
    return sqlite3_column_int64(currentRow(column), column);
}

} // namespace qv::db
