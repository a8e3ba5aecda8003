// The settings dialog on both tabs and the about box.
#include "aboutsys.h"
#include "colourbox.h"
#include "mainunit.h"
#include "scriptedplatform.h"
#include "shots.h"
#include "syssetform.h"

#include <QMenu>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace qv {

void shotsSettings(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out)
{
    TSysSetForm settings(platform, form.ConnSys, form.ConnProj, &form);
    settings.show();
    save(&settings, out, u"settings-system"_s);
    QMenu *colours = settings.RzccbHZH->menu();
    colours->popup(settings.RzccbHZH->mapToGlobal(QPoint(0, settings.RzccbHZH->height())));
    save(colours, out, u"settings-colours"_s);
    colours->hide();
    settings.PageControl1->setCurrentIndex(1);
    save(&settings, out, u"settings-titles"_s);
    settings.hide();

    Taboutsys about(platform, &form);
    about.show();
    save(&about, out, u"about"_s);
    about.hide();
}

} // namespace qv
