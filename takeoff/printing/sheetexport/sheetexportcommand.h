#pragma once

#include "sheetworkbook.h"

#include <QString>

class QWidget;

namespace qv {

class Platform;
class Progress;

namespace sheetexport {

// The file types of the export dialog; .xls is the default.
inline constexpr char16_t XlsFilter[] = u"Excel 97-2003 工作簿 (*.xls)";
inline constexpr char16_t XlsxFilter[] = u"Excel 工作簿 (*.xlsx)";

// What the export of the sheet needs from the main window.
struct ExportEnvironment
{
    Platform &platform;
    QWidget *window = nullptr;  // owner of the dialog and the boxes
    QString projectFolder;      // "我的文件" in the program folder
    Progress *progress = nullptr;
    // The project file (a bare name for a project never saved). The dialog proposes its
    // folder (or the folder of the last export) and its name.
    QString projectPath;
};

// The export of the sheet to a spreadsheet file (exportExcelAction): the save dialog, the
// question before replacing a file (No returns to the dialog), the workbook written by its
// file type through a temporary file, and an error box when it cannot be written. A sheet
// longer than .xls holds is offered as .xlsx instead. Quantities are number cells in both
// types. No box follows success; the caller says in the status bar where the file went.
// Returns the path written, empty when nothing was.
QString exportSheet(const ExportEnvironment &env, const SheetModel &model, const SheetLook &look,
                    int decimals);

} // namespace sheetexport
} // namespace qv
