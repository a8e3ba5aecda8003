#pragma once

#include "reopenaudit.h"

#include <QDialog>

class QTreeWidget;

namespace qv {

// The list of rows whose quantity changed when an opened project was recomputed: row number,
// item name, stored and new quantity and why. It stays open beside the sheet (not modal);
// a double-click on an entry asks for that row to be selected in the sheet.
class RecalculatedRowsWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString Title; // "重新计算后数值有变化的行"

    explicit RecalculatedRowsWindow(const QList<RecalculatedRow> &rows, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }

Q_SIGNALS:
    void rowActivated(int row);

private:
    QTreeWidget *m_list;
};

} // namespace qv
