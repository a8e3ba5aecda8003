#pragma once

class QCoreApplication;

namespace qv {

// Loads Qt's own Simplified Chinese texts into the application, so that message-box buttons,
// the file, font, colour, print and page-setup dialogs speak the programs' language whatever
// the system's locale. Looks in Qt's translation folder, then in "translations" beside the
// program. Makes Chinese (China) the default locale, so dates and numbers that Qt formats read
// the same on any machine. False when no translation file was found; the dialogs then stay in
// English.
bool loadQtChineseTranslations(QCoreApplication &app);

} // namespace qv
