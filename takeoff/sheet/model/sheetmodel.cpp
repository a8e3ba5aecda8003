/*
 * Keeps the sheet's data rows in a vector, serves them to Qt views as a table model, and records
 * changes as undo steps. Sheet row 0 is the header, and data row r lives at m_rows[r-1] and at
 * model row r-1. Changes made between beginChange and endChange are collected as Ops by the public
 * setters, then applied through the raw* methods. The outermost endChange turns them into one
 * SheetChangeCommand. Replaying a step goes through the same raw* methods with m_replaying set, so
 * nothing is recorded twice. Inside beginBulk/endBulk, per-cell signals are held back and one
 * whole-sheet signal is sent at the end.
 */
#include "sheetmodel.h"

#include <QUndoCommand>

using namespace Qt::StringLiterals;

namespace qv {

// One recorded change: a cell write, or rows inserted or removed.
struct SheetModel::Op
{
    // Set uses col, row and both texts and backgrounds; a background-only change is a Set whose
    // texts are equal. Insert uses row and count, Remove uses row and the removed rows, and Action
    // uses the two closures.
    enum Kind { Set, Insert, Remove, Action } kind = Set;
    int col = 0;
    int row = 0;
    QString oldText;
    QString newText;
    QRgb oldBg = 0;
    QRgb newBg = 0;
    int count = 0;               // Insert: number of empty rows inserted
    std::vector<Row> removed;    // Remove: the rows taken out
    std::function<void()> undo;  // Action: state kept beside the cells
    std::function<void()> redo;
};

// An undo step: the changes of one change scope, replayed backwards on undo.
class SheetChangeCommand : public QUndoCommand
{
public:
    // The command owns the op list. m_first makes the redo that QUndoStack::push performs do
    // nothing, because the ops were applied when they were recorded.
    SheetChangeCommand(SheetModel *model, const QString &name,
                       std::unique_ptr<std::vector<SheetModel::Op>> ops)
        : QUndoCommand(name), m_model(model), m_ops(std::move(ops))
    {
    }

    // Undo walks backwards so that later changes are taken back first. For example, a Set on a row
    // that the same step inserted is reverted before the Insert removes that row.
    void undo() override
    {
        // While this is set, any public setter reached through the signals of the replay records
        // nothing into an open scope.
        m_model->m_replaying = true;
        for (auto it = m_ops->rbegin(); it != m_ops->rend(); ++it) {
            switch (it->kind) {
            case SheetModel::Op::Set:
                m_model->rawSet(it->col, it->row, it->oldText, it->oldBg);
                break;
            case SheetModel::Op::Insert:
                m_model->rawRemove(it->row, it->count);
                break;
            case SheetModel::Op::Remove:
                // rawInsert takes its rows by value and gets an lvalue here, so the op keeps its
                // own copy of the rows for a later redo.
                m_model->rawInsert(it->row, it->removed);
                break;
            case SheetModel::Op::Action:
                it->undo();
                break;
            }
        }
        m_model->m_replaying = false;
    }

    // Redo applies the ops in the order they were recorded.
    void redo() override
    {
        // The changes are already in the sheet when the step is pushed.
        if (m_first) {
            m_first = false;
            return;
        }
        m_model->m_replaying = true;
        for (auto &op : *m_ops) {
            switch (op.kind) {
            case SheetModel::Op::Set:
                m_model->rawSet(op.col, op.row, op.newText, op.newBg);
                break;
            case SheetModel::Op::Insert:
                // The rows come back empty; any texts they had are restored by the Set ops
                // recorded after the Insert.
                m_model->rawInsertEmpty(op.row, op.count);
                break;
            case SheetModel::Op::Remove:
                // Removes as many rows as the op kept; the rows returned by rawRemove are not
                // needed again and are dropped.
                m_model->rawRemove(op.row, int(op.removed.size()));
                break;
            case SheetModel::Op::Action:
                op.redo();
                break;
            }
        }
        m_model->m_replaying = false;
    }

private:
    SheetModel *m_model;
    std::unique_ptr<std::vector<SheetModel::Op>> m_ops;
    bool m_first = true;
};

namespace {
// A static empty text lets cell() and the element getters return a reference even for cells that
// do not exist.
const QString &emptyText()
{
    static const QString empty;
    return empty;
}


// The header texts, indexed by column; column 0 has no title. cell() returns these for row 0.
const std::array<QString, SheetCol::Count> &headerTexts()
{
    static const std::array<QString, SheetCol::Count> texts{
        QString(),      u"计算部位"_s,   u"项目名称"_s,   u"计算表达式"_s, u"工程量"_s,
        u"单位"_s,      u"引用"_s,       u"汇总行标志"_s, u"错误行标志"_s};
    return texts;
}
} // namespace

SheetModel::SheetModel(QObject *parent) : QAbstractTableModel(parent)
{
    // InitialRowCount counts the header row, so one fewer data row is made.
    m_rows.resize(InitialRowCount - 1);
    m_undo.setUndoLimit(UndoLimit);
}

SheetModel::~SheetModel()
{
    // Undo steps refer back to the model; drop them first.
    m_undo.clear();
}

// `count` includes the header row and is raised to at least 1, which means header only. For
// example, count 10 with 5 data rows inserts 4 rows at row 6. Going through insert/deleteSheetRows
// records the change when a scope is open.
void SheetModel::setSheetRowCount(int count)
{
    count = std::max(count, 1);
    const int rows = count - 1;
    const int have = int(m_rows.size());
    if (rows > have)
        insertSheetRows(have + 1, rows - have);
    else if (rows < have)
        deleteSheetRows(rows + 1, have - rows);
}

// Row 0 gives the header text; an unknown column or row gives the shared empty text. The reference
// is valid only until that cell is written.
const QString &SheetModel::cell(int col, int row) const
{
    if (col < 0 || col >= SheetCol::Count)
        return emptyText();
    if (row == 0)
        return headerTexts()[size_t(col)];
    if (row < 0 || row > lastRow())
        return emptyText();
    return m_rows[size_t(row - 1)].text[size_t(col)];
}

void SheetModel::setCell(int col, int row, const QString &text)
{
    // Header row, out-of-range rows and unknown columns are ignored silently.
    if (col < 0 || col >= SheetCol::Count || !isDataRow(row))
        return;
    const Row &r = m_rows[size_t(row - 1)];
    const QString &old = r.text[size_t(col)];
    // Compare by identity first: rewriting a shared text is the common case in recalculation.
    if (old.constData() == text.constData() && old.size() == text.size())
        return;
    // An equal text records nothing and sends no signal.
    if (old == text)
        return;
    // Only a text change: the background is stored as both old and new, so undo leaves it as it
    // is.
    if (m_scopeDepth > 0 && !m_replaying) {
        Op op;
        op.kind = Op::Set;
        op.col = col;
        op.row = row;
        op.oldText = old;
        op.newText = text;
        op.oldBg = op.newBg = r.bg(col);
        record(std::move(op));
    }
    rawSet(col, row, text, r.bg(col));
}

namespace {
inline bool isFlag(const QString &text, char16_t flag)
{
    // A flag cell holds exactly one character; "2 " or "22" is not a flag.
    return text.size() == 1 && text.front() == QChar(flag);
}

bool hasLineBreak(const QString &text)
{
    for (QChar ch : text) {
        if (ch == u'\n' || ch == u'\r')
            return true;
    }
    return false;
}
} // namespace

// No bounds check: every caller passes a data row and a valid column.
void SheetModel::rawSet(int col, int row, const QString &text, QRgb bg)
{
    Row &r = m_rows[size_t(row - 1)];
    r.text[size_t(col)] = text;
    if (r.bg(col) != bg)
        r.ensureExtra().bg[size_t(col)] = bg;
    // The Kind column sets the row's summary flags: "2" marks a summary row, "3" a former summary
    // row, and any other text clears both.
    if (col == SheetCol::Kind) {
        r.flags &= quint8(~(SummaryFlag | FormerSummaryFlag));
        if (isFlag(text, u'2'))
            r.flags |= SummaryFlag;
        else if (isFlag(text, u'3'))
            r.flags |= FormerSummaryFlag;
    } else if (col == SheetCol::IsError) {
        // The error flag follows the IsError column: set for "1", cleared for anything else.
        r.flags = isFlag(text, u'1') ? (r.flags | ErrorFlag) : (r.flags & quint8(~ErrorFlag));
    }
    // LineBreakFlag tells whether any cell of the row has a line break. When this cell has none
    // but the flag is set, the other cells are scanned again because they may still hold one.
    if (hasLineBreak(text)) {
        r.flags |= LineBreakFlag;
    } else if (r.flags & LineBreakFlag) {
        r.flags &= quint8(~LineBreakFlag);
        for (const QString &t : r.text) {
            if (hasLineBreak(t)) {
                r.flags |= LineBreakFlag;
                break;
            }
        }
    }
    if (m_bulkDepth == 0)
        emitCellChanged(col, row);
}

void SheetModel::emitCellChanged(int col, int row)
{
    // The model index is row - 1 because model row 0 is sheet row 1.
    const QModelIndex i = index(row - 1, col);
    Q_EMIT dataChanged(i, i);
    Q_EMIT rowsTextChanged(row, row);
}

QString SheetModel::headerText(int col)
{
    if (col < 0 || col >= SheetCol::Count)
        return {};
    return headerTexts()[size_t(col)];
}

void SheetModel::insertSheetRows(int at, int n)
{
    // `at` may be sheetRowCount(), one past the last data row, which appends. A count of zero or
    // less, or a header position, is ignored.
    if (n <= 0 || at < 1 || at > sheetRowCount())
        return;
    if (m_scopeDepth > 0 && !m_replaying) {
        Op op;
        op.kind = Op::Insert;
        op.row = at;
        op.count = n;
        record(std::move(op));
    }
    rawInsertEmpty(at, n);
}

void SheetModel::deleteSheetRows(int at, int n)
{
    // `n` is clipped to the rows from `at` onwards. For example, at = lastRow() - 1 with n = 10
    // removes 2 rows.
    if (at < 1 || at > lastRow())
        return;
    n = std::min(n, lastRow() - at + 1);
    if (n <= 0)
        return;
    // The removal happens first so that the op can own the rows that were moved out, rather than
    // copies of them.
    std::vector<Row> removed = rawRemove(at, n);
    if (m_scopeDepth > 0 && !m_replaying) {
        Op op;
        op.kind = Op::Remove;
        op.row = at;
        op.removed = std::move(removed);
        record(std::move(op));
    }
}

void SheetModel::recordAction(std::function<void()> undo, std::function<void()> redo)
{
    // Outside a scope, or during replay, the caller's change stands but no undo entry is kept.
    if (m_scopeDepth == 0 || m_replaying)
        return;
    Op op;
    op.kind = Op::Action;
    op.undo = std::move(undo);
    op.redo = std::move(redo);
    record(std::move(op));
}

void SheetModel::rawInsert(int at, std::vector<Row> rows)
{
    const int n = int(rows.size());
    // Moves the rows into place. The rowsTextChanged signal lets the view size the returned rows
    // again.
    beginInsertRows({}, at - 1, at - 1 + n - 1);
    m_rows.insert(m_rows.begin() + (at - 1), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
    // Rows that come back with their texts (undoing a removal) need their heights again.
    if (m_bulkDepth == 0)
        Q_EMIT rowsTextChanged(at, at + n - 1);
}

void SheetModel::rawInsertEmpty(int at, int n)
{
    beginInsertRows({}, at - 1, at - 1 + n - 1);
    // Straight into place: a sheet of a million rows is made in one pass. Rows added at the
    // end (a file being opened) are made empty where they stand, not copied from an empty row.
    if (size_t(at - 1) == m_rows.size())
        m_rows.resize(m_rows.size() + size_t(n));
    else
        m_rows.insert(m_rows.begin() + (at - 1), size_t(n), Row());
    endInsertRows();
}

// Returns the rows that were taken out, moved rather than copied, for a Remove op to keep.
std::vector<SheetModel::Row> SheetModel::rawRemove(int at, int n)
{
    beginRemoveRows({}, at - 1, at - 1 + n - 1);
    auto first = m_rows.begin() + (at - 1);
    std::vector<Row> removed(std::make_move_iterator(first), std::make_move_iterator(first + n));
    m_rows.erase(first, first + n);
    endRemoveRows();
    return removed;
}

// Empties texts, flags, backgrounds and extras of every row without recording anything. The row
// count does not change.
void SheetModel::clearCells()
{
    if (m_rows.empty())
        return;
    for (Row &r : m_rows)
        r = Row{};
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, SheetCol::Count - 1));
    Q_EMIT rowsTextChanged(1, lastRow());
}

SheetModel::RowTexts SheetModel::rowTexts(int row) const
{
    if (!isDataRow(row))
        return {};
    return m_rows[size_t(row - 1)].text;
}

// Each column goes through setCell, so unchanged cells record nothing and send no signal.
void SheetModel::setRowTexts(int row, const RowTexts &texts)
{
    for (int c = 0; c < SheetCol::Count; ++c)
        setCell(c, row, texts[size_t(c)]);
}

const QString &SheetModel::elementId(int row) const
{
    if (!isDataRow(row) || !m_rows[size_t(row - 1)].extra)
        return emptyText();
    return m_rows[size_t(row - 1)].extra->elementId;
}

// The id is written first and then recorded as an Action. Its closures capture the row number and
// write through ensureExtra. No cell signal is sent.
void SheetModel::setElementId(int row, const QString &id)
{
    if (!isDataRow(row) || elementId(row) == id)
        return;
    const QString old = elementId(row);
    m_rows[size_t(row - 1)].ensureExtra().elementId = id;
    recordAction([this, row, old] { m_rows[size_t(row - 1)].ensureExtra().elementId = old; },
                 [this, row, id] { m_rows[size_t(row - 1)].ensureExtra().elementId = id; });
}

const QString &SheetModel::elementModel(int row) const
{
    if (!isDataRow(row) || !m_rows[size_t(row - 1)].extra)
        return emptyText();
    return m_rows[size_t(row - 1)].extra->elementModel;
}

void SheetModel::setElementModel(int row, const QString &model)
{
    if (!isDataRow(row) || elementModel(row) == model)
        return;
    const QString old = elementModel(row);
    m_rows[size_t(row - 1)].ensureExtra().elementModel = model;
    recordAction([this, row, old] { m_rows[size_t(row - 1)].ensureExtra().elementModel = old; },
                 [this, row, model] { m_rows[size_t(row - 1)].ensureExtra().elementModel = model; });
}

namespace {
// Stored backgrounds that stand for a colour of the settings rather than a colour: fully
// transparent values, which no colour a cell is given ever is.
constexpr QRgb ContentColourMark = 1;
constexpr QRgb ErrorColourMark = 2;
} // namespace

// The marker values resolve to the current settings colours. Any other value with zero alpha,
// including 0, gives an invalid QColor, which means the cell has no colour of its own.
QColor SheetModel::cellBackground(int col, int row) const
{
    if (col < 0 || col >= SheetCol::Count || !isDataRow(row))
        return {};
    const QRgb bg = m_rows[size_t(row - 1)].bg(col);
    if (bg == ContentColourMark)
        return m_colours.content;
    if (bg == ErrorColourMark)
        return m_colours.error;
    return qAlpha(bg) == 0 ? QColor() : QColor::fromRgba(bg);
}

void SheetModel::setCellBackground(int col, int row, const QColor &colour)
{
    setRowBackground(row, col, col, colour);
}

void SheetModel::setRowBackground(int row, int first, int last, const QColor &colour)
{
    // An invalid colour is stored as 0, which cellBackground reads as no colour of its own.
    setRowBackgroundValue(row, first, last, colour.isValid() ? colour.rgba() : 0);
}

void SheetModel::setRowBackground(int row, int first, int last, RowColour colour)
{
    setRowBackgroundValue(row, first, last,
                          colour == RowColour::Error ? ErrorColourMark : ContentColourMark);
}

// The columns are clamped to the sheet. Each column whose value changes is recorded as a Set op
// with equal texts, so undo restores only the background. One BackgroundRole signal covers
// first..last.
void SheetModel::setRowBackgroundValue(int row, int first, int last, QRgb bg)
{
    if (!isDataRow(row))
        return;
    first = std::max(first, 0);
    last = std::min(last, SheetCol::Count - 1);
    bool changed = false;
    for (int c = first; c <= last; ++c) {
        Row &r = m_rows[size_t(row - 1)];
        if (r.bg(c) == bg)
            continue;
        if (m_scopeDepth > 0 && !m_replaying) {
            Op op;
            op.kind = Op::Set;
            op.col = c;
            op.row = row;
            op.oldText = op.newText = r.text[size_t(c)];
            op.oldBg = r.bg(c);
            op.newBg = bg;
            record(std::move(op));
        }
        r.ensureExtra().bg[size_t(c)] = bg;
        changed = true;
    }
    if (changed && m_bulkDepth == 0)
        Q_EMIT dataChanged(index(row - 1, first), index(row - 1, last), {Qt::BackgroundRole});
}

// Order of precedence: a summary row always shows the summary colour, then the cell's own colour,
// then the error or content colour.
QColor SheetModel::displayColour(int col, int row) const
{
    if (isSummaryRow(row))
        return m_colours.summary;
    const QColor own = cellBackground(col, row);
    if (own.isValid())
        return own;
    return isErrorRow(row) ? m_colours.error : m_colours.content;
}

void SheetModel::setRowColours(const RowColours &colours)
{
    m_colours = colours;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, SheetCol::Count - 1),
                           {Qt::BackgroundRole});
}

// Scopes nest. Only the outermost one names the step and creates the op list; names given to inner
// scopes are ignored.
void SheetModel::beginChange(const QString &name)
{
    if (m_scopeDepth++ == 0) {
        m_scopeName = name;
        m_ops = std::make_unique<std::vector<Op>>();
    }
}

// An unmatched endChange does nothing. A scope that recorded nothing pushes no step, and push's
// first redo is skipped through m_first.
void SheetModel::endChange()
{
    if (m_scopeDepth == 0 || --m_scopeDepth > 0)
        return;
    auto ops = std::move(m_ops);
    if (ops && !ops->empty())
        m_undo.push(new SheetChangeCommand(this, m_scopeName, std::move(ops)));
}

// m_ops exists only while a scope is open; every caller checks m_scopeDepth before recording.
void SheetModel::record(Op op)
{
    m_ops->push_back(std::move(op));
}

void SheetModel::beginBulk()
{
    ++m_bulkDepth;
}

void SheetModel::endBulk()
{
    // Only the outermost endBulk signals, once for every cell and every row text, in place of the
    // per-cell signals that were held back.
    if (m_bulkDepth == 0 || --m_bulkDepth > 0)
        return;
    if (!m_rows.empty()) {
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, SheetCol::Count - 1));
        Q_EMIT rowsTextChanged(1, lastRow());
    }
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SheetCol::Count;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = sheetRow(index);
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(col, row);
    case Qt::BackgroundRole:
        return displayColour(col, row);
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = m_align[size_t(col)];
        return QVariant::fromValue(Qt::Alignment(h ? h : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // Marks are given only for the JSBDS cell of a summary row, one mark per item name, even an
    // empty one. The result is null when every mark is empty, so the view draws nothing.
    case ItemMarksRole: {
        if (!m_itemNotes || col != SheetCol::JSBDS || !isSummaryRow(row))
            return {};
        QStringList marks;
        bool any = false;
        for (const QString &name : summaryItemNames(row)) {
            marks << m_itemNotes(name).mark;
            any = any || !marks.constLast().isEmpty();
        }
        return any ? QVariant(marks) : QVariant();
    }
    // The tooltip lists the details of only those items that carry a mark, one per line.
    case Qt::ToolTipRole: {
        if (!m_itemNotes || !isSummaryRow(row))
            return {};
        QStringList details;
        for (const QString &name : summaryItemNames(row)) {
            const ItemNote note = m_itemNotes(name);
            if (!note.mark.isEmpty())
                details << note.detail;
        }
        return details.isEmpty() ? QVariant() : QVariant(details.join(u'\n'));
    }
    default:
        return {};
    }
}

void SheetModel::setItemNoteLookup(ItemNoteLookup lookup)
{
    m_itemNotes = std::move(lookup);
    itemNotesChanged();
}

void SheetModel::itemNotesChanged()
{
    // One signal for the whole column: the view repaints what it shows, nothing more.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, SheetCol::JSBDS), index(int(m_rows.size()) - 1, SheetCol::JSBDS),
                           {ItemMarksRole, Qt::ToolTipRole});
}

// Each line of the summary expression is cut at its last '=' and trimmed, and a trailing '\r' is
// dropped first. For example, "Wall = 3" gives "Wall"; a line without '=' is used whole.
QStringList SheetModel::summaryItemNames(int row) const
{
    QStringList names;
    if (!isSummaryRow(row))
        return names;
    for (QStringView line : QStringView(cell(SheetCol::JSBDS, row)).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.lastIndexOf(u'=');
        names << (eq < 0 ? line : line.left(eq)).trimmed().toString();
    }
    return names;
}

bool SheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int row = sheetRow(index);
    const QString text = value.toString();
    // When an edit handler is set, it decides what the edit does, and the cell is not written
    // here. For EditRole the result is always true.
    if (m_editHandler)
        m_editHandler(index.column(), row, text);
    else
        setCell(index.column(), row, text);
    return true;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return headerText(section);
        // The vertical header shows section + 1, which is the sheet row number.
        return QString::number(section + 1);
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags SheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (cellCanEdit(index.column(), sheetRow(index)))
        f |= Qt::ItemIsEditable;
    return f;
}

// The gcl column is never editable; on summary rows, only columns up to Position can be edited.
bool SheetModel::cellCanEdit(int col, int row) const
{
    if (col == SheetCol::gcl)
        return false;
    if (isSummaryRow(row) && col > SheetCol::Position)
        return false;
    return true;
}

void SheetModel::setColumnAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= SheetCol::Count)
        return;
    // Only the horizontal part is kept. data() adds vertical centring and falls back to left
    // alignment when none is set.
    m_align[size_t(col)] = alignment & Qt::AlignHorizontal_Mask;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, col), index(int(m_rows.size()) - 1, col),
                           {Qt::TextAlignmentRole});
}

Qt::Alignment SheetModel::columnAlignment(int col) const
{
    if (col < 0 || col >= SheetCol::Count)
        return {};
    return m_align[size_t(col)];
}

} // namespace qv
