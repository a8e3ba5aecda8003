#pragma once

#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

namespace qv {

class SheetModel;

// The in-place editor of the sheet: a one-line edit committed when editing ends.
class SheetDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Summary rows draw their item lines and unit lines themselves: each unit beside the first
    // line of its item, and only whole lines where the row is too short for all of them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    // The editor was created; the window connects its key events.
    void editorCreated(QWidget *editor) const;
};

// The sheet grid: a table view over SheetModel addressed in sheet numbering (row 0 is the
// header, column 0 the row-number column shown as the vertical header). Multi-line rows get
// a height that fits their text; every other row keeps the default height, which follows the
// font. The expression column takes the width the window has to spare until the user drags
// it; widths the user drags stay. A cell whose text does not fit shows it in its tooltip.
class SheetView : public QTableView
{
    Q_OBJECT
public:
    static constexpr QRgb GridLineColour = 0xffd0d7e5; // RGB(208, 215, 229)

    explicit SheetView(QWidget *parent = nullptr);

    void setSheetModel(SheetModel *model);
    SheetModel *sheetModel() const { return m_model; }
    SheetDelegate *delegate() const { return m_delegate; }

    // Current cell in sheet numbering (0 when there is none).
    int currentSheetRow() const;
    int currentSheetCol() const;
    void setCurrentCell(int col, int row);

    // Rows selected as a whole through the row headers, in the order they were selected.
    QList<int> wholeSelectedRows() const;
    // Top and bottom row of the selected block (the current row when nothing is selected).
    int selectionTopRow() const;
    int selectionBottomRow() const;

    // The colour of selected cells.
    void setSelectionColour(const QColor &colour);
    QColor selectionColour() const;

    // Sheet columns are shown at these widths unless hidden.
    static int defaultColumnWidth(int col);

    // True when the text of the cell at (col, row) is drawn in full.
    bool cellTextFits(int col, int row) const;
    // Columns whose width the user has dragged.
    const QSet<int> &draggedColumns() const { return m_dragged; }

    // Heights of many rows at once (a loaded or recomputed sheet) are fitted to their texts
    // a slice at a time while the window stays usable: the rows in sight at once, the rest
    // from the top down. True while rows are still waiting.
    bool fittingRowHeights() const { return m_fitNext > 0; }
    // Fits every waiting row now.
    void finishRowHeights();
    // The height no summary row exceeds: half the screen, at least ten rows.
    int summaryHeightCap() const;

Q_SIGNALS:
    // The background fitting of row heights has done `done` of `total` rows; done == total
    // when it has finished.
    void rowHeightsProgress(int done, int total);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adjustRowHeights(int firstRow, int lastRow);
    void fitRows(int firstRow, int lastRow);
    void fitNextSlice();
    int heightOfRow(int row) const;
    void fitExpressionColumn();
    void columnResized(int col);
    void followFont();

    SheetModel *m_model = nullptr;
    SheetDelegate *m_delegate;
    QSet<int> m_dragged;
    bool m_headerPressed = false;
    bool m_fitting = false;
    int m_styleRowHeight = 0;
    // Rows m_fitNext..m_fitLast wait for their heights (m_fitNext 0: none); m_fitFirst is
    // where the waiting began, for the progress.
    int m_fitFirst = 0;
    int m_fitNext = 0;
    int m_fitLast = 0;
    QTimer m_fitTimer;
};

} // namespace qv
