#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

namespace qv {
struct ProjectHeader;
struct SettingsRecord;
}

namespace qv::report {

// The values of the report's variables, from the settings in memory and the open project's
// header. `today` is the date tmpDate gives for PrintDate 1. A variable without a value
// (tmpDate for PrintDate other than 1, 2 and 3) is missing from the table.
QHash<QString, QVariant> reportVariables(const SettingsRecord &settings,
                                         const ProjectHeader &header,
                                         const QDate &today = QDate::currentDate());

} // namespace qv::report
