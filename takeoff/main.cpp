#include "mainunit.h"
#include "platform.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::TFCMainForm::ProgramTitle);
    qv::QtPlatform platform;
    qv::TFCMainForm window(platform);
    if (!window.FormCreate())
        return 1;
    // Maximised; the full screen also where no window manager maximises it.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
