#include "mappingstore.h"

#include "connection.h"

using namespace Qt::StringLiterals;

namespace qv::tableimport {

std::optional<ColumnMap> loadMapping(db::Connection &connSys, const QString &layout)
{
    if (layout.isEmpty())
        return std::nullopt;
    if (!connSys.isOpen())
        connSys.open();
    if (!connSys.hasTable(u"TableImportMaps"_s))
        return std::nullopt;
    const QVariant text = connSys.scalar(u"select Mapping from TableImportMaps where Layout = :Layout"_s,
                                         {{u"Layout"_s, layout}});
    if (!text.isValid())
        return std::nullopt;
    return ColumnMap::fromText(text.toString());
}

void storeMapping(db::Connection &connSys, const QString &layout, const ColumnMap &map)
{
    if (layout.isEmpty())
        return;
    if (!connSys.isOpen())
        connSys.open();
    db::Transaction transaction(connSys);
    connSys.exec(u"create table if not exists TableImportMaps (Layout text, Mapping text)"_s);
    connSys.exec(u"delete from TableImportMaps where Layout = :Layout"_s, {{u"Layout"_s, layout}});
    connSys.exec(u"insert into TableImportMaps (Layout, Mapping) values (:Layout, :Mapping)"_s,
                 {{u"Layout"_s, layout}, {u"Mapping"_s, map.toText()}});
    transaction.commit();
}

} // namespace qv::tableimport
