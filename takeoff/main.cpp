#include "mainunit.h"
#include "platform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::TFCMainForm::ProgramTitle);
    qv::QtPlatform platform;
    qv::TFCMainForm window(platform);
    if (!window.FormCreate())
        return 1;
    window.showMaximized();
    return app.exec();
}
