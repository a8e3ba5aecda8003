#pragma once

#include <QString>

namespace qv::xls {

// Where the save dialog of an export starts: in the folder of the last export of this run of
// the program, else in the project's folder (`fallbackFolder`, 我的文件, for a project that
// has never been saved), with the project's name and `suffix` as the file name.
// `projectPath` is the project file, or a bare name for a new project.
QString proposedExportPath(const QString &projectPath, const QString &fallbackFolder,
                           const QString &suffix);

// Remembers the folder of a file just written for the next export's dialog.
void rememberExportFolder(const QString &writtenFile);

// What the status bar says after an export.
QString exportedMessage(const QString &writtenFile);

} // namespace qv::xls
