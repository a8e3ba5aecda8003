#pragma once

#include "unitrules.h"

#include <QDialog>

class QTableWidget;

namespace qv::bill {

// The window 「计量单位取舍」: the decimals a bill quantity is given per unit, as a table the
// user edits (a row per unit; an empty unit drops its row).
class UnitRulesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UnitRulesDialog(const UnitRules &rules, QWidget *parent = nullptr);

    // The table as it stands in the window.
    UnitRules rules() const;
    void addRow(const QString &unit, int decimals);

private:
    QTableWidget *m_table;
};

} // namespace qv::bill
