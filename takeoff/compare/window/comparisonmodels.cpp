#include "comparisonmodels.h"

#include "numberformat.h"

#include <QFont>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString kErrorMark = u"错误"_s;

QString quantityText(const ComparedLine *line)
{
    if (!line)
        return QString();
    return line->error ? kErrorMark : line->quantity;
}

double numberOf(const ComparedLine *line, bool *ok)
{
    *ok = false;
    if (!line || line->error || line->quantity.isEmpty())
        return 0;
    return line->quantity.toDouble(ok);
}

} // namespace

// --- ChangesModel --------------------------------------------------------------------------

void ChangesModel::reset(const Comparison *comparison, const ComparisonTitles *titles)
{
    beginResetModel();
    m_comparison = comparison;
    m_titles = titles;
    endResetModel();
}

int ChangesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_comparison ? 0 : int(m_comparison->changes.size());
}

int ChangesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const ComparedLine *ChangesModel::oldLine(int row) const
{
    if (!m_comparison || row < 0 || row >= rowCount() || !m_titles || !m_titles->oldSide)
        return nullptr;
    const int line = m_comparison->changes[size_t(row)].oldLine;
    return line < 0 ? nullptr : &m_titles->oldSide->lines[size_t(line)];
}

const ComparedLine *ChangesModel::newLine(int row) const
{
    if (!m_comparison || row < 0 || row >= rowCount() || !m_titles || !m_titles->newSide)
        return nullptr;
    const int line = m_comparison->changes[size_t(row)].newLine;
    return line < 0 ? nullptr : &m_titles->newSide->lines[size_t(line)];
}

QVariant ChangesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LineChange &change = m_comparison->changes[size_t(index.row())];
    const ComparedLine *a = oldLine(index.row());
    const ComparedLine *b = newLine(index.row());
    const ComparedLine *any = b ? b : a;
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case OldRow:
        case NewRow:
        case OldQuantity:
        case NewQuantity:
        case Difference:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role == Qt::ForegroundRole && index.column() == Kind) {
        switch (change.kind) {
        case ChangeKind::Added:
            return QColor(0x1a, 0x7f, 0x37);
        case ChangeKind::Removed:
            return QColor(0xc0, 0x1c, 0x28);
        case ChangeKind::Changed:
            return QColor(0x1a, 0x5f, 0xb4);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Kind:
        return changeKindText(change.kind);
    case OldRow:
        return a ? QVariant(a->row) : QVariant();
    case NewRow:
        return b ? QVariant(b->row) : QVariant();
    case Position:
        return any ? any->position : QString();
    case Item:
        return any ? any->item : QString();
    case OldExpression:
        return a ? a->expression : QString();
    case NewExpression:
        return b ? b->expression : QString();
    case OldQuantity:
        return quantityText(a);
    case NewQuantity:
        return quantityText(b);
    case Difference: {
        bool okA = false, okB = false;
        const double x = numberOf(a, &okA);
        const double y = numberOf(b, &okB);
        if (!okA && !okB)
            return QString();
        return formatQuantity(y - x, m_comparison->decimals);
    }
    default:
        return {};
    }
}

QVariant ChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString oldCaption = m_titles ? m_titles->oldCaption : u"送审"_s;
    const QString newCaption = m_titles ? m_titles->newCaption : u"审定"_s;
    switch (section) {
    case Kind:
        return u"类型"_s;
    case OldRow:
        return oldCaption + u"行号"_s;
    case NewRow:
        return newCaption + u"行号"_s;
    case Position:
        return u"计算部位"_s;
    case Item:
        return u"项目名称"_s;
    case OldExpression:
        return oldCaption + u"计算表达式"_s;
    case NewExpression:
        return newCaption + u"计算表达式"_s;
    case OldQuantity:
        return oldCaption + u"工程量"_s;
    case NewQuantity:
        return newCaption + u"工程量"_s;
    case Difference:
        return u"差值"_s;
    default:
        return {};
    }
}

// --- TotalsModel ---------------------------------------------------------------------------

void TotalsModel::reset(const Comparison *comparison, const ComparisonTitles *titles)
{
    beginResetModel();
    m_rows = comparison ? auditRows(*comparison) : std::vector<AuditRow>();
    m_decimals = comparison ? comparison->decimals : 2;
    m_titles = titles;
    endResetModel();
}

int TotalsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TotalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant TotalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AuditRow &row = m_rows[size_t(index.row())];
    if (role == Qt::FontRole && row.number.isEmpty()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole) {
        if (index.column() >= 3)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == 1)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    auto number = [this](const std::optional<double> &v) {
        return v ? formatQuantity(*v, m_decimals) : QString();
    };
    switch (index.column()) {
    case 0:
        return row.number;
    case 1:
        return row.item;
    case 2:
        return row.unit;
    case 3:
        return number(row.oldTotal);
    case 4:
        return number(row.newTotal);
    case 5:
        return number(row.increase);
    case 6:
        return number(row.decrease);
    default:
        return {};
    }
}

QVariant TotalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    const QString oldCaption = m_titles ? m_titles->oldCaption : u"送审"_s;
    const QString newCaption = m_titles ? m_titles->newCaption : u"审定"_s;
    const QStringList titles = {u"序号"_s, u"项目名称"_s, u"单位"_s, oldCaption + u"工程量"_s,
                                newCaption + u"工程量"_s, u"审增"_s, u"审减"_s};
    return titles.value(section);
}

// --- LinesModel ----------------------------------------------------------------------------

int LinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_side.lines.size());
}

int LinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant LinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ComparedLine &line = m_side.lines[size_t(index.row())];
    if (role == Qt::TextAlignmentRole && (index.column() == 0 || index.column() == 4))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return line.row;
    case 1:
        return line.position;
    case 2:
        return line.item;
    case 3:
        return line.summary ? line.item + u'=' + line.quantity : line.expression;
    case 4:
        return quantityText(&line);
    case 5:
        return line.unit;
    default:
        return {};
    }
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    const QStringList titles = {u"行号"_s, u"计算部位"_s, u"项目名称"_s, u"计算表达式"_s, u"工程量"_s, u"单位"_s};
    return titles.value(section);
}

int LinesModel::lineOfRow(int sheetRow) const
{
    const auto it = std::lower_bound(m_side.lines.begin(), m_side.lines.end(), sheetRow,
                                     [](const ComparedLine &l, int r) { return l.row < r; });
    return it != m_side.lines.end() && it->row == sheetRow ? int(it - m_side.lines.begin()) : -1;
}

} // namespace qv
