#pragma once

#include <QString>

namespace qv {

// The program folder a command-line tool reads the system database and templates from, with a
// trailing slash: the folder given (--program-folder), else the tool's own folder when it holds
// the system database, else $QV_STAGE_DIR, else the build's program folder.
QString programFolderFor(const QString &given = {});

} // namespace qv
