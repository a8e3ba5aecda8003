#include "recentfiles.h"

#include "connection.h"

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString &fieldName(int k)
{
    static const QString names[] = {u"FilePath1"_s, u"FilePath2"_s, u"FilePath3"_s,
                                    u"FilePath4"_s};
    return names[k];
}

RecentList readFields(const db::DataSet &table)
{
    RecentList list;
    for (int k = 0; k < 4; ++k)
        list[k] = table.text(fieldName(k));
    return list;
}

} // namespace

bool addToRecentList(RecentList &list, const QString &path)
{
    if (list[0] == path)
        return false;
    int k = 1;
    while (k < 3 && list[k] != path)
        ++k;
    // k is the entry that gets overwritten: the one equal to the path, else the last one.
    for (; k > 0; --k)
        list[k] = list[k - 1];
    list[0] = path;
    return true;
}

RecentList readRecentList(db::Connection &connSys)
{
    if (!connSys.isOpen())
        connSys.open();
    db::DataSet table(connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    return readFields(table);
}

RecentList storeRecentFile(db::Connection &connSys, const QString &path)
{
    if (!connSys.isOpen())
        connSys.open();
    db::DataSet table(connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    RecentList list = readFields(table);
    if (addToRecentList(list, path)) {
        table.edit();
        for (int k = 0; k < 4; ++k)
            table.setValue(fieldName(k), list[k]);
        table.post();
    }
    return list;
}

} // namespace qv
