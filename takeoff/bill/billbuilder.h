#pragma once

#include "billproject.h"
#include "unitrules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qv {
class Sheet;
class SheetModel;
}

namespace qv::bill {

// One item of the computed bill. Its quantity adds the plain values of its rows, each first
// rounded to the unit's decimals (half away from zero on the decimal value meant, as the sheet
// rounds), so that the printed figure is the sum a checker gets by adding the rows by hand.
struct Line
{
    Item item;
    QString chapter; // the first 4 digits of the code
    int decimals = 2;
    bool unitKnown = true;            // the unit rounding table names the unit
    qint64 scaled = 0;                // quantity * 10^decimals, exact
    QString quantityText;             // the quantity as printed, with its decimals
    std::optional<double> amount;     // 合价: quantity * rate to 2 decimals, when a rate is given
    QString amountText;
    std::vector<int> rows;            // sheet rows counted into the quantity
    std::vector<int> mismatchedRows;  // rows of another unit: listed, never summed
    std::vector<int> errorRows;       // rows whose expression failed: never counted
    std::vector<int> oversizedRows;   // quantities too large to add exactly

    double quantity() const;
};

struct Chapter
{
    QString code; // 4 digits
    QString name; // from the code list; empty when it does not say
    std::vector<Line> lines;
};

// One thing the bill reports besides its items; `row` is 0 when it concerns no sheet row.
struct Problem
{
    enum class Kind { UnitMismatch, ErrorRow, Oversized, UnknownUnit, NameNotInSheet, Project };
    Kind kind;
    QString code;
    int row = 0;
    QString text;
};

struct Bill
{
    QString edition;
    std::vector<Chapter> chapters;
    std::vector<Problem> problems;
    int itemCount = 0;
    int rowsCounted = 0; // rows counted into items
    int unassigned = 0;  // content rows whose item name is tied to no item

    // The item lines in bill order (序号 1, 2, ...).
    std::vector<const Line *> lines() const;
    const Line *line(const QString &code) const;
};

// The plain value of a sheet row; false when it has none to give (the bill then reads the
// quantity the row shows).
using RowValue = std::function<bool(int row, double &value)>;
// The values of the sheet's rows as its evaluator computes them now (after loading or
// recalculation), unrounded: the bill does not depend on the decimals the sheet shows.
RowValue plainRowValues(Sheet &sheet);

// Computes the bill of the sheet's rows. Rows count when they are content rows (not summary
// or former summary rows) with an item name and a quantity; items appear in code order,
// grouped by chapter, whether rows count toward them or not. The first tie of a name holds.
// Without `value` the rows' shown quantities are rounded.
Bill buildBill(const SheetModel &sheet, const Project &project, const CodeList &codes,
               const UnitRules &rules, const RowValue &value = {});

// A quantity text rounded to `decimals` and scaled by 10^decimals: "1.2345" at 3 gives 1235.
// Halves round away from zero on the digits written. False when the text is not a plain
// decimal number or too large to scale exactly (at most 15 digits in all).
bool scaledQuantity(QStringView text, int decimals, qint64 &out);
// The text of scaled / 10^decimals with exactly `decimals` decimals.
QString scaledText(qint64 scaled, int decimals);
// An amount rounded to 2 decimals, half away from zero on its 15-digit decimal value.
QString amountText(double amount);

} // namespace qv::bill
