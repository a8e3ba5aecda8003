#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

class Evaluator;
class SheetModel;

// Which rows define and which rows use the reference names, read from the sheet's cells and
// the evaluator's name slots. Names are keyed as the evaluator finds them (ASCII case
// ignored). A name is defined by the first row whose reference cell holds the slot's name
// exactly; a row uses every name its expression may look up.
//
// Built in one pass over the sheet; after that an edited expression updates its row alone.
// Inserted or removed rows, undo and redo make it stale (the sheet marks it), and the next
// question rebuilds it.
class ReferenceIndex
{
public:
    // The key of a name: ASCII letters in lower case.
    static QString key(const QString &name);
    // May the text of a reference cell name a row ("" and "0" do not, nor whole numbers)?
    static bool isName(const QString &text);

    bool isStale() const { return m_stale; }
    void markStale() { m_stale = true; }
    void rebuild(const SheetModel &model, const Evaluator &eval);
    // The row's expression changed (the index must not be stale).
    void setExpression(int row, QStringView expression);

    // The row defining the name with this key; 0 when none.
    int definer(const QString &key) const { return m_definer.value(key); }
    // The key of the name the row defines; empty when it defines none.
    QString definedKey(int row) const { return m_keyOfRow.value(row); }
    // The slot holding the name with this key (the first one, as the evaluator looks up); 0
    // when none.
    int slotOf(const QString &key) const { return m_slotOfKey.value(key); }
    // The first row whose reference cell holds this exact text; 0 when none.
    int holder(const QString &name) const { return m_holder.value(name); }
    // Rows holding a name in their reference cell, in row order.
    const std::vector<int> &namedRows() const { return m_namedRows; }
    // The keys of the names the row's expression uses, in order of appearance.
    QStringList uses(int row) const { return m_uses.value(row); }
    // The rows whose expression uses the name with this key.
    std::vector<int> users(const QString &key) const { return m_users.value(key); }

private:
    void addUses(int row, const QStringList &keys);
    void removeUses(int row);

    bool m_stale = true;
    QHash<QString, int> m_slotOfKey;
    QHash<QString, int> m_holder;
    QHash<QString, int> m_definer;
    QHash<int, QString> m_keyOfRow;
    std::vector<int> m_namedRows;
    QHash<int, QStringList> m_uses;
    QHash<QString, std::vector<int>> m_users;
};

} // namespace qv
