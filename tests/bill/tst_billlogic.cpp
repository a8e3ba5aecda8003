// The bill without windows: the rounding of row quantities per unit, the bill of a small
// project (units that do not match, error rows, an item over several sections, names tied
// twice or gone from the sheet), code lists good and bad, and the tables in the project file.
#include "billbuilder.h"
#include "billproject.h"
#include "codelist.h"
#include "codelistfile.h"
#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "scriptedplatform.h"
#include "sheet.h"
#include "sheetmodel.h"
#include "unitrules.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::bill;
using namespace qv::test;

namespace {

// Position, item name, expression, quantity, unit; kind and error flag after.
void row(SheetModel &m, int r, const QStringList &cells, const QString &kind = {}, bool error = false)
{
    if (m.sheetRowCount() <= r)
        m.setSheetRowCount(r + 1);
    for (int c = 0; c < cells.size(); ++c)
        m.setCell(c + 1, r, cells[c]);
    m.setCell(SheetCol::Kind, r, kind);
    m.setCell(SheetCol::IsError, r, error ? u"1"_s : QString());
}

// A small project: rebar over two sections with a row of another unit and an error row,
// walls in two sections, doors counted in whole numbers, and plaster tied to nothing.
void fillSheet(SheetModel &m)
{
    row(m, 1, {u"1层"_s, u"钢筋"_s, u"1.2345"_s, u"1.2345"_s, u"t"_s});
    row(m, 2, {u"1层"_s, u"钢筋"_s, u"0.5675"_s, u"0.5675"_s, u"t"_s});
    row(m, 3, {u"1层 小计"_s, u"$$"_s, u"钢筋=1.802"_s, {}, u"t"_s}, u"2"_s);
    row(m, 4, {u"2层"_s, u"钢筋"_s, u"2000"_s, u"2000"_s, u"kg"_s});
    row(m, 5, {u"2层"_s, u"钢筋"_s, u"1/0"_s, u"0"_s, u"t"_s}, {}, true);
    row(m, 6, {u"2层"_s, u"砌体墙"_s, u"3.333"_s, u"3.333"_s, u"m3"_s});
    row(m, 7, {u"2层"_s, u"砌体墙"_s, u"1.005"_s, u"1.005"_s, u"M³"_s});
    row(m, 8, {u"2层 小计"_s, u"$$"_s, {}, {}, {}}, u"2"_s);
    row(m, 9, {u"3层"_s, u"门"_s, u"2.5"_s, u"2.5"_s, u"樘"_s});
    row(m, 10, {u"3层"_s, u"门"_s, u"-0.5"_s, u"-0.5"_s, u"樘"_s});
    row(m, 11, {u"3层"_s, u"抹灰"_s, u"12.3"_s, u"12.3"_s, u"m2"_s});
    row(m, 12, {u"旧汇总"_s, u"钢筋"_s, {}, u"99"_s, u"t"_s}, u"3"_s);
    row(m, 13, {u"4层"_s, u"砌体墙"_s, u"2.004"_s, u"2.004"_s, u"m3"_s});
    row(m, 14, {u"4层"_s, u"钢筋"_s, u"0.0005"_s, u"0.0005"_s, u"t"_s});
    row(m, 15, {{}, {}, u"1+1"_s, {}, {}}); // no name: not a content row
}

CodeList sampleCodes()
{
    // Test codes only: digits and names made up for the fixture.
    CodeList list;
    list.edition = u"测试版"_s;
    list.add({u"900101001"_s, u"测试土方"_s, u"m3"_s, {}, u"9001 测试一章"_s});
    list.add({u"900201001"_s, u"测试钢筋"_s, u"t"_s, {}, u"9002 测试二章"_s});
    list.add({u"900201002"_s, u"测试墙"_s, u"m3"_s, {}, {}});
    list.add({u"900301001"_s, u"测试门"_s, u"樘"_s, {}, {}});
    return list;
}

Project sampleProject()
{
    Project p;
    p.items = {{u"900201001001"_s, u"钢筋"_s, u"HRB400"_s, u"t"_s, 4500.5},
               {u"900201002001"_s, u"砌体墙"_s, {}, u"m3"_s, 410.0},
               {u"900301001001"_s, u"木门"_s, {}, u"樘"_s, std::nullopt},
               {u"900101001001"_s, u"挖土方"_s, {}, u"m3"_s, std::nullopt}};
    p.ties = {{u"钢筋"_s, u"900201001001"_s}, {u"砌体墙"_s, u"900201002001"_s},
              {u"门"_s, u"900301001001"_s}, {u"土方"_s, u"900101001001"_s}};
    return p;
}

QStringList problemTexts(const Bill &b, Problem::Kind kind)
{
    QStringList out;
    for (const Problem &p : b.problems) {
        if (p.kind == kind)
            out << p.text;
    }
    return out;
}

} // namespace

class TestBillLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundsQuantityTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("scaled");
        QTest::newRow("t to 3, half up") << u"1.2345"_s << 3 << true << qint64(1235);
        QTest::newRow("t to 3") << u"0.5675"_s << 3 << true << qint64(568);
        QTest::newRow("decimal meant, not binary") << u"2.675"_s << 2 << true << qint64(268);
        QTest::newRow("negative half away") << u"-1.005"_s << 2 << true << qint64(-101);
        QTest::newRow("whole half") << u"2.5"_s << 0 << true << qint64(3);
        QTest::newRow("whole negative half") << u"-2.5"_s << 0 << true << qint64(-3);
        QTest::newRow("below half") << u"0.004"_s << 2 << true << qint64(0);
        QTest::newRow("padded") << u"12"_s << 2 << true << qint64(1200);
        QTest::newRow("zero") << u"0"_s << 3 << true << qint64(0);
        QTest::newRow("carry") << u"9.9995"_s << 3 << true << qint64(10000);
        QTest::newRow("15 digits") << u"123456789012345"_s << 0 << true << qint64(123456789012345);
        QTest::newRow("16 digits") << u"1234567890123456"_s << 0 << false << qint64(0);
        QTest::newRow("general form") << u"1E20"_s << 2 << false << qint64(0);
        QTest::newRow("empty") << QString() << 2 << false << qint64(0);
        QTest::newRow("text") << u"abc"_s << 2 << false << qint64(0);
        QTest::newRow("two points") << u"1.2.3"_s << 2 << false << qint64(0);
    }
    void roundsQuantityTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, ok);
        QFETCH(qint64, scaled);
        qint64 out = -12345;
        QCOMPARE(scaledQuantity(text, decimals, out), ok);
        if (ok)
            QCOMPARE(out, scaled);
    }

    void writesScaledTexts()
    {
        QCOMPARE(scaledText(1803, 3), u"1.803"_s);
        QCOMPARE(scaledText(5, 3), u"0.005"_s);
        QCOMPARE(scaledText(-101, 2), u"-1.01"_s);
        QCOMPARE(scaledText(3, 0), u"3"_s);
        QCOMPARE(scaledText(0, 2), u"0.00"_s);
        QCOMPARE(amountText(1.803 * 4500.5), u"8114.40"_s);
        QCOMPARE(amountText(1.005), u"1.01"_s);
    }

    void unitTableGivesDecimalsPerUnit()
    {
        const UnitRules r = UnitRules::defaults();
        bool known = false;
        QCOMPARE(r.decimalsFor(u"t"_s, &known), 3);
        QVERIFY(known);
        QCOMPARE(r.decimalsFor(u"m³"_s), 2);
        QCOMPARE(r.decimalsFor(u"㎡"_s), 2);
        QCOMPARE(r.decimalsFor(u"KG"_s), 2);
        for (const QString &u : {u"个"_s, u"件"_s, u"根"_s, u"组"_s, u"系统"_s, u"樘"_s, u"台"_s,
                                 u"套"_s, u"块"_s, u"处"_s})
            QCOMPARE(r.decimalsFor(u), 0);
        QCOMPARE(r.decimalsFor(u"延长米"_s, &known), UnitRules::UnknownUnitDecimals);
        QVERIFY(!known);
    }

    // The example of the rounding rule, units that do not match, error rows, an item over
    // several sections, rows tied to nothing.
    void billOfASmallProject()
    {
        SheetModel m;
        fillSheet(m);
        const Bill b = buildBill(m, sampleProject(), sampleCodes(), UnitRules::defaults());
        QCOMPARE(b.edition, u"测试版"_s);
        QCOMPARE(b.itemCount, 4);

        const Line *rebar = b.line(u"900201001001"_s);
        QVERIFY(rebar);
        // 1.235 + 0.568 + 0.001: each row rounded to 3 decimals, then added.
        QCOMPARE(rebar->quantityText, u"1.804"_s);
        QCOMPARE(rebar->rows, (std::vector<int>{1, 2, 14}));
        QCOMPARE(rebar->mismatchedRows, std::vector<int>{4});
        QCOMPARE(rebar->errorRows, std::vector<int>{5});
        QCOMPARE(rebar->amountText, u"8118.90"_s); // 1.804 * 4500.5 = 8118.902

        const Line *wall = b.line(u"900201002001"_s);
        QCOMPARE(wall->quantityText, u"6.34"_s); // 3.33 + 1.01 + 2.00, over two sections
        QCOMPARE(wall->rows, (std::vector<int>{6, 7, 13}));
        QCOMPARE(wall->amountText, u"2599.40"_s);

        const Line *door = b.line(u"900301001001"_s);
        QCOMPARE(door->quantityText, u"2"_s); // 3 + (-1)
        QVERIFY(!door->amount);
        QVERIFY(door->amountText.isEmpty());

        const Line *earth = b.line(u"900101001001"_s);
        QCOMPARE(earth->quantityText, u"0.00"_s);

        QCOMPARE(b.rowsCounted, 8);
        QCOMPARE(b.unassigned, 1); // 抹灰
        QCOMPARE(problemTexts(b, Problem::Kind::UnitMismatch).size(), 1);
        QVERIFY(problemTexts(b, Problem::Kind::UnitMismatch).first().contains(u"第4行"_s));
        QCOMPARE(problemTexts(b, Problem::Kind::ErrorRow).size(), 1);
        QCOMPARE(problemTexts(b, Problem::Kind::NameNotInSheet),
                 QStringList{u"项目名称「土方」（绑定到 900101001001）已不在计算稿中"_s});

        // Chapters in code order with the names the code list gives.
        QCOMPARE(b.chapters.size(), size_t(3));
        QCOMPARE(b.chapters[0].code, u"9001"_s);
        QCOMPARE(b.chapters[0].name, u"测试一章"_s);
        QCOMPARE(b.chapters[1].name, u"测试二章"_s);
        QCOMPARE(b.chapters[1].lines.size(), size_t(2));
        QCOMPARE(b.chapters[2].name, QString());
        QCOMPARE(b.lines().front()->item.code, u"900101001001"_s);
    }

    // Where the sheet shows as many decimals as the unit needs, the bill equals the sum of
    // the rows as shown, to the last digit.
    void billEqualsTheRowsAsShown()
    {
        SheetModel m;
        row(m, 1, {{}, u"墙"_s, {}, u"0.1"_s, u"m3"_s});
        row(m, 2, {{}, u"墙"_s, {}, u"0.2"_s, u"m3"_s});
        row(m, 3, {{}, u"墙"_s, {}, u"0.7"_s, u"m3"_s});
        Project p;
        p.items = {{u"900201002001"_s, u"墙"_s, {}, u"m3"_s, std::nullopt}};
        p.ties = {{u"墙"_s, u"900201002001"_s}};
        const Bill b = buildBill(m, p, sampleCodes(), UnitRules::defaults());
        QCOMPARE(b.line(u"900201002001"_s)->quantityText, u"1.00"_s);
    }

    // The sheet shows 2 decimals; the bill rounds the rows' plain values to the 3 of t.
    void roundsThePlainValueNotTheShownOne()
    {
        SheetModel m;
        Sheet sheet(m);
        Evaluator eval;
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        sheet.setDecimals(2);
        row(m, 1, {u"1层"_s, u"钢筋"_s, u"1.2345"_s, {}, u"t"_s});
        row(m, 2, {u"1层"_s, u"钢筋"_s, u"0.5*1.135"_s, {}, u"t"_s});
        row(m, 3, {u"1层"_s, u"钢筋"_s, u"1/0"_s, {}, u"t"_s});
        sheet.recalcAll();
        QCOMPARE(m.cell(SheetCol::gcl, 1), u"1.23"_s);
        QCOMPARE(m.cell(SheetCol::gcl, 2), u"0.57"_s);
        QVERIFY(m.isErrorRow(3));
        Project p;
        p.items = {{u"900201001001"_s, u"钢筋"_s, {}, u"t"_s, std::nullopt}};
        p.ties = {{u"钢筋"_s, u"900201001001"_s}};
        const Bill plain = buildBill(m, p, sampleCodes(), UnitRules::defaults(), plainRowValues(sheet));
        QCOMPARE(plain.line(u"900201001001"_s)->quantityText, u"1.803"_s); // 1.235 + 0.568
        QCOMPARE(plain.line(u"900201001001"_s)->errorRows, std::vector<int>{3});
        const Bill shown = buildBill(m, p, sampleCodes(), UnitRules::defaults());
        QCOMPARE(shown.line(u"900201001001"_s)->quantityText, u"1.800"_s);
    }

    void projectProblemsAreListed()
    {
        Project p = sampleProject();
        p.ties.push_back({u"钢筋"_s, u"900201002001"_s});       // tied twice
        p.ties.push_back({u"窗"_s, u"900301001009"_s});         // no such item
        p.items.push_back({u"90030100100"_s, u"短码"_s, {}, u"m"_s, std::nullopt});
        p.items.push_back({u"800101001001"_s, u"无码"_s, {}, u"m"_s, std::nullopt});
        p.items.push_back({u"900301001001"_s, u"重复"_s, {}, u"樘"_s, std::nullopt});
        const QStringList problems = checkProject(p, sampleCodes());
        const QStringList expected = {
            u"清单项目「短码」的编码「90030100100」不是12位数字"_s,
            u"清单项目 800101001001「无码」：前9位编码不在编码表中"_s,
            u"清单项目编码 900301001001 重复"_s,
            u"项目名称「钢筋」绑定了两次（又绑定到 900201002001），只计入第一次的清单项目"_s,
            u"项目名称「窗」绑定的清单项目 900301001009 不存在"_s,
        };
        QCOMPARE(problems, expected);

        // The first tie holds; the bill keeps every item and lists the problems.
        SheetModel m;
        fillSheet(m);
        const Bill b = buildBill(m, p, sampleCodes(), UnitRules::defaults());
        QCOMPARE(b.line(u"900201001001"_s)->quantityText, u"1.804"_s);
        QCOMPARE(problemTexts(b, Problem::Kind::Project), expected);
        QCOMPARE(b.line(u"900301001001"_s)->item.name, u"木门"_s);
    }

    void proposesTheNextFreeSequence()
    {
        Project p;
        QCOMPARE(proposeCode(p, u"900101001"), u"900101001001"_s);
        p.items = {{u"900101001001"_s, {}, {}, {}, {}}, {u"900101001003"_s, {}, {}, {}, {}}};
        QCOMPARE(proposeCode(p, u"900101001"), u"900101001002"_s);
        QCOMPARE(proposeCode(p, u"900101002"), u"900101002001"_s);
    }

    void readsCodeListsAndListsBadRows()
    {
        const QList<QStringList> rows = {
            {u"章节"_s, u"编码"_s, u"名称"_s, u"单位"_s},
            {u"9001 测试一章"_s, u"900101001"_s, u"测试土方"_s, u"m3"_s},
            {{}, u"90010100"_s, u"短"_s, u"m3"_s},
            {{}, u"90010100a"_s, u"字母"_s, u"m3"_s},
            {{}, u"900101001"_s, u"重复"_s, u"m3"_s},
            {{}, u"900101002"_s, u"无单位"_s, u" "_s},
            {{}, u"900101003"_s, {}, u"m"_s},
            {{}, {}, {}, {}},
            {{}, u" 900101004 "_s, u"测试回填"_s, u"m3"_s},
        };
        const CodeListReading r = readCodeRows(rows);
        QCOMPARE(r.list.codes().size(), size_t(2));
        QCOMPARE(r.list.find(u"900101004")->name, u"测试回填"_s);
        QCOMPARE(r.list.chapterName(u"9001"), u"测试一章"_s);
        const QStringList expected = {
            u"第3行：编码「90010100」不是9位数字"_s,
            u"第4行：编码「90010100a」不是9位数字"_s,
            u"第5行：编码 900101001 重复，已保留前面的一行"_s,
            u"第6行：编码 900101002 没有计量单位"_s,
            u"第7行：编码 900101003 没有名称"_s,
        };
        QCOMPARE(r.problems, expected);

        QVERIFY(readCodeRows({}).headerMissing);
        const CodeListReading noHeader = readCodeRows({{u"900101001"_s, u"测试"_s, u"m3"_s}});
        QVERIFY(noHeader.headerMissing);
        QVERIFY(noHeader.list.isEmpty());
    }

    // Code lists come through the table import's readers: UTF-8 with a BOM, GBK, quoted fields.
    void readsCodeListFiles()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(u"good.csv"_s);
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" "编码,名称,单位\n900101001,\"测试,逗号\",m3\n");
        f.close();
        QList<QStringList> read;
        QString error;
        QVERIFY(readCodeListFile(good, &read, &error));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[1], (QStringList{u"900101001"_s, u"测试,逗号"_s, u"m3"_s}));

        const QString gbk = dir.filePath(u"gbk.csv"_s);
        QFile g(gbk);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("\xB1\xE0\xC2\xEB,\xC3\xFB\xB3\xC6,\xB5\xA5\xCE\xBB\n900101001,x,m3\n"); // 编码,名称,单位 in GBK
        g.close();
        QVERIFY2(readCodeListFile(gbk, &read, &error), qPrintable(error));
        QCOMPARE(read.first(), (QStringList{u"编码"_s, u"名称"_s, u"单位"_s}));
        QCOMPARE(readCodeRows(read).list.codes().size(), size_t(1));

        QVERIFY(!readCodeListFile(dir.filePath(u"none.csv"_s), &read, &error));
        QVERIFY(error.contains(u"none.csv"_s));
    }

    // The bill's tables sit beside `data`: a file without them reads as an empty bill, and
    // writing them leaves `data` as it was.
    void keepsTheBillInTablesOfItsOwn()
    {
        TempProgramFolder folder;
        ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
        const QString file = folder.path(u"我的文件/p.jsg"_s);
        QVERIFY(QFile::copy(folder.path(u"SysData.qvg"_s), file));
        db::Connection conn;
        QVERIFY(db::CreateAdoLink(file, conn, platform));
        const QStringList dataFields = conn.fieldNames(u"data"_s);

        const Project empty = loadProject(conn);
        QVERIFY(empty.items.empty() && empty.ties.empty() && empty.ownCodes.isEmpty());

        Project p = sampleProject();
        p.edition = u"测试版"_s;
        p.items[0].features = u"1. 种类：HRB400\n2. 规格：Φ12"_s;
        p.ownCodes.add({u"900201001"_s, u"测试钢筋"_s, u"t"_s, u"规则"_s, u"9002 测试二章"_s});
        saveProject(conn, p);
        saveProject(conn, p); // replaces, never appends
        const Project back = loadProject(conn);
        QCOMPARE(back.edition, u"测试版"_s);
        QCOMPARE(back.items.size(), p.items.size());
        QCOMPARE(back.items[0].features, p.items[0].features);
        QCOMPARE(back.items[0].rate.value_or(-1), 4500.5);
        QVERIFY(!back.items[2].rate);
        QCOMPARE(back.ties.size(), p.ties.size());
        QCOMPARE(back.ties[1].itemName, u"砌体墙"_s);
        QCOMPARE(back.ownCodes.find(u"900201001")->rule, u"规则"_s);
        QCOMPARE(conn.fieldNames(u"data"_s), dataFields);
        // The project's own codes never mix with the system list's tables.
        QVERIFY(loadCodeList(conn).isEmpty());
    }

    // The bill packed for the recovery file comes back whole; bytes cut short anywhere or
    // not a bill give nothing instead of a part.
    void packedBillComesBackWhole()
    {
        Project p = sampleProject();
        p.edition = u"测试版"_s;
        p.items[0].features = u"1. 种类：HRB400\n2. 规格：Φ12"_s;
        p.ownCodes.edition = u"自编"_s;
        p.ownCodes.add({u"900201001"_s, u"测试钢筋"_s, u"t"_s, u"规则"_s, u"9002 测试二章"_s});
        const QByteArray bytes = packProject(p);
        const std::optional<Project> back = unpackProject(bytes);
        QVERIFY(back);
        QCOMPARE(back->edition, p.edition);
        QCOMPARE(back->items.size(), p.items.size());
        for (size_t i = 0; i < p.items.size(); ++i) {
            QCOMPARE(back->items[i].code, p.items[i].code);
            QCOMPARE(back->items[i].features, p.items[i].features);
            QCOMPARE(back->items[i].unit, p.items[i].unit);
            QCOMPARE(back->items[i].rate, p.items[i].rate);
        }
        QCOMPARE(back->ties.size(), p.ties.size());
        QCOMPARE(back->ties[1].itemName, p.ties[1].itemName);
        QCOMPARE(back->ties[1].code, p.ties[1].code);
        QCOMPARE(back->ownCodes.edition, u"自编"_s);
        QCOMPARE(back->ownCodes.find(u"900201001")->chapter, u"9002 测试二章"_s);

        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            QVERIFY2(!unpackProject(bytes.left(cut)), qPrintable(QString::number(cut)));
        QByteArray huge = bytes;
        huge[huge.size() / 2] = char(0xff); // a damaged count or text length somewhere inside
        unpackProject(huge);                 // may fail; must not crash or allocate wildly
        QVERIFY(!unpackProject(QByteArray("not a bill")));
    }

    void keepsCodeListAndUnitTableInTheSystemDatabase()
    {
        TempProgramFolder folder;
        ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
        db::Connection conn;
        QVERIFY(db::CreateAdoLink(folder.path(u"SysData.qvg"_s), conn, platform));
        QVERIFY(loadCodeList(conn).isEmpty());
        QCOMPARE(UnitRules::load(conn).entries(), UnitRules::defaults().entries());

        saveCodeList(conn, sampleCodes());
        const CodeList back = loadCodeList(conn);
        QCOMPARE(back.edition, u"测试版"_s);
        QCOMPARE(back.codes().size(), size_t(4));
        QCOMPARE(back.find(u"900101001")->chapter, u"9001 测试一章"_s);

        UnitRules rules = UnitRules::defaults();
        rules.set(u"t"_s, 4);
        rules.set(u"延长米"_s, 1);
        rules.save(conn);
        const UnitRules rulesBack = UnitRules::load(conn);
        QCOMPARE(rulesBack.decimalsFor(u"t"_s), 4);
        QCOMPARE(rulesBack.decimalsFor(u"延长米"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestBillLogic)
#include "tst_billlogic.moc"
