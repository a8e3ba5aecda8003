#pragma once

#include "sheetsearch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Sheet;
class SheetView;

// "查找" / "替换": the small non-modal window beside the sheet that finds text in the chosen
// columns and replaces it. The search itself is SheetSearch's; this window reads the options,
// moves the sheet's current cell to what was found and reports counts through message().
class FindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    FindReplaceDialog(Sheet &sheet, SheetView *grid, QWidget *parent = nullptr);

    // Shows the window for finding only, or with the replace line and buttons.
    void showFind();
    void showReplace();

    // The commands; each does nothing while the search text is empty.
    void findNext();
    void findPrevious();
    void replaceCurrent();
    void replaceAll();

    QLineEdit *findEdit = nullptr;
    QLineEdit *replaceEdit = nullptr;
    QComboBox *columnBox = nullptr; // 全部列, then the searchable columns in order
    QCheckBox *matchCaseBox = nullptr;
    QCheckBox *wholeCellBox = nullptr;
    QPushButton *btnFindNext = nullptr;
    QPushButton *btnFindPrevious = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnReplaceAll = nullptr;
    QPushButton *btnClose = nullptr;

Q_SIGNALS:
    // A count or a note for the status bar.
    void message(const QString &text);

private:
    void setReplaceMode(bool on);
    void readOptions();
    bool find(bool forward);
    void goTo(SheetCell cell);

    Sheet &m_sheet;
    SheetView *m_grid;
    SheetSearch m_search;
    QLabel *m_replaceLabel = nullptr;
};

} // namespace qv
