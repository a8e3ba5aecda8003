#include "exprtext.h"
#include "palette.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

class ExprTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toggleSign_data();
    void toggleSign();
    void termsAreAppendedAndRemoved_data();
    void termsAreAppendedAndRemoved();
    void paletteInsertions_data();
    void paletteInsertions();
    void paletteContents();
};

void ExprTextTest::toggleSign_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("wrap") << u"2*3"_s << u"-(2*3)"_s;
    QTest::newRow("unwrap") << u"-(2*3)"_s << u"2*3"_s;
    QTest::newRow("plus") << u"+5"_s << u"5"_s;
    QTest::newRow("times") << u"*5"_s << u"5"_s;
    QTest::newRow("divide") << u"/(5)"_s << u"5"_s;
    QTest::newRow("unbalanced brackets") << u"-(a)+(b)"_s << u"a)+(b"_s;
    QTest::newRow("minus without bracket") << u"-3+4"_s << u"3+4"_s;
    QTest::newRow("minus bracket start only") << u"-(3+4)*2"_s << u"3+4)*2"_s;
    QTest::newRow("annotation") << u"3.6[门]*2"_s << u"-(3.6[门]*2)"_s;
}

void ExprTextTest::toggleSign()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(exprtext::toggleSign(in), out);
}

void ExprTextTest::termsAreAppendedAndRemoved_data()
{
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("removed");
    QTest::newRow("door opening") << u"3.6*2.4"_s << u"-1.8[门窗洞]"_s
                                  << u"(3.6*2.4)-1.8[门窗洞]"_s << u"3.6*2.4"_s;
    QTest::newRow("remove first occurrence only")
        << u"1+2+2"_s << u"+2"_s << u"(1+2+2)+2"_s << u"1+2"_s;
    QTest::newRow("case counts") << u"A*2"_s << u"a"_s << u"(A*2)a"_s << u"A*2"_s;
    QTest::newRow("empty term changes nothing") << u"5"_s << QString() << u"5"_s << u"5"_s;
}

void ExprTextTest::termsAreAppendedAndRemoved()
{
    QFETCH(QString, t);
    QFETCH(QString, term);
    QFETCH(QString, appended);
    QFETCH(QString, removed);
    QCOMPARE(exprtext::appendTerm(t, term), appended);
    QCOMPARE(exprtext::removeTerm(t, term), removed);
    QCOMPARE(exprtext::removeTerm(exprtext::appendTerm(u"3.6*2.4"_s, u"-1.8[门窗洞]"_s),
                                  u"-1.8[门窗洞]"_s),
             u"(3.6*2.4)"_s);
    QCOMPARE(exprtext::withoutResult(u"(3.6*2.4)=8.64=1"_s), u"(3.6*2.4)"_s);
}

void ExprTextTest::paletteInsertions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("function");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("× in expression") << u"×"_s << false << 3 << u"*"_s;
    QTest::newRow("÷ in expression") << u"÷"_s << false << 3 << u"/"_s;
    QTest::newRow("symbol in expression") << u"π"_s << false << 3 << u"[π]"_s;
    QTest::newRow("symbol in item name") << u"×"_s << false << 2 << u"×"_s;
    QTest::newRow("label in expression") << u"门窗洞"_s << false << 3 << u"[门窗洞]"_s;
    QTest::newRow("label in position") << u"门窗洞"_s << false << 1 << u"门窗洞"_s;
    QTest::newRow("sin") << u"sin()[正弦]"_s << true << 3 << u"sin()"_s;
    QTest::newRow("power") << u"^[方]"_s << true << 3 << u"^"_s;
    QTest::newRow("function elsewhere") << u"YZC()[圆周长]"_s << true << 2 << u"YZC()"_s;
}

void ExprTextTest::paletteInsertions()
{
    QFETCH(QString, caption);
    QFETCH(bool, function);
    QFETCH(int, column);
    QFETCH(QString, inserted);
    QCOMPARE(function ? exprtext::functionInsertion(caption)
                      : exprtext::symbolInsertion(caption, column),
             inserted);
}

void ExprTextTest::paletteContents()
{
    const QStringList chars = specialCharacters();
    QCOMPARE(chars.size(), 108);
    QCOMPARE(chars.first(), u"①"_s);
    QCOMPARE(chars.at(16), u"×"_s);
    QCOMPARE(chars.at(34), u"√"_s);
    QCOMPARE(chars.at(93), u"√"_s);
    QCOMPARE(chars.last(), u"⊙"_s);
    for (const QString &c : chars)
        QCOMPARE(c.size() <= 2, true);
    const QStringList functions = functionEntries();
    QCOMPARE(functions.size(), 15);
    QCOMPARE(functions.at(6), u"^[方]"_s);
    QCOMPARE(functions.last(), u"YZC()[圆周长]"_s);
}

QTEST_GUILESS_MAIN(ExprTextTest)
#include "tst_exprtext.moc"
