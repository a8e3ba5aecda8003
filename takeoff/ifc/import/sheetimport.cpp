#include "sheetimport.h"

#include "sheet.h"
#include "sheetmodel.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv::ifc {

namespace {

// An evaluated cell reads expression, "=", result: the expression is what came from the model.
QString expressionOf(const QString &cell)
{
    const qsizetype eq = cell.indexOf(u'=');
    return eq < 0 ? cell : cell.first(eq);
}

QStringView projectOf(const QString &key)
{
    const qsizetype slash = key.indexOf(u'/');
    return slash < 0 ? QStringView() : QStringView(key).first(slash);
}

} // namespace

QString modelKey(const Model &model, const QString &filePath)
{
    QString project = model.projectId;
    project.remove(u'/');
    return project + u'/' + QFileInfo(filePath).fileName();
}

std::vector<int> rowsOfModel(const SheetModel &sheet, const QString &key, const QSet<QString> &modelIds)
{
    struct Group
    {
        std::vector<int> rows;
        bool overlaps = false;
    };
    QHash<QString, Group> groups;
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        const QString &id = sheet.elementId(row);
        if (id.isEmpty())
            continue;
        Group &g = groups[sheet.elementModel(row)];
        g.rows.push_back(row);
        g.overlaps = g.overlaps || modelIds.contains(id);
    }
    const QStringView project = projectOf(key);
    std::vector<int> out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString &other = it.key();
        const bool same = other == key
                          || (it->overlaps
                              && (other.isEmpty() || (!project.isEmpty() && projectOf(other) == project)));
        if (same)
            out.insert(out.end(), it->rows.begin(), it->rows.end());
    }
    std::sort(out.begin(), out.end());
    return out;
}

ImportPlan planImport(const SheetModel &sheet, const std::vector<ImportRow> &chosen,
                      const QStringList &modelIds, const QString &key)
{
    ImportPlan plan;
    plan.model = key;
    const QSet<QString> present(modelIds.begin(), modelIds.end());
    QHash<QString, int> linked;
    for (int row : rowsOfModel(sheet, key, present)) {
        const QString &id = sheet.elementId(row);
        if (!linked.contains(id))
            linked.insert(id, row);
        // A row is stamped only once its element is found: an older file's rows may be of
        // several models.
        if (sheet.elementModel(row) != key && present.contains(id))
            plan.restamped.push_back(row);
    }
    for (const ImportRow &r : chosen) {
        if (r.source == Source::None)
            continue;
        const auto it = linked.constFind(r.globalId);
        if (r.globalId.isEmpty() || it == linked.cend()) {
            plan.added.push_back(r);
            continue;
        }
        const int row = it.value();
        if (sheet.cell(SheetCol::Position, row) == r.position && sheet.cell(SheetCol::XMMC, row) == r.item
            && expressionOf(sheet.cell(SheetCol::JSBDS, row)) == r.expression && sheet.cell(SheetCol::dw, row) == r.unit) {
            ++plan.unchanged;
            continue;
        }
        plan.changes.push_back({row, r, sheet.cell(SheetCol::gcl, row), expressionOf(sheet.cell(SheetCol::JSBDS, row))});
    }
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        if (!present.contains(it.key()))
            plan.removed.push_back({it.value(), sheet.cell(SheetCol::Position, it.value()),
                                    sheet.cell(SheetCol::gcl, it.value())});
    }
    std::sort(plan.changes.begin(), plan.changes.end(),
              [](const auto &a, const auto &b) { return a.row < b.row; });
    std::sort(plan.removed.begin(), plan.removed.end(),
              [](const auto &a, const auto &b) { return a.row < b.row; });
    return plan;
}

int importPosition(const Sheet &sheet, int currentRow, bool storeySummaries)
{
    currentRow = std::max(currentRow, 0);
    if (!storeySummaries)
        return currentRow;
    const SheetModel &model = sheet.model();
    const int last = model.lastRow();
    int used = currentRow; // the section's last row that holds anything
    for (int row = currentRow + 1; row <= last; ++row) {
        if (model.isSummaryRow(row))
            return row - 1;
        for (int col : {SheetCol::Position, SheetCol::XMMC, SheetCol::JSBDS}) {
            if (!model.cell(col, row).isEmpty()) {
                used = row;
                break;
            }
        }
    }
    return used;
}

int applyImport(Sheet &sheet, const ImportPlan &plan, int afterRow, bool storeySummaries)
{
    SheetModel &model = sheet.model();
    std::vector<int> evaluate;
    std::vector<int> summaries;
    int first = 0;
    {
        ChangeScope step(model, u"从IFC模型导入"_s);
        for (const ImportPlan::Change &c : plan.changes) {
            model.setCell(SheetCol::Position, c.row, c.update.position);
            model.setCell(SheetCol::XMMC, c.row, c.update.item);
            model.setCell(SheetCol::JSBDS, c.row, c.update.expression);
            model.setCell(SheetCol::dw, c.row, c.update.unit);
            evaluate.push_back(c.row);
        }
        for (int row : plan.restamped)
            model.setElementModel(row, plan.model);
        if (!plan.added.empty()) {
            // Storeys in the order the rows come, each a block of its own.
            int count = int(plan.added.size());
            if (storeySummaries) {
                for (size_t k = 0; k < plan.added.size(); ++k) {
                    if (k == 0 || plan.added[k].storeyName != plan.added[k - 1].storeyName)
                        ++count;
                }
            }
            const int at = std::clamp(afterRow + 1, 1, model.sheetRowCount());
            model.insertSheetRows(at, count);
            first = at;
            int row = at;
            for (size_t k = 0; k < plan.added.size(); ++k) {
                const ImportRow &r = plan.added[k];
                if (storeySummaries && (k == 0 || r.storeyName != plan.added[k - 1].storeyName)) {
                    model.setCell(SheetCol::Position, row, r.storeyName);
                    summaries.push_back(row);
                    ++row;
                }
                model.setCell(SheetCol::Position, row, r.position);
                model.setCell(SheetCol::XMMC, row, r.item);
                model.setCell(SheetCol::JSBDS, row, r.expression);
                model.setCell(SheetCol::dw, row, r.unit);
                model.setElementId(row, r.globalId);
                model.setElementModel(row, plan.model);
                evaluate.push_back(row);
                ++row;
            }
        }
        {
            // The section the rows landed in loses the rows below a new summary row.
            const int previous = first > 0 ? sheet.findSummaryRow(first - 1) : 0;
            for (int s : summaries)
                sheet.recalcSummary(s);
            DeferSummaries defer(sheet);
            for (int row : evaluate)
                sheet.onCellChanged(SheetCol::JSBDS, row);
            sheet.recalcSummary(previous);
        }
    }
    return first;
}

} // namespace qv::ifc
