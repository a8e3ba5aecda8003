// The report engine on the shipped template, checked as data: where the title, headings, rows
// and footer land in millimetres, page counts, rows that grow, rows kept on one page and
// rows taller than a page split across a page break, the variables and alignments, template errors, the PDF and the spreadsheet form.
#include "reportfixture.h"
#include "reportpainter.h"
#include "reportvariables.h"
#include "reportxls.h"
#include "settingsrecord.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

namespace {

ReportEngine shippedEngine(const DataSet &data, const QHash<QString, QVariant> &vars = {})
{
    ReportEngine e;
    if (!e.loadFromFile(shippedTemplate()))
        qFatal("shipped template not readable");
    e.setDataSet(u"frxdbdtst1"_s, data);
    e.setVariables([vars](const QString &name) { return vars.value(name); });
    return e;
}

QList<const ReportBox *> dataBoxes(const ReportPage &page, int record)
{
    QList<const ReportBox *> out;
    for (const ReportBox &b : page.boxes) {
        if (b.record == record)
            out << &b;
    }
    return out;
}

SettingsRecord sampleSettings()
{
    SettingsRecord s;
    s.restoreDefaultCaptions();
    s.BZDW = u"某某造价咨询有限公司"_s;
    s.JSR = u"张三"_s;
    s.HDR = u"李四"_s;
    s.NetAdr = u"www.example.cn"_s;
    s.IsPrintNA = true;
    s.PrintDate = 1;
    return s;
}

ProjectHeader sampleHeader()
{
    ProjectHeader h;
    h.JSDW = u"城南置业"_s;
    h.Name = u"3号楼"_s;
    h.CreateDate = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    h.ModifyDate = QDateTime(QDate(2026, 12, 10), QTime(17, 30));
    return h;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleHeadingsAndFooterSitWhereTheTemplateSays();
    void pageCount_data();
    void pageCount();
    void cellsGrowAndTheRowTakesTheTallest();
    void tallRowMovesWholeToTheNextPage();
    void rowTallerThanAPageContinuesWithItsNumber();
    void pagesLaidOutOnDemandAreThePreparedPages();
    void variablesPrintTheirValues_data();
    void variablesPrintTheirValues();
    void alignmentFollowsTheSettings_data();
    void alignmentFollowsTheSettings();
    void quantityShowsThreeDecimalsAndEmptyStaysEmpty();
    void editingTheTemplateChangesTheLayout();
    void unreadableTemplatesAreRefused();
    void pdfTextIsThePrintedText();
    void landscapeWidensTheExpressionColumn();
    void datesAreChineseOnEveryMachine();
    void workbookKeepsNumbersPagesAndColumns();
};

void TestReportLayout::titleHeadingsAndFooterSitWhereTheTemplateSays()
{
    const PreparedReport r = shippedEngine(simpleRows(1)).prepare();
    QCOMPARE(r.pageCount(), 1);
    const ReportPage &p = r.pages[0];
    QCOMPARE(p.size, QSizeF(210, 297));
    // Title band at the top margin, 27 high; headings below it; the first row below them.
    QCOMPARE(boxOf(p, u"TitleSgdw"_s)->rect, QRectF(10, 10, 190, 6));
    QCOMPARE(boxOf(p, u"TitleBtjsg"_s)->rect, QRectF(10, 18, 190, 6));
    QCOMPARE(boxOf(p, u"TitleJsdw"_s)->rect, QRectF(16, 26.3, 100.7, 4));
    QCOMPARE(boxOf(p, u"TitleXmmc"_s)->rect, QRectF(16, 32, 100.7, 4));
    // The page number sits above the headings, right-aligned.
    QCOMPARE(boxOf(p, u"HeadPage"_s)->rect, QRectF(150, 37, 50.5, 5));
    QCOMPARE(boxOf(p, u"HeadPage"_s)->hAlign, Qt::AlignRight);
    QCOMPARE(boxOf(p, u"TitleSgdw"_s)->font.pixels, 20);
    QVERIFY(boxOf(p, u"TitleSgdw"_s)->font.bold);

    const struct
    {
        const char16_t *object;
        const char16_t *text;
        double left;
        double width;
    } headings[] = {{u"HeadIndex", u"序号", 10, 13},          {u"HeadPosition", u"计算部位", 23, 29},
                    {u"HeadXMMC", u"项目名称", 52, 26},       {u"HeadJSBDS", u"计 算 表 达 式", 78, 76},
                    {u"HeadGcl", u"工程量", 154, 20},          {u"HeadDw", u"单 位", 174, 13},
                    {u"HeadYinYong", u"引 用", 187, 13.5}};
    for (const auto &h : headings) {
        const ReportBox *b = boxOf(p, QString::fromUtf16(h.object));
        QVERIFY(b);
        QCOMPARE(b->text, QString::fromUtf16(h.text));
        QCOMPARE(b->rect, QRectF(h.left, 42, h.width, 6));
        QVERIFY(b->frame);
        QCOMPARE(b->hAlign, Qt::AlignHCenter);
        QCOMPARE(b->vAlign, Qt::AlignBottom);
        QCOMPARE(b->font.pixels, 14);
        QVERIFY(b->font.bold);
    }
    const auto row = dataBoxes(p, 0);
    QCOMPARE(row.size(), 7);
    for (const ReportBox *b : row) {
        QCOMPARE(b->rect.top(), 48.0);
        QCOMPARE(b->rect.height(), 5.0);
        QVERIFY(b->frame);
        QCOMPARE(b->vAlign, Qt::AlignVCenter);
    }
    // Footer at the bottom margin.
    QCOMPARE(boxOf(p, u"FootJshdr"_s)->rect, QRectF(10.7, 281, 70.3, 6));
    QCOMPARE(boxOf(p, u"FootNetaddr"_s)->rect, QRectF(81.3, 281, 50.7, 6));
    QCOMPARE(boxOf(p, u"FootDate"_s)->rect, QRectF(133, 281, 67, 6));
}

void TestReportLayout::pageCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // 46 single-line rows fit under the title, 52 on every further page.
    QTest::newRow("no rows") << 0 << 1;
    QTest::newRow("one row") << 1 << 1;
    QTest::newRow("first page full") << 46 << 1;
    QTest::newRow("one more") << 47 << 2;
    QTest::newRow("200 rows") << 200 << 4;
}

void TestReportLayout::pageCount()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    const PreparedReport r = shippedEngine(simpleRows(rows)).prepare();
    QCOMPARE(r.pageCount(), pages);
    int next = 0;
    for (int k = 0; k < r.pageCount(); ++k) {
        const ReportPage &p = r.pages[size_t(k)];
        // Title on page 1 only; headings, footer and the page number on every page.
        QCOMPARE(boxOf(p, u"TitleBtjsg"_s) != nullptr, k == 0);
        QCOMPARE(boxesOf(p, u"HeadIndex"_s).size(), 1);
        QCOMPARE(boxOf(p, u"HeadIndex"_s)->rect.top(), k == 0 ? 42.0 : 15.0);
        QCOMPARE(boxesOf(p, u"FootDate"_s).size(), 1);
        QCOMPARE(boxOf(p, u"HeadPage"_s)->text, u"第%1/%2页"_s.arg(k + 1).arg(pages));
        // Every record once, in order, inside the page body.
        for (const ReportBox *b : boxesOf(p, u"DataIndex"_s)) {
            QCOMPARE(b->record, next);
            QCOMPARE(b->text, QString::number(next + 1));
            QVERIFY(b->rect.bottom() <= 281 + 1e-9);
            ++next;
        }
    }
    QCOMPARE(next, rows);
}

void TestReportLayout::cellsGrowAndTheRowTakesTheTallest()
{
    const QString longText = u"(3.6+2.4)*2*3.0 [外墙周长] + 1.2*0.9*4 [门窗洞口] - 0.5*0.5*8 [构造柱] + 12.75*3.3"_s;
    const PreparedReport r = shippedEngine(printRows({
        Row{u"1层"_s, u"砌体墙"_s, longText, 1.0},
        Row{u"2层"_s, u"抹灰"_s, u"1"_s, 1.0},
    })).prepare();
    const ReportPage &p = r.pages[0];
    const ReportBox *expr = boxOf(p, u"DataJSBDS"_s);
    QVERIFY(expr->lines.size() >= 2);
    QCOMPARE(expr->lines.join(QString()).remove(u' '), QString(longText).remove(u' '));
    const auto row = dataBoxes(p, 0);
    for (const ReportBox *b : row)
        QCOMPARE(b->rect.height(), expr->rect.height());
    QVERIFY(expr->rect.height() > 5);
    QCOMPARE(dataBoxes(p, 1).first()->rect.top(), expr->rect.bottom());
}

void TestReportLayout::tallRowMovesWholeToTheNextPage()
{
    // 45 rows leave 8 mm above the footer on page 1: one line of the 12-line expression would
    // fit there, but the row is kept on one page and starts page 2.
    QList<Row> rows;
    for (int i = 0; i < 45; ++i)
        rows << Row{u"%1"_s.arg(i), u"抹灰"_s, u"1"_s, 1.0};
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << u"%1*2.5 [第%1段]"_s.arg(i);
    rows << Row{u"屋面"_s, u"防水层"_s, lines.join(u'\n'), 195.0, u"m2"_s, u"FSC"_s};
    rows << Row{u"后"_s, u"抹灰"_s, u"1"_s, 1.0};
    const PreparedReport r = shippedEngine(printRows(rows)).prepare();
    QCOMPARE(r.pageCount(), 2);

    QVERIFY(dataBoxes(r.pages[0], 45).isEmpty());
    const auto moved = dataBoxes(r.pages[1], 45);
    QCOMPARE(moved.size(), 7);
    const ReportBox *expr = nullptr;
    for (const ReportBox *b : moved) {
        QCOMPARE(b->rect.top(), 21.0); // right under the headings of page 2
        if (b->object == u"DataJSBDS"_s)
            expr = b;
        if (b->object == u"DataIndex"_s)
            QCOMPARE(b->lines, QStringList{u"46"_s}); // its own number, no mark
    }
    QVERIFY(expr);
    QCOMPARE(expr->lines, lines);
    // The next row follows it.
    QCOMPARE(dataBoxes(r.pages[1], 46).first()->rect.top(), expr->rect.bottom());
}

void TestReportLayout::rowTallerThanAPageContinuesWithItsNumber()
{
    // 70 lines do not fit on any page: the row starts where it stands and continues on the
    // next page, whose part repeats the row number with 「（续）」.
    QStringList lines;
    for (int i = 1; i <= 70; ++i)
        lines << u"%1*2"_s.arg(i);
    const PreparedReport r = shippedEngine(printRows({
        Row{u"一层"_s, u"抹灰"_s, u"1"_s, 1.0},
        Row{u"屋面"_s, u"防水层"_s, lines.join(u'\n'), 1.0},
    })).prepare();
    QCOMPARE(r.pageCount(), 2);
    QStringList printed;
    QStringList numbers;
    for (const ReportPage &page : r.pages) {
        for (const ReportBox *b : dataBoxes(page, 1)) {
            QVERIFY(b->rect.bottom() <= 281 + 1e-9);
            if (b->object == u"DataJSBDS"_s)
                printed += b->lines;
            if (b->object == u"DataIndex"_s)
                numbers << b->lines.join(QString());
        }
    }
    QCOMPARE(printed, lines); // every line once, in order
    QCOMPARE(numbers, (QStringList{u"2"_s, u"2（续）"_s}));
}

void TestReportLayout::pagesLaidOutOnDemandAreThePreparedPages()
{
    // Rows that move whole, a row split over three pages (its continuations marked) and
    // page numbers: each page laid out alone, in any order, is the page laid out in one run.
    QStringList tall;
    for (int i = 1; i <= 12; ++i)
        tall << u"%1*2.5 [第%1段]"_s.arg(i);
    QStringList split;
    for (int i = 1; i <= 150; ++i)
        split << u"%1*2"_s.arg(i);
    QList<Row> rows;
    for (int i = 0; i < 200; ++i) {
        if (i % 37 == 36)
            rows << Row{u"屋面"_s, u"防水层"_s, tall.join(u'\n'), 195.0, u"m2"_s};
        else if (i == 90)
            rows << Row{u"屋面"_s, u"找平层"_s, split.join(u'\n'), 1.0};
        else
            rows << Row{u"%1层"_s.arg(i / 20 + 1), u"抹灰"_s, u"3.6*2.4"_s, 8.64};
    }
    for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        ReportEngine e = shippedEngine(printRows(rows), {{u"xmmc"_s, u"工程名称: 3号楼"_s}});
        e.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10)));
        const PreparedReport whole = e.prepare();
        const LaidOutReport onDemand = e.layOut();
        QVERIFY(whole.pageCount() > 5);
        QCOMPARE(onDemand.pageCount(), whole.pageCount());
        QCOMPARE(onDemand.paperSize(), whole.pages[0].size);
        QList<int> order;
        for (int i = whole.pageCount() - 1; i >= 0; --i)
            order << i;
        order << 3 << 3 << 0;
        for (const int i : order) {
            const ReportPage &a = whole.pages[size_t(i)];
            const ReportPage &b = onDemand.page(i);
            QCOMPARE(b.size, a.size);
            QCOMPARE(b.boxes.size(), a.boxes.size());
            for (size_t k = 0; k < a.boxes.size(); ++k) {
                const ReportBox &x = a.boxes[k];
                const ReportBox &y = b.boxes[k];
                QCOMPARE(y.object, x.object);
                QCOMPARE(y.rect, x.rect);
                QCOMPARE(y.lines, x.lines);
                QCOMPARE(y.text, x.text);
                QCOMPARE(y.number, x.number);
                QCOMPARE(y.record, x.record);
                QCOMPARE(y.hAlign, x.hAlign);
            }
        }
        // The split row's continuations are there, and the last page says how many there are.
        QString last;
        for (const ReportBox &b : onDemand.page(whole.pageCount() - 1).boxes)
            last += b.text;
        QVERIFY2(last.contains(u"/%1"_s.arg(whole.pageCount())), qPrintable(last));
    }
}

void TestReportLayout::variablesPrintTheirValues_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    const QDate today(2026, 12, 14);
    const QLocale l(QLocale::Chinese, QLocale::China);
    QTest::newRow("sgdw") << QString() << u"TitleSgdw"_s << u"某某造价咨询有限公司"_s;
    QTest::newRow("btjsg") << QString() << u"TitleBtjsg"_s << u"工  程  量  计  算  稿"_s;
    QTest::newRow("jsdw") << QString() << u"TitleJsdw"_s << u"建设单位名称: 城南置业"_s;
    QTest::newRow("xmmc") << QString() << u"TitleXmmc"_s << u"工程名称: 3号楼"_s;
    QTest::newRow("jshdr") << QString() << u"FootJshdr"_s << u"计算人: 张三    核对人: 李四"_s;
    QTest::newRow("netaddr shown") << QString() << u"FootNetaddr"_s << u"www.example.cn"_s;
    QTest::newRow("netaddr off") << u"IsPrintNA=0"_s << u"FootNetaddr"_s << QString();
    QTest::newRow("date today") << QString() << u"FootDate"_s
                                << u"日期:"_s + l.toString(today, QLocale::ShortFormat);
    QTest::newRow("date created") << u"PrintDate=2"_s << u"FootDate"_s
                                  << u"日期:"_s + l.toString(QDate(2026, 3, 1), QLocale::ShortFormat);
    QTest::newRow("date modified") << u"PrintDate=3"_s << u"FootDate"_s
                                   << u"日期:"_s + l.toString(QDate(2026, 12, 10), QLocale::ShortFormat);
    QTest::newRow("date other") << u"PrintDate=0"_s << u"FootDate"_s << u"日期:"_s;
}

void TestReportLayout::variablesPrintTheirValues()
{
    QFETCH(QString, change);
    QFETCH(QString, object);
    QFETCH(QString, text);
    SettingsRecord s = sampleSettings();
    if (change == u"IsPrintNA=0"_s)
        s.IsPrintNA = false;
    else if (change.startsWith(u"PrintDate="_s))
        s.PrintDate = change.mid(10).toInt();
    const auto vars = reportVariables(s, sampleHeader(), QDate(2026, 12, 14));
    const PreparedReport r = shippedEngine(simpleRows(1), vars).prepare();
    QCOMPARE(boxOf(r.pages[0], object)->text, text);
    if (change == u"PrintDate=0"_s)
        QVERIFY(!vars.contains(u"tmpDate"_s));
}

void TestReportLayout::alignmentFollowsTheSettings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("alignment");
    QTest::newRow("0 right") << 0 << int(Qt::AlignRight);
    QTest::newRow("1 left") << 1 << int(Qt::AlignLeft);
    QTest::newRow("2 centre") << 2 << int(Qt::AlignHCenter);
    QTest::newRow("3 right") << 3 << int(Qt::AlignRight);
    QTest::newRow("7 right") << 7 << int(Qt::AlignRight);
}

void TestReportLayout::alignmentFollowsTheSettings()
{
    QFETCH(int, type);
    QFETCH(int, alignment);
    const char16_t *objects[] = {u"DataPosition", u"DataXMMC", u"DataJSBDS", u"DataDw", u"DataYinYong"};
    const char16_t *variables[] = {u"JSBWShowType", u"XMMCShowType", u"BDSShowType", u"DWShowType", u"YYShowType"};
    for (int k = 0; k < 5; ++k) {
        // Only this column's variable changes; the others stay left.
        QHash<QString, QVariant> vars;
        for (const char16_t *v : variables)
            vars.insert(QString::fromUtf16(v), 1);
        vars.insert(QString::fromUtf16(variables[k]), type);
        const PreparedReport r = shippedEngine(simpleRows(2), vars).prepare();
        for (const ReportBox *b : dataBoxes(r.pages[0], 1)) {
            const bool mine = b->object == QString::fromUtf16(objects[k]);
            const Qt::Alignment expected = mine                        ? Qt::Alignment(alignment)
                                           : b->object == u"DataIndex"_s ? Qt::AlignHCenter
                                           : b->object == u"DataGcl"_s   ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
            QVERIFY2(b->hAlign == expected, qPrintable(b->object));
        }
    }
}

void TestReportLayout::quantityShowsThreeDecimalsAndEmptyStaysEmpty()
{
    const PreparedReport r = shippedEngine(printRows({
        Row{u"a"_s, u"b"_s, u"c"_s, 12.5},
        Row{u"a"_s, u"b"_s, u"c"_s, QVariant()},
        Row{u"a"_s, u"b"_s, u"c"_s, -0.0004},
    })).prepare();
    const auto gcl = boxesOf(r.pages[0], u"DataGcl"_s);
    QCOMPARE(gcl[0]->lines, QStringList{u"12.500"_s});
    QCOMPARE(gcl[0]->number, QVariant(12.5));
    QVERIFY(gcl[1]->lines.isEmpty());
    QVERIFY(!gcl[1]->number.isValid());
    QCOMPARE(gcl[2]->text, u"-0.000"_s);
}

void TestReportLayout::editingTheTemplateChangesTheLayout()
{
    QFile f(shippedTemplate());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    xml.replace("<page paper=\"A4\" orientation=\"portrait\" width=\"210\" height=\"297\"",
                "<page paper=\"A4\" orientation=\"landscape\" width=\"297\" height=\"210\"");
    xml.replace("计 算 表 达 式", "计算式");
    xml.replace("format=\"%2.3f\"", "format=\"%.1f\"");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"qvReport.fr3"_s);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(xml);
    out.close();

    ReportEngine e;
    QVERIFY(e.loadFromFile(path));
    e.setDataSet(u"frxdbdtst1"_s, simpleRows(70));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pages[0].size, QSizeF(297, 210));
    QCOMPARE(boxOf(r.pages[0], u"HeadJSBDS"_s)->text, u"计算式"_s);
    QCOMPARE(boxOf(r.pages[0], u"DataGcl"_s)->text, u"8.6"_s);
    QCOMPARE(boxOf(r.pages[0], u"FootDate"_s)->rect.top(), 210.0 - 10 - 6);
    QCOMPARE(r.pageCount(), 3); // 210 mm paper holds fewer rows
}

void TestReportLayout::unreadableTemplatesAreRefused()
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"missing", {}},
        {"not xml", "\x89PNG garbage"},
        {"another format", "<?xml version=\"1.0\"?><TfrxReport/>"},
        {"no data band", "<report><band name=\"x\" type=\"pageHeader\" height=\"6\"/></report>"},
        {"bad size", "<report><band type=\"masterData\" height=\"-5\"/></report>"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ReportEngine e;
        QString error;
        QVERIFY2(!e.loadFromFile(path, &error), c.name);
        QVERIFY(!error.isEmpty());
    }
    // A number format that is not a single floating-point conversion prints the value as is.
    ReportTemplate t;
    QString error;
    QVERIFY(loadTemplate(shippedTemplate(), t, &error));
    for (Band &b : t.bands) {
        for (TextObject &o : b.objects) {
            if (o.name == u"DataGcl"_s)
                o.format = u"%s%s%n"_s;
        }
    }
    ReportEngine e;
    e.setTemplate(t);
    e.setDataSet(u"frxdbdtst1"_s, simpleRows(1));
    QCOMPARE(boxOf(e.prepare().pages[0], u"DataGcl"_s)->text, u"8.64"_s);
}

void TestReportLayout::pdfTextIsThePrintedText()
{
    // Characters whose glyphs the CJK fonts share with a radical form.
    const QStringList items = {u"门窗洞"_s, u"抹面"_s, u"回填土"_s, u"长度"_s, u"洞口"_s,
                               u"人工"_s, u"小计"_s, u"目录"_s, u"用量"_s, u"日期"_s,
                               u"页岩砖"_s, u"混凝土柱"_s, u"钢筋HRB400"_s};
    QList<Row> rows;
    for (int i = 0; i < 120; ++i)
        rows << Row{u"%1层"_s.arg(i / 10 + 1), items[i % items.size()],
                    u"0.4*0.4*3.3*4[%1]=%2"_s.arg(items[(i + 3) % items.size()]).arg(2.112), 2.112};
    const PreparedReport r = shippedEngine(printRows(rows), {{u"xmmc"_s, u"工程名称: 门窗洞口工程量"_s}})
                                 .prepare();
    QCOMPARE(r.pageCount(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"报表.pdf"_s);
    QString error;
    QVERIFY2(writePdf(r, pdf, &error, u"3号楼 门窗"_s), qPrintable(error));
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(pdf, page);
        const QString squeezed = QString(text).remove(QRegularExpression(u"\\s"_s));
        // Character for character: no radical forms, and every printed line is there.
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF,
                     qPrintable(u"radical U+%1 in %2"_s.arg(c.unicode(), 4, 16).arg(text.left(300))));
        for (const ReportBox &b : r.pages[size_t(page - 1)].boxes) {
            // (Spacing is the reader's guess from the glyph positions.)
            for (const QString &line : b.lines)
                QVERIFY2(squeezed.contains(QString(line).remove(u' ')),
                         qPrintable(line + u" not on page "_s + QString::number(page)));
        }
        // The page number on every page.
        QVERIFY2(text.contains(u"第%1/3页"_s.arg(page)), qPrintable(text.left(300)));
    }
    const QString all = pdfText(pdf);
    for (const QString &needle : {u"工程量"_s, u"门窗洞"_s, u"门窗洞口工程量"_s, u"序号"_s, u"计算部位"_s})
        QVERIFY2(all.contains(needle), qPrintable(needle));
    // The title is the project's name; the program is the creator.
    const QHash<QString, QString> info = pdfInfo(pdf);
    QCOMPARE(info.value(u"Title"_s), u"3号楼 门窗"_s);
    QCOMPARE(info.value(u"Creator"_s), pdfCreator());
    QCOMPARE(info.value(u"Pages"_s), u"3"_s);
    // Every font embedded and subset.
    QProcess fonts;
    fonts.start(u"pdffonts"_s, {pdf});
    QVERIFY(fonts.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    for (const QString &line : lines.mid(2)) {
        const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(cols.size() > 5 && cols.at(cols.size() - 5) == u"yes"_s
                     && cols.at(cols.size() - 4) == u"yes"_s,
                 qPrintable(line));
    }
    // A target in a missing folder fails and says why.
    QVERIFY(!writePdf(r, dir.filePath(u"nope/x.pdf"_s), &error));
    QVERIFY(!error.isEmpty());
}

void TestReportLayout::landscapeWidensTheExpressionColumn()
{
    ReportEngine e = shippedEngine(simpleRows(3), {{u"sgdw"_s, u"某某公司"_s}});
    const QPageLayout portrait = e.pageLayout();
    e.setPageLayout(QPageLayout(portrait.pageSize(), QPageLayout::Landscape,
                                portrait.margins(QPageLayout::Millimeter), QPageLayout::Millimeter));
    const ReportPage p = e.prepare().pages[0];
    QCOMPARE(p.size, QSizeF(297, 210));
    // 87 mm more: the expression column takes it all, the columns right of it move over and
    // the table still ends at the right margin.
    const double extra = 87;
    QCOMPARE(boxOf(p, u"HeadJSBDS"_s)->rect.width(), 76 + extra);
    QCOMPARE(boxOf(p, u"DataJSBDS"_s)->rect.width(), 76 + extra);
    QCOMPARE(boxOf(p, u"HeadIndex"_s)->rect.left(), 10.0);
    QCOMPARE(boxOf(p, u"DataGcl"_s)->rect.left(), 154 + extra);
    QCOMPARE(boxOf(p, u"HeadYinYong"_s)->rect.right(), 200.5 + extra);
    // Title lines span the page; the footer's date and the page number keep the right edge.
    QCOMPARE(boxOf(p, u"TitleSgdw"_s)->rect.width(), 190 + extra);
    QCOMPARE(boxOf(p, u"FootDate"_s)->rect.right(), 200 + extra);
    QCOMPARE(boxOf(p, u"HeadPage"_s)->rect.right(), 200.5 + extra);
    QCOMPARE(boxOf(p, u"FootJshdr"_s)->rect.left(), 10.7);
}

void TestReportLayout::datesAreChineseOnEveryMachine()
{
    const QDate day(2026, 12, 14);
    const QString expected = QLocale(QLocale::Chinese, QLocale::China).toString(day, QLocale::ShortFormat);
    QVERIFY(expected.startsWith(u"2026"_s));
    const QLocale before;
    for (const QLocale &machine : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::German, QLocale::Germany),
                                   QLocale(QLocale::Chinese, QLocale::China)}) {
        QLocale::setDefault(machine);
        QCOMPARE(ReportEngine::dateText(day), expected);
        SettingsRecord s = sampleSettings();
        s.PrintDate = 2;
        ProjectHeader h = sampleHeader();
        h.CreateDate = QDateTime(day, QTime(8, 0));
        const PreparedReport r =
            shippedEngine(simpleRows(1), reportVariables(s, h, day)).prepare();
        QCOMPARE(boxOf(r.pages[0], u"FootDate"_s)->text, u"日期:"_s + expected);
    }
    QLocale::setDefault(before);
}

void TestReportLayout::workbookKeepsNumbersPagesAndColumns()
{
    const PreparedReport r = shippedEngine(simpleRows(60)).prepare();
    QCOMPARE(r.pageCount(), 2);
    const xls::Workbook book = toWorkbook(r);
    QCOMPARE(book.sheets.size(), 1);
    const xls::Worksheet &s = book.sheets[0];
    auto at = [&s](int row, int col) -> const xls::Cell * {
        for (const xls::Cell &c : s.cells) {
            if (c.row == row && c.col == col)
                return &c;
        }
        return nullptr;
    };
    // Find the heading 序号 and the first data row under it.
    const xls::Cell *head = nullptr;
    for (const xls::Cell &c : s.cells) {
        if (const QString *t = std::get_if<QString>(&c.value); t && *t == u"序号"_s && !head)
            head = &c;
    }
    QVERIFY(head);
    QVERIFY(head->format.bold && head->format.borderTop && head->format.borderLeft);
    QCOMPARE(head->format.hAlign, xls::HAlign::Center);
    const xls::Cell *index = at(head->row + 1, head->col);
    QVERIFY(index);
    QCOMPARE(std::get<double>(index->value), 1.0);
    // The 工程量 column: numbers with three decimals, right-aligned.
    const xls::Cell *gclHead = nullptr;
    for (const xls::Cell &c : s.cells) {
        if (const QString *t = std::get_if<QString>(&c.value); t && *t == u"工程量"_s && !gclHead)
            gclHead = &c;
    }
    const xls::Cell *gcl = at(gclHead->row + 1, gclHead->col);
    QCOMPARE(std::get<double>(gcl->value), 8.64);
    QCOMPARE(gcl->format.numberFormat, u"0.000"_s);
    QCOMPARE(gcl->format.hAlign, xls::HAlign::Right);
    // Texts stay texts; one sheet column per report column.
    QCOMPARE(std::get<QString>(at(head->row + 1, head->col + 1)->value), u"1层"_s);
    QCOMPARE(gclHead->col, head->col + 4);
    // One page break, before the first row of page 2 (its page number, then its headings).
    QCOMPARE(s.pageBreaksBefore.size(), size_t(1));
    const int breakRow = s.pageBreaksBefore[0];
    bool pageNumberThere = false;
    bool headingThere = false;
    for (const xls::Cell &c : s.cells) {
        if (!std::holds_alternative<QString>(c.value))
            continue;
        pageNumberThere |= c.row == breakRow && std::get<QString>(c.value) == u"第2/2页"_s;
        headingThere |= c.row == breakRow + 1 && std::get<QString>(c.value) == u"序号"_s;
    }
    QVERIFY(pageNumberThere);
    QVERIFY(headingThere);
    // Column of 序号 is 13 mm wide (49 px at 96 dpi); the row 5 mm high (14.17 pt).
    QCOMPARE(s.columnWidthPixels.at(head->col), 49);
    QVERIFY(qAbs(s.rowHeightPoints.at(index->row) - 5 * 72 / 25.4) < 0.01);
    // The title spans several columns as one merged range.
    bool titleMerged = false;
    for (const xls::MergedRange &m : s.merges)
        titleMerged |= m.firstRow == 0 && m.firstCol == 0 && m.lastCol > 5;
    QVERIFY(titleMerged);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
