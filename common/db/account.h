#pragma once

#include <QString>

namespace qv {
class Platform;
}

namespace qv::db {

// The workgroup account every database of the suite grants its rights to. Both programs read
// it from the account file in the system directory (installed with the system, readable by
// its owner only); it is never a literal in the code and never logged or shown.
struct WorkgroupAccount
{
    QString user;
    QString password;

    bool isValid() const { return !user.isEmpty() && !password.isEmpty(); }
};

// File names inside the system directory.
inline constexpr char16_t WorkgroupFileName[] = u"QVPwd.pwd";
inline constexpr char16_t AccountFileName[] = u"QVAccount.conf";

// The workgroup file as CreateAdoLink names it: the system directory, a separator, "QVPwd.pwd".
// Empty when the platform knows no system directory.
QString workgroupFilePath(const Platform &platform);
// The account file beside the workgroup file.
QString accountFilePath(const Platform &platform);

// Reads the account from the account file. A missing or unreadable file gives an invalid
// (empty) account; connections made with it fail to open like a wrong account does.
WorkgroupAccount loadAccount(const Platform &platform);
WorkgroupAccount loadAccountFile(const QString &path);

// Writes the account file (mode 0600). Used by the build and by tests.
bool writeAccountFile(const QString &path, const WorkgroupAccount &account);

// Writes a workgroup file for `account`: the user name and a salted PBKDF2-SHA256 hash of the
// password, never the password itself. Used by the build and by tests.
bool writeWorkgroupFile(const QString &path, const WorkgroupAccount &account);

// Checks `user`/`password` against the workgroup file at `path`. Throws Error when the file is
// missing or damaged, or when the account is not the one it holds.
void verifyWorkgroupAccount(const QString &path, const QString &user, const QString &password);

} // namespace qv::db
