#pragma once

// Conversions between Qt values and the engine's storage, shared by Statement and DataSet.

#include "dberror.h"

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::db::detail {

// How a field's declared type is read and written.
enum class Kind { Integer, Real, Text, Numeric, None, Boolean, DateTime, Blob };
Kind kindOf(const char *declaredType);
Kind kindOf(const QString &declaredType);

// The value as the engine will store it in a field of this kind (numbers in texts of numeric
// fields become numbers, numbers in text fields become texts), so that what a data set keeps
// in memory is what a fresh read gives.
QVariant normalize(const QVariant &value, Kind kind);

// Binds `value` (NULL for an invalid QVariant); returns the engine's result code.
int bindValue(sqlite3_stmt *stmt, int position, const QVariant &value);
QVariant readValue(sqlite3_stmt *stmt, int column, Kind kind);

// Text forms of date-times stored in date-time fields.
QString dateTimeText(const QDateTime &value);

QString quoteIdentifier(const QString &name);

// The Error for a failed engine call (never contains the connection string).
Error engineError(sqlite3 *db, int rc, const QString &sql = {});
[[noreturn]] void throwEngineError(sqlite3 *db, int rc, const QString &sql = {});

} // namespace qv::db::detail
