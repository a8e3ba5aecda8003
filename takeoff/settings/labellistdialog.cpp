#include "labellistdialog.h"

#include "labellist.h"
#include "platform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

LabelListDialog::LabelListDialog(Platform &platform, QWidget *parent)
    : QDialog(parent), m_platform(platform)
{
    setObjectName(u"DataMaintenanceFrm"_s);
    setWindowTitle(u"数据维护"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    m_tabs = new QTabWidget(this);
    auto *page = new QWidget;
    m_tabs->addTab(page, u"标注"_s);

    labelTable = new QTableWidget(0, 1, page);
    labelTable->setObjectName(u"grdLabelList"_s);
    labelTable->setHorizontalHeaderLabels({u"标注"_s});
    labelTable->horizontalHeader()->setStretchLastSection(true);
    labelTable->setSelectionMode(QAbstractItemView::SingleSelection);
    labelTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    labelTable->setEditTriggers(QAbstractItemView::AllEditTriggers);

    auto makeButton = [page](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, page);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = makeButton(u"增加"_s, u"btnAdd"_s);
    btnInsert = makeButton(u"插入"_s, u"btnInsert"_s);
    btnDel = makeButton(u"删除"_s, u"btnDel"_s);
    btnMoveUp = makeButton(u"上移"_s, u"btnMoveUp"_s);
    btnMoveDown = makeButton(u"下移"_s, u"btnMoveDown"_s);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnInsert, btnDel, btnMoveUp, btnMoveDown})
        side->addWidget(b);
    side->addStretch(1);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(labelTable, 1);
    pageLayout->addLayout(side);

    btnOk = new QPushButton(u"确定"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(u"取消"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    btnCancel->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(bottom);

    connect(btnAdd, &QPushButton::clicked, this, &LabelListDialog::addLabel);
    connect(btnInsert, &QPushButton::clicked, this, &LabelListDialog::insertLabel);
    connect(btnDel, &QPushButton::clicked, this, &LabelListDialog::deleteLabel);
    connect(btnMoveUp, &QPushButton::clicked, this, &LabelListDialog::moveLabelUp);
    connect(btnMoveDown, &QPushButton::clicked, this, &LabelListDialog::moveLabelDown);
    connect(btnOk, &QPushButton::clicked, this, &LabelListDialog::saveAndClose);
    // Escape rejects the dialog as "取消" does.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(420, 400);
}

void LabelListDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    if (!m_filled) {
        m_filled = true;
        prepareToShow();
    }
}

void LabelListDialog::prepareToShow()
{
    QStringList labels;
    QString error;
    if (!loadLabels(m_platform.dataFolder(), labels, &error))
        m_platform.messageBox(this, error, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
    labelTable->clearContents();
    labelTable->setRowCount(int(labels.size()));
    for (int i = 0; i < labels.size(); ++i)
        setRowText(i, labels.at(i));
    if (!labels.isEmpty())
        labelTable->setCurrentCell(0, 0);
}

QStringList LabelListDialog::rowTexts() const
{
    QStringList texts;
    for (int r = 0; r < labelTable->rowCount(); ++r) {
        const QTableWidgetItem *item = labelTable->item(r, 0);
        texts.append(item ? item->text() : QString());
    }
    return texts;
}

void LabelListDialog::setRowText(int row, const QString &text)
{
    labelTable->setItem(row, 0, new QTableWidgetItem(text));
}

void LabelListDialog::addLabel()
{
    const int row = labelTable->rowCount();
    labelTable->insertRow(row);
    setRowText(row, QString());
    labelTable->setCurrentCell(row, 0);
}

void LabelListDialog::insertLabel()
{
    const int row = qMax(0, labelTable->currentRow());
    labelTable->insertRow(row);
    setRowText(row, QString());
    labelTable->setCurrentCell(row, 0);
}

void LabelListDialog::deleteLabel()
{
    const int row = labelTable->currentRow();
    if (row < 0 || row >= labelTable->rowCount())
        return;
    if (m_platform.messageBox(this, u"删除当前行确认？"_s, u"确认"_s, Platform::Icon::Question,
                              Platform::Buttons::YesNo)
        != Platform::Answer::Yes)
        return;
    labelTable->removeRow(row);
}

void LabelListDialog::swapRows(int a, int b)
{
    QTableWidgetItem *first = labelTable->takeItem(a, 0);
    QTableWidgetItem *second = labelTable->takeItem(b, 0);
    labelTable->setItem(a, 0, second ? second : new QTableWidgetItem);
    labelTable->setItem(b, 0, first ? first : new QTableWidgetItem);
    labelTable->setCurrentCell(b, 0);
}

void LabelListDialog::moveLabelUp()
{
    const int row = labelTable->currentRow();
    if (row > 0)
        swapRows(row, row - 1);
}

void LabelListDialog::moveLabelDown()
{
    const int row = labelTable->currentRow();
    if (row >= 0 && row < labelTable->rowCount() - 1)
        swapRows(row, row + 1);
}

void LabelListDialog::saveAndClose()
{
    // A cell still being edited counts with what has been typed: leaving the editor commits it.
    btnOk->setFocus();
    QString error;
    if (!writeLabels(m_platform.dataFolder(), rowTexts(), &error)) {
        // The list stays in the dialog so that nothing typed is lost; "取消" leaves it.
        m_platform.messageBox(this, error, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
        return;
    }
    accept();
}

bool editLabels(Platform &platform, QWidget *parent)
{
    LabelListDialog form(platform, parent);
    return form.exec() == QDialog::Accepted;
}

} // namespace qv
