#pragma once

#include "settingsrecord.h"

#include <Qt>

#include <optional>

class QTimer;

namespace qv::db {
class Connection;
}

namespace qv {

// Reading and writing the SysSets record of the system database and the ProjectInfo record
// of the open project. Database errors are not caught here: they travel up as db::Error.

// Reads the first SysSets record into a settings record (opening `connSys` when it is
// closed), converting the auto-save interval to milliseconds and the print content to the
// print selection. The recent-file fields are not part of the record.
SettingsRecord loadSettings(db::Connection &connSys);

// The field of the save notice setting, which system databases made before it lack.
inline const QString SaveNoticeField = QStringLiteral("SaveNotice");

// Adds to the SysSets table the fields that an older system database lacks, with their
// defaults; called before the settings dialog writes them.
void addMissingSettingsFields(db::Connection &connSys);

// Writes the five alignment types, XSW and InsertBDS into the first SysSets record.
void storeDisplaySettings(db::Connection &connSys, const SettingsRecord &settings);

// Reads JSDW, Name, CreateDate and ModifyDate of the project's ProjectInfo record.
ProjectHeader readProjectHeader(db::Connection &connProj);


// Alignment codes of the settings: 1 left, 2 centre, 3 right; anything else means "leave as
// it is" (nullopt). The reverse gives 1 for a column without an explicit alignment.
std::optional<Qt::Alignment> alignmentFromType(int type);
int typeFromAlignment(Qt::Alignment alignment);

// The timer interval for the record's auto-save setting; 0 means the timer must not run.
// (A Qt timer of interval 0 would fire on every pass of the event loop.)
void restartAutoSaveTimer(QTimer &autoSaveTimer, qint64 intervalMs);

} // namespace qv
