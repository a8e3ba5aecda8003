#include "itemnamestore.h"

#include "connection.h"

using namespace Qt::StringLiterals;

namespace qv::ifc {

ItemNames loadItemNames(db::Connection &connSys)
{
    ItemNames names = defaultItemNames();
    if (!connSys.isOpen())
        connSys.open();
    if (!connSys.hasTable(u"IfcItemNames"_s))
        return names;
    db::Statement select(connSys, u"select IfcType, ItemName from IfcItemNames"_s);
    while (select.step()) {
        const QString type = select.value(0).toString();
        const QString name = select.value(1).toString().trimmed();
        if (names.contains(type) && !name.isEmpty())
            names.insert(type, name);
    }
    return names;
}

void storeItemNames(db::Connection &connSys, const ItemNames &names)
{
    if (!connSys.isOpen())
        connSys.open();
    db::Transaction transaction(connSys);
    connSys.exec(u"create table if not exists IfcItemNames (IfcType text, ItemName text)"_s);
    connSys.exec(u"delete from IfcItemNames"_s);
    db::Statement insert(connSys, u"insert into IfcItemNames (IfcType, ItemName) values (:IfcType, :ItemName)"_s);
    for (int k = 0; k < CategoryCount; ++k) {
        const QString key = categoryKey(Category(k));
        insert.bind(1, key);
        insert.bind(2, names.value(key));
        insert.execute();
    }
    transaction.commit();
}

OpeningRule loadOpeningRule(db::Connection &connSys)
{
    OpeningRule rule;
    if (!connSys.isOpen())
        connSys.open();
    if (!connSys.hasTable(u"IfcOpeningRule"_s))
        return rule;
    db::Statement select(connSys, u"select Net, Threshold from IfcOpeningRule"_s);
    if (select.step()) {
        rule.net = select.value(0).toInt() != 0;
        bool ok = false;
        const double threshold = select.value(1).toDouble(&ok);
        if (ok && threshold >= 0 && threshold <= MaxOpeningThreshold)
            rule.threshold = threshold;
    }
    return rule;
}

void storeOpeningRule(db::Connection &connSys, const OpeningRule &rule)
{
    if (!connSys.isOpen())
        connSys.open();
    db::Transaction transaction(connSys);
    connSys.exec(u"create table if not exists IfcOpeningRule (Net integer, Threshold double)"_s);
    connSys.exec(u"delete from IfcOpeningRule"_s);
    db::Statement insert(connSys, u"insert into IfcOpeningRule (Net, Threshold) values (?, ?)"_s);
    insert.bind(1, rule.net ? 1 : 0).bind(2, rule.threshold);
    insert.execute();
    transaction.commit();
}

} // namespace qv::ifc
