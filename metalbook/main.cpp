#include "guardedapplication.h"
#include "handbookwindow.h"
#include "icons.h"
#include "platform.h"
#include "translations.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    qv::GuardedApplication app(argc, argv);
    qv::GuardedApplication::setDesktopFileName(u"com.qelvomarnis.metalbook"_s);
    qv::GuardedApplication::setWindowIcon(qv::programIcon(u"qv-metalbook"_s));
    qv::loadQtChineseTranslations(app);
    qv::QtPlatform platform;
    app.setPlatform(&platform);
    return qv::metalbook::runHandbook(platform);
}
