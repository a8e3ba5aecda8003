#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace qv {

class SheetModel;

// The dialog "打印内容设置": chooses what a print takes from the sheet (all rows, summary rows
// only, or the rows of one item name), stores the choice or prints with it at once.
class PrintContentDialog : public QDialog
{
    Q_OBJECT

public:
    // "确  定" hands the choice to `store`, which writes it to the settings and returns false
    // when that failed (the dialog then stays open); "打 印..." hands it to `print`.
    struct Handlers
    {
        std::function<bool(const QString &selection)> store;
        std::function<void(const QString &selection)> print;
    };

    PrintContentDialog(const SheetModel &sheet, const QString &selection, Handlers handlers,
                       QWidget *parent = nullptr);

    // The print selection the dialog shows: "##", "$$" or the list's text.
    QString currentSelection() const;

    QRadioButton *allRowsButton; // 打印全部内容
    QRadioButton *summaryRowsButton; // 仅打印汇总行
    QRadioButton *itemRowsButton; // 仅打印"项目名称" ＝
    QComboBox *itemNameList;
    QPushButton *printButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

private:
    void acceptSelection();
    void printNow();

    Handlers m_handlers;
};

} // namespace qv
