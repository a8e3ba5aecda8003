#pragma once

#include "codelist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::db {
class Connection;
}

namespace qv::bill {

// One item of the bill: the 12-digit code (the standard's 9 digits and the surveyor's
// 3-digit sequence), name, features (several lines), unit and an optional rate (综合单价).
struct Item
{
    QString code;
    QString name;
    QString features;
    QString unit;
    std::optional<double> rate;
};

// An item name of the sheet tied to a bill item: every row of that name counts toward it.
struct Tie
{
    QString itemName;
    QString code; // 12 digits
};

// What a project file keeps of its bill, in tables of their own beside `data` (BillItems,
// BillTies, BillOwnCodes, BillProject), so that files without them open as before.
struct Project
{
    QString edition;
    std::vector<Item> items;
    std::vector<Tie> ties;
    CodeList ownCodes; // codes the project itself adds, and those its items were picked from

    const Item *item(const QString &code) const;
    Item *item(const QString &code);
    // The code an item name is tied to (the first tie of the name); empty when none.
    QString codeOf(const QString &itemName) const;
    // Ties `itemName` to `code`, replacing an earlier tie of the name.
    void tie(const QString &itemName, const QString &code);
    void untie(const QString &itemName);
    // Adds the item or replaces the one with its code.
    void putItem(const Item &item);
    // Removes the item and its ties.
    void removeItem(const QString &code);
};

// The 12-digit code proposed for a new item of `code9`: the lowest sequence from 001 up
// that no item of the project uses yet; empty when all 999 are taken.
QString proposeCode(const Project &project, QStringView code9);

// The code list entry for a code (its first 9 digits): the project's own list first, then
// `codes`.
const Code *lookUp(const Project &project, const CodeList &codes, QStringView code);

// Problems of the stored bill that do not depend on the sheet: item codes that are not 12
// digits or whose first 9 digits are in no list, items of the same code, item names tied
// twice, ties to codes that have no item.
QStringList checkProject(const Project &project, const CodeList &codes);

Project loadProject(db::Connection &connProj);
// The bill as one block of bytes, for the recovery file of an open project; unpacking gives
// nothing for bytes that are not a whole packed bill.
QByteArray packProject(const Project &project);
std::optional<Project> unpackProject(const QByteArray &bytes);
// Replaces the project's bill tables, in one transaction.
void saveProject(db::Connection &connProj, const Project &project);

} // namespace qv::bill
