#include "shapecalc.h"

#include "connection.h"
#include "evaluator.h"
#include "numberformat.h"
#include "platform.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace qv {

bool readLocaleNumber(const QString &text, double &value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

double roundShapeResult(double value)
{
    return formatQuantity(value, 2).toDouble();
}

namespace {

// Binds the parameters as a computation does: slot 1 onwards, at most 300 of them; the
// slots after them are empty.
void bindParameters(Evaluator &evaluator, const QList<ShapeParameter> &params)
{
    evaluator.setShowsMessages(false);
    evaluator.clearParams(2, Evaluator::paramCount);
    const int bound = qMin(int(params.size()), MaxShapeParameters);
    for (int i = 0; i < bound; ++i)
        evaluator.setParam(i + 1, params.at(i).name, params.at(i).value);
}

// Characters that make up one token of a formula: letters, digits, the point, and the braces
// the evaluator reads as letters.
bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
        || u == u'.' || u == u'{' || u == u'}';
}

// Names the evaluator reads as functions, word operators or constants, never as variables.
bool isEvaluatorWord(QStringView token)
{
    static const char16_t *const words[] = {u"sin", u"cos", u"tan", u"arcsin", u"arccos",
                                            u"arctan", u"sqrt", u"sqr", u"abs", u"ln",
                                            u"round", u"trunc", u"jw", u"ymj", u"yzc",
                                            u"not", u"and", u"or", u"pi"};
    for (const char16_t *w : words) {
        if (token.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A value as a plain decimal that reads back as the same number (no exponent).
QString plainDecimal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return value < 0 ? u'(' + text + u')' : text;
}

} // namespace

bool evaluateShapeFormula(const QString &formula, const QList<ShapeParameter> &params,
                          double *value)
{
    Evaluator evaluator;
    bindParameters(evaluator, params);
    evaluator.setExpression(formula);
    *value = evaluator.calculate();
    return !evaluator.failed() && !evaluator.undeclared();
}

QString shapeExpression(const QString &formula, const QList<ShapeParameter> &params,
                        const QString &shapeName)
{
    const qsizetype bound = qMin(params.size(), qsizetype(MaxShapeParameters));
    QString out;
    qsizetype i = 0;
    const qsizetype n = formula.size();
    while (i < n) {
        const QChar c = formula.at(i);
        if (c == u'[') {
            // A note is copied as it stands.
            const qsizetype close = formula.indexOf(u']', i);
            const qsizetype end = close < 0 ? n : close + 1;
            out += QStringView(formula).sliced(i, end - i);
            i = end;
            continue;
        }
        if (!isTokenChar(c)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && isTokenChar(formula.at(end)))
            ++end;
        const QStringView token = QStringView(formula).sliced(i, end - i);
        i = end;
        const bool number = token.front().isDigit() || token.front() == u'.';
        if (!number && !isEvaluatorWord(token)) {
            // The first parameter of that name, ASCII case ignored, as the evaluator binds it.
            const auto match = std::find_if(params.begin(), params.begin() + bound,
                                            [token](const ShapeParameter &p) {
                                                return token.compare(p.name, Qt::CaseInsensitive) == 0;
                                            });
            if (match != params.begin() + bound) {
                out += plainDecimal(match->value);
                continue;
            }
        }
        out += token;
    }
    // The name is a note: nothing in it may close the note early or start the result.
    QString name = shapeName;
    name.remove(u'[').remove(u']').remove(u'=');
    name = name.trimmed();
    if (!name.isEmpty())
        out += u'[' + name + u']';
    return out;
}

void calcShapeFormulas(const QList<ShapeParameter> &params, db::DataSet &formulas,
                       Platform &platform, QWidget *owner)
{
    Evaluator evaluator;
    bindParameters(evaluator, params);

    formulas.refresh();
    const int remembered = formulas.position();
    // The current record comes back also when a post fails part-way.
    struct Restore
    {
        db::DataSet &set;
        int position;
        ~Restore()
        {
            if (set.state() != db::DataSet::State::Browse)
                set.cancel();
            set.setPosition(position);
        }
    } restore{formulas, remembered};

    for (formulas.first(); !formulas.eof(); formulas.next()) {
        evaluator.setExpression(formulas.text(u"RetValFunc"_s));
        double result = evaluator.calculate();
        if (evaluator.failed() || evaluator.undeclared()) {
            platform.messageBox(owner,
                                u"计算错误"_s + u'\n' + formulas.text(u"RetValName"_s) + u"："_s
                                    + evaluator.failureReason(),
                                u"提示"_s, Platform::Icon::Error, Platform::Buttons::Ok);
            result = 0;
        }
        formulas.edit();
        formulas.setValue(u"CalcResult"_s, roundShapeResult(result));
        formulas.post();
    }
}

} // namespace qv
