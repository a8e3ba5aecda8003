#include "guardedapplication.h"
#include "icons.h"
#include "mainwindow.h"
#include "platform.h"
#include "projectcommands.h"
#include "singleinstance.h"
#include "translations.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Opens what a later start handed over, once no dialog of this instance is in the way.
void openHandedOver(qv::MainWindow &window, const QStringList &files)
{
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(500, &window, [&window, files] { openHandedOver(window, files); });
        return;
    }
    if (window.isMinimized())
        window.showMaximized();
    window.raise();
    window.activateWindow();
    // One project at a time: the last file named is the one left open.
    for (const QString &file : files)
        window.project().openFromCommandLine(file);
}

} // namespace

int main(int argc, char *argv[])
{
    qv::GuardedApplication app(argc, argv);
    qv::GuardedApplication::setApplicationName(qv::MainWindow::ProgramTitle);
    qv::GuardedApplication::setDesktopFileName(u"com.qelvomarnis.takeoff"_s);
    qv::GuardedApplication::setWindowIcon(qv::programIcon(u"qv-takeoff"_s));
    qv::loadQtChineseTranslations(app);
    qv::QtPlatform platform;
    app.setPlatform(&platform);

    // A running takeoff of this user (and data folder) gets the files named here instead.
    const QStringList files = qv::filesFromArguments(app.arguments().mid(1));
    qv::SingleInstance instance(u"takeoff"_s, platform.dataFolder());
    if (instance.forwardOrListen(files))
        return 0;

    qv::MainWindow window(platform);
    if (!window.initialize())
        return 1;
    QObject::connect(&instance, &qv::SingleInstance::filesReceived, &window,
                     [&window](const QStringList &handed) { openHandedOver(window, handed); });
    // Maximised; the full screen also where no window manager maximises it.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    // Unsaved work of an instance that did not end cleanly, then the files named here.
    QTimer::singleShot(0, &window, [&window, files] {
        window.project().offerRecovery();
        for (const QString &file : files)
            window.project().openFromCommandLine(file);
    });
    return app.exec();
}
