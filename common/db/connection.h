#pragma once

#include "dberror.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::db {

class Statement;

// Named parameters of an SQL text, keyed by name without the colon: {{u"d"_s, 3}} for ":d".
using Params = QVariantMap;

// A connection to one database file of the suite. It takes the provider connection string
// that CreateAdoLink builds, and opens the file named by its "Data Source" on demand (open(),
// or the first statement or data set that needs it), after checking the account of the string
// against the workgroup file the string names. SQL texts are written in the dialect the
// programs were written for; the few spellings the engine does not take are translated here
// (the column name `index`). Table and field names are case-insensitive.
//
// Every failure throws Error. The connection is not copyable; data sets and statements keep a
// reference to it and must not outlive it.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The connection string as it was set (it holds the password: never log or show it).
    const QString &connectionString() const { return m_connectionString; }
    // Setting the string closes an open connection first.
    void setConnectionString(const QString &connectionString);
    // The "Data Source" of the string (empty when there is none).
    QString databasePath() const;

    bool isOpen() const { return m_db != nullptr; }
    // Checks the workgroup file and account, then opens the database file. Does nothing when
    // already open. Throws Error: missing/damaged workgroup file, wrong account, missing file,
    // a file that is not a database.
    void open();
    // Closes the connection; an open transaction is rolled back. Harmless when closed.
    void close();

    // Runs one statement that returns no rows (delete, update, insert, alter, create) and
    // returns the number of records it changed.
    int exec(const QString &sql, const Params &params = {});
    // The first column of the first row of a query; an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const Params &params = {});

    // Transactions. They nest: an inner begin/commit is a savepoint of the outer one.
    // Prefer the Transaction guard below. A statement or post outside a transaction is a
    // transaction of its own and waits for the disk, so bulk work (filling a table, deleting
    // its records one by one) belongs in one transaction: it is then also all-or-nothing.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // The tables of the database (as they are spelled in the schema), and the fields of one
    // table in their declared order. hasTable / fieldNames ignore letter case of `table`.
    QStringList tableNames();
    bool hasTable(const QString &table);
    QStringList fieldNames(const QString &table);

    // The key of the last inserted record (the auto-number of an INTEGER PRIMARY KEY field).
    qint64 lastInsertId();

    // The SQL actually given to the engine for `sql` (exposed for tests and diagnostics).
    static QString translateSql(const QString &sql);

    // Opens the connection when needed and returns the engine handle. For the layer's own
    // classes; other code uses Statement and DataSet.
    sqlite3 *handle();
    // Incremented on every open, so that prepared statements know to prepare again.
    quint64 generation() const { return m_generation; }

    // How long a statement waits for another process's write to finish before failing.
    static constexpr int BusyTimeoutMs = 15000;

private:
    friend class Statement;

    QString m_connectionString;
    sqlite3 *m_db = nullptr;
    QList<Statement *> m_statements; // live statements, finalized when the connection closes
    quint64 m_generation = 0;
    int m_transactionDepth = 0;
};

// Rolls back on destruction unless commit() was called.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

// One prepared SQL statement, reused across executions: bind, step, read, reset. This is the
// fast path for bulk work; the text is translated and prepared once (again only after the
// connection was closed and reopened).
class Statement
{
public:
    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds by name (":d" or "d") or by 1-based position. Bindings stay until clearBindings().
    Statement &bind(const QString &name, const QVariant &value);
    Statement &bind(int position, const QVariant &value);
    // Typed binds by position for bulk writes, without a QVariant per field. A text is bound
    // as UTF-8 from a buffer kept per parameter and reused from row to row (an empty text is
    // bound as '', not NULL).
    Statement &bindText(int position, QStringView text);
    Statement &bindNumber(int position, double number);
    Statement &bindInteger(int position, qint64 number);
    Statement &bindNull(int position);
    Statement &bindAll(const Params &params);
    void clearBindings();

    // Advances to the next result row; false when there is none (the statement is then reset).
    bool step();
    // Runs the statement to completion and returns the number of records changed.
    int execute();
    // Ends the current run so the statement can run again with new bindings.
    void reset();

    int columnCount();
    QString columnName(int column);
    // The engine's declared type of a result column ("TEXT", "DOUBLE", "BOOLEAN", ...).
    QString declaredType(int column);
    // The value of a column of the current row, converted by its declared type (booleans as
    // bool, date-times as QDateTime, long binary as QByteArray, NULL as an invalid QVariant).
    QVariant value(int column);
    QVariant value(const QString &column);
    // Bulk reads of the current row without a QVariant. storage() is how the engine holds
    // the column's value; the other readers give that value as the engine has it and are
    // what value() gives only when plainValues(column) holds (no conversion by a boolean or
    // date-time declared type). textBytes() is valid until the next step or reset.
    enum class Storage { Null, Integer, Real, Text, Blob };
    Storage storage(int column);
    bool plainValues(int column);
    QByteArrayView textBytes(int column);
    double realValue(int column);
    qint64 integerValue(int column);

private:
    friend class Connection;
    sqlite3_stmt *prepared();
    sqlite3_stmt *currentRow(int column);
    void finalize();
    int columnIndex(const QString &name);
    int bindAt(int position, const QVariant &value);

    Connection *m_connection; // null once the connection is destroyed
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    quint64 m_generation = 0;
    bool m_running = false;
    QHash<QString, int> m_columns; // lower-case name -> index
    QList<int> m_kinds;            // per column: how its declared type converts
    QList<QByteArray> m_texts;     // UTF-8 of bound texts, kept until rebound (no engine copy)
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// The records of one table, or of one query, held in memory with a current record, like the
// table and query components the windows use. Records come back in stored order: a table's in
// the order they were appended, a query's in the order the engine returns them (a plain
// single-table query is also kept in append order). Records of a table, and of a plain
// single-table query, can be appended, edited and deleted; the change reaches the database
// when posted. Field names are case-insensitive.
class DataSet
{
public:
    explicit DataSet(Connection &connection);
    ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // Opens every record of `table`.
    void openTable(const QString &table);
    // Runs a query and holds its result rows.
    void openQuery(const QString &sql, const Params &params = {});
    // Reads the same table or query again (same parameters); the position is kept if possible.
    void refresh();
    // Drops the records and any unposted edit.
    void close();
    bool isOpen() const { return m_open; }

    // The fields of the result, spelled as the table declares them (field names compared
    // exactly here are compared with their stored case).
    const QStringList &fieldNames() const { return m_fields; }
    bool hasField(const QString &name) const;

    int recordCount() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.isEmpty(); }

    // Navigation. position() is 0-based; eof() is true past the last record (and when empty).
    void first();
    void next();
    void last();
    bool eof() const;
    int position() const { return m_pos; }
    void setPosition(int position);

    // Fields of the current record (or of the record being appended/edited). Unknown field:
    // Error.
    QVariant value(const QString &field) const;
    QString text(const QString &field) const;   // NULL gives an empty text
    double number(const QString &field) const;  // NULL gives 0; text that is no number: Error
    qint64 integer(const QString &field) const; // NULL gives 0; text that is no number: Error
    bool boolean(const QString &field) const;   // NULL gives false
    QVariant value(int field) const;

    // Editing. append() starts a new record (fields NULL except the table's defaults),
    // edit() puts the current record into edit mode; setValue() assigns fields; post() writes
    // them (an appended record becomes the last and current record, with its auto-number
    // filled in); cancel() drops them. remove() deletes the current record at once.
    enum class State { Browse, Insert, Edit };
    State state() const { return m_state; }
    void append();
    void edit();
    void setValue(const QString &field, const QVariant &value);
    void post();
    void cancel();
    void remove();
    // Deletes every record of the data set, one by one from the first, in one transaction.
    void removeAll();

private:
    struct Source;
    void load();
    void clearRecords();
    int fieldIndex(const QString &name) const;
    void requireEditable() const;
    void requireCurrent() const;
    void postInsert();
    void insertFields(Statement &insert);
    void postEdit();

    Connection &m_connection;
    std::unique_ptr<Source> m_source;
    bool m_open = false;
    QStringList m_fields;
    QStringList m_types;
    QHash<QString, int> m_fieldIndex; // lower-case name -> index
    QList<QVariantList> m_records;
    QList<qint64> m_rowIds; // per record, when editable
    int m_pos = 0;
    State m_state = State::Browse;
    QVariantList m_buffer;
    QByteArray m_assigned; // per field '1' when set since append()/edit(), else '0'
};

} // namespace qv::db
