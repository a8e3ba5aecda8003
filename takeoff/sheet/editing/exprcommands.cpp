#include "exprcommands.h"

#include "exprtext.h"
#include "inputbox.h"
#include "numberformat.h"
#include "sheet.h"

using namespace Qt::StringLiterals;

namespace qv {

const QString ExprCommands::AddPrompt =
    u"    在选中行的表达式中添加表达式，表达式第一位必须是运算符号。例如：-1.8[门窗洞]"_s;
const QString ExprCommands::DecPrompt =
    u"    在选中行的表达式中删除指定表达式，表达式第一位必须是运算符号。例如：-1.8[门窗洞]"_s;

namespace {
const QString BoxCaption = u"表达式录入"_s;
// The commands show their result with up to three decimals, not the sheet's setting.
constexpr int ResultDecimals = 3;
}

ExprCommands::ExprCommands(Sheet &sheet, QString &lastTerm, QWidget *dialogParent,
                           QObject *parent)
    : QObject(parent), m_sheet(sheet), m_lastTerm(lastTerm), m_dialogParent(dialogParent)
{
    m_ask = [this](const QString &caption, const QString &prompt, const QString &initial) {
        return InputBox(caption, prompt, initial, m_dialogParent);
    };
}

void ExprCommands::toggleSignAction(int row) { run(row, Rewrite::Sign, u"在表达式前面添加或删除符号"_s); }
void ExprCommands::appendExpressionAction(int row) { run(row, Rewrite::Append, u"在表达式后添加指定表达式"_s); }
void ExprCommands::removeFromExpressionAction(int row) { run(row, Rewrite::Remove, u"从表达式中删除指定内容"_s); }

void ExprCommands::run(int row, Rewrite how, const QString &name)
{
    SheetModel &model = m_sheet.model();
    if (!model.isDataRow(row) || model.isSummaryRow(row))
        return;
    QString t = model.cell(SheetCol::JSBDS, row);
    if (t.isEmpty()) {
        m_sheet.recalcSummary(m_sheet.findSummaryRow(row));
        return;
    }
    t = exprtext::withoutResult(t);
    switch (how) {
    case Rewrite::Sign:
        t = exprtext::toggleSign(t);
        break;
    case Rewrite::Append:
    case Rewrite::Remove: {
        const QString answer = m_ask(BoxCaption, how == Rewrite::Append ? AddPrompt : DecPrompt,
                                     m_lastTerm);
        if (!answer.isEmpty()) {
            t = how == Rewrite::Append ? exprtext::appendTerm(t, answer)
                                       : exprtext::removeTerm(t, answer);
            m_lastTerm = answer;
        }
        break;
    }
    }
    // A failed evaluation (an unknown name included) counts 0 and marks the row.
    const Sheet::Evaluation evaluation = m_sheet.evaluateExpression(t);
    const double value = evaluation.value;
    const QString result = formatQuantity(value, ResultDecimals);
    const QString text = t + u'=' + result;
    const QString oldText = model.cell(SheetCol::JSBDS, row);
    const QString oldQuantity = model.cell(SheetCol::gcl, row);
    const QString oldFlag = model.cell(SheetCol::IsError, row);
    {
        ChangeScope step(model, name);
        model.setCell(SheetCol::JSBDS, row, text);
        model.setCell(SheetCol::gcl, row, result);
        // As with a typed expression: a failed row is marked (with the reason in the
        // status bar), a row that evaluates now loses its mark.
        const bool wasError = oldFlag == u"1";
        m_sheet.setRowFailed(row, evaluation.failed, evaluation.reason);
        m_sheet.recalcSummary(m_sheet.findSummaryRow(row));
        // The names it uses and the rows using its name.
        m_sheet.rowRewritten(row, wasError);
    }
    if (model.cell(SheetCol::JSBDS, row) != oldText || model.cell(SheetCol::gcl, row) != oldQuantity
        || model.cell(SheetCol::IsError, row) != oldFlag)
        Q_EMIT modified();
}

} // namespace qv
