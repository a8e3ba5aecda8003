#include "createadolink.h"
#include "userdata.h"

#include "platform.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qv::db {

QString adoConnectionString(const QString &databasePath, const QString &workgroupPath,
                            const WorkgroupAccount &account)
{
    const QString empty = u"\"\""_s;
    const std::pair<QString, QString> pairs[] = {
        {u"Provider"_s, u"Microsoft.Jet.OLEDB.4.0"_s},
        {u"Password"_s, account.password},
        {u"User ID"_s, account.user},
        {u"Data Source"_s, databasePath},
        {u"Mode"_s, u"Share Deny None"_s},
        {u"Extended Properties"_s, empty},
        {u"Locale Identifier"_s, u"1033"_s},
        {u"Jet OLEDB:Compact Without Replica Repair"_s, u"False"_s},
        {u"Jet OLEDB:Create System Database"_s, u"False"_s},
        {u"Jet OLEDB:Database Locking Mode"_s, u"1"_s},
        {u"Jet OLEDB:Database Password"_s, empty},
        {u"Jet OLEDB:Don't Copy Locale on Compact"_s, u"False"_s},
        {u"Jet OLEDB:Encrypt Database"_s, u"False"_s},
        {u"Jet OLEDB:Engine Type"_s, u"0"_s},
        {u"Jet OLEDB:Global Bulk Transactions"_s, u"1"_s},
        {u"Jet OLEDB:Global Partial Bulk Ops"_s, u"2"_s},
        {u"Jet OLEDB:New Database Password"_s, empty},
        {u"Jet OLEDB:Registry Path"_s, empty},
        {u"Jet OLEDB:SFP"_s, u"False"_s},
        {u"Jet OLEDB:System database"_s, workgroupPath},
    };
    QString text;
    for (const auto &[key, value] : pairs)
        text += key + u'=' + value + u';';
    return text;
}

bool CreateAdoLink(const QString &databasePath, Connection &conn, const Platform &platform)
{
    const QString workgroup = workgroupFilePath(platform);
    if (workgroup.isEmpty())
        return false;
    if (!QFileInfo(workgroup).isFile() || !QFileInfo(databasePath).isFile())
        return false;
    conn.close();
    conn.setConnectionString(adoConnectionString(databasePath, workgroup, loadAccount(platform)));
    return true;
}

bool connectSystemDatabase(Connection &conn, Platform &platform, QWidget *parent)
{
    // Installed, the user works on an own copy of the system database, made (or brought up
    // to a newer template) here; a failure shows as a missing system file below.
    prepareUserData(platform);
    bool ok = CreateAdoLink(platform.dataFolder() + QString::fromUtf16(SystemDatabaseName), conn,
                            platform);
    if (ok) {
        // A damaged database or workgroup file, or a wrong account, would otherwise surface
        // only at the first read, after the window has been built on missing settings.
        try {
            conn.open();
        } catch (const Error &) {
            ok = false;
        }
    }
    if (!ok)
        platform.messageBox(parent, u"系统文件丢失，请重新安装软件！"_s, u"错误"_s,
                            Platform::Icon::Error, Platform::Buttons::Ok);
    return ok;
}

} // namespace qv::db
