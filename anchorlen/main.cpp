#include "anchoragewindow.h"
#include "icons.h"
#include "translations.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(qv::anchor::applicationTitle());
    QApplication::setDesktopFileName(u"com.qelvomarnis.anchorlen"_s);
    QApplication::setWindowIcon(qv::programIcon(u"qv-anchorlen"_s));
    qv::loadQtChineseTranslations(app);
    qv::anchor::AnchorageWindow form;
    form.show();
    return app.exec();
}
