// The shape calculator and the shape library editor.
#include "mainunit.h"

namespace qv {

void TFCMainForm::createShapeCommands()
{
}

} // namespace qv
