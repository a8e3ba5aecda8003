#include "sheetview.h"

#include "sheetmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QScreen>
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

namespace {

// One line as drawn: the item (line of the summary text) it belongs to, and where it sits
// below the top of the text.
struct DrawnLine
{
    int item = 0;
    int start = 0;
    int length = 0;
    qreal top = 0;
    qreal height = 0;
};

constexpr int SummaryTextPadding = 4; // above and below the lines

bool isSummaryTextCell(const QModelIndex &index)
{
    const auto *model = qobject_cast<const SheetModel *>(index.model());
    return model && (index.column() == SheetCol::JSBDS || index.column() == SheetCol::dw)
           && model->isSummaryRow(SheetModel::sheetRow(index));
}

// Marks beside the items of a summary row (the bill codes they are tied to): smaller and in
// a quiet blue, apart from the sheet's own text.
constexpr QRgb MarkColour = 0xff1f4e9a;
constexpr int MarkGap = 12; // at least this far from the item text

QStringList summaryLines(const QString &text)
{
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    lines.replace(u'\r', u'\n');
    return lines.split(u'\n');
}

int textMargin(const QStyleOptionViewItem &option)
{
    const QStyle *style = option.widget ? option.widget->style() : nullptr;
    return style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1
                 : 3;
}

// The item lines of a summary row wrapped at the expression column's width.
QList<DrawnLine> layOutItems(const QStringList &items, const QFont &font, qreal width)
{
    QList<DrawnLine> lines;
    qreal y = 0;
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (int i = 0; i < items.size(); ++i) {
        QTextLayout layout(items.at(i), font);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(width, 1));
            lines.append({i, line.textStart(), line.textLength(), y, line.height()});
            y += line.height();
        }
        layout.endLayout();
    }
    return lines;
}

qreal expressionTextWidth(const QStyleOptionViewItem &option)
{
    const auto *view = qobject_cast<const QTableView *>(option.widget);
    const int width = view ? view->columnWidth(SheetCol::JSBDS) : option.rect.width();
    return width - 2 * textMargin(option);
}

} // namespace

void SheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    if (!isSummaryTextCell(index)) {
        const auto *model = qobject_cast<const SheetModel *>(index.model());
        if (model && !model->rowHasLineBreak(SheetModel::sheetRow(index))) {
            // A row of one line height shows one line: a text too long for it ends in "…"
            // (the tooltip has all of it) rather than in cut halves of wrapped lines.
            QStyleOptionViewItem opt = option;
            opt.features &= ~QStyleOptionViewItem::WrapText;
            opt.textElideMode = Qt::ElideRight;
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QStringList items =
        summaryLines(index.siblingAtColumn(SheetCol::JSBDS).data().toString());
    const QList<DrawnLine> lines = layOutItems(items, opt.font, expressionTextWidth(opt));
    if (lines.isEmpty())
        return;
    const qreal total = lines.constLast().top + lines.constLast().height;
    const QRect area = opt.rect.adjusted(textMargin(opt), SummaryTextPadding, -textMargin(opt),
                                         -SummaryTextPadding);
    // Centred as other cells are while everything fits, otherwise from the top.
    const qreal top = total <= area.height() ? area.top() + (area.height() - total) / 2
                                             : area.top();
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled
                                           ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText
                                                      : QPalette::Text));
    painter->setFont(opt.font);
    const Qt::Alignment horizontal = opt.displayAlignment & Qt::AlignHorizontal_Mask;
    // The model's text: the option's has its line breaks turned into line separators.
    const bool expression = index.column() == SheetCol::JSBDS;
    const QStringList own = expression ? items : summaryLines(index.data().toString());
    const QStringList marks =
        expression ? index.data(SheetModel::ItemMarksRole).toStringList() : QStringList();
    QFont markFont = opt.font;
    markFont.setPointSizeF(markFont.pointSizeF() > 0 ? markFont.pointSizeF() * 0.85 : 8);
    const QFontMetricsF textMetrics(opt.font);
    const QFontMetricsF markMetrics(markFont);
    int lastItem = -1;
    for (const DrawnLine &line : lines) {
        // Only whole lines: a line that would be cut waits for the tooltip.
        if (top + line.top + line.height > area.bottom() + 1)
            break;
        const bool firstOfItem = line.item != lastItem;
        if (!expression && !firstOfItem)
            continue; // a unit stands beside the first line of its item
        lastItem = line.item;
        const QString part = expression ? own.at(line.item).mid(line.start, line.length)
                                        : own.value(line.item);
        const QRectF box(area.left(), top + line.top, area.width(), line.height);
        painter->drawText(box, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, part);
        if (!firstOfItem || marks.value(line.item).isEmpty())
            continue;
        // The mark beside the item's first line, on the side with room for it; none where
        // the text leaves no room (the tooltip has it).
        const QString mark = u"清单 "_s + marks.value(line.item);
        const qreal markWidth = markMetrics.horizontalAdvance(mark);
        const qreal textWidth = textMetrics.horizontalAdvance(part);
        const qreal textLeft = horizontal & Qt::AlignRight ? box.right() - textWidth
                               : horizontal & Qt::AlignHCenter ? box.center().x() - textWidth / 2
                                                               : box.left();
        const qreal roomRight = box.right() - (textLeft + textWidth);
        const qreal roomLeft = textLeft - box.left();
        Qt::Alignment side;
        if (roomRight >= markWidth + MarkGap)
            side = Qt::AlignRight;
        else if (roomLeft >= markWidth + MarkGap)
            side = Qt::AlignLeft;
        else
            continue;
        painter->save();
        painter->setFont(markFont);
        if (!selected)
            painter->setPen(QColor::fromRgba(MarkColour));
        painter->drawText(box, int(side | Qt::AlignVCenter) | Qt::TextSingleLine, mark);
        painter->restore();
    }
    painter->restore();
}

QSize SheetDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isSummaryTextCell(index))
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStringList items =
        summaryLines(index.siblingAtColumn(SheetCol::JSBDS).data().toString());
    const QList<DrawnLine> lines = layOutItems(items, opt.font, expressionTextWidth(opt));
    const qreal total = lines.isEmpty() ? 0 : lines.constLast().top + lines.constLast().height;
    int width = 0;
    const QFontMetrics fm(opt.font);
    const QStringList own = index.column() == SheetCol::JSBDS
                               ? QStringList() : summaryLines(index.data().toString());
    for (const QString &unit : own)
        width = std::max(width, fm.horizontalAdvance(unit));
    if (index.column() == SheetCol::JSBDS)
        width = int(std::ceil(expressionTextWidth(opt)));
    return {width + 2 * textMargin(opt), int(std::ceil(total)) + 2 * SummaryTextPadding};
}

SheetView::SheetView(QWidget *parent) : QTableView(parent), m_delegate(new SheetDelegate(this))
{
    setObjectName(u"EjunDataGrid1"_s);
    setItemDelegate(m_delegate);
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, &SheetView::fitNextSlice);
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
    // Rows that come or go while heights are fitted in the background move the rows that
    // still wait: removed rows above the next one pull later rows up into the done part.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (m_fitNext == 0)
            return;
        const int n = last - first + 1;
        m_fitNext = std::max(1, std::min(m_fitNext, first + 1));
        m_fitFirst = std::min(m_fitFirst, m_fitNext);
        m_fitLast = std::max(m_fitNext, m_fitLast - n);
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (m_fitNext != 0 && first + 1 <= m_fitLast)
            m_fitLast += last - first + 1;
    });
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
        QStringList parts;
        if (index.isValid() && !cellTextFits(index.column(), row))
            parts << m_model->cell(index.column(), row);
        // The notes on a summary row's items (the bill codes they are tied to).
        if (index.isValid() && m_model->isSummaryRow(row)) {
            const QString notes = index.data(Qt::ToolTipRole).toString();
            if (!notes.isEmpty())
                parts << notes;
        }
        if (!parts.isEmpty()) {
            // As rich text so that an expression such as "a<b" shows as typed, lines kept.
            const QString tip = u"<p style=\"white-space:pre-wrap\">"_s
                + parts.join(u"\n\n"_s).toHtmlEscaped() + u"</p>"_s;
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

namespace {
// Up to this many rows are fitted at once; more go to the background.
constexpr int FitAtOnce = 2000;
// Time one background slice may take, well below what a typing user notices.
constexpr qint64 SliceMs = 15;
} // namespace

void SheetView::adjustRowHeights(int firstRow, int lastRow)
{
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, m_model->lastRow());
    if (lastRow - firstRow < FitAtOnce) {
        fitRows(firstRow, lastRow);
        return;
    }
    // What the user sees first, then the rest a slice at a time.
    const int top = std::max(rowAt(0) + 1, firstRow);
    const int seen = rowAt(viewport()->height()) + 1;
    const int bottom = std::min(seen > 0 ? seen : top + 100, lastRow);
    if (top <= bottom)
        fitRows(top, bottom);
    if (m_fitNext == 0) {
        m_fitFirst = m_fitNext = firstRow;
        m_fitLast = lastRow;
    } else {
        m_fitNext = std::min(m_fitNext, firstRow);
        m_fitFirst = std::min(m_fitFirst, m_fitNext);
        m_fitLast = std::max(m_fitLast, lastRow);
    }
    Q_EMIT rowHeightsProgress(m_fitNext - m_fitFirst, m_fitLast - m_fitFirst + 1);
    m_fitTimer.start();
}

void SheetView::fitRows(int firstRow, int lastRow)
{
    QHeaderView *rows = verticalHeader();
    const int normal = rows->defaultSectionSize();
    // A header that paints finds the position of each resized row at once, and that position
    // is a sum over every row above it: many rows resized in one go would cost their count
    // times the length of the sheet. Without painting the positions are summed once, after.
    const bool painting = rows->updatesEnabled();
    const bool many = lastRow - firstRow > 64;
    if (many && painting)
        rows->setUpdatesEnabled(false);
    for (int r = std::max(firstRow, 1); r <= lastRow; ++r) {
        const int wanted = m_model->rowHasLineBreak(r) ? std::max(normal, heightOfRow(r)) : normal;
        if (rows->sectionSize(r - 1) != wanted)
            setRowHeight(r - 1, wanted);
    }
    if (many && painting) {
        rows->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void SheetView::fitNextSlice()
{
    if (m_fitNext == 0 || !m_model) {
        m_fitTimer.stop();
        return;
    }
    m_fitLast = std::min(m_fitLast, m_model->lastRow());
    QElapsedTimer clock;
    clock.start();
    constexpr int Step = 512;
    while (m_fitNext <= m_fitLast && !clock.hasExpired(SliceMs)) {
        const int to = std::min(m_fitNext + Step - 1, m_fitLast);
        fitRows(m_fitNext, to);
        m_fitNext = to + 1;
    }
    const int total = m_fitLast - m_fitFirst + 1;
    if (m_fitNext > m_fitLast) {
        m_fitNext = m_fitFirst = m_fitLast = 0;
        m_fitTimer.stop();
        Q_EMIT rowHeightsProgress(total, total);
    } else {
        Q_EMIT rowHeightsProgress(m_fitNext - m_fitFirst, total);
    }
}

void SheetView::finishRowHeights()
{
    if (m_fitNext == 0)
        return;
    const int total = m_fitLast - m_fitFirst + 1;
    fitRows(m_fitNext, std::min(m_fitLast, m_model->lastRow()));
    m_fitNext = m_fitFirst = m_fitLast = 0;
    m_fitTimer.stop();
    Q_EMIT rowHeightsProgress(total, total);
}

namespace {
// Lines of a summary text as the delegate splits them ("\r\n", "\r" and "\n" end a line).
int lineCount(const QString &text)
{
    int lines = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || (c == u'\r' && (i + 1 == n || text.at(i + 1) != u'\n')))
            ++lines;
    }
    return lines;
}
} // namespace

int SheetView::summaryHeightCap() const
{
    const QScreen *where = screen();
    const int screenHeight = where ? where->availableGeometry().height() : 768;
    return std::max(10 * verticalHeader()->defaultSectionSize(), screenHeight / 2);
}

int SheetView::heightOfRow(int row) const
{
    // A summary whose lines alone, each at least one line of the font high, reach the cap
    // takes the cap without laying out its text (summaries of many items are long to lay out).
    if (m_model->isSummaryRow(row) && !isColumnHidden(SheetCol::JSBDS)) {
        const QFontMetricsF lineMetrics(font());
        const int cap = summaryHeightCap();
        const qreal linesHigh = lineCount(m_model->cell(SheetCol::JSBDS, row)) * lineMetrics.height()
                                + 2 * SummaryTextPadding;
        if (linesHigh >= cap)
            return cap + (showGrid() ? 1 : 0);
    }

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
    // A summary of very long item names is never taller than half the screen; what does not
    // fit is in the tooltip.
    if (m_model->isSummaryRow(row))
        height = std::min(height, summaryHeightCap());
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
