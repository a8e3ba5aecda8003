#include "handbookgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace qv::metalbook {

HandbookGridModel::HandbookGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_cells = {QStringList{QString()}};
    m_widths = {DefaultColumnWidth};
    m_alignments = {Qt::AlignLeft | Qt::AlignVCenter};
}

void HandbookGridModel::setColCount(int count)
{
    count = std::max(count, 1);
    if (count == m_cols)
        return;
    beginResetModel();
    for (auto &row : m_cells)
        row.resize(count);
    m_widths.resize(count, DefaultColumnWidth);
    m_alignments.resize(count, Qt::AlignLeft | Qt::AlignVCenter);
    m_cols = count;
    endResetModel();
    Q_EMIT columnWidthsChanged();
}

void HandbookGridModel::setGridRowCount(int count)
{
    count = std::max(count, 1);
    if (count == m_rows)
        return;
    if (count > m_rows) {
        beginInsertRows({}, m_rows - 1, count - 2);
        while (m_cells.size() < count) {
            QStringList row;
            row.resize(m_cols);
            m_cells.append(row);
        }
        m_rows = count;
        endInsertRows();
    } else {
        beginRemoveRows({}, count - 1, m_rows - 2);
        m_cells.resize(count);
        m_rows = count;
        endRemoveRows();
    }
}

QString HandbookGridModel::cell(int col, int row) const
{
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows)
        return {};
    return m_cells[row][col];
}

void HandbookGridModel::setCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows)
        return;
    at(col, row) = text;
    if (row == 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    else if (col > 0)
        Q_EMIT dataChanged(index(row - 1, col - 1), index(row - 1, col - 1));
}

void HandbookGridModel::clearCells()
{
    beginResetModel();
    for (auto &row : m_cells)
        for (auto &text : row)
            text.clear();
    endResetModel();
}

bool HandbookGridModel::rowHasText(int row) const
{
    for (int col = 1; col < m_cols; ++col)
        if (!cell(col, row).isEmpty())
            return true;
    return false;
}

int HandbookGridModel::colWidth(int col) const
{
    return col >= 0 && col < m_cols ? m_widths[col] : DefaultColumnWidth;
}

void HandbookGridModel::setColWidth(int col, int width)
{
    if (col < 0 || col >= m_cols)
        return;
    m_widths[col] = width;
    Q_EMIT columnWidthsChanged();
}

Qt::Alignment HandbookGridModel::colAlignment(int col) const
{
    return col >= 0 && col < m_cols ? m_alignments[col] : Qt::AlignLeft | Qt::AlignVCenter;
}

void HandbookGridModel::setColAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= m_cols)
        return;
    m_alignments[col] = alignment | Qt::AlignVCenter;
    if (m_rows > 1 && col > 0)
        Q_EMIT dataChanged(index(0, col - 1), index(m_rows - 2, col - 1),
                           {Qt::TextAlignmentRole});
}

int HandbookGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows - 1;
}

int HandbookGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols - 1;
}

QVariant HandbookGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(col, row);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(colAlignment(col));
    default:
        return {};
    }
}

bool HandbookGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.column() + 1, index.row() + 1, value.toString());
    return true;
}

Qt::ItemFlags HandbookGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant HandbookGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? QVariant(cell(section + 1, 0))
                                             : QVariant(QString::number(section + 1));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QWidget *HandbookGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        editor->installEventFilter(const_cast<HandbookGridDelegate *>(this));
    return editor;
}

bool HandbookGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *editor = qobject_cast<QWidget *>(watched)) {
                // The row rule looks at the cell texts, so the typed text must be in the model.
                Q_EMIT commitData(editor);
                Q_EMIT editKeyDown(key);
            }
        }
    }
    // The key goes on to the editor and the view as usual.
    return QStyledItemDelegate::eventFilter(watched, event);
}

HandbookGridView::HandbookGridView(QWidget *parent)
    : QTableView(parent)
    , m_model(new HandbookGridModel(this))
    , m_menu(new QMenu(this))
{
    setVerticalHeader(new WholeRowsHeader(this));
    setModel(m_model);
    auto *delegate = new HandbookGridDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &HandbookGridDelegate::editKeyDown, this, &HandbookGridView::editKeyDown);

    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    horizontalHeader()->setDefaultSectionSize(HandbookGridModel::DefaultColumnWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(0, 255, 0)); // lime
    pal.setColor(QPalette::HighlightedText, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0, 255, 0));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setStyleSheet(u"QTableView { gridline-color: rgb(208, 215, 229); }"_s);

    auto add = [this](const QString &text, QKeySequence key, void (HandbookGridView::*slot)()) {
        auto *action = m_menu->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
    };
    add(u"剪切"_s, QKeySequence::Cut, &HandbookGridView::cutSelection);
    add(u"复制"_s, QKeySequence::Copy, &HandbookGridView::copySelection);
    add(u"粘贴"_s, QKeySequence::Paste, &HandbookGridView::paste);
    m_menu->addSeparator();
    add(u"删除"_s, QKeySequence::Delete, &HandbookGridView::deleteSelection);
    m_menu->addSeparator();
    auto *all = m_menu->addAction(u"全选"_s);
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, this, &QTableView::selectAll);

    connect(m_model, &HandbookGridModel::columnWidthsChanged, this, &HandbookGridView::applyWidths);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HandbookGridView::applyWidths);
}

void HandbookGridView::scrollToTopLeft()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

int HandbookGridView::wholeRowsHeight() const
{
    const QHeaderView *rows = verticalHeader();
    const int available = viewport()->height();
    const int first = rows->logicalIndexAt(0);
    if (first < 0)
        return available;
    int row = first;
    int used = rows->sectionViewportPosition(first);
    while (row < m_model->rowCount() && used + rows->sectionSize(row) <= available)
        used += rows->sectionSize(row++);
    // A row that is cut off is not drawn; when none is, or not even the first row fits,
    // everything is.
    return row < m_model->rowCount() && row > first ? used : available;
}

void HandbookGridView::paintEvent(QPaintEvent *event)
{
    const int height = wholeRowsHeight();
    if (height >= viewport()->height())
        return QTableView::paintEvent(event);
    QPaintEvent whole(event->region() & QRect(0, 0, viewport()->width(), height));
    QTableView::paintEvent(&whole);
}

void HandbookGridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The empty strip below the last whole row must not be moved in among the rows.
    if (dy != 0)
        viewport()->update();
}

void WholeRowsHeader::paintEvent(QPaintEvent *event)
{
    const auto *grid = static_cast<const HandbookGridView *>(parentWidget());
    const int height = grid->wholeRowsHeight();
    if (height >= viewport()->height())
        return QHeaderView::paintEvent(event);
    QPaintEvent whole(event->region() & QRect(0, 0, viewport()->width(), height));
    QHeaderView::paintEvent(&whole);
}

void HandbookGridView::applyWidths()
{
    for (int col = 1; col < m_model->colCount(); ++col)
        horizontalHeader()->resizeSection(col - 1, m_model->colWidth(col));
}

int HandbookGridView::currentGridRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

QString HandbookGridView::selectedText() const
{
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return {};
    int top = indexes.first().row(), bottom = top;
    int left = indexes.first().column(), right = left;
    for (const QModelIndex &index : indexes) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int col = left; col <= right; ++col)
            cells << m_model->cell(col + 1, row + 1);
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n');
}

void HandbookGridView::copySelection()
{
    const QString text = selectedText();
    if (!text.isNull())
        QApplication::clipboard()->setText(text);
}

void HandbookGridView::cutSelection()
{
    copySelection();
    deleteSelection();
}

void HandbookGridView::deleteSelection()
{
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes)
        m_model->setCell(index.column() + 1, index.row() + 1, QString());
}

void HandbookGridView::pasteText(const QString &text)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || text.isEmpty())
        return;
    QString block = text;
    block.replace(u"\r\n"_s, u"\n"_s);
    if (block.endsWith(u'\n'))
        block.chop(1); // spreadsheets end a copied block with a line break
    const QStringList lines = block.split(u'\n');
    const int firstRow = current.row() + 1;
    const int firstCol = current.column() + 1;
    const int lastRow = firstRow + int(lines.size()) - 1;
    if (lastRow >= m_model->gridRowCount())
        m_model->setGridRowCount(lastRow + 1);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        for (int j = 0; j < cells.size(); ++j) {
            const int col = firstCol + j;
            if (col < m_model->colCount())
                m_model->setCell(col, firstRow + i, cells[j]);
        }
    }
}

void HandbookGridView::setRowsFitText(bool fit)
{
    verticalHeader()->setSectionResizeMode(fit ? QHeaderView::ResizeToContents
                                               : QHeaderView::Fixed);
    if (!fit)
        for (int row = 0; row < m_model->rowCount(); ++row)
            verticalHeader()->resizeSection(row, verticalHeader()->defaultSectionSize());
}

void HandbookGridView::paste()
{
    pasteText(QApplication::clipboard()->text());
}

void HandbookGridView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copySelection();
    } else if (event == QKeySequence::Cut) {
        cutSelection();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Delete && state() != QAbstractItemView::EditingState) {
        deleteSelection();
    } else {
        QTableView::keyPressEvent(event);
    }
}

void HandbookGridView::contextMenuEvent(QContextMenuEvent *event)
{
    m_menu->exec(event->globalPos());
}

} // namespace qv::metalbook
