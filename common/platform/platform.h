#pragma once

#include <QByteArray>
#include <QFont>
#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;

namespace qv {

// The platform layer: every message box, file dialog and operating-system service the
// programs use goes through one Platform object, so that tests can answer boxes from a
// script and point the system directory at a temporary folder.
class Platform
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Platform() = default;

    // A modal message box. Returns the button pressed (Cancel/No when closed otherwise).
    virtual Answer messageBox(QWidget *parent, const QString &text, const QString &caption,
                              Icon icon, Buttons buttons) = 0;

    // File and folder dialogs; an empty result means the user cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption,
                                      const QString &dir) = 0;
    // Font and colour dialogs; false when cancelled.
    virtual bool chooseFont(QWidget *parent, QFont &font) = 0;
    virtual bool chooseColor(QWidget *parent, QColor &color) = 0;

    // The folder of the running program, with a trailing separator.
    virtual QString programFolder() const = 0;
    // Stand-in for the Windows system directory (no trailing separator); empty when unknown.
    virtual QString systemDirectory() const = 0;

    // Where the data the programs only read lives (the template SysData.qvg, the label list
    // as shipped, the report template, the help file), with a trailing separator. The program
    // folder itself unless the suite is installed with its data apart.
    virtual QString installedDataFolder() const { return programFolder(); }
    // Where everything the programs write goes (the working copy, the compaction target, the
    // locks, the user's system database and label list, recovery files), with a trailing
    // separator. The program folder when it is writable; the user's data folder otherwise.
    virtual QString dataFolder() const { return programFolder(); }
    // The default project folder "我的文件", with a trailing separator.
    virtual QString projectFolder() const;

    // Starts a program by its full path without a shell and without waiting.
    virtual bool startProgram(const QString &path) = 0;
    // Opens an address or a document with the desktop's default handler.
    virtual bool openUrl(const QString &address) = 0;

    // The executable suffix of this platform ("" here, ".exe" on Windows).
    static QString executableSuffix();

    // A save dialog offering several file types ("A (*.a);;B (*.b)"): it starts on
    // *selectedFilter when that is one of them and leaves the chosen type there. It does not
    // ask about replacing an existing file; the caller does. Empty result: cancelled.
    virtual QString saveFileNameOfType(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filters, QString *selectedFilter);

    // --- Printing ---------------------------------------------------------------------------
    // The print dialog and the page-setup dialog for `printer` (Qt's own dialogs here); they
    // change the printer's settings and return false when cancelled.
    virtual bool printDialog(QWidget *parent, QPrinter &printer);
    virtual bool pageSetupDialog(QWidget *parent, QPrinter &printer);
};

// The real platform: Qt's message boxes and dialogs, QProcess, QDesktopServices.
class QtPlatform : public Platform
{
public:
    // programFolder: empty means the folder of the running executable.
    // systemDirectory: empty means the installed data folder + "system".
    //
    // The layout follows the program folder: one that holds the system database and can be
    // written to (a build's stage folder, a copied folder) keeps everything in it. Otherwise
    // the suite is installed: read-only data in ../../share/<folder name>/ beside the
    // program folder (for /usr/lib/qelvomarnis that is /usr/share/qelvomarnis), what the
    // programs write in the user's data folder, projects under the user's documents.
    explicit QtPlatform(QString programFolder = {}, QString systemDirectory = {});

    Answer messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                      Buttons buttons) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption,
                              const QString &dir) override;
    bool chooseFont(QWidget *parent, QFont &font) override;
    bool chooseColor(QWidget *parent, QColor &color) override;
    QString programFolder() const override;
    QString systemDirectory() const override;
    QString installedDataFolder() const override { return m_installedDataFolder; }
    QString dataFolder() const override { return m_dataFolder; }
    QString projectFolder() const override { return m_projectFolder; }
    // True when the suite runs installed, with its data apart from the program.
    bool isInstalledLayout() const { return m_dataFolder != m_programFolder; }
    bool startProgram(const QString &path) override;
    bool openUrl(const QString &address) override;
    QString saveFileNameOfType(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filters, QString *selectedFilter) override;

private:
    QString m_programFolder;
    QString m_installedDataFolder;
    QString m_dataFolder;
    QString m_projectFolder;
    QString m_systemDirectory;
};

// GBK, the ANSI code page of the target systems.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

} // namespace qv
