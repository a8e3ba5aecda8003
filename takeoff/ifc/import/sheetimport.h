#pragma once

#include "ifcrows.h"

#include <QSet>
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
    QString model;                  // modelKey() of the model imported
    std::vector<int> restamped;     // this model's rows that carry another key (older files, renamed file)

    bool isRefresh() const { return !changes.empty() || !removed.empty() || unchanged > 0; }
    bool isEmpty() const { return added.empty() && changes.empty(); }
};

// Which model a linked row came from: the GlobalId of the model's project and the file's
// name, as "<project GlobalId>/<file name>" (neither can hold a slash).
QString modelKey(const Model &model, const QString &filePath);

// The linked rows of the sheet that belong to the model `key` whose elements are `modelIds`:
// rows stamped with that key, and the rows of a group stamped with the same project (a
// renamed revision of the file) or with none (older files) when some row of the group is an
// element of the model. Rows of other models are never among them.
std::vector<int> rowsOfModel(const SheetModel &sheet, const QString &key, const QSet<QString> &modelIds);

// `chosen` are the rows the user picked; `modelIds` every GlobalId of the model, so that
// an element left out of the choice is not taken for a removed one. Only the rows of the
// model `key` are compared with it.
ImportPlan planImport(const SheetModel &sheet, const std::vector<ImportRow> &chosen,
                      const QStringList &modelIds, const QString &key = {});

// The row after which new rows go with the cursor on `currentRow`: that row, or with storey
// summaries the end of the cursor's section, so that the imported block with its own summary
// rows neither takes in the user's rows below nor leaves the user's summary row above.
int importPosition(const Sheet &sheet, int currentRow, bool storeySummaries);

// Carries out a plan as one undo step named "从IFC模型导入": changed rows get their new
// texts, added rows go below `afterRow` (with a summary row above each storey's rows when
// `storeySummaries` is set), every expression is evaluated as if typed. Returns the first
// inserted row (0 when none was inserted).
int applyImport(Sheet &sheet, const ImportPlan &plan, int afterRow, bool storeySummaries);

} // namespace qv::ifc
