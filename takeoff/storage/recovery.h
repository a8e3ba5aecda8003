#pragma once

#include "sheetmodel.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <vector>

class QLockFile;

namespace qv {

// What an open project looked like at one moment: enough to put the sheet back as it was
// after the program died with unsaved edits.
struct RecoverySnapshot
{
    QString projectName; // full path of the project file, or "新工程" for an unnamed project
    bool isNew = false;
    QDateTime written;   // when the snapshot was taken
    QString clientName;  // ProjectInfo.JSDW
    QString projectTitle; // ProjectInfo.Name
    std::vector<SheetModel::RowTexts> rows; // sheet rows 1 .. the last one with any text
    // The tables other parts of the program keep in the project (the bill), packed by their
    // owner; empty when there are none or the file was written without them.
    QByteArray keptTables;
};

// Takes the rows of a sheet up to its last row with any text.
std::vector<SheetModel::RowTexts> sheetRowsForRecovery(const SheetModel &sheet);

// Writes `snapshot` to `path` through a temporary file that is flushed to the disk and then
// renamed over `path`: a kill at any moment leaves either the previous file or the new one.
bool writeRecoveryFile(const QString &path, const RecoverySnapshot &snapshot);
// Reads a recovery file; false for a file that is not one or is cut short.
bool readRecoveryFile(const QString &path, RecoverySnapshot &snapshot);

// Recovery files of the data folder that no running instance holds, newest first. Each one
// returned is claimed for the caller (its lock is taken) and stays claimed while the
// RecoveryClaim lives.
struct RecoveryClaim
{
    QString path;
    RecoverySnapshot snapshot;
    std::shared_ptr<QLockFile> lock;
};
std::vector<RecoveryClaim> claimOrphanedRecoveryFiles(const QString &dataFolder);

// Moves a recovery file the user did not restore to the "恢复文件" folder beside it, where it
// is no longer offered at start-up. Returns the new path (empty on failure).
QString setRecoveryFileAside(const QString &path);

// The recovery file of this running instance: written a while after a change of the open
// project, deleted when the project is saved, closed on purpose or the program ends cleanly.
//
// The file belongs to this instance alone: it is locked while the instance lives, so that a
// second instance starting meanwhile never offers it. The snapshot is taken on the user-
// interface thread (a copy of the row texts, which share their data) and written on a worker
// thread, so that typing never waits for the disk.
class RecoveryKeeper : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultDelayMs = 30 * 1000;

    // `dataFolder` with a trailing separator; `takeSnapshot` is called on this thread when a
    // write is due.
    RecoveryKeeper(const QString &dataFolder, std::function<RecoverySnapshot()> takeSnapshot,
                   QObject *parent = nullptr);
    ~RecoveryKeeper() override;

    // The longest time between a change and the write that covers it.
    void setDelay(int ms) { m_timer.setInterval(ms); }
    QString path() const { return m_path; }

    // Continues in an existing recovery file (one restored at start-up) instead of a new one.
    void adopt(const QString &path, std::shared_ptr<QLockFile> lock);

    // The project changed: a write is due within the delay (an earlier pending write covers
    // this change too, so the timer is not pushed back by continued typing).
    void projectChanged();
    // Writes now and waits for the write (a restore, tests).
    bool writeNow();
    // Deletes the file and forgets a pending write (saved, closed on purpose, clean exit).
    void discard();
    // True while a write is due or running.
    bool isPending() const;

Q_SIGNALS:
    void written(const QString &path);

private:
    void timeout();
    void collectFinishedWrite();
    bool ensureLocked();

    QString m_folder;
    QString m_path;
    std::function<RecoverySnapshot()> m_takeSnapshot;
    std::shared_ptr<QLockFile> m_lock;
    QTimer m_timer;
    QTimer m_poll; // watches a running write
    std::future<bool> m_write;
    bool m_changedDuringWrite = false;
};

} // namespace qv
