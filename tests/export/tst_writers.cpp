// The .xls and .xlsx writers on page-like data (as the report's export hands them over) and
// on tables large enough to need continued string records, read back by xlrd and openpyxl;
// and what a failed write leaves behind.
#include "readback.h"
#include "xlsworkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv::xls;
using namespace qv::test;

namespace {

// Two printed pages of a report: a merged title, framed and filled column headers, text
// and number cells (the quantities with two decimals), a page break before each page.
Workbook reportPages()
{
    Worksheet s;
    s.name = u"报表"_s;
    s.columnWidthPixels = {{0, 70}, {1, 140}, {2, 350}, {3, 84}};
    s.hiddenColumns = {4};
    s.defaultRowHeightPoints = 18;
    for (int page = 0; page < 2; ++page) {
        const int top = page * 12;
        if (page > 0)
            s.pageBreaksBefore.push_back(top);
        CellFormat title;
        title.fontName = u"黑体"_s;
        title.fontPoints = 16;
        title.bold = true;
        title.hAlign = HAlign::Center;
        title.vAlign = VAlign::Center;
        s.cells.push_back({top, 0, u"工程量计算书"_s, title});
        s.merges.push_back({top, 0, top, 3});
        s.rowHeightPoints[top] = 30;
        CellFormat head;
        head.fill = QColor(0xD9, 0xE1, 0xF2);
        head.borderLeft = head.borderTop = head.borderRight = head.borderBottom = true;
        head.hAlign = HAlign::Center;
        const QStringList heads{u"序号"_s, u"项目名称"_s, u"计算式"_s, u"工程量"_s};
        for (int c = 0; c < 4; ++c)
            s.cells.push_back({top + 1, c, heads[c], head});
        for (int i = 0; i < 10; ++i) {
            CellFormat body;
            body.borderLeft = body.borderTop = body.borderRight = body.borderBottom = true;
            CellFormat qty = body;
            qty.numberFormat = u"0.00"_s;
            qty.hAlign = HAlign::Right;
            const int r = top + 2 + i;
            s.cells.push_back({r, 0, double(page * 10 + i + 1), body});
            s.cells.push_back({r, 1, u"砖墙%1"_s.arg(i), body});
            s.cells.push_back({r, 2, u"3.6*4.5【外墙】"_s, body});
            s.cells.push_back({r, 3, 16.2 + i * 0.005, qty});
        }
    }
    // A cell with nothing but a fill.
    CellFormat filled;
    filled.fill = QColor(0xFF, 0xC8, 0xC8);
    s.cells.push_back({25, 1, std::monostate{}, filled});
    Workbook book;
    book.sheets.append(s);
    return book;
}

} // namespace

class TestWriters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportPagesReadBack_data();
    void reportPagesReadBack();
    void longStringTableSurvivesContinuedRecords();
    void tooManyRowsForXlsIsRefused();
    void failedWriteKeepsTheExistingFile_data();
    void failedWriteKeepsTheExistingFile();
};

void TestWriters::reportPagesReadBack_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << u"xls"_s;
    QTest::newRow("xlsx") << u"xlsx"_s;
}

void TestWriters::reportPagesReadBack()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"报表."_s + suffix);
    QString error;
    QList<int> steps;
    const auto write = suffix == u"xls"_s ? writeXls : writeXlsx;
    QVERIFY2(write(reportPages(), path, &error, [&steps](int p) { steps << p; }), qPrintable(error));
    QVERIFY(!steps.isEmpty());
    QCOMPARE(steps.last(), 100);
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));

    const QJsonObject s = readBook(path);
    QCOMPARE(s[u"name"_s].toString(), u"报表"_s);
    const QJsonObject title = cellOf(s, 12, 0);
    QCOMPARE(title[u"value"_s].toString(), u"工程量计算书"_s);
    QCOMPARE(title[u"font"_s].toString(), u"黑体"_s);
    QCOMPARE(title[u"points"_s].toDouble(), 16.0);
    QVERIFY(title[u"bold"_s].toBool());
    QCOMPARE(title[u"h"_s].toString(), u"center"_s);
    QCOMPARE(title[u"v"_s].toString(), u"center"_s);
    QCOMPARE(s[u"merges"_s].toArray(),
             QJsonArray({QJsonArray{0, 0, 0, 3}, QJsonArray{12, 0, 12, 3}}));

    const QJsonObject head = cellOf(s, 13, 3);
    QCOMPARE(head[u"value"_s].toString(), u"工程量"_s);
    QCOMPARE(head[u"fill"_s].toArray(), QJsonArray({0xD9, 0xE1, 0xF2}));
    if (suffix == u"xls"_s)
        QCOMPARE(head[u"border"_s].toArray(), QJsonArray({1, 1, 1, 1}));

    // Quantities are numbers a spreadsheet can sum, shown with their decimals.
    const QJsonObject qty = cellOf(s, 16, 3);
    QCOMPARE(qty[u"type"_s].toString(), u"number"_s);
    QCOMPARE(qty[u"value"_s].toDouble(), 16.2 + 2 * 0.005);
    QCOMPARE(qty[u"format"_s].toString(), u"0.00"_s);
    QCOMPARE(qty[u"h"_s].toString(), u"right"_s);
    QCOMPARE(cellOf(s, 16, 0)[u"value"_s].toDouble(), 13.0);
    QCOMPARE(cellOf(s, 16, 2)[u"value"_s].toString(), u"3.6*4.5【外墙】"_s);

    const QJsonObject blank = cellOf(s, 25, 1);
    QCOMPARE(blank[u"type"_s].toString(), u"blank"_s);
    QCOMPARE(blank[u"fill"_s].toArray(), QJsonArray({0xFF, 0xC8, 0xC8}));

    QCOMPARE(s[u"pageBreaks"_s].toArray(), QJsonArray({12}));
    QCOMPARE(s[u"hidden"_s].toArray(), QJsonArray({4}));
    QCOMPARE(s[u"defaultRowHeight"_s].toDouble(), 18.0);
    QCOMPARE(s[u"rowHeights"_s].toObject()[u"12"_s].toDouble(), 30.0);
    // Widths keep their proportions (the units differ between the formats).
    const QJsonObject widths = s[u"widths"_s].toObject();
    QVERIFY(widths[u"2"_s].toDouble() > 4.5 * widths[u"0"_s].toDouble());
    QVERIFY(widths[u"2"_s].toDouble() < 5.5 * widths[u"0"_s].toDouble());
}

void TestWriters::longStringTableSurvivesContinuedRecords()
{
    // A row per string, as many rows as .xls holds: the table runs through hundreds of
    // continued records, and strings of both widths are cut at record ends.
    Worksheet s;
    s.name = u"Qelvo工程量计算稿"_s;
    constexpr int Rows = 65536;
    auto text = [](int r) {
        return r % 3 == 0 ? u"%1 层 %2 轴 abcdefghij"_s.arg(r).arg(r % 17)
                          : u"第%1行【外墙】砖墙（%2）"_s.arg(r).arg(QString(r % 40, u'高'));
    };
    s.cells.reserve(2 * Rows);
    for (int r = 0; r < Rows; ++r) {
        s.cells.push_back({r, 0, text(r), {}});
        s.cells.push_back({r, 1, u"m3"_s, {}});
    }
    // Single strings longer than a record, in both widths.
    const QString longChinese = QString(12000, u'墙') + u"end"_s;
    const QString longLatin = QString(20000, u'x') + u"end"_s;
    s.cells.push_back({0, 2, longChinese, {}});
    s.cells.push_back({1, 2, longLatin, {}});
    Workbook book;
    book.sheets.append(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.xls"_s);
    QString error;
    QVERIFY2(writeXls(book, path, &error), qPrintable(error));
    const QJsonObject read = readBook(path);
    QCOMPARE(read[u"rows"_s].toInt(), Rows);
    const QJsonObject cells = read[u"cells"_s].toObject();
    for (int r = 0; r < Rows; ++r) {
        const QString got = cells[u"%1,0"_s.arg(r)].toObject()[u"value"_s].toString();
        if (got != text(r))
            QFAIL(qPrintable(u"row %1: %2"_s.arg(r).arg(got)));
    }
    QCOMPARE(cells[u"65535,1"_s].toObject()[u"value"_s].toString(), u"m3"_s);
    QCOMPARE(cells[u"0,2"_s].toObject()[u"value"_s].toString(), longChinese);
    QCOMPARE(cells[u"1,2"_s].toObject()[u"value"_s].toString(), longLatin);
}

void TestWriters::tooManyRowsForXlsIsRefused()
{
    Workbook book;
    book.sheets.append(Worksheet{});
    book.sheets[0].cells.push_back({65536, 0, u"x"_s, {}});
    QVERIFY(!checkXlsLimits(book).isEmpty());
    QTemporaryDir dir;
    QString error;
    QVERIFY(!writeXls(book, dir.filePath(u"a.xls"_s), &error));
    QVERIFY(error.contains(u"65,536"_s));
    QVERIFY(!QFile::exists(dir.filePath(u"a.xls"_s)));
    // .xlsx holds it.
    QVERIFY2(writeXlsx(book, dir.filePath(u"a.xlsx"_s), &error), qPrintable(error));
}

void TestWriters::failedWriteKeepsTheExistingFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << u"xls"_s;
    QTest::newRow("xlsx") << u"xlsx"_s;
}

void TestWriters::failedWriteKeepsTheExistingFile()
{
    QFETCH(QString, suffix);
    const auto write = suffix == u"xls"_s ? writeXls : writeXlsx;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old."_s + suffix);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    QString error;
    // A read-only file is left alone.
    QFile::setPermissions(path, QFile::ReadOwner);
    QVERIFY(!write(reportPages(), path, &error, {}));
    QVERIFY(error.contains(QDir::toNativeSeparators(path)));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"old."_s + suffix});
    // A folder that does not exist.
    QVERIFY(!write(reportPages(), dir.filePath(u"gone/new."_s + suffix), &error, {}));
}

QTEST_GUILESS_MAIN(TestWriters)
#include "tst_writers.moc"
