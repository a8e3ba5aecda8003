#include "datamaintenance.h"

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

TDataMaintenanceFrm::TDataMaintenanceFrm(Platform &platform, QWidget *parent)
    : QDialog(parent), m_platform(platform)
{
    setObjectName(u"DataMaintenanceFrm"_s);
    setWindowTitle(u"数据维护"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    m_tabs = new QTabWidget(this);
    auto *page = new QWidget;
    m_tabs->addTab(page, u"标注"_s);

    grdLabelList = new QTableWidget(0, 1, page);
    grdLabelList->setObjectName(u"grdLabelList"_s);
    grdLabelList->setHorizontalHeaderLabels({u"标注"_s});
    grdLabelList->horizontalHeader()->setStretchLastSection(true);
    grdLabelList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLabelList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLabelList->setEditTriggers(QAbstractItemView::AllEditTriggers);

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
    pageLayout->addWidget(grdLabelList, 1);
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

    connect(btnAdd, &QPushButton::clicked, this, &TDataMaintenanceFrm::btnAddClick);
    connect(btnInsert, &QPushButton::clicked, this, &TDataMaintenanceFrm::btnInsertClick);
    connect(btnDel, &QPushButton::clicked, this, &TDataMaintenanceFrm::btnDelClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &TDataMaintenanceFrm::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TDataMaintenanceFrm::btnMoveDownClick);
    connect(btnOk, &QPushButton::clicked, this, &TDataMaintenanceFrm::btnOkClick);
    // Escape rejects the dialog as "取消" does.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(420, 400);
}

void TDataMaintenanceFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    if (!m_filled) {
        m_filled = true;
        FormShow();
    }
}

void TDataMaintenanceFrm::FormShow()
{
    QStringList labels;
    QString error;
    if (!LoadLabels(m_platform.dataFolder(), labels, &error))
        m_platform.messageBox(this, error, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
    grdLabelList->clearContents();
    grdLabelList->setRowCount(int(labels.size()));
    for (int i = 0; i < labels.size(); ++i)
        setRowText(i, labels.at(i));
    if (!labels.isEmpty())
        grdLabelList->setCurrentCell(0, 0);
}

QStringList TDataMaintenanceFrm::rowTexts() const
{
    QStringList texts;
    for (int r = 0; r < grdLabelList->rowCount(); ++r) {
        const QTableWidgetItem *item = grdLabelList->item(r, 0);
        texts.append(item ? item->text() : QString());
    }
    return texts;
}

void TDataMaintenanceFrm::setRowText(int row, const QString &text)
{
    grdLabelList->setItem(row, 0, new QTableWidgetItem(text));
}

void TDataMaintenanceFrm::btnAddClick()
{
    const int row = grdLabelList->rowCount();
    grdLabelList->insertRow(row);
    setRowText(row, QString());
    grdLabelList->setCurrentCell(row, 0);
}

void TDataMaintenanceFrm::btnInsertClick()
{
    const int row = qMax(0, grdLabelList->currentRow());
    grdLabelList->insertRow(row);
    setRowText(row, QString());
    grdLabelList->setCurrentCell(row, 0);
}

void TDataMaintenanceFrm::btnDelClick()
{
    const int row = grdLabelList->currentRow();
    if (row < 0 || row >= grdLabelList->rowCount())
        return;
    if (m_platform.messageBox(this, u"删除当前行确认？"_s, u"确认"_s, Platform::Icon::Question,
                              Platform::Buttons::YesNo)
        != Platform::Answer::Yes)
        return;
    grdLabelList->removeRow(row);
}

void TDataMaintenanceFrm::swapRows(int a, int b)
{
    QTableWidgetItem *first = grdLabelList->takeItem(a, 0);
    QTableWidgetItem *second = grdLabelList->takeItem(b, 0);
    grdLabelList->setItem(a, 0, second ? second : new QTableWidgetItem);
    grdLabelList->setItem(b, 0, first ? first : new QTableWidgetItem);
    grdLabelList->setCurrentCell(b, 0);
}

void TDataMaintenanceFrm::btnMoveUpClick()
{
    const int row = grdLabelList->currentRow();
    if (row > 0)
        swapRows(row, row - 1);
}

void TDataMaintenanceFrm::btnMoveDownClick()
{
    const int row = grdLabelList->currentRow();
    if (row >= 0 && row < grdLabelList->rowCount() - 1)
        swapRows(row, row + 1);
}

void TDataMaintenanceFrm::btnOkClick()
{
    // A cell still being edited counts with what has been typed: leaving the editor commits it.
    btnOk->setFocus();
    QString error;
    if (!WriteLabels(m_platform.dataFolder(), rowTexts(), &error)) {
        // The list stays in the dialog so that nothing typed is lost; "取消" leaves it.
        m_platform.messageBox(this, error, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
        return;
    }
    accept();
}

bool EditLabels(Platform &platform, QWidget *parent)
{
    TDataMaintenanceFrm form(platform, parent);
    return form.exec() == QDialog::Accepted;
}

} // namespace qv
