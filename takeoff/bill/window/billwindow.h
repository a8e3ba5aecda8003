#pragma once

#include "billbuilder.h"
#include "billreport.h"

#include <QDialog>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class Platform;
class SheetModel;

namespace bill {

// The window 「工程量清单」: the bill's items grouped by chapter with 序号 running through and
// the 金额 columns, what the bill lists below it (unit mismatches, error rows, names no longer
// in the sheet), the rows behind an item on a double click, and preview, print, PDF and
// workbook export through the report engine and the spreadsheet writers.
class BillWindow : public QDialog
{
    Q_OBJECT

public:
    BillWindow(Platform &platform, const SheetModel &sheet, Bill bill, BillHeading heading,
               QString projectPath, QWidget *parent = nullptr);

    const Bill &bill() const { return m_bill; }
    // The window listing the rows behind the item of `code` (modal; the double click's).
    void showRows(const QString &code);
    void preview();
    void print();
    bool exportPdf();
    bool exportWorkbook();

private:
    QString proposedPath(const QString &suffix) const;
    // A chosen name without a suffix gets `suffix`; replacing a file of that name is asked.
    QString withSuffix(const QString &chosen, const QString &suffix, const QString &caption);

    Platform &m_platform;
    const SheetModel &m_sheet;
    Bill m_bill;
    BillHeading m_heading;
    QString m_projectPath;
    QTreeWidget *m_tree;
    QListWidget *m_problems;
};

} // namespace bill
} // namespace qv
