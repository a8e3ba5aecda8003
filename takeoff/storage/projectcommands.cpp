#include "projectcommands.h"

#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "platform.h"
#include "progress.h"
#include "rowstore.h"
#include "settingsstore.h"
#include "sheet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString AppTitle = u"QelvoMarnis工程量计算稿"_s;
const QString CaptionInfo = u"提示"_s;
const QString CaptionError = u"错误"_s;
const QString ProjectFilter = u"工程文件 (*.jsg)"_s;

const QString MsgSavePrompt = u"是否保存当前工程？"_s;
const QString MsgSystemFileError = u"系统文件错误，请重新安装系统！"_s;
const QString MsgNewFailed = u"新建工程失败！"_s;
const QString MsgCannotOpen = u"工程无法打开！"_s;
const QString MsgOutOfMemory = u"内存不足，容纳不下这个工程的计算记录。文件没有改动。"_s;
const QString MsgFileMissing = u"工程文件丢失，无法打开！"_s;
const QString MsgSaved = u"文件保存成功！"_s;
const QString MsgSavedAs = u"文件另存成功！"_s;
const QString MsgExit = u"是否退出QelvoMarnis工程量计算稿？"_s;
// Our own: a save that did not reach the file, and a second instance in the same folder.
const QString MsgNotSaved = u"文件保存失败，工程文件未保存！"_s;
const QString MsgNotSavedAs = u"文件另存失败，文件未保存！"_s;
const QString MsgInUse = u"工作文件正被另一个运行中的本程序使用，无法新建或打开工程！"_s;
const QString MsgDamagedCopy = u"工作文件已损坏。"_s;

// Marks a save, the save prompt or a name dialog as in progress, so that a timer tick
// arriving through their message loops is dropped.
class BusyScope
{
public:
    explicit BusyScope(int &busy) : m_busy(busy) { ++m_busy; }
    ~BusyScope() { --m_busy; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    int &m_busy;
};

// The project tables the program relies on; a file without them is not a project.
bool looksLikeProject(db::Connection &conn)
{
    return conn.hasTable(u"data"_s) && conn.hasTable(u"ProjectInfo"_s)
           && conn.hasTable(u"PrintData"_s);
}

// The database file passes the engine's own integrity check.
bool databaseIsIntact(const QString &path, Platform &platform)
{
    try {
        db::Connection check;
        if (!db::CreateAdoLink(path, check, platform))
            return false;
        check.open();
        return check.scalar(u"pragma integrity_check"_s).toString() == u"ok";
    } catch (const db::Error &) {
        return false;
    }
}

QStringList captionsOf(const RecentList &list)
{
    return QStringList(list.begin(), list.end());
}

} // namespace

ProjectCommands::ProjectCommands(const ProjectEnvironment &env, QObject *parent)
    : QObject(parent), m_env(env), m_workingCopy(env.platform.dataFolder())
{
    m_autoSaveTimer.setSingleShot(false);
    QObject::connect(&m_autoSaveTimer, &QTimer::timeout, this, &ProjectCommands::onAutoSaveTimer);
    QObject::connect(&m_env.sheet, &Sheet::modified, this, [this] { setModified(true); });
    m_recovery = std::make_unique<RecoveryKeeper>(
        env.platform.dataFolder(), [this] { return recoverySnapshot(); }, this);
}

ProjectCommands::~ProjectCommands() = default;

QString ProjectCommands::windowTitleFor(const QString &name)
{
    return name.isEmpty() ? AppTitle : AppTitle + u" —— "_s + name;
}

void ProjectCommands::setModified(bool on)
{
    // Every change makes a recovery write due; a project that equals its file (saved,
    // opened, closed) needs no recovery file.
    if (on)
        m_recovery->projectChanged();
    else
        m_recovery->discard();
    if (m_modified == on)
        return;
    m_modified = on;
    Q_EMIT modifiedChanged(on);
}

void ProjectCommands::showError(const QString &text)
{
    m_env.platform.messageBox(m_env.window, text, CaptionError, Platform::Icon::Error,
                              Platform::Buttons::Ok);
}

void ProjectCommands::showDatabaseError(const db::Error &error)
{
    // The program's general report of an error nobody handles: its text, then back to work.
    m_env.platform.messageBox(m_env.window, error.text(), AppTitle, Platform::Icon::Error,
                              Platform::Buttons::Ok);
}

// --- Start-up and exit ---------------------------------------------------------------------

void ProjectCommands::startUp()
{
    m_modified = false;
    m_isNew = false;
    m_env.sheet.setChangeSuppressed(false);
    m_env.sheet.setDecimals(m_env.settings.XSW);
    setCurrentProject({});
    QDir().mkpath(m_env.platform.projectFolder());
    try {
        loadRecentList();
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::reloadSettings()
{
    m_env.settings = loadSettings(m_env.connSys);
    if (hasProject())
        applyProjectSettings(m_env.settings, m_env.sheet, m_env.connProj, m_env.header, m_autoSaveTimer);
}

bool ProjectCommands::closeRequested()
{
    if (m_busy)
        return false;
    if (m_env.platform.messageBox(m_env.window, MsgExit, CaptionInfo, Platform::Icon::Question,
                                  Platform::Buttons::YesNo)
        != Platform::Answer::Yes)
        return false;
    try {
        if (!closeCurrentProject(true))
            return false;
    } catch (const db::Error &error) {
        // The rows could not be written: the program stays open with them.
        showDatabaseError(error);
        return false;
    }
    try {
        // The sheet's current display state goes back into the record first.
        SettingsRecord &s = m_env.settings;
        const SheetModel &model = m_env.sheet.model();
        const std::pair<int *, int> types[] = {{&s.JSBWType, SheetCol::Position},
                                               {&s.XMMCType, SheetCol::XMMC},
                                               {&s.BDSType, SheetCol::JSBDS},
                                               {&s.DWType, SheetCol::dw},
                                               {&s.YYType, SheetCol::YinYong}};
        for (const auto &[type, column] : types) {
            const Qt::Alignment alignment = model.columnAlignment(column);
            if (alignment)
                *type = typeFromAlignment(alignment);
        }
        s.XSW = m_env.sheet.decimals();
        storeDisplaySettings(m_env.connSys, s);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
    releaseWorkingCopy();
    return true;
}

void ProjectCommands::releaseWorkingCopy()
{
    m_env.connProj.close();
    m_env.connSys.close();
    m_workingCopy.release();
}

// --- State ---------------------------------------------------------------------------------

void ProjectCommands::clearSheet()
{
    Sheet &sheet = m_env.sheet;
    const bool suppressed = sheet.changeSuppressed();
    sheet.setChangeSuppressed(true);
    sheet.model().clearCells();
    sheet.setChangeSuppressed(suppressed);
    // Undo steps of the previous project must not reach into the next one.
    sheet.model().undoStack()->clear();
}

void ProjectCommands::setCurrentProject(const QString &name)
{
    m_name = name;
    if (name.isEmpty())
        clearSheet();
    Q_EMIT currentProjectChanged(name);
}

void ProjectCommands::toNoProject()
{
    m_autoSaveDeclined = false;
    setModified(false);
    m_autoSaveTimer.stop();
    m_isNew = false;
    m_env.connProj.close();
    setCurrentProject({});
}

bool ProjectCommands::closeCurrentProject(bool exiting)
{
    if (!askToSaveBeforeClosing(exiting))
        return false;
    closeWithoutAsking();
    return true;
}

bool ProjectCommands::askToSaveBeforeClosing(bool exiting)
{
    if (hasProject() && m_modified) {
        BusyScope busy(m_busy);
        const Platform::Answer answer = m_env.platform.messageBox(
            m_env.window, MsgSavePrompt, CaptionInfo, Platform::Icon::Question,
            exiting ? Platform::Buttons::YesNo : Platform::Buttons::YesNoCancel);
        if (answer == Platform::Answer::Cancel)
            return false;
        // A save that did not happen (name dialog cancelled, file not written) keeps the
        // project open rather than discarding the rows, also at exit.
        if (answer == Platform::Answer::Yes && !saveRows())
            return false;
    }
    return true;
}

void ProjectCommands::closeWithoutAsking()
{
    Q_EMIT shapeDialogCloseRequested();
    toNoProject();
}

bool ProjectCommands::canOpen(const QString &path)
{
    const QString fault = projectFileFault(path);
    if (fault.isEmpty())
        return true;
    // The fixed message, and on its second line why, as a failed save says it.
    showError(MsgCannotOpen + u'\n' + fault);
    return false;
}

// --- Working copy --------------------------------------------------------------------------

bool ProjectCommands::claimWorkingCopy()
{
    if (m_workingCopy.claim())
        return true;
    showError(MsgInUse);
    return false;
}

bool ProjectCommands::prepareWorkingCopy(const QString &source, WorkingCopy::Source kind)
{
    m_env.connProj.close();
    if (!m_workingCopy.replaceFrom(source, kind))
        return false;
    if (!db::CreateAdoLink(m_workingCopy.path(), m_env.connProj, m_env.platform))
        return false;
    try {
        m_env.connProj.open();
    } catch (const db::Error &) {
        // Not a database, or not one of ours: the caller reports it.
        m_env.connProj.close();
        return false;
    }
    return true;
}

void ProjectCommands::compactWorkingCopy()
{
    m_env.connProj.close();
    const QString copy = m_workingCopy.path();
    const QString target = m_workingCopy.compactionTarget();
    // A target left by an interrupted compaction would block every later one: it is ours
    // and holds nothing the user needs.
    if (!removeDatabaseFile(target))
        return;
    try {
        db::Connection engine;
        if (!db::CreateAdoLink(copy, engine, m_env.platform))
            return;
        engine.exec(u"VACUUM INTO :target"_s, {{u"target"_s, target}});
        engine.close();
    } catch (const db::Error &) {
        // Compaction is an optimisation: on failure the save goes on with the copy as it is.
        removeDatabaseFile(target);
        return;
    }
    // One rename that replaces the copy, so there is never a moment without a working copy.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(target.toStdU16String()),
                            std::filesystem::path(copy.toStdU16String()), ec);
    if (ec)
        removeDatabaseFile(target);
}

bool ProjectCommands::workingCopyIsIntact()
{
    return databaseIsIntact(m_workingCopy.path(), m_env.platform);
}

bool ProjectCommands::rebuildWorkingCopy()
{
    // The new copy is made beside the damaged one and takes its place only when complete:
    // a rebuild that fails part-way (a full disk) leaves things as they were.
    const QString copy = m_workingCopy.path();
    const QString fresh = copy + u".rebuild"_s;
    if (!QFileInfo::exists(m_workingCopy.templatePath()) || !removeDatabaseFile(fresh))
        return false;
    if (!QFile::copy(m_workingCopy.templatePath(), fresh)
        || !QFile::setPermissions(fresh, QFile::permissions(fresh) | QFileDevice::WriteOwner)) {
        removeDatabaseFile(fresh);
        return false;
    }
    try {
        db::Connection conn;
        if (!db::CreateAdoLink(fresh, conn, m_env.platform))
            throw db::Error(MsgDamagedCopy);
        conn.open();
        upgradePrintData(conn);
        writeSheetRows(m_env.sheet.model(), conn, m_env.sheet.progress());
        const ProjectHeader &header = m_env.header;
        auto date = [](const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); };
        db::DataSet info(conn);
        info.openTable(u"ProjectInfo"_s);
        info.first();
        info.edit();
        info.setValue(u"JSDW"_s, header.JSDW);
        info.setValue(u"Name"_s, header.Name);
        info.setValue(u"CreateDate"_s, date(header.CreateDate));
        info.setValue(u"ModifyDate"_s, date(header.ModifyDate));
        info.post();
        info.close();
        if (m_printDataWriter)
            m_printDataWriter(conn);
        if (m_keptTablesWriter)
            m_keptTablesWriter(conn);
        conn.close();
    } catch (const db::Error &) {
        removeDatabaseFile(fresh);
        return false;
    }
    m_env.connProj.close();
    // The damaged copy goes with any journal beside it, which must never be replayed into
    // the new one.
    if (!databaseIsIntact(fresh, m_env.platform) || !removeDatabaseFile(copy)) {
        removeDatabaseFile(fresh);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()),
                            std::filesystem::path(copy.toStdU16String()), ec);
    if (ec) {
        removeDatabaseFile(fresh);
        return false;
    }
    return true;
}

void ProjectCommands::writeIntoWorkingCopy(const std::function<void()> &write)
{
    try {
        write();
        return;
    } catch (const db::Error &) {
        // A sound copy that refuses a write (a full disk) is reported as before.
        if (workingCopyIsIntact())
            throw;
    }
    if (!rebuildWorkingCopy())
        throw db::Error(MsgNotSaved + u"\n"_s + MsgDamagedCopy);
    reconnectWorkingCopy();
}

void ProjectCommands::writeRows()
{
    writeIntoWorkingCopy(
        [this] { writeSheetRows(m_env.sheet.model(), m_env.connProj, m_env.sheet.progress()); });
}

void ProjectCommands::stampDates(bool creation)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The header in memory first: a copy rebuilt after a failed write takes the dates from it.
    if (creation)
        m_env.header.CreateDate = now;
    m_env.header.ModifyDate = now;
    writeIntoWorkingCopy([this, creation, now] {
        db::DataSet table(m_env.connProj);
        table.openTable(u"ProjectInfo"_s);
        table.first();
        table.edit();
        if (creation)
            table.setValue(u"CreateDate"_s, now);
        table.setValue(u"ModifyDate"_s, now);
        table.post();
        table.close();
    });
}

void ProjectCommands::reconnectWorkingCopy()
{
    if (!db::CreateAdoLink(m_workingCopy.path(), m_env.connProj, m_env.platform))
        return;
    try {
        m_env.connProj.open();
    } catch (const db::Error &) {
        m_env.connProj.close();
    }
}

bool ProjectCommands::writeBack()
{
    stampDates(false);
    m_env.connProj.close();
    compactWorkingCopy();
    const bool written = writeOut(m_name);
    reconnectWorkingCopy();
    return written;
}

bool ProjectCommands::writeOut(const QString &path)
{
    // A damaged copy is never written over a good project file: it is made again from what
    // the program holds, and only a copy that then passes the check is written.
    if (!workingCopyIsIntact() && !rebuildWorkingCopy()) {
        m_saveFailure = MsgDamagedCopy;
        return false;
    }
    SaveFault fault = SaveFault::None;
    if (replaceFileSafely(m_workingCopy.path(), path, &fault)) {
        m_saveFailure.clear();
        return true;
    }
    switch (fault) {
    case SaveFault::ReadOnly:
        m_saveFailure = u"工程文件是只读的。"_s;
        break;
    case SaveFault::FolderMissing:
        m_saveFailure = u"保存位置的文件夹不存在。"_s;
        break;
    case SaveFault::DiskFull:
        m_saveFailure = u"磁盘空间不足。"_s;
        break;
    case SaveFault::SourceUnreadable:
        m_saveFailure = u"无法读取工作文件。"_s;
        break;
    default:
        m_saveFailure = u"无法写入保存位置。"_s;
        break;
    }
    return false;
}

void ProjectCommands::showSaveFailure()
{
    // The fixed message, and on its second line which of the faults it was.
    showError(m_saveFailure.isEmpty() ? MsgNotSaved : MsgNotSaved + u'\n' + m_saveFailure);
}

bool ProjectCommands::writeBackReported()
{
    if (writeBack())
        return true;
    showSaveFailure();
    return false;
}

QString ProjectCommands::askSaveName(const QString &title, const QString &proposal)
{
    QString path = m_env.platform.saveFileName(m_env.window, title, proposal, ProjectFilter);
    if (path.isEmpty())
        return {};
    // The dialog's default extension: added when the name has none. The dialog asked about
    // replacing the name as typed; the name with the extension gets the same question.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += u".jsg"_s;
        if (QFileInfo::exists(path)
            && m_env.platform.messageBox(m_env.window, u"%1 已存在。\n要替换它吗？"_s.arg(path),
                                         title, Platform::Icon::Warning,
                                         Platform::Buttons::YesNo)
                   != Platform::Answer::Yes)
            return {};
    }
    m_lastSaveName = path;
    return path;
}

bool ProjectCommands::firstSave(const QString &chosenPath)
{
    BusyScope busy(m_busy);
    m_nameDialogCancelled = false;
    // A working copy gone from under the project is made again from memory.
    if (!QFileInfo::exists(m_workingCopy.path()) && !rebuildWorkingCopy()) {
        showError(MsgSystemFileError);
        return false;
    }
    QString path = chosenPath;
    if (path.isEmpty()) {
        path = askSaveName(u"保存工程"_s,
                           m_env.platform.projectFolder() + QString::fromUtf16(NewProjectName));
        if (path.isEmpty()) {
            m_nameDialogCancelled = true;
            return false;
        }
    }
    stampDates(true);
    m_env.connProj.close();
    compactWorkingCopy();
    if (!writeOut(path)) {
        // Nothing was written: the project stays new and modified, on its working copy.
        reconnectWorkingCopy();
        showSaveFailure();
        return false;
    }
    setCurrentProject(path);
    setModified(false);
    if (db::CreateAdoLink(m_workingCopy.path(), m_env.connProj, m_env.platform)) {
        try {
            m_env.connProj.open();
            m_isNew = false;
            m_autoSaveDeclined = false;
            addRecentFile(path);
            return true;
        } catch (const db::Error &) {
            m_env.connProj.close();
        }
    }
    showError(MsgNewFailed);
    QFile::remove(path);
    toNoProject();
    return false;
}

bool ProjectCommands::saveRows()
{
    BusyScope busy(m_busy);
    writeRows();
    return m_isNew ? firstSave() : writeBackReported();
}

// --- Recent files --------------------------------------------------------------------------

void ProjectCommands::addRecentFile(const QString &path)
{
    m_recent = storeRecentFile(m_env.connSys, path);
    Q_EMIT recentListChanged(captionsOf(m_recent));
}

void ProjectCommands::loadRecentList()
{
    m_recent = readRecentList(m_env.connSys);
    Q_EMIT recentListChanged(captionsOf(m_recent));
}

// --- Commands ------------------------------------------------------------------------------

void loadSheetRows(Sheet &sheet, db::Connection &connProj, const LoadLimits &limits,
                   StoredQuantities *stored)
{
    Evaluator *eval = sheet.evaluator();
    int nextSlot = Sheet::FirstReferenceSlot;
    LoadHooks hooks;
    hooks.clearReferences = [&sheet] { sheet.clearReferences(); };
    hooks.addReference = [eval, &nextSlot](const QString &name, double value) {
        // Names beyond the last reference slot are not registered.
        if (eval && nextSlot <= Sheet::LastReferenceSlot)
            eval->setParam(nextSlot++, name, value);
    };
    hooks.recalcAll = [&sheet] { sheet.recalcAll(); };
    hooks.limits = limits;
    hooks.stored = stored;
    const bool suppressed = sheet.changeSuppressed();
    sheet.setChangeSuppressed(true);
    try {
        loadRows(sheet.model(), connProj, sheet.progress(), hooks);
    } catch (...) {
        sheet.setChangeSuppressed(suppressed);
        throw;
    }
    sheet.setChangeSuppressed(suppressed);
}

void ProjectCommands::loadRowsIntoSheet(StoredQuantities *stored)
{
    loadSheetRows(m_env.sheet, m_env.connProj, m_loadLimits, stored);
}

void ProjectCommands::newProject()
{
    try {
        if (!closeCurrentProject(false))
            return;
        if (!claimWorkingCopy())
            return;
        if (!QFileInfo::exists(m_workingCopy.templatePath())) {
            showError(MsgSystemFileError);
            return;
        }
        bool ok = prepareWorkingCopy(m_workingCopy.templatePath(), WorkingCopy::Source::Template);
        setModified(false);
        if (ok) {
            try {
                setCurrentProject(QString::fromUtf16(NewProjectName));
                Q_EMIT projectShown();
                clearSheet();
                m_env.sheet.clearReferences();
                m_isNew = true;
                applyProjectSettings(m_env.settings, m_env.sheet, m_env.connProj, m_env.header,
                                     m_autoSaveTimer);
                Q_EMIT summaryTreeRebuildNeeded();
                m_env.sheet.setSummaryRepaint(true);
            } catch (const db::Error &) {
                ok = false;
            }
        }
        if (!ok) {
            m_autoSaveTimer.stop();
            m_isNew = false;
            m_env.connProj.close();
            showError(MsgNewFailed);
            m_workingCopy.remove();
            setCurrentProject({});
        }
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

bool ProjectCommands::openProjectFile(const QString &path)
{
    setCurrentProject(path);
    setModified(false);
    bool ok = prepareWorkingCopy(path, WorkingCopy::Source::ProjectFile)
              && looksLikeProject(m_env.connProj);
    QString why; // beside the fixed message, when the file is readable but too large
    if (ok) {
        try {
            upgradePrintData(m_env.connProj);
            Q_EMIT projectShown();
            clearSheet();
            applyProjectSettings(m_env.settings, m_env.sheet, m_env.connProj, m_env.header, m_autoSaveTimer);
            StoredQuantities stored;
            loadRowsIntoSheet(&stored);
            const QList<RecalculatedRow> recalculated =
                findRecalculatedRows(stored, m_env.sheet.model(), m_env.sheet.decimals());
            stored = {};
            Q_EMIT summaryTreeRebuildNeeded();
            addRecentFile(path);
            m_env.sheet.setSummaryRepaint(true);
            if (!recalculated.isEmpty()) {
                // The sheet now differs from the file: saving it is the user's choice.
                setModified(true);
                Q_EMIT recalculatedRowsFound(recalculated);
            }
        } catch (const LoadRefused &refused) {
            ok = false;
            why = refused.text();
        } catch (const std::bad_alloc &) {
            clearSheet();
            m_env.sheet.model().setSheetRowCount(SheetModel::InitialRowCount);
            ok = false;
            why = MsgOutOfMemory;
        } catch (const db::Error &) {
            // A damaged file shows here: the same answer as any other file that is no project.
            ok = false;
        }
    }
    if (!ok) {
        m_autoSaveTimer.stop();
        m_env.connProj.close();
        showError(why.isEmpty() ? MsgCannotOpen : MsgCannotOpen + u'\n' + why);
        setModified(false);
        setCurrentProject({});
        Q_EMIT windowTitleChanged(windowTitleFor({}));
    }
    return ok;
}

void ProjectCommands::openAsNewProject(const QString &source)
{
    try {
        if (!QFileInfo(source).isFile()) {
            showError(MsgFileMissing);
            return;
        }
        if (!closeCurrentProject(false))
            return;
        if (!claimWorkingCopy())
            return;
        setModified(false);
        bool ok = prepareWorkingCopy(source, WorkingCopy::Source::ProjectFile)
                  && looksLikeProject(m_env.connProj);
        QString why;
        if (ok) {
            try {
                upgradePrintData(m_env.connProj);
                m_isNew = true;
                setCurrentProject(QString::fromUtf16(NewProjectName));
                Q_EMIT projectShown();
                clearSheet();
                applyProjectSettings(m_env.settings, m_env.sheet, m_env.connProj, m_env.header,
                                     m_autoSaveTimer);
                loadRowsIntoSheet();
                Q_EMIT summaryTreeRebuildNeeded();
                m_env.sheet.setSummaryRepaint(true);
            } catch (const LoadRefused &refused) {
                ok = false;
                why = refused.text();
            } catch (const std::bad_alloc &) {
                clearSheet();
                m_env.sheet.model().setSheetRowCount(SheetModel::InitialRowCount);
                ok = false;
                why = MsgOutOfMemory;
            } catch (const db::Error &) {
                ok = false;
            }
        }
        if (!ok) {
            m_autoSaveTimer.stop();
            m_isNew = false;
            m_env.connProj.close();
            showError(why.isEmpty() ? MsgCannotOpen : MsgCannotOpen + u'\n' + why);
            m_workingCopy.remove();
            setCurrentProject({});
        }
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::openProject()
{
    try {
        // The project closes only once the chosen file is known to open: a file that is no
        // project leaves the current one as it was (saved when the prompt said so).
        if (!askToSaveBeforeClosing(false))
            return;
        if (!claimWorkingCopy())
            return;
        QString path;
        {
            BusyScope busy(m_busy);
            path = m_env.platform.openFileName(m_env.window, u"打开"_s,
                                               m_env.platform.projectFolder(), ProjectFilter);
        }
        if (path.isEmpty()) {
            closeWithoutAsking();
            return;
        }
        if (!canOpen(path))
            return;
        closeWithoutAsking();
        openProjectFile(path);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::openRecent(const QString &pathText)
{
    try {
        if (pathText.isEmpty() || pathText == QString::fromUtf16(EmptyRecentEntry))
            return;
        if (!QFileInfo(pathText).isFile()) {
            showError(MsgFileMissing);
            return;
        }
        if (!canOpen(pathText))
            return;
        if (!closeCurrentProject(false))
            return;
        if (!claimWorkingCopy())
            return;
        openProjectFile(pathText);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::closeProject()
{
    try {
        closeCurrentProject(false);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::saveProject()
{
    if (!hasProject())
        return;
    try {
        BusyScope busy(m_busy);
        writeRows();
        if (!m_isNew) {
            if (!writeBackReported())
                return;
        } else if (!firstSave()) {
            return;
        }
        if (m_autoSaveTimer.isActive())
            m_autoSaveTimer.start();
        if (m_env.settings.showSavedBox)
            m_env.platform.messageBox(m_env.window, MsgSaved, CaptionInfo,
                                      Platform::Icon::Information, Platform::Buttons::Ok);
        else
            Q_EMIT notice(u"已保存 %1"_s.arg(QTime::currentTime().toString(u"HH:mm:ss"_s)));
        setModified(false);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::saveProjectAs()
{
    if (!hasProject())
        return;
    try {
        BusyScope busy(m_busy);
        const QString source = m_name;
        QString proposal = m_isNew ? m_env.platform.projectFolder() : source;
        if (!m_lastSaveName.isEmpty())
            proposal = QFileInfo(proposal).absolutePath() + u'/'
                       + QFileInfo(m_lastSaveName).fileName();
        const QString path = askSaveName(u"文件另存..."_s, proposal);
        if (path.isEmpty())
            return;
        if (m_isNew) {
            // Nothing is stored yet: this is the project's first save, to the chosen name.
            writeRows();
            if (!firstSave(path))
                return;
        } else if (!replaceFileSafely(source, path)) {
            showError(MsgNotSavedAs);
            return;
        }
        m_env.platform.messageBox(m_env.window, MsgSavedAs, CaptionInfo,
                                  Platform::Icon::Information, Platform::Buttons::Ok);
        setCurrentProject(path);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void ProjectCommands::onAutoSaveTimer()
{
    // A tick that arrives while a save, the save prompt or the name dialog is showing is
    // dropped: the work in progress already covers it. So is one that arrives during a long
    // operation on the sheet (a question box of a paste lets ticks through): it would save
    // a sheet that is half changed.
    const Progress *progress = m_env.sheet.progress();
    if (m_busy || !hasProject() || (progress && progress->isOpen()))
        return;
    try {
        bool saved = true;
        // Once the user has cancelled the name dialog of a tick, the ticks stop asking for
        // a name: the project stays modified until the user saves or names it.
        if (m_modified && !(m_isNew && m_autoSaveDeclined)) {
            BusyScope busy(m_busy);
            writeRows();
            saved = m_isNew ? firstSave() : writeBackReported();
            if (!saved && m_isNew && m_nameDialogCancelled)
                m_autoSaveDeclined = true;
        } else if (m_modified) {
            saved = false;
        }
        if (m_autoSaveTimer.isActive())
            m_autoSaveTimer.start();
        // Only a save that happened clears the flag: cancelled or failed work stays protected
        // by the save prompt.
        if (saved)
            setModified(false);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

// --- Crash recovery and the command line ---------------------------------------------------

RecoverySnapshot ProjectCommands::recoverySnapshot() const
{
    RecoverySnapshot snapshot;
    if (!hasProject())
        return snapshot;
    snapshot.projectName = m_name;
    snapshot.isNew = m_isNew;
    snapshot.written = QDateTime::currentDateTime();
    snapshot.clientName = m_env.header.JSDW;
    snapshot.projectTitle = m_env.header.Name;
    snapshot.rows = sheetRowsForRecovery(m_env.sheet.model());
    if (m_keptTablesPack)
        snapshot.keptTables = m_keptTablesPack();
    return snapshot;
}

bool ProjectCommands::restoreRecovered(const RecoverySnapshot &snapshot)
{
    // The project file as it is on the disk, or a new project when it has none (or it is
    // gone): the recovered rows go on top of it, unsaved.
    bool opened = false;
    if (!snapshot.isNew && QFileInfo(snapshot.projectName).isFile() && claimWorkingCopy())
        opened = openProjectFile(snapshot.projectName);
    if (!opened) {
        newProject();
        if (!hasProject())
            return false;
    }

    Sheet &sheet = m_env.sheet;
    SheetModel &model = sheet.model();
    const bool suppressed = sheet.changeSuppressed();
    sheet.setChangeSuppressed(true);
    clearSheet();
    model.setSheetRowCount(loadedRowCount(int(snapshot.rows.size())));
    sheet.clearReferences();
    Evaluator *eval = sheet.evaluator();
    int nextSlot = Sheet::FirstReferenceSlot;
    {
        BulkScope bulk(model);
        for (size_t i = 0; i < snapshot.rows.size(); ++i) {
            const SheetModel::RowTexts &row = snapshot.rows[i];
            model.setRowTexts(int(i) + 1, row);
            const QString &name = row[SheetCol::YinYong];
            if (!name.isEmpty() && eval && nextSlot <= Sheet::LastReferenceSlot)
                eval->setParam(nextSlot++, name, row[SheetCol::gcl].toDouble());
        }
    }
    sheet.recalcAll();
    sheet.setChangeSuppressed(suppressed);
    model.undoStack()->clear();

    // The project header as it was; stored in the working copy, where a save takes it.
    m_env.header.JSDW = snapshot.clientName;
    m_env.header.Name = snapshot.projectTitle;
    try {
        db::DataSet table(m_env.connProj);
        table.openTable(u"ProjectInfo"_s);
        table.first();
        table.edit();
        table.setValue(u"JSDW"_s, snapshot.clientName);
        table.setValue(u"Name"_s, snapshot.projectTitle);
        table.post();
        table.close();
    } catch (const db::Error &) {
        // The rows matter most; the header is typed again in the settings dialog.
    }
    if (!snapshot.keptTables.isEmpty() && m_keptTablesUnpack)
        m_keptTablesUnpack(snapshot.keptTables);
    Q_EMIT summaryTreeRebuildNeeded();
    setModified(true);
    return true;
}

QString ProjectCommands::recoveryQuestion(const RecoverySnapshot &snapshot)
{
    const QString name = snapshot.isNew ? QString::fromUtf16(NewProjectName)
                                        : QDir::toNativeSeparators(snapshot.projectName);
    const QString when = snapshot.written.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    return u"工程“%1”上次没有正常关闭。\n恢复文件保存了它在 %2 时未保存的修改。\n\n"
           u"是否恢复这些修改？（选“否”时恢复文件移到数据文件夹的“恢复文件”中保留。）"_s
        .arg(name, when);
}

void ProjectCommands::offerRecovery()
{
    std::vector<RecoveryClaim> claims = claimOrphanedRecoveryFiles(m_env.platform.dataFolder());
    bool restored = false;
    for (RecoveryClaim &claim : claims) {
        if (restored)
            break; // the others stay for the next start
        const QString text = recoveryQuestion(claim.snapshot);
        const Platform::Answer answer = m_env.platform.messageBox(
            m_env.window, text, CaptionInfo, Platform::Icon::Question, Platform::Buttons::YesNo);
        if (answer == Platform::Answer::Yes) {
            try {
                restored = restoreRecovered(claim.snapshot);
            } catch (const db::Error &error) {
                showDatabaseError(error);
            }
            if (restored) {
                // This instance now keeps the file up to date and deletes it on save.
                m_recovery->adopt(claim.path, claim.lock);
                m_recovery->projectChanged();
                continue;
            }
        }
        claim.lock->unlock();
        setRecoveryFileAside(claim.path);
    }
}

void ProjectCommands::openFromCommandLine(const QString &path)
{
    try {
        if (!QFileInfo(path).isFile()) {
            showError(MsgFileMissing);
            return;
        }
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (hasProject() && !m_isNew && QFileInfo(m_name) == QFileInfo(absolute))
            return; // already open here
        if (!closeCurrentProject(false))
            return;
        if (!claimWorkingCopy())
            return;
        openProjectFile(absolute);
    } catch (const db::Error &error) {
        showDatabaseError(error);
    }
}

void applyProjectSettings(SettingsRecord &settings, Sheet &sheet, db::Connection &connProj,
                          ProjectHeader &header, QTimer &autoSaveTimer)
{
    const std::pair<int, int> columns[] = {{SheetCol::Position, settings.JSBWType},
                                           {SheetCol::XMMC, settings.XMMCType},
                                           {SheetCol::JSBDS, settings.BDSType},
                                           {SheetCol::dw, settings.DWType},
                                           {SheetCol::YinYong, settings.YYType}};
    for (const auto &[column, type] : columns) {
        if (const auto alignment = alignmentFromType(type))
            sheet.model().setColumnAlignment(column, *alignment);
    }
    settings.numberFormat = quantityFormatPattern(settings.XSW);
    sheet.setDecimals(settings.XSW);
    header = readProjectHeader(connProj);
    if (settings.IsAutoSave)
        restartAutoSaveTimer(autoSaveTimer, settings.AutoSaveM);
}

} // namespace qv
