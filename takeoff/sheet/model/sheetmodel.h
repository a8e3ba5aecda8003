#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QUndoStack>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

// Column numbers of the sheet. Every command, the project file and the printing code
// address cells by these numbers.
namespace SheetCol {
enum : int {
    RowNo = 0,    // row number (fixed column)
    Position = 1, // 计算部位; the title on a summary row
    XMMC = 2,     // 项目名称
    JSBDS = 3,    // 计算表达式
    gcl = 4,      // 工程量
    dw = 5,       // 单位
    YinYong = 6,  // 引用
    Kind = 7,     // row kind: "" content, "2" summary, "3" former summary (hidden)
    IsError = 8,  // "1" when the row's last evaluation failed (hidden)
};
inline constexpr int Count = 9;
} // namespace SheetCol

// The calculation sheet's cells: nine text columns addressed by (column, row) with row 0
// the header row, as the grid of the main window shows them. Every cell is plain text;
// numbers are stored as their formatted text.
//
// As a Qt model it exposes the data rows only: model row i is sheet row i + 1, model column
// c is sheet column c, and the header row becomes the horizontal header. Changes made
// inside a change scope (beginChange/endChange) become one step of undoStack().
class SheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int InitialRowCount = 100; // header row included
    static constexpr int UndoLimit = 50;

    explicit SheetModel(QObject *parent = nullptr);
    ~SheetModel() override;

    // --- Sheet-numbered access ------------------------------------------------------------
    // Number of rows, header row included (the grid's RowCount).
    int sheetRowCount() const { return int(m_rows.size()) + 1; }
    // Grows with empty rows at the end or cuts rows off the end; never below 1 (the header).
    void setSheetRowCount(int count);
    int lastRow() const { return int(m_rows.size()); }
    bool isDataRow(int row) const { return row >= 1 && row <= lastRow(); }

    // Text of column col in row row; row 0 gives the header caption. Out of range: empty.
    const QString &cell(int col, int row) const;
    // Writes a data cell (row >= 1). Writes outside the sheet are ignored.
    void setCell(int col, int row, const QString &text);

    static QString headerText(int col);

    // Row kinds by column 7 and the error flag in column 8.
    bool isSummaryRow(int row) const { return hasFlag(row, SummaryFlag); }             // "2"
    bool isFormerSummaryRow(int row) const { return hasFlag(row, FormerSummaryFlag); } // "3"
    bool isErrorRow(int row) const { return hasFlag(row, ErrorFlag); }                 // "1"

    // Inserts n empty rows at row `at` (1 .. sheetRowCount(); the rows from `at` on move
    // down) and deletes n rows from `at` on.
    void insertSheetRows(int at, int n = 1);
    void deleteSheetRows(int at, int n = 1);
    // Empties every data cell and background; the row count stays.
    void clearCells();

    // Whole-row snapshots for commands that move rows around (clipboard, undo).
    using RowTexts = std::array<QString, SheetCol::Count>;
    RowTexts rowTexts(int row) const;
    void setRowTexts(int row, const RowTexts &texts);

    // The model element a row was imported from (an IFC GlobalId); empty for a row typed by
    // hand. It travels with the row when rows are inserted or deleted above it, is part of
    // the undo history, and is not copied with the row's texts.
    const QString &elementId(int row) const;
    void setElementId(int row, const QString &id);
    // Which model the element belongs to, in the importer's own form (empty when unknown:
    // rows linked by older versions). Travels and undoes like the element id.
    const QString &elementModel(int row) const;
    void setElementModel(int row, const QString &model);

    // True when a cell of the row holds a line break (only such rows get a computed height).
    bool rowHasLineBreak(int row) const { return hasFlag(row, LineBreakFlag); }

    // --- Colours ------------------------------------------------------------------------
    // Per-cell background set by the program (invalid colour: none set).
    QColor cellBackground(int col, int row) const;
    void setCellBackground(int col, int row, const QColor &colour);
    // Sets the background of cells first..last of a row in one go.
    void setRowBackground(int row, int first, int last, const QColor &colour);
    // The same with the content or error colour of the settings: the cells keep showing that
    // colour when the settings change it later (an edited row repaints at once).
    enum class RowColour { Content, Error };
    void setRowBackground(int row, int first, int last, RowColour colour);

    struct RowColours
    {
        QColor content{0xff, 0xff, 0xff}; // NRHColor
        QColor summary{0xff, 0xf2, 0xcc}; // HZHColor
        QColor error{0xff, 0xc8, 0xc8};   // CWHColor
    };
    // The colour a cell is painted with: summary rows in the summary colour, otherwise
    // the cell's own background when set, otherwise the error or content colour by flag.
    QColor displayColour(int col, int row) const;
    const RowColours &rowColours() const { return m_colours; }
    void setRowColours(const RowColours &colours);

    // --- Undo -----------------------------------------------------------------------------
    QUndoStack *undoStack() { return &m_undo; }
    // Opens a change scope: every cell write and row insertion/deletion until the matching
    // endChange() becomes one undo step named `name`. Scopes nest; the outermost names the
    // step. A scope without changes leaves no step.
    void beginChange(const QString &name);
    void endChange();
    bool isRecording() const { return m_scopeDepth > 0; }
    // Makes a change of state kept outside the cells (the evaluator's reference slots) part
    // of the open step: `undo` and `redo` run in order with the cell changes around them.
    // Outside a change scope nothing is recorded.
    void recordAction(std::function<void()> undo, std::function<void()> redo);

    // --- Bulk updates ---------------------------------------------------------------------
    // Between beginBulk() and endBulk() cell writes send no per-cell signal; endBulk()
    // reports the whole sheet as changed once.
    void beginBulk();
    void endBulk();
    bool inBulk() const { return m_bulkDepth > 0; }

    // --- Qt model ---------------------------------------------------------------------------
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static int sheetRow(const QModelIndex &index) { return index.row() + 1; }
    QModelIndex indexOf(int col, int row) const { return index(row - 1, col); }

    // May the user edit this cell? Not the quantity column, and on a summary row nothing
    // but the title. (The grid's "cell may be edited" query.)
    bool cellCanEdit(int col, int row) const;

    // The user's commit of an in-place edit goes to this handler when one is set (the sheet's
    // cell-changed handling); without one the text is just stored.
    using EditHandler = std::function<void(int col, int row, const QString &text)>;
    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }

    // Horizontal alignment per column (Qt::AlignLeft/HCenter/Right; 0 = default).
    void setColumnAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int col) const;

    // --- Notes on summary lines -----------------------------------------------------------
    // What another part of the program says about an item name (the bill item it is tied
    // to): a short mark drawn beside the item's line of a summary row, and a longer text for
    // the tooltip. An empty mark: nothing to say.
    struct ItemNote
    {
        QString mark;
        QString detail;
    };
    using ItemNoteLookup = std::function<ItemNote(const QString &itemName)>;
    // The expression cell of a summary row gives the marks per line of its item text as
    // ItemMarksRole (a QStringList, empty strings for lines without one); the summary row's
    // cells give the details of its noted lines as their tooltip. Only summary rows ask.
    static constexpr int ItemMarksRole = Qt::UserRole + 1;
    void setItemNoteLookup(ItemNoteLookup lookup);
    // What the lookup says has changed: summary rows are drawn again.
    void itemNotesChanged();
    // The item names of a summary row, one per line of its item text (before the last "=").
    QStringList summaryItemNames(int row) const;

Q_SIGNALS:
    // Rows whose text changed (sheet numbering); the view adjusts heights of these only.
    void rowsTextChanged(int firstRow, int lastRow);

private:
    friend class SheetChangeCommand;
    // Row kind, error flag and whether a cell holds a line break, kept beside the texts so
    // that the whole-sheet passes and the grid's row heights need not look into them.
    enum RowFlag : quint8 { SummaryFlag = 1, FormerSummaryFlag = 2, ErrorFlag = 4, LineBreakFlag = 8 };
    // What few rows have, kept apart so that a row without it costs one pointer: backgrounds
    // the program set and the model element the row was imported from.
    struct RowExtra
    {
        std::array<QRgb, SheetCol::Count> bg{}; // alpha 0: no background set
        QString elementId;
        QString elementModel;
    };
    struct Row
    {
        RowTexts text;
        std::unique_ptr<RowExtra> extra;
        quint8 flags = 0;

        Row() = default;
        Row(const Row &other)
            : text(other.text),
              extra(other.extra ? std::make_unique<RowExtra>(*other.extra) : nullptr),
              flags(other.flags)
        {
        }
        Row &operator=(const Row &other)
        {
            if (this != &other) {
                text = other.text;
                extra = other.extra ? std::make_unique<RowExtra>(*other.extra) : nullptr;
                flags = other.flags;
            }
            return *this;
        }
        Row(Row &&) noexcept = default;
        Row &operator=(Row &&) noexcept = default;

        QRgb bg(int col) const { return extra ? extra->bg[size_t(col)] : 0; }
        RowExtra &ensureExtra()
        {
            if (!extra)
                extra = std::make_unique<RowExtra>();
            return *extra;
        }
    };
    struct Op;

    bool hasFlag(int row, quint8 flag) const
    {
        return isDataRow(row) && (m_rows[size_t(row - 1)].flags & flag);
    }
    void record(Op op);
    void emitCellChanged(int col, int row);
    void rawInsert(int at, std::vector<Row> rows);
    void rawInsertEmpty(int at, int n);
    std::vector<Row> rawRemove(int at, int n);
    void rawSet(int col, int row, const QString &text, QRgb bg);
    void setRowBackgroundValue(int row, int first, int last, QRgb bg);

    std::vector<Row> m_rows; // index 0 is sheet row 1
    RowColours m_colours;
    std::array<Qt::Alignment, SheetCol::Count> m_align{};
    QUndoStack m_undo;
    EditHandler m_editHandler;
    ItemNoteLookup m_itemNotes;

    int m_scopeDepth = 0;
    QString m_scopeName;
    std::unique_ptr<std::vector<Op>> m_ops;
    bool m_replaying = false;

    int m_bulkDepth = 0;
};

// One undo step of a SheetModel for the lifetime of the scope, closed however it is left.
class ChangeScope
{
public:
    ChangeScope(SheetModel &model, const QString &name) : m_model(model) { m_model.beginChange(name); }
    ~ChangeScope() { m_model.endChange(); }
    ChangeScope(const ChangeScope &) = delete;
    ChangeScope &operator=(const ChangeScope &) = delete;

private:
    SheetModel &m_model;
};

// A bulk update of a SheetModel for the lifetime of the scope: one change signal at the end.
class BulkScope
{
public:
    explicit BulkScope(SheetModel &model) : m_model(model) { m_model.beginBulk(); }
    ~BulkScope() { m_model.endBulk(); }
    BulkScope(const BulkScope &) = delete;
    BulkScope &operator=(const BulkScope &) = delete;

private:
    SheetModel &m_model;
};

} // namespace qv
