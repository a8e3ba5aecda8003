// The system settings dialog, the companion programs and the about box.
#include "mainunit.h"

namespace qv {

void TFCMainForm::createShellCommands()
{
}

} // namespace qv
