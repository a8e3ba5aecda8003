#pragma once

// The expression evaluator `Evaluator`.
//
// It reads one line of sheet arithmetic the way a surveyor reads it (the plain reading):
//
//  - notes in square brackets are removed first (「3.6*2.4-1.8[门窗洞]」 = 6.84); a note, a
//    blank, a line break and every other character the evaluator does not know only separate
//    what stands around them: they never join two numbers and never swallow a sign;
//  - "^" binds tighter than "*" and "/", which bind tighter than "+" and "-"; then come
//    "=", "<", ">", then `and`, then `or`. Equal priorities go left to right, except "^",
//    which goes right to left: 「2^3^2」 = 2^9 = 512;
//  - a minus (or plus) sign may stand at the start, after "(" and after any operator:
//    「2*-3」 = -6, 「2^-1」 = 0.5. The sign applies to the power that follows it:
//    「-2^2」 = -4, 「(-2)^2」 = 4;
//  - powers take any real exponent (「2^0.5」 = 1.414…); a power without a real result
//    (「(-8)^(1/3)」) fails;
//  - × and ÷ mean * and /; full-width forms (＊ ． （ ） ＋ －, full-width digits and letters)
//    mean their ASCII counterparts; 【】 are note brackets;
//  - "%" right after a number or a closing bracket means hundredths of it: 「3.6*2.4*10%」 =
//    0.864, 「(1+5)%」 = 0.06; anywhere else it fails;
//  - functions are written 「name(argument)」 and bind tighter than "^" (「sin(30)^2」 =
//    0.25); trigonometry works in degrees; `pi` is 3.1415926 and the functions use the full
//    constant; 「1.5e3」 is 1500, 「1.5e-2」 is 0.015, 「2*e-2」 is 0.02;
//  - names (letters, digits, "{", "}"; not starting a number) are looked up in slots 1..300
//    without regard to ASCII case; a name containing a lower-case "e" never resolves.
//
// A text without a plain value fails: division by zero, two operands with only separators
// between them (「2 3」, 「3米4」, 「3,5」), an operator without operand (「(*2)」,
// 「12/」), a character that means nothing here (「2#5」), unbalanced brackets, an argument
// outside a function's domain, overflow. An unresolved name sets undeclared(). Either way
// calculate() gives 0, and failureReason() says why in plain Chinese, naming the spot
// (failurePosition(), 1-based character index in expression()). An empty text, or one that
// is only notes and blanks, gives 0 without failing.
//
// Qt Core only: no GUI, no database. Messages go through the optional `onMessage` callback
// (the sheet and the shape dialogs connect it to qv::ShowInfo of the platform layer, caption
// "提示", information icon); with showsMessages() false nothing is emitted.
//
// Typical use (the calling order):
//
//     qv::Evaluator f;                         // messages are on after creation
//     f.setShowsMessages(false);              // the sheet's instance
//     f.setParam(2, u"L1"_s, 3.5);           // the sheet's reference names live in slots 2..300
//     f.setExpression(u"L1*2[梁]"_s);
//     double v = f.calculate();              // one complete evaluation per call: 7
//     if (f.failed() || f.undeclared())      // treat v as invalid:
//         report(f.failureReason());         // 「第1个字符处的名称“L1”没有定义」
//
// The API:
//   Evaluator(owner) / ~Evaluator   a QObject: the owner's destruction frees it. Every slot
//                                   starts empty: a name is found only once a caller set it.
//   expression() / setExpression()  the text to evaluate; an evaluation never changes it.
//   calculate()                     runs one evaluation of the current expression and returns
//                                   its value (0 when failed or undeclared); result() returns
//                                   the last value without evaluating.
//   param(i), setParam(i, name, value), setParamValue(i, value), clearParams(from, to)
//                                   the name slots 1..300 (EvaluatorSlot: name and value).
//   onUnknownName                   optional handler for names no slot holds.
//   showsMessages() / setShowsMessages()  whether onMessage is called (true after creation).
//   failed() / undeclared()         set by the last calculate().
//   failureReason() / failurePosition()  why and where the last evaluation failed.
//   onMessage                       called with the text of each message.
//
// Name lookup keeps the first-match semantics (slots 1..300 in order, ASCII case
// ignored) through a hash index over the slot names. The index is rebuilt lazily at the next
// lookup after any change of a slot name: setParam(), clearParams() and every call of the
// non-const param(i) mark it stale (values are always read from the slots themselves, so
// setParamValue() and writes to param(i).value never need a rebuild). Do not keep a reference
// from param(i) to rename a slot later; call param(i) again or setParam().
//
// Performance: evaluation reads the text in place and works on two fixed stacks (at most
// 200 pending operands and 200 pending operators); once the name buffer has grown to the
// longest name seen, an evaluation performs no heap allocation (only the optional
// callbacks and failureReason() build strings).
//
// Not reentrant: the callbacks must not evaluate with the same instance (a nested
// calculate() is refused: it returns 0 and changes nothing).

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// A variable slot.
struct EvaluatorSlot
{
    QString name;
    double value = 0;
};

// One row of the operator table: operator text and its priority.
struct OperatorPriority
{
    const char *symbol;
    int order;
};

// The callback for names that are not in the variable table: set `found` to true and
// `value` to the value to use it.
using UnknownNameHandler = std::function<void(const QString &name, bool &found, double &value)>;

// Operand stack: 201 cells numbered 0..200 and a count. Push increments the count, then
// stores at the new count; pop reads the cell at the count, then decrements it (never below
// 0). Cell 0 is never pushed to and reads 0, so a pop from an empty stack gives 0.
class OperandStack
{
public:
    static constexpr int capacity = 200;

    void reset()
    {
        m_count = 0;
        m_cells[0] = 0;
    }
    // false when the stack already holds 200 entries
    bool push(double value)
    {
        if (m_count >= capacity)
            return false;
        m_cells[++m_count] = value;
        return true;
    }
    double pop()
    {
        const double v = m_cells[m_count];
        if (m_count > 0)
            --m_count;
        return v;
    }
    int count() const { return m_count; }

private:
    double m_cells[capacity + 1] = {};
    int m_count = 0;
};

// The operators the operator stack holds. Word operators are recognised without regard to
// ASCII case; the stack keeps the operator itself (its lower-case text is operatorText()).
enum class OperatorCode : std::uint8_t {
    None, // the empty text: cell 0, what a pop from an empty stack reads
    Hash, LParen, RParen, Mul, Div, Add, Sub, Eq, Lt, Gt, Pow,
    Sin, Cos, Tan, Arcsin, Arccos, Arctan, Sqrt, Sqr, Abs, Ln, Round, Trunc, Jw, Ymj, Yzc, Not,
    And, Or,
    Neg, Pos, // sign operators (a "-" or "+" where an operand is expected)
    Tilde     // unused by the evaluator; kept so that operator codes stay stable
};

// Operator stack: 201 cells numbered 0..200 and a count, the same discipline as OperandStack;
// cell 0 holds the empty operator. Capacity 200 pending operators, the "#" bottom marker
// included. The cells hold operator codes rather than texts (same behaviour, no strings).
class OperatorStack
{
public:
    static constexpr int capacity = 200;

    void reset()
    {
        m_count = 0;
        m_cells[0] = OperatorCode::None;
    }
    bool push(OperatorCode op)
    {
        if (m_count >= capacity)
            return false;
        m_cells[++m_count] = op;
        return true;
    }
    OperatorCode pop()
    {
        const OperatorCode v = m_cells[m_count];
        if (m_count > 0)
            --m_count;
        return v;
    }
    OperatorCode top() const { return m_cells[m_count]; }
    int count() const { return m_count; }

private:
    OperatorCode m_cells[capacity + 1] = {};
    int m_count = 0;
};

class Evaluator : public QObject
{
    Q_OBJECT
public:
    static constexpr int paramCount = 300;

    // Empty stacks, every slot empty, messages on.
    explicit Evaluator(QObject *owner = nullptr);
    ~Evaluator() override;

    QString expression() const;
    void setExpression(const QString &text);

    // Runs one complete evaluation of expression() and returns its value; clears and then
    // sets failed() and undeclared(). 0 when the evaluation failed or met an unknown name.
    double calculate();
    // The value left by the last evaluation (0 after a failure or before any evaluation).
    double result() const { return m_result; }

    // Variable slots 1..300. An index outside 1..300 is a programming error (asserts in debug
    // builds; release builds get a scratch slot that the evaluator never reads).
    EvaluatorSlot &param(int index);              // marks the name index stale
    const EvaluatorSlot &param(int index) const;  // read only
    void setParam(int index, const QString &name, double value);
    void setParamValue(int index, double value); // keeps the name index
    // Empties slots from..to (names cleared, values 0); slot 1 is emptied too if included.
    void clearParams(int from = 2, int to = paramCount);

    bool showsMessages() const { return m_showsMessages; }
    void setShowsMessages(bool on) { m_showsMessages = on; }
    bool failed() const { return m_failed; }
    bool undeclared() const { return m_undeclared; }
    // Why the last evaluation failed or which name it could not resolve, in plain Chinese
    // with the spot (「第5个字符处缺少运算符」); empty after a successful evaluation.
    QString failureReason() const;
    // The 1-based character position in expression() the reason names; 0 when none.
    int failurePosition() const { return m_failure == Failure::None ? 0 : m_failurePos + 1; }

    // Optional handler for names that no slot holds. No part of the system assigns it.
    UnknownNameHandler onUnknownName;
    // Receives the text of every message the evaluator shows when showsMessages() is true.
    std::function<void(const QString &text)> onMessage;

    // The names an evaluation of `expression` may look up, in order of first appearance (each
    // once, ASCII as the lookup reads it): every token that is not a number, "pi", a function
    // or a word operator, outside notes; names with a lower-case "e" are left out (they never
    // resolve). A text that fails early may look up fewer of them.
    static QStringList namesIn(QStringView expression);

    // The operator table (the priorities of the binary operators and of "(").
    static const OperatorPriority operatorTable[];
    static const int operatorTableSize;
    // Priority of an operator (0 for operators that are not binary).
    static int priority(OperatorCode op);
    // The lower-case text of an operator ("" for None, "~" for Tilde).
    static QString operatorText(OperatorCode op);

    // The operand and operator stacks (read-only views, for tests).
    const OperandStack &operands() const { return m_operands; }
    const OperatorStack &operators() const { return m_operators; }

private:
    enum class Failure : std::uint8_t {
        None, MissingOperator, SeparatedOperands, CommaBetween, MissingOperand, EndsWithOperator, StrayCharacter,
        UnclosedParen, UnopenedParen, EmptyParens, UnbalancedNotes, StrayNoteEnd, BadNumber,
        FunctionWithoutParen, DivisionByZero, NoRealPower, SqrtNegative, LnNonPositive,
        ArcsinRange, ArccosRange, Overflow, TooDeep, Undeclared, StrayPercent
    };

    bool evaluate(double &value);
    bool fail(Failure kind, int pos, int length = 1);
    bool pushOperand(double v, int pos);
    bool pushOperator(OperatorCode op, int pos);
    bool reduceTop();
    bool reduceFor(int priority, bool rightAssoc);
    bool applyFunction(OperatorCode op, int pos);
    bool readNameToken(int start, int end, int tokenEnd, double &v, bool &isValue,
                       OperatorCode &word, bool *number);
    double lookup(int pos, int length);
    int findName(const char *name, int length);
    void rebuildIndex();
    void message(const QString &text);

    OperandStack m_operands;
    OperatorStack m_operators;
    int m_opPos[OperatorStack::capacity + 1] = {}; // where each pending operator stands
    std::string m_token;
    double m_result = 0;

    QString m_expression;
    bool m_busy = false;

    bool m_showsMessages = true;
    bool m_failed = false;
    bool m_undeclared = false;
    Failure m_failure = Failure::None;
    int m_failurePos = 0;    // 0-based
    int m_failureLength = 0; // characters of the text the reason quotes

    EvaluatorSlot m_params[paramCount + 1]; // index 0 is the scratch slot
    static constexpr int hashSize = 1024;  // power of two, more than 3 x 300
    std::int16_t m_hash[hashSize] = {};
    bool m_indexStale = true;
};

} // namespace qv
