// The connection layer: CreateAdoLink, the account check on open, the SQL dialect, data sets,
// record order, transactions, and two processes writing one file.

#include "connection.h"
#include "createadolink.h"
#include "dbfixture.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::db;
using namespace qv::test;

namespace {

const char *const HandbookSql = R"sql(
CREATE TABLE TreeView ("Level" INTEGER, caption TEXT, "index" INTEGER, FomulaID INTEGER);
INSERT INTO TreeView VALUES (1, '基本资料', 1, 0), (1, '型钢', 2, 0), (2, '常用密度', 1, 0),
                            (2, '角钢', 2, 5), (2, '槽钢', 2, 6), (1, '管材', 3, 0), (2, '角钢', 3, 7);
CREATE TABLE wjsc (caption TEXT, "index" INTEGER, type INTEGER, XH TEXT, "P(g/cm3)" TEXT);
CREATE INDEX wjsc_caption ON wjsc (caption, "index");
CREATE TABLE PrintData ("Index" TEXT, Position TEXT, XMMC TEXT, JSBDS TEXT, dw TEXT, YinYong TEXT);
CREATE TABLE data (Position TEXT, XMMC TEXT, gcl DOUBLE, type INTEGER,
                   IsError BOOLEAN NOT NULL DEFAULT 0);
CREATE INDEX data_position ON data (Position);
CREATE TABLE ProjectInfo (JSDW TEXT, Name TEXT, CreateDate DATETIME, ModifyDate DATETIME);
INSERT INTO ProjectInfo VALUES ('', '', NULL, NULL);
CREATE TABLE CSPoly (PolyID INTEGER PRIMARY KEY AUTOINCREMENT, PolyName TEXT, PolyImage BLOB,
                     PolyType INTEGER);
CREATE TABLE CSPolyRetVal (PolyID INTEGER, RetValName TEXT, CalcResult DOUBLE);
CREATE TABLE SysSets (AutoSaveM INTEGER, BZDW TEXT NOT NULL);
)sql";

QStringList column(DataSet &ds, const QString &field)
{
    QStringList values;
    for (ds.first(); !ds.eof(); ds.next())
        values << ds.text(field);
    return values;
}

// Child process: appends `count` records to table log, one write transaction each.
int runWriter(const QStringList &args)
{
    // --writer SYSTEMDIR DATABASE TAG COUNT
    QtPlatform platform(QFileInfo(args.at(3)).absolutePath(), args.at(2));
    Connection conn;
    if (!CreateAdoLink(args.at(3), conn, platform))
        return 2;
    try {
        conn.open();
        DataSet log(conn);
        log.openQuery(u"select * from log where who = :w"_s, {{u"w"_s, args.at(4)}});
        std::printf("ready\n");
        std::fflush(stdout);
        const int count = args.at(5).toInt();
        for (int i = 0; i < count; ++i) {
            log.append();
            log.setValue(u"who"_s, args.at(4));
            log.setValue(u"n"_s, i);
            log.post();
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFolder> m_folder;
    std::unique_ptr<ScriptedPlatform> m_platform;

    QString dbPath() const { return m_folder->path(u"SysData.qvg"_s); }

    // A fresh handbook-like database and a connection prepared for it.
    void link(Connection &conn)
    {
        QVERIFY(m_folder->makeDatabase(u"SysData.qvg"_s, HandbookSql));
        QVERIFY(CreateAdoLink(dbPath(), conn, *m_platform));
    }

    QProcess *startWriter(const QString &tag, int count)
    {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {u"--writer"_s, m_folder->systemDir, dbPath(), tag, QString::number(count)});
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<DbFolder>();
        QVERIFY(m_folder->dir.isValid());
        m_platform = std::make_unique<ScriptedPlatform>(m_folder->root, m_folder->systemDir);
    }

    void cleanup() { QVERIFY2(m_platform->clean(), qPrintable(m_platform->report())); }

    void createAdoLinkBuildsTheWholeConnectionString()
    {
        Connection conn;
        link(conn);
        const QString expected =
                u"Provider=Microsoft.Jet.OLEDB.4.0;Password=Qw3eRt5yUi8oPa;User ID=Tu4fGh7JkL2mNp;"
                u"Data Source="_s + dbPath() + u";Mode=Share Deny None;Extended Properties=\"\";"
                u"Locale Identifier=1033;Jet OLEDB:Compact Without Replica Repair=False;"
                u"Jet OLEDB:Create System Database=False;Jet OLEDB:Database Locking Mode=1;"
                u"Jet OLEDB:Database Password=\"\";Jet OLEDB:Don't Copy Locale on Compact=False;"
                u"Jet OLEDB:Encrypt Database=False;Jet OLEDB:Engine Type=0;"
                u"Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:Global Partial Bulk Ops=2;"
                u"Jet OLEDB:New Database Password=\"\";Jet OLEDB:Registry Path=\"\";"
                u"Jet OLEDB:SFP=False;Jet OLEDB:System database="_s
                + m_folder->workgroup() + u";"_s;
        QCOMPARE(conn.connectionString(), expected);
        QVERIFY(!conn.isOpen());
        QCOMPARE(conn.databasePath(), dbPath());
    }

    void createAdoLinkFalseCasesLeaveTheConnectionAlone_data()
    {
        QTest::addColumn<QString>("systemDir");
        QTest::addColumn<QString>("database");
        QTest::newRow("no system directory") << QString() << u"SysData.qvg"_s;
        QTest::newRow("no workgroup file") << u"empty"_s << u"SysData.qvg"_s;
        QTest::newRow("no database file") << u"system"_s << u"missing.jsg"_s;
    }

    void createAdoLinkFalseCasesLeaveTheConnectionAlone()
    {
        QFETCH(QString, systemDir);
        QFETCH(QString, database);
        Connection conn;
        link(conn);
        conn.open();
        const QString before = conn.connectionString();

        QDir(m_folder->root).mkpath(u"empty"_s);
        ScriptedPlatform platform(m_folder->root,
                                  systemDir.isEmpty() ? QString() : m_folder->path(systemDir));
        QVERIFY(!CreateAdoLink(m_folder->path(database), conn, platform));
        QVERIFY(conn.isOpen());
        QCOMPARE(conn.connectionString(), before);
        QCOMPARE(conn.scalar(u"select count(*) from TreeView"_s).toInt(), 7);
    }

    void createAdoLinkClosesAnOpenConnection()
    {
        Connection conn;
        link(conn);
        conn.open();
        // Paths go into the string unquoted; Chinese folders and ';' in names still work.
        const QString project = u"我的文件/楼;b=1.jsg"_s;
        QDir(m_folder->root).mkpath(u"我的文件"_s);
        QVERIFY(m_folder->makeDatabase(project, "CREATE TABLE data (Position TEXT);"));
        QVERIFY(CreateAdoLink(m_folder->path(project), conn, *m_platform));
        QVERIFY(!conn.isOpen());
        QCOMPARE(conn.databasePath(), m_folder->path(project));
        // Opens on first use, now on the new file.
        QCOMPARE(conn.tableNames(), QStringList{u"data"_s});
        QVERIFY(conn.isOpen());
    }

    void openChecksTheWorkgroupAccount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("workgroup"); // "" keeps the good file, "-" deletes it
        QTest::addColumn<bool>("opens");
        const WorkgroupAccount a = testAccount();
        QTest::newRow("right account") << a.user << a.password << QByteArray() << true;
        QTest::newRow("user name in other case") << a.user.toLower() << a.password << QByteArray() << true;
        QTest::newRow("wrong password") << a.user << u"Qw3eRt5yUi8oPb"_s << QByteArray() << false;
        QTest::newRow("password in other case") << a.user << a.password.toLower() << QByteArray() << false;
        QTest::newRow("wrong user") << u"Pz6dJs3HyFe9Gt"_s << a.password << QByteArray() << false;
        QTest::newRow("empty account") << QString() << QString() << QByteArray() << false;
        QTest::newRow("workgroup of another account")
                << a.user << a.password << QByteArray("other") << false;
        QTest::newRow("damaged workgroup file") << a.user << a.password << QByteArray("damaged") << false;
        QTest::newRow("workgroup file gone") << a.user << a.password << QByteArray("-") << false;
    }

    void openChecksTheWorkgroupAccount()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, workgroup);
        QFETCH(bool, opens);
        QVERIFY(m_folder->makeDatabase(u"SysData.qvg"_s, HandbookSql));
        const QString wg = m_folder->path(u"wg/QVPwd.pwd"_s);
        QDir(m_folder->root).mkpath(u"wg"_s);
        QFile::remove(wg);
        QVERIFY(QFile::copy(m_folder->workgroup(), wg));
        if (workgroup == "other") {
            QFile::remove(wg);
            QVERIFY(writeWorkgroupFile(wg, {u"Zx9cVb8nMa7sDf"_s, testAccount().password}));
        } else if (workgroup == "damaged") {
            QFile f(wg);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray content = f.readAll();
            content[content.indexOf("hash=") + 7] ^= 0x01;
            f.seek(0);
            f.write(content);
        } else if (workgroup == "-") {
            QFile::remove(wg);
        }
        Connection conn;
        conn.setConnectionString(adoConnectionString(dbPath(), wg, {user, password}));
        bool opened = false;
        QString message;
        try {
            conn.open();
            opened = conn.isOpen();
        } catch (const Error &e) {
            message = e.text();
        }
        QCOMPARE(opened, opens);
        QVERIFY(!message.contains(password) || password.isEmpty());
        QVERIFY(!conn.isOpen() || opens);
    }

    void workgroupFileHoldsNoPassword()
    {
        QFile f(m_folder->workgroup());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(content.contains(testAccount().user.toUtf8()));
        QVERIFY(!content.contains(testAccount().password.toUtf8()));
        QVERIFY(!content.toLower().contains(testAccount().password.toLower().toUtf8()));
        QCOMPARE(QFile::permissions(m_folder->systemDir + u"/QVAccount.conf"_s)
                         & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        const WorkgroupAccount read = loadAccount(*m_platform);
        QCOMPARE(read.user, testAccount().user);
        QCOMPARE(read.password, testAccount().password);
    }

    void fileThatIsNoDatabaseFailsWithAnError_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("keepHeader"); // bytes of a real database kept in front
        QTest::newRow("text file") << QByteArray("Standard Jet DB\nnot really\n") << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("header only") << QByteArray() << 100;
        QTest::newRow("pages overwritten") << QByteArray(64 * 1024, '\xA5') << 100;
        QTest::newRow("schema page overwritten") << QByteArray(64 * 1024, '\x11') << 1024;
    }

    void fileThatIsNoDatabaseFailsWithAnError()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, keepHeader);
        QVERIFY(m_folder->makeDatabase(u"SysData.qvg"_s, HandbookSql));
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(keepHeader);
        f.resize(0);
        f.seek(0);
        f.write(head + content);
        f.close();

        Connection conn;
        QVERIFY(CreateAdoLink(dbPath(), conn, *m_platform));
        bool failed = false;
        try {
            conn.open();
            DataSet ds(conn);
            ds.openTable(u"TreeView"_s);
        } catch (const Error &e) {
            failed = !e.text().isEmpty();
        }
        QVERIFY(failed);
    }

    void jetSpellingsRunAsWritten()
    {
        Connection conn;
        link(conn);
        DataSet q(conn);
        q.openQuery(u"select * from TreeView where Level = 2 and index=:d"_s, {{u"d"_s, 2}});
        QCOMPARE(column(q, u"caption"_s), (QStringList{u"角钢"_s, u"槽钢"_s}));

        q.openQuery(u"select index from treeview where level=1 and caption=:s"_s,
                    {{u"s"_s, u"型钢"_s}});
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.integer(u"index"_s), 2);

        q.openQuery(u"select FomulaID from TreeView where level=2 and caption=:s and index=:d"_s,
                    {{u"s"_s, u"角钢"_s}, {u"d"_s, 3}});
        QCOMPARE(q.integer(u"FomulaID"_s), 7);

        DataSet w(conn);
        w.openQuery(u"select * from wjsc"_s);
        for (const auto &[caption, index] : {std::pair{u"角钢"_s, 2}, {u"角钢"_s, 3}, {u"角钢"_s, 2}}) {
            w.append();
            w.setValue(u"caption"_s, caption);
            w.setValue(u"index"_s, index);
            w.setValue(u"type"_s, 1);
            w.post();
        }
        QCOMPARE(conn.exec(u"delete from wjsc where caption=:s and index=:d"_s,
                           {{u"s"_s, u"角钢"_s}, {u"d"_s, 2}}),
                 2);
        w.openQuery(u"select * from wjsc where caption=:s and index=:d"_s,
                    {{u"s"_s, u"角钢"_s}, {u"d"_s, 3}});
        QCOMPARE(w.recordCount(), 1);

        QVERIFY(!conn.fieldNames(u"PrintData"_s).contains(u"gcl"_s));
        conn.exec(u"Alter table PrintData add gcl float"_s);
        QVERIFY(conn.fieldNames(u"PrintData"_s).contains(u"gcl"_s));
        DataSet p(conn);
        p.openTable(u"PrintData"_s);
        QVERIFY(p.fieldNames().contains(u"gcl"_s));
        p.append();
        p.setValue(u"Index"_s, QString::number(1));
        p.setValue(u"gcl"_s, u"1.24"_s);
        p.post();
        QCOMPARE(p.number(u"gcl"_s), 1.24);
        QCOMPARE(conn.scalar(u"select gcl from PrintData"_s), QVariant(1.24));
        p.removeAll();
        QVERIFY(p.isEmpty());
        QCOMPARE(conn.scalar(u"select count(*) from PrintData"_s).toInt(), 0);
    }

    void translationTouchesOnlyTheIndexName_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field") << u"select index from t"_s << u"select \"index\" from t"_s;
        QTest::newRow("upper case") << u"select * from t where INDEX=:d"_s
                                    << u"select * from t where \"INDEX\"=:d"_s;
        QTest::newRow("literal") << u"select * from t where caption='index'"_s
                                 << u"select * from t where caption='index'"_s;
        QTest::newRow("quoted") << u"select \"index\" from t"_s << u"select \"index\" from t"_s;
        QTest::newRow("parameter") << u"select * from t where a=:index"_s
                                   << u"select * from t where a=:index"_s;
        QTest::newRow("create index") << u"create index i on t (a)"_s
                                       << u"create index i on t (a)"_s;
        QTest::newRow("part of a name") << u"select indexes from t"_s << u"select indexes from t"_s;
    }

    void translationTouchesOnlyTheIndexName()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(Connection::translateSql(sql), expected);
    }

    void namesIgnoreLetterCase()
    {
        Connection conn;
        link(conn);
        DataSet ds(conn);
        ds.openTable(u"DATA"_s);
        ds.append();
        ds.setValue(u"POSITION"_s, u"一层"_s);
        ds.setValue(u"Gcl"_s, 2.5);
        ds.post();
        QCOMPARE(ds.fieldNames().first(), u"Position"_s);
        QVERIFY(ds.hasField(u"position"_s));
        QCOMPARE(ds.text(u"position"_s), u"一层"_s);
        QCOMPARE(conn.exec(u"UPDATE Data SET GCL = 3 WHERE position = :p"_s, {{u"p"_s, u"一层"_s}}), 1);
        QVERIFY(conn.hasTable(u"printdata"_s));
        QVERIFY_THROWS_EXCEPTION(Error, ds.value(u"Missing"_s));
    }

    void keylessRecordsComeBackInAppendOrder()
    {
        Connection conn;
        link(conn);
        DataSet ds(conn);
        ds.openQuery(u"select * from data"_s);
        for (const char *p : {"c", "a", "e", "b", "d"}) {
            ds.append();
            ds.setValue(u"Position"_s, QString::fromLatin1(p));
            ds.post();
        }
        ds.setPosition(1);
        ds.remove(); // "a"
        conn.exec(u"delete from data where Position = 'b'"_s);
        for (const char *p : {"a", "f"}) {
            ds.append();
            ds.setValue(u"Position"_s, QString::fromLatin1(p));
            ds.post();
        }
        const QStringList expected{u"c"_s, u"e"_s, u"d"_s, u"a"_s, u"f"_s};
        ds.openQuery(u"select * from data"_s);
        QCOMPARE(column(ds, u"Position"_s), expected);
        ds.openTable(u"data"_s);
        QCOMPARE(column(ds, u"Position"_s), expected);
        // The engine would walk the index here; the layer keeps the append order.
        ds.openQuery(u"select * from data where Position >= :p"_s, {{u"p"_s, u"a"_s}});
        QCOMPARE(column(ds, u"Position"_s), expected);
    }

    void dataSetWritesTypedFields()
    {
        Connection conn;
        link(conn);
        // Auto-numbered keys are filled in on post and never reused.
        DataSet shapes(conn);
        shapes.openQuery(u"Select * from CSPoly"_s);
        for (int i = 0; i < 2; ++i) {
            shapes.append();
            shapes.setValue(u"PolyName"_s, u"新图形"_s);
            shapes.setValue(u"PolyType"_s, 0);
            shapes.post();
        }
        QCOMPARE(shapes.integer(u"PolyID"_s), 2);
        shapes.remove();
        shapes.append();
        shapes.setValue(u"PolyImage"_s, QByteArray("BM\0\x01", 4));
        shapes.post();
        QCOMPARE(shapes.integer(u"PolyID"_s), 3);
        shapes.refresh();
        shapes.last();
        QCOMPARE(shapes.value(u"PolyImage"_s).toByteArray(), QByteArray("BM\0\x01", 4));

        // Booleans and date-times read back as themselves; a defaulted field is filled in.
        DataSet rows(conn);
        rows.openTable(u"data"_s);
        rows.append();
        rows.setValue(u"gcl"_s, u"abc"_s);
        rows.post();
        QCOMPARE(rows.value(u"IsError"_s), QVariant(false));
        rows.edit();
        rows.setValue(u"IsError"_s, true);
        rows.setValue(u"type"_s, u"2"_s);
        rows.post();
        rows.refresh();
        QCOMPARE(rows.value(u"IsError"_s), QVariant(true));
        QCOMPARE(rows.integer(u"type"_s), 2);
        QVERIFY_THROWS_EXCEPTION(Error, rows.number(u"gcl"_s));

        DataSet info(conn);
        info.openTable(u"ProjectInfo"_s);
        const QDateTime now = QDateTime::currentDateTime();
        info.edit();
        info.setValue(u"ModifyDate"_s, now);
        info.setValue(u"Name"_s, u"办公楼"_s);
        info.post();
        QVERIFY(!info.value(u"CreateDate"_s).isValid());
        info.refresh();
        QCOMPARE(info.recordCount(), 1);
        QCOMPARE(info.value(u"ModifyDate"_s).toDateTime(), now);
        QCOMPARE(info.text(u"Name"_s), u"办公楼"_s);

        // A detail query can be edited through its table.
        conn.exec(u"insert into CSPolyRetVal values (1, 'V', 0), (3, 'S', 0), (1, 'L', 0)"_s);
        DataSet formulas(conn);
        formulas.openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s, {{u"PolyID"_s, 1}});
        QCOMPARE(column(formulas, u"RetValName"_s), (QStringList{u"V"_s, u"L"_s}));
        formulas.last();
        formulas.edit();
        formulas.setValue(u"CalcResult"_s, 1.13);
        formulas.post();
        QCOMPARE(conn.scalar(u"select CalcResult from CSPolyRetVal where RetValName = 'L'"_s),
                 QVariant(1.13));
        QCOMPARE(conn.scalar(u"select CalcResult from CSPolyRetVal where RetValName = 'S'"_s),
                 QVariant(0.0));
    }

    // The typed binds reuse one buffer per parameter from row to row: a shorter text after a
    // longer one, an empty text (stored as '', not NULL) and a NULL must not bring back bytes
    // of the row before.
    void typedBindsStoreEachRowAsBound()
    {
        Connection conn;
        link(conn);
        Statement insert(conn, u"insert into data (Position, XMMC, gcl, type) values (?, ?, ?, ?)"_s);
        const QString expressions[] = {u"3.6*4.5【外墙】"_s, u"2"_s, QString(), u"墙"_s};
        for (int i = 0; i < 4; ++i) {
            insert.bindText(1, u"一层 ①轴"_s.left(4 - i));
            insert.bindText(2, expressions[i]);
            if (i == 2)
                insert.bindNull(3);
            else
                insert.bindNumber(3, 1.5 * i);
            insert.bindInteger(4, i);
            insert.execute();
        }
        Statement read(conn, u"select Position, XMMC, gcl, typeof(XMMC), type from data"_s);
        QStringList got;
        while (read.step()) {
            got << read.value(0).toString() + u'|' + read.value(1).toString() + u'|'
                           + read.value(2).toString() + u'|' + read.value(3).toString() + u'|'
                           + read.value(4).toString();
        }
        QCOMPARE(got, (QStringList{u"一层 ①|3.6*4.5【外墙】|0|text|0"_s, u"一层 |2|1.5|text|1"_s,
                                   u"一层|||text|2"_s, u"一|墙|4.5|text|3"_s}));
        QVERIFY_THROWS_EXCEPTION(Error, insert.bindText(5, u"x"_s));
    }

    void refusedPostKeepsTheEdit()
    {
        Connection conn;
        link(conn);
        DataSet sets(conn);
        sets.openTable(u"SysSets"_s);
        sets.append();
        sets.setValue(u"AutoSaveM"_s, u"abc"_s);
        QVERIFY_THROWS_EXCEPTION(Error, sets.post()); // BZDW may not be NULL
        QCOMPARE(sets.state(), DataSet::State::Insert);
        sets.setValue(u"BZDW"_s, u"某公司"_s);
        sets.post();
        QCOMPARE(sets.recordCount(), 1);
        // A text stored in an integer field raises when read as a number.
        QVERIFY_THROWS_EXCEPTION(Error, sets.integer(u"AutoSaveM"_s));
        QCOMPARE(sets.text(u"AutoSaveM"_s), u"abc"_s);
    }

    void queriesOfSeveralTablesAreReadOnly()
    {
        Connection conn;
        link(conn);
        DataSet ds(conn);
        ds.openQuery(u"select count(*) as n from TreeView"_s);
        QCOMPARE(ds.integer(u"n"_s), 7);
        QVERIFY_THROWS_EXCEPTION(Error, ds.append());
        QVERIFY_THROWS_EXCEPTION(Error, ds.openQuery(u"select * from NoSuchTable"_s));
        QVERIFY_THROWS_EXCEPTION(Error, conn.exec(u"selec nothing"_s));
    }

    void transactionsRollBackUnlessCommitted()
    {
        Connection conn;
        link(conn);
        {
            Transaction t(conn);
            conn.exec(u"delete from TreeView"_s);
        }
        QCOMPARE(conn.scalar(u"select count(*) from TreeView"_s).toInt(), 7);
        {
            Transaction outer(conn);
            conn.exec(u"delete from TreeView where Level = 1"_s);
            {
                Transaction inner(conn);
                conn.exec(u"delete from TreeView"_s);
            }
            outer.commit();
        }
        QCOMPARE(conn.scalar(u"select count(*) from TreeView"_s).toInt(), 4);
        // Closing the connection drops what was not committed.
        conn.begin();
        conn.exec(u"delete from TreeView"_s);
        conn.close();
        QVERIFY(!conn.inTransaction());
        QCOMPARE(conn.scalar(u"select count(*) from TreeView"_s).toInt(), 4);
    }

    void closeEndsStatementsAndDataSetsReopen()
    {
        Connection conn;
        link(conn);
        DataSet ds(conn);
        ds.openTable(u"data"_s);
        ds.append();
        ds.setValue(u"Position"_s, u"x"_s);
        ds.post();
        conn.close();
        // The file can be replaced now (save copies the working copy out and back).
        QVERIFY(QFile::remove(dbPath()));
        QVERIFY(m_folder->makeDatabase(u"SysData.qvg"_s, HandbookSql));
        QCOMPARE(ds.text(u"Position"_s), u"x"_s);
        ds.append();
        ds.setValue(u"Position"_s, u"y"_s);
        ds.post();
        QVERIFY(conn.isOpen());
        QCOMPARE(conn.scalar(u"select count(*) from data"_s).toInt(), 1);
    }

    void twoProcessesWriteOneFile()
    {
        Connection conn;
        link(conn);
        conn.exec(u"create table log (who TEXT, n INTEGER)"_s);
        conn.close();
        // Every record is its own transaction here, the worst case for the lock.
        QProcess *a = startWriter(u"a"_s, 40);
        QProcess *b = startWriter(u"b"_s, 40);
        DataSet log(conn);
        log.openTable(u"log"_s);
        for (int i = 0; i < 40; ++i) {
            log.append();
            log.setValue(u"who"_s, u"main"_s);
            log.setValue(u"n"_s, i);
            log.post();
        }
        for (QProcess *p : {a, b}) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        for (const QString &who : {u"a"_s, u"b"_s, u"main"_s}) {
            DataSet mine(conn);
            mine.openQuery(u"select n from log where who = :w"_s, {{u"w"_s, who}});
            QCOMPARE(mine.recordCount(), 40);
            int expected = 0;
            for (mine.first(); !mine.eof(); mine.next())
                QCOMPARE(mine.integer(u"n"_s), expected++);
        }
    }

    void writerWaitsForAnotherProcessToCommit()
    {
        Connection conn;
        link(conn);
        conn.exec(u"create table log (who TEXT, n INTEGER)"_s);
        QProcess *writer = startWriter(u"w"_s, 3);
        QVERIFY(writer->waitForReadyRead(60000));
        QCOMPARE(writer->readLine().trimmed(), QByteArray("ready"));
        {
            Transaction t(conn);
            conn.exec(u"insert into log values ('main', 0)"_s);
            QThread::msleep(800); // the writer is blocked on the lock meanwhile
            t.commit();
        }
        QVERIFY(writer->waitForFinished(60000));
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        QCOMPARE(conn.scalar(u"select count(*) from log"_s).toInt(), 4);
    }

    void startupConnectsOrShowsTheMissingFilesMessage_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::newRow("all present") << QString();
        QTest::newRow("no system database") << u"database"_s;
        QTest::newRow("no workgroup file") << u"workgroup"_s;
        QTest::newRow("damaged system database") << u"damaged"_s;
        QTest::newRow("wrong account") << u"account"_s;
    }

    void startupConnectsOrShowsTheMissingFilesMessage()
    {
        QFETCH(QString, breakage);
        DbFolder folder;
        QVERIFY(folder.makeDatabase(u"SysData.qvg"_s, HandbookSql));
        if (breakage == u"database"_s)
            QFile::remove(folder.path(u"SysData.qvg"_s));
        else if (breakage == u"workgroup"_s)
            QFile::remove(folder.workgroup());
        else if (breakage == u"account"_s)
            writeAccountFile(folder.systemDir + u"/QVAccount.conf"_s,
                             {testAccount().user, u"Xx1xXx2xXx3xXx"_s});
        else if (breakage == u"damaged"_s) {
            QFile f(folder.path(u"SysData.qvg"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MZ\x90\x00 this is not a database");
        }
        ScriptedPlatform platform(folder.root, folder.systemDir);
        if (!breakage.isEmpty())
            platform.expectBox(u"系统文件丢失，请重新安装软件！"_s, Platform::Answer::Ok, u"错误"_s);
        Connection conn;
        QCOMPARE(connectSystemDatabase(conn, platform), breakage.isEmpty());
        QCOMPARE(conn.isOpen(), breakage.isEmpty());
        QVERIFY2(platform.clean(), qPrintable(platform.report()));
        if (!breakage.isEmpty())
            QCOMPARE(platform.shownBoxes().first().icon, Platform::Icon::Error);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(app.arguments());
    }
    QApplication app(argc, argv);
    TestConnection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_connection.moc"
