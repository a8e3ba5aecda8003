#pragma once

#include "ifcrows.h"

#include <QString>

#include <vector>

namespace qv {
class Sheet;
class SheetModel;
} // namespace qv

namespace qv::ifc {

// What an import does to the sheet, worked out before anything is written. Rows that carry
// an element id are the imported ones; rows typed by hand carry none and are never touched.
struct ImportPlan
{
    struct Change
    {
        int row = 0;         // sheet row
        ImportRow update;    // the row as the model now gives it
        QString oldQuantity; // the quantity cell before
        QString oldExpression;
    };
    struct Removed
    {
        int row = 0;
        QString position;
        QString quantity;
    };
    std::vector<ImportRow> added;   // elements not in the sheet yet
    std::vector<Change> changes;    // imported rows whose element changed
    std::vector<Removed> removed;   // imported rows whose element is no longer in the model
    int unchanged = 0;

    bool isRefresh() const { return !changes.empty() || !removed.empty() || unchanged > 0; }
    bool isEmpty() const { return added.empty() && changes.empty(); }
};

// `chosen` are the rows the user picked; `modelIds` every GlobalId of the model, so that
// an element left out of the choice is not taken for a removed one.
ImportPlan planImport(const SheetModel &sheet, const std::vector<ImportRow> &chosen,
                      const QStringList &modelIds);

// Carries out a plan as one undo step named "从IFC模型导入": changed rows get their new
// texts, added rows go below `afterRow` (with a summary row above each storey's rows when
// `storeySummaries` is set), every expression is evaluated as if typed. Returns the first
// inserted row (0 when none was inserted).
int applyImport(Sheet &sheet, const ImportPlan &plan, int afterRow, bool storeySummaries);

} // namespace qv::ifc
