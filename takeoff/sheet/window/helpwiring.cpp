// The help window: 帮助主题 and F1.
#include "mainunit.h"

namespace qv {

void TFCMainForm::createHelpCommands()
{
}

} // namespace qv
