#include "connection.h"
#include "createadolink.h"
#include "installedplatform.h"
#include "userdata.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

class TestUserData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstStartCopiesSystemDatabaseAndLabels();
    void newerTemplateUpdatesShapesAndHandbookAndKeepsTheUsersOwn();
    void olderOrSameTemplateLeavesTheCopyAlone();
    void programFolderLayoutIsLeftAsItIs();

private:
    // The installed suite: a copy of the staged data folder.
    std::unique_ptr<TempProgramFolder> m_installed;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<InstalledPlatform> m_platform;

    QString userCopy() const { return m_platform->dataFolder() + u"SysData.qvg"_s; }
    QString templatePath() const { return m_platform->installedDataFolder() + u"SysData.qvg"_s; }
    void connect(db::Connection &conn, const QString &path)
    {
        QVERIFY(db::CreateAdoLink(path, conn, *m_platform));
        conn.open();
    }
    // Makes the installed template look newer than the one the copy was made from.
    void touchTemplate(int seconds)
    {
        QFile file(templatePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
    }
};

void TestUserData::init()
{
    m_installed = std::make_unique<TempProgramFolder>();
    m_home = std::make_unique<QTemporaryDir>();
    m_platform = std::make_unique<InstalledPlatform>(
        m_home->filePath(u"lib/"_s), m_installed->programFolder(),
        m_home->filePath(u".local/share/qelvomarnis/"_s), m_home->filePath(u"Documents/我的文件/"_s));
}

void TestUserData::firstStartCopiesSystemDatabaseAndLabels()
{
    QString error;
    QVERIFY2(db::prepareUserData(*m_platform, &error), qPrintable(error));
    QVERIFY(QFile::exists(userCopy()));
    QVERIFY(QFile::exists(m_platform->dataFolder() + u"BaseData.xml"_s));
    QVERIFY(QFile::exists(m_platform->dataFolder() + QString::fromUtf16(db::UserDataStampName)));
    QVERIFY(QFileInfo(userCopy()).permissions() & QFileDevice::WriteOwner);
    // The program's own start goes through the copy.
    db::Connection conn;
    QVERIFY(db::connectSystemDatabase(conn, *m_platform));
    QCOMPARE(conn.databasePath(), userCopy());
    QVERIFY2(m_platform->clean(), qPrintable(m_platform->report()));
}

void TestUserData::newerTemplateUpdatesShapesAndHandbookAndKeepsTheUsersOwn()
{
    QVERIFY(db::prepareUserData(*m_platform));
    qint64 ownShape = 0;
    int shippedShapes = 0;
    {
        // The user's own work in the copy: a setting, a recent file, an own shape with a
        // parameter and a formula, and an edit of a shipped shape.
        db::Connection user;
        connect(user, userCopy());
        shippedShapes = user.scalar(u"select count(*) from CSPoly"_s).toInt();
        QVERIFY(shippedShapes > 0);
        user.exec(u"update SysSets set XSW = 4, FilePath1 = '/home/u/我的文件/a.jsg'"_s);
        user.exec(u"insert into CSPoly (PolyName, PolyType) values ('我的梯形', 1)"_s);
        ownShape = user.scalar(u"select last_insert_rowid()"_s).toLongLong();
        user.exec(u"insert into CSPolyParam (PolyID, ParamID, ParamName, DefVal, InputMode, "
                  u"OrderNum) values (:id, 1, 'a', 2, 0, 1)"_s,
                  {{u"id"_s, ownShape}});
        user.exec(u"insert into CSPolyRetVal (PolyID, RetValID, RetValName, RetValFunc) values "
                  u"(:id, 1, '面积', 'a*a')"_s,
                  {{u"id"_s, ownShape}});
        user.exec(u"update CSPoly set PolyName = '用户改过' where PolyID = 1"_s);
    }
    int handbookRows = 0;
    {
        // A new version of the package: a renamed shipped shape, a new one, a handbook fix.
        db::Connection shipped;
        connect(shipped, templatePath());
        shipped.exec(u"update CSPoly set PolyName = '新版名称' where PolyID = 1"_s);
        shipped.exec(u"insert into CSPoly (PolyName, PolyType) values ('新版增加', 1)"_s);
        shipped.exec(u"update wjsc set XH = '新版型号' where rowid = 1"_s);
        handbookRows = shipped.scalar(u"select count(*) from wjsc"_s).toInt();
    }
    touchTemplate(60);

    QString error;
    QVERIFY2(db::prepareUserData(*m_platform, &error), qPrintable(error));
    db::Connection user;
    connect(user, userCopy());
    QCOMPARE(user.scalar(u"select XSW from SysSets"_s).toInt(), 4);
    QCOMPARE(user.scalar(u"select FilePath1 from SysSets"_s).toString(), u"/home/u/我的文件/a.jsg"_s);
    QCOMPARE(user.scalar(u"select count(*) from CSPoly"_s).toInt(), shippedShapes + 2);
    QCOMPARE(user.scalar(u"select count(*) from CSPoly where PolyName = '新版名称'"_s).toInt(), 1);
    QCOMPARE(user.scalar(u"select count(*) from CSPoly where PolyName = '新版增加'"_s).toInt(), 1);
    QCOMPARE(user.scalar(u"select count(*) from CSPoly where PolyName = '用户改过'"_s).toInt(), 0);
    QCOMPARE(user.scalar(u"select PolyName from CSPoly where PolyID = :id"_s, {{u"id"_s, ownShape}})
                 .toString(),
             u"我的梯形"_s);
    QCOMPARE(user.scalar(u"select count(*) from CSPolyParam where PolyID = :id"_s,
                         {{u"id"_s, ownShape}})
                 .toInt(),
             1);
    QCOMPARE(user.scalar(u"select RetValFunc from CSPolyRetVal where PolyID = :id"_s,
                         {{u"id"_s, ownShape}})
                 .toString(),
             u"a*a"_s);
    // Every shipped shape came with all its parameters and formulas.
    QCOMPARE(user.scalar(u"select count(*) from CSPolyParam"_s).toInt(),
             user.scalar(u"select count(*) from CSPolyParam where PolyID <> :id"_s,
                         {{u"id"_s, ownShape}})
                     .toInt()
                 + 1);
    QCOMPARE(user.scalar(u"select count(*) from wjsc"_s).toInt(), handbookRows);
    QCOMPARE(user.scalar(u"select count(*) from wjsc where XH = '新版型号'"_s).toInt(), 1);
    QCOMPARE(user.scalar(u"pragma integrity_check"_s).toString(), u"ok"_s);
    user.close();

    // A second update later replaces the shipped shapes again and still keeps the own one.
    touchTemplate(120);
    QVERIFY(db::prepareUserData(*m_platform));
    db::Connection again;
    connect(again, userCopy());
    QCOMPARE(again.scalar(u"select count(*) from CSPoly"_s).toInt(), shippedShapes + 2);
    QCOMPARE(again.scalar(u"select count(*) from CSPoly where PolyName = '我的梯形'"_s).toInt(), 1);
}

void TestUserData::olderOrSameTemplateLeavesTheCopyAlone()
{
    QVERIFY(db::prepareUserData(*m_platform));
    {
        db::Connection user;
        connect(user, userCopy());
        user.exec(u"update CSPoly set PolyName = '用户改过' where PolyID = 1"_s);
    }
    QVERIFY(db::prepareUserData(*m_platform));
    touchTemplate(-3600);
    QVERIFY(db::prepareUserData(*m_platform));
    db::Connection user;
    connect(user, userCopy());
    QCOMPARE(user.scalar(u"select PolyName from CSPoly where PolyID = 1"_s).toString(), u"用户改过"_s);
}

void TestUserData::programFolderLayoutIsLeftAsItIs()
{
    ScriptedPlatform stage(m_installed->programFolder(), m_installed->systemDirectory());
    QCOMPARE(stage.dataFolder(), stage.programFolder());
    const QStringList before = QDir(m_installed->programFolder()).entryList(QDir::Files);
    QVERIFY(db::prepareUserData(stage));
    QCOMPARE(QDir(m_installed->programFolder()).entryList(QDir::Files), before);
}

QTEST_MAIN(TestUserData)
#include "tst_userdata.moc"
