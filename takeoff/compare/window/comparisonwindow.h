#pragma once

#include "comparisonreport.h"
#include "projectcomparison.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPrinter;
class QPushButton;
class QTableView;

namespace qv {

class ChangesModel;
class Platform;
class TotalsModel;

// The window 「工程比较」: the changed rows above, the audit table of item totals below, and
// the commands to swap the sides, print, preview and export the audit table. It holds both
// sides as plain lines; neither project is touched.
class ComparisonWindow : public QDialog
{
    Q_OBJECT

public:
    // `other` is the other file (or the last saved state), `open` the open project. The other
    // side is 送审 and the open project 审定 until the sides are swapped.
    ComparisonWindow(Platform &platform, ComparedProject other, ComparedProject open, int decimals,
                     QWidget *parent = nullptr);
    ~ComparisonWindow() override;

    const Comparison &comparison() const { return m_comparison; }
    const ComparisonTitles &titles() const { return m_titles; }
    bool openProjectIsOld() const { return m_openIsOld; }

    // The commands of the buttons.
    void swapSides();
    void showPreview();
    void printTable();
    void exportPdf();
    void exportXlsx();
    // A double-clicked change: its row in the open project's sheet is selected (signal),
    // or, for a row only the other file has, that file's rows are shown read-only.
    void showChange(int changeRow);

    QLabel *summaryLabel;
    QTableView *changesView;
    QTableView *totalsView;
    QPushButton *btnSwap;
    QPushButton *btnPreview;
    QPushButton *btnPrint;
    QPushButton *btnPdf;
    QPushButton *btnXlsx;
    QPushButton *btnClose;
    QDialog *otherRowsDialog = nullptr; // the other file's rows, while shown

Q_SIGNALS:
    // Select this row of the open project's sheet.
    void openProjectRowRequested(int row);

private:
    void compare();
    void showOtherRows(int sheetRow);
    QString askFileName(const QString &caption, const QString &filter, const QString &suffix);
    void showError(const QString &text);

    Platform &m_platform;
    ComparedProject m_other;
    ComparedProject m_open;
    int m_decimals;
    bool m_openIsOld = false;
    Comparison m_comparison;
    ComparisonTitles m_titles;
    ChangesModel *m_changes;
    TotalsModel *m_totals;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace qv
