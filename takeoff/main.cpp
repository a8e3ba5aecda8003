#include "guardedapplication.h"
#include "mainunit.h"
#include "platform.h"

#include <QScreen>

int main(int argc, char *argv[])
{
    qv::GuardedApplication app(argc, argv);
    qv::GuardedApplication::setApplicationName(qv::TFCMainForm::ProgramTitle);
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
