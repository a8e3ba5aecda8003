#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qv {

// The small modal box in which the expression commands ask for a term: a word-wrapped prompt,
// one line edit holding the initial text (all selected), OK and Cancel.
class InputBoxDialog : public QDialog
{
    Q_OBJECT
public:
    InputBoxDialog(const QString &caption, const QString &prompt, const QString &initial,
                   QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *promptLabel() const { return m_prompt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_prompt;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Shows the box modally; the edit's text on OK, an empty text on Cancel.
QString InputBox(const QString &caption, const QString &prompt, const QString &initial,
                 QWidget *parent = nullptr);

} // namespace qv
