#pragma once

// The expression evaluator `tfomula`.
//
// A two-stack operator-precedence machine with a textual pre-pass. Every rule is
// kept as it is, odd ones included: the priority table with its gaps ("^" has no entry and so
// the lowest priority: 「2+3^2」 = 25, 「2^3*2」 = 64), the pre-pass rewrites of "e" and "-",
// degrees for the trigonometric functions, the short literal `pi` (3.1415926), the rejection
// of any text containing "/0", 「2 3」 reading as 23, 「2^-3」 as 2^3, "#" ending the scan.
//
// Qt Core only: no GUI, no database. Messages go through the optional `onMessage` callback
// (the sheet and the shape dialogs connect it to qv::ShowInfo of the platform layer, caption
// "提示", information icon); with showmessages() false nothing is emitted.
//
// Typical use (the calling order):
//
//     qv::tfomula f;                         // showmessages() is true after creation
//     f.setShowmessages(false);              // the sheet's instance
//     f.setParam(2, u"L1"_s, 3.5);           // reference slots 2..300 (slot 1 is "eof")
//     f.setExpression(u"L1*2[梁]"_s);
//     double v = f.resultnum();              // one complete evaluation per call: 7
//     if (f.failed() || f.undeclared()) ...  // treat v as invalid
//
// Public API (member as the other modules name it -> C++ member):
//   Create(owner) / Destroy     tfomula(QObject *owner = nullptr) / destructor (a QObject:
//                               the owner's destruction frees it)
//   expression (read/write)     expression() / setExpression(text). After an evaluation
//                               expression() returns the text as the evaluator rewrote it in
//                               place (pre-pass rewrites, "#" appended).
//   resultnum (read)            resultnum(): runs one evaluation of the current expression
//                               and returns its value (0 when failed). It evaluates the
//                               text as the previous evaluation rewrote it when
//                               setExpression() was not called in between (「2/e-3」 gives
//                               2000, read again it is 「2/0.001#」 and fails): set the
//                               expression before every read. result() returns the last value
//                               without evaluating.
//   params[1..300]              param(i) -> tfomulaparam& (paramname, value), setParam(i,
//                               name, value), setParamValue(i, value), clearParams(from, to).
//   ask                         the public member `ask` (a taskevent; empty = unassigned).
//   showmessages                showmessages() / setShowmessages(bool); true after creation.
//   failed, undeclared          failed() / undeclared(): set by the last resultnum().
//   (message boxes)             the public member `onMessage`, called with the message text.
//
// Name lookup keeps the first-match semantics (slots 1..300 in order, ASCII case
// ignored) through a hash index over the slot names. The index is rebuilt lazily at the next
// lookup after any change of a slot name: setParam(), clearParams() and every call of the
// non-const param(i) mark it stale (values are always read from the slots themselves, so
// setParamValue() and writes to param(i).value never need a rebuild). Do not keep a reference
// from param(i) to rename a slot later; call param(i) again or setParam().
//
// Performance: evaluation works in buffers kept by the object; once they have grown to the
// longest expression seen, an evaluation performs no heap allocation (only the optional
// callbacks, and expression() after an evaluation, build strings).
//
// Not reentrant: the callbacks must not evaluate with the same instance (a nested
// resultnum() is refused: it returns 0 and changes nothing).

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// A variable slot.
struct tfomulaparam
{
    QString paramname;
    double value = 0;
};

// One row of the operator table: operator text and its priority.
struct toperaterorder
{
    const char *operater;
    int order;
};

// The callback for names that are not in the variable table: set `getanswer` to true and
// `value` to the value to use it.
using taskevent = std::function<void(const QString &paramname, bool &getanswer, double &value)>;

// Operand stack: 201 cells numbered 0..200 and a count. Push increments the count, then
// stores at the new count; pop reads the cell at the count, then decrements it (never below
// 0). Cell 0 is never pushed to and reads 0, so a pop from an empty stack gives 0.
class tnumstack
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
enum class toperator : std::uint8_t {
    None, // the empty text: cell 0, what a pop from an empty stack reads
    Hash, LParen, RParen, Mul, Div, Add, Sub, Eq, Lt, Gt, Pow,
    Sin, Cos, Tan, Arcsin, Arccos, Arctan, Sqrt, Sqr, Abs, Ln, Round, Trunc, Jw, Ymj, Yzc, Not,
    And, Or,
    Tilde // the closed-parenthesis marker the reducer puts in place of ")"
};

// Operator stack: 201 cells numbered 0..200 and a count, the same discipline as tnumstack;
// cell 0 holds the empty operator. Capacity 200 pending operators, the "#" bottom marker
// included. The cells hold operator codes rather than texts (same behaviour, no strings).
class tstrstack
{
public:
    static constexpr int capacity = 200;

    void reset()
    {
        m_count = 0;
        m_cells[0] = toperator::None;
    }
    bool push(toperator op)
    {
        if (m_count >= capacity)
            return false;
        m_cells[++m_count] = op;
        return true;
    }
    toperator pop()
    {
        const toperator v = m_cells[m_count];
        if (m_count > 0)
            --m_count;
        return v;
    }
    toperator top() const { return m_cells[m_count]; }
    int count() const { return m_count; }

private:
    toperator m_cells[capacity + 1] = {};
    int m_count = 0;
};

class tfomula : public QObject
{
    Q_OBJECT
public:
    static constexpr int paramCount = 300;

    // Create(owner): both stacks, the operator table, slot 1 = ("eof", 0), showmessages true.
    explicit tfomula(QObject *owner = nullptr);
    ~tfomula() override;

    QString expression() const;
    void setExpression(const QString &text);

    // Runs one complete evaluation of expression() and returns its value; clears and then
    // sets failed() and undeclared(). 0 when the evaluation failed.
    double resultnum();
    // The value left by the last evaluation (0 after a failure or before any evaluation).
    double result() const { return m_result; }

    // Variable slots 1..300. An index outside 1..300 is a programming error (asserts in debug
    // builds; release builds get a scratch slot that the evaluator never reads).
    tfomulaparam &param(int index);              // marks the name index stale
    const tfomulaparam &param(int index) const;  // read only
    void setParam(int index, const QString &paramname, double value);
    void setParamValue(int index, double value); // keeps the name index
    // Empties slots from..to (names cleared, values 0); slot 1 is emptied too if included.
    void clearParams(int from = 2, int to = paramCount);

    bool showmessages() const { return m_showmessages; }
    void setShowmessages(bool on) { m_showmessages = on; }
    bool failed() const { return m_failed; }
    bool undeclared() const { return m_undeclared; }

    // Optional callback for unknown names (lookup step 2). No part of the system
    // assigns it.
    taskevent ask;
    // Receives the text of every message the evaluator shows when showmessages() is true.
    std::function<void(const QString &text)> onMessage;

    // The operator table ("^" is not in it and so has priority 0).
    static const toperaterorder operatorTable[];
    static const int operatorTableSize;
    // Priority of an operator as the table gives it (0 for operators not in the table).
    static int priority(toperator op);
    // The lower-case text of an operator ("" for None, "~" for Tilde).
    static QString operatorText(toperator op);

    // The operand and operator stacks (read-only views, for tests).
    const tnumstack &numstack() const { return m_numstack; }
    const tstrstack &strstack() const { return m_strstack; }

private:
    enum class Status { Ok, Error, ArcsinRange, ArccosRange };

    Status prepass();
    Status scan(double &value);
    Status reduce(toperator &c);
    Status apply(toperator &c);
    Status pushToken();
    double lookup();
    int findName(const char *name, int length);
    void rebuildIndex();
    void message(const QString &text);

    tnumstack m_numstack;
    tstrstack m_strstack;
    std::string m_token;
    bool m_tokenHasLetter = false;
    double m_result = 0;

    QString m_expression;         // as set by the caller
    mutable std::u16string m_work; // the expression as rewritten by the last evaluation
    std::u16string m_tmp;
    bool m_workIsExpression = false; // true after an evaluation until setExpression()
    bool m_busy = false;

    bool m_showmessages = true;
    bool m_failed = false;
    bool m_undeclared = false;

    tfomulaparam m_params[paramCount + 1]; // index 0 is the scratch slot
    static constexpr int hashSize = 1024;  // power of two, more than 3 x 300
    std::int16_t m_hash[hashSize] = {};
    bool m_indexStale = true;
};

} // namespace qv
