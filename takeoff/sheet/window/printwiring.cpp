// Printing: the print selection and the report window.
#include "mainunit.h"

namespace qv {

void TFCMainForm::createPrintingCommands()
{
}

} // namespace qv
