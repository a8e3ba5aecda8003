#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace qv {

// Fixed file names in the program folder.
inline constexpr char16_t WorkingCopyName[] = u"9727JSX9-77Z8-3918-1Z7I-35IB5871.jns";
inline constexpr char16_t CompactionTargetName[] = u"cTem.mdb";
inline constexpr char16_t TemplateName[] = u"SysData.qvg";
inline constexpr char16_t ProjectFolderName[] = u"我的文件";

// The working copy: the one database file beside the program that the open project is edited
// in. The program never edits a project file in place; it copies the file here, works on the
// copy and copies it back on save.
//
// The copy has a fixed name, so two running instances in one program folder would work on
// the same file. An instance therefore claims the copy (a lock file beside it) before it
// replaces it, keeps the claim until it exits, and only ever deletes a copy it has claimed.
class WorkingCopy
{
public:
    explicit WorkingCopy(const QString &programFolder);
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;

    QString programFolder() const { return m_folder; }
    QString path() const;
    QString compactionTarget() const;
    QString templatePath() const;
    // The default folder of the open and save dialogs, with a trailing separator.
    QString projectFolder() const;

    // Claims the working copy for this instance. False when another running instance holds
    // it. Claiming again is harmless.
    bool claim();
    bool isClaimed() const;

    enum class Source { Template, ProjectFile };
    // Deletes the working copy (with any journal left beside it) and copies `source` in its
    // place. A copy made from a read-only
    // file is made writable. False (and no working copy left behind where that can be helped)
    // when the old copy cannot be removed, the source cannot be read or the copy fails; the
    // caller must then not connect to the working copy. Needs the claim.
    bool replaceFrom(const QString &source, Source kind);

    // Deletes the working copy when this instance holds the claim.
    bool remove();
    // Deletes the working copy and gives up the claim (program exit).
    void release();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

// Why a file could not be written.
enum class SaveFault { None, ReadOnly, FolderMissing, DiskFull, WriteFailed, SourceUnreadable };

// Writes a copy of `source` over `target` through a temporary file beside the target that is
// renamed over it at the end, so the target is either the old file or the complete new one.
// A read-only target is left alone (the save fails). Returns false on any failure (missing
// folder, full disk, unreadable source), with the reason in `fault` when given; `target` is
// then unchanged.
bool replaceFileSafely(const QString &source, const QString &target, SaveFault *fault = nullptr);

// Deletes a database file together with the journal and log files the engine may have left
// beside it. False when any of them stays.
bool removeDatabaseFile(const QString &path);

// True when the file carries no write permission for its owner (the read-only attribute).
bool isReadOnlyFile(const QString &path);

// Why `path` cannot be opened as a project, as a sentence for the second line of the
// message box (missing, no access, not a project file, damaged); empty when it reads as a
// sound project. The file is only read, so it can be checked before anything else closes.
QString projectFileFault(const QString &path);

} // namespace qv
