#include "shots.h"

namespace qv {

void shotsHelp(TFCMainForm &, test::ScriptedPlatform &, const QString &)
{
}

} // namespace qv
