#include "sheet.h"

#include "evaluator.h"
#include "numberformat.h"
#include "progress.h"
#include "texthelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString kYes = u"1"_s;
const QString kNo = u"0"_s;
const QString kSummaryKind = u"2"_s;
const QString kFormerSummaryKind = u"3"_s;
const QString kSummaryItem = u"计算汇总"_s;
const QString kLineBreak = u"\r\n"_s;

const QString kAskUpdate = u"引用变量的值已改变，是否更新所有记录？这需要一些时间。"_s;
const QString kReferenceExists = u"该引用已经存在，请重新录入引用名称"_s;
const QString kRowFailed = u"第%1行：%2，本行按计算错误处理。"_s;
const QString kRowsFailed = u"%1行计算错误（红色行），第一处在第%2行：%3。"_s;
const QString kOwnReference = u"第%1个字符处引用了本行自己的引用名“%2”（循环引用）"_s;
const QString kRecalcRows = u"数据处理中，请稍候..."_s;
const QString kRecalcSummaries = u"汇总行数据处理中，请稍候..."_s;

// The expression part of an evaluated cell: everything before the first "=".
QStringView expressionPart(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QStringView(text) : QStringView(text).first(eq);
}

// Does the text read as a whole number other than zero ("12", "-3")?
bool isNonZeroInteger(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok && v != 0;
}

// Restores the change-suppression flag's cleared state however the scope is left.
class SuppressChanges
{
public:
    explicit SuppressChanges(Sheet &sheet) : m_sheet(sheet) { m_sheet.setChangeSuppressed(true); }
    ~SuppressChanges() { m_sheet.setChangeSuppressed(false); }

private:
    Sheet &m_sheet;
};


} // namespace

Sheet::Sheet(SheetModel &model, QObject *parent) : QObject(parent), m_model(model)
{
    m_model.setEditHandler(
        [this](int col, int row, const QString &text) { commitEdit(col, row, text); });
}

Sheet::~Sheet()
{
    m_model.setEditHandler({});
}

void Sheet::setDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 7);
}

QString Sheet::formatQuantity(double value) const
{
    return qv::formatQuantity(value, m_decimals);
}

bool Sheet::readNumber(const QString &text, double &value)
{
    // Quantity texts are short ASCII numbers; std::from_chars reads them without the
    // locale machinery of QString::toDouble.
    char buf[64];
    const qsizetype n = text.size();
    if (n == 0 || n >= qsizetype(sizeof buf))
        return false;
    const QChar *src = text.constData();
    qsizetype first = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i].unicode();
        if (c > 0x7f)
            return false;
        buf[i] = char(c);
    }
    if (buf[0] == '+')
        first = 1;
    double v = 0;
    const auto [end, ec] = std::from_chars(buf + first, buf + n, v);
    if (ec != std::errc() || end != buf + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double Sheet::numberOrZero(const QString &text)
{
    double v = 0;
    return readNumber(text, v) ? v : 0.0;
}

double Sheet::evaluate(QStringView expression, bool *bad)
{
    m_lastReason.clear();
    if (!m_eval) {
        *bad = true;
        return 0;
    }
    // The expression goes through one reused buffer: the evaluator shares it only for the
    // evaluation, so refilling it never allocates.
    m_expressionBuffer.resize(expression.size());
    std::copy(expression.begin(), expression.end(), m_expressionBuffer.data());
    m_eval->setExpression(m_expressionBuffer);
    double value = m_eval->calculate();
    *bad = m_eval->failed() || m_eval->undeclared();
    if (*bad) {
        value = 0; // a text without a plain value has no quantity
        m_lastReason = m_eval->failureReason();
    }
    m_eval->setExpression(QString());
    return value;
}

Sheet::Evaluation Sheet::evaluateExpression(QStringView expression)
{
    Evaluation e;
    e.value = evaluate(expression, &e.failed);
    e.reason = m_lastReason;
    return e;
}

void Sheet::setRowFailed(int row, bool failed, const QString &reason)
{
    markRow(row, failed);
    if (failed)
        Q_EMIT notice(kRowFailed.arg(row).arg(reason));
}

void Sheet::markRow(int row, bool failed)
{
    if (failed) {
        m_model.setCell(SheetCol::gcl, row, kNo);
        m_model.setCell(SheetCol::IsError, row, kYes);
        m_model.setRowBackground(row, SheetCol::RowNo, SheetCol::YinYong,
                                 SheetModel::RowColour::Error);
    } else if (m_model.isErrorRow(row)) {
        m_model.setCell(SheetCol::IsError, row, kNo);
        m_model.setRowBackground(row, SheetCol::RowNo, SheetCol::YinYong,
                                 SheetModel::RowColour::Content);
    }
}

bool Sheet::canEditCurrentCell(int col, int row) const
{
    return m_model.cellCanEdit(col, row);
}

void Sheet::commitEdit(int col, int row, const QString &text)
{
    if (!m_model.isDataRow(row))
        return;
    if (m_deferDepth > 0)
        touchRow(row);
    if (m_model.cell(col, row) == text)
        return;
    ChangeScope step(m_model, u"编辑"_s);
    m_model.setCell(col, row, text);
    onCellChanged(col, row);
}

void Sheet::onCellChanged(int col, int row)
{
    if (m_changeSuppressed || !m_model.isDataRow(row))
        return;
    Q_EMIT modified();
    switch (col) {
    case SheetCol::Position:
        if (m_model.isSummaryRow(row))
            Q_EMIT summaryTreeChanged();
        break;
    case SheetCol::XMMC:
        recalcSummary(findSummaryRow(row));
        break;
    case SheetCol::JSBDS:
        expressionChanged(row);
        break;
    case SheetCol::dw:
        if (const int s = findSummaryRow(row)) {
            propagateUnit(s, m_model.cell(SheetCol::XMMC, row), m_model.cell(SheetCol::dw, row));
            // The summary lists each item's unit: it must not wait for the next recalculation.
            recalcSummary(s);
        }
        break;
    case SheetCol::YinYong:
        referenceNameChanged(row);
        break;
    default:
        break;
    }
}

void Sheet::expressionChanged(int row)
{
    const QString text = ToHalfWidth(m_model.cell(SheetCol::JSBDS, row));
    if (text.isEmpty()) {
        m_model.setCell(SheetCol::IsError, row, kNo);
        m_model.setRowBackground(row, SheetCol::RowNo, SheetCol::YinYong,
                                 SheetModel::RowColour::Content);
        recalcSummary(findSummaryRow(row));
        return;
    }
    const bool failed = recomputeRow(row, expressionPart(text));
    if (failed) {
        setRowFailed(row, true, m_lastReason);
    } else {
        m_model.setCell(SheetCol::IsError, row, kNo);
        m_model.setRowBackground(row, SheetCol::RowNo, SheetCol::YinYong,
                                 SheetModel::RowColour::Content);
    }
    // Also after a failure: the row's quantity is 0 now, and a summary still counting its
    // previous quantity would total what no row shows (until the next recalculation).
    recalcSummary(findSummaryRow(row));
    const QString name = m_model.cell(SheetCol::YinYong, row);
    if (!name.isEmpty() && m_prompts && m_prompts->askYesNo(kAskUpdate)) {
        // The reference takes the quantity the row shows: "0" after a failed evaluation,
        // never the partial value of an expression with an unknown name.
        updateReference(name, m_model.cell(SheetCol::gcl, row));
    }
}

bool Sheet::markGluedDigits(int row, QStringView expression)
{
    const Evaluation e = evaluateExpression(expression);
    if (e.failed)
        setRowFailed(row, true, e.reason);
    return e.failed;
}

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

// Where `expression` uses `name` as a whole name outside its notes (ASCII case ignored, as the
// evaluator looks names up): the 1-based position, or 0.
qsizetype nameUse(QStringView expression, const QString &name)
{
    if (name.isEmpty())
        return 0;
    int noteDepth = 0;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == u'[') {
            ++noteDepth;
        } else if (c == u']') {
            noteDepth = std::max(0, noteDepth - 1);
        } else if (noteDepth == 0 && (i == 0 || !isNameCharacter(expression.at(i - 1)))
                   && expression.sliced(i).startsWith(name, Qt::CaseInsensitive)) {
            const qsizetype end = i + name.size();
            if (end == expression.size() || !isNameCharacter(expression.at(end)))
                return i + 1;
        }
    }
    return 0;
}

} // namespace

bool Sheet::recomputeRow(int row, QStringView expression, QString *quantity)
{
    bool bad = false;
    double value = evaluate(expression, &bad);
    // A row that uses its own reference name reads the quantity it showed before: a circle
    // with no plain value, which would grow with every save and reopen.
    if (!bad) {
        const QString &ownName = m_model.cell(SheetCol::YinYong, row);
        if (const qsizetype at = nameUse(expression, ownName)) {
            bad = true;
            value = 0;
            m_lastReason = kOwnReference.arg(at).arg(ownName);
        }
    }
    const QString formatted = formatQuantity(value);
    // A cell that already reads expression, "=", result (the usual case when the whole sheet
    // is recomputed) is left as it is without building its text again.
    const QString &old = m_model.cell(SheetCol::JSBDS, row);
    const qsizetype n = expression.size();
    const bool unchanged = expression.data() == old.constData()
        && old.size() == n + 1 + formatted.size() && old.at(n) == u'='
        && QStringView(old).sliced(n + 1) == formatted;
    if (!unchanged) {
        // expression, "=", result, written in one allocation
        QString text(n + 1 + formatted.size(), Qt::Uninitialized);
        QChar *out = std::copy(expression.begin(), expression.end(), text.data());
        *out++ = u'=';
        std::copy(formatted.begin(), formatted.end(), out);
        m_model.setCell(SheetCol::JSBDS, row, text);
    }
    m_model.setCell(SheetCol::gcl, row, formatted);
    if (quantity)
        *quantity = formatted;
    return bad;
}

void Sheet::referenceNameChanged(int row)
{
    const QString name = m_model.cell(SheetCol::YinYong, row);
    if (name.isEmpty() || name == kNo || isNonZeroInteger(name) || !m_eval)
        return;
    int freeSlot = 0;
    for (int i = FirstReferenceSlot; i <= LastReferenceSlot; ++i) {
        const QString &slot = std::as_const(*m_eval).param(i).paramname;
        if (slot == name) {
            if (m_prompts)
                m_prompts->showInfo(kReferenceExists);
            return;
        }
        if (slot.isEmpty() && freeSlot == 0)
            freeSlot = i;
    }
    if (freeSlot == 0)
        freeSlot = 1;
    setSlot(freeSlot, name, numberOrZero(m_model.cell(SheetCol::gcl, row)));
}

namespace {
// Renaming a slot rebuilds the evaluator's name index; a value alone does not.
void applySlot(Evaluator &eval, int index, const QString &name, double value)
{
    if (std::as_const(eval).param(index).paramname == name)
        eval.setParamValue(index, value);
    else
        eval.setParam(index, name, value);
}
} // namespace

void Sheet::setSlot(int index, const QString &name, double value)
{
    Evaluator *eval = m_eval;
    const EvaluatorSlot old = std::as_const(*eval).param(index);
    if (old.paramname == name && old.value == value)
        return;
    // The slot follows undo and redo with the cells, so that an undone edit also takes back
    // the value or name that later expressions would use.
    m_model.recordAction([eval, index, old] { applySlot(*eval, index, old.paramname, old.value); },
                         [eval, index, name, value] { applySlot(*eval, index, name, value); });
    applySlot(*eval, index, name, value);
}

void Sheet::clearReferences()
{
    if (!m_eval)
        return;
    m_eval->clearParams(FirstReferenceSlot, LastReferenceSlot);
}

void Sheet::recalcAll()
{
    ProgressGuard window(m_progress, kRecalcRows);
    BulkScope bulk(m_model);
    const int last = m_model.lastRow();
    ProgressShare share(m_progress, last);
    std::vector<int> summaries;
    FailureTally failures;
    for (int row = 1; row <= last; ++row) {
        if (m_model.isSummaryRow(row)) {
            summaries.push_back(row);
        } else {
            const QString &text = m_model.cell(SheetCol::JSBDS, row);
            if (!text.isEmpty() && !(text.size() == 1 && text.front() == u'0'))
                recomputeAndMark(row, failures);
        }
        share.advance();
    }
    if (m_progress)
        m_progress->setProgress(100);
    recalcSummaries(summaries);
    reportFailures(failures);
}

void Sheet::recomputeAndMark(int row, FailureTally &failures)
{
    const bool failed = recomputeRow(row, expressionPart(m_model.cell(SheetCol::JSBDS, row)));
    // One notice for the whole pass, naming the first failed row.
    markRow(row, failed);
    if (failed && failures.count++ == 0) {
        failures.firstRow = row;
        failures.firstReason = m_lastReason;
    }
}

void Sheet::reportFailures(const FailureTally &failures)
{
    if (failures.count == 1)
        Q_EMIT notice(kRowFailed.arg(failures.firstRow).arg(failures.firstReason));
    else if (failures.count > 1)
        Q_EMIT notice(kRowsFailed.arg(failures.count).arg(failures.firstRow)
                          .arg(failures.firstReason));
}

void Sheet::reevaluateRows(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, m_model.lastRow());
    FailureTally failures;
    for (int row = first; row <= last; ++row) {
        if (m_model.isSummaryRow(row))
            continue;
        const QString &text = m_model.cell(SheetCol::JSBDS, row);
        if (!text.isEmpty() && !(text.size() == 1 && text.front() == u'0'))
            recomputeAndMark(row, failures);
    }
    reportFailures(failures);
}

void Sheet::recalcSummaries(const std::vector<int> &summaryRows)
{
    if (summaryRows.empty())
        return;
    if (m_progress) {
        m_progress->setMessage(kRecalcSummaries);
        m_progress->setProgress(1);
    }
    ProgressShare share(m_progress, qint64(summaryRows.size()));
    for (int s : summaryRows) {
        recalcSummary(s);
        share.advance();
    }
    if (m_progress)
        m_progress->setProgress(100);
}

void Sheet::updateReference(const QString &name, const QString &valueText)
{
    if (m_eval) {
        for (int i = FirstReferenceSlot; i <= LastReferenceSlot; ++i) {
            if (std::as_const(*m_eval).param(i).paramname == name) {
                setSlot(i, name, numberOrZero(valueText));
                break;
            }
        }
    }
    ProgressGuard window(m_progress, kRecalcRows);
    BulkScope bulk(m_model);
    const int last = m_model.lastRow();
    ProgressShare share(m_progress, last);
    int recomputed = 0;
    std::vector<int> summaries;
    FailureTally failures;
    for (int row = 1; row <= last; ++row) {
        if (m_model.isSummaryRow(row)) {
            summaries.push_back(row);
        } else {
            const QString &text = m_model.cell(SheetCol::JSBDS, row);
            if (text.contains(name) && text.contains(u'=')) {
                recomputeAndMark(row, failures);
                ++recomputed;
            }
        }
        share.advance();
    }
    if (m_progress)
        m_progress->setProgress(100);
    if (recomputed > 0)
        recalcSummaries(summaries);
    reportFailures(failures);
}

int Sheet::findSummaryRow(int row) const
{
    row = std::min(row, m_model.lastRow());
    if (row < 1)
        return 0;
    // Rows (stop, row] are searched; without a summary row there the answer is `below`.
    int stop = 0;
    int below = 0;
    if (m_deferDepth > 0 && m_summaryAsked > 0) {
        // No row changes kind while deferred: nothing lies between the last answer and the
        // row it was asked for.
        if (row >= m_summaryAsked) {
            stop = m_summaryAsked;
            below = m_summaryAnswer;
        } else if (row >= m_summaryAnswer) {
            return m_summaryAnswer;
        }
    }
    int found = below;
    for (int r = row; r > stop; --r) {
        if (m_model.isSummaryRow(r)) {
            found = r;
            break;
        }
    }
    if (m_deferDepth > 0) {
        m_summaryAsked = row;
        m_summaryAnswer = found;
    }
    return found;
}

namespace {
// One item of a summary: its name, the unit of its first row and the running total.
struct ItemSummary
{
    QString name;
    QString unit;
    double total = 0;
};

// FNV-1a over the UTF-16 units: item names are a few characters, and the seeded hash of
// QHash costs more than the whole summation for them.
struct NameHash
{
    size_t operator()(QStringView s) const noexcept
    {
        size_t h = 14695981039346656037ull;
        for (QChar c : s) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return h;
    }
};

// The item records of one section, found by exact name. Sections usually hold a handful of
// items, searched in order; a section with many items gets an index.
class ItemList
{
public:
    static constexpr size_t IndexFrom = 16;

    ItemSummary *find(const QString &name)
    {
        if (!m_index.empty()) {
            const auto it = m_index.find(QStringView(name));
            return it == m_index.end() ? nullptr : &m_items[it->second];
        }
        for (ItemSummary &item : m_items) {
            if (item.name.size() == name.size() && item.name == name)
                return &item;
        }
        return nullptr;
    }

    void append(ItemSummary item)
    {
        m_items.push_back(std::move(item));
        if (m_items.size() == IndexFrom) {
            for (size_t i = 0; i < m_items.size(); ++i)
                m_index.emplace(QStringView(m_items[i].name), i);
        } else if (m_items.size() > IndexFrom) {
            m_index.emplace(QStringView(m_items.back().name), m_items.size() - 1);
        }
    }

    const std::vector<ItemSummary> &items() const { return m_items; }

private:
    std::vector<ItemSummary> m_items;
    std::unordered_map<QStringView, size_t, NameHash> m_index;
};
} // namespace

void Sheet::beginDeferSummaries()
{
    if (m_deferDepth++ == 0)
        m_summaryAsked = 0;
}

void Sheet::touchRow(int row)
{
    if (m_model.isSummaryRow(row))
        return;
    if (m_touched.size() <= size_t(row))
        m_touched.resize(size_t(m_model.lastRow()) + 1);
    if (m_touched[size_t(row)])
        return;
    m_touched[size_t(row)] = true;
    DeferredSection &section = m_deferredSections[findSummaryRow(row)];
    // Until now the row kept its item name, so every unit carried to that name reached it;
    // the latest one is what it holds.
    const auto unit = section.units.constFind(m_model.cell(SheetCol::XMMC, row));
    if (unit != section.units.cend())
        m_model.setCell(SheetCol::dw, row, *unit);
    section.touched.push_back(row);
}

void Sheet::applyDeferredUnits()
{
    std::map<int, DeferredSection> sections = std::move(m_deferredSections);
    m_deferredSections.clear();
    const std::vector<bool> touched = std::move(m_touched);
    m_touched.clear();
    const int last = m_model.lastRow();
    for (const auto &[s, section] : sections) {
        if (section.units.isEmpty() || !m_model.isDataRow(s))
            continue;
        for (int r = s + 1; r <= last && !m_model.isSummaryRow(r); ++r) {
            if (size_t(r) < touched.size() && touched[size_t(r)])
                continue;
            const auto unit = section.units.constFind(m_model.cell(SheetCol::XMMC, r));
            if (unit != section.units.cend())
                m_model.setCell(SheetCol::dw, r, *unit);
        }
    }
}

void Sheet::endDeferSummaries()
{
    if (--m_deferDepth > 0)
        return;
    m_summaryAsked = 0;
    // The summaries list the units: these first.
    applyDeferredUnits();
    std::vector<int> rows = std::move(m_deferred);
    m_deferred.clear();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int s : rows)
        recalcSummary(s);
}

void Sheet::recalcSummary(int s)
{
    if (!m_model.isDataRow(s))
        return;
    if (m_deferDepth > 0) {
        m_deferred.push_back(s);
        return;
    }
    ItemList list;
    const int last = m_model.lastRow();
    for (int r = s + 1; r <= last && !m_model.isSummaryRow(r); ++r) {
        const QString &name = m_model.cell(SheetCol::XMMC, r);
        const QString &quantity = m_model.cell(SheetCol::gcl, r);
        if (name.isEmpty() || quantity.isEmpty())
            continue;
        const double v = numberOrZero(quantity);
        if (ItemSummary *item = list.find(name))
            item->total += v;
        else
            list.append({name, m_model.cell(SheetCol::dw, r), v});
    }
    const std::vector<ItemSummary> &items = list.items();
    QString lines;
    QString units;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            lines += kLineBreak;
            units += kLineBreak;
        }
        lines += items[i].name + u'=' + formatQuantity(items[i].total);
        units += items[i].unit;
    }
    m_model.setCell(SheetCol::XMMC, s, kSummaryItem);
    m_model.setCell(SheetCol::JSBDS, s, lines);
    m_model.setCell(SheetCol::dw, s, units);
    m_model.setCell(SheetCol::YinYong, s, QString());
    m_model.setCell(SheetCol::Kind, s, kSummaryKind);
    if (m_summaryRepaint && !(m_progress && m_progress->isOpen()))
        Q_EMIT repaintRequested();
}

void Sheet::propagateUnit(int s, const QString &itemName, const QString &unit)
{
    if (!m_model.isDataRow(s))
        return;
    if (m_deferDepth > 0) {
        // Rows edited in this deferral may have changed their names: they follow at once.
        // The others keep theirs to the end, where the latest unit per name is applied.
        DeferredSection &section = m_deferredSections[s];
        section.units.insert(itemName, unit);
        for (int r : section.touched) {
            if (m_model.cell(SheetCol::XMMC, r) == itemName)
                m_model.setCell(SheetCol::dw, r, unit);
        }
        return;
    }
    const int last = m_model.lastRow();
    for (int r = s + 1; r <= last && !m_model.isSummaryRow(r); ++r) {
        if (m_model.cell(SheetCol::XMMC, r) == itemName)
            m_model.setCell(SheetCol::dw, r, unit);
    }
}

QList<SummaryNode> Sheet::summaryNodes() const
{
    QList<SummaryNode> nodes;
    const int last = m_model.lastRow();
    for (int r = 1; r <= last; ++r) {
        if (m_model.isSummaryRow(r))
            nodes.append({r, QString::number(r) + u' ' + m_model.cell(SheetCol::Position, r)});
    }
    return nodes;
}

int Sheet::summaryRowForNodeText(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    const int last = m_model.lastRow();
    for (int r = 1; r <= last; ++r) {
        if (m_model.isSummaryRow(r)
            && QString::number(r) + u' ' + m_model.cell(SheetCol::Position, r) == text)
            return r;
    }
    return 0;
}

void Sheet::toggleSummaryRow(int row)
{
    if (!m_model.isDataRow(row))
        return;
    {
        SuppressChanges quiet(*this);
        if (!m_model.isSummaryRow(row)) {
            ChangeScope step(m_model, u"增加汇总行"_s);
            const int previous = findSummaryRow(row);
            if (!m_model.isFormerSummaryRow(row))
                m_model.insertSheetRows(row, 1);
            recalcSummary(row);
            recalcSummary(previous);
        } else {
            ChangeScope step(m_model, u"取消汇总行"_s);
            m_model.setCell(SheetCol::Kind, row, kFormerSummaryKind);
            for (int c : {SheetCol::XMMC, SheetCol::JSBDS, SheetCol::dw, SheetCol::YinYong})
                m_model.setCell(c, row, QString());
            recalcSummary(findSummaryRow(row));
        }
    }
    Q_EMIT summaryTreeChanged();
    Q_EMIT repaintRequested();
    Q_EMIT modified();
}

} // namespace qv
