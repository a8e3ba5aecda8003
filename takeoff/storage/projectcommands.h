#pragma once

#include "recentfiles.h"
#include "recovery.h"
#include "reopenaudit.h"
#include "rowstore.h"
#include "workingcopy.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <functional>

class QWidget;

namespace qv::db {
class Connection;
class Error;
}

namespace qv {

class Platform;
class Sheet;
struct ProjectHeader;
struct SettingsRecord;

// What the main window owns and lends to the project commands.
// Fills the sheet from the rows of the open project as opening it does: reference slots
// refilled in record order from the sheet's evaluator, then the whole sheet recomputed,
// with the sheet's own change handling silent meanwhile.
// A file beyond `limits` throws LoadRefused.
// `stored`, when given, receives the file's quantities for the comparison after opening.
void loadSheetRows(Sheet &sheet, db::Connection &connProj, const LoadLimits &limits = {},
                   StoredQuantities *stored = nullptr);

// Applies the settings once a project is connected: the column alignments to the sheet, the
// quantity format rebuilt from XSW, the project header read from `connProj`, and the auto-save
// timer restarted with the interval when auto-save is on (an interval of 0 never fires).
void applyProjectSettings(SettingsRecord &settings, Sheet &sheet, db::Connection &connProj,
                          ProjectHeader &header, QTimer &autoSaveTimer);

struct ProjectEnvironment
{
    Platform &platform;
    Sheet &sheet;
    db::Connection &connSys;
    db::Connection &connProj;
    SettingsRecord &settings;
    ProjectHeader &header;
    QWidget *window = nullptr; // owner of the boxes and dialogs
};

// The File commands and the project state they share: the current project name, the
// new-project flag and the modified flag; the working copy and its saves; the recent-file
// list; the auto-save timer.
//
// It shows no window of its own: boxes and file dialogs go through the platform layer, and
// what the main window must change (command enabling, title, the sheet and the summary tree
// shown or hidden, the recent-file captions) is announced by signals.
//
// A save is all or nothing: the project file is replaced through a temporary file beside it,
// and a save that did not reach the file says so and leaves the modified flag set.
class ProjectCommands : public QObject
{
    Q_OBJECT

public:
    static constexpr char16_t NewProjectName[] = u"新工程";

    ProjectCommands(const ProjectEnvironment &env, QObject *parent = nullptr);
    ~ProjectCommands() override;

    // --- State -----------------------------------------------------------------------------
    QString currentProject() const { return m_name; }
    bool hasProject() const { return !m_name.isEmpty(); }
    bool isNewProject() const { return m_isNew; }
    bool isModified() const { return m_modified; }
    void setModified(bool on);
    QTimer &autoSaveTimer() { return m_autoSaveTimer; }
    WorkingCopy &workingCopy() { return m_workingCopy; }
    RecentList recentList() const { return m_recent; }
    // The recovery file of this instance, written a while after each change.
    RecoveryKeeper &recovery() { return *m_recovery; }

    // --- Window creation and close -----------------------------------------------------------
    // Start-up: the no-project state, the default project folder created if missing, and the
    // recent-file list read. (The system database and the settings are loaded before.)
    void startUp();
    // The window's close request: asks whether to exit, then the save prompt without Cancel,
    // the display settings stored and the working copy released. False: the window stays.
    bool closeRequested();
    // After the settings dialog is confirmed: the record read again and, with a project
    // open, applied (alignments, decimals, project header, auto-save timer).
    void reloadSettings();
    // How large a project file may be to be opened (tests make them small).
    void setLoadLimits(const LoadLimits &limits) { m_loadLimits = limits; }

    // --- Main-window operations --------------------------------------------------------------
    void setCurrentProject(const QString &name);
    // The save prompt and the return to the no-project state; false when the user chose to
    // stay (Cancel, or a save that did not happen).
    bool closeCurrentProject(bool exiting);
    void openRecent(const QString &pathText);
    void addRecentFile(const QString &path);
    void loadRecentList();
    bool prepareWorkingCopy(const QString &source, WorkingCopy::Source kind);
    void compactWorkingCopy();
    // Stamps, compacts, copies the working copy over the project file and reconnects.
    // False when the project file could not be replaced (it is then unchanged).
    bool writeBack();
    // Asks for a name (unless `chosenPath` is given) and writes the project there for the
    // first time. False when cancelled or not written.
    bool firstSave(const QString &chosenPath = {});
    void releaseWorkingCopy();

    // --- Commands ------------------------------------------------------------------------------
    void newProject();
    void openProject();
    // Opens a copy of `source` as a new project: named 新工程, not in the recent list, and
    // asking for a name at its first save (the sample project). The file itself is only read.
    void openAsNewProject(const QString &source);
    void closeProject();
    void saveProject();
    void saveProjectAs();
    void onAutoSaveTimer();

    // --- Start-up extras -----------------------------------------------------------------------
    // Recovery files left by an instance that did not end cleanly: for each (newest first)
    // the user is asked whether to restore it, until one is restored. Declined ones are set
    // aside, never deleted.
    void offerRecovery();
    // The question offerRecovery asks about one recovery file.
    static QString recoveryQuestion(const RecoverySnapshot &snapshot);
    // Opens a project named on the command line or handed over by a second start: the save
    // prompt of an open project first. A missing file gets the message of a missing recent
    // file.
    void openFromCommandLine(const QString &path);

    // The window title for a project name.
    static QString windowTitleFor(const QString &name);

    // Refills the print data of the project (PrintData) from the sheet, for the rebuild of a
    // damaged working copy. The printing side sets it; without one the table stays empty.
    void setPrintDataWriter(std::function<void(db::Connection &)> writer)
    {
        m_printDataWriter = std::move(writer);
    }

    // Refills the tables other parts of the program keep in the project (the bill's), for
    // the same rebuild. It may throw db::Error, which fails the rebuild.
    void setKeptTablesWriter(std::function<void(db::Connection &)> writer)
    {
        m_keptTablesWriter = std::move(writer);
    }
    // The same tables for the recovery file: `pack` gives them as bytes when a recovery
    // write is due, `unpack` puts them back into the restored project (its working copy).
    void setKeptTablesRecovery(std::function<QByteArray()> pack,
                               std::function<void(const QByteArray &)> unpack)
    {
        m_keptTablesPack = std::move(pack);
        m_keptTablesUnpack = std::move(unpack);
    }

Q_SIGNALS:
    // The current project name changed: the window applies the command enabling of the
    // state, shows or hides the sheet and the summary tree, and for a non-empty name sets the
    // title to windowTitleFor(name).
    void currentProjectChanged(const QString &name);
    void modifiedChanged(bool modified);
    // The four recent-file captions.
    void recentListChanged(const QStringList &captions);
    // A project was connected: clear the summary tree and show it when its View item is
    // ticked, and show the sheet.
    void projectShown();
    // The sheet was filled: rebuild the summary tree.
    void summaryTreeRebuildNeeded();
    // A line for the status bar (a save confirmed without a box).
    void notice(const QString &text);
    // The project closes: the choose-shape dialog goes with it.
    void shapeDialogCloseRequested();
    // The window title must change although the project name did not become a new one
    // (a file that could not be opened is not left in the title).
    void windowTitleChanged(const QString &title);
    // The project just opened shows quantities or error marks that differ from what its file
    // stores (the rows are listed). The sheet keeps the recomputed values; the file changes
    // only when the user saves.
    void recalculatedRowsFound(const QList<RecalculatedRow> &rows);

private:
    // closeCurrentProject in its two steps: the save prompt (false: stay), then the close itself.
    bool askToSaveBeforeClosing(bool exiting);
    void closeWithoutAsking();
    // Reads the file before anything closes; says why it cannot be opened and returns false.
    bool canOpen(const QString &path);
    bool openProjectFile(const QString &path);
    RecoverySnapshot recoverySnapshot() const;
    bool restoreRecovered(const RecoverySnapshot &snapshot);
    bool claimWorkingCopy();
    bool saveRows(); // the save of the save prompt and of the timer
    bool writeBackReported();
    // What a save is about to write back passes the database's own integrity check.
    bool workingCopyIsIntact();
    // A working copy damaged under the open project is made again from the template and
    // filled from memory: rows, project header, print data and the kept tables. Leaves
    // projectDatabase closed; true when the new copy is in place and intact (false: the old
    // copy is still there).
    bool rebuildWorkingCopy();
    // Runs a write into the working copy; when it fails because the copy is damaged, the copy
    // is rebuilt from memory (which holds what the write was to store) and reconnected.
    void writeIntoWorkingCopy(const std::function<void()> &write);
    void writeRows();
    // Checks the working copy and writes it over `path`; on failure the reason is kept for
    // showSaveFailure().
    bool writeOut(const QString &path);
    void showSaveFailure();
    void stampDates(bool creation);
    void reconnectWorkingCopy();
    void toNoProject();
    void clearSheet();
    void loadRowsIntoSheet(StoredQuantities *stored = nullptr);
    void showError(const QString &text);
    void showDatabaseError(const db::Error &error);
    QString askSaveName(const QString &title, const QString &proposal);

    ProjectEnvironment m_env;
    WorkingCopy m_workingCopy;
    QString m_name;
    bool m_isNew = false;
    bool m_modified = false;
    int m_busy = 0; // a save, the save prompt or a name dialog is in progress
    bool m_nameDialogCancelled = false; // the last firstSave ended in a cancelled dialog
    bool m_autoSaveDeclined = false;    // a tick's name dialog was cancelled for this project
    QTimer m_autoSaveTimer;
    RecentList m_recent;
    QString m_lastSaveName;
    QString m_saveFailure; // why the last write-out failed
    std::unique_ptr<RecoveryKeeper> m_recovery;
    std::function<void(db::Connection &)> m_printDataWriter;
    std::function<void(db::Connection &)> m_keptTablesWriter;
    std::function<QByteArray()> m_keptTablesPack;
    std::function<void(const QByteArray &)> m_keptTablesUnpack;
    LoadLimits m_loadLimits;
};

} // namespace qv
