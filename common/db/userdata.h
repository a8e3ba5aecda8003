#pragma once

#include <QString>

namespace qv {
class Platform;
}

namespace qv::db {

// The user's own data when the suite is installed: the system database and the label list
// are copied from the installed (read-only) ones into the user's data folder on the first
// start, and an older copy is brought up to a newer installed system database.
//
// Bringing up to date replaces the shipped shapes and the handbook tables with those of the
// installed template, and keeps everything else of the user's copy: the settings record
// (with the recent-file list), the shapes the user added and every other table. Which shapes
// were shipped is remembered in a small stamp file beside the copy, together with the time
// and size of the template the copy was last brought up to.
//
// Does nothing when the data folder is the program folder (a build's stage folder or any
// other writable program folder). False with a reason in `error` when the folder cannot be
// made or written, or the installed template is missing.
bool prepareUserData(const Platform &platform, QString *error = nullptr);

// The stamp file beside the user's system database.
inline constexpr char16_t UserDataStampName[] = u"SysData.stamp";

} // namespace qv::db
