#include "shots.h"

namespace qv {

void shotsShapes(TFCMainForm &, test::ScriptedPlatform &, const QString &)
{
}

} // namespace qv
