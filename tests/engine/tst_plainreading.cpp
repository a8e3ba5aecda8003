// Property test of the evaluator against muParser: take-off expressions written the way
// surveyors write them (numbers, + - * / ^, parentheses, functions, notes with and without
// blanks, blanks around operators, line breaks before + and -) are generated from a fixed
// seed together with the same expression as plain arithmetic (no notes, no blanks, degree
// versions of the trigonometric functions). The evaluator must give muParser's value, or
// fail where muParser finds no value (division by zero and powers without a finite value are
// checked functions there, so that an infinity cannot vanish in a later step); texts with a deliberate fault (two numbers with only a
// blank, a note or a comma between them, an operator without operand) must fail.
#include "evaluator.h"

#include <QTest>
#include <muParser.h>

#include <cmath>
#include <random>

using namespace qv;
using namespace Qt::StringLiterals;

namespace {

constexpr double kPi = 3.14159265358979323846;

double sind(double x) { return std::sin(x * kPi / 180); }
double cosd(double x) { return std::cos(x * kPi / 180); }
double tand(double x) { return std::tan(x * kPi / 180); }
double asind(double x) { return std::asin(x) * 180 / kPi; }
double acosd(double x) { return std::acos(x) * 180 / kPi; }
double atand(double x) { return std::atan(x) * 180 / kPi; }
double ceilAway(double x)
{
    const double t = std::trunc(x);
    return t != x ? t + 1 : t;
}
double circleArea(double r) { return kPi * r * r; }
double circumference(double r) { return 2 * kPi * r; }
double square(double x) { return x * x; }
double truncateTowardZero(double x) { return std::trunc(x); }
double lnChecked(double x) { return x > 0 ? std::log(x) : std::nan(""); }
double sqrtChecked(double x) { return x >= 0 ? std::sqrt(x) : std::nan(""); }
double divide(double a, double b) { return b != 0 ? a / b : std::nan(""); }
double power(double a, double b)
{
    const double v = std::pow(a, b);
    return std::isfinite(v) ? v : std::nan("");
}

// One generated case: the text as typed and the same arithmetic for muParser.
struct Pair
{
    std::string typed;
    std::string plain;
};

class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    // A whole take-off expression; `fault` is set when a deliberate fault went in.
    Pair expression(bool &fault)
    {
        m_fault = false;
        m_faultAllowed = chance(12); // about one case in ten carries one fault
        Pair p = sum(0, true);
        fault = m_fault;
        return p;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string note()
    {
        static const char *const notes[] = {"[墙]", "[门窗洞口]", "[外墙周长]", "[L=3.6]",
                                            "[a/0]", "[2 3]", "【梁】"};
        return notes[pick(7)];
    }
    std::string blanks()
    {
        static const char *const b[] = {"", "", "", " ", "  ", "\t"};
        return b[pick(6)];
    }

    std::string number()
    {
        switch (pick(6)) {
        case 0: return std::to_string(pick(20));
        case 1: return "0." + std::to_string(1 + pick(99));
        case 2: return std::to_string(pick(30)) + "." + std::to_string(pick(100));
        case 3: return std::to_string(1 + pick(9)) + ".5";
        case 4: return "." + std::to_string(1 + pick(9));
        default: return std::to_string(1 + pick(12)) + "." + std::to_string(pick(10)) + "e"
                        + (chance(50) ? "-" : "") + std::to_string(pick(3));
        }
    }

    // + and - terms; line breaks before the operator at the top level
    Pair sum(int depth, bool top)
    {
        Pair p = product(depth);
        const int terms = pick(depth == 0 ? 4 : 3);
        for (int i = 0; i < terms; ++i) {
            const char op = chance(50) ? '+' : '-';
            std::string before = blanks();
            if (top && chance(25))
                before = chance(50) ? "\n" : "\r\n";
            if (chance(20))
                before = blanks() + note() + blanks() + before;
            const Pair q = product(depth);
            p.typed += before + op + blanks() + q.typed;
            p.plain += std::string(1, op) + q.plain;
        }
        return p;
    }

    Pair product(int depth)
    {
        Pair p = power(depth);
        const int factors = pick(3);
        for (int i = 0; i < factors; ++i) {
            const char op = chance(65) ? '*' : '/';
            const Pair q = power(depth);
            std::string between = blanks();
            if (chance(10))
                between += note() + blanks();
            p.typed += between + op + blanks() + q.typed;
            // a division by zero has no value, also where an infinity would vanish later
            p.plain = op == '*' ? p.plain + "*" + q.plain : "dv(" + p.plain + "," + q.plain + ")";
        }
        return p;
    }

    // an operand, maybe raised to a power, maybe with a sign (which takes the whole power)
    Pair power(int depth)
    {
        Pair p = operand(depth);
        if (chance(15)) {
            static const char *const exponents[] = {"2", "3", "0.5", "-1", "(1/3)", "2^2",
                                                     "1.5"};
            const std::string e = exponents[pick(7)];
            p.typed += blanks() + "^" + blanks() + e;
            p.plain = "pw(" + p.plain + "," + e + ")";
        }
        if (chance(10)) {
            p.typed = "-" + blanks() + p.typed;
            p.plain = "(-(" + p.plain + "))";
        }
        return p;
    }

    Pair operand(int depth)
    {
        Pair p;
        const int kind = depth >= 3 ? 0 : pick(10);
        if (kind <= 5) {
            const std::string n = number();
            p = {n, n};
        } else if (kind <= 7) {
            const Pair inner = sum(depth + 1, false);
            p = {"(" + blanks() + inner.typed + blanks() + ")", "(" + inner.plain + ")"};
        } else if (kind == 8) {
            static const char *const typed[] = {"sin", "cos", "tan", "sqrt", "sqr", "abs",
                                                "ln", "jw", "trunc", "ymj", "yzc", "arctan"};
            static const char *const plain[] = {"sind", "cosd", "tand", "sqrtc", "sqr",
                                                "abs", "lnc", "jw", "truncate", "ymj", "yzc",
                                                "atand"};
            const int f = pick(12);
            // trigonometry gets a plain angle: of a computed huge angle the last bits of
            // the argument decide the value, and any two evaluators differ there
            const bool trig = f <= 2;
            const std::string a = number(), b = number();
            const Pair inner = trig ? Pair{a + blanks() + "+" + blanks() + b, a + "+" + b}
                                    : sum(depth + 1, false);
            const bool upper = chance(20); // function names in any case
            p = {std::string(upper ? "SQRT" : typed[f]) + blanks() + "(" + inner.typed + ")",
                 std::string(upper ? "sqrtc" : plain[f]) + "(" + inner.plain + ")"};
        } else {
            static const char *const names[] = {"L1", "qt2", "A", "L1"};
            const std::string n = names[pick(4)];
            p = {n, n == "qt2" ? "QT2" : n};
        }
        if (chance(15)) // a note right after an operand, with or without a blank
            p.typed += blanks() + note();
        if (m_faultAllowed && !m_fault && chance(25)) {
            // deliberate fault: a second operand with only a separator before it
            static const char *const separators[] = {" ", "[x]", ",", "米", " [墙] "};
            p.typed += std::string(separators[pick(5)]) + number();
            m_fault = true;
        } else if (m_faultAllowed && !m_fault && chance(5)) {
            p.typed += "*/2";
            m_fault = true;
        }
        return p;
    }

    std::mt19937 m_rng;
    bool m_fault = false;
    bool m_faultAllowed = false;
};

} // namespace

class TestPlainReading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void agreesWithMuParser();
};

void TestPlainReading::agreesWithMuParser()
{
    double L1 = 3.6, QT2 = 0.24, A = 12.5;
    Evaluator f;
    f.setShowsMessages(false);
    f.setParam(2, u"L1"_s, L1);
    f.setParam(3, u"QT2"_s, QT2);
    f.setParam(4, u"A"_s, A);
    mu::Parser p;
    p.DefineVar("L1", &L1);
    p.DefineVar("QT2", &QT2);
    p.DefineVar("A", &A);
    p.DefineFun("sind", sind);
    p.DefineFun("cosd", cosd);
    p.DefineFun("tand", tand);
    p.DefineFun("asind", asind);
    p.DefineFun("acosd", acosd);
    p.DefineFun("atand", atand);
    p.DefineFun("jw", ceilAway);
    p.DefineFun("ymj", circleArea);
    p.DefineFun("yzc", circumference);
    p.DefineFun("sqr", square);
    p.DefineFun("truncate", truncateTowardZero);
    p.DefineFun("lnc", lnChecked);
    p.DefineFun("sqrtc", sqrtChecked);
    p.DefineFun("dv", divide);
    p.DefineFun("pw", power);

    Generator gen(20261214);
    constexpr int cases = 4000;
    int compared = 0, faults = 0, noValue = 0;
    QStringList wrong;
    for (int i = 0; i < cases && wrong.size() < 10; ++i) {
        bool fault = false;
        const Pair pair = gen.expression(fault);
        const QString typed = QString::fromStdString(pair.typed);
        f.setExpression(typed);
        const double got = f.calculate();
        const bool marked = f.failed() || f.undeclared();
        if (fault) {
            ++faults;
            if (!marked)
                wrong << u"not marked: "_s + typed + u" = "_s + QString::number(got, 'g', 17);
            continue;
        }
        double expected = 0;
        bool hasValue = true;
        try {
            p.SetExpr(pair.plain);
            expected = p.Eval();
            hasValue = std::isfinite(expected);
        } catch (const mu::Parser::exception_type &e) {
            QFAIL(qPrintable(u"muParser cannot read "_s + QString::fromStdString(pair.plain)
                             + u": "_s + QString::fromStdString(e.GetMsg())));
        }
        if (!hasValue) {
            ++noValue;
            if (!marked)
                wrong << u"no value, not marked: "_s + typed + u" = "_s
                             + QString::number(got, 'g', 17);
            continue;
        }
        ++compared;
        if (marked) {
            wrong << u"false alarm: "_s + typed + u" ("_s + f.failureReason() + u")"_s;
            continue;
        }
        if (std::fabs(got - expected) > 1e-9 * std::max(1.0, std::fabs(expected)))
            wrong << typed + u" = "_s + QString::number(got, 'g', 17) + u", muParser "_s
                         + QString::fromStdString(pair.plain) + u" = "_s
                         + QString::number(expected, 'g', 17);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    // the generator covers all three outcomes
    qInfo("compared %d, faults %d, without value %d", compared, faults, noValue);
    QVERIFY(compared > cases / 2);
    QVERIFY(faults > 50);
    QVERIFY(noValue > 10);
}

QTEST_GUILESS_MAIN(TestPlainReading)
#include "tst_plainreading.moc"
