#pragma once

#include "ifcrows.h"

namespace qv::db {
class Connection;
}

namespace qv::ifc {

// The item names of the import, kept in the system database beside the other settings
// (table IfcItemNames). Kinds without a stored name keep their default.
ItemNames loadItemNames(db::Connection &connSys);
// Throws db::Error when the database cannot be written.
void storeItemNames(db::Connection &connSys, const ItemNames &names);

// Whether walls and slabs are taken net or gross and the smallest opening taken out, kept in
// the system database (table IfcOpeningRule); the default rule when none is kept.
OpeningRule loadOpeningRule(db::Connection &connSys);
// Throws db::Error when the database cannot be written.
void storeOpeningRule(db::Connection &connSys, const OpeningRule &rule);

} // namespace qv::ifc
