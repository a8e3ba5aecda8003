#include "shots.h"

namespace qv {

void shotsSettings(TFCMainForm &, test::ScriptedPlatform &, const QString &)
{
}

} // namespace qv
