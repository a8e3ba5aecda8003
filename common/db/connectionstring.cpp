#include "connectionstring.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace qv::db {

namespace {

const QStringList &knownKeys()
{
    static const QStringList keys = {
        u"provider"_s, u"password"_s, u"user id"_s, u"data source"_s, u"mode"_s,
        u"extended properties"_s, u"locale identifier"_s, u"persist security info"_s,
        u"jet oledb:compact without replica repair"_s, u"jet oledb:create system database"_s,
        u"jet oledb:database locking mode"_s, u"jet oledb:database password"_s,
        u"jet oledb:don't copy locale on compact"_s, u"jet oledb:encrypt database"_s,
        u"jet oledb:engine type"_s, u"jet oledb:global bulk transactions"_s,
        u"jet oledb:global partial bulk ops"_s, u"jet oledb:new database password"_s,
        u"jet oledb:registry path"_s, u"jet oledb:sfp"_s, u"jet oledb:system database"_s};
    return keys;
}

// True when `text` at `pos` starts "<known key>=" (or is at its end).
bool startsPair(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return true;
    const qsizetype eq = text.indexOf(u'=', pos);
    if (eq < 0)
        return false;
    return knownKeys().contains(text.mid(pos, eq - pos).trimmed().toLower());
}

} // namespace

ConnectionString::ConnectionString(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(u'=', pos);
        if (eq < 0)
            break;
        const QString key = text.mid(pos, eq - pos).trimmed().toLower();
        qsizetype end = eq + 1;
        for (;;) {
            end = text.indexOf(u';', end);
            if (end < 0 || startsPair(text, end + 1))
                break;
            ++end;
        }
        if (end < 0)
            end = text.size();
        QString value = text.mid(eq + 1, end - eq - 1);
        if (value == u"\"\""_s)
            value.clear();
        if (!key.isEmpty())
            m_values.insert(key, value);
        pos = end + 1;
    }
}

QString ConnectionString::value(const QString &key) const
{
    return m_values.value(key.toLower());
}

bool ConnectionString::contains(const QString &key) const
{
    return m_values.contains(key.toLower());
}

} // namespace qv::db
