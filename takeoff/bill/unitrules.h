#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace qv::db {
class Connection;
}

namespace qv::bill {

// The decimals a bill quantity is given per unit: t to 3 decimals; m, m2, m3 and kg to 2;
// counted units (个, 件, 根, 组, 系统, 樘, 台, 套, 块, 处) to whole numbers. The user may change
// the table; it is kept in the system database (table BillUnitRules).
class UnitRules
{
public:
    // A unit the table does not name gets this many decimals (and the bill says so).
    static constexpr int UnknownUnitDecimals = 2;

    static UnitRules defaults();

    // The decimals for a unit (compared as normalizedUnit does); *known false when the table
    // does not name it.
    int decimalsFor(const QString &unit, bool *known = nullptr) const;
    void set(const QString &unit, int decimals);
    void remove(const QString &unit);
    // Unit -> decimals, by normalized unit.
    const QMap<QString, int> &entries() const { return m_decimals; }

    static UnitRules load(db::Connection &connSys);
    void save(db::Connection &connSys) const;

private:
    QMap<QString, int> m_decimals;
};

// A unit as it is compared: spaces off, Latin letters in lower case, superscript 2 and 3
// and the one-character square and cubic metre signs written as "m2" and "m3".
QString normalizedUnit(const QString &unit);

} // namespace qv::bill
