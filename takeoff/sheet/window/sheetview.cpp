#include "sheetview.h"

#include "sheetmodel.h"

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
    // Lines by the breaks in the text and by wrapping at the column's width; measuring
    // directly is far cheaper than asking the delegate for every cell.
    const QFontMetrics fm(font());
    const int widest = fm.maxWidth();
    constexpr int padding = 8;
    int lines = 1;
    for (int c = 0; c < SheetCol::Count; ++c) {
        if (isColumnHidden(c))
            continue;
        const QString &text = m_model->cell(c, row);
        if (text.isEmpty())
            continue;
        const int width = std::max(columnWidth(c) - padding, 1);
        int cellLines = 0;
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            // Short lines fit whatever their characters; only long ones are measured.
            const int advance = line.size() * widest <= width
                ? 0
                : fm.horizontalAdvance(line.toString());
            cellLines += std::max(1, (advance + width - 1) / width);
        }
        lines = std::max(lines, cellLines);
    }
    return lines * fm.lineSpacing() + padding;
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
