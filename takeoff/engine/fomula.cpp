#include "fomula.h"

#include <charconv>
#include <cmath>

namespace qv {

namespace {

// pi inside the functions: the full constant, rounded to double.
constexpr double fullPi = 3.14159265358979323846;
// the literal "pi" of an expression
constexpr double shortPi = 3.1415926;
// 10^n of the "e" rewrite is written out for n up to this; larger n give the same reading
// (10^330 overflows when read, 10^-330 reads as 0), so longer texts are not needed.
constexpr int maxExponentDigits = 330;

const QString formulaError = QStringLiteral("公式不正确.请检查参数值或公式");
const QString undeclaredSuffix = QStringLiteral("  变量没有声明.计算机将它视为零");

// Character classes of the evaluator (by UTF-16 code unit; everything outside ASCII is "other").
enum : std::uint8_t {
    ClsOther = 0, ClsLetter = 1, ClsNumber = 2, ClsOp = 4, ClsS = 8, ClsDigit = 16,
    ClsSpecial = 32 // ( ) [ ] e: looked at by the pre-pass
};

constexpr int u8(char c) { return static_cast<unsigned char>(c); }

struct CharTable
{
    std::uint8_t cls[128] = {};
    toperator op[128] = {};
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
        const toperator codes[] = {toperator::Hash, toperator::LParen, toperator::RParen,
                                   toperator::Mul,  toperator::Add,    toperator::Sub,
                                   toperator::Div,  toperator::Lt,     toperator::Eq,
                                   toperator::Gt,   toperator::Pow};
        for (int i = 0; ops[i]; ++i) {
            cls[int(ops[i])] |= ClsOp;
            op[int(ops[i])] = codes[i];
        }
        for (char c : {'(', ')', '[', ']', 'e'})
            cls[int(c)] |= ClsSpecial;
        // the set S of the pre-pass: + , - * /
        cls[u8('+')] |= ClsS;
        cls[u8(',')] |= ClsS;
        cls[u8('-')] |= ClsS;
        cls[u8('*')] |= ClsS;
        cls[u8('/')] |= ClsS;
    }
};
constexpr CharTable chars;

inline std::uint8_t cls(char16_t c) { return c < 128 ? chars.cls[c] : std::uint8_t(ClsOther); }
inline bool inS(char16_t c) { return cls(c) & ClsS; }
inline bool isOpChar(char16_t c) { return cls(c) & ClsOp; }

// priorities by operator code (the operator table; "^", None and Tilde are not in it)
constexpr int priorities[] = {
    0,  // None
    -1, // #
    40, // (
    0,  // )
    20, 20, 10, 10, // * / + -
    5, 5, 5,        // = < >
    0,              // ^ (no entry)
    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, // the 16 functions
    3, 2,           // and or
    0               // ~
};
static_assert(sizeof priorities / sizeof priorities[0] == int(toperator::Tilde) + 1);

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The word operators other than "pi"; None when the (letter-containing) token is not one.
toperator wordOperator(const char *s, std::size_t n)
{
    if (n < 2 || n > 6)
        return toperator::None;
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
        if (is("ln")) return toperator::Ln;
        if (is("jw")) return toperator::Jw;
        if (is("or")) return toperator::Or;
        break;
    case 3:
        switch (w[0]) {
        case 's':
            if (is("sin")) return toperator::Sin;
            if (is("sqr")) return toperator::Sqr;
            break;
        case 'c': if (is("cos")) return toperator::Cos; break;
        case 't': if (is("tan")) return toperator::Tan; break;
        case 'a':
            if (is("abs")) return toperator::Abs;
            if (is("and")) return toperator::And;
            break;
        case 'y':
            if (is("ymj")) return toperator::Ymj;
            if (is("yzc")) return toperator::Yzc;
            break;
        case 'n': if (is("not")) return toperator::Not; break;
        default: break;
        }
        break;
    case 4:
        if (is("sqrt")) return toperator::Sqrt;
        break;
    case 5:
        if (is("round")) return toperator::Round;
        if (is("trunc")) return toperator::Trunc;
        break;
    case 6:
        if (is("arcsin")) return toperator::Arcsin;
        if (is("arccos")) return toperator::Arccos;
        if (is("arctan")) return toperator::Arctan;
        break;
    default: break;
    }
    return toperator::None;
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

// l to the power k (k = r truncated toward zero) by k successive multiplications of 1 by l;
// 1 when k <= 0. The loop is exact for up to 2^16 steps and stops early once the product is
// 0, infinite or no longer changes in magnitude; beyond that the remaining steps are taken
// as one multiplication by pow(l, remaining steps) (which can differ from the step-by-step
// product in the last bits only).
double power(double l, double r)
{
    const double k = std::trunc(r);
    if (!(k >= 1))
        return 1;
    double x = 1;
    double steps = 0;
    constexpr double exactSteps = 65536;
    while (steps < k) {
        const double next = x * l;
        steps += 1;
        if (next == 0 || !std::isfinite(next))
            return next;
        if (std::fabs(next) == std::fabs(x)) {
            // fixed magnitude: the remaining steps only flip the sign when l < 0
            // (parity of k - steps, taken exactly also when k is beyond 2^53)
            x = next;
            const bool remainingOdd = (std::fmod(k, 2) != 0) != (std::fmod(steps, 2) != 0);
            if (l < 0 && remainingOdd)
                x = -x;
            return x;
        }
        x = next;
        if (steps >= exactSteps && steps < k)
            return x * std::pow(l, k - steps);
    }
    return x;
}

} // namespace

const toperaterorder tfomula::operatorTable[] = {
    {"(", 40},     {"sin", 30},   {"cos", 30},    {"tan", 30},    {"jw", 30},
    {"sqrt", 30},  {"sqr", 30},   {"ln", 30},     {"round", 30},  {"arctan", 30},
    {"arcsin", 30}, {"arccos", 30}, {"abs", 30},  {"not", 30},    {"trunc", 30},
    {"ymj", 30},   {"yzc", 30},   {"*", 20},      {"/", 20},      {"+", 10},
    {"-", 10},     {"=", 5},      {"<", 5},       {">", 5},       {"and", 3},
    {"or", 2},     {")", 0},      {"#", -1},
};
const int tfomula::operatorTableSize = int(sizeof operatorTable / sizeof operatorTable[0]);

int tfomula::priority(toperator op)
{
    return priorities[int(op)];
}

QString tfomula::operatorText(toperator op)
{
    static const char *const texts[] = {
        "",       "#",      "(",      ")",    "*",     "/",     "+",     "-",   "=",   "<",
        ">",      "^",      "sin",    "cos",  "tan",   "arcsin", "arccos", "arctan", "sqrt",
        "sqr",    "abs",    "ln",     "round", "trunc", "jw",   "ymj",   "yzc", "not", "and",
        "or",     "~"};
    static_assert(sizeof texts / sizeof texts[0] == int(toperator::Tilde) + 1);
    return QString::fromLatin1(texts[int(op)]);
}

tfomula::tfomula(QObject *owner) : QObject(owner)
{
    m_params[1].paramname = QStringLiteral("eof");
    m_params[1].value = 0;
    m_work.reserve(256);
    m_tmp.reserve(256);
    m_token.reserve(64);
    m_numstack.reset();
    m_strstack.reset();
}

tfomula::~tfomula() = default;

QString tfomula::expression() const
{
    if (m_workIsExpression)
        return QString::fromUtf16(m_work.data(), qsizetype(m_work.size()));
    return m_expression;
}

void tfomula::setExpression(const QString &text)
{
    m_expression = text;
    m_workIsExpression = false;
}

tfomulaparam &tfomula::param(int index)
{
    Q_ASSERT_X(index >= 1 && index <= paramCount, "tfomula::param", "index outside 1..300");
    m_indexStale = true;
    if (index < 1 || index > paramCount) {
        m_params[0] = tfomulaparam();
        return m_params[0];
    }
    return m_params[index];
}

const tfomulaparam &tfomula::param(int index) const
{
    Q_ASSERT_X(index >= 1 && index <= paramCount, "tfomula::param", "index outside 1..300");
    if (index < 1 || index > paramCount)
        return m_params[0];
    return m_params[index];
}

void tfomula::setParam(int index, const QString &paramname, double value)
{
    tfomulaparam &p = param(index);
    p.paramname = paramname;
    p.value = value;
}

void tfomula::setParamValue(int index, double value)
{
    Q_ASSERT_X(index >= 1 && index <= paramCount, "tfomula::setParamValue",
               "index outside 1..300");
    if (index >= 1 && index <= paramCount)
        m_params[index].value = value;
}

void tfomula::clearParams(int from, int to)
{
    if (from < 1)
        from = 1;
    if (to > paramCount)
        to = paramCount;
    for (int i = from; i <= to; ++i)
        m_params[i] = tfomulaparam();
    m_indexStale = true;
}

void tfomula::message(const QString &text)
{
    if (m_showmessages && onMessage)
        onMessage(text);
}

// ---------------------------------------------------------------------------------------
// Evaluation (algorithm 1)

double tfomula::resultnum()
{
    if (m_busy) // a callback evaluating with this instance: refused, nothing changes
        return 0;
    m_busy = true;
    m_failed = false;
    m_undeclared = false;
    double value = 0;
    Status st = prepass();
    m_workIsExpression = true;
    if (st == Status::Ok)
        st = scan(value);
    if (st != Status::Ok) {
        if (st == Status::ArcsinRange)
            message(QStringLiteral("函数自变量越界\rarcsin的自变量应在-1和1之间\r请检查公式是否正确"));
        else if (st == Status::ArccosRange)
            message(QStringLiteral("函数自变量越界\rarccos的自变量应在-1和1之间\r请检查公式是否正确"));
        message(formulaError);
        m_failed = true;
        value = 0;
    }
    m_result = value;
    m_busy = false;
    return value;
}

// ---------------------------------------------------------------------------------------
// Pre-pass (algorithm 2): rewrites m_work, a copy of the expression.

tfomula::Status tfomula::prepass()
{
    // The current expression: the caller's text after setExpression(), otherwise the text
    // as the previous evaluation left it (the evaluator rewrites `expression` in place).
    if (!m_workIsExpression)
        m_work.assign(reinterpret_cast<const char16_t *>(m_expression.utf16()),
                      std::size_t(m_expression.size()));
    std::u16string &w = m_work;
    // 1. empty: no pre-pass
    if (w.empty())
        return Status::Ok;
    // 2. trailing characters of S
    while (!w.empty() && inS(w.back()))
        w.pop_back();
    // 3. "/0", 4. two adjacent characters of S, 5. balanced counts
    int lp = 0, rp = 0, lb = 0, rb = 0;
    bool hasE = false;
    bool parenMinus = false; // "(-" somewhere (step 10 has work to do)
    const std::size_t n = w.size();
    w.push_back(0); // sentinel: w[i + 1] below is always readable
    const char16_t *t = w.data();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (c >= 128)
            continue;
        const std::uint8_t k = chars.cls[c];
        if (!(k & (ClsS | ClsSpecial)))
            continue;
        const char16_t next = t[i + 1];
        if (k & ClsS) {
            if (inS(next) || (c == u'/' && next == u'0')) {
                w.pop_back();
                return Status::Error;
            }
            continue;
        }
        switch (c) {
        case u'(':
            ++lp;
            parenMinus |= next == u'-';
            break;
        case u')': ++rp; break;
        case u'[': ++lb; break;
        case u']': ++rb; break;
        default: hasE = true; break; // 'e'
        }
    }
    w.pop_back();
    if (lp != rp || lb != rb)
        return Status::Error;

    // 6. annotations: repeatedly delete from the first "[" through the first "]"
    if (lb) {
        std::size_t out = 0, i = 0;
        const std::size_t len = w.size();
        const std::size_t lastOpen = w.rfind(u'[');
        for (;;) {
            std::size_t k = i;
            while (k < len && w[k] != u'[') {
                // a "]" met before the next "[" is the first "]" of the current text; while
                // a "[" is left after it, it stands before the first "["
                if (w[k] == u']' && k < lastOpen)
                    return Status::Error;
                w[out++] = w[k++];
            }
            if (k == len)
                break;
            std::size_t j = k + 1;
            while (j < len && w[j] != u']')
                ++j;
            if (j == len)
                return Status::Error; // cannot happen with balanced counts
            i = j + 1;
        }
        w.resize(out);
        if (hasE)
            hasE = w.find(u'e') != std::u16string::npos;
        parenMinus = lp > 0 && w.find(u"(-") != std::u16string::npos;
    }

    // 7. empty now: stop
    if (w.empty())
        return Status::Ok;

    // 8. the exponent letter "e" (lower case only)
    if (hasE) {
        std::u16string &t = m_tmp;
        t.clear();
        const std::size_t len = w.size();
        std::size_t i = 0;
        while (i < len) {
            const char16_t c = w[i];
            if (c != u'e') {
                t.push_back(c);
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            const bool minus = j < len && w[j] == u'-';
            if (minus)
                ++j;
            long digits = 0; // value of the digit run, saturated
            while (j < len && w[j] >= u'0' && w[j] <= u'9') {
                if (digits <= maxExponentDigits)
                    digits = digits * 10 + (w[j] - u'0');
                ++j;
            }
            const int e = int(digits > maxExponentDigits ? maxExponentDigits : digits);
            const bool afterS = !t.empty() && inS(t.back());
            if (afterS && minus) {
                // 10^-n as a plain decimal
                if (e == 0) {
                    t.push_back(u'1');
                } else {
                    t.append(u"0.");
                    t.append(std::size_t(e - 1), u'0');
                    t.push_back(u'1');
                }
            } else {
                if (!afterS)
                    t.push_back(minus ? u'/' : u'*');
                t.push_back(u'1');
                t.append(std::size_t(e), u'0');
            }
            i = j;
        }
        w.swap(t);
    }

    // 9. leading minus
    if (w[0] == u'-')
        w.insert(w.begin(), u'0');

    // 10. minus directly after "("
    for (std::size_t i = 1; parenMinus && i < w.size();) {
        if (w[i] == u'-' && w[i - 1] == u'(') {
            std::size_t k = i + 1;
            while (k < w.size() && !isOpChar(w[k]))
                ++k;
            w.insert(k, 1, u')');
            w.insert(i, u"(0");
            i = k + 3; // after the inserted ")"
        } else {
            ++i;
        }
    }
    return Status::Ok;
}

// ---------------------------------------------------------------------------------------
// Scan (algorithm 3)

tfomula::Status tfomula::scan(double &value)
{
    m_numstack.reset();
    m_strstack.reset();
    m_strstack.push(toperator::Hash);
    m_work.push_back(u'#');
    m_token.clear();
    m_tokenHasLetter = false;

    const char16_t *w = m_work.data();
    const std::size_t n = m_work.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = w[i];
        const std::uint8_t k = cls(c);
        if (k & (ClsLetter | ClsNumber)) {
            m_token.push_back(char(c));
            if (k & ClsLetter)
                m_tokenHasLetter = true;
            continue;
        }
        if (c == u'-') {
            const std::uint8_t p = i > 0 ? cls(w[i - 1]) : std::uint8_t(ClsOther);
            if (!(i > 0 && w[i - 1] == u')') && !(p & (ClsDigit | ClsLetter)))
                continue; // neither an operator nor part of the token
        }
        if (!(k & ClsOp))
            continue; // skipped
        if (!m_token.empty()) {
            const Status st = pushToken();
            if (st != Status::Ok)
                return st;
        }
        toperator op = chars.op[c];
        const Status st = reduce(op);
        if (st != Status::Ok)
            return st;
        if (op != toperator::RParen && op != toperator::Tilde && !m_strstack.push(op))
            return Status::Error;
        if (c == u'#')
            break;
    }
    value = m_numstack.pop();
    if (!std::isfinite(value))
        return Status::Error;
    return Status::Ok;
}

tfomula::Status tfomula::pushToken()
{
    const char *s = m_token.data();
    const std::size_t n = m_token.size();
    double v;
    if (!m_tokenHasLetter) {
        if (!readNumber(s, n, v))
            return Status::Error;
    } else if (n == 2 && lower(s[0]) == 'p' && lower(s[1]) == 'i') {
        v = shortPi;
    } else if (const toperator op = wordOperator(s, n); op != toperator::None) {
        m_token.clear();
        m_tokenHasLetter = false;
        return m_strstack.push(op) ? Status::Ok : Status::Error;
    } else {
        v = lookup();
    }
    m_token.clear();
    m_tokenHasLetter = false;
    return m_numstack.push(v) ? Status::Ok : Status::Error;
}

// ---------------------------------------------------------------------------------------
// Variable lookup (algorithm 4)

double tfomula::lookup()
{
    const int slot = findName(m_token.data(), int(m_token.size()));
    if (slot)
        return m_params[slot].value;
    const QString name = QString::fromLatin1(m_token.data(), qsizetype(m_token.size()));
    if (ask) {
        bool getanswer = false;
        double v = 0;
        ask(name, getanswer, v);
        if (getanswer)
            return v;
    }
    m_undeclared = true;
    if (m_showmessages && onMessage)
        onMessage(name + undeclaredSuffix);
    return 0;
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

void tfomula::rebuildIndex()
{
    constexpr std::uint32_t mask = hashSize - 1;
    for (auto &h : m_hash)
        h = 0;
    for (int slot = 1; slot <= paramCount; ++slot) {
        const QString &name = m_params[slot].paramname;
        if (name.isEmpty() || !tokenLike(name))
            continue; // never matches a token
        std::uint32_t h = 2166136261u;
        for (QChar q : name)
            h = hashStep(h, lower(char(q.unicode())));
        std::uint32_t p = h & mask;
        bool present = false;
        while (m_hash[p]) {
            const QString &other = m_params[m_hash[p]].paramname;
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

int tfomula::findName(const char *name, int length)
{
    if (m_indexStale)
        rebuildIndex();
    constexpr std::uint32_t mask = hashSize - 1;
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = hashStep(h, lower(name[i]));
    for (std::uint32_t p = h & mask; m_hash[p]; p = (p + 1) & mask) {
        if (sameName(m_params[m_hash[p]].paramname, name, length))
            return m_hash[p];
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Reduce (algorithm 5) and apply (algorithm 6)

tfomula::Status tfomula::reduce(toperator &c)
{
    for (;;) {
        const toperator top = m_strstack.top();
        if (top == toperator::Hash || m_strstack.count() == 0)
            return Status::Ok;
        if (c == toperator::LParen)
            return Status::Ok; // push
        if (top == toperator::LParen) {
            if (c != toperator::RParen)
                return Status::Ok; // push
        } else if (priorities[int(c)] > priorities[int(top)]) {
            return Status::Ok; // push
        }
        const Status st = apply(c);
        if (st != Status::Ok)
            return st;
        if (c == toperator::Tilde)
            return Status::Ok;
    }
}

tfomula::Status tfomula::apply(toperator &c)
{
    const toperator op = m_strstack.pop();
    double v;
    switch (op) {
    case toperator::LParen:
        if (c == toperator::RParen)
            c = toperator::Tilde;
        return Status::Ok;
    case toperator::Add: case toperator::Sub: case toperator::Mul: case toperator::Div:
    case toperator::Pow: case toperator::Gt: case toperator::Lt: case toperator::Eq:
    case toperator::And: case toperator::Or: {
        const double r = m_numstack.pop();
        const double l = m_numstack.pop();
        if (!std::isfinite(l) || !std::isfinite(r))
            return Status::Error;
        switch (op) {
        case toperator::Add: v = l + r; break;
        case toperator::Sub: v = l - r; break;
        case toperator::Mul: v = l * r; break;
        case toperator::Div: v = r == 0 ? 0.0 : l / r; break;
        case toperator::Pow: v = power(l, r); break;
        case toperator::Gt: v = l > r ? 1 : 0; break;
        case toperator::Lt: v = l < r ? 1 : 0; break;
        case toperator::Eq: v = l == r ? 1 : 0; break;
        case toperator::And: v = (l != 0 && r != 0) ? 1 : 0; break;
        default: v = (l != 0 || r != 0) ? 1 : 0; break; // Or
        }
        break;
    }
    case toperator::Sin: case toperator::Cos: case toperator::Tan: case toperator::Arcsin:
    case toperator::Arccos: case toperator::Arctan: case toperator::Sqrt: case toperator::Sqr:
    case toperator::Abs: case toperator::Ln: case toperator::Round: case toperator::Trunc:
    case toperator::Jw: case toperator::Ymj: case toperator::Yzc: case toperator::Not: {
        const double x = m_numstack.pop();
        if (!std::isfinite(x))
            return Status::Error;
        switch (op) {
        case toperator::Sin: v = std::sin(x * fullPi / 180); break;
        case toperator::Cos: v = std::cos(x * fullPi / 180); break;
        case toperator::Tan: v = std::tan(x * fullPi / 180); break;
        case toperator::Arcsin:
            if (x < -1 || x > 1)
                return Status::ArcsinRange;
            v = std::asin(x) * 180 / fullPi;
            break;
        case toperator::Arccos:
            if (x < -1 || x > 1)
                return Status::ArccosRange;
            v = std::acos(x) * 180 / fullPi;
            break;
        case toperator::Arctan: v = std::atan(x) * 180 / fullPi; break;
        case toperator::Sqrt:
            if (x < 0)
                return Status::Error;
            v = std::sqrt(x);
            break;
        case toperator::Sqr: v = x * x; break;
        case toperator::Abs: v = std::fabs(x); break;
        case toperator::Ln:
            if (x <= 0)
                return Status::Error;
            v = std::log(x);
            break;
        case toperator::Round: v = roundHalfEven(x); break;
        case toperator::Trunc: v = std::trunc(x); break;
        case toperator::Jw: {
            const double t = std::trunc(x);
            v = t != x ? t + 1 : t;
            break;
        }
        case toperator::Ymj: v = fullPi * x * x; break;
        case toperator::Yzc: v = 2 * fullPi * x; break;
        default: v = x == 0 ? 1 : 0; break; // Not
        }
        break;
    }
    default:
        // "#", None: nothing to apply (not reached: reduce stops at "#")
        return Status::Ok;
    }
    if (!std::isfinite(v))
        return Status::Error; // overflow
    return m_numstack.push(v) ? Status::Ok : Status::Error;
}

} // namespace qv
