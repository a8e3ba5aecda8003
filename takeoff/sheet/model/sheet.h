#pragma once

#include "referenceindex.h"
#include "sheetmodel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace qv {

class Evaluator;
class Progress;

// The questions and notices the sheet's own handling puts to the user. The main window
// answers them through the platform layer; tests answer them from a script.
class SheetPrompts
{
public:
    virtual ~SheetPrompts() = default;
    // Buttons Yes and No, caption "提示", question icon. True for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // Caption "提示", information icon.
    virtual void showInfo(const QString &text) = 0;
};

// One entry of the summary tree: a summary row and the node text "<row> <title>".
struct SummaryNode
{
    int row = 0;
    QString text;
};

// What the sheet does with its cells: evaluation of edited expressions, error rows,
// reference names in the evaluator's slots, the whole-sheet recalculations, summary rows and
// their sections. It works on a SheetModel and the program's one evaluator and knows no
// widgets; the main window forwards its grid events here.
class Sheet : public QObject
{
    Q_OBJECT

public:
    static constexpr int FirstReferenceSlot = 2;
    static constexpr int LastReferenceSlot = 300;

    explicit Sheet(SheetModel &model, QObject *parent = nullptr);
    ~Sheet() override;

    SheetModel &model() { return m_model; }
    const SheetModel &model() const { return m_model; }

    // The evaluator whose slots 2..300 hold the reference names (owned by the main window).
    void setEvaluator(Evaluator *evaluator) { m_eval = evaluator; }
    Evaluator *evaluator() const { return m_eval; }
    void setPrompts(SheetPrompts *prompts) { m_prompts = prompts; }
    SheetPrompts *prompts() const { return m_prompts; }
    void setProgress(Progress *progress) { m_progress = progress; }
    Progress *progress() const { return m_progress; }

    // Decimals of quantities (XSW, 0..7) and the quantity format built from them.
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    QString formatQuantity(double value) const;

    // While set, cell changes are not handled (the program's own bulk changes).
    bool changeSuppressed() const { return m_changeSuppressed; }
    void setChangeSuppressed(bool on) { m_changeSuppressed = on; }
    // While set (and no progress window is open), each summary computation asks for a
    // repaint of the sheet.
    bool summaryRepaint() const { return m_summaryRepaint; }
    void setSummaryRepaint(bool on) { m_summaryRepaint = on; }

    // --- Cell events ----------------------------------------------------------------------
    bool canEditCurrentCell(int col, int row) const;
    // The user committed `text` into a cell: stores it and handles the change, all of it
    // one undo step. An unchanged text changes nothing.
    void commitEdit(int col, int row, const QString &text);
    // The cell-value-changed handling for the cell (col, row) that was just edited.
    void onCellChanged(int col, int row);

    // --- Recalculation and references -----------------------------------------------------
    void recalcAll();
    void updateReference(const QString &name, const QString &valueText);
    // Empties reference slots 2..300 (a new project).
    void clearReferences();
    // The quantity text of a cell read as a number; false when it is not one.
    static bool readNumber(const QString &text, double &value);
    static double numberOrZero(const QString &text);
    // One evaluation with the sheet's evaluator of an expression without its result: the
    // value (0 when it failed), whether it failed (an unknown name included) and why.
    struct Evaluation
    {
        double value = 0;
        bool failed = false;
        QString reason;
    };
    Evaluation evaluateExpression(QStringView expression);
    // Marks the row from an evaluation: a failed row gets quantity "0", the error flag and
    // the error colour, and a notice names the row and the reason; a row marked before
    // loses the mark.
    void setRowFailed(int row, bool failed, const QString &reason);
    // Evaluates the expression; when it fails, marks the row as setRowFailed() does and
    // returns true.
    bool markGluedDigits(int row, QStringView expression);
    // Recomputes and marks the evaluable rows first..last (rows that arrived without
    // evaluation, e.g. pasted whole rows) with the names they define, then every row that
    // depends on them; one notice names the failed ones.
    void reevaluateRows(int first, int last);
    // Brings the reference names in line with the rows after a command added, removed or
    // cleared rows or reference cells: a name no row holds any more is freed (the rows using
    // it become error rows), a name a row holds is registered, and the rows using a name
    // that came or went are evaluated again. Part of the open undo step.
    void syncReferenceNames();
    // A command rewrote the row's expression and quantity (evaluated without the names'
    // checks): the row becomes an error row when the names it uses give it no plain value,
    // and the rows depending on its name follow. `wasError`: the row's mark before.
    void rowRewritten(int row, bool wasError);
    // Why the row is an error row (empty for a sound row): its expression read again.
    QString errorReason(int row);
    // While one is open, the sheet's update question is put to the user once and the first
    // answer holds for the rest (a paste of many cells).
    void beginOneQuestion();
    void endOneQuestion();

    // --- Summaries ------------------------------------------------------------------------
    int findSummaryRow(int row) const;
    void recalcSummary(int summaryRow);
    // Between these calls recalcSummary only notes its row; the outermost end recomputes
    // each noted summary row once, top to bottom. For many edits in one go that leave the
    // rows where they are and their kinds as they are (a pasted block of cells): meanwhile
    // findSummaryRow reuses its last answer, and units carried to a section's untouched
    // rows are applied once at the end.
    void beginDeferSummaries();
    void endDeferSummaries();
    void propagateUnit(int summaryRow, const QString &itemName, const QString &unit);
    // The summary rows top to bottom with their tree texts.
    QList<SummaryNode> summaryNodes() const;
    // The first summary row whose tree text is `text`; 0 when none.
    int summaryRowForNodeText(const QString &text) const;
    // F5: turns the row into a summary row (inserting one unless it is a former summary
    // row), or cancels the summary row as the undo step "取消汇总行".
    void toggleSummaryRow(int row);

Q_SIGNALS:
    // The sheet was edited: the owner sets the project's modified flag.
    void modified();
    // A summary row appeared, went or got a new title: the summary tree must be rebuilt.
    void summaryTreeChanged();
    // A summary computation asks for the sheet to be repainted.
    void repaintRequested();
    // Something the user should know about the last edit (shown in the status bar).
    void notice(const QString &text);

private:
    void expressionChanged(int row);
    void referenceNameChanged(int row);
    // The index of reference names, rebuilt first when stale.
    ReferenceIndex &references();
    // The names of a cycle of references through the row ("A", "B", "A"); empty when the row
    // is on none.
    QStringList cycleThrough(int row);
    // After a row's evaluation: the reason why it has no plain value because of the names it
    // uses (its own, a cycle, a name whose row is an error row); empty when there is none.
    QString referenceFault(int row, QStringView expression);
    // The row, which defines a name, was evaluated again: its name takes the new quantity
    // (asking first when a sound value changes and other rows use it) and the rows depending
    // on it follow.
    void publishName(int row, bool wasError);
    // Gives the slot of the name the row defines the row's quantity (0 for an error row).
    void setNameFromRow(int row);
    // Evaluates again, in dependency order, every row that uses one of the names (directly
    // or through other named rows), except `skipRow`.
    void propagate(const QStringList &keys, int skipRow);
    bool askUpdate();
    // Evaluates the expression (without its result) and writes columns 3 and 4; a failed
    // evaluation writes 0. True when it failed (the reason is in m_lastReason).
    bool recomputeRow(int row, QStringView expression, QString *quantity = nullptr);
    double evaluate(QStringView expression, bool *bad);
    struct FailureTally
    {
        int count = 0;
        int firstRow = 0;
        QString firstReason;
    };
    // A whole-sheet pass over one row: recomputed, marked or cleared; failures counted.
    void recomputeAndMark(int row, FailureTally &failures);
    void reportFailures(const FailureTally &failures);
    void markRow(int row, bool failed);
    QString sharedQuantityText(QLatin1StringView text);
    // Gives reference slot `index` a name and value as one recorded change of the open step.
    void setSlot(int index, const QString &name, double value);
    void recalcSummaries(const std::vector<int> &summaryRows);
    // While deferred: a row about to be edited first takes the unit it would have been given
    // by propagateUnit so far, and from then on is carried along at once.
    void touchRow(int row);
    void applyDeferredUnits();

    SheetModel &m_model;
    Evaluator *m_eval = nullptr;
    ReferenceIndex m_references;
    int m_quietIndex = 0; // the sheet's own writes that leave the index as it is
    int m_oneQuestionDepth = 0;
    int m_oneAnswer = -1; // -1 not asked yet, else 0 or 1
    QString m_previousText; // of the cell being committed
    QString m_expressionBuffer;
    std::string m_quantityBuffer;
    std::array<QString, 64> m_recentQuantities;
    QString m_summaryLines, m_summaryUnits;
    QString m_lastReason; // why the last evaluation failed
    SheetPrompts *m_prompts = nullptr;
    Progress *m_progress = nullptr;
    int m_decimals = 2;
    bool m_changeSuppressed = false;
    bool m_summaryRepaint = false;
    int m_deferDepth = 0;
    std::vector<int> m_deferred;
    // findSummaryRow's last question and answer while deferred (asked 0: none).
    mutable int m_summaryAsked = 0;
    mutable int m_summaryAnswer = 0;
    // While deferred, per summary row: the latest unit carried to each item name (for the rows
    // not edited yet) and the rows of its section that were edited.
    struct DeferredSection
    {
        QHash<QString, QString> units;
        std::vector<int> touched;
    };
    std::map<int, DeferredSection> m_deferredSections;
    std::vector<bool> m_touched;
};

// Puts the sheet's update question at most once for the lifetime of the scope.
class OneQuestion
{
public:
    explicit OneQuestion(Sheet &sheet) : m_sheet(sheet) { m_sheet.beginOneQuestion(); }
    ~OneQuestion() { m_sheet.endOneQuestion(); }
    OneQuestion(const OneQuestion &) = delete;
    OneQuestion &operator=(const OneQuestion &) = delete;

private:
    Sheet &m_sheet;
};

// Defers summary recomputation for the lifetime of the scope.
class DeferSummaries
{
public:
    explicit DeferSummaries(Sheet &sheet) : m_sheet(sheet) { m_sheet.beginDeferSummaries(); }
    ~DeferSummaries() { m_sheet.endDeferSummaries(); }
    DeferSummaries(const DeferSummaries &) = delete;
    DeferSummaries &operator=(const DeferSummaries &) = delete;

private:
    Sheet &m_sheet;
};

} // namespace qv
