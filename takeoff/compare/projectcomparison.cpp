#include "projectcomparison.h"

#include "numberformat.h"
#include "sequencediff.h"
#include "sheet.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <map>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

bool sameKey(const ComparedLine &a, const ComparedLine &b)
{
    return a.summary == b.summary && a.position == b.position && a.item == b.item
           && a.expression == b.expression;
}

bool sameValue(const ComparedLine &a, const ComparedLine &b)
{
    return a.quantity == b.quantity && a.unit == b.unit && a.error == b.error;
}

// Dense ids of the line keys of both sides: equal keys get equal ids (keys are hashed, the
// hashes sorted and numbered; a collision of two different keys is caught when the matched
// pairs are checked).
void keyIds(const std::vector<ComparedLine> &oldLines, const std::vector<ComparedLine> &newLines,
            std::vector<std::uint32_t> &oldIds, std::vector<std::uint32_t> &newIds,
            std::uint32_t &alphabetSize)
{
    const size_t total = oldLines.size() + newLines.size();
    std::vector<std::pair<size_t, std::uint32_t>> hashes; // hash, line (old first, then new)
    hashes.reserve(total);
    auto hashOf = [](const ComparedLine &line) {
        return qHashMulti(0x5a17u, line.summary, line.position, line.item, line.expression);
    };
    for (size_t i = 0; i < oldLines.size(); ++i)
        hashes.emplace_back(hashOf(oldLines[i]), std::uint32_t(i));
    for (size_t i = 0; i < newLines.size(); ++i)
        hashes.emplace_back(hashOf(newLines[i]), std::uint32_t(oldLines.size() + i));
    std::sort(hashes.begin(), hashes.end());
    oldIds.assign(oldLines.size(), 0);
    newIds.assign(newLines.size(), 0);
    std::uint32_t id = 0;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (i > 0 && hashes[i].first != hashes[i - 1].first)
            ++id;
        const size_t line = hashes[i].second;
        if (line < oldLines.size())
            oldIds[line] = id;
        else
            newIds[line - oldLines.size()] = id;
    }
    alphabetSize = hashes.empty() ? 0 : id + 1;
}

// The unmatched lines between two matched ones: a removed line and a later added line with
// the same position and item are one changed line (paired in order); the rest stay removed
// or added. Changes come in the order of the old lines, then the added ones.
void addGap(const std::vector<ComparedLine> &oldLines, const std::vector<ComparedLine> &newLines,
            int o0, int o1, int n0, int n1, std::vector<LineChange> &changes)
{
    if (o0 == o1) {
        for (int j = n0; j < n1; ++j)
            changes.push_back({ChangeKind::Added, -1, j});
        return;
    }
    if (n0 == n1) {
        for (int i = o0; i < o1; ++i)
            changes.push_back({ChangeKind::Removed, i, -1});
        return;
    }
    // A summary line pairs only with a summary line.
    auto place = [](const ComparedLine &l) {
        return std::pair<bool, std::pair<QString, QString>>{l.summary, {l.position, l.item}};
    };
    QHash<std::pair<bool, std::pair<QString, QString>>, std::deque<int>> added;
    for (int j = n0; j < n1; ++j)
        added[place(newLines[size_t(j)])].push_back(j);
    std::vector<bool> paired(size_t(n1 - n0), false);
    for (int i = o0; i < o1; ++i) {
        const auto it = added.find(place(oldLines[size_t(i)]));
        if (it != added.end() && !it->empty()) {
            const int j = it->front();
            it->pop_front();
            paired[size_t(j - n0)] = true;
            changes.push_back({ChangeKind::Changed, i, j});
        } else {
            changes.push_back({ChangeKind::Removed, i, -1});
        }
    }
    for (int j = n0; j < n1; ++j) {
        if (!paired[size_t(j - n0)])
            changes.push_back({ChangeKind::Added, -1, j});
    }
}

void addTotals(const std::vector<ComparedLine> &lines, bool newSide,
               QHash<std::pair<QString, QString>, size_t> &index, std::vector<ItemTotal> &items)
{
    for (const ComparedLine &line : lines) {
        if (line.summary || line.item.isEmpty() || line.quantity.isEmpty())
            continue;
        const double value = Sheet::numberOrZero(line.quantity);
        const std::pair<QString, QString> key{line.item, line.unit};
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, items.size());
            items.push_back({line.item, line.unit, 0, 0, false, false});
        }
        ItemTotal &item = items[*it];
        if (newSide) {
            item.newTotal += value;
            item.onNew = true;
        } else {
            item.oldTotal += value;
            item.onOld = true;
        }
    }
}

} // namespace

bool isZeroDifference(double difference, int decimals)
{
    return formatQuantity(difference, decimals) == u"0"_s;
}

int Comparison::changedItemCount() const
{
    return int(std::count_if(items.begin(), items.end(), [this](const ItemTotal &item) {
        return item.onOld != item.onNew || !isZeroDifference(item.difference(), decimals);
    }));
}

Comparison compareProjects(const std::vector<ComparedLine> &oldLines,
                           const std::vector<ComparedLine> &newLines, int decimals)
{
    Comparison result;
    result.decimals = decimals;

    std::vector<std::uint32_t> oldIds, newIds;
    std::uint32_t alphabetSize = 0;
    keyIds(oldLines, newLines, oldIds, newIds, alphabetSize);
    std::vector<SequenceMatch> matches = matchSequences(oldIds, newIds, alphabetSize);
    oldIds = {};
    newIds = {};

    int o = 0, n = 0;
    for (const SequenceMatch &match : matches) {
        const ComparedLine &a = oldLines[size_t(match.first)];
        const ComparedLine &b = newLines[size_t(match.second)];
        if (!sameKey(a, b))
            continue; // two keys of one hash: left unmatched
        addGap(oldLines, newLines, o, match.first, n, match.second, result.changes);
        if (!sameValue(a, b))
            result.changes.push_back({ChangeKind::Changed, match.first, match.second});
        o = match.first + 1;
        n = match.second + 1;
    }
    addGap(oldLines, newLines, o, int(oldLines.size()), n, int(newLines.size()), result.changes);

    QHash<std::pair<QString, QString>, size_t> index;
    addTotals(oldLines, false, index, result.items);
    addTotals(newLines, true, index, result.items);
    std::sort(result.items.begin(), result.items.end(), [](const ItemTotal &x, const ItemTotal &y) {
        return x.item != y.item ? x.item < y.item : x.unit < y.unit;
    });
    std::map<QString, UnitTotal> units;
    for (const ItemTotal &item : result.items) {
        UnitTotal &unit = units[item.unit];
        unit.unit = item.unit;
        unit.oldTotal += item.oldTotal;
        unit.newTotal += item.newTotal;
    }
    for (auto &[name, unit] : units)
        result.units.push_back(unit);
    return result;
}

QString changeKindText(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added:
        return u"新增"_s;
    case ChangeKind::Removed:
        return u"删除"_s;
    case ChangeKind::Changed:
        break;
    }
    return u"修改"_s;
}

const char *changeKindKeyword(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added:
        return "added";
    case ChangeKind::Removed:
        return "removed";
    case ChangeKind::Changed:
        break;
    }
    return "changed";
}

} // namespace qv
