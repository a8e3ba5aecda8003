#include "sheetview.h"

#include "sheetmodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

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
    m_styleRowHeight = verticalHeader()->defaultSectionSize();
    // A width changed while the mouse holds the header is the user's.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col) { columnResized(col); });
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
    if (event->type() == QEvent::FontChange) {
        followFont();
        // Another font: the multi-line rows need other heights.
        if (m_model)
            adjustRowHeights(1, m_model->lastRow());
    }
}

void SheetView::followFont()
{
    // The style sheet keeps the headers on the font they started with; the sheet's font is
    // theirs too, and rows grow with it (never below the style's height).
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->setFont(font());
        header->viewport()->setFont(font());
    }
    QTextLayout layout(u"国Ag"_s, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    const qreal lineHeight = line.height();
    layout.endLayout();
    const int rowHeight = std::max(m_styleRowHeight, int(std::ceil(lineHeight)) + 8);
    if (verticalHeader()->defaultSectionSize() != rowHeight)
        verticalHeader()->setDefaultSectionSize(rowHeight);
}

void SheetView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitExpressionColumn();
}

bool SheetView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
    }
    return QTableView::eventFilter(watched, event);
}

void SheetView::columnResized(int col)
{
    if (m_fitting)
        return;
    if (m_headerPressed)
        m_dragged.insert(col);
    // Until the user drags it, the expression column is as wide as the window allows, also
    // after the program has set its width.
    fitExpressionColumn();
}

void SheetView::fitExpressionColumn()
{
    const int expression = SheetCol::JSBDS;
    if (!m_model || m_dragged.contains(expression) || isColumnHidden(expression))
        return;
    int others = 0;
    for (int c = 0; c < SheetCol::Count; ++c) {
        if (c != expression && !isColumnHidden(c))
            others += columnWidth(c);
    }
    const int width = std::max(defaultColumnWidth(expression), viewport()->width() - others);
    if (width == columnWidth(expression))
        return;
    m_fitting = true;
    setColumnWidth(expression, width);
    m_fitting = false;
}

bool SheetView::cellTextFits(int col, int row) const
{
    if (!m_model || !m_model->isDataRow(row))
        return true;
    const QModelIndex index = m_model->indexOf(col, row);
    if (m_model->cell(col, row).isEmpty())
        return true;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, columnWidth(col), rowHeight(row - 1));
    const QSize needed = itemDelegateForIndex(index)->sizeHint(option, index);
    return needed.width() <= option.rect.width() && needed.height() <= option.rect.height();
}

bool SheetView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_model) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const int row = index.row() + 1;
        if (index.isValid() && !cellTextFits(index.column(), row)) {
            // As rich text so that an expression such as "a<b" shows as typed, lines kept.
            const QString tip = u"<p style=\"white-space:pre-wrap\">"_s
                + m_model->cell(index.column(), row).toHtmlEscaped() + u"</p>"_s;
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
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
