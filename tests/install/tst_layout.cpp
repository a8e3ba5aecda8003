// The suite installed into a temporary prefix (cmake --install), its program and data
// folders made read-only, run with a temporary home: where each file goes, the main window's
// whole round of new project, typing, save and reopen, and the installed program itself
// started twice, the second start handing its file to the first.
#include "connection.h"
#include "createadolink.h"
#include "installedplatform.h"
#include "mainwindow.h"
#include "platform.h"
#include "projectcommands.h"
#include "singleinstance.h"

#include <QAction>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

#define VERIFY_SCRIPT(p) QVERIFY2((p).clean(), qPrintable((p).report()))

class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void writableProgramFolderKeepsEverything();
    void installedProgramFolderSendsDataApart();
    void installedSuiteRoundTrip();
    void installedProgramOpensHandedOverFile();

private:
    QString programs() const { return m_prefix.filePath(u"lib/qelvomarnis/"_s); }
    QString home() const { return m_home.path() + u'/'; }
    QTemporaryDir m_prefix;
    QTemporaryDir m_home;
    QMap<QString, QDateTime> m_installedFiles;
    QString m_savedProject;
};

namespace {

QMap<QString, QDateTime> filesUnder(const QString &folder)
{
    QMap<QString, QDateTime> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(it.filePath(), it.fileInfo().lastModified());
    }
    return files;
}

void setWritable(const QString &folder, bool writable)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths << it.next();
    for (const QString &path : paths) {
        QFileInfo info(path);
        if (info.isSymLink())
            continue;
        QFile::Permissions p = info.permissions();
        const QFile::Permissions w = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                     | QFile::WriteOther;
        QFile::setPermissions(path, writable ? (p | QFile::WriteOwner | QFile::WriteUser) : (p & ~w));
    }
}

} // namespace

void TestLayout::initTestCase()
{
    QVERIFY(m_prefix.isValid() && m_home.isValid());
    // A home of its own: the user's data and documents folders follow it.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + u".config"_s));
    qunsetenv("XDG_DATA_HOME");

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QV_CMAKE_COMMAND),
                  {u"--install"_s, QStringLiteral(QV_BINARY_DIR), u"--prefix"_s, m_prefix.path()});
    QVERIFY(install.waitForFinished(300000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    QVERIFY(QFileInfo(programs() + u"takeoff"_s).isExecutable());
    QVERIFY(QFileInfo::exists(m_prefix.filePath(u"share/qelvomarnis/SysData.qvg"_s)));
    QCOMPARE(QFileInfo(m_prefix.filePath(u"bin/qelvomarnis-takeoff"_s)).symLinkTarget(),
             QFileInfo(programs() + u"takeoff"_s).canonicalFilePath());
    setWritable(m_prefix.path(), false);
    m_installedFiles = filesUnder(m_prefix.path());
}

void TestLayout::cleanupTestCase()
{
    // Nothing of the users' work went into the installation.
    QCOMPARE(filesUnder(m_prefix.path()), m_installedFiles);
    setWritable(m_prefix.path(), true);
}

void TestLayout::writableProgramFolderKeepsEverything()
{
    TempProgramFolder stage;
    QtPlatform platform(stage.programFolder());
    QCOMPARE(platform.installedDataFolder(), stage.programFolder());
    QCOMPARE(platform.dataFolder(), stage.programFolder());
    QCOMPARE(platform.projectFolder(), stage.programFolder() + u"我的文件/"_s);
    QCOMPARE(platform.systemDirectory(), stage.programFolder() + u"system"_s);
    QVERIFY(!platform.isInstalledLayout());
}

void TestLayout::installedProgramFolderSendsDataApart()
{
    QtPlatform platform(programs());
    QVERIFY(platform.isInstalledLayout());
    QCOMPARE(platform.programFolder(), programs());
    QCOMPARE(platform.installedDataFolder(), m_prefix.filePath(u"share/qelvomarnis/"_s));
    QCOMPARE(platform.systemDirectory(), m_prefix.filePath(u"share/qelvomarnis/system"_s));
    QCOMPARE(platform.dataFolder(), home() + u".local/share/qelvomarnis/"_s);
    QCOMPARE(platform.projectFolder(), home() + u"Documents/我的文件/"_s);

    // A program folder that holds its data but cannot be written: the data is read there,
    // the rest goes to the user's folders. (An administrator may write anywhere.)
    if (::geteuid() != 0) {
        QtPlatform readOnly(m_prefix.filePath(u"share/qelvomarnis/"_s));
        QCOMPARE(readOnly.installedDataFolder(), m_prefix.filePath(u"share/qelvomarnis/"_s));
        QCOMPARE(readOnly.dataFolder(), home() + u".local/share/qelvomarnis/"_s);
    }
}

// Start, new project, type, save, reopen, as a user of the installed suite.
void TestLayout::installedSuiteRoundTrip()
{
    const QtPlatform layout(programs());
    InstalledPlatform platform(layout.programFolder(), layout.installedDataFolder(),
                               layout.dataFolder(), layout.projectFolder());
    {
        MainWindow form(platform);
        QVERIFY(form.initialize());
        QVERIFY(QDir(layout.projectFolder()).exists());
        QVERIFY(QFile::exists(layout.dataFolder() + u"SysData.qvg"_s));
        QVERIFY(QFile::exists(layout.dataFolder() + u"BaseData.xml"_s));
        form.action(u"actNewP"_s)->trigger();
        QCOMPARE(form.project().currentProject(), u"新工程"_s);
        form.sheet().commitEdit(2, 1, u"砖墙"_s);
        form.sheet().commitEdit(3, 1, u"3.6*2.4-1.8[门洞]"_s);
        QCOMPARE(form.cellText(4, 1), u"6.84"_s);
        m_savedProject = layout.projectFolder() + u"一号楼.jsg"_s;
        platform.expectSaveFile(m_savedProject);
        platform.expectBox(u"文件保存成功！"_s);
        form.action(u"actSaveP"_s)->trigger();
        QVERIFY(QFile::exists(m_savedProject));
        // The working copy is the user's, beside the user's system database.
        QVERIFY(QFile::exists(layout.dataFolder() + QString::fromUtf16(WorkingCopyName)));
        form.action(u"actCloseP"_s)->trigger();
        platform.expectOpenFile(m_savedProject);
        form.action(u"actOpenP"_s)->trigger();
        QCOMPARE(form.cellText(3, 1), u"3.6*2.4-1.8[门洞]=6.84"_s);
        platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
        QVERIFY(form.close());
    }
    QVERIFY(!QFile::exists(layout.dataFolder() + QString::fromUtf16(WorkingCopyName)));
    VERIFY_SCRIPT(platform);
}

// The installed program itself: a second start with a file hands it to the running one and
// ends; the running one opens it (it shows in the user's recent-file list).
void TestLayout::installedProgramOpensHandedOverFile()
{
    if (m_savedProject.isEmpty())
        QSKIP("needs the project of installedSuiteRoundTrip");
    const QString program = m_prefix.filePath(u"bin/qelvomarnis-takeoff"_s);
    const QtPlatform layout(programs());
    InstalledPlatform platform(layout.programFolder(), layout.installedDataFolder(),
                               layout.dataFolder(), layout.projectFolder());
    const QString userDatabase = layout.dataFolder() + u"SysData.qvg"_s;
    {
        db::Connection conn;
        QVERIFY(db::CreateAdoLink(userDatabase, conn, platform));
        conn.exec(u"update SysSets set FilePath1 = '空'"_s);
    }
    auto recentFirst = [&]() {
        db::Connection conn;
        if (!db::CreateAdoLink(userDatabase, conn, platform))
            return QString();
        return conn.scalar(u"select FilePath1 from SysSets"_s).toString();
    };

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    // Until it listens, a second start would become the first itself.
    const QString socket =
        QDir::tempPath() + u'/' + SingleInstance(u"takeoff"_s, layout.dataFolder()).serverName();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) || first.state() != QProcess::Running,
                             60000);
    QCOMPARE(first.state(), QProcess::Running);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {m_savedProject});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(recentFirst(), m_savedProject, 20000);
    QVERIFY2(first.state() == QProcess::Running,
             qPrintable(u"exit %1: %2"_s.arg(first.exitCode()).arg(
                 QString::fromLocal8Bit(first.readAllStandardError()))));
    first.kill();
    QVERIFY(first.waitForFinished());
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
