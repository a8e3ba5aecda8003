#pragma once

#include "account.h"
#include "connection.h"

#include <QString>

class QWidget;

namespace qv {
class Platform;
}

namespace qv::db {

// The system database beside each program.
inline constexpr char16_t SystemDatabaseName[] = u"SysData.qvg";

// The provider connection string for `databasePath`, secured by the workgroup file
// `workgroupPath` and logged in with `account`: twenty "key=value;" pairs in fixed order.
QString adoConnectionString(const QString &databasePath, const QString &workgroupPath,
                            const WorkgroupAccount &account);

// Points `conn` at `databasePath`. Returns false, leaving `conn` untouched (its open state and
// its string), when the platform has no system directory, when the workgroup file "QVPwd.pwd"
// is not in it, or when the database file does not exist. Otherwise closes `conn`, sets its
// connection string and returns true; the connection stays closed. Shows nothing and throws
// nothing; a wrong account or a damaged file shows only when the connection is opened.
bool CreateAdoLink(const QString &databasePath, Connection &conn, const Platform &platform);

// Start-up of takeoff and metalbook: CreateAdoLink for SysData.qvg in the program folder,
// then open the connection. On any failure shows "系统文件丢失，请重新安装软件！" (caption
// "错误", error icon, owned by `parent`) and returns false; the caller then ends without
// showing its window. On success the connection is left open.
bool connectSystemDatabase(Connection &conn, Platform &platform, QWidget *parent = nullptr);

} // namespace qv::db
