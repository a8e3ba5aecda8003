#pragma once

#include <QString>

#include <array>

namespace qv::db {
class Connection;
}

namespace qv {

// The recent-file list: the fields FilePath1 to FilePath4 of the SysSets record, most recent
// first. An entry that names no file holds "空".
using RecentList = std::array<QString, 4>;

inline constexpr char16_t EmptyRecentEntry[] = u"空";

// Puts `path` at the top of the list. An entry equal to it (letter case counts) is moved up;
// otherwise the last entry drops out. Returns false when the path already is the first entry
// (the list is then unchanged).
bool addToRecentList(RecentList &list, const QString &path);

// The four entries of the first SysSets record.
RecentList readRecentList(db::Connection &connSys);
// Adds `path` to the stored list and returns the list as it now stands.
RecentList storeRecentFile(db::Connection &connSys, const QString &path);

} // namespace qv
