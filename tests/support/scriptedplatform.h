#pragma once

#include "platform.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace qv::test {

// A Platform whose boxes and dialogs are answered from a script. Every box or dialog the
// script did not announce fails the running test (and is answered with Cancel/No/empty),
// so a test never hangs on a modal window nobody expected; an announced one that never came
// fails it when the platform goes at the end of the test.
class ScriptedPlatform : public Platform
{
public:
    struct Box
    {
        QString text;
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    ScriptedPlatform(QString programFolder, QString systemDirectory);
    ~ScriptedPlatform() override;

    // Announces the next message box. Its text must equal `text`; an empty caption matches any.
    void expectBox(const QString &text, Answer answer = Answer::Ok, const QString &caption = {});
    // Announces the next file/folder dialog and the path it returns (empty = cancelled).
    void expectOpenFile(const QString &path);
    void expectSaveFile(const QString &path);
    void expectDirectory(const QString &path);
    void expectFont(const QFont &font, bool accepted = true);
    void expectColor(const QColor &color, bool accepted = true);

    // What happened so far.
    const QList<Box> &shownBoxes() const { return m_shown; }
    QStringList startedPrograms() const { return m_started; }
    QStringList openedUrls() const { return m_opened; }
    // Failures recorded: unexpected boxes or dialogs, wrong texts.
    QStringList failures() const { return m_failures; }
    // Expectations nobody consumed.
    int pending() const { return int(m_script.size()); }
    // True when nothing unexpected happened and every expectation was consumed.
    bool clean() const { return m_failures.isEmpty() && m_script.isEmpty(); }
    QString report() const;

    void setSystemDirectory(const QString &dir) { m_systemDirectory = dir; }
    void setProgramFolder(const QString &dir);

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
    QString programFolder() const override { return m_programFolder; }
    QString systemDirectory() const override { return m_systemDirectory; }
    bool startProgram(const QString &path) override;
    bool openUrl(const QString &address) override;

    // The save dialog with file types: returns `path` with `filter` as the chosen type
    // (empty path: cancelled). The folder and types each dialog was shown with are kept.
    void expectSaveFileOfType(const QString &path, const QString &filter);
    QString saveFileNameOfType(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filters, QString *selectedFilter) override;
    struct Dialog
    {
        QString caption;
        QString dir;
        QString filters;
    };
    QList<Dialog> shownTypedDialogs;
    // The same for the save dialogs without file types.
    QList<Dialog> shownSaveDialogs;

    // --- Printing ---------------------------------------------------------------------------
    // Announces the next print or page-setup dialog: `setup` changes the printer as the user
    // would before confirming (for instance prints to a PDF file); `accepted` false cancels the
    // dialog, which then changes nothing.
    using PrinterFn = std::function<void(QPrinter &)>;
    void expectPrintDialog(bool accepted, PrinterFn setup = {});
    void expectPageSetup(bool accepted, PrinterFn setup = {});
    bool printDialog(QWidget *parent, QPrinter &printer) override;
    bool pageSetupDialog(QWidget *parent, QPrinter &printer) override;

private:
    QList<std::pair<bool, PrinterFn>> m_printerSteps; // in script order, see take()

    enum class Kind {
        Box, OpenFile, SaveFile, Directory, Font, Color, SaveFileOfType, Print, PageSetup
    };
    struct Step
    {
        Kind kind;
        QString text;
        QString caption;
        Answer answer = Answer::Ok;
        QFont font;
        QColor color;
        bool accepted = true;
    };
    bool take(Kind kind, const QString &what, Step &step);
    void fail(const QString &message);

    QString m_programFolder;
    QString m_systemDirectory;
    QList<Step> m_script;
    QList<Box> m_shown;
    QStringList m_failures;
    QStringList m_started;
    QStringList m_opened;
    QStringList m_typeFilters; // the chosen types of the expected typed save dialogs
};

// Watches for modal windows that bypass the platform layer (our own dialogs such as an
// input box). Each announced handler gets the next modal widget; any other modal widget
// fails the test and is closed.
class ModalWatchdog : public QObject
{
public:
    explicit ModalWatchdog(QObject *parent = nullptr);
    void expectModal(std::function<void(QWidget *)> handler);
    QStringList failures() const { return m_failures; }
    int pending() const { return int(m_handlers.size()); }

private:
    void poll();
    QTimer m_timer;
    QList<std::function<void(QWidget *)>> m_handlers;
    QPointer<QWidget> m_handled;
    QStringList m_failures;
};

// A program folder in a temporary directory, laid out like the installed one: the staged
// SysData.qvg, BaseData.xml and report template copied in, "我的文件" and a system directory
// holding the workgroup and account files.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    bool isValid() const { return !m_root.isEmpty(); }
    QString programFolder() const;   // with trailing separator
    QString systemDirectory() const; // without
    QString path(const QString &name) const { return programFolder() + name; }

private:
    QString m_root;
};

// The staged program folder made by the build (QV_STAGE_DIR), with trailing separator.
QString stageFolder();
// The source tree (QV_SOURCE_DIR), with trailing separator.
QString sourceFolder();

} // namespace qv::test
