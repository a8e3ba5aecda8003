// The readers and the row builder on workbooks and text files made by makebooks.py, and the
// insertion of rows into a sheet as one undo step.
#include "../sheet/sheetfixture.h"

#include "sheetinsert.h"
#include "table.h"
#include "tablerows.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::tableimport;

namespace {

// One row as "position|item|expression|unit|reference", a summary row as "*title".
QString rowText(const ImportRow &r)
{
    if (r.summary)
        return u"*"_s + r.position;
    return QStringList{r.position, r.item, r.expression, r.unit, r.reference}.join(u'|');
}

QStringList rowTexts(const std::vector<ImportRow> &rows)
{
    QStringList texts;
    for (const ImportRow &r : rows)
        texts << rowText(r);
    return texts;
}

BuiltRows buildGuessed(const table::Sheet &sheet, bool summaries = false)
{
    BuildOptions options;
    options.headerIndex = guessHeaderRow(sheet);
    options.map = isOwnExport(sheet) ? ownExportMapping() : guessMapping(sheet, options.headerIndex);
    options.subtotalSummaries = summaries;
    return buildRows(sheet, options);
}

} // namespace

class TableImportTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(u"/usr/bin/python3"_s, {QStringLiteral(QV_MAKEBOOKS), m_dir.path()});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // Header row below a title, columns in an order of their own, a merged position, a
    // hidden row, subtotals by name and by SUM, two sheets.
    void takeOffWorkbook()
    {
        const table::Table book = table::readFile(file(u"header.xlsx"_s));
        QCOMPARE(book.sheets.size(), size_t(2));
        QCOMPARE(book.sheets[0].name, u"计算稿"_s);
        QCOMPARE(book.sheets[1].name, u"说明"_s);
        const table::Sheet &sheet = book.sheets[0];
        const int header = guessHeaderRow(sheet);
        QVERIFY(header >= 0);
        QCOMPARE(sheet.rows[size_t(header)].number, 3);
        const ColumnMap map = guessMapping(sheet, header);
        QCOMPARE(map.toText(), u"部位=C,名称=B,表达式=D,工程量=F,单位=E"_s);
        QCOMPARE(headerLayout(sheet, header), u"序号\t构件\t轴线\t计算式\t单位\t数量"_s);

        bool sawHidden = false;
        for (const table::Row &r : sheet.rows)
            sawHidden = sawHidden || (r.number == 6 && r.hidden);
        QVERIFY(sawHidden);
        QCOMPARE(sheet.merged.size(), size_t(2));

        const BuiltRows built = buildGuessed(sheet);
        QCOMPARE(rowTexts(built.rows),
                 (QStringList{u"1-3轴|C30混凝土墙|3.6*2.4-1.8[门洞]|m3|"_s,
                              u"|C30混凝土墙|2*3|m3|"_s,
                              u"A轴|砌体墙|4.5*0.24|m3|"_s,
                              u"B轴|模板|(2+3)*2|m2|"_s,
                              u"C轴|模板|1+|m2|"_s}));
        QVERIFY(built.rows[2].hidden);
        QCOMPARE(built.subtotals.size(), size_t(2));
        QCOMPARE(built.subtotals[0].name, u"一层小计"_s);
        QCOMPARE(built.subtotals[1].sourceRow, 10);

        // With the option each subtotal becomes a summary row above its rows.
        const BuiltRows summed = buildGuessed(sheet, true);
        QCOMPARE(rowTexts(summed.rows).first(), u"*一层小计"_s);
        QCOMPARE(rowTexts(summed.rows).at(4), u"*小计"_s);
        QCOMPARE(summed.rows.size(), size_t(7));
    }

    // Characters written as _xHHHH_ come back as themselves; anything else stays as it is.
    void escapedCharacters()
    {
        const table::Table book = table::readFile(file(u"escapes.xlsx"_s));
        const table::Sheet &sheet = book.sheets.at(0);
        QCOMPARE(sheet.rows.at(0).cell(0).text, u"一层\r\n二层"_s);
        QCOMPARE(sheet.rows.at(0).cell(1).text, u"_x000D_"_s);
        QCOMPARE(sheet.rows.at(1).cell(0).text, u"a\tb_x41_c_xZZZZ_"_s);
        QCOMPARE(sheet.rows.at(1).cell(1).text, u"墙\n墙"_s);
    }

    // The formula rule: plain arithmetic stays the expression; anything else gives the cached
    // value with the formula in a note the evaluator accepts.
    void formulas()
    {
        const table::Table book = table::readFile(file(u"formulas.xlsx"_s));
        const table::Sheet &sheet = book.sheets.at(0);
        QCOMPARE(sheet.name, u"公式"_s);
        const BuiltRows built = buildGuessed(sheet);
        QCOMPARE(rowTexts(built.rows),
                 (QStringList{u"板|混凝土|3.6*2.4-1.8||"_s,
                              u"梁|混凝土|13.68[公式 C2*2]||"_s,
                              u"柱|混凝土|-0.988031624[公式 SIN(30)]||"_s,
                              u"墙|混凝土|5[公式 VLOOKUP(\"a1\",A1:B2,2)]||"_s,
                              u"基础|混凝土|SQRT(16)+1.5E1||"_s,
                              u"垫层|混凝土|SQRT(16)+1.5E1||"_s,
                              u"台阶|混凝土|-2^2||"_s}));
        QCOMPARE(built.subtotals.size(), size_t(1));
        QCOMPARE(built.subtotals[0].sourceRow, 9);
        QVERIFY(built.rows[5].hidden);
        QCOMPARE(built.rows[1].workbookQuantity, std::optional<double>(13.68));
    }

    void plainArithmetic_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("plain");
        QTest::newRow("arithmetic") << u"(3.6+0.24)*2.4^2-1.8/3"_s << true;
        QTest::newRow("exponent") << u"1.5E3*2"_s << true;
        QTest::newRow("sqrt") << u"SQRT(2)*ABS(-3)+LN(2)"_s << true;
        QTest::newRow("reference") << u"A1*2"_s << false;
        QTest::newRow("sum") << u"SUM(1,2)"_s << false;
        QTest::newRow("radians") << u"SIN(30)"_s << false;
        QTest::newRow("percent") << u"50%*2"_s << false;
        QTest::newRow("sheet") << u"Sheet1!A1"_s << false;
        QTest::newRow("no number") << u"()"_s << false;
    }
    void plainArithmetic()
    {
        QFETCH(QString, formula);
        QFETCH(bool, plain);
        QCOMPARE(isPlainArithmetic(formula), plain);
    }

    void quantityBecomesExpression()
    {
        const table::Sheet sheet = table::readFile(file(u"quantityonly.xlsx"_s)).sheets.at(0);
        const BuiltRows built = buildGuessed(sheet);
        QCOMPARE(rowTexts(built.rows), (QStringList{u"一层|回填土|12.5|m3|"_s, u"二层|回填土|7|m3|"_s}));
        QCOMPARE(built.subtotals.size(), size_t(1));
    }

    // Every encoding and separator gives the same rows, quoted fields included.
    void textFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("separator");
        QTest::newRow("utf8") << u"utf8.csv"_s << u"UTF-8"_s << u","_s;
        QTest::newRow("utf8 bom") << u"utf8bom.csv"_s << u"UTF-8 (BOM)"_s << u","_s;
        QTest::newRow("utf16") << u"utf16.txt"_s << u"UTF-16 LE"_s << u"\t"_s;
        QTest::newRow("gbk") << u"gbk.csv"_s << u"GBK"_s << u";"_s;
    }
    void textFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoding);
        QFETCH(QString, separator);
        const table::Table book = table::readFile(file(name));
        QVERIFY(book.isText);
        QCOMPARE(table::encodingName(book.encoding), encoding);
        QCOMPARE(QString(book.separator), separator);
        const BuiltRows built = buildGuessed(book.sheets.at(0));
        QCOMPARE(rowTexts(built.rows),
                 (QStringList{u"一层,A轴|墙|3*2|m2|"_s, u"二层|梁 \"L1\"|4*0.5|m3|"_s,
                              u"三层\n屋面|板|2+2|m2|"_s}));
    }

    // Damaged, encrypted, empty and oversized files say why; nothing is read.
    void badFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << u"truncated.xlsx"_s << u"无法作为压缩包打开"_s;
        QTest::newRow("bad xml") << u"badxml.xlsx"_s << u"已损坏"_s;
        QTest::newRow("no workbook") << u"nosheet.xlsx"_s << u"缺少 xl/workbook.xml"_s;
        QTest::newRow("encrypted") << u"encrypted.xlsx"_s << u"已加密"_s;
        QTest::newRow("garbage xls") << u"garbage.xls"_s << u"不是有效的xls工作簿"_s;
        QTest::newRow("empty") << u"empty.csv"_s << u"文件是空的"_s;
        QTest::newRow("binary") << u"binary.txt"_s << u"无法识别文件的文字编码"_s;
        QTest::newRow("many rows") << u"manyrows.csv"_s << u"超过300000行"_s;
        QTest::newRow("long cell") << u"longcell.xlsx"_s << u"超过32767个字符"_s;
        QTest::newRow("missing") << u"nothere.csv"_s << u"文件不存在"_s;
    }
    void badFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        try {
            table::readFile(file(name));
            QFAIL("read without complaint");
        } catch (const table::ReadError &e) {
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        }
    }

    // Cells a row holds before its last one count against the reading's limit, so that a few
    // bytes cannot ask for gigabytes of empty cells; under the limit the file reads as before.
    void cellLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << u"wide.xlsx"_s;
        QTest::newRow("csv") << u"wide.csv"_s;
    }
    void cellLimit()
    {
        QFETCH(QString, name);
        table::ReadOptions options;
        options.maxCells = 2000;
        const table::Table book = table::readFile(file(name), options);
        QCOMPARE(book.sheets.at(0).rows.size(), size_t(10));
        QCOMPARE(book.sheets.at(0).rows.at(9).cell(199).number, std::optional<double>(1));
        options.maxCells = 1999;
        try {
            table::readFile(file(name), options);
            QFAIL("read past the limit");
        } catch (const table::ReadError &e) {
            QVERIFY2(e.reason().contains(u"单元格超过1999个"_s), qPrintable(e.reason()));
        }
    }

    // A damaged .xls that runs FreeXL's string conversion off its buffer (found by the fuzz
    // target): the reading happens in a child process, so at worst the file is reported as
    // damaged and this process goes on.
    void xlsThatOverrunsTheLibrary()
    {
        try {
            const table::Table book = table::readFile(QStringLiteral(QV_IMPORT_DATA "/overrun.xls"));
            QVERIFY(book.sheets.size() <= size_t(0xffff));
        } catch (const table::ReadError &e) {
            QVERIFY2(e.reason().contains(u"xls工作簿"_s), qPrintable(e.reason()));
        }
        // And a sound one still reads after it.
        QCOMPARE(table::readFile(file(u"utf8.csv"_s)).sheets.size(), size_t(1));
    }

    // A 2 KB workbook whose zip directory claims a 550 MB part (found by the fuzz target): the
    // claim is refused before anything is set aside for it.
    void partLargerThanItsFileCanHold()
    {
        try {
            table::readFile(QStringLiteral(QV_IMPORT_DATA "/claimedsize.xlsx"));
            QFAIL("read without complaint");
        } catch (const table::ReadError &e) {
            QVERIFY2(e.reason().contains(u"xl/workbook.xml 已损坏，无法解压"_s), qPrintable(e.reason()));
        }
    }

    // Rows go in below the current row as one undo step: evaluated, named, marked; the undo
    // takes everything back, the reference slot included.
    void insertIntoSheet()
    {
        SheetModel model;
        Sheet sheet(model);
        Evaluator eval;
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        test::ScriptedPrompts prompts; // no box may appear
        sheet.setPrompts(&prompts);
        model.setCell(SheetCol::Position, 1, u"已有"_s);
        model.setCell(SheetCol::Position, 2, u"已有2"_s);
        const int stepsBefore = model.undoStack()->count();

        std::vector<ImportRow> rows(4);
        rows[0] = {2, false, false, u"1轴"_s, u"钢筋"_s, u"2.5*4"_s, u"kg"_s, u"GJ1"_s, 10.0};
        rows[1] = {3, false, false, u"2轴"_s, u"钢筋"_s, u"GJ1*2"_s, u"kg"_s, {}, 21.0};
        rows[2] = {4, false, false, u"3轴"_s, u"模板"_s, u"1+"_s, u"m2"_s, {}, 1.0};
        rows[3] = {5, false, false, u"4轴"_s, u"模板"_s, u"-2^2"_s, u"m2"_s, u"GJ1"_s, 4.0};
        const ImportOutcome outcome = insertRows(sheet, rows, 1);
        QCOMPARE(outcome.firstRow, 2);
        QCOMPARE(model.cell(SheetCol::Position, 6), u"已有2"_s);
        QCOMPARE(model.cell(SheetCol::JSBDS, 2), u"2.5*4=10"_s);
        QCOMPARE(model.cell(SheetCol::gcl, 3), u"20"_s);
        QVERIFY(model.isErrorRow(4));
        QCOMPARE(model.cell(SheetCol::gcl, 5), u"-4"_s);
        QCOMPARE(model.undoStack()->count(), stepsBefore + 1);
        QCOMPARE(model.undoStack()->undoText(), u"从表格导入"_s);

        QCOMPARE(outcome.errorRows, 1);
        QCOMPARE(outcome.differing, 2);
        QCOMPARE(outcome.marked.size(), size_t(4));
        QCOMPARE(outcome.marked[0].row, 3);
        QCOMPARE(outcome.marked[0].workbookQuantity, u"21"_s);
        QCOMPARE(outcome.marked[0].computedQuantity, u"20"_s);
        QCOMPARE(outcome.marked[1].kind, MarkedRow::Kind::Error);
        QVERIFY(outcome.marked[1].reason.startsWith(u"表格第4行：计算错误："_s));
        QVERIFY(outcome.marked[2].reason.contains(u"与表格中的工程量不同"_s));
        QVERIFY(outcome.marked[3].reason.contains(u"引用名“GJ1”已经存在"_s));
        QCOMPARE(summaryLine(outcome, 3), u"imported 4 rows, 1 error rows, 2 differ, 3 subtotal rows skipped"_s);

        model.undoStack()->undo();
        QCOMPARE(model.cell(SheetCol::Position, 2), u"已有2"_s);
        QCOMPARE(model.cell(SheetCol::Position, 3), QString());
        for (int i = Sheet::FirstReferenceSlot; i <= Sheet::LastReferenceSlot; ++i)
            QVERIFY(std::as_const(eval).param(i).name.isEmpty());
        QVERIFY(prompts.shown.isEmpty());
    }

    // Summary rows made for subtotals total the rows below them.
    void subtotalSummaries()
    {
        SheetModel model;
        Sheet sheet(model);
        Evaluator eval;
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        const table::Sheet source = table::readFile(file(u"header.xlsx"_s)).sheets.at(0);
        const BuiltRows built = buildGuessed(source, true);
        test::RecordingProgress progress;
        const ImportOutcome outcome = insertRows(sheet, built.rows, 0, &progress);
        QCOMPARE(outcome.firstRow, 1);
        QVERIFY(model.isSummaryRow(1));
        QCOMPARE(model.cell(SheetCol::Position, 1), u"一层小计"_s);
        QCOMPARE(model.cell(SheetCol::JSBDS, 1), u"C30混凝土墙=12.84\r\n砌体墙=1.08"_s);
        QVERIFY(model.isSummaryRow(5));
        QCOMPARE(model.cell(SheetCol::JSBDS, 5), u"模板=10"_s);
        QVERIFY(!progress.opened);
        QCOMPARE(progress.log.first(), u"open:正在导入表格中的行，请稍候..."_s);
    }
};

QTEST_GUILESS_MAIN(TableImportTest)
#include "tst_tableimport.moc"
