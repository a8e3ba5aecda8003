#pragma once

// Hand-written take-off expressions with their plain values, shared by the tests that run
// them through the editor, through a cell paste and through opening a project file that
// stores an older, literal reading's results.

#include <QList>
#include <QString>

namespace qv::test {

struct HandExpression
{
    const char16_t *typed;    // as typed (line breaks only in texts that come from files)
    const char16_t *quantity; // at 2 decimals; nullptr: an error row (quantity "0")
    const char16_t *stored;   // the result a file written under the literal reading holds
    bool storedAsError;       // ... and whether that file marked the row
};

inline const QList<HandExpression> &handExpressions()
{
    static const QList<HandExpression> cases = {
        {u"(3.6+2.4)*2*3.0 [外墙周长]\n+1.2*0.9*4 [门窗洞口]\n-0.5*0.5*8", u"38.32", u"210.96", false},
        {u"6 [a]+1 [b]-2", u"5", u"18", false},
        {u"5 -2", u"3", u"52", false},
        {u"2^-1", u"0.5", u"2", false},
        {u"2*[x]-3", u"-6", u"6", false},
        {u"2*3^2", u"18", u"36", false},
        {u"3.14*0.4^2*12", u"6.03", u"237.55", false},
        {u"2^0.5", u"1.41", u"1", false},
        {u"2^3^2", u"512", u"64", false},
        {u"-2^2", u"-4", u"4", false},
        {u"2*-3", u"-6", u"0", true},
        {u"12/0.5", u"24", u"0", true},
        {u"1/05", u"0.2", u"0", true},
        {u"3.6*2.4 [墙] -1.8*0.9 [门]", u"7.02", u"0", true},
        {u"2[x/0]", u"2", u"0", true},
        {u"3．6*2", u"7.2", u"72", false},
        {u"（3+2）×4", u"20", u"4", false},
        {u"10÷4", u"2.5", u"104", false},
        {u"3.6*2.4-1.8[门窗洞]", u"6.84", u"6.84", false},
        {u"sin(30)*2[角]", u"1", u"1", false},
        {u"ymj(0.25)*4", u"0.79", u"0.79", false},
        {u"12/(1-1)", nullptr, u"0", false},
        {u"2#5", nullptr, u"2", false},
        {u"(*2)", nullptr, u"0", false},
        {u"2 3", nullptr, u"23", false},
        {u"3米4", nullptr, u"34", false},
        {u"3，5+1", nullptr, u"36", false},
        {u"3[×]4", nullptr, u"34", false},
        {u"2+", nullptr, u"2", false},
        {u"B*2", nullptr, u"0", true},
    };
    return cases;
}

inline QString handText(const HandExpression &c)
{
    return QString::fromUtf16(c.typed);
}

} // namespace qv::test
