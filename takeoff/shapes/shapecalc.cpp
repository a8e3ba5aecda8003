#include "shapecalc.h"

#include "connection.h"
#include "fomula.h"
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

void CalcShapeFormulas(const QList<ShapeParameter> &params, db::DataSet &formulas,
                       Platform &platform, QWidget *owner)
{
    tfomula evaluator;
    evaluator.setShowmessages(false);
    evaluator.clearParams(2, tfomula::paramCount);
    const int bound = qMin(int(params.size()), MaxShapeParameters);
    for (int i = 0; i < bound; ++i)
        evaluator.setParam(i + 1, params.at(i).name, params.at(i).value);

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
        double result = evaluator.resultnum();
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
