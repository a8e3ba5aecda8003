#include "sheet.h"

#include "evaluator.h"
#include "numberformat.h"
#include "progress.h"
#include "texthelpers.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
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
const QString kCycle = u"引用循环：%1"_s;
const QString kCycleArrow = u" → "_s;
const QString kUsesErrorRow = u"引用的“%1”所在行计算错误"_s;
const QString kNameDropped = u"第%1行的引用名称“%2”已经存在，粘贴的行不带这个引用名称。"_s;
const QString kRecalcRows = u"数据处理中，请稍候..."_s;
const QString kRecalcSummaries = u"汇总行数据处理中，请稍候..."_s;

// The expression part of an evaluated cell: everything before the first "=".
QStringView expressionPart(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QStringView(text) : QStringView(text).first(eq);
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

// Counts the sheet's own cell writes that leave the index of reference names as it is.
class QuietIndex
{
public:
    explicit QuietIndex(int &depth) : m_depth(depth) { ++m_depth; }
    ~QuietIndex() { --m_depth; }

private:
    int &m_depth;
};

} // namespace

Sheet::Sheet(SheetModel &model, QObject *parent) : QObject(parent), m_model(model)
{
    m_model.setEditHandler(
        [this](int col, int row, const QString &text) { commitEdit(col, row, text); });
    // Any change the sheet did not make itself (rows in or out, undo and redo, a load) may
    // change which rows define and use which names.
    auto stale = [this] { m_references.markStale(); };
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(&m_model, &QAbstractItemModel::modelReset, this, stale);
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                auto covers = [&](int col) {
                    return topLeft.column() <= col && bottomRight.column() >= col;
                };
                if (m_quietIndex > 0 || !(covers(SheetCol::JSBDS) || covers(SheetCol::YinYong)))
                    return;
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)
                    && !roles.contains(Qt::EditRole))
                    return;
                m_references.markStale();
            });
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
    if (m_model.cell(col, row) == text) {
        // Confirming an unchanged expression reads it again: a name it uses may have come,
        // or its row been mended, since.
        if (col == SheetCol::JSBDS && !text.isEmpty() && !m_changeSuppressed
            && !m_model.isSummaryRow(row)) {
            const SheetModel::RowTexts before = m_model.rowTexts(row);
            {
                ChangeScope step(m_model, u"编辑"_s);
                expressionChanged(row);
            }
            if (m_model.rowTexts(row) != before)
                Q_EMIT modified();
        }
        return;
    }
    ChangeScope step(m_model, u"编辑"_s);
    m_previousText = m_model.cell(col, row);
    {
        // The expression's row is brought up to date in the index by its handling below.
        std::optional<QuietIndex> quiet;
        if (col == SheetCol::JSBDS && !m_changeSuppressed)
            quiet.emplace(m_quietIndex);
        m_model.setCell(col, row, text);
    }
    onCellChanged(col, row);
    m_previousText.clear();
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
    const bool wasError = m_model.isErrorRow(row);
    references().setExpression(row, expressionPart(text));
    if (text.isEmpty()) {
        m_model.setCell(SheetCol::IsError, row, kNo);
        m_model.setRowBackground(row, SheetCol::RowNo, SheetCol::YinYong,
                                 SheetModel::RowColour::Content);
        recalcSummary(findSummaryRow(row));
        publishName(row, wasError);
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
    publishName(row, wasError);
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
    if (!bad) {
        const QString fault = referenceFault(row, expression);
        if (!fault.isEmpty()) {
            bad = true;
            value = 0;
            m_lastReason = fault;
        }
    }
    // Formatted into a reused buffer: the whole-sheet recalculation mostly finds the texts the
    // row holds already and then makes no new string.
    const QLatin1StringView formatted = formatQuantityInto(m_quantityBuffer, value, m_decimals);
    // A cell that already reads expression, "=", result (the usual case when the whole sheet
    // is recomputed) is left as it is without building its text again.
    const QString &old = m_model.cell(SheetCol::JSBDS, row);
    const qsizetype n = expression.size();
    const bool unchanged = expression.data() == old.constData()
        && old.size() == n + 1 + formatted.size() && old.at(n) == u'='
        && QStringView(old).sliced(n + 1) == formatted;
    const QuietIndex quiet(m_quietIndex);
    if (!unchanged) {
        // expression, "=", result, written in one allocation
        QString text(n + 1 + formatted.size(), Qt::Uninitialized);
        QChar *out = std::copy(expression.begin(), expression.end(), text.data());
        *out++ = u'=';
        for (const char c : formatted)
            *out++ = QLatin1Char(c);
        m_model.setCell(SheetCol::JSBDS, row, text);
    }
    const QString &oldQuantity = m_model.cell(SheetCol::gcl, row);
    if (oldQuantity != formatted)
        m_model.setCell(SheetCol::gcl, row, sharedQuantityText(formatted));
    if (quantity)
        *quantity = m_model.cell(SheetCol::gcl, row);
    return bad;
}

QString Sheet::sharedQuantityText(QLatin1StringView text)
{
    // Rows of one sheet repeat few quantities; a small table of the texts made last lets
    // them share one string instead of one each.
    const size_t slot = qHash(text) % m_recentQuantities.size();
    QString &recent = m_recentQuantities[slot];
    if (recent != text)
        recent = QString(text);
    return recent;
}

void Sheet::referenceNameChanged(int row)
{
    if (!m_eval)
        return;
    // The cell may have changed inside a bulk update, which sends no signal.
    m_references.markStale();
    const QString name = m_model.cell(SheetCol::YinYong, row);
    if (ReferenceIndex::isName(name)) {
        // Expressions cannot tell names apart by case: one row per name.
        const QString key = ReferenceIndex::key(name);
        for (int other : std::vector<int>(references().namedRows())) {
            if (other != row
                && ReferenceIndex::key(m_model.cell(SheetCol::YinYong, other)) == key) {
                if (m_prompts)
                    m_prompts->showInfo(kReferenceExists);
                // The name stays with its row; this cell gets back what it held.
                const QString previous = ReferenceIndex::key(m_previousText) == key
                    ? QString() : m_previousText;
                m_model.setCell(SheetCol::YinYong, row, previous);
                break;
            }
        }
    }
    syncReferenceNames();
}

ReferenceIndex &Sheet::references()
{
    if (m_references.isStale() && m_eval)
        m_references.rebuild(m_model, *m_eval);
    return m_references;
}

QStringList Sheet::cycleThrough(int row)
{
    ReferenceIndex &refs = references();
    if (refs.definedKey(row).isEmpty())
        return {};
    // Breadth first through the rows whose names the expressions use: the shortest way back.
    QHash<int, int> cameFrom{{row, 0}};
    std::vector<int> queue{row};
    for (size_t i = 0; i < queue.size(); ++i) {
        const int r = queue[i];
        for (const QString &k : refs.uses(r)) {
            const int d = refs.definer(k);
            if (d == 0)
                continue;
            if (d == row) {
                if (r == row)
                    continue; // the row's own name: reported on its own
                QStringList names{m_model.cell(SheetCol::YinYong, row)};
                for (int x = r; x != 0 && x != row; x = cameFrom.value(x))
                    names.insert(1, m_model.cell(SheetCol::YinYong, x));
                names.append(m_model.cell(SheetCol::YinYong, row));
                return names;
            }
            if (!cameFrom.contains(d)) {
                cameFrom.insert(d, r);
                queue.push_back(d);
            }
        }
    }
    return {};
}

QString Sheet::referenceFault(int row, QStringView expression)
{
    // A row that uses its own reference name reads the quantity it showed before: a circle
    // with no plain value, which would grow with every save and reopen.
    const QString &ownName = m_model.cell(SheetCol::YinYong, row);
    if (ReferenceIndex::isName(ownName)) {
        if (const qsizetype at = nameUse(expression, ownName))
            return kOwnReference.arg(at).arg(ownName);
    }
    if (!m_eval)
        return {};
    ReferenceIndex &refs = references();
    const QStringList uses = refs.uses(row);
    if (uses.isEmpty())
        return {};
    const QStringList cycle = cycleThrough(row);
    if (!cycle.isEmpty())
        return kCycle.arg(cycle.join(kCycleArrow));
    for (const QString &k : uses) {
        const int d = refs.definer(k);
        if (d != 0 && d != row && m_model.isErrorRow(d))
            return kUsesErrorRow.arg(m_model.cell(SheetCol::YinYong, d));
    }
    return {};
}

bool Sheet::askUpdate()
{
    if (m_oneQuestionDepth > 0 && m_oneAnswer >= 0)
        return m_oneAnswer == 1;
    const bool yes = m_prompts && m_prompts->askYesNo(kAskUpdate);
    if (m_oneQuestionDepth > 0)
        m_oneAnswer = yes ? 1 : 0;
    return yes;
}

void Sheet::beginOneQuestion()
{
    if (m_oneQuestionDepth++ == 0)
        m_oneAnswer = -1;
}

void Sheet::endOneQuestion()
{
    if (m_oneQuestionDepth > 0)
        --m_oneQuestionDepth;
}

void Sheet::setNameFromRow(int row)
{
    if (!m_eval)
        return;
    ReferenceIndex &refs = references();
    const QString key = refs.definedKey(row);
    if (key.isEmpty())
        return;
    const int slot = refs.slotOf(key);
    const double value =
        m_model.isErrorRow(row) ? 0.0 : numberOrZero(m_model.cell(SheetCol::gcl, row));
    setSlot(slot, std::as_const(*m_eval).param(slot).name, value);
}

void Sheet::publishName(int row, bool wasError)
{
    if (!m_eval)
        return;
    ReferenceIndex &refs = references();
    const QString key = refs.definedKey(row);
    if (key.isEmpty())
        return;
    const int slot = refs.slotOf(key);
    if (!wasError && !m_model.isErrorRow(row)) {
        // A sound value that changed: the rows using it follow when the user agrees; on No
        // the name keeps its value.
        const double value = numberOrZero(m_model.cell(SheetCol::gcl, row));
        if (std::as_const(*m_eval).param(slot).value == value)
            return;
        if (!refs.users(key).empty() && !askUpdate())
            return;
    }
    // An error row's name has no value: the rows using it become error rows, and come back
    // with it, without a question.
    setNameFromRow(row);
    propagate({key}, row);
}

void Sheet::propagate(const QStringList &keys, int skipRow)
{
    ReferenceIndex &refs = references();
    // Depth first down the users of each name; the reverse of the finishing order puts every
    // row after the rows whose names it uses (rows on a cycle are error rows in any order).
    std::vector<int> finished;
    QSet<int> seen;
    if (skipRow)
        seen.insert(skipRow);
    std::function<void(int)> visit = [&](int r) {
        if (seen.contains(r))
            return;
        seen.insert(r);
        const QString k = refs.definedKey(r);
        if (!k.isEmpty()) {
            for (int u : refs.users(k))
                visit(u);
        }
        finished.push_back(r);
    };
    for (const QString &k : keys) {
        for (int u : refs.users(k))
            visit(u);
    }
    if (finished.empty())
        return;
    FailureTally failures;
    {
        DeferSummaries summaries(*this);
        for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
            const int r = *it;
            if (!m_model.isDataRow(r) || m_model.isSummaryRow(r)
                || m_model.cell(SheetCol::JSBDS, r).isEmpty())
                continue;
            recomputeAndMark(r, failures);
            setNameFromRow(r);
            recalcSummary(findSummaryRow(r));
        }
    }
    reportFailures(failures);
}

void Sheet::syncReferenceNames()
{
    if (!m_eval)
        return;
    m_references.markStale();
    QStringList changed;
    // Names no row holds any more: gone, and the rows using them with them.
    for (int i = 1; i <= Evaluator::paramCount; ++i) {
        const QString name = std::as_const(*m_eval).param(i).name;
        if (name.isEmpty() || references().holder(name) != 0)
            continue;
        setSlot(i, QString(), 0);
        changed.append(ReferenceIndex::key(name));
    }
    // Names rows hold that no slot has (typed, pasted): registered with the row's quantity.
    QSet<QString> registered;
    int nextFree = FirstReferenceSlot;
    for (int row : std::vector<int>(references().namedRows())) {
        const QString name = m_model.cell(SheetCol::YinYong, row);
        const QString key = ReferenceIndex::key(name);
        if (references().slotOf(key) != 0 || registered.contains(key))
            continue;
        while (nextFree <= LastReferenceSlot
               && !std::as_const(*m_eval).param(nextFree).name.isEmpty())
            ++nextFree;
        int slot = nextFree <= LastReferenceSlot ? nextFree : 0;
        if (slot == 0 && std::as_const(*m_eval).param(1).name.isEmpty())
            slot = 1;
        if (slot == 0)
            break; // every slot in use: the name stays unknown to expressions
        setSlot(slot, name,
                m_model.isErrorRow(row) ? 0.0 : numberOrZero(m_model.cell(SheetCol::gcl, row)));
        registered.insert(key);
        changed.append(key);
    }
    if (!changed.isEmpty())
        propagate(changed, 0);
}

void Sheet::rowRewritten(int row, bool wasError)
{
    const QStringView expression = expressionPart(m_model.cell(SheetCol::JSBDS, row));
    references().setExpression(row, expression);
    if (!m_model.isErrorRow(row)) {
        const QString fault = referenceFault(row, expression);
        if (!fault.isEmpty()) {
            const QuietIndex quiet(m_quietIndex);
            m_model.setCell(SheetCol::JSBDS, row, expression.toString() + u'=' + formatQuantity(0));
            setRowFailed(row, true, fault);
            recalcSummary(findSummaryRow(row));
        }
    }
    publishName(row, wasError);
}

QString Sheet::errorReason(int row)
{
    if (!m_model.isErrorRow(row) || m_model.isSummaryRow(row))
        return {};
    const QStringView expression = expressionPart(m_model.cell(SheetCol::JSBDS, row));
    bool bad = false;
    evaluate(expression, &bad);
    if (bad)
        return m_lastReason;
    return referenceFault(row, expression);
}

namespace {
// Renaming a slot rebuilds the evaluator's name index; a value alone does not.
void applySlot(Evaluator &eval, int index, const QString &name, double value)
{
    if (std::as_const(eval).param(index).name == name)
        eval.setParamValue(index, value);
    else
        eval.setParam(index, name, value);
}
} // namespace

void Sheet::setSlot(int index, const QString &name, double value)
{
    Evaluator *eval = m_eval;
    const EvaluatorSlot old = std::as_const(*eval).param(index);
    if (old.name == name && old.value == value)
        return;
    // The slot follows undo and redo with the cells, so that an undone edit also takes back
    // the value or name that later expressions would use.
    ReferenceIndex *refs = &m_references;
    m_model.recordAction(
        [eval, refs, index, old] {
            applySlot(*eval, index, old.name, old.value);
            refs->markStale();
        },
        [eval, refs, index, name, value] {
            applySlot(*eval, index, name, value);
            refs->markStale();
        });
    applySlot(*eval, index, name, value);
    if (old.name != name)
        m_references.markStale();
}

void Sheet::clearReferences()
{
    if (!m_eval)
        return;
    m_eval->clearParams(1, LastReferenceSlot);
    m_references.markStale();
}

void Sheet::recalcAll()
{
    ProgressGuard window(m_progress, kRecalcRows);
    const QuietIndex quiet(m_quietIndex);
    BulkScope bulk(m_model);
    const int last = m_model.lastRow();
    ProgressShare share(m_progress, last);
    std::vector<int> summaries;
    FailureTally failures;
    auto evaluable = [this](int row) {
        const QString &text = m_model.cell(SheetCol::JSBDS, row);
        return !text.isEmpty() && !(text.size() == 1 && text.front() == u'0');
    };
    // The rows that define names first, each after the rows whose names it uses, and each
    // name takes its row's new quantity: no row reads a quantity of the file or of before.
    std::vector<char> done(size_t(last) + 1, 0);
    if (m_eval) {
        ReferenceIndex &refs = references();
        std::function<void(int)> visit = [&](int r) {
            if (done[size_t(r)])
                return;
            done[size_t(r)] = 1;
            for (const QString &k : refs.uses(r)) {
                if (const int d = refs.definer(k))
                    visit(d);
            }
            if (evaluable(r))
                recomputeAndMark(r, failures);
            setNameFromRow(r);
        };
        for (int r : std::vector<int>(refs.namedRows())) {
            if (!refs.definedKey(r).isEmpty())
                visit(r);
        }
    }
    for (int row = 1; row <= last; ++row) {
        if (m_model.isSummaryRow(row)) {
            summaries.push_back(row);
        } else if (!done[size_t(row)] && evaluable(row)) {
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
    // A name the rows bring that another row holds already stays with that row.
    QStringList keys;
    if (m_eval) {
        QSet<QString> seen;
        for (int r : std::vector<int>(references().namedRows())) {
            if (r < first || r > last)
                seen.insert(ReferenceIndex::key(m_model.cell(SheetCol::YinYong, r)));
        }
        for (int row = first; row <= last; ++row) {
            const QString name = m_model.cell(SheetCol::YinYong, row);
            if (!ReferenceIndex::isName(name) || m_model.isSummaryRow(row))
                continue;
            const QString key = ReferenceIndex::key(name);
            if (seen.contains(key)) {
                m_model.setCell(SheetCol::YinYong, row, QString());
                Q_EMIT notice(kNameDropped.arg(row).arg(name));
                continue;
            }
            seen.insert(key);
            keys.append(key);
        }
        syncReferenceNames();
    }
    FailureTally failures;
    for (int row = first; row <= last; ++row) {
        if (m_model.isSummaryRow(row))
            continue;
        const QString &text = m_model.cell(SheetCol::JSBDS, row);
        if (!text.isEmpty() && !(text.size() == 1 && text.front() == u'0'))
            recomputeAndMark(row, failures);
        setNameFromRow(row);
    }
    reportFailures(failures);
    // Rows of the block that use names of the block, and the rows below that use them.
    if (!keys.isEmpty())
        propagate(keys, 0);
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
    if (!m_eval)
        return;
    for (int i = 1; i <= LastReferenceSlot; ++i) {
        if (std::as_const(*m_eval).param(i).name == name) {
            setSlot(i, name, numberOrZero(valueText));
            break;
        }
    }
    propagate({ReferenceIndex::key(name)}, references().definer(ReferenceIndex::key(name)));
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
    // The texts are built in buffers kept from row to row: a whole-sheet pass mostly finds
    // the texts the row holds already, and then makes no new string.
    QString &lines = m_summaryLines;
    QString &units = m_summaryUnits;
    lines.resize(0);
    units.resize(0);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            lines += kLineBreak;
            units += kLineBreak;
        }
        lines += items[i].name;
        lines += u'=';
        lines += formatQuantityInto(m_quantityBuffer, items[i].total, m_decimals);
        units += items[i].unit;
    }
    // A copy of its own for the cell, so that the buffers are never shared.
    auto own = [](const QString &text) { return QString(text.constData(), text.size()); };
    // A summary row's own texts are no expression and define no name: while the row stays a
    // summary row, rewriting them leaves the index of names as it is (rebuilding it on every
    // edit would read every expression of the sheet).
    std::optional<QuietIndex> quiet;
    if (m_model.isSummaryRow(s))
        quiet.emplace(m_quietIndex);
    m_model.setCell(SheetCol::XMMC, s, kSummaryItem);
    if (m_model.cell(SheetCol::JSBDS, s) != lines)
        m_model.setCell(SheetCol::JSBDS, s, own(lines));
    if (m_model.cell(SheetCol::dw, s) != units)
        m_model.setCell(SheetCol::dw, s, own(units));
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
