// The staged system database: its tables and fields with their types, and the initial records
// the programs rely on. Opened the way the programs open it: CreateAdoLink with the staged
// workgroup and account files.

#include "connection.h"
#include "createadolink.h"
#include "scriptedplatform.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::db;

class TestSysData : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScriptedPlatform> m_platform;
    Connection m_conn;

    // Declared type of every field of `table`, by field name.
    QHash<QString, QString> types(const QString &table)
    {
        QHash<QString, QString> result;
        Statement st(m_conn, u"select name, type from pragma_table_info(:t)"_s);
        st.bind(u"t"_s, table);
        while (st.step())
            result.insert(st.value(0).toString(), st.value(1).toString().toUpper());
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString stage = test::stageFolder();
        QVERIFY(!stage.isEmpty());
        m_platform = std::make_unique<test::ScriptedPlatform>(stage, stage + u"system"_s);
        QVERIFY(connectSystemDatabase(m_conn, *m_platform));
    }

    void tablesHaveTheirFieldsAndTypes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields"); // name:TYPE
        QTest::newRow("data") << u"data"_s
                              << QStringList{u"Position:TEXT"_s, u"XMMC:TEXT"_s, u"JSBDS:TEXT"_s,
                                             u"dw:TEXT"_s, u"YinYong:TEXT"_s, u"gcl:DOUBLE"_s,
                                             u"type:INTEGER"_s, u"IsError:BOOLEAN"_s};
        QTest::newRow("ProjectInfo") << u"ProjectInfo"_s
                                     << QStringList{u"JSDW:TEXT"_s, u"Name:TEXT"_s,
                                                    u"CreateDate:DATETIME"_s, u"ModifyDate:DATETIME"_s};
        QTest::newRow("PrintData") << u"PrintData"_s
                                   << QStringList{u"Index:TEXT"_s, u"Position:TEXT"_s, u"XMMC:TEXT"_s,
                                                  u"JSBDS:TEXT"_s, u"dw:TEXT"_s, u"YinYong:TEXT"_s,
                                                  u"gcl:DOUBLE"_s};
        QTest::newRow("CSPoly") << u"CSPoly"_s
                                << QStringList{u"PolyID:INTEGER"_s, u"PolyName:TEXT"_s,
                                               u"PolyImage:BLOB"_s, u"PolyType:INTEGER"_s};
        QTest::newRow("CSPolyParam") << u"CSPolyParam"_s
                                     << QStringList{u"PolyID:INTEGER"_s, u"ParamID:INTEGER"_s,
                                                    u"ParamName:TEXT"_s, u"DefVal:DOUBLE"_s,
                                                    u"InputMode:INTEGER"_s, u"OrderNum:INTEGER"_s};
        QTest::newRow("CSPolyRetVal") << u"CSPolyRetVal"_s
                                      << QStringList{u"PolyID:INTEGER"_s, u"RetValID:INTEGER"_s,
                                                     u"RetValName:TEXT"_s, u"RetValFunc:TEXT"_s,
                                                     u"CalcResult:DOUBLE"_s, u"FullCalcFormula:TEXT"_s};
        QStringList sets;
        for (const char *f : {"BZDW", "WorkPath", "HDR", "JSR", "NetAdr", "btGCXMMC", "btJSDWMC",
                              "btHDR", "btJSR", "btJSBW", "btXMMC", "btJSBDS", "btDW", "btYY",
                              "btJSG", "PrintContent", "InsertBDS", "FilePath1", "FilePath2",
                              "FilePath3", "FilePath4"})
            sets << QString::fromLatin1(f) + u":TEXT"_s;
        for (const char *f : {"AutoSaveM", "PrintDate", "NRHColor", "HZHColor", "ACHColor",
                              "CWHColor", "JSBWType", "XMMCType", "BDSType", "DWType", "YYType", "XSW"})
            sets << QString::fromLatin1(f) + u":INTEGER"_s;
        sets << u"IsAutoSave:BOOLEAN"_s << u"IsPrintNA:BOOLEAN"_s << u"SaveNotice:BOOLEAN"_s;
        QTest::newRow("SysSets") << u"SysSets"_s << sets;
    }

    void tablesHaveTheirFieldsAndTypes()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QVERIFY(m_conn.hasTable(table));
        const QHash<QString, QString> declared = types(table);
        QCOMPARE(declared.size(), fields.size());
        for (const QString &f : std::as_const(fields)) {
            const QString name = f.section(u':', 0, 0);
            QVERIFY2(declared.contains(name), qPrintable(name));
            QCOMPARE(declared.value(name), f.section(u':', 1));
        }
    }

    void systemRecordsAreThere()
    {
        DataSet info(m_conn);
        info.openTable(u"ProjectInfo"_s);
        QCOMPARE(info.recordCount(), 1);
        QCOMPARE(m_conn.scalar(u"select count(*) from data"_s).toInt(), 0);
        QCOMPARE(m_conn.scalar(u"select count(*) from PrintData"_s).toInt(), 0);

        DataSet sets(m_conn);
        sets.openTable(u"SysSets"_s);
        QCOMPARE(sets.recordCount(), 1);
        const QList<std::pair<const char *, QString>> texts = {
            {"btGCXMMC", u"工程名称"_s}, {"btJSDWMC", u"建设单位名称"_s}, {"btHDR", u"核对人"_s},
            {"btJSR", u"计算人"_s}, {"btJSBW", u"计算部位"_s}, {"btXMMC", u"项目名称"_s},
            {"btJSBDS", u"计算表达式"_s}, {"btDW", u"单位"_s}, {"btYY", u"引用"_s},
            {"btJSG", u"工  程  量  计  算  稿"_s}, {"FilePath1", u"空"_s}, {"FilePath2", u"空"_s},
            {"FilePath3", u"空"_s}, {"FilePath4", u"空"_s}, {"PrintContent", u"1"_s},
            {"WorkPath", QString()}};
        for (const auto &[field, value] : texts)
            QCOMPARE(sets.text(QString::fromLatin1(field)), value);
        QCOMPARE(sets.integer(u"XSW"_s), 2);
        QCOMPARE(sets.boolean(u"IsAutoSave"_s), false);
        QCOMPARE(sets.integer(u"AutoSaveM"_s), 10);
        QCOMPARE(sets.integer(u"PrintDate"_s), 1);
        QCOMPARE(sets.integer(u"NRHColor"_s), 0xFFFFFF);
        QCOMPARE(sets.integer(u"CWHColor"_s), 0x0000FF);
        // Summary rows and the current row name system colours (top bit set).
        QVERIFY(sets.integer(u"HZHColor"_s) < 0);
        QVERIFY(sets.integer(u"ACHColor"_s) < 0);
        for (const char *f : {"JSBWType", "XMMCType", "BDSType", "DWType", "YYType"})
            QVERIFY(sets.integer(QString::fromLatin1(f)) >= 1 && sets.integer(QString::fromLatin1(f)) <= 3);
    }

    void handbookSourcesArePickedUp()
    {
        // Their schema and rows come from the generator scripts beside the SQL files.
        for (const QString &table : {u"TreeView"_s, u"CalcFomula"_s, u"wjsc"_s})
            QVERIFY2(m_conn.hasTable(table), qPrintable(table));
    }

    void polyIdIsAutoNumbered()
    {
        // On a copy, as a new project would be made from it.
        QTemporaryDir dir;
        const QString copy = dir.filePath(u"copy.jns"_s);
        QVERIFY(QFile::copy(test::stageFolder() + u"SysData.qvg"_s, copy));
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Connection conn;
        QVERIFY(CreateAdoLink(copy, conn, *m_platform));
        DataSet shapes(conn);
        shapes.openTable(u"CSPoly"_s);
        const qint64 before = conn.scalar(u"select coalesce(max(PolyID), 0) from CSPoly"_s).toLongLong();
        shapes.append();
        shapes.setValue(u"PolyName"_s, u"新图形"_s);
        shapes.post();
        QCOMPARE(shapes.integer(u"PolyID"_s), before + 1);
    }
};

QTEST_MAIN(TestSysData)
#include "tst_sysdata.moc"
