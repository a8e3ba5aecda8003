#include "valstringgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTimer>

namespace qv {

// Hands Enter and the other keys typed into a cell editor to the grid's key handler.
class ValStringGridDelegate : public QStyledItemDelegate
{
public:
    explicit ValStringGridDelegate(ValStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress
            && m_grid->editorKey(editor, static_cast<QKeyEvent *>(event)->key()))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ValStringGrid *m_grid;
};

ValStringGrid::ValStringGrid(QWidget *parent) : QTableWidget(2, 2, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new ValStringGridDelegate(this));
    setTabKeyNavigation(true);
    styleFixedCells();
}

void ValStringGrid::setColCount(int count)
{
    setColumnCount(qMax(2, count));
    styleFixedCells();
}

void ValStringGrid::setRowCount(int count)
{
    QTableWidget::setRowCount(qMax(2, count));
    styleFixedCells();
}

void ValStringGrid::setColWidth(int col, int width)
{
    setColumnWidth(col, width);
}

void ValStringGrid::setDefaultRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

QString ValStringGrid::cells(int col, int row) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void ValStringGrid::setCells(int col, int row, const QString &text)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
        styleFixedCells();
    }
    it->setText(text);
}

void ValStringGrid::selectCell(int col, int row)
{
    if (row < 1 || col < 1 || row >= rowCount() || col >= columnCount())
        return;
    setCurrentCell(row, col);
}

void ValStringGrid::commitEditor()
{
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ValStringGrid::styleFixedCells()
{
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem *it = item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                setItem(r, c, it);
            }
            if (r == 0 || c == 0) {
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(fixed);
                if (r == 0)
                    it->setTextAlignment(Qt::AlignCenter);
            } else {
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            }
        }
    }
}

void ValStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (onKeyDown && onKeyDown(event->key())) {
        event->accept();
        return;
    }
    // The fixed row and column are never entered by the arrow keys.
    if ((event->key() == Qt::Key_Up && currentRow() <= 1)
        || (event->key() == Qt::Key_Left && currentColumn() <= 1)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool ValStringGrid::editorKey(QWidget *editor, int key)
{
    if (!onKeyDown)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Commit the typed text first, so that the handler reads it from the cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The handler may show a modal box: run it once the editor is gone.
        QTimer::singleShot(0, this, [this, key] {
            if (onKeyDown)
                onKeyDown(key);
        });
        return true;
    }
    return false;
}

} // namespace qv
