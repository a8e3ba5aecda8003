#include "shots.h"

namespace qv {

void shotsDesktop(TFCMainForm &, test::ScriptedPlatform &, const QString &)
{
}

} // namespace qv
