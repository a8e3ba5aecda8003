#include "workingcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

constexpr QFileDevice::Permissions WriteBits =
    QFileDevice::WriteOwner | QFileDevice::WriteUser;

bool makeWritable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !isReadOnlyFile(path))
        return true;
    return QFile::setPermissions(path, info.permissions() | WriteBits);
}

// The files the database engine keeps beside a database while it writes it: the rollback
// journal and, in write-ahead mode, the log and its index.
const char16_t *const CompanionSuffixes[] = {u"-journal", u"-wal", u"-shm"};

} // namespace

bool removeDatabaseFile(const QString &path)
{
    // The companions go first: a journal left without its database would be replayed into
    // whatever file takes the name next, and would damage it.
    bool ok = true;
    for (const char16_t *suffix : CompanionSuffixes) {
        const QString companion = path + QString::fromUtf16(suffix);
        const QFileInfo info(companion);
        if (info.exists() || info.isSymLink()) {
            makeWritable(companion);
            ok = QFile::remove(companion) && ok;
        }
    }
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        makeWritable(path);
        ok = QFile::remove(path) && ok;
    }
    return ok;
}

bool isReadOnlyFile(const QString &path)
{
    // Judged by the permission bits rather than by access(): an administrator may write
    // anywhere, but a file marked read-only is still meant to stay as it is.
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

WorkingCopy::WorkingCopy(const QString &programFolder) : m_folder(programFolder)
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
}

WorkingCopy::~WorkingCopy() = default;

QString WorkingCopy::path() const { return m_folder + QString::fromUtf16(WorkingCopyName); }

QString WorkingCopy::compactionTarget() const
{
    return m_folder + QString::fromUtf16(CompactionTargetName);
}

QString WorkingCopy::templatePath() const { return m_folder + QString::fromUtf16(TemplateName); }

QString WorkingCopy::projectFolder() const
{
    return m_folder + QString::fromUtf16(ProjectFolderName) + u'/';
}

bool WorkingCopy::claim()
{
    if (isClaimed())
        return true;
    auto lock = std::make_unique<QLockFile>(path() + u".lock"_s);
    // A lock is only stale when its process is gone, never because it is old: a project may
    // stay open for days.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

bool WorkingCopy::isClaimed() const { return m_lock && m_lock->isLocked(); }

bool WorkingCopy::replaceFrom(const QString &source, Source kind)
{
    if (!isClaimed())
        return false;
    const QString target = path();
    // The old copy goes with its journal: a journal left by a program that died during a
    // save belongs to the old copy and must never be replayed into the new one.
    if (!removeDatabaseFile(target))
        return false;
    if (!QFileInfo(source).isFile())
        return false;
    // The template may be copied over an existing copy; a project file only to a free name.
    // The old copy is gone at this point either way, so both come down to a plain copy.
    Q_UNUSED(kind);
    if (!QFile::copy(source, target)) {
        QFile::remove(target);
        return false;
    }
    if (!makeWritable(target)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

bool WorkingCopy::remove()
{
    if (!isClaimed())
        return false;
    return removeDatabaseFile(path());
}

void WorkingCopy::release()
{
    remove();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool replaceFileSafely(const QString &source, const QString &target, SaveFault *fault)
{
    SaveFault none;
    SaveFault &why = fault ? *fault : none;
    why = SaveFault::None;
    if (QFileInfo(target).isDir()) {
        why = SaveFault::WriteFailed;
        return false;
    }
    if (isReadOnlyFile(target)) {
        why = SaveFault::ReadOnly;
        return false;
    }
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        why = SaveFault::FolderMissing;
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        why = SaveFault::SourceUnreadable;
        return false;
    }
    QSaveFile out(target);
    // Never fall back to writing the target in place.
    out.setDirectWriteFallback(false);
    auto failed = [&](SaveFault reason) {
        why = out.error() == QFileDevice::ResourceError ? SaveFault::DiskFull : reason;
        out.cancelWriting();
        return false;
    };
    if (!out.open(QIODevice::WriteOnly))
        return failed(SaveFault::WriteFailed);
    QByteArray buffer;
    buffer.resize(1 << 20);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            out.cancelWriting();
            why = SaveFault::SourceUnreadable;
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return failed(SaveFault::WriteFailed);
    }
    if (!out.commit()) {
        why = out.error() == QFileDevice::ResourceError ? SaveFault::DiskFull
                                                         : SaveFault::WriteFailed;
        return false;
    }
    return true;
}

QString projectFileFault(const QString &path)
{
    const QString missing = u"工程文件不存在。"_s;
    const QString noAccess = u"没有读取工程文件的权限。"_s;
    const QString notProject = u"所选文件不是工程文件。"_s;
    const QString damaged = u"工程文件已损坏。"_s;

    const QFileInfo info(path);
    if (!info.exists())
        return missing;
    if (!info.isFile())
        return notProject;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return noAccess;
        if (file.read(16) != QByteArrayView("SQLite format 3\0", 16))
            return notProject;
    }

    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                             nullptr);
    QString fault;
    auto faultOf = [&](int code) {
        switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return damaged;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return noAccess;
        default:
            // Anything else (busy, a journal to roll back) is left to the open itself.
            return QString();
        }
    };
    if (rc == SQLITE_OK) {
        int tables = 0;
        const char *sql = "select count(*) from sqlite_master where type = 'table' and "
                          "lower(name) in ('data', 'projectinfo', 'printdata')";
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            tables = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) {
            fault = faultOf(rc);
        } else if (tables < 3) {
            fault = notProject;
        } else {
            st = nullptr;
            rc = sqlite3_prepare_v2(db, "pragma quick_check", -1, &st, nullptr);
            if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                if (!text || qstrcmp(text, "ok") != 0)
                    fault = damaged;
            } else if (rc != SQLITE_DONE) {
                fault = faultOf(rc);
            }
            sqlite3_finalize(st);
        }
    } else {
        fault = faultOf(rc);
    }
    sqlite3_close(db);
    return fault;
}

} // namespace qv
