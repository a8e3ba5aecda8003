#pragma once

#include "tablerows.h"

#include <optional>

namespace qv::db {
class Connection;
}

namespace qv::tableimport {

// The last mapping the user chose for a header layout (headerLayout()), kept in the system
// database; nullopt when none was kept. Database errors travel up as db::Error.
std::optional<ColumnMap> loadMapping(db::Connection &connSys, const QString &layout);
void storeMapping(db::Connection &connSys, const QString &layout, const ColumnMap &map);

} // namespace qv::tableimport
