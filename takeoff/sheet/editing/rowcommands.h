#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

namespace qv {

class Platform;
class Sheet;

// Where the user is on the sheet when a row command runs (sheet numbering: row 0 is the
// header). `wholeRows` are the rows selected as a whole through the row headers, in the
// order the grid lists them; `cells` is the selected block of cells (x columns, y rows).
struct SheetSelection
{
    int row = 0;
    int col = 0;
    QList<int> wholeRows;
    QRect cells;
};

// The row commands of the Edit menu: insert, delete, clear, cut, copy, paste, undo, redo.
// Whole rows travel through the row clipboard stream (every column, the hidden row kind and
// error flag included); blocks of cells go through the system clipboard as tab-separated
// text. Every change is one step of the sheet's undo history and recomputes the summaries
// it touches.
class RowCommands : public QObject
{
    Q_OBJECT
public:
    RowCommands(Sheet &sheet, Platform &platform, QByteArray &rowClipboard,
                QWidget *dialogParent = nullptr, QObject *parent = nullptr);

    void insertRowAction(const SheetSelection &sel);
    void deleteRowAction(const SheetSelection &sel);
    void clearCellsAction(const SheetSelection &sel);
    void cutAction(const SheetSelection &sel);
    void copyAction(const SheetSelection &sel);
    void pasteAction(const SheetSelection &sel);
    void undoAction();
    void redoAction();

    // Cut is offered exactly when whole rows are selected and the current row is not a
    // summary row.
    bool cutAvailable(const SheetSelection &sel) const;

Q_SIGNALS:
    void modified();
    // Rows of kind "2" appeared or went: the summary tree must be rebuilt.
    void summaryTreeChanged();
    // Something was copied: Paste becomes available.
    void pasteAvailable();
    // The grid should show this cell as current (after rows moved under it).
    void currentCellRequested(int col, int row);

private:
    bool summaryRowMessage(int row, const QString &text);
    void copyRows(const QList<int> &rows);
    void copyCells(const QRect &cells);
    void pasteCells(const SheetSelection &sel);
    void pasteRows(const SheetSelection &sel);
    // Recomputes each distinct summary row governing one of rows first..last.
    void recalcSummariesOver(int first, int last);

    Sheet &m_sheet;
    Platform &m_platform;
    QByteArray &m_clipboard;
    QWidget *m_dialogParent;
};

} // namespace qv
