#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace qv {

bool loadQtChineseTranslations(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Dates and numbers that Qt formats (dialogs, calendars) follow Chinese conventions too,
    // whatever the machine's locale.
    QLocale::setDefault(chinese);
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + u"/translations"_s};
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(&app);
        if (translator->load(chinese, u"qtbase"_s, u"_"_s, folder)
            && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

} // namespace qv
