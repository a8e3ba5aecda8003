#pragma once

// Computing a shape's result formulas from its parameters: shared by the shape calculator and
// the shape library editor.

#include <QList>
#include <QString>

class QWidget;

namespace qv {

class Platform;
namespace db {
class DataSet;
}

struct ShapeParameter
{
    QString name;
    double value = 0;
};

// The most parameters a computation binds: the evaluator's variable slots.
inline constexpr int MaxShapeParameters = 300;

// A parameter value typed in the user's locale: blanks around it, a sign, digits with the
// locale's decimal separator, an optional exponent. Empty is no number, and so are a group
// separator (「2,500」) and a non-finite value.
bool readLocaleNumber(const QString &text, double &value);

// The "0.##" rounding of a stored result: at most two decimals, halves away from zero on the
// 18-digit expansion (1.125 -> 1.13).
double roundShapeResult(double value);

// Evaluates one formula with `params` bound as calcShapeFormulas binds them. False when it
// fails or names anything but a parameter.
bool evaluateShapeFormula(const QString &formula, const QList<ShapeParameter> &params,
                          double *value);

// The formula as a sheet expression: every name of a parameter replaced by its value
// (negative values in parentheses), function names and notes left as they are, and the
// shape's name appended as a note (「(2+0.3)*1.5[矩形基坑]」).
QString shapeExpression(const QString &formula, const QList<ShapeParameter> &params,
                        const QString &shapeName);

// Evaluates every record of `formulas` (a data set over CSPolyRetVal of one shape, re-read
// first) with `params` bound as variables in their order (the first 300; the rest are not
// bound), and posts each rounded result into CalcResult. A formula that fails or names
// anything but a parameter shows "计算错误" with the formula's name and the reason on a second
// line (caption "提示", error icon, owned by `owner`) and
// stores 0; the others are still computed. The data set's current record is kept. A database
// error ends the computation and propagates (db::Error).
void calcShapeFormulas(const QList<ShapeParameter> &params, db::DataSet &formulas,
                       Platform &platform, QWidget *owner);

} // namespace qv
