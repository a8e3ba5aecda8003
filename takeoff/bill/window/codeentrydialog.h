#pragma once

#include "codelist.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace qv {

class Platform;

namespace bill {

// The window 「编码」: one code of the system code list added or changed (9-digit code, name,
// unit, measuring rule, chapter), refused with a box on the checks of a list's import:
// 9 digits, a name, a unit, and no code the list holds already.
class CodeEntryDialog : public QDialog
{
    Q_OBJECT

public:
    // `editing`: the code being changed (null: a new one); `list`: the list it goes into.
    CodeEntryDialog(Platform &platform, const CodeList &list, const Code *editing,
                    QWidget *parent = nullptr);

    // The code as typed, trimmed.
    Code code() const;

    void accept() override;

private:
    Platform &m_platform;
    const CodeList &m_list;
    QString m_codeBeforeEdit; // the 9 digits being changed; empty for a new code
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_unit;
    QLineEdit *m_chapter;
    QPlainTextEdit *m_rule;
};

} // namespace bill
} // namespace qv
