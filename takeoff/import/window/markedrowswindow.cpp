#include "markedrowswindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::tableimport {

MarkedRowsModel::MarkedRowsModel(std::vector<MarkedRow> rows, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows))
{
}

int MarkedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MarkedRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant MarkedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const MarkedRow &r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0: return r.row;
        case 1: return r.item;
        case 2: return r.workbookQuantity;
        case 3: return r.computedQuantity;
        case 4: return r.reason;
        default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() != 1 && index.column() != 4)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && r.kind == MarkedRow::Kind::Error && index.column() == 4)
        return QColor(0xb0, 0x00, 0x00);
    return {};
}

QVariant MarkedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString titles[] = {u"行号"_s, u"项目名称"_s, u"表格中的工程量"_s, u"计算的工程量"_s, u"原因"_s};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
        return titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

const QString MarkedRowsWindow::Title = u"导入的行与表格不同之处"_s;

MarkedRowsWindow::MarkedRowsWindow(const ImportOutcome &outcome, int subtotals, QWidget *parent)
    : QDialog(parent), m_list(new QTableView(this))
{
    setObjectName(u"MarkedRowsWindow"_s);
    setWindowTitle(Title);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    QString text = u"导入了 %1 行：%2 行计算错误（红色行），%3 行计算的工程量与表格中的不同。"_s
                       .arg(outcome.rowCount).arg(outcome.errorRows).arg(outcome.differing);
    if (subtotals > 0)
        text += u"表格中的 %1 个小计行没有导入。"_s.arg(subtotals);
    text += u"双击一行可在计算稿中选中该行。"_s;
    auto *intro = new QLabel(text, this);
    intro->setWordWrap(true);

    auto *model = new MarkedRowsModel(outcome.marked, this);
    m_list->setModel(model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAlternatingRowColors(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Widths from the header and the first rows, not from every row of a long list.
    for (int c = 0; c < 4; ++c) {
        int width = m_list->fontMetrics().horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < std::min(model->rowCount(), 200); ++r)
            width = std::max(width, m_list->fontMetrics().horizontalAdvance(model->index(r, c).data().toString()));
        m_list->setColumnWidth(c, std::min(width + 24, 240));
    }
    connect(m_list, &QTableView::doubleClicked, this, [this, model](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT rowActivated(model->markedRow(index.row()).row);
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(820, 380);
}

} // namespace qv::tableimport
