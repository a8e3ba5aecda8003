#pragma once

#include <QHash>
#include <QString>

namespace qv::db {

// The key=value; pairs of a provider connection string. Keys compare without letter case;
// a value of two double-quote characters is an empty value. Paths are not quoted in these
// strings, so a ';' only ends a value when a known key follows it.
class ConnectionString
{
public:
    explicit ConnectionString(const QString &text);
    QString value(const QString &key) const;
    bool contains(const QString &key) const;

private:
    QHash<QString, QString> m_values; // lower-case key -> value
};

} // namespace qv::db
