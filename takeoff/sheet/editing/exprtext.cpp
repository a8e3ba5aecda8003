#include "exprtext.h"

using namespace Qt::StringLiterals;

namespace qv::exprtext {

QString withoutResult(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? text : text.left(eq);
}

QString toggleSign(const QString &t)
{
    if (!t.isEmpty() && (t.front() == u'*' || t.front() == u'+' || t.front() == u'-'
                         || t.front() == u'/')) {
        QString r = t.mid(1);
        if (r.startsWith(u'('))
            r.remove(0, 1);
        if (r.endsWith(u')'))
            r.chop(1);
        return r;
    }
    return u"-("_s + t + u')';
}

QString appendTerm(const QString &t, const QString &term)
{
    if (term.isEmpty())
        return t;
    return u'(' + t + u')' + term;
}

QString removeTerm(const QString &t, const QString &term)
{
    if (term.isEmpty())
        return t;
    QString r = t;
    const qsizetype at = r.indexOf(term, 0, Qt::CaseSensitive);
    if (at >= 0)
        r.remove(at, term.size());
    return r;
}

QString symbolInsertion(const QString &caption, int currentColumn)
{
    if (currentColumn != 3)
        return caption;
    // The multiplication and division signs are operators in an expression, not notes.
    if (caption == u"×"_s)
        return u"*"_s;
    if (caption == u"÷"_s)
        return u"/"_s;
    return u'[' + caption + u']';
}

QString functionInsertion(const QString &caption)
{
    const qsizetype open = caption.indexOf(u'[');
    return open < 0 ? caption : caption.left(open);
}

} // namespace qv::exprtext
