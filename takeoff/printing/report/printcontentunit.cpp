#include "printcontentunit.h"

#include "printdata.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

TFrmSelectPrintNR::TFrmSelectPrintNR(const SheetModel &sheet, const QString &selection,
                                     Handlers handlers, QWidget *parent)
    : QDialog(parent), m_handlers(std::move(handlers))
{
    setObjectName(u"FrmSelectPrintNR"_s);
    setWindowTitle(u"打印内容设置"_s);
    setFixedSize(406, 210);
    QFont f(u"宋体"_s);
    f.setPixelSize(12);
    setFont(f);

    RadioButton1 = new QRadioButton(u"打印全部内容"_s, this);
    RadioButton2 = new QRadioButton(u"仅打印汇总行"_s, this);
    RadioButton3 = new QRadioButton(u"仅打印\"项目名称\" ＝"_s, this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(200);
    BitBtnPrint = new QPushButton(u"打 印..."_s, this);
    BitBtnOK = new QPushButton(u"确  定"_s, this);
    BitBtnCancel = new QPushButton(u"取  消"_s, this);
    for (QPushButton *b : {BitBtnPrint, BitBtnOK, BitBtnCancel}) {
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    RadioButton1->setObjectName(u"RadioButton1"_s);
    RadioButton2->setObjectName(u"RadioButton2"_s);
    RadioButton3->setObjectName(u"RadioButton3"_s);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    BitBtnPrint->setObjectName(u"BitBtnPrint"_s);
    BitBtnOK->setObjectName(u"BitBtnOK"_s);
    BitBtnCancel->setObjectName(u"BitBtnCancel"_s);

    auto *itemRow = new QHBoxLayout;
    itemRow->addWidget(RadioButton3);
    itemRow->addWidget(ComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnPrint);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 16, 12);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addLayout(itemRow);
    layout->addStretch();
    layout->addLayout(buttons);

    // The choice shown: the stored selection, and the list entry it names.
    if (selection == PrintAll)
        RadioButton1->setChecked(true);
    else if (selection == PrintSummaries)
        RadioButton2->setChecked(true);
    else
        RadioButton3->setChecked(true);
    ComboBox1->addItems(printItemNames(sheet));
    ComboBox1->setCurrentIndex(-1);
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (ComboBox1->itemText(i).compare(selection, Qt::CaseInsensitive) == 0) {
            ComboBox1->setCurrentIndex(i);
            break;
        }
    }

    // Choosing an item name means printing that item.
    connect(ComboBox1, &QComboBox::activated, RadioButton3, [this] { RadioButton3->setChecked(true); });
    connect(BitBtnOK, &QPushButton::clicked, this, &TFrmSelectPrintNR::BitBtnOKClick);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TFrmSelectPrintNR::BitBtnPrintClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmSelectPrintNR::currentSelection() const
{
    if (RadioButton1->isChecked())
        return QString::fromUtf16(PrintAll);
    if (RadioButton2->isChecked())
        return QString::fromUtf16(PrintSummaries);
    return ComboBox1->currentIndex() < 0 ? QString() : ComboBox1->currentText();
}

void TFrmSelectPrintNR::BitBtnOKClick()
{
    if (!m_handlers.store || m_handlers.store(currentSelection()))
        accept();
}

void TFrmSelectPrintNR::BitBtnPrintClick()
{
    if (m_handlers.print)
        m_handlers.print(currentSelection());
}

} // namespace qv
