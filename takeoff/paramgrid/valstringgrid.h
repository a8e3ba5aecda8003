#pragma once

#include <QTableWidget>

#include <functional>

namespace qv {

// A string grid whose first row and first column are fixed: they look like headers, cannot be
// selected or edited, and scroll with the rest. Cells are addressed (column, row) with row 0
// the fixed header row, as the shape calculator's two-column parameter grid uses them.
// Every key press, also one typed into an open cell editor, is offered to onKeyDown first;
// Enter in a cell editor commits the cell before it is offered.
class ValStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit ValStringGrid(QWidget *parent = nullptr);

    int colCount() const { return columnCount(); }
    void setColCount(int count);
    // The row count includes the fixed row (at least 2: one header and one value row).
    void setRowCount(int count);
    void setColWidth(int col, int width);
    void setDefaultRowHeight(int height);

    QString cells(int col, int row) const;
    void setCells(int col, int row, const QString &text);

    // Makes (col, row) the current cell; a fixed cell is never selected.
    void selectCell(int col, int row);
    int selectedCol() const { return currentColumn(); }
    int selectedRow() const { return currentRow(); }
    // Puts the text of an open cell editor into its cell and closes the editor.
    void commitEditor();

    // Called with the key code before the grid handles a key; true consumes the key.
    std::function<bool(int key)> onKeyDown;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void styleFixedCells();
    friend class ValStringGridDelegate;
    bool editorKey(QWidget *editor, int key);
};

} // namespace qv
