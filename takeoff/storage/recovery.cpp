#include "recovery.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

constexpr quint32 Magic = 0x51565243; // "QVRC"
constexpr quint32 EndMark = 0x454e4421;
// Version 2 adds the kept tables after the rows; files of version 1 are still read.
constexpr quint16 FormatVersion = 2;
const QString Suffix = u".qvrec"_s;
const QString AsideFolder = u"恢复文件"_s;

std::shared_ptr<QLockFile> lockFor(const QString &path)
{
    auto lock = std::make_shared<QLockFile>(path + u".lock"_s);
    // Only a lock whose process is gone is stale: a project may stay open for days.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

std::vector<SheetModel::RowTexts> sheetRowsForRecovery(const SheetModel &sheet)
{
    int last = sheet.lastRow();
    auto empty = [&sheet](int row) {
        for (int c = 1; c < SheetCol::Count; ++c)
            if (!sheet.cell(c, row).isEmpty())
                return false;
        return true;
    };
    while (last >= 1 && empty(last))
        --last;
    std::vector<SheetModel::RowTexts> rows;
    rows.reserve(size_t(std::max(last, 0)));
    for (int row = 1; row <= last; ++row)
        rows.push_back(sheet.rowTexts(row));
    return rows;
}

bool writeRecoveryFile(const QString &path, const RecoverySnapshot &snapshot)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << Magic << FormatVersion << snapshot.projectName << snapshot.isNew << snapshot.written
        << snapshot.clientName << snapshot.projectTitle << quint32(snapshot.rows.size());
    for (const SheetModel::RowTexts &row : snapshot.rows)
        for (int c = 1; c < SheetCol::Count; ++c)
            out << row[size_t(c)];
    out << snapshot.keptTables << EndMark;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    // commit() flushes, syncs the temporary file to the disk and renames it over `path`.
    return file.commit();
}

bool readRecoveryFile(const QString &path, RecoverySnapshot &snapshot)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != Magic || version < 1 || version > FormatVersion)
        return false;
    RecoverySnapshot s;
    quint32 count = 0;
    in >> s.projectName >> s.isNew >> s.written >> s.clientName >> s.projectTitle >> count;
    if (in.status() != QDataStream::Ok || count > 10'000'000)
        return false;
    s.rows.resize(count);
    for (SheetModel::RowTexts &row : s.rows)
        for (int c = 1; c < SheetCol::Count; ++c)
            in >> row[size_t(c)];
    if (version >= 2)
        in >> s.keptTables;
    quint32 end = 0;
    in >> end;
    if (in.status() != QDataStream::Ok || end != EndMark || s.projectName.isEmpty())
        return false;
    snapshot = std::move(s);
    return true;
}

std::vector<RecoveryClaim> claimOrphanedRecoveryFiles(const QString &dataFolder)
{
    std::vector<RecoveryClaim> claims;
    const QDir dir(dataFolder);
    const QStringList names =
        dir.entryList({u"recovery-*"_s + Suffix}, QDir::Files, QDir::Time);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        std::shared_ptr<QLockFile> lock = lockFor(path);
        if (!lock->tryLock(0))
            continue; // a running instance's own file
        RecoveryClaim claim;
        if (!readRecoveryFile(path, claim.snapshot)) {
            // Not readable as a whole: kept for the user to look at, never offered again.
            setRecoveryFileAside(path);
            continue;
        }
        claim.path = path;
        claim.lock = std::move(lock);
        claims.push_back(std::move(claim));
    }
    std::stable_sort(claims.begin(), claims.end(), [](const RecoveryClaim &a, const RecoveryClaim &b) {
        return a.snapshot.written > b.snapshot.written;
    });
    return claims;
}

QString setRecoveryFileAside(const QString &path)
{
    const QFileInfo info(path);
    QDir folder(info.absolutePath());
    if (!folder.mkpath(AsideFolder))
        return {};
    const QString target = folder.filePath(AsideFolder + u'/' + info.fileName());
    QFile::remove(target);
    if (!QFile::rename(path, target))
        return {};
    return target;
}

RecoveryKeeper::RecoveryKeeper(const QString &dataFolder,
                               std::function<RecoverySnapshot()> takeSnapshot, QObject *parent)
    : QObject(parent), m_folder(dataFolder), m_takeSnapshot(std::move(takeSnapshot))
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::timeout);
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &RecoveryKeeper::collectFinishedWrite);
}

RecoveryKeeper::~RecoveryKeeper()
{
    // A write in flight is finished: its file stays for the next start, as after a crash,
    // unless the owner discarded it before.
    if (m_write.valid())
        m_write.wait();
}

bool RecoveryKeeper::ensureLocked()
{
    if (m_lock && m_lock->isLocked())
        return true;
    if (!QDir().mkpath(m_folder))
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString path = m_folder + u"recovery-"_s
                             + QUuid::createUuid().toString(QUuid::WithoutBraces) + Suffix;
        std::shared_ptr<QLockFile> lock = lockFor(path);
        if (lock->tryLock(0)) {
            m_path = path;
            m_lock = std::move(lock);
            return true;
        }
    }
    return false;
}

void RecoveryKeeper::adopt(const QString &path, std::shared_ptr<QLockFile> lock)
{
    discard();
    m_path = path;
    m_lock = std::move(lock);
}

void RecoveryKeeper::projectChanged()
{
    if (m_write.valid()) {
        m_changedDuringWrite = true;
        return;
    }
    if (!m_timer.isActive())
        m_timer.start();
}

bool RecoveryKeeper::isPending() const { return m_timer.isActive() || m_write.valid(); }

void RecoveryKeeper::timeout()
{
    if (m_write.valid()) {
        m_changedDuringWrite = true;
        return;
    }
    RecoverySnapshot snapshot = m_takeSnapshot();
    if (snapshot.projectName.isEmpty() || !ensureLocked())
        return;
    const QString path = m_path;
    m_changedDuringWrite = false;
    m_write = std::async(std::launch::async, [path, snapshot = std::move(snapshot)] {
        return writeRecoveryFile(path, snapshot);
    });
    m_poll.start();
}

void RecoveryKeeper::collectFinishedWrite()
{
    if (!m_write.valid()) {
        m_poll.stop();
        return;
    }
    if (m_write.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    m_poll.stop();
    const bool ok = m_write.get();
    if (ok)
        Q_EMIT written(m_path);
    // Changes made while the file was written are covered by the next write.
    if (m_changedDuringWrite || !ok) {
        m_changedDuringWrite = false;
        m_timer.start();
    }
}

bool RecoveryKeeper::writeNow()
{
    m_timer.stop();
    if (m_write.valid()) {
        m_write.wait();
        m_poll.stop();
        m_write.get();
    }
    m_changedDuringWrite = false;
    RecoverySnapshot snapshot = m_takeSnapshot();
    if (snapshot.projectName.isEmpty() || !ensureLocked())
        return false;
    const bool ok = writeRecoveryFile(m_path, snapshot);
    if (ok)
        Q_EMIT written(m_path);
    return ok;
}

void RecoveryKeeper::discard()
{
    m_timer.stop();
    if (m_write.valid()) {
        // The write must end before the file goes, or it would bring the file back.
        m_write.wait();
        m_poll.stop();
        m_write.get();
    }
    m_changedDuringWrite = false;
    if (!m_path.isEmpty() && QFile::exists(m_path))
        QFile::remove(m_path);
}

} // namespace qv
