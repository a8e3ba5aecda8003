#pragma once

#include "projectcomparison.h"

#include <QString>

namespace qv {

class Platform;
class SheetModel;
struct SettingsRecord;

// The lines of a sheet as the comparison sees them: rows whose 计算部位, 项目名称 and 计算表达式
// are all empty are left out (they are not stored either); a summary row gives one line per
// item it totals.
std::vector<ComparedLine> linesOfSheet(const SheetModel &sheet);

// A project file read for a comparison: a copy of it is opened and filled into a sheet of its
// own exactly as opening the project fills the main sheet (the same loader and recalculation,
// under `settings`), so the file itself is only read. `error` says why a file could not be
// read (not a project, damaged, no access); the project is then empty.
struct ProjectReading
{
    ComparedProject project;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
ProjectReading readProjectForComparison(const QString &path, const SettingsRecord &settings,
                                        const Platform &platform);

// Messages of the comparison.
inline constexpr char16_t MsgNotAProject[] = u"%1 不是有效的工程文件。";
inline constexpr char16_t MsgSameFile[] = u"两个工程是同一个文件，且没有未保存的修改：没有可比较的差别。";

} // namespace qv
