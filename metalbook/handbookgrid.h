#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

class QMenu;

namespace qv::metalbook {

// The cells of the handbook grid, addressed like a spreadsheet grid: cell(column, row), with
// row 0 holding the header texts and column 0 a fixed column that carries no data. The model
// shows rows 1.. and columns 1.. to the view; row 0 becomes the horizontal header.
class HandbookGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int DefaultColumnWidth = 73;

    explicit HandbookGridModel(QObject *parent = nullptr);

    // Counts include the header row and the fixed column; neither drops below 1.
    int colCount() const { return m_cols; }
    int gridRowCount() const { return m_rows; }
    void setColCount(int count);
    void setGridRowCount(int count);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    // Empties every cell, the header row included; counts, widths and alignments stay.
    void clearCells();
    // True when a cell of `row` in columns 1 to the last holds text.
    bool rowHasText(int row) const;

    int colWidth(int col) const;
    void setColWidth(int col, int width);
    Qt::Alignment colAlignment(int col) const;
    void setColAlignment(int col, Qt::Alignment alignment);

    // QAbstractTableModel over the data part of the grid.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void columnWidthsChanged();

private:
    QString &at(int col, int row) { return m_cells[row][col]; }

    int m_cols = 1;
    int m_rows = 1;
    QList<QStringList> m_cells; // [row][col]
    QList<int> m_widths;
    QList<Qt::Alignment> m_alignments;
};

// Reports Enter pressed in a cell editor, after the editor's text has reached the model and
// before the editor closes.
class HandbookGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

Q_SIGNALS:
    void editKeyDown(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The row numbers of the handbook grid, drawn for the rows the grid draws.
class WholeRowsHeader : public QHeaderView
{
public:
    explicit WholeRowsHeader(QWidget *grid) : QHeaderView(Qt::Vertical, grid)
    {
        // As the view's own header: a click selects the row.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The editable handbook grid: a table view over HandbookGridModel with the usual spreadsheet
// commands on cell blocks (copy, cut, paste, delete) through the system clipboard. Its bottom
// edge shows no cut-off strip of a row: the space below the last whole row stays empty.
class HandbookGridView : public QTableView
{
    Q_OBJECT

public:
    explicit HandbookGridView(QWidget *parent = nullptr);

    HandbookGridModel *gridModel() const { return m_model; }
    // The grid row (1-based like the model's cells) of the current cell; 0 when there is none.
    int currentGridRow() const;

    // Tab-separated rows of the selected block (the bounding box of the selection).
    QString selectedText() const;
    void copySelection();
    void cutSelection();
    void deleteSelection();
    // Pastes tab-separated text at the current cell; rows are added when the block runs past
    // the last row, columns past the last one are dropped.
    void pasteText(const QString &text);
    void paste();

    // Rows grow to show wrapped text in full (for pages of a few long texts), or keep one
    // line each.
    void setRowsFitText(bool fit);
    // A page just shown starts at its first row and column.
    void scrollToTopLeft();

Q_SIGNALS:
    void editKeyDown(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class WholeRowsHeader;
    // Height from the top of the viewport to the end of the last row shown whole.
    int wholeRowsHeight() const;
    void applyWidths();

    HandbookGridModel *m_model;
    QMenu *m_menu;
};

} // namespace qv::metalbook
