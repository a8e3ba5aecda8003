// Export of the sheet to a spreadsheet file.
#include "mainunit.h"

namespace qv {

void TFCMainForm::createExportCommands()
{
}

} // namespace qv
