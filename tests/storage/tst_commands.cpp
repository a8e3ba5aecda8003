// The File commands without a window: New, Open, recent files, Save, Save As, Close, exit and
// the auto-save timer, with the failures a surveyor can run into.
#include "storagefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString SavePrompt = u"是否保存当前工程？"_s;
const QString NotSaved = u"文件保存失败，工程文件未保存！"_s;
const QString CannotOpen = u"工程无法打开！"_s;

void setReadOnly(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Answers from the script like its base, and lets a test act while a box or dialog is up,
// as a timer tick delivered by the box's message loop would.
class ReentrantPlatform : public ScriptedPlatform
{
public:
    using ScriptedPlatform::ScriptedPlatform;
    std::function<void()> whileShowing;

    Answer messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                      Buttons buttons) override
    {
        tick();
        return ScriptedPlatform::messageBox(parent, text, caption, icon, buttons);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override
    {
        tick();
        return ScriptedPlatform::saveFileName(parent, caption, dir, filter);
    }

private:
    void tick()
    {
        if (auto f = std::exchange(whileShowing, {}))
            f();
    }
};

} // namespace

#define VERIFY_SCRIPT(f) QVERIFY2((f).platform.clean(), qPrintable((f).platform.report()))

class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newOpenCloseFollowTheStates();
    void savePromptCancelKeepsTheProject();
    void cancelledNameDialogReturnsToTheProject();
    void cancelledNameDialogAtExitKeepsTheProgramOpen();
    void writeBackFailureKeepsOldFileAndModifiedFlag_data();
    void writeBackFailureKeepsOldFileAndModifiedFlag();
    void saveAsOfNamedProjectCopiesTheStoredFile();
    void saveAsOfNewProjectIsItsFirstSave();
    void saveAsThatFailsIsReported();
    void openingWhatIsNoProjectKeepsTheOpenProject_data();
    void openingWhatIsNoProjectKeepsTheOpenProject();
    void workingCopyThatCannotBeReplacedIsNotOpened();
    void secondInstanceRefusesNewAndOpen();
    void claimHeldByAnotherProcess();
    void journalOfAKilledSaveNeverReachesAnotherProject_data();
    void journalOfAKilledSaveNeverReachesAnotherProject();
    void damagedWorkingCopyIsRebuiltFromMemory_data();
    void damagedWorkingCopyIsRebuiltFromMemory();
    void recentEntries();
    void newWithoutTemplate();
    void compactionShrinksAndClearsALeftoverTarget();
    void autoSaveTickSavesAndKeepsFlagWhenCancelled();
    void tickDuringPromptOrDialogIsDropped();
    void autoSaveIntervalZeroNeverRuns();
    void exitStoresDisplaySettingsAndDeletesWorkingCopy();
};

void TestCommands::newOpenCloseFollowTheStates()
{
    StorageFixture f;
    QSignalSpy names(f.commands.get(), &ProjectCommands::currentProjectChanged);
    QVERIFY(!f.commands->hasProject());
    f.commands->newProject();
    QCOMPARE(f.commands->currentProject(), u"新工程"_s);
    QVERIFY(f.commands->isNewProject());
    QVERIFY(f.connProj.isOpen());
    QVERIFY(QFile::exists(f.path(QString::fromUtf16(WorkingCopyName))));
    // A reference name of the previous project can be used in the new one.
    f.type(3, 1, u"2"_s);
    f.type(6, 1, u"L"_s);
    const QString file = f.saveNew(u"状态.jsg"_s);
    QVERIFY(!f.commands->isNewProject());
    QCOMPARE(f.commands->recentList()[0], file);
    f.commands->newProject();
    f.type(3, 1, u"3"_s);
    f.type(6, 1, u"L"_s); // would show "该引用已经存在..." if the old slot were still there
    QCOMPARE(f.eval.param(2).value, 3.0);

    // Cancelling the open dialog after the save prompt leaves no project.
    f.platform.expectBox(SavePrompt, Platform::Answer::No);
    f.platform.expectOpenFile({});
    f.commands->openProject();
    QVERIFY(!f.commands->hasProject());
    QVERIFY(!f.connProj.isOpen());
    QCOMPARE(f.model.cell(3, 1), QString()); // the sheet is cleared
    f.reopen(file);
    QCOMPARE(f.cell(3, 1), u"2=2"_s);
    QCOMPARE(names.last().first().toString(), file);
    f.commands->closeProject();
    QCOMPARE(names.last().first().toString(), QString());
    VERIFY_SCRIPT(f);
}

void TestCommands::savePromptCancelKeepsTheProject()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(3, 1, u"1+1"_s);
    f.platform.expectBox(SavePrompt, Platform::Answer::Cancel);
    f.commands->closeProject();
    QCOMPARE(f.commands->currentProject(), u"新工程"_s);
    QVERIFY(f.commands->isModified());
    // No: the rows are discarded.
    f.platform.expectBox(SavePrompt, Platform::Answer::No);
    f.commands->closeProject();
    QVERIFY(!f.commands->hasProject());
    QVERIFY(!f.commands->isModified());
    VERIFY_SCRIPT(f);
}

// Answering Yes to the save prompt of a never-saved project and then cancelling the name
// dialog must not discard the rows.
void TestCommands::cancelledNameDialogReturnsToTheProject()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(3, 1, u"1+1"_s);
    f.platform.expectBox(SavePrompt, Platform::Answer::Yes);
    f.platform.expectSaveFile({});
    f.commands->newProject();
    QCOMPARE(f.commands->currentProject(), u"新工程"_s);
    QVERIFY(f.commands->isModified());
    QCOMPARE(f.cell(3, 1), u"1+1=2"_s);
    // Save followed by a cancelled name dialog: no message, still new and modified.
    f.platform.expectSaveFile({});
    f.commands->saveProject();
    QVERIFY(f.commands->isNewProject());
    QVERIFY(f.commands->isModified());
    VERIFY_SCRIPT(f);
}

void TestCommands::cancelledNameDialogAtExitKeepsTheProgramOpen()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(3, 1, u"5"_s);
    f.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
    f.platform.expectBox(SavePrompt, Platform::Answer::Yes);
    f.platform.expectSaveFile({});
    QVERIFY(!f.commands->closeRequested());
    QCOMPARE(f.commands->currentProject(), u"新工程"_s);
    QVERIFY(f.connProj.isOpen());
    QVERIFY(QFile::exists(f.path(QString::fromUtf16(WorkingCopyName))));
    // No to the exit question leaves everything as it was.
    f.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::No);
    QVERIFY(!f.commands->closeRequested());
    QVERIFY(f.commands->isModified());
    VERIFY_SCRIPT(f);
}

void TestCommands::writeBackFailureKeepsOldFileAndModifiedFlag_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only project file") << u"readonly"_s << u"工程文件是只读的。"_s;
    QTest::newRow("project folder gone") << u"folder"_s << u"保存位置的文件夹不存在。"_s;
}

void TestCommands::writeBackFailureKeepsOldFileAndModifiedFlag()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    StorageFixture f;
    QVERIFY(QDir().mkpath(f.projectPath(u"子目录"_s)));
    f.commands->newProject();
    f.type(3, 1, u"1"_s);
    const QString file = f.saveNew(u"子目录/p.jsg"_s);
    const QByteArray before = fileBytes(file);
    f.type(3, 2, u"2"_s);
    if (fault == u"readonly")
        setReadOnly(file);
    else
        QVERIFY(QDir(f.projectPath(u"子目录"_s)).removeRecursively());
    // The box says which fault it was, below the fixed message.
    f.platform.expectBox(NotSaved + u'\n' + reason, Platform::Answer::Ok, u"错误"_s);
    f.commands->saveProject(); // and no "文件保存成功！"
    QVERIFY(f.commands->isModified());
    if (fault == u"readonly")
        QCOMPARE(fileBytes(file), before);
    else
        QVERIFY(!QFileInfo::exists(file)); // nothing half-written appeared
    QVERIFY(f.connProj.isOpen()); // the project stays usable
    // The save prompt reports the same and keeps the project open.
    f.platform.expectBox(SavePrompt, Platform::Answer::Yes);
    f.platform.expectBox(NotSaved + u'\n' + reason);
    f.commands->closeProject();
    QCOMPARE(f.commands->currentProject(), file);
    // Once the file can be written again, the save goes through.
    if (fault == u"readonly")
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        QVERIFY(QDir().mkpath(f.projectPath(u"子目录"_s)));
    f.save();
    QVERIFY(!f.commands->isModified());
    f.reopen(file);
    QCOMPARE(f.cell(3, 2), u"2=2"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::saveAsOfNamedProjectCopiesTheStoredFile()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(3, 1, u"1"_s);
    const QString file = f.saveNew(u"原.jsg"_s);
    f.type(3, 2, u"2"_s); // not saved: goes to the new file at the next save only
    const QString copy = f.projectPath(u"副本"_s);
    f.platform.expectSaveFile(copy);
    f.platform.expectBox(u"文件另存成功！"_s);
    f.commands->saveProjectAs();
    QCOMPARE(f.commands->currentProject(), copy + u".jsg"_s);
    QCOMPARE(fileBytes(copy + u".jsg"_s), fileBytes(file));
    // The same name again: the extension the program adds gets the replace question.
    f.platform.expectSaveFile(copy);
    f.platform.expectBox(u"%1 已存在。\n要替换它吗？"_s.arg(copy + u".jsg"_s),
                         Platform::Answer::No, u"文件另存..."_s);
    f.commands->saveProjectAs();
    QVERIFY(f.commands->isModified());
    QCOMPARE(f.commands->recentList()[0], file); // unchanged by Save As
    f.save();
    f.reopen(file);
    QVERIFY(f.cell(3, 2).isEmpty());
    f.reopen(copy + u".jsg"_s);
    QCOMPARE(f.cell(3, 2), u"2=2"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::saveAsOfNewProjectIsItsFirstSave()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(3, 1, u"7"_s);
    const QString file = f.projectPath(u"另存.jsg"_s);
    f.platform.expectSaveFile(file);
    f.platform.expectBox(u"文件另存成功！"_s);
    f.commands->saveProjectAs();
    QCOMPARE(f.commands->currentProject(), file);
    QVERIFY(!f.commands->isNewProject());
    QVERIFY(!f.commands->isModified());
    f.reopen(file);
    QCOMPARE(f.cell(3, 1), u"7=7"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::saveAsThatFailsIsReported()
{
    StorageFixture f;
    f.commands->newProject();
    const QString file = f.saveNew(u"源.jsg"_s);
    f.platform.expectSaveFile(f.projectPath(u"没有/目标.jsg"_s));
    f.platform.expectBox(u"文件另存失败，文件未保存！"_s, Platform::Answer::Ok, u"错误"_s);
    f.commands->saveProjectAs();
    QCOMPARE(f.commands->currentProject(), file);
    // The stored file gone from under the program: reported the same way.
    QFile::remove(file);
    f.platform.expectSaveFile(f.projectPath(u"目标.jsg"_s));
    f.platform.expectBox(u"文件另存失败，文件未保存！"_s);
    f.commands->saveProjectAs();
    QVERIFY(!QFile::exists(f.projectPath(u"目标.jsg"_s)));
    VERIFY_SCRIPT(f);
}

void TestCommands::openingWhatIsNoProjectKeepsTheOpenProject_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notProject = u"所选文件不是工程文件。"_s;
    const QString damaged = u"工程文件已损坏。"_s;
    QTest::newRow("not a database") << u"text"_s << notProject;
    QTest::newRow("empty file") << u"empty"_s << notProject;
    QTest::newRow("database without data") << u"nodata"_s << notProject;
    QTest::newRow("truncated project") << u"truncated"_s << damaged;
    QTest::newRow("damaged pages") << u"damaged"_s << damaged;
    QTest::newRow("no access") << u"noaccess"_s << u"没有读取工程文件的权限。"_s;
    QTest::newRow("missing") << u"missing"_s << u"工程文件不存在。"_s;
}

// A file that cannot be opened is found out before the open project closes: the project
// stays as it was, unsaved rows included, and the box says why on its second line.
void TestCommands::openingWhatIsNoProjectKeepsTheOpenProject()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    StorageFixture f;
    // A real project of some size to damage.
    f.commands->newProject();
    f.model.setSheetRowCount(3002);
    for (int row = 1; row <= 3000; ++row)
        f.model.setCell(3, row, u"%1*2=%2"_s.arg(row).arg(row * 2));
    const QString good = f.saveNew(u"好.jsg"_s);
    const QByteArray bytes = fileBytes(good);
    QVERIFY(bytes.size() > 60000);

    const QString bad = f.projectPath(u"坏.jsg"_s);
    if (kind == u"text") {
        QVERIFY(writeFile(bad, QByteArray("这不是工程文件\n").repeated(100)));
    } else if (kind == u"empty") {
        QVERIFY(writeFile(bad, {}));
    } else if (kind == u"nodata") {
        QVERIFY(QFile::copy(f.path(u"SysData.qvg"_s), bad));
        db::Connection c;
        QVERIFY(db::CreateAdoLink(bad, c, f.platform));
        c.exec(u"drop table data"_s);
    } else if (kind == u"truncated") {
        QVERIFY(writeFile(bad, bytes.left(bytes.size() / 2)));
    } else if (kind == u"damaged") {
        QByteArray damaged = bytes;
        for (qsizetype i = 4096; i < damaged.size(); i += 7)
            damaged[i] = char(0xA5);
        QVERIFY(writeFile(bad, damaged));
    } else if (kind == u"noaccess") {
        QVERIFY(QFile::copy(good, bad));
        QFile::setPermissions(bad, {});
        if (QFile(bad).open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
    }
    f.type(3, 3001, u"7"_s); // unsaved: the prompt comes first, and No keeps it in the sheet
    f.platform.expectBox(SavePrompt, Platform::Answer::No);
    f.platform.expectOpenFile(bad);
    f.platform.expectBox(CannotOpen + u'\n' + reason, Platform::Answer::Ok, u"错误"_s);
    QSignalSpy names(f.commands.get(), &ProjectCommands::currentProjectChanged);
    QSignalSpy title(f.commands.get(), &ProjectCommands::windowTitleChanged);
    f.commands->openProject();
    QCOMPARE(f.commands->currentProject(), good);
    QVERIFY(f.commands->isModified());
    QVERIFY(f.connProj.isOpen());
    QCOMPARE(names.count(), 0);
    QCOMPARE(title.count(), 0);
    QVERIFY(!f.progress.isOpen());
    QCOMPARE(f.cell(3, 3000), u"3000*2=6000"_s);
    QCOMPARE(f.cell(3, 3001), u"7=7"_s);
    // The same file from the recent list: the same answer, before any prompt.
    f.platform.expectBox(kind == u"missing" ? u"工程文件丢失，无法打开！"_s
                                            : CannotOpen + u'\n' + reason);
    f.commands->openRecent(bad);
    QCOMPARE(f.commands->currentProject(), good);
    QVERIFY(f.commands->isModified());
    // The project goes on and saves.
    f.save();
    f.reopen(good);
    QCOMPARE(f.cell(3, 3001), u"7=7"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::workingCopyThatCannotBeReplacedIsNotOpened()
{
    StorageFixture f;
    f.commands->newProject();
    f.type(2, 1, u"第一个"_s);
    const QString first = f.saveNew(u"一.jsg"_s);
    f.commands->newProject();
    const QString second = f.saveNew(u"二.jsg"_s);
    // A read-only project gives a read-only copy; opening another file still replaces it.
    setReadOnly(first);
    f.reopen(first);
    QCOMPARE(f.cell(2, 1), u"第一个"_s);
    f.reopen(second);
    QVERIFY(f.cell(2, 1).isEmpty());
    // A copy that cannot be removed at all: the chosen file is not replaced by it.
    f.commands->closeProject();
    const QString copy = f.path(QString::fromUtf16(WorkingCopyName));
    QVERIFY(QFile::remove(copy));
    QVERIFY(QDir().mkpath(copy + u"/blocked"_s));
    f.platform.expectOpenFile(first);
    f.platform.expectBox(CannotOpen);
    f.commands->openProject();
    QVERIFY(!f.commands->hasProject());
    f.platform.expectBox(u"新建工程失败！"_s);
    f.commands->newProject();
    QVERIFY(!f.commands->hasProject());
    VERIFY_SCRIPT(f);
}

void TestCommands::secondInstanceRefusesNewAndOpen()
{
    StorageFixture first;
    first.commands->newProject();
    first.type(3, 1, u"42"_s);
    const QString file = first.saveNew(u"共享.jsg"_s);
    const QByteArray copyBefore = fileBytes(first.path(QString::fromUtf16(WorkingCopyName)));

    StorageFixture second(first.platform.programFolder());
    const QString inUse = u"工作文件正被另一个运行中的本程序使用，无法新建或打开工程！"_s;
    second.platform.expectBox(inUse, Platform::Answer::Ok, u"错误"_s);
    second.commands->newProject();
    second.platform.expectBox(inUse);
    second.commands->openProject(); // refused before the dialog
    second.platform.expectBox(inUse);
    second.commands->openRecent(file);
    QVERIFY(!second.commands->hasProject());
    // The second one exits: the first one's working copy stays and still saves.
    second.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
    QVERIFY(second.commands->closeRequested());
    QCOMPARE(fileBytes(first.path(QString::fromUtf16(WorkingCopyName))), copyBefore);
    first.type(3, 2, u"43"_s);
    first.save();
    first.reopen(file);
    QCOMPARE(first.cell(3, 2), u"43=43"_s);
    VERIFY_SCRIPT(first);
    VERIFY_SCRIPT(second);
}

// The same with a real second process; once it is killed, its claim is stale.
void TestCommands::claimHeldByAnotherProcess()
{
    StorageFixture f;
    QProcess other;
    other.start(QCoreApplication::applicationDirPath() + u"/storage_claimholder"_s,
                {f.platform.programFolder()});
    QVERIFY(other.waitForReadyRead(10000));
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("claimed"));
    f.platform.expectBox(u"工作文件正被另一个运行中的本程序使用，无法新建或打开工程！"_s);
    f.commands->newProject();
    QVERIFY(!f.commands->hasProject());
    other.kill();
    QVERIFY(other.waitForFinished());
    f.commands->newProject();
    QCOMPARE(f.commands->currentProject(), u"新工程"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::journalOfAKilledSaveNeverReachesAnotherProject_data()
{
    QTest::addColumn<bool>("openOther");
    QTest::newRow("open another project") << true;
    QTest::newRow("new project") << false;
}

// A program killed while it writes its rows leaves the working copy's rollback journal in the
// program folder. The next start must not replay it into the copy of another project.
void TestCommands::journalOfAKilledSaveNeverReachesAnotherProject()
{
    QFETCH(bool, openOther);
    StorageFixture f;
    f.commands->newProject();
    const int oldRows = 60000;
    f.model.setSheetRowCount(oldRows + 1);
    for (int row = 1; row <= oldRows; ++row)
        f.model.setCell(1, row, u"旧工程的第%1行"_s.arg(row));
    f.commands->setModified(true);
    const QString crashed = f.saveNew(u"崩溃.jsg"_s);
    f.commands->newProject();
    f.type(2, 1, u"墙"_s);
    f.type(3, 1, u"2*3"_s);
    const QString other = f.saveNew(u"另一个.jsg"_s);
    f.commands->closeProject();
    f.commands->workingCopy().release(); // this "program" ends; another one saves and dies

    QProcess saver;
    saver.start(QCoreApplication::applicationDirPath() + u"/storage_crashsaver"_s,
                {f.platform.programFolder(), f.platform.systemDirectory(), crashed,
                 QString::number(oldRows)});
    QVERIFY(saver.waitForReadyRead(30000));
    QCOMPARE(saver.readAllStandardOutput().trimmed(), QByteArray("saving"));
    saver.kill();
    QVERIFY(saver.waitForFinished());
    const QString copy = f.path(QString::fromUtf16(WorkingCopyName));
    QVERIFY(QFileInfo(copy + u"-journal"_s).size() > 100000);

    // The program starts again there and works on another project.
    if (openOther) {
        f.platform.expectOpenFile(other);
        f.commands->openProject();
        QCOMPARE(f.commands->currentProject(), other);
        QCOMPARE(f.cell(3, 1), u"2*3=6"_s);
        f.type(3, 2, u"4"_s);
        f.save();
    } else {
        f.commands->newProject();
        QCOMPARE(f.commands->currentProject(), u"新工程"_s);
        f.type(3, 1, u"2*3"_s);
        f.type(3, 2, u"4"_s);
        f.saveNew(u"另一个.jsg"_s);
    }
    QVERIFY(!QFile::exists(copy + u"-journal"_s));
    // What reached the file is that project, intact, and nothing of the crashed one.
    db::Connection saved;
    QVERIFY(db::CreateAdoLink(other, saved, f.platform));
    QCOMPARE(saved.scalar(u"pragma integrity_check"_s).toString(), u"ok"_s);
    QCOMPARE(saved.scalar(u"select count(*) from data"_s).toInt(), 2);
    QCOMPARE(saved.scalar(u"select JSBDS from data where JSBDS like '4%'"_s).toString(),
             u"4=4"_s);
    saved.close();
    // The crashed project itself was never touched: its file is as last saved.
    db::Connection old;
    QVERIFY(db::CreateAdoLink(crashed, old, f.platform));
    QCOMPARE(old.scalar(u"select count(*) from data"_s).toInt(), oldRows);
    VERIFY_SCRIPT(f);
}

// A working copy damaged on disk under the open project (a page of a table the save never
// reads, or the rows' own table) is made again from the template and what the program holds:
// the save goes through and nothing is lost. Only without a template is the save refused, and
// then the damaged copy never reaches the project file.
void TestCommands::damagedWorkingCopyIsRebuiltFromMemory_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("templatePresent");
    QTest::newRow("handbook table") << u"wjsc"_s << true;
    QTest::newRow("rows table") << u"data"_s << true;
    QTest::newRow("no template") << u"wjsc"_s << false;
}

void TestCommands::damagedWorkingCopyIsRebuiltFromMemory()
{
    QFETCH(QString, table);
    QFETCH(bool, templatePresent);
    StorageFixture f;
    f.commands->newProject();
    f.type(2, 1, u"墙"_s);
    f.type(3, 1, u"1"_s);
    const QString file = f.saveNew(u"好.jsg"_s);
    const QByteArray before = fileBytes(file);
    f.connProj.exec(u"update ProjectInfo set JSDW = '建设单位甲', Name = '一号楼'"_s);
    f.header.JSDW = u"建设单位甲"_s;
    f.header.Name = u"一号楼"_s;
    f.type(3, 2, u"2"_s);
    const QString copy = f.path(QString::fromUtf16(WorkingCopyName));
    qint64 offset = 0;
    qint64 pageSize = 0;
    {
        db::Connection c;
        QVERIFY(db::CreateAdoLink(copy, c, f.platform));
        pageSize = c.scalar(u"pragma page_size"_s).toLongLong();
        offset = (c.scalar(u"select rootpage from sqlite_master where name = :t"_s,
                           {{u"t"_s, table}})
                      .toLongLong() - 1) * pageSize;
    }
    QFile damaged(copy);
    QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.seek(offset));
    QCOMPARE(damaged.write(QByteArray(pageSize, char(0xA5))), pageSize);
    damaged.close();
    if (!templatePresent) {
        QVERIFY(QFile::remove(f.path(u"SysData.qvg"_s)));
        f.platform.expectBox(NotSaved + u"\n工作文件已损坏。"_s, Platform::Answer::Ok, u"错误"_s);
        f.commands->saveProject(); // and no "文件保存成功！"
        QCOMPARE(fileBytes(file), before);
        QVERIFY(f.commands->isModified());
        VERIFY_SCRIPT(f);
        return;
    }
    f.save();
    QVERIFY(!f.commands->isModified());
    f.type(3, 3, u"3"_s);
    f.save(); // and the next save as well
    f.reopen(file);
    QCOMPARE(f.cell(3, 1), u"1=1"_s);
    QCOMPARE(f.cell(3, 2), u"2=2"_s);
    QCOMPARE(f.cell(3, 3), u"3=3"_s);
    QCOMPARE(f.header.JSDW, u"建设单位甲"_s);
    QCOMPARE(f.header.Name, u"一号楼"_s);
    QVERIFY(f.header.CreateDate.isValid());
    VERIFY_SCRIPT(f);
}

void TestCommands::recentEntries()
{
    StorageFixture f;
    QSignalSpy captions(f.commands.get(), &ProjectCommands::recentListChanged);
    f.commands->newProject();
    f.type(3, 1, u"1"_s);
    const QString a = f.saveNew(u"a.jsg"_s);
    QCOMPARE(captions.last().first().toStringList(),
             QStringList({a, u"空"_s, u"空"_s, u"空"_s}));
    // An entry that shows "空" does nothing; a missing file is reported and changes nothing.
    f.commands->openRecent(u"空"_s);
    f.commands->openRecent({});
    f.platform.expectBox(u"工程文件丢失，无法打开！"_s, Platform::Answer::Ok, u"错误"_s);
    f.commands->openRecent(f.projectPath(u"gone.jsg"_s));
    QCOMPARE(f.commands->currentProject(), a);
    QVERIFY(f.connProj.isOpen());
    // Opening the same file twice keeps the list; the list lives in the system database.
    f.commands->closeProject();
    f.commands->openRecent(a);
    QCOMPARE(f.cell(3, 1), u"1=1"_s);
    f.commands->openRecent(a);
    StorageFixture other(f.platform.programFolder());
    QCOMPARE(other.commands->recentList()[0], a);
    QCOMPARE(other.commands->recentList()[1], u"空"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::newWithoutTemplate()
{
    StorageFixture f;
    QVERIFY(QFile::rename(f.path(u"SysData.qvg"_s), f.path(u"moved.qvg"_s)));
    f.platform.expectBox(u"系统文件错误，请重新安装系统！"_s, Platform::Answer::Ok, u"错误"_s);
    f.commands->newProject();
    QVERIFY(!f.commands->hasProject());
    VERIFY_SCRIPT(f);
}

void TestCommands::compactionShrinksAndClearsALeftoverTarget()
{
    StorageFixture f;
    f.commands->newProject();
    f.model.setSheetRowCount(5001);
    for (int row = 1; row <= 5000; ++row)
        f.model.setCell(1, row, u"第%1行的计算部位说明文字"_s.arg(row));
    f.commands->setModified(true);
    const QString file = f.saveNew(u"压缩.jsg"_s);
    const qint64 full = QFileInfo(file).size();
    QVERIFY(full > QFileInfo(f.path(u"SysData.qvg"_s)).size() + 100000);
    QVERIFY(!QFile::exists(f.path(u"cTem.mdb"_s)));
    // A target left by an interrupted compaction (with its journal) is cleared, not allowed
    // to block this and every later compaction.
    QVERIFY(writeFile(f.path(u"cTem.mdb"_s), "leftover"));
    QVERIFY(writeFile(f.path(u"cTem.mdb-journal"_s), "leftover"));
    f.model.clearCells();
    f.model.setCell(1, 1, u"only"_s);
    f.save();
    // Back to the size of the empty template.
    QVERIFY(QFileInfo(file).size() <= QFileInfo(f.path(u"SysData.qvg"_s)).size() + 8192);
    QVERIFY(!QFile::exists(f.path(u"cTem.mdb"_s)));
    QVERIFY(!QFile::exists(f.path(u"cTem.mdb-journal"_s)));
    f.reopen(file);
    QCOMPARE(f.cell(1, 1), u"only"_s);
    VERIFY_SCRIPT(f);
}

void TestCommands::autoSaveTickSavesAndKeepsFlagWhenCancelled()
{
    StorageFixture f;
    f.settings.IsAutoSave = true;
    f.settings.AutoSaveM = 60000;
    f.commands->newProject();
    QVERIFY(f.commands->autoSaveTimer().isActive());
    QCOMPARE(f.commands->autoSaveTimer().interval(), 60000);
    f.type(3, 1, u"3"_s);
    // Never saved: the tick asks for the name; cancelled, the work stays marked unsaved,
    // and the next ticks do not ask again.
    f.platform.expectSaveFile({});
    f.commands->onAutoSaveTimer();
    QVERIFY(f.commands->isModified());
    f.commands->onAutoSaveTimer();
    f.type(3, 2, u"4"_s);
    f.commands->onAutoSaveTimer();
    QVERIFY(f.commands->isModified());
    QVERIFY(f.commands->autoSaveTimer().isActive());
    // Once the user names the project, the ticks save it silently.
    const QString file = f.saveNew(u"自动.jsg"_s);
    QCOMPARE(f.commands->currentProject(), file);
    QVERIFY(!f.commands->isModified());
    f.type(3, 3, u"5"_s);
    // A tick during a long operation on the sheet waits for the next one.
    f.progress.open(u"粘贴中"_s);
    f.commands->onAutoSaveTimer();
    QVERIFY(f.commands->isModified());
    f.progress.close();
    f.commands->onAutoSaveTimer(); // no message
    QVERIFY(!f.commands->isModified());
    f.reopen(file);
    QCOMPARE(f.cell(3, 3), u"5=5"_s);
    // A new project asks again at its first tick.
    f.commands->newProject();
    f.type(3, 1, u"6"_s);
    const QString second = f.projectPath(u"自动二.jsg"_s);
    f.platform.expectSaveFile(second);
    f.commands->onAutoSaveTimer();
    QCOMPARE(f.commands->currentProject(), second);
    // Closing stops the timer.
    f.commands->closeProject();
    QVERIFY(!f.commands->autoSaveTimer().isActive());
    VERIFY_SCRIPT(f);
}

void TestCommands::tickDuringPromptOrDialogIsDropped()
{
    StorageFixture f;
    auto *platform = new ReentrantPlatform(f.platform.programFolder(), f.platform.systemDirectory());
    std::unique_ptr<ReentrantPlatform> owner(platform);
    ProjectCommands commands(
        ProjectEnvironment{*platform, f.sheet, f.connSys, f.connProj, f.settings, f.header});
    commands.startUp();
    f.commands.reset(); // one set of commands on the sheet
    commands.newProject();
    f.type(3, 1, u"1"_s);
    // While the save prompt is up a tick comes: it must not show a second name dialog.
    platform->whileShowing = [&] { commands.onAutoSaveTimer(); };
    platform->expectBox(SavePrompt, Platform::Answer::Yes);
    platform->expectSaveFile({});
    commands.closeProject();
    // While the name dialog is up.
    platform->whileShowing = [&] { commands.onAutoSaveTimer(); };
    platform->expectSaveFile({});
    commands.saveProject();
    QVERIFY(commands.isModified());
    QVERIFY2(platform->clean(), qPrintable(platform->report()));
}

void TestCommands::autoSaveIntervalZeroNeverRuns()
{
    StorageFixture f;
    f.settings.IsAutoSave = true;
    f.settings.AutoSaveM = autoSaveIntervalMs(0);
    f.commands->newProject();
    QVERIFY(!f.commands->autoSaveTimer().isActive());
    f.type(3, 1, u"1"_s);
    QTest::qWait(50); // a timer of interval 0 would fire here and show the name dialog
    QVERIFY(f.commands->isModified());
    VERIFY_SCRIPT(f);
}

void TestCommands::exitStoresDisplaySettingsAndDeletesWorkingCopy()
{
    StorageFixture f;
    f.commands->newProject();
    f.model.setColumnAlignment(SheetCol::XMMC, Qt::AlignRight);
    f.sheet.setDecimals(4);
    f.settings.InsertBDS = u"*2"_s;
    f.commands->closeProject(); // no project open at exit: stored all the same
    f.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
    QVERIFY(f.commands->closeRequested());
    QVERIFY(!QFile::exists(f.path(QString::fromUtf16(WorkingCopyName))));
    QVERIFY(!f.connSys.isOpen());
    db::Connection sys;
    QVERIFY(db::CreateAdoLink(f.path(u"SysData.qvg"_s), sys, f.platform));
    const SettingsRecord stored = loadSettings(sys);
    QCOMPARE(stored.XMMCType, 3);
    QCOMPARE(stored.JSBWType, f.settings.JSBWType);
    QCOMPARE(stored.XSW, 4);
    QCOMPARE(stored.InsertBDS, u"*2"_s);
    VERIFY_SCRIPT(f);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
