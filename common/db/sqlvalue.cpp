#include "sqlvalue.h"

#include "dberror.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace qv::db::detail {

namespace {

bool contains(const QByteArray &upper, const char *part)
{
    return upper.contains(part);
}

// A well-formed decimal literal as the engine recognises one (no inf/nan/hex).
bool looksNumeric(const QString &text)
{
    if (text.isEmpty())
        return false;
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E')
            return false;
    }
    return digit;
}

QVariant numberFromText(const QString &text, Kind kind)
{
    const QString t = text.trimmed();
    if (!looksNumeric(t))
        return text;
    bool ok = false;
    const qlonglong i = t.toLongLong(&ok);
    if (ok)
        return kind == Kind::Real ? QVariant(double(i)) : QVariant(i);
    const double d = t.toDouble(&ok);
    if (!ok)
        return text;
    if (kind != Kind::Real && d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return QVariant(qlonglong(d));
    return d;
}

} // namespace

Kind kindOf(const char *declaredType)
{
    if (!declaredType || !*declaredType)
        return Kind::None;
    const QByteArray upper = QByteArray(declaredType).toUpper();
    if (contains(upper, "BOOL") || upper == "BIT" || upper == "YESNO" || upper == "LOGICAL")
        return Kind::Boolean;
    if (contains(upper, "DATE") || contains(upper, "TIME"))
        return Kind::DateTime;
    if (contains(upper, "BLOB") || contains(upper, "BINARY") || contains(upper, "IMAGE"))
        return Kind::Blob;
    if (contains(upper, "INT"))
        return Kind::Integer;
    if (contains(upper, "CHAR") || contains(upper, "CLOB") || contains(upper, "TEXT"))
        return Kind::Text;
    if (contains(upper, "REAL") || contains(upper, "FLOA") || contains(upper, "DOUB"))
        return Kind::Real;
    return Kind::Numeric;
}

Kind kindOf(const QString &declaredType)
{
    return kindOf(declaredType.toUtf8().constData());
}

QVariant normalize(const QVariant &value, Kind kind)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.metaType().id();
    switch (kind) {
    case Kind::Boolean:
        if (type == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            if (t == u"true"_s || t == u"yes"_s || t == u"-1"_s || t == u"1"_s)
                return true;
            if (t == u"false"_s || t == u"no"_s || t == u"0"_s || t.isEmpty())
                return false;
            return value;
        }
        return value.toBool();
    case Kind::DateTime:
        if (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime)
            return value;
        return value;
    case Kind::Blob:
    case Kind::None:
        return value;
    case Kind::Text:
        switch (type) {
        case QMetaType::Bool:
            return QString::number(value.toBool() ? 1 : 0);
        case QMetaType::Double:
        case QMetaType::Float:
            return QString::number(value.toDouble(), 'g', 15);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QString::number(value.toLongLong());
        default:
            return value;
        }
    case Kind::Integer:
    case Kind::Real:
    case Kind::Numeric:
        switch (type) {
        case QMetaType::QString:
            return numberFromText(value.toString(), kind);
        case QMetaType::Bool:
            return kind == Kind::Real ? QVariant(value.toBool() ? 1.0 : 0.0)
                                      : QVariant(qlonglong(value.toBool() ? 1 : 0));
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (kind != Kind::Real && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return qlonglong(d);
            return d;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return kind == Kind::Real ? QVariant(value.toDouble()) : QVariant(value.toLongLong());
        default:
            return value;
        }
    }
    return value;
}

QString dateTimeText(const QDateTime &value)
{
    return value.toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s);
}

int bindValue(sqlite3_stmt *stmt, int position, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, position);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, position, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sqlite3_bind_int64(stmt, position, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, position, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(stmt, position, 0);
        return sqlite3_bind_blob64(stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        return bindValue(stmt, position, dateTimeText(value.toDateTime()));
    case QMetaType::QDate:
        return bindValue(stmt, position, value.toDate().toString(u"yyyy-MM-dd"_s));
    case QMetaType::QTime:
        return bindValue(stmt, position, value.toTime().toString(u"hh:mm:ss.zzz"_s));
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(stmt, position, text.utf16(), int(text.size() * 2),
                                   SQLITE_TRANSIENT);
    }
    }
}

QVariant readValue(sqlite3_stmt *stmt, int column, Kind kind)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qlonglong v = sqlite3_column_int64(stmt, column);
        if (kind == Kind::Boolean)
            return v != 0;
        return v;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, column);
        if (kind == Kind::Boolean)
            return v != 0;
        return v;
    }
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        QString s = QString::fromUtf8(text, bytes);
        if (kind == Kind::Boolean) {
            const QVariant b = normalize(s, Kind::Boolean);
            if (b.metaType().id() == QMetaType::Bool)
                return b;
        } else if (kind == Kind::DateTime) {
            QDateTime dt = QDateTime::fromString(s, u"yyyy-MM-dd hh:mm:ss.zzz"_s);
            if (!dt.isValid())
                dt = QDateTime::fromString(s, u"yyyy-MM-dd hh:mm:ss"_s);
            if (!dt.isValid())
                dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!dt.isValid() && s.size() == 10)
                dt = QDateTime(QDate::fromString(s, u"yyyy-MM-dd"_s), QTime(0, 0));
            if (dt.isValid())
                return dt;
        }
        return s;
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(stmt, column);
        const int bytes = sqlite3_column_bytes(stmt, column);
        return QByteArray(static_cast<const char *>(data), bytes);
    }
    }
    return {};
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

void throwEngineError(sqlite3 *db, int rc, const QString &sql)
{
    throw engineError(db, rc, sql);
}

Error engineError(sqlite3 *db, int rc, const QString &sql)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db))
                              : QString::fromUtf8(sqlite3_errstr(rc));
    QString text;
    bool withDetail = true;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = u"数据库正被其他程序使用，请稍后再试。"_s;
        break;
    case SQLITE_READONLY:
        text = u"数据库文件是只读的，无法写入。"_s;
        break;
    case SQLITE_FULL:
        text = u"磁盘已满，无法写入数据库。"_s;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        text = u"数据库文件已损坏或不是有效的数据库文件。"_s;
        break;
    default:
        text = u"数据库错误："_s + detail;
        withDetail = false;
        break;
    }
    if (withDetail)
        text += u"（"_s + detail + u"）"_s;
    if (!sql.isEmpty())
        text += u"\n"_s + sql;
    return Error(text);
}

} // namespace qv::db::detail
