#include "sheetview.h"

#include "sheetmodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace qv {

QWidget *SheetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(u"SheetEditor"_s);
    editor->setFrame(false);
    Q_EMIT editorCreated(editor);
    return editor;
}

SheetView::SheetView(QWidget *parent) : QTableView(parent), m_delegate(new SheetDelegate(this))
{
    setObjectName(u"EjunDataGrid1"_s);
    setItemDelegate(m_delegate);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setStyleSheet(u"QTableView { gridline-color: rgb(208, 215, 229); }"_s);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    setSelectionColour(QColor(0xc6, 0xdb, 0xf5));
}

int SheetView::defaultColumnWidth(int col)
{
    static const int widths[] = {40, 130, 150, 520, 90, 60, 70, 40, 40};
    return col >= 0 && col < 9 ? widths[col] : 80;
}

void SheetView::setSheetModel(SheetModel *model)
{
    m_model = model;
    setModel(model);
    for (int c = 0; c < SheetCol::Count; ++c)
        setColumnWidth(c, defaultColumnWidth(c));
    // Column 0 is the row-number column, drawn by the vertical header.
    setColumnHidden(SheetCol::RowNo, true);
    setColumnHidden(SheetCol::Kind, true);
    setColumnHidden(SheetCol::IsError, true);
    connect(model, &SheetModel::rowsTextChanged, this, &SheetView::adjustRowHeights);
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { adjustRowHeights(1, m_model->lastRow()); });
}

void SheetView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // Another font: the multi-line rows need other heights.
    if (event->type() == QEvent::FontChange && m_model)
        adjustRowHeights(1, m_model->lastRow());
}

void SheetView::adjustRowHeights(int firstRow, int lastRow)
{
    QHeaderView *rows = verticalHeader();
    const int normal = rows->defaultSectionSize();
    lastRow = std::min(lastRow, m_model->lastRow());
    for (int r = std::max(firstRow, 1); r <= lastRow; ++r) {
        const int wanted = m_model->rowHasLineBreak(r) ? std::max(normal, heightOfRow(r)) : normal;
        if (rows->sectionSize(r - 1) != wanted)
            setRowHeight(r - 1, wanted);
    }
}

int SheetView::heightOfRow(int row) const
{
    // Cells that may need more than one line are measured by the delegate that draws them:
    // its text layout knows the fallback fonts of Chinese glyphs, whose lines are taller than
    // the sheet font's own. Short one-line cells fit whatever their characters.
    const QFontMetrics fm(font());
    const int widest = fm.maxWidth();
    constexpr int padding = 8;
    QStyleOptionViewItem option;
    bool optionReady = false;
    int height = 0;
    for (int c = 0; c < SheetCol::Count; ++c) {
        if (isColumnHidden(c))
            continue;
        const QString &text = m_model->cell(c, row);
        if (text.isEmpty())
            continue;
        const int width = columnWidth(c);
        const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
        if (!multiLine && text.size() * widest <= width - padding)
            continue;
        if (!optionReady) {
            initViewItemOption(&option);
            optionReady = true;
        }
        const QModelIndex index = m_model->indexOf(c, row);
        option.rect = QRect(0, 0, width, rowHeight(row - 1));
        height = std::max(height, itemDelegateForIndex(index)->sizeHint(option, index).height());
    }
    // The grid line is drawn inside the row.
    return height + (showGrid() ? 1 : 0);
}

int SheetView::currentSheetRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int SheetView::currentSheetCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void SheetView::setCurrentCell(int col, int row)
{
    if (!m_model || !m_model->isDataRow(row))
        return;
    setCurrentIndex(m_model->index(row - 1, col));
}

QList<int> SheetView::wholeSelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        rows.append(i.row() + 1);
    return rows;
}

int SheetView::selectionTopRow() const
{
    int top = 0;
    if (selectionModel()) {
        const QItemSelection sel = selectionModel()->selection();
        for (const QItemSelectionRange &r : sel)
            top = top == 0 ? r.top() + 1 : std::min(top, r.top() + 1);
    }
    return top ? top : currentSheetRow();
}

int SheetView::selectionBottomRow() const
{
    int bottom = 0;
    if (selectionModel()) {
        const QItemSelection sel = selectionModel()->selection();
        for (const QItemSelectionRange &r : sel)
            bottom = std::max(bottom, r.bottom() + 1);
    }
    return bottom ? bottom : currentSheetRow();
}

void SheetView::setSelectionColour(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, colour);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, colour);
    pal.setColor(QPalette::Active, QPalette::HighlightedText, QColor(Qt::black));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(Qt::black));
    setPalette(pal);
}

QColor SheetView::selectionColour() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

} // namespace qv
