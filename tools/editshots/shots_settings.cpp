// The settings dialog on both tabs and the about box.
#include "aboutsys.h"
#include "mainunit.h"
#include "scriptedplatform.h"
#include "shots.h"
#include "syssetform.h"

#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace qv {

void shotsSettings(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out)
{
    TSysSetForm settings(platform, form.ConnSys, form.ConnProj, &form);
    settings.show();
    save(&settings, out, u"settings-system"_s);
    settings.PageControl1->setCurrentIndex(1);
    save(&settings, out, u"settings-titles"_s);
    settings.hide();

    Taboutsys about(platform, &form);
    about.show();
    save(&about, out, u"about"_s);
    about.hide();
}

} // namespace qv
