// The report's PDF files read back by poppler: their text, pages, fonts and looks against the
// same pages painted by QPainter.
#include "reportengine.h"
#include "reportfixture.h"
#include "reportpainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::report;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

ReportBox textBox(const QRectF &mm, const QStringList &lines, Qt::Alignment align = Qt::AlignLeft,
                  bool bold = false)
{
    ReportBox b;
    b.rect = mm;
    b.lines = lines;
    b.font = BoxFont{u"宋体"_s, bold ? 16 : 12, bold};
    b.hAlign = align;
    b.lineHeight = 5;
    b.gapX = 1;
    b.gapY = 0.5;
    b.frame = true;
    return b;
}

PreparedReport onePage(std::vector<ReportBox> boxes, QSizeF paper = QSizeF(210, 297))
{
    PreparedReport r;
    ReportPage p;
    p.size = paper;
    p.boxes = std::move(boxes);
    r.pages.push_back(std::move(p));
    return r;
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString squeezed(QString s)
{
    return s.remove(QRegularExpression(u"\\s"_s));
}

// Every font of the file embedded and subset; poppler reads the file without complaint.
void verifyFontsAndStructure(const QString &pdf)
{
    const Run info = run(u"pdfinfo"_s, {pdf});
    QCOMPARE(info.exitCode, 0);
    QVERIFY2(info.err.trimmed().isEmpty(), qPrintable(info.err));
    const Run fonts = run(u"pdffonts"_s, {pdf});
    QVERIFY2(fonts.err.trimmed().isEmpty(), qPrintable(fonts.err));
    const QStringList lines = fonts.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    for (const QString &line : lines.mid(2)) {
        const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(cols.size() > 5 && cols.at(cols.size() - 5) == u"yes"_s
                     && cols.at(cols.size() - 4) == u"yes"_s
                     && cols.at(cols.size() - 3) == u"yes"_s,
                 qPrintable(line));
        QVERIFY2(QRegularExpression(u"^[A-Z]{6}\\+"_s).match(cols.first()).hasMatch(), qPrintable(line));
    }
}

// The dark pixels of a grey image.
QList<QPoint> ink(const QImage &image)
{
    QList<QPoint> out;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] < 128)
                out << QPoint(x, y);
        }
    }
    return out;
}

// The share of `a`'s dark pixels with a dark pixel of `b` at most one pixel away.
double inkCovered(const QImage &a, const QImage &b)
{
    const QList<QPoint> dots = ink(a);
    const QImage grey = b.convertToFormat(QImage::Format_Grayscale8);
    if (dots.isEmpty())
        return 0;
    int covered = 0;
    for (const QPoint &p : dots) {
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy) {
            for (int dx = -1; dx <= 1 && !found; ++dx) {
                const int x = p.x() + dx, y = p.y() + dy;
                found = x >= 0 && y >= 0 && x < grey.width() && y < grey.height()
                        && grey.constScanLine(y)[x] < 128;
            }
        }
        covered += found ? 1 : 0;
    }
    return double(covered) / dots.size();
}

} // namespace

class TestReportPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void awkwardTextsReadBack_data();
    void awkwardTextsReadBack();
    void longWrappedReportReadsAsPrinted();
    void pdfLooksLikeThePaintedPage();
    void paperKeepsItsOrientation();
};

void TestReportPdf::awkwardTextsReadBack_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected"); // pieces of the page's text, white space aside
    QTest::addColumn<int>("fonts");            // fonts the page is drawn with

    QTest::newRow("nothing to print") << QStringList{u""_s, QString()} << QStringList{} << 0;
    QTest::newRow("digits, Latin and Chinese")
        << QStringList{u"C30混凝土 3.6*2.4m2 HRB400钢筋Φ12 ≥ 0.5"_s, u"（甲）乙：100%"_s}
        << QStringList{u"C30混凝土3.6*2.4m2HRB400钢筋Φ12≥0.5"_s, u"（甲）乙：100%"_s} << 1;
    QTest::newRow("a long line past its box")
        << QStringList{QString(u"钢筋混凝土框架柱"_s).repeated(5)}
        << QStringList{QString(u"钢筋混凝土框架柱"_s).repeated(5)} << 1;
    // Drawn with another installed font, the emoji outside the Basic Multilingual Plane.
    QTest::newRow("characters the Song face lacks")
        << QStringList{u"合格✓ 完成😀 ok"_s} << QStringList{u"合格✓完成😀ok"_s} << 2;
    // No installed font has them: the rest of the line stays as it is.
    QTest::newRow("characters no font has")
        << QStringList{u"门\uE000窗 𠀀洞口"_s} << QStringList{u"门"_s, u"窗"_s, u"洞口"_s} << 1;
}

void TestReportPdf::awkwardTextsReadBack()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QFETCH(int, fonts);
    const PreparedReport r = onePage({textBox(QRectF(20, 20, 60, 12), lines),
                                      textBox(QRectF(20, 40, 170, 12), lines, Qt::AlignRight)});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"a.pdf"_s);
    QString error;
    QVERIFY2(writePdf(r, pdf, &error, u"测试"_s), qPrintable(error));
    const QHash<QString, QString> info = pdfInfo(pdf);
    QCOMPARE(info.value(u"Pages"_s), u"1"_s);
    QCOMPARE(info.value(u"Title"_s), u"测试"_s);
    QVERIFY(info.value(u"Page size"_s).startsWith(u"595 x 842"_s));
    const QString text = squeezed(pdfText(pdf));
    // Each piece in both boxes.
    for (const QString &piece : expected)
        QVERIFY2(text.indexOf(piece) >= 0
                     && text.lastIndexOf(piece) >= text.indexOf(piece) + piece.size(),
                 qPrintable(piece + u" in "_s + text));
    if (expected.isEmpty())
        QVERIFY2(text.isEmpty(), qPrintable(text));
    const Run fontList = run(u"pdffonts"_s, {pdf});
    QCOMPARE(fontList.out.split(u'\n', Qt::SkipEmptyParts).size() - 2, fonts);
    if (fonts > 0)
        verifyFontsAndStructure(pdf);
}

void TestReportPdf::longWrappedReportReadsAsPrinted()
{
    // Long Chinese expressions wrap over several lines, rows run over many pages.
    QList<Row> rows;
    for (int i = 0; i < 300; ++i) {
        const QString expression = i % 7 == 0
                                       ? u"(3.6+2.4)*2*3.0[外墙周长按轴线计算扣除门窗洞口及嵌入墙内的钢筋混凝土柱梁过梁圈梁所占体积]=%1"_s.arg(i)
                                       : u"3.6*2.4-1.8[门]=%1"_s.arg(i);
        rows << Row{u"%1层 A轴"_s.arg(i / 20 + 1), u"砌体墙"_s, expression, 6.84, u"m3"_s};
    }
    ReportEngine e;
    QVERIFY(e.loadFromFile(shippedTemplate()));
    e.setDataSet(u"frxdbdtst1"_s, printRows(rows));
    e.setVariables([](const QString &name) -> QVariant {
        return name == u"xmmc"_s ? QVariant(u"工程名称: 城南花园"_s) : QVariant();
    });
    const LaidOutReport r = e.layOut();
    QVERIFY(r.pageCount() > 5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"long.pdf"_s);
    QString error;
    QVERIFY2(writePdf(r, pdf, &error), qPrintable(error));
    QCOMPARE(pdfInfo(pdf).value(u"Pages"_s).toInt(), r.pageCount());
    verifyFontsAndStructure(pdf);
    bool wrapped = false;
    for (int page = 1; page <= r.pageCount(); page += r.pageCount() / 3) {
        const QString text = squeezed(pdfText(pdf, page));
        QVERIFY(!hasRadicalForms(text));
        for (const ReportBox &b : r.page(page - 1).boxes) {
            wrapped = wrapped || b.lines.size() > 2;
            for (const QString &line : b.lines)
                QVERIFY2(text.contains(squeezed(line)), qPrintable(line + u" not on page "_s + QString::number(page)));
        }
    }
    QVERIFY(wrapped);
}

void TestReportPdf::pdfLooksLikeThePaintedPage()
{
    // Frames, a filled box, text of two sizes in every alignment, and a character from a
    // fallback font: the PDF as poppler renders it has its ink where QPainter puts it.
    std::vector<ReportBox> boxes{
        textBox(QRectF(20, 20, 170, 10), {u"工 程 量 计 算 稿"_s}, Qt::AlignHCenter, true),
        textBox(QRectF(20, 35, 80, 20), {u"(3.6+2.4)*2*3.0 [外墙周长]"_s, u"+1.2*0.9*4 [门窗洞口]"_s}),
        textBox(QRectF(100, 35, 40, 20), {u"38.320"_s}, Qt::AlignRight),
        textBox(QRectF(140, 35, 50, 20), {u"合格✓ m3"_s}, Qt::AlignHCenter),
    };
    boxes[1].vAlign = Qt::AlignVCenter;
    boxes[2].fill = QColor(200, 200, 200);
    const PreparedReport r = onePage(boxes);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"look.pdf"_s);
    QString error;
    QVERIFY2(writePdf(r, pdf, &error), qPrintable(error));
    QCOMPARE(run(u"pdftoppm"_s, {u"-r"_s, u"96"_s, u"-gray"_s, pdf, dir.filePath(u"page"_s)}).exitCode, 0);
    const QImage rendered(dir.filePath(u"page-1.pgm"_s));
    QVERIFY(!rendered.isNull());

    QImage painted(rendered.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing);
        paintPage(p, r.pages[0]);
    }
    const int inkPainted = int(ink(painted).size());
    const int inkRendered = int(ink(rendered).size());
    QVERIFY(inkPainted > 2000);
    QVERIFY2(std::abs(inkRendered - inkPainted) < inkPainted / 10,
             qPrintable(u"%1 dark pixels rendered, %2 painted"_s.arg(inkRendered).arg(inkPainted)));
    QVERIFY2(inkCovered(rendered, painted) > 0.95, qPrintable(QString::number(inkCovered(rendered, painted))));
    QVERIFY2(inkCovered(painted, rendered) > 0.95, qPrintable(QString::number(inkCovered(painted, rendered))));
}

void TestReportPdf::paperKeepsItsOrientation()
{
    const struct
    {
        QSizeF mm;
        const char *points;
    } cases[] = {{{210, 297}, "595 x 842"}, {{297, 210}, "842 x 595"}, {{420, 297}, "1191 x 842"}};
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString pdf = dir.filePath(u"p.pdf"_s);
        QString error;
        QVERIFY2(writePdf(onePage({textBox(QRectF(10, 10, 50, 8), {u"横向"_s})}, c.mm), pdf, &error),
                 qPrintable(error));
        QVERIFY2(pdfInfo(pdf).value(u"Page size"_s).startsWith(QLatin1StringView(c.points)),
                 qPrintable(pdfInfo(pdf).value(u"Page size"_s)));
        QVERIFY(squeezed(pdfText(pdf)).contains(u"横向"_s));
    }
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
