#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The command-line tool answers every request line with exactly one line.
class TestAnchorTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersEachLine();
    void answersCurrentCodeLines();
};

void TestAnchorTable::answersEachLine()
{
    const QByteArray input = "a\t0\t2\t0\t1\t0\t0\t0\t12\t3\n"   // defaults, d25
                             "a\t0\t0\t1\t1\t0\t1\t2\t9\t4\r\n" // both factors, CRLF
                             "a\t0\t2\t0\t0\t1\t0\t0\t12\t3\n"  // coated HPB235
                             "a\t0\t2\t0\t1\t0\t0\t0\t-1\t3\n"  // no diameter
                             "a\t0\t2\t0\t1\t0\t0\t-1\t12\t3\n" // no joint percentage
                             "w\t9\t8\t20\n"
                             "w\t\t8\t20\n"
                             "w\t9\t\t\n"
                             "a\t0\t2\n"
                             "a\t0\t2\t0\t1\t0\t0\tx\t12\t3\n"
                             "hello\n"
                             "a\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    QProcess tool;
    tool.start(QStringLiteral(ANCHORTABLE_PATH), {});
    QVERIFY(tool.waitForStarted());
    tool.write(input);
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1); // the malformed lines

    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines.size(), 13); // twelve answers and the final newline
    QCOMPARE(lines.at(0), u"34\t0.850\t0.715\t40.8\t1.020"_s);
    QCOMPARE(lines.at(1), u"33.88\t0.6776\t0.5710\t54.208\t1.0842"_s);
    QCOMPARE(lines.at(2), u"\t\t\t\t"_s);
    QCOMPARE(lines.at(3), u"NONE"_s);
    QCOMPARE(lines.at(4), u"34\t0.850\t0.715\t\t"_s);
    QCOMPARE(lines.at(5), u"0.0222\t0.1777"_s);
    QCOMPARE(lines.at(6), u"UNCHANGED"_s);
    QCOMPARE(lines.at(7), u"0.0000\t0.0000"_s);
    QVERIFY(lines.at(8).startsWith(u"ERROR"));
    QVERIFY(lines.at(9).startsWith(u"ERROR"));
    QVERIFY(lines.at(10).startsWith(u"ERROR"));
    QCOMPARE(lines.at(11), u"36\t0\t0\t43.2\t0"_s); // 5.5 mm, minimums at 0 decimals
    QCOMPARE(lines.at(12), QString());
}

// The g lines: words separated by blanks or tabs, options in any order.
void TestAnchorTable::answersCurrentCodeLines()
{
    const QByteArray input = "g HRB400 C30 1 20 25\n"
                             "g\tHRB335\tC25\t3\t32\t100\tdisturbed\tepoxy\n"
                             "g HPB300 C80 3 6 25 cover=5\r\n"
                             "g HRBF400  C35 4 16 75 cover=4\n"
                             "g HPB300 C30 1 20 25 epoxy\n"
                             "g HRB400 C30 1 51 25\n"
                             "g HRB400 30 1 20 25\n"
                             "g HRB400 C30 1 20 25 cover=x\n"
                             "g HRB400 C30 1 20\n";
    QProcess tool;
    tool.start(QStringLiteral(ANCHORTABLE_PATH), {});
    QVERIFY(tool.waitForStarted());
    tool.write(input);
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 1);

    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines.size(), 10);
    // Worked out by hand in tst_currentrules.
    QCOMPARE(lines.at(0), u"35\t700\t700\t805\t840\t966"_s);
    QCOMPARE(lines.at(1), u"33\t1056\t1598\t1678\t2556\t2684"_s);
    QCOMPARE(lines.at(2), u"21\t126\t200\t210\t300\t300"_s);
    QCOMPARE(lines.at(3), u"32\t512\t384\t384\t576\t576"_s);
    for (int i = 4; i < 9; ++i)
        QVERIFY2(lines.at(i).startsWith(u"ERROR "), qPrintable(lines.at(i)));
    QVERIFY(lines.at(4).contains(u"带肋钢筋"_s));
}

QTEST_APPLESS_MAIN(TestAnchorTable)
#include "tst_anchortable.moc"
