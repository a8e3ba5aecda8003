#include "recalculatedrowswindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

const QString RecalculatedRowsWindow::Title = u"重新计算后数值有变化的行"_s;

RecalculatedRowsModel::RecalculatedRowsModel(QList<RecalculatedRow> rows, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows))
{
}

int RecalculatedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecalculatedRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecalculatedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RecalculatedRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case RowNumberColumn:
            return QString::number(r.row);
        case ItemColumn:
            return r.item;
        case StoredColumn:
            return r.stored();
        case RecomputedColumn:
            return r.recomputed;
        case ReasonColumn:
            return r.reasonText();
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == ItemColumn)
            return r.item;
        if (index.column() == ReasonColumn)
            return r.reasonText();
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == RowNumberColumn || index.column() == StoredColumn
            || index.column() == RecomputedColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        break;
    default:
        break;
    }
    return {};
}

QVariant RecalculatedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case RowNumberColumn:
        return u"行号"_s;
    case ItemColumn:
        return u"项目名称"_s;
    case StoredColumn:
        return u"保存的工程量"_s;
    case RecomputedColumn:
        return u"重新计算的工程量"_s;
    case ReasonColumn:
        return u"原因"_s;
    }
    return {};
}

RecalculatedRowsWindow::RecalculatedRowsWindow(const QList<RecalculatedRow> &rows,
                                               QWidget *parent)
    : QDialog(parent), m_model(new RecalculatedRowsModel(rows, this)), m_list(new QTableView(this))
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

    // A plain list: whole rows selected, no grid and no row header.
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setAlternatingRowColors(true);
    m_list->verticalHeader()->hide();
    // One height for every row, so that the view never measures the rows it does not show.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room beside each number and name, so that the columns do not run together. The widths
    // come from the header and the first rows only (the header's resize precision).
    for (int c = 0; c < RecalculatedRowsModel::ReasonColumn; ++c) {
        m_list->resizeColumnToContents(c);
        m_list->setColumnWidth(c, m_list->columnWidth(c) + 16);
    }
    m_list->horizontalHeader()->setStretchLastSection(true);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT rowActivated(m_model->sheetRow(index.row()));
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
