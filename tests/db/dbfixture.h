#pragma once

// A program folder in a temporary directory with its own system directory holding an account
// file and the matching workgroup file, and small helpers to make databases in it.

#include "account.h"
#include "scriptedplatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace qv::test {

inline db::WorkgroupAccount testAccount()
{
    return {QStringLiteral("Tu4fGh7JkL2mNp"), QStringLiteral("Qw3eRt5yUi8oPa")};
}

class DbFolder
{
public:
    DbFolder()
    {
        root = dir.path() + QLatin1Char('/');
        systemDir = dir.path() + QStringLiteral("/system");
        QDir().mkpath(systemDir);
        db::writeAccountFile(systemDir + QStringLiteral("/QVAccount.conf"), testAccount());
        db::writeWorkgroupFile(systemDir + QStringLiteral("/QVPwd.pwd"), testAccount());
    }

    QString path(const QString &name) const { return root + name; }
    QString workgroup() const { return systemDir + QStringLiteral("/QVPwd.pwd"); }

    // Creates (or replaces) a database file from SQL run with the engine directly.
    bool makeDatabase(const QString &name, const char *sql) const
    {
        QFile::remove(path(name));
        sqlite3 *handle = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(path(name)).constData(), &handle) == SQLITE_OK
                  && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(handle);
        return ok;
    }

    QTemporaryDir dir;
    QString root;
    QString systemDir;
};

} // namespace qv::test
