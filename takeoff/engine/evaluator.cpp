#include "evaluator.h"

#include "texthelpers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qv {

namespace {

// pi inside the functions: the full constant, rounded to double.
constexpr double fullPi = 3.14159265358979323846;
// the literal "pi" of an expression
constexpr double shortPi = 3.1415926;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

const QString formulaError = QStringLiteral("公式不正确.请检查参数值或公式");
const QString undeclaredSuffix = QStringLiteral("  变量没有声明.计算机将它视为零");

// Character classes (of the character after plainCharacter()).
enum : std::uint8_t { ClsOther = 0, ClsLetter = 1, ClsNumber = 2, ClsDigit = 4, ClsOp = 8 };

constexpr int u8(char c) { return static_cast<unsigned char>(c); }

struct CharTable
{
    std::uint8_t cls[128] = {};
    OperatorCode op[128] = {};
    constexpr CharTable()
    {
        for (int c = 'A'; c <= 'Z'; ++c)
            cls[c] = ClsLetter;
        for (int c = 'a'; c <= 'z'; ++c)
            cls[c] = ClsLetter;
        cls[u8('{')] = cls[u8('}')] = ClsLetter;
        for (int c = '0'; c <= '9'; ++c)
            cls[c] = ClsNumber | ClsDigit;
        cls[u8('.')] = ClsNumber;
        const char ops[] = "#()*+-/<=>^";
        const OperatorCode codes[] = {OperatorCode::Hash, OperatorCode::LParen, OperatorCode::RParen,
                                   OperatorCode::Mul,  OperatorCode::Add,    OperatorCode::Sub,
                                   OperatorCode::Div,  OperatorCode::Lt,     OperatorCode::Eq,
                                   OperatorCode::Gt,   OperatorCode::Pow};
        for (int i = 0; ops[i]; ++i) {
            cls[int(ops[i])] = ClsOp;
            op[int(ops[i])] = codes[i];
        }
    }
};
constexpr CharTable chars;

// What a character means here: ASCII as it is; full-width forms, ×, ÷ and the minus sign as
// their ASCII counterparts; everything else unchanged (and so a separator).
inline char16_t plainCharacter(char16_t c)
{
    if (c < 128)
        return c;
    switch (c) {
    case 0x00D7: return u'*'; // ×
    case 0x00F7: return u'/'; // ÷
    case 0x2212: return u'-'; // − (minus sign)
    case 0xFF0A: return u'*'; // ＊
    case 0xFF0E: return u'.'; // ．
    default: break;
    }
    const char16_t h = halfWidthOf(c);
    return h ? h : c;
}

inline std::uint8_t cls(char16_t c) { return c < 128 ? chars.cls[c] : std::uint8_t(ClsOther); }

// Binary priorities by operator code; the sign operators stand between "*" and "^".
constexpr int priorities[] = {
    0,  // None
    -1, // #
    40, // (
    0,  // )
    20, 20, 10, 10, // * / + -
    5, 5, 5,        // = < >
    30,             // ^
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // the 16 functions
    3, 2,           // and or
    25, 25,         // sign operators
    0               // ~
};
static_assert(sizeof priorities / sizeof priorities[0] == int(OperatorCode::Tilde) + 1);

inline bool isBinary(OperatorCode op)
{
    switch (op) {
    case OperatorCode::Mul: case OperatorCode::Div: case OperatorCode::Add: case OperatorCode::Sub:
    case OperatorCode::Eq: case OperatorCode::Lt: case OperatorCode::Gt: case OperatorCode::Pow:
    case OperatorCode::And: case OperatorCode::Or:
        return true;
    default:
        return false;
    }
}

inline bool isFunction(OperatorCode op)
{
    return op >= OperatorCode::Sin && op <= OperatorCode::Not;
}

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The word operators other than "pi"; None when the (letter-containing) token is not one.
OperatorCode wordOperator(const char *s, std::size_t n)
{
    if (n < 2 || n > 6)
        return OperatorCode::None;
    char w[6];
    for (std::size_t i = 0; i < n; ++i)
        w[i] = lower(s[i]);
    auto is = [&](const char *word) {
        for (std::size_t i = 0; i < n; ++i)
            if (w[i] != word[i])
                return false;
        return true;
    };
    switch (n) {
    case 2:
        if (is("ln")) return OperatorCode::Ln;
        if (is("jw")) return OperatorCode::Jw;
        if (is("or")) return OperatorCode::Or;
        break;
    case 3:
        switch (w[0]) {
        case 's':
            if (is("sin")) return OperatorCode::Sin;
            if (is("sqr")) return OperatorCode::Sqr;
            break;
        case 'c': if (is("cos")) return OperatorCode::Cos; break;
        case 't': if (is("tan")) return OperatorCode::Tan; break;
        case 'a':
            if (is("abs")) return OperatorCode::Abs;
            if (is("and")) return OperatorCode::And;
            break;
        case 'y':
            if (is("ymj")) return OperatorCode::Ymj;
            if (is("yzc")) return OperatorCode::Yzc;
            break;
        case 'n': if (is("not")) return OperatorCode::Not; break;
        default: break;
        }
        break;
    case 4:
        if (is("sqrt")) return OperatorCode::Sqrt;
        break;
    case 5:
        if (is("round")) return OperatorCode::Round;
        if (is("trunc")) return OperatorCode::Trunc;
        break;
    case 6:
        if (is("arcsin")) return OperatorCode::Arcsin;
        if (is("arccos")) return OperatorCode::Arccos;
        if (is("arctan")) return OperatorCode::Arctan;
        break;
    default: break;
    }
    return OperatorCode::None;
}

// Reads a token of digits and points. false for a malformed number (no digit, two points)
// or one too large for a double; a number too small for a double reads as 0.
bool readNumber(const char *s, std::size_t n, double &value)
{
    int points = 0;
    bool digit = false;
    bool intNonZero = false; // a non-zero digit before the point
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] == '.')
            ++points;
        else {
            digit = true;
            if (!points && s[i] != '0')
                intNonZero = true;
        }
    }
    if (!digit || points > 1)
        return false;
    // fast path (exact: an integer below 2^53 divided by an exact power of ten, one
    // correctly rounded division)
    if (n <= 17) {
        static constexpr double pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                           1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
        std::uint64_t m = 0;
        int frac = 0;
        bool afterPoint = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (s[i] == '.') {
                afterPoint = true;
                continue;
            }
            m = m * 10 + std::uint64_t(s[i] - '0');
            frac += afterPoint;
        }
        if (m < (std::uint64_t(1) << 53)) {
            value = double(m) / pow10[frac];
            return true;
        }
    }
    const auto r = std::from_chars(s, s + n, value, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        if (intNonZero)
            return false; // overflow
        value = 0;        // underflow
        return true;
    }
    if (r.ec != std::errc() || r.ptr != s + n)
        return false;
    return std::isfinite(value);
}

// Round half to even: round() in expressions takes an exact half to the even neighbour.
double roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double d = x - f;
    if (d < 0.5)
        return f;
    if (d > 0.5)
        return f + 1;
    return std::fmod(f, 2) == 0 ? f : f + 1;
}

// l to the power r. Whole exponents up to 1024 are taken by repeated multiplication (the
// value a surveyor checks by hand: 0.4^2 is 0.4*0.4); the rest by pow(). A negative whole
// exponent is one division of 1 by the positive power.
double power(double l, double r)
{
    if (r == std::trunc(r) && std::fabs(r) <= 1024) {
        const int k = int(std::fabs(r));
        double x = 1;
        for (int i = 0; i < k; ++i) {
            x *= l;
            if (x == 0 || !std::isfinite(x))
                break;
        }
        if (r < 0)
            return x == 0 ? std::numeric_limits<double>::infinity() : 1 / x;
        return x;
    }
    return std::pow(l, r);
}

} // namespace

const OperatorPriority Evaluator::operatorTable[] = {
    {"(", 40}, {"^", 30}, {"*", 20}, {"/", 20}, {"+", 10}, {"-", 10},
    {"=", 5},  {"<", 5},  {">", 5},  {"and", 3}, {"or", 2}, {"#", -1},
};
const int Evaluator::operatorTableSize = int(sizeof operatorTable / sizeof operatorTable[0]);

int Evaluator::priority(OperatorCode op)
{
    return priorities[int(op)];
}

QString Evaluator::operatorText(OperatorCode op)
{
    static const char *const texts[] = {
        "",       "#",      "(",      ")",    "*",     "/",     "+",     "-",   "=",   "<",
        ">",      "^",      "sin",    "cos",  "tan",   "arcsin", "arccos", "arctan", "sqrt",
        "sqr",    "abs",    "ln",     "round", "trunc", "jw",   "ymj",   "yzc", "not", "and",
        "or",     "-",      "+",      "~"};
    static_assert(sizeof texts / sizeof texts[0] == int(OperatorCode::Tilde) + 1);
    return QString::fromLatin1(texts[int(op)]);
}

Evaluator::Evaluator(QObject *owner) : QObject(owner)
{
    m_token.reserve(64);
    m_operands.reset();
    m_operators.reset();
}

Evaluator::~Evaluator() = default;

QString Evaluator::expression() const
{
    return m_expression;
}

void Evaluator::setExpression(const QString &text)
{
    m_expression = text;
}

EvaluatorSlot &Evaluator::param(int index)
{
    Q_ASSERT_X(index >= 1 && index <= paramCount, "Evaluator::param", "index outside 1..300");
    m_indexStale = true;
    if (index < 1 || index > paramCount) {
        m_params[0] = EvaluatorSlot();
        return m_params[0];
    }
    return m_params[index];
}

const EvaluatorSlot &Evaluator::param(int index) const
{
    Q_ASSERT_X(index >= 1 && index <= paramCount, "Evaluator::param", "index outside 1..300");
    if (index < 1 || index > paramCount)
        return m_params[0];
    return m_params[index];
}

void Evaluator::setParam(int index, const QString &name, double value)
{
    EvaluatorSlot &p = param(index);
    p.name = name;
    p.value = value;
}

void Evaluator::setParamValue(int index, double value)
{
    Q_ASSERT_X(index >= 1 && index <= paramCount, "Evaluator::setParamValue",
               "index outside 1..300");
    if (index >= 1 && index <= paramCount)
        m_params[index].value = value;
}

void Evaluator::clearParams(int from, int to)
{
    if (from < 1)
        from = 1;
    if (to > paramCount)
        to = paramCount;
    for (int i = from; i <= to; ++i)
        m_params[i] = EvaluatorSlot();
    m_indexStale = true;
}

void Evaluator::message(const QString &text)
{
    if (m_showsMessages && onMessage)
        onMessage(text);
}

// ---------------------------------------------------------------------------------------
// Evaluation

double Evaluator::calculate()
{
    if (m_busy) // a callback evaluating with this instance: refused, nothing changes
        return 0;
    m_busy = true;
    m_failed = false;
    m_undeclared = false;
    m_failure = Failure::None;
    m_failurePos = 0;
    m_failureLength = 0;
    double value = 0;
    if (!evaluate(value)) {
        if (m_failure == Failure::ArcsinRange)
            message(QStringLiteral("函数自变量越界\rarcsin的自变量应在-1和1之间\r请检查公式是否正确"));
        else if (m_failure == Failure::ArccosRange)
            message(QStringLiteral("函数自变量越界\rarccos的自变量应在-1和1之间\r请检查公式是否正确"));
        message(formulaError);
        m_failed = true;
        value = 0;
    } else if (m_undeclared) {
        value = 0; // an unknown name leaves no value
    }
    m_result = value;
    m_busy = false;
    return value;
}

bool Evaluator::fail(Failure kind, int pos, int length)
{
    // The first problem met is the one reported (an unknown name before a later fault too).
    if (m_failure == Failure::None) {
        m_failure = kind;
        m_failurePos = pos;
        m_failureLength = length;
    }
    return false;
}

bool Evaluator::pushOperand(double v, int pos)
{
    return m_operands.push(v) || fail(Failure::TooDeep, pos);
}

bool Evaluator::pushOperator(OperatorCode op, int pos)
{
    if (!m_operators.push(op))
        return fail(Failure::TooDeep, pos);
    m_opPos[m_operators.count()] = pos;
    return true;
}

// Applies the binary or sign operator on top of the operator stack.
bool Evaluator::reduceTop()
{
    const int pos = m_opPos[m_operators.count()];
    const OperatorCode op = m_operators.pop();
    if (op == OperatorCode::Neg || op == OperatorCode::Pos) {
        const double x = m_operands.pop();
        return pushOperand(op == OperatorCode::Neg ? -x : x, pos);
    }
    const double r = m_operands.pop();
    const double l = m_operands.pop();
    double v = 0;
    switch (op) {
    case OperatorCode::Add: v = l + r; break;
    case OperatorCode::Sub: v = l - r; break;
    case OperatorCode::Mul: v = l * r; break;
    case OperatorCode::Div:
        if (r == 0)
            return fail(Failure::DivisionByZero, pos);
        v = l / r;
        break;
    case OperatorCode::Pow:
        v = power(l, r);
        if (std::isinf(v) && l == 0)
            return fail(Failure::DivisionByZero, pos);
        if (std::isnan(v) && !std::isnan(l) && !std::isnan(r))
            return fail(Failure::NoRealPower, pos);
        break;
    case OperatorCode::Gt: v = l > r ? 1 : 0; break;
    case OperatorCode::Lt: v = l < r ? 1 : 0; break;
    case OperatorCode::Eq: v = l == r ? 1 : 0; break;
    case OperatorCode::And: v = (l != 0 && r != 0) ? 1 : 0; break;
    case OperatorCode::Or: v = (l != 0 || r != 0) ? 1 : 0; break;
    default: return fail(Failure::MissingOperand, pos); // not reached
    }
    // NaN stands for an unknown name and passes through quietly; anything else that is not
    // finite is an overflow.
    if (!std::isfinite(v) && std::isfinite(l) && std::isfinite(r))
        return fail(Failure::Overflow, pos);
    return pushOperand(v, pos);
}

// Applies the pending operators that bind at least as tightly as an operator of the given
// priority (more tightly, for the right-associative "^").
bool Evaluator::reduceFor(int priority, bool rightAssoc)
{
    for (;;) {
        const OperatorCode top = m_operators.top();
        if (!isBinary(top) && top != OperatorCode::Neg && top != OperatorCode::Pos)
            return true;
        const int p = priorities[int(top)];
        if (p < priority || (p == priority && rightAssoc))
            return true;
        if (!reduceTop())
            return false;
    }
}

bool Evaluator::applyFunction(OperatorCode op, int pos)
{
    const double x = m_operands.pop();
    double v = 0;
    switch (op) {
    case OperatorCode::Sin: v = std::sin(x * fullPi / 180); break;
    case OperatorCode::Cos: v = std::cos(x * fullPi / 180); break;
    case OperatorCode::Tan: v = std::tan(x * fullPi / 180); break;
    case OperatorCode::Arcsin:
        if (x < -1 || x > 1)
            return fail(Failure::ArcsinRange, pos, 6);
        v = std::asin(x) * 180 / fullPi;
        break;
    case OperatorCode::Arccos:
        if (x < -1 || x > 1)
            return fail(Failure::ArccosRange, pos, 6);
        v = std::acos(x) * 180 / fullPi;
        break;
    case OperatorCode::Arctan: v = std::atan(x) * 180 / fullPi; break;
    case OperatorCode::Sqrt:
        if (x < 0)
            return fail(Failure::SqrtNegative, pos, 4);
        v = std::sqrt(x);
        break;
    case OperatorCode::Sqr: v = x * x; break;
    case OperatorCode::Abs: v = std::fabs(x); break;
    case OperatorCode::Ln:
        if (x <= 0)
            return fail(Failure::LnNonPositive, pos, 2);
        v = std::log(x);
        break;
    case OperatorCode::Round: v = roundHalfEven(x); break;
    case OperatorCode::Trunc: v = std::trunc(x); break;
    case OperatorCode::Jw: {
        const double t = std::trunc(x);
        v = t != x ? t + 1 : t;
        break;
    }
    case OperatorCode::Ymj: v = fullPi * x * x; break;
    case OperatorCode::Yzc: v = 2 * fullPi * x; break;
    default: v = x == 0 ? 1 : 0; break; // Not
    }
    if (!std::isfinite(v) && std::isfinite(x))
        return fail(Failure::Overflow, pos);
    return pushOperand(v, pos);
}

// Reads the run of letters, digits and points text[start, end) (already in m_token): a
// number, a number with an exponent (which may take a sign and digits up to tokenEnd),
// pi, a word operator (word != None) or a name.
bool Evaluator::readNameToken(int start, int end, int tokenEnd, double &v, bool &isValue,
                              OperatorCode &word, bool *number)
{
    *number = false;
    const char *s = m_token.data();
    const int n = int(m_token.size());
    word = OperatorCode::None;
    isValue = true;
    bool letter = false;
    int ePos = -1;
    int eCount = 0;
    for (int i = 0; i < n; ++i) {
        if (cls(char16_t(u8(s[i]))) & ClsLetter) {
            letter = true;
            if (s[i] == 'e') {
                ++eCount;
                ePos = i;
            }
        }
    }
    if (!letter) {
        *number = true;
        return readNumber(s, std::size_t(n), v) || fail(Failure::BadNumber, start, end - start);
    }

    // a number with an exponent: [number] "e" [sign] digits
    if (eCount == 1) {
        bool mantissaOk = true;
        for (int i = 0; i < ePos; ++i)
            mantissaOk &= (cls(char16_t(u8(s[i]))) & ClsNumber) != 0;
        bool digitsOnly = true;
        for (int i = ePos + 1; i < n; ++i)
            digitsOnly &= (cls(char16_t(u8(s[i]))) & ClsDigit) != 0;
        const bool signedExponent = tokenEnd > end; // sign and digits after "e"
        const bool hasDigits = ePos + 1 < n || signedExponent;
        if (mantissaOk && digitsOnly && (ePos > 0 || hasDigits)) {
            // the decimal value the text names, correctly rounded ("10.2e2" is 1020)
            double mantissa = 1;
            if (ePos > 0 && !readNumber(s, std::size_t(ePos), mantissa))
                return fail(Failure::BadNumber, start, tokenEnd - start);
            bool negative = false;
            std::string &t = m_token;
            if (ePos == 0)
                t.insert(t.begin(), '1');
            if (signedExponent) {
                const QChar *text = m_expression.constData();
                for (int i = end; i < tokenEnd; ++i)
                    t.push_back(char(plainCharacter(text[i].unicode())));
                negative = t[std::size_t(ePos == 0 ? 1 : ePos) + 1] == '-';
            }
            *number = true;
            if (t.back() == 'e') { // no exponent digits: the number itself
                v = mantissa;
                return true;
            }
            const char *first = t.data();
            const auto r = std::from_chars(first, first + t.size(), v, std::chars_format::general);
            if (r.ec == std::errc::result_out_of_range) {
                if (!negative)
                    return fail(Failure::Overflow, start, tokenEnd - start);
                v = 0; // too small for a double
                return true;
            }
            if (r.ec != std::errc() || r.ptr != first + t.size() || !std::isfinite(v))
                return fail(Failure::BadNumber, start, tokenEnd - start);
            return true;
        }
    }
    if (n == 2 && lower(s[0]) == 'p' && lower(s[1]) == 'i') {
        v = shortPi;
        return true;
    }
    word = wordOperator(s, std::size_t(n));
    if (word != OperatorCode::None) {
        isValue = false;
        return true;
    }
    if (eCount > 0) {
        // a name with a lower-case "e" is never looked up
        m_undeclared = true;
        fail(Failure::Undeclared, start, end - start);
        if (m_showsMessages && onMessage)
            onMessage(QString::fromLatin1(s, n) + undeclaredSuffix);
        v = notANumber;
        return true;
    }
    v = lookup(start, end - start);
    return true;
}

bool Evaluator::evaluate(double &value)
{
    const QChar *text = m_expression.constData();
    const int n = int(m_expression.size());

    // Notes: the counts of "[" and "]" must agree; a "]" outside a note is only allowed
    // after the last "[" (what is left of a nested note).
    int open = 0, close = 0, lastOpen = -1;
    for (int i = 0; i < n; ++i) {
        const char16_t c = plainCharacter(text[i].unicode());
        if (c == u'[') {
            ++open;
            lastOpen = i;
        } else if (c == u']') {
            ++close;
        }
    }
    if (open != close) {
        for (int i = 0, depth = 0; i < n; ++i) {
            const char16_t c = plainCharacter(text[i].unicode());
            if (c == u'[' && depth == 0)
                depth = 1;
            else if (c == u']') {
                if (depth == 0)
                    return fail(Failure::StrayNoteEnd, i);
                depth = 0;
            }
        }
        return fail(Failure::UnbalancedNotes, lastOpen >= 0 ? lastOpen : 0);
    }

    m_operands.reset();
    m_operators.reset();
    pushOperator(OperatorCode::Hash, 0);
    bool expectOperand = true;
    int functionAt = -1;   // a function name waits for its "("
    int separatedAt = -1;  // a separator since the last token
    int commaAt = -1;      // a comma since the last token
    int lastOperatorAt = -1;
    int lastOpenAt = -1;   // the last token was this "("
    bool percentAllowed = false; // the last token was a number or ")"

    auto missingOperator = [&](int at) {
        if (commaAt >= 0)
            return fail(Failure::CommaBetween, commaAt);
        return fail(separatedAt >= 0 ? Failure::SeparatedOperands : Failure::MissingOperator, at);
    };

    int i = 0;
    while (i < n) {
        const char16_t c = plainCharacter(text[i].unicode());
        if (c == u'[') {
            int j = i + 1;
            while (j < n && plainCharacter(text[j].unicode()) != u']')
                ++j;
            if (j == n)
                return fail(Failure::UnbalancedNotes, i);
            separatedAt = i;
            percentAllowed = false;
            i = j + 1;
            continue;
        }
        if (c == u']') {
            if (i < lastOpen)
                return fail(Failure::StrayNoteEnd, i);
            separatedAt = i;
            percentAllowed = false;
            ++i;
            continue;
        }
        const std::uint8_t k = cls(c);
        if (k & (ClsLetter | ClsNumber)) {
            bool numberToken = false;
            percentAllowed = false;
            const int start = i;
            m_token.clear();
            while (i < n) {
                const char16_t d = plainCharacter(text[i].unicode());
                if (!(cls(d) & (ClsLetter | ClsNumber)))
                    break;
                m_token.push_back(char(d));
                ++i;
            }
            const int end = i;
            // an exponent's sign and digits: "1.5e-2", "2*e-3"
            int tokenEnd = end;
            if (m_token.back() == 'e' && end + 1 < n) {
                const char16_t sign = plainCharacter(text[end].unicode());
                if ((sign == u'-' || sign == u'+')
                    && (cls(plainCharacter(text[end + 1].unicode())) & ClsDigit)) {
                    int j = end + 1;
                    while (j < n && (cls(plainCharacter(text[j].unicode())) & ClsDigit))
                        ++j;
                    // only when the digits end the run ("1e-2x" is 1e minus a name)
                    if (j == n || !(cls(plainCharacter(text[j].unicode())) & (ClsLetter | ClsNumber)))
                        tokenEnd = j;
                }
            }
            if (functionAt >= 0)
                return fail(Failure::FunctionWithoutParen, functionAt, 1);
            if (!expectOperand) {
                // only "and" and "or" may follow an operand
                const OperatorCode word = tokenEnd == end
                    ? wordOperator(m_token.data(), m_token.size()) : OperatorCode::None;
                if (word != OperatorCode::And && word != OperatorCode::Or)
                    return missingOperator(start);
                if (!reduceFor(priorities[int(word)], false) || !pushOperator(word, start))
                    return false;
                expectOperand = true;
                lastOperatorAt = start;
                i = end;
                separatedAt = commaAt = lastOpenAt = -1;
                continue;
            }
            double v = 0;
            bool isValue = true;
            OperatorCode word = OperatorCode::None;
            if (!readNameToken(start, end, tokenEnd, v, isValue, word, &numberToken))
                return false;
            i = tokenEnd;
            separatedAt = commaAt = lastOpenAt = -1;
            if (isValue) {
                if (!pushOperand(v, start))
                    return false;
                expectOperand = false;
                percentAllowed = numberToken;
            } else if (word == OperatorCode::And || word == OperatorCode::Or) {
                return fail(Failure::MissingOperand, start, end - start);
            } else {
                if (!pushOperator(word, start))
                    return false;
                functionAt = start;
            }
            continue;
        }
        if (c == u'%') {
            // hundredths of the number or bracket just before it: 「10%」 = 0.1
            if (!percentAllowed)
                return fail(Failure::StrayPercent, i);
            const double x = m_operands.pop();
            if (!pushOperand(x / 100, i))
                return false;
            percentAllowed = false;
            ++i;
            separatedAt = commaAt = lastOpenAt = -1;
            continue;
        }
        percentAllowed = false;
        if (!(k & ClsOp)) {
            // a separator: blanks, line breaks, text, commas
            if (c == u',')
                commaAt = i;
            separatedAt = i;
            ++i;
            continue;
        }
        if (functionAt >= 0 && c != u'(')
            return fail(Failure::FunctionWithoutParen, functionAt, 1);
        const OperatorCode op = chars.op[c];
        switch (op) {
        case OperatorCode::Hash:
            return fail(Failure::StrayCharacter, i);
        case OperatorCode::LParen:
            if (!expectOperand)
                return missingOperator(i);
            if (!pushOperator(OperatorCode::LParen, i))
                return false;
            functionAt = -1;
            lastOpenAt = i;
            ++i;
            separatedAt = commaAt = -1;
            continue;
        case OperatorCode::RParen: {
            if (expectOperand)
                return fail(lastOpenAt >= 0 ? Failure::EmptyParens : Failure::MissingOperand,
                            lastOpenAt >= 0 ? lastOpenAt : i);
            if (!reduceFor(priorities[int(OperatorCode::Or)], false))
                return false;
            if (m_operators.top() != OperatorCode::LParen)
                return fail(Failure::UnopenedParen, i);
            m_operators.pop();
            if (isFunction(m_operators.top())) {
                const int at = m_opPos[m_operators.count()];
                if (!applyFunction(m_operators.pop(), at))
                    return false;
            }
            ++i;
            separatedAt = commaAt = lastOpenAt = -1;
            percentAllowed = true;
            continue;
        }
        default:
            break;
        }
        if (expectOperand) {
            if (op != OperatorCode::Add && op != OperatorCode::Sub)
                return fail(Failure::MissingOperand, i);
            if (!pushOperator(op == OperatorCode::Sub ? OperatorCode::Neg : OperatorCode::Pos, i))
                return false;
        } else {
            if (!reduceFor(priorities[int(op)], op == OperatorCode::Pow))
                return false;
            if (!pushOperator(op, i))
                return false;
            expectOperand = true;
        }
        lastOperatorAt = i;
        ++i;
        separatedAt = commaAt = lastOpenAt = -1;
    }
    if (functionAt >= 0)
        return fail(Failure::FunctionWithoutParen, functionAt, 1);
    if (expectOperand) {
        if (m_operators.count() == 1 && m_operands.count() == 0) {
            value = 0; // nothing but notes and separators
            return true;
        }
        return fail(Failure::EndsWithOperator, lastOperatorAt >= 0 ? lastOperatorAt : 0);
    }
    if (!reduceFor(priorities[int(OperatorCode::Or)], false))
        return false;
    if (m_operators.top() == OperatorCode::LParen)
        return fail(Failure::UnclosedParen, m_opPos[m_operators.count()]);
    value = m_operands.pop();
    if (!std::isfinite(value) && !m_undeclared)
        return fail(Failure::Overflow, 0);
    return true;
}

QStringList Evaluator::namesIn(QStringView expression)
{
    QStringList names;
    std::string token;
    const qsizetype n = expression.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = plainCharacter(expression[i].unicode());
        if (c == u'[') {
            while (i < n && plainCharacter(expression[i].unicode()) != u']')
                ++i;
            ++i;
            continue;
        }
        if (!(cls(c) & (ClsLetter | ClsNumber))) {
            ++i;
            continue;
        }
        token.clear();
        bool letter = false;
        bool lowerE = false;
        for (; i < n; ++i) {
            const char16_t d = plainCharacter(expression[i].unicode());
            const std::uint8_t k = cls(d);
            if (!(k & (ClsLetter | ClsNumber)))
                break;
            letter |= (k & ClsLetter) != 0;
            lowerE |= d == u'e';
            token.push_back(char(d));
        }
        if (!letter || lowerE)
            continue;
        if (token.size() == 2 && lower(token[0]) == 'p' && lower(token[1]) == 'i')
            continue;
        if (wordOperator(token.data(), token.size()) != OperatorCode::None)
            continue;
        const QString name = QString::fromLatin1(token.data(), qsizetype(token.size()));
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString Evaluator::failureReason() const
{
    if (m_failure == Failure::None)
        return {};
    const QString at = QStringLiteral("第%1个字符处").arg(m_failurePos + 1);
    const QString quoted = m_expression.mid(m_failurePos, std::max(m_failureLength, 1));
    switch (m_failure) {
    case Failure::MissingOperator:
        return at + QStringLiteral("缺少运算符");
    case Failure::SeparatedOperands:
        return at + QStringLiteral("缺少运算符（两个数之间的空白、文字或注释不是运算符）");
    case Failure::CommaBetween:
        return at + QStringLiteral("的逗号不是运算符，两个数之间缺少运算符");
    case Failure::MissingOperand:
        return at + QStringLiteral("的“%1”前面缺少数值").arg(quoted);
    case Failure::EndsWithOperator:
        return at + QStringLiteral("的运算符“%1”后面缺少数值").arg(quoted);
    case Failure::StrayCharacter:
        return at + QStringLiteral("的“%1”不能用在表达式中").arg(quoted);
    case Failure::UnclosedParen:
        return at + QStringLiteral("的左括号没有对应的右括号");
    case Failure::UnopenedParen:
        return at + QStringLiteral("的右括号没有对应的左括号");
    case Failure::EmptyParens:
        return at + QStringLiteral("的括号里没有数值");
    case Failure::UnbalancedNotes:
        return at + QStringLiteral("的注释方括号没有配对");
    case Failure::StrayNoteEnd:
        return at + QStringLiteral("的“]”没有对应的“[”");
    case Failure::BadNumber:
        return at + QStringLiteral("的数“%1”写法不对").arg(quoted);
    case Failure::FunctionWithoutParen:
        return at + QStringLiteral("的函数后面缺少括号，函数要写成“名称(数值)”");
    case Failure::DivisionByZero:
        return at + QStringLiteral("除数为零");
    case Failure::NoRealPower:
        return at + QStringLiteral("的乘方没有实数结果");
    case Failure::SqrtNegative:
        return at + QStringLiteral("：sqrt的自变量不能是负数");
    case Failure::LnNonPositive:
        return at + QStringLiteral("：ln的自变量必须大于零");
    case Failure::ArcsinRange:
        return at + QStringLiteral("：arcsin的自变量应在-1和1之间");
    case Failure::ArccosRange:
        return at + QStringLiteral("：arccos的自变量应在-1和1之间");
    case Failure::Overflow:
        return at + QStringLiteral("的计算结果超出数值范围");
    case Failure::StrayPercent:
        return at + QStringLiteral("的百分号“%”只能紧跟在数或右括号后面");
    case Failure::TooDeep:
        return at + QStringLiteral("的括号或运算符嵌套太深");
    case Failure::Undeclared:
        if (quoted.contains(u'e'))
            return at + QStringLiteral("的名称“%1”无法引用（引用名称中不能有小写字母e）").arg(quoted);
        return at + QStringLiteral("的名称“%1”没有定义").arg(quoted);
    case Failure::None:
        break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Variable lookup

double Evaluator::lookup(int pos, int length)
{
    const int slot = findName(m_token.data(), int(m_token.size()));
    if (slot)
        return m_params[slot].value;
    const QString name = QString::fromLatin1(m_token.data(), qsizetype(m_token.size()));
    if (onUnknownName) {
        bool found = false;
        double v = 0;
        onUnknownName(name, found, v);
        if (found)
            return v;
    }
    m_undeclared = true;
    fail(Failure::Undeclared, pos, length);
    if (m_showsMessages && onMessage)
        onMessage(name + undeclaredSuffix);
    return notANumber;
}

namespace {

inline std::uint32_t hashStep(std::uint32_t h, char c)
{
    return (h ^ std::uint8_t(c)) * 16777619u;
}

// true when every character of the name can occur in a token (letters, digits, ".")
bool tokenLike(const QString &name)
{
    for (QChar q : name) {
        const char16_t c = q.unicode();
        if (!(cls(c) & (ClsLetter | ClsNumber)))
            return false;
    }
    return true;
}

bool sameName(const QString &name, const char *s, int n)
{
    if (name.size() != n)
        return false;
    const QChar *q = name.constData();
    for (int i = 0; i < n; ++i) {
        const char16_t c = q[i].unicode();
        if (c >= 128 || lower(char(c)) != lower(s[i]))
            return false;
    }
    return true;
}

} // namespace

void Evaluator::rebuildIndex()
{
    constexpr std::uint32_t mask = hashSize - 1;
    for (auto &h : m_hash)
        h = 0;
    for (int slot = 1; slot <= paramCount; ++slot) {
        const QString &name = m_params[slot].name;
        if (name.isEmpty() || !tokenLike(name))
            continue; // never matches a token
        std::uint32_t h = 2166136261u;
        for (QChar q : name)
            h = hashStep(h, lower(char(q.unicode())));
        std::uint32_t p = h & mask;
        bool present = false;
        while (m_hash[p]) {
            const QString &other = m_params[m_hash[p]].name;
            if (other.compare(name, Qt::CaseInsensitive) == 0) { // both ASCII
                present = true; // the first slot keeps the name
                break;
            }
            p = (p + 1) & mask;
        }
        if (!present)
            m_hash[p] = std::int16_t(slot);
    }
    m_indexStale = false;
}

int Evaluator::findName(const char *name, int length)
{
    if (m_indexStale)
        rebuildIndex();
    constexpr std::uint32_t mask = hashSize - 1;
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = hashStep(h, lower(name[i]));
    for (std::uint32_t p = h & mask; m_hash[p]; p = (p + 1) & mask) {
        if (sameName(m_params[m_hash[p]].name, name, length))
            return m_hash[p];
    }
    return 0;
}

} // namespace qv
