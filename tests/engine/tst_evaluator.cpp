// Tests of the expression evaluator: a table of cases covering every rule with
// exact expected values (a tolerance only for trigonometry), the pre-pass rewrites, the stack
// limits, the variable table, the ask callback and the messages.
#include "evaluator.h"

#include <QPointer>
#include <QTest>
#include <cmath>
#include <limits>

using namespace qv;
using namespace Qt::StringLiterals;

namespace {

const double pi = 3.14159265358979323846;

// Fills slots 2, 3, ... from "name=value;name=value".
void fillParams(Evaluator &f, const QString &params)
{
    int slot = 2;
    for (const QString &item : params.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        f.setParam(slot++, item.left(eq), item.mid(eq + 1).toDouble());
    }
}

QString repeat(const char *s, int n)
{
    return QString::fromLatin1(s).repeated(n);
}

} // namespace

class EvaluatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void evaluate_data();
    void evaluate();
    void reasons_data();
    void reasons();
    void creation();
    void operatorTable();
    void stacks();
    void stackLimits();
    void nothingLeftBehind();
    void firstMatchAndIndex();
    void slotOneAndShapeUse();
    void askCallback();
    void messagesOff();
    void messagesOn();
    void repeatedEvaluation();
};

void EvaluatorTest::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("params");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("undeclared");
    QTest::addColumn<bool>("fuzzy"); // trigonometry only

    auto row = [](const char *name, const QString &e, double v, bool failed = false,
                  bool undeclared = false, const QString &params = {}) {
        QTest::newRow(name) << e << params << v << failed << undeclared << false;
    };
    auto trig = [](const char *name, const QString &e, double v) {
        QTest::newRow(name) << e << QString() << v << false << false << true;
    };
    auto fail = [&](const char *name, const QString &e) { row(name, e, 0, true); };

    // --- the plain reading: what a surveyor reads is what the sheet computes
    row("annotation 6.84", u"3.6*2.4-1.8[门窗洞]"_s, 3.6 * 2.4 - 1.8);
    row("notes and line breaks", u"(3.6+2.4)*2*3.0 [外墙周长]\n+1.2*0.9*4 [门窗洞口]\n-0.5*0.5*8"_s,
        (3.6 + 2.4) * 2 * 3.0 + 1.2 * 0.9 * 4 - 0.5 * 0.5 * 8);
    row("minus after a note", u"6 [a]+1 [b]-2"_s, 5);
    row("minus after a blank", u"5 -2"_s, 3);
    row("minus after a note and *", u"2*[x]-3"_s, -6);
    row("blank before minus", u"3.6*2.4 [墙] -1.8*0.9 [门]"_s, 3.6 * 2.4 - 1.8 * 0.9);
    row("leading and paren minus", u"-2*(-3)"_s, 6);
    row("minus after *", u"2*-3"_s, -6);
    row("minus after -", u"2--3"_s, 5);
    row("power above *", u"2*3^2"_s, 18);
    row("bored pile", u"3.14*0.4^2*12"_s, 3.14 * (0.4 * 0.4) * 12);
    row("2+3^2", u"2+3^2"_s, 11);
    row("2^3*2", u"2^3*2"_s, 16);
    row("powers from the right", u"2^3^2"_s, 512);
    row("minus before a power", u"-2^2"_s, -4);
    row("0-1^3", u"0-1^3"_s, -1);
    row("negative exponent", u"2^-1"_s, 0.5);
    row("2^-3", u"2^-3"_s, 0.125);
    row("2^(0-2)", u"2^(0-2)"_s, 0.25);
    row("real exponent", u"2^0.5"_s, std::pow(2.0, 0.5));
    row("2^3.9", u"2^3.9"_s, std::pow(2.0, 3.9));
    row("(-2)^2", u"(-2)^2"_s, 4);
    row("(0-2)^3", u"(0-2)^3"_s, -8);
    row("0^0", u"0^0"_s, 1);
    row("1.5^3", u"1.5^3"_s, 1.5 * 1.5 * 1.5);
    row("(-1)^1e300 even", u"(-1)^1e300"_s, 1);
    row("0.5^5000 underflows to 0", u"0.5^5000"_s, 0);
    row("12/0.5 divides", u"12/0.5"_s, 24);
    row("1/05", u"1/05"_s, 0.2);
    row("note with /0", u"2[x/0]"_s, 2);
    row("(+2)", u"(+2)"_s, 2);
    row("2 -3", u"2 -3"_s, -1);
    row("2.-3", u"2.-3"_s, -1);
    row("(-3+2)", u"(-3+2)"_s, -1);
    row("(-(2))", u"(-(2))"_s, -2);
    row("-(2+3)", u"-(2+3)"_s, -5);
    row("two notes", u"5[x]*[y]2"_s, 10);
    row("nested note leaves ]", u"[a[b]]2"_s, 2);
    row("blanks around operators", u" 2 *\t3 + 1 "_s, 7);
    row("text before an operator", u"3米*4"_s, 12);
    row("full-width forms", u"（3+2）×4"_s, 20);
    row("full-width point and star", u"3．5＊2"_s, 7);
    row("division sign", u"10÷4"_s, 2.5);
    row("full-width digits", u"３+２"_s, 5);
    fail("12/(1-1)", u"12/(1-1)"_s);
    fail("10/ 0", u"10/ 0"_s);
    fail("2#5", u"2#5"_s);
    fail("only #", u"#"_s);
    fail("(*2)", u"(*2)"_s);
    fail("2 3", u"2 3"_s);
    fail("3米4", u"3米4"_s);
    fail("note between numbers", u"3[×]4"_s);
    fail("comma between numbers", u"3,5+1"_s);
    fail("1_000", u"1_000"_s);
    fail("2(3) no implied product", u"2(3)"_s);
    fail("only +", u"+"_s);
    fail("only --", u"--"_s);
    fail("trailing +", u"2+"_s);
    fail("trailing *,", u"2*,"_s);
    fail("sin+30", u"sin+30"_s);
    fail("function without parentheses", u"sin 30"_s);
    fail("empty parentheses", u"()"_s);
    row("name split by a blank", u"L 1"_s, 0, true, true);
    fail("(-8)^(1/3) has no real value", u"(-8)^(1/3)"_s);
    fail("0^-1", u"0^-1"_s);

    // --- functions, degrees, pi, exponents stay as they are
    trig("sin(30)", u"sin(30)"_s, 0.5);
    trig("arctan(1)", u"arctan(1)"_s, 45);
    fail("arcsin(2)", u"arcsin(2)"_s);
    row("jw(7.01)", u"jw(7.01)"_s, 8);
    row("round(2.5)", u"round(2.5)"_s, 2);
    row("trunc(-2.7)", u"trunc(-2.7)"_s, -2);
    row("ymj(1) full pi", u"ymj(1)"_s, pi);
    row("pi short", u"pi"_s, 3.1415926);
    row("1.5e3", u"1.5e3"_s, 1500);
    row("2*e-2", u"2*e-2"_s, 2 * 0.01);
    row("e3", u"e3"_s, 1000);
    row("1.5E3 undeclared", u"1.5E3"_s, 0, false, true);
    row("other case resolves", u"l1"_s, 4, false, false, u"L1=4"_s);
    row("name with e never resolves", u"area"_s, 0, false, true, u"area=3"_s);

    // --- empty and skipped text
    row("empty", QString(), 0);
    row("spaces", u"   "_s, 0);
    row("only annotation", u"[注释]"_s, 0);
    row("chinese only", u"门窗"_s, 0);

    // --- arithmetic
    row("14", u"2*(3+4)"_s, 14);
    row("15", u"(2+3)*(4-1)"_s, 15);
    row("left to right -", u"10-2-3"_s, 5);
    row("left to right */", u"2*3/4"_s, 1.5);
    row("100/3", u"100/3"_s, 100.0 / 3);
    row("7-3*2", u"7-3*2"_s, 1);
    row("2/ 05", u"2/ 05"_s, 0.4);
    row("0^3", u"0^3"_s, 0);

    // --- comparisons and logic
    row("2>1", u"2>1"_s, 1);
    row("1>2", u"1>2"_s, 0);
    row("2=2", u"2=2"_s, 1);
    row("1<2", u"1<2"_s, 1);
    row("1+1=2", u"1+1=2"_s, 1);
    row("2>-1", u"2>-1"_s, 1);
    row("1+(2>1)*3", u"1+(2>1)*3"_s, 4);
    row("and", u"(1>0)and(2>1)"_s, 1);
    row("and 0", u"(1)and(0)"_s, 0);
    row("or", u"(0)or(3)"_s, 1);
    row("or 0", u"(1>2)or(0)"_s, 0);
    row("or below and", u"(1)or(0)and(0)"_s, 1);
    row("1and0 is one name", u"1and0"_s, 0, false, true);
    row("not(0)", u"not(0)"_s, 1);
    row("not(5)", u"not(5)"_s, 0);

    // --- functions
    row("sqrt(16)", u"sqrt(16)"_s, 4);
    row("sqrt(2)", u"sqrt(2)"_s, std::sqrt(2.0));
    row("sqrt(0)", u"sqrt(0)"_s, 0);
    row("SQRT upper", u"SQRT(16)"_s, 4);
    row("sqrt4 is a name", u"sqrt4"_s, 0, false, true);
    fail("sqrt(0-1)", u"sqrt(0-1)"_s);
    fail("sqrt(-1)", u"sqrt(-1)"_s);
    row("sqr(3)", u"Sqr(3)"_s, 9);
    row("abs(-3)", u"abs(-3)"_s, 3);
    row("ln(1)", u"ln(1)"_s, 0);
    row("ln(2)", u"ln(2)"_s, std::log(2.0));
    fail("ln(0)", u"ln(0)"_s);
    fail("ln(0-1)", u"ln(0-1)"_s);
    row("round(3.5)", u"round(3.5)"_s, 4);
    row("round(0.5)", u"round(0.5)"_s, 0);
    row("round(-2.5)", u"round(-2.5)"_s, -2);
    row("round(-3.5)", u"round(-3.5)"_s, -4);
    row("trunc(2.7)", u"trunc(2.7)"_s, 2);
    row("jw(2)", u"jw(2)"_s, 2);
    row("jw(2.1)", u"jw(2.1)"_s, 3);
    row("jw(-2.5)", u"jw(-2.5)"_s, -1);
    row("yzc(1)", u"yzc(1)"_s, 2 * pi * 1);
    row("ymj(0.25)*4", u"ymj(0.25)*4"_s, pi * 0.25 * 0.25 * 4);
    row("PI*2", u"PI*2"_s, 3.1415926 * 2);
    row("function above power", u"sqr(3)^2"_s, 81);
    row("blank before (", u"sqrt (16)"_s, 4);
    trig("cos(60)", u"cos(60)"_s, 0.5);
    trig("tan(45)", u"tan(45)"_s, 1);
    trig("2*sin(30)", u"2*sin(30)"_s, 1);
    trig("SIN upper", u"SIN(30)"_s, 0.5);
    trig("arcsin(1)", u"arcsin(1)"_s, 90);
    trig("arccos(0.5)", u"arccos(0.5)"_s, 60);
    trig("arctan(-1)", u"arctan(-1)"_s, -45);
    trig("sin(30)^2", u"sin(30)^2"_s, 0.25);
    trig("2*(-sin(30))", u"2*(-sin(30))"_s, -1);
    fail("arccos(-1.5)", u"arccos(-1.5)"_s);

    // --- brackets and notes
    fail("2,,3", u"2,,3"_s);
    fail("unbalanced (", u"(2"_s);
    fail("unbalanced )", u"2)"_s);
    fail("unbalanced [", u"[a"_s);
    fail("] before [", u"]a["_s);
    fail("] before [ after removal", u"[a]]b["_s);

    // --- numbers
    row("1.5e-2", u"1.5e-2"_s, 1.5 / 100);
    row("1e05", u"1e05"_s, 1 * 100000.0);
    row("1.5e+3", u"1.5e+3"_s, 1500);
    row("2e", u"2e"_s, 2);
    row("e-3*2", u"e-3*2"_s, 0.001 * 2);
    row("2*e-400 underflows", u"2*e-400"_s, 0);
    row("1e-400", u"1e-400"_s, 0);
    row("e alone is a name", u"3*e"_s, 0, false, true);
    row("2ee3 is a name", u"2ee3"_s, 0, false, true);
    fail("2e- ends with an operator", u"2e-"_s);
    fail("1.2.3", u"1.2.3"_s);
    fail("point", u"."_s);
    fail("1..2", u"1..2"_s);
    row("1.", u"1."_s, 1);
    row(".5", u".5"_s, 0.5);
    row("0.1+.2", u"0.1+.2"_s, 0.1 + 0.2);
    row("many digits", u"123456789012345678901234567890"_s, 123456789012345678901234567890.0);
    fail("1e400 overflow", u"1e400"_s);
    fail("literal overflow", u"1"_s + repeat("0", 400));
    row("literal underflow", u"0."_s + repeat("0", 400) + u"1"_s, 0);
    fail("10^400", u"10^400"_s);
    fail("2^10000", u"2^10000"_s);
    fail("1e308+1e308", u"1e308+1e308"_s);
    fail("1e308*10", u"1e308*10"_s);

    // --- variables
    row("L1*2+0.5", u"L1*2+0.5"_s, 3 * 2 + 0.5, false, false, u"L1=3"_s);
    row("two names", u"QT1+L2*2"_s, 1.25 + 2 * 2, false, false, u"L2=2;QT1=1.25"_s);
    row("undeclared has no value", u"L9*2+1"_s, 0, false, true);
    row("undeclared divisor", u"1/L9"_s, 0, false, true);
    row("braces in names", u"{a}*2"_s, 10, false, false, u"{a}=5"_s);
    row("upper E name", u"E1"_s, 7, false, false, u"e1=7"_s);
    row("AREA upper", u"AREA"_s, 3, false, false, u"area=3"_s);
    row("beam never resolves", u"beam"_s, 0, false, true, u"beam=2"_s);
    row("eof cannot be typed", u"eof"_s, 0, false, true);
    row("name with digits first", u"2L"_s, 6, false, false, u"2L=6"_s);
    row("full-width name", u"Ｌ１*2"_s, 8, false, false, u"L1=4"_s);
    row("undeclared and failed", u"x+sqrt(0-1)"_s, 0, true, true);
    // slot 1 holds no hidden name: 「EOF」 is undefined unless a caller names it
    row("EOF undefined", u"EOF"_s, 0, false, true);
    row("EOF*2 undefined", u"EOF*2"_s, 0, false, true);
    row("EOF defined", u"EOF*2"_s, 10, false, false, u"EOF=5"_s);

    // --- percent: hundredths of the number or bracket just before it
    row("3.6*2.4*10%", u"3.6*2.4*10%"_s, 3.6 * 2.4 * 0.1);
    row("(1+5)%", u"(1+5)%"_s, 0.06);
    row("50%*2", u"50%*2"_s, 1);
    row("-5%", u"-5%"_s, -0.05);
    row("2^10%", u"2^10%"_s, std::pow(2.0, 0.1));
    row("full-width percent", u"20％"_s, 0.2);
    row("1.5e2%", u"1.5e2%"_s, 1.5);
    row("sqrt(4)%", u"sqrt(4)%"_s, 0.02);
    fail("% alone", u"%"_s);
    fail("% after an operator", u"2*%"_s);
    fail("% after a blank", u"10 %"_s);
    fail("% after a note", u"10[m]%"_s);
    fail("%%", u"10%%"_s);
    fail("% before a number", u"%5"_s);
    row("% after a name", u"L1%"_s, 0, true, false, u"L1=3"_s);
    fail("10%2", u"10%2"_s);
}

void EvaluatorTest::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QString, params);
    QFETCH(double, expected);
    QFETCH(bool, failed);
    QFETCH(bool, undeclared);
    QFETCH(bool, fuzzy);

    Evaluator f;
    f.setShowsMessages(false);
    fillParams(f, params);
    f.setExpression(expression);
    const double v = f.calculate();
    QCOMPARE(f.failed(), failed);
    QCOMPARE(f.undeclared(), undeclared);
    if (fuzzy)
        QVERIFY2(std::fabs(v - expected) < 1e-12, qPrintable(QString::number(v, 'g', 17)));
    else
        QCOMPARE(v, expected);
    QCOMPARE(f.result(), v);
}

void EvaluatorTest::reasons_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("position");
    auto row = [](const QString &e, const QString &r, int p) {
        QTest::newRow(qPrintable(e)) << e << r << p;
    };
    row(u"12/(1-1)"_s, u"第3个字符处除数为零"_s, 3);
    row(u"2 3"_s, u"第3个字符处缺少运算符（两个数之间的空白、文字或注释不是运算符）"_s, 3);
    row(u"2(3)"_s, u"第2个字符处缺少运算符"_s, 2);
    row(u"3，5+1"_s, u"第2个字符处的逗号不是运算符，两个数之间缺少运算符"_s, 2);
    row(u"(*2)"_s, u"第2个字符处的“*”前面缺少数值"_s, 2);
    row(u"12/"_s, u"第3个字符处的运算符“/”后面缺少数值"_s, 3);
    row(u"2#5"_s, u"第2个字符处的“#”不能用在表达式中"_s, 2);
    row(u"(2"_s, u"第1个字符处的左括号没有对应的右括号"_s, 1);
    row(u"2)"_s, u"第2个字符处的右括号没有对应的左括号"_s, 2);
    row(u"2[x"_s, u"第2个字符处的注释方括号没有配对"_s, 2);
    row(u"1.2.3*2"_s, u"第1个字符处的数“1.2.3”写法不对"_s, 1);
    row(u"2*sin 30"_s, u"第3个字符处的函数后面缺少括号，函数要写成“名称(数值)”"_s, 3);
    row(u"1+sqrt(0-4)"_s, u"第3个字符处：sqrt的自变量不能是负数"_s, 3);
    row(u"1e308*10"_s, u"第6个字符处的计算结果超出数值范围"_s, 6);
    row(u"2*B+1"_s, u"第3个字符处的名称“B”没有定义"_s, 3);
    row(u"beam*2"_s, u"第1个字符处的名称“beam”无法引用（引用名称中不能有小写字母e）"_s, 1);
    row(u"1+1"_s, QString(), 0);
    row(u"2*%"_s, u"第3个字符处的百分号“%”只能紧跟在数或右括号后面"_s, 3);
    row(u"EOF*2"_s, u"第1个字符处的名称“EOF”没有定义"_s, 1);
}

void EvaluatorTest::reasons()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    QFETCH(int, position);
    Evaluator f;
    f.setShowsMessages(false);
    f.setExpression(expression);
    f.calculate();
    QCOMPARE(f.failureReason(), reason);
    QCOMPARE(f.failurePosition(), position);
    QCOMPARE(f.expression(), expression); // the text is not rewritten
}

void EvaluatorTest::creation()
{
    QObject owner;
    QPointer<Evaluator> f = new Evaluator(&owner);
    QVERIFY(f->showsMessages());
    QVERIFY(!f->failed());
    QVERIFY(!f->undeclared());
    for (int i = 1; i <= 300; ++i) {
        QVERIFY(std::as_const(*f).param(i).name.isEmpty());
        QCOMPARE(std::as_const(*f).param(i).value, 0.0);
    }
    QCOMPARE(f->expression(), QString());
    QCOMPARE(f->result(), 0.0);
    QVERIFY(!f->onUnknownName);
}

void EvaluatorTest::operatorTable()
{
    // "^" above "*" and "/", above the signs, above "+" and "-", then comparisons, and, or
    QCOMPARE(Evaluator::priority(OperatorCode::LParen), 40);
    QCOMPARE(Evaluator::priority(OperatorCode::Pow), 30);
    QCOMPARE(Evaluator::priority(OperatorCode::Neg), 25);
    QCOMPARE(Evaluator::priority(OperatorCode::Mul), 20);
    QCOMPARE(Evaluator::priority(OperatorCode::Div), 20);
    QCOMPARE(Evaluator::priority(OperatorCode::Add), 10);
    QCOMPARE(Evaluator::priority(OperatorCode::Sub), 10);
    QCOMPARE(Evaluator::priority(OperatorCode::Eq), 5);
    QCOMPARE(Evaluator::priority(OperatorCode::And), 3);
    QCOMPARE(Evaluator::priority(OperatorCode::Or), 2);
    QCOMPARE(Evaluator::priority(OperatorCode::Hash), -1);
    for (int i = 0; i < Evaluator::operatorTableSize; ++i) {
        const OperatorPriority &e = Evaluator::operatorTable[i];
        if (QString::fromLatin1(e.symbol) == u"^"_s)
            QCOMPARE(e.order, 30);
    }
    QCOMPARE(Evaluator::operatorText(OperatorCode::Arccos), u"arccos"_s);
}

void EvaluatorTest::stacks()
{
    OperandStack n;
    n.reset();
    QCOMPARE(n.pop(), 0.0); // empty pop reads cell 0
    QCOMPARE(n.count(), 0);
    QVERIFY(n.push(5));
    QVERIFY(n.push(7));
    QCOMPARE(n.pop(), 7.0);
    QCOMPARE(n.pop(), 5.0);
    QCOMPARE(n.pop(), 0.0);
    QCOMPARE(n.pop(), 0.0);
    QVERIFY(n.push(3)); // count never went below 0: cell 0 untouched
    QCOMPARE(n.count(), 1);
    QCOMPARE(n.pop(), 3.0);
    for (int i = 0; i < 200; ++i)
        QVERIFY(n.push(i));
    QVERIFY(!n.push(1)); // 200 pending entries at most
    QCOMPARE(n.count(), 200);

    OperatorStack s;
    s.reset();
    QCOMPARE(s.pop(), OperatorCode::None);
    QVERIFY(s.push(OperatorCode::Hash));
    QCOMPARE(s.top(), OperatorCode::Hash);
    for (int i = 1; i < 200; ++i)
        QVERIFY(s.push(OperatorCode::LParen));
    QVERIFY(!s.push(OperatorCode::LParen));
}

void EvaluatorTest::stackLimits()
{
    Evaluator f;
    f.setShowsMessages(false);
    // 199 "(" and the bottom marker: 200 pending operators
    f.setExpression(repeat("(", 199) + u"1"_s + repeat(")", 199));
    QCOMPARE(f.calculate(), 1.0);
    QVERIFY(!f.failed());
    f.setExpression(repeat("(", 200) + u"1"_s + repeat(")", 200));
    QCOMPARE(f.calculate(), 0.0);
    QVERIFY(f.failed());
    QCOMPARE(f.failureReason(), u"第200个字符处的括号或运算符嵌套太深"_s);
    // a chain of powers waits for its right end
    f.setExpression(repeat("1^", 150) + u"1"_s);
    QCOMPARE(f.calculate(), 1.0);
    f.setExpression(repeat("1^", 250) + u"1"_s);
    QCOMPARE(f.calculate(), 0.0);
    QVERIFY(f.failed());
    // long flat expressions reduce as they go and never come near the limit
    f.setExpression(repeat("1+", 5000) + u"1"_s);
    QCOMPARE(f.calculate(), 5001.0);
    QVERIFY(!f.failed());
}

void EvaluatorTest::nothingLeftBehind()
{
    Evaluator f;
    f.setShowsMessages(false);
    const QStringList failing = {u"1"_s + repeat("(1)", 200), u"1e308*10"_s,
                                 u"sqrt(0-4)"_s, u"arcsin(3)"_s, u"1.2.3"_s,
                                 repeat("(", 250) + repeat(")", 250), u"2**3"_s};
    const QStringList probes = {u"(*2)"_s, u"(+2)"_s, u"2(3)"_s, u"-2*(-3)"_s, u"+"_s,
                                u"x"_s, u"2^-1"_s};
    for (const QString &bad : failing) {
        for (const QString &probe : probes) {
            Evaluator fresh;
            fresh.setShowsMessages(false);
            fresh.setExpression(probe);
            const double expected = fresh.calculate();
            f.setExpression(bad);
            QCOMPARE(f.calculate(), 0.0);
            QVERIFY2(f.failed(), qPrintable(bad));
            f.setExpression(probe);
            QCOMPARE(f.calculate(), expected);
            QCOMPARE(f.failed(), fresh.failed());
            QCOMPARE(f.undeclared(), fresh.undeclared());
        }
    }
    // flags are cleared by the next evaluation
    f.setExpression(u"x"_s);
    f.calculate();
    QVERIFY(f.undeclared());
    f.setExpression(u"1"_s);
    QCOMPARE(f.calculate(), 1.0);
    QVERIFY(!f.undeclared());
    QVERIFY(!f.failed());
}

void EvaluatorTest::firstMatchAndIndex()
{
    Evaluator f;
    f.setShowsMessages(false);
    f.setParam(5, u"L1"_s, 1);
    f.setParam(7, u"l1"_s, 2);
    f.setExpression(u"L1"_s);
    QCOMPARE(f.calculate(), 1.0); // first slot wins
    f.setExpression(u"l1*10"_s);
    QCOMPARE(f.calculate(), 10.0);

    f.param(5).name = u"X"_s; // renaming through param(i) is seen
    f.setExpression(u"L1"_s);
    QCOMPARE(f.calculate(), 2.0);
    f.setExpression(u"x"_s);
    QCOMPARE(f.calculate(), 1.0);

    f.setParamValue(7, 9); // values are always read from the slots
    f.setExpression(u"L1"_s);
    QCOMPARE(f.calculate(), 9.0);
    f.param(7).value = 11;
    QCOMPARE(f.calculate(), 11.0);

    f.setParam(3, u"L1"_s, 3); // an earlier slot takes the name
    QCOMPARE(f.calculate(), 3.0);

    f.clearParams(); // slots 2..300
    QCOMPARE(f.calculate(), 0.0);
    QVERIFY(f.undeclared());
    QVERIFY(f.param(1).name.isEmpty());

    // every slot in use, the name in the last one
    for (int i = 2; i <= 300; ++i)
        f.setParam(i, u"R"_s + QString::number(i), i);
    f.setExpression(u"R300+r2+R150"_s);
    QCOMPARE(f.calculate(), 452.0);
    QVERIFY(!f.undeclared());
    // an empty slot matches nothing; names with characters outside the token class never match
    f.setParam(10, QString(), 5);
    f.setParam(11, u"a b"_s, 5);
    f.setExpression(u"R10+ab"_s);
    QCOMPARE(f.calculate(), 0.0);
    QVERIFY(f.undeclared());
}

void EvaluatorTest::slotOneAndShapeUse()
{
    // the shape dialogs use slots 1..n for their parameters
    Evaluator f;
    f.setShowsMessages(false);
    f.setParam(1, u"A"_s, 2);
    f.setParam(2, u"B"_s, 3);
    f.setExpression(u"A*B+sqr(A)"_s);
    QCOMPARE(f.calculate(), 10.0);
}

void EvaluatorTest::askCallback()
{
    Evaluator f;
    f.setShowsMessages(false);
    QStringList asked;
    f.onUnknownName = [&](const QString &name, bool &found, double &value) {
        asked << name;
        if (name == u"Known"_s) {
            found = true;
            value = 4;
        }
    };
    f.setParam(2, u"Slot"_s, 1);
    f.setExpression(u"Known*2+Slot+Xyz"_s);
    QCOMPARE(f.calculate(), 0.0);
    QVERIFY(f.undeclared()); // "Xyz" was not answered: no value
    f.setExpression(u"Known*2+Slot"_s);
    QCOMPARE(f.calculate(), 9.0);
    QVERIFY(!f.undeclared());
    asked.removeLast();
    QCOMPARE(asked, (QStringList{u"Known"_s, u"Xyz"_s})); // not asked for slot names

    // a nested evaluation from the callback is refused
    f.onUnknownName = [&](const QString &, bool &found, double &value) {
        found = true;
        value = f.calculate();
    };
    f.setExpression(u"y+1"_s);
    const double v = f.calculate();
    QCOMPARE(v, 1.0);
    QVERIFY(!f.failed());
    QVERIFY(!f.undeclared());
}

void EvaluatorTest::messagesOff()
{
    Evaluator f;
    f.setShowsMessages(false);
    QStringList shown;
    f.onMessage = [&](const QString &t) { shown << t; };
    for (const char *e : {"2**3", "x", "arcsin(2)", "arccos(2)", "sqrt(0-1)"}) {
        f.setExpression(QString::fromLatin1(e));
        f.calculate();
    }
    QVERIFY(shown.isEmpty());
}

void EvaluatorTest::messagesOn()
{
    Evaluator f;
    QStringList shown;
    f.onMessage = [&](const QString &t) { shown << t; };
    f.setExpression(u"2**3"_s);
    f.calculate();
    QCOMPARE(shown, QStringList{u"公式不正确.请检查参数值或公式"_s});
    shown.clear();
    f.setExpression(u"Lx*2+1"_s);
    QCOMPARE(f.calculate(), 0.0);
    QCOMPARE(shown, QStringList{u"Lx  变量没有声明.计算机将它视为零"_s});
    shown.clear();
    f.setExpression(u"arcsin(2)"_s);
    f.calculate();
    QCOMPARE(shown, (QStringList{u"函数自变量越界\rarcsin的自变量应在-1和1之间\r请检查公式是否正确"_s,
                                 u"公式不正确.请检查参数值或公式"_s}));
    shown.clear();
    f.setExpression(u"arccos(0-2)"_s);
    f.calculate();
    QCOMPARE(shown, (QStringList{u"函数自变量越界\rarccos的自变量应在-1和1之间\r请检查公式是否正确"_s,
                                 u"公式不正确.请检查参数值或公式"_s}));
    shown.clear();
    f.setExpression(u"1+1"_s);
    f.calculate();
    QVERIFY(shown.isEmpty());
}

void EvaluatorTest::repeatedEvaluation()
{
    // reading calculate again evaluates the same text again: same value, same flags
    Evaluator f;
    f.setShowsMessages(false);
    for (const char *e : {"-2*(-3)", "1.5e3", "(-3+2)*4[x]", "2#5", "2 3", "ymj(0.25)*4",
                          "2/e-3", "[a[b]c]2"}) {
        f.setExpression(QString::fromUtf8(e));
        const double first = f.calculate();
        const bool failed = f.failed();
        const bool undeclared = f.undeclared();
        QCOMPARE(f.calculate(), first);
        QCOMPARE(f.failed(), failed);
        QCOMPARE(f.undeclared(), undeclared);
        QCOMPARE(f.expression(), QString::fromUtf8(e));
    }
}

QTEST_GUILESS_MAIN(EvaluatorTest)
#include "tst_evaluator.moc"
