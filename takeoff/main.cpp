#include "guardedapplication.h"
#include "icons.h"
#include "mainunit.h"
#include "platform.h"
#include "translations.h"

#include <QScreen>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    qv::GuardedApplication app(argc, argv);
    qv::GuardedApplication::setApplicationName(qv::TFCMainForm::ProgramTitle);
    qv::GuardedApplication::setWindowIcon(qv::programIcon(u"qv-takeoff"_s));
    qv::loadQtChineseTranslations(app);
    qv::QtPlatform platform;
    app.setPlatform(&platform);
    qv::TFCMainForm window(platform);
    if (!window.FormCreate())
        return 1;
    // Maximised; the full screen also where no window manager maximises it.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
