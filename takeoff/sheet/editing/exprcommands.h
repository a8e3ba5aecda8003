#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace qv {

class Sheet;

// The three commands that rewrite the expression of the current row in one step: toggle a
// leading sign, append a term, remove a term. The result is shown with at most three
// decimals whatever the decimals setting; the error flag, the row colour and reference
// names stay as they are. A change of the row is a change of the project (modified()).
class ExprCommands : public QObject
{
    Q_OBJECT
public:
    // Asks for a term: (caption, prompt, initial text) -> the answer, empty when cancelled.
    using AskTerm = std::function<QString(const QString &, const QString &, const QString &)>;

    // `lastTerm` is the InsertBDS setting: the box's initial text, replaced by every
    // non-empty answer.
    ExprCommands(Sheet &sheet, QString &lastTerm, QWidget *dialogParent = nullptr,
                 QObject *parent = nullptr);

    void setAskTerm(AskTerm ask) { m_ask = std::move(ask); }

    void toggleSignAction(int row);
    void appendExpressionAction(int row);
    void removeFromExpressionAction(int row);

    static const QString AddPrompt;
    static const QString DecPrompt;

Q_SIGNALS:
    // The row's expression or quantity changed: the project is modified.
    void modified();

private:
    enum class Rewrite { Sign, Append, Remove };
    void run(int row, Rewrite how, const QString &name);

    Sheet &m_sheet;
    QString &m_lastTerm;
    QWidget *m_dialogParent;
    AskTerm m_ask;
};

} // namespace qv
