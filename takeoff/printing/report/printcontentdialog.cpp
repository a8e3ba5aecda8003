#include "printcontentdialog.h"

#include "printdata.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

PrintContentDialog::PrintContentDialog(const SheetModel &sheet, const QString &selection,
                                       Handlers handlers, QWidget *parent)
    : QDialog(parent), m_handlers(std::move(handlers))
{
    setObjectName(u"FrmSelectPrintNR"_s);
    setWindowTitle(u"打印内容设置"_s);
    setFixedSize(406, 210);
    QFont f(u"宋体"_s);
    f.setPixelSize(12);
    setFont(f);

    allRowsButton = new QRadioButton(u"打印全部内容"_s, this);
    summaryRowsButton = new QRadioButton(u"仅打印汇总行"_s, this);
    itemRowsButton = new QRadioButton(u"仅打印\"项目名称\" ＝"_s, this);
    itemNameList = new QComboBox(this);
    itemNameList->setEditable(false);
    itemNameList->setMinimumWidth(200);
    printButton = new QPushButton(u"打 印..."_s, this);
    okButton = new QPushButton(u"确  定"_s, this);
    cancelButton = new QPushButton(u"取  消"_s, this);
    for (QPushButton *b : {printButton, okButton, cancelButton}) {
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    allRowsButton->setObjectName(u"RadioButton1"_s);
    summaryRowsButton->setObjectName(u"RadioButton2"_s);
    itemRowsButton->setObjectName(u"RadioButton3"_s);
    itemNameList->setObjectName(u"ComboBox1"_s);
    printButton->setObjectName(u"BitBtnPrint"_s);
    okButton->setObjectName(u"BitBtnOK"_s);
    cancelButton->setObjectName(u"BitBtnCancel"_s);

    auto *itemRow = new QHBoxLayout;
    itemRow->addWidget(itemRowsButton);
    itemRow->addWidget(itemNameList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 16, 12);
    layout->addWidget(allRowsButton);
    layout->addWidget(summaryRowsButton);
    layout->addLayout(itemRow);
    layout->addStretch();
    layout->addLayout(buttons);

    // The choice shown: the stored selection, and the list entry it names.
    if (selection == PrintAll)
        allRowsButton->setChecked(true);
    else if (selection == PrintSummaries)
        summaryRowsButton->setChecked(true);
    else
        itemRowsButton->setChecked(true);
    itemNameList->addItems(printItemNames(sheet));
    itemNameList->setCurrentIndex(-1);
    for (int i = 0; i < itemNameList->count(); ++i) {
        if (itemNameList->itemText(i).compare(selection, Qt::CaseInsensitive) == 0) {
            itemNameList->setCurrentIndex(i);
            break;
        }
    }

    // Choosing an item name means printing that item.
    connect(itemNameList, &QComboBox::activated, itemRowsButton, [this] { itemRowsButton->setChecked(true); });
    connect(okButton, &QPushButton::clicked, this, &PrintContentDialog::acceptSelection);
    connect(printButton, &QPushButton::clicked, this, &PrintContentDialog::printNow);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString PrintContentDialog::currentSelection() const
{
    if (allRowsButton->isChecked())
        return QString::fromUtf16(PrintAll);
    if (summaryRowsButton->isChecked())
        return QString::fromUtf16(PrintSummaries);
    return itemNameList->currentIndex() < 0 ? QString() : itemNameList->currentText();
}

void PrintContentDialog::acceptSelection()
{
    if (!m_handlers.store || m_handlers.store(currentSelection()))
        accept();
}

void PrintContentDialog::printNow()
{
    if (m_handlers.print)
        m_handlers.print(currentSelection());
}

} // namespace qv
