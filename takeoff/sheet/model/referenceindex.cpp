#include "referenceindex.h"

#include "evaluator.h"
#include "sheetmodel.h"

#include <algorithm>

namespace qv {

namespace {

// The expression part of an evaluated cell: everything before the first "=".
QStringView expressionPart(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QStringView(text) : QStringView(text).first(eq);
}

} // namespace

QString ReferenceIndex::key(const QString &name)
{
    QString k = name;
    for (QChar &c : k) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return k;
}

bool ReferenceIndex::isName(const QString &text)
{
    if (text.isEmpty() || text == u"0")
        return false;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return !(ok && v != 0);
}

void ReferenceIndex::rebuild(const SheetModel &model, const Evaluator &eval)
{
    m_slotOfKey.clear();
    m_holder.clear();
    m_definer.clear();
    m_keyOfRow.clear();
    m_namedRows.clear();
    m_uses.clear();
    m_users.clear();
    // The evaluator finds a name in the first slot holding it: earlier slots overwrite.
    for (int i = Evaluator::paramCount; i >= 1; --i) {
        const QString &name = eval.param(i).name;
        if (!name.isEmpty())
            m_slotOfKey.insert(key(name), i);
    }
    const int last = model.lastRow();
    for (int row = 1; row <= last; ++row) {
        if (model.isSummaryRow(row))
            continue;
        const QString &name = model.cell(SheetCol::YinYong, row);
        if (isName(name)) {
            m_namedRows.push_back(row);
            if (!m_holder.contains(name))
                m_holder.insert(name, row);
        }
        const QString &text = model.cell(SheetCol::JSBDS, row);
        if (!text.isEmpty())
            addUses(row, Evaluator::namesIn(expressionPart(text)));
    }
    for (auto it = m_slotOfKey.cbegin(); it != m_slotOfKey.cend(); ++it) {
        const int row = m_holder.value(eval.param(it.value()).name);
        if (row) {
            m_definer.insert(it.key(), row);
            m_keyOfRow.insert(row, it.key());
        }
    }
    m_stale = false;
}

void ReferenceIndex::setExpression(int row, QStringView expression)
{
    removeUses(row);
    addUses(row, Evaluator::namesIn(expression));
}

void ReferenceIndex::addUses(int row, const QStringList &names)
{
    if (names.isEmpty())
        return;
    QStringList keys;
    for (const QString &name : names) {
        const QString k = key(name);
        if (keys.contains(k))
            continue;
        keys.append(k);
        m_users[k].push_back(row);
    }
    m_uses.insert(row, keys);
}

void ReferenceIndex::removeUses(int row)
{
    const auto it = m_uses.constFind(row);
    if (it == m_uses.cend())
        return;
    for (const QString &k : *it) {
        std::vector<int> &rows = m_users[k];
        rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
    }
    m_uses.erase(it);
}

} // namespace qv
