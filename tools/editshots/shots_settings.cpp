// The settings dialog on both tabs and the about box.
#include "aboutbox.h"
#include "colourbox.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "settingsdialog.h"
#include "shots.h"

#include <QMenu>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace qv {

void shotsSettings(MainWindow &form, test::ScriptedPlatform &platform, const QString &out)
{
    SettingsDialog settings(platform, form.systemDatabase, form.projectDatabase, &form);
    settings.show();
    save(&settings, out, u"settings-system"_s);
    QMenu *colours = settings.RzccbHZH->menu();
    colours->popup(settings.RzccbHZH->mapToGlobal(QPoint(0, settings.RzccbHZH->height())));
    save(colours, out, u"settings-colours"_s);
    colours->hide();
    settings.tabs->setCurrentIndex(1);
    save(&settings, out, u"settings-titles"_s);
    settings.hide();

    AboutBox about(platform, &form);
    about.show();
    save(&about, out, u"about"_s);
    about.hide();
}

} // namespace qv
