#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;
class QTabWidget;

namespace qv {

class Platform;

// "数据维护": the dialog in which the user edits the label list, one label per grid row.
// "确定" writes the list to BaseData.xml before the dialog closes; every other way out
// writes nothing.
class LabelListDialog : public QDialog
{
    Q_OBJECT
public:
    LabelListDialog(Platform &platform, QWidget *parent = nullptr);

    QTableWidget *labelTable = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnMoveUp = nullptr;
    QPushButton *btnMoveDown = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The texts of the grid's rows, in order, as typed.
    QStringList rowTexts() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepareToShow();
    void addLabel();
    void insertLabel();
    void deleteLabel();
    void moveLabelUp();
    void moveLabelDown();
    void saveAndClose();
    void swapRows(int a, int b);
    void setRowText(int row, const QString &text);

    Platform &m_platform;
    QTabWidget *m_tabs = nullptr;
    bool m_filled = false;
};

// Shows the dialog modally; true when it was closed with "确定" (and the list written).
bool editLabels(Platform &platform, QWidget *parent = nullptr);

} // namespace qv
