#include "recalculatedrowswindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

const QString RecalculatedRowsWindow::Title = u"重新计算后数值有变化的行"_s;

RecalculatedRowsWindow::RecalculatedRowsWindow(const QList<RecalculatedRow> &rows,
                                               QWidget *parent)
    : QDialog(parent), m_list(new QTreeWidget(this))
{
    setObjectName(u"RecalculatedRowsWindow"_s);
    setWindowTitle(Title);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *intro = new QLabel(
        u"打开工程时每一行都重新计算了。下列 %1 行的结果与文件中保存的不同，计算稿显示的是重新计算的结果；"
        "保存工程后文件才会改变。双击一行可在计算稿中选中该行。"_s.arg(rows.size()),
        this);
    intro->setWordWrap(true);

    m_list->setColumnCount(5);
    m_list->setHeaderLabels({u"行号"_s, u"项目名称"_s, u"保存的工程量"_s, u"重新计算的工程量"_s,
                             u"原因"_s});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const RecalculatedRow &r : rows) {
        auto *item = new QTreeWidgetItem(
            {QString::number(r.row), r.item, r.stored, r.recomputed, r.reason});
        item->setData(0, Qt::UserRole, r.row);
        for (int c : {0, 2, 3})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(1, r.item);
        item->setToolTip(4, r.reason);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    // Room beside each number and name, so that the columns do not run together.
    for (int c = 0; c < 4; ++c) {
        m_list->resizeColumnToContents(c);
        m_list->setColumnWidth(c, m_list->columnWidth(c) + 16);
    }
    m_list->header()->setStretchLastSection(true);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        Q_EMIT rowActivated(item->data(0, Qt::UserRole).toInt());
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(760, 360);
}

} // namespace qv
