#include "unitrules.h"

#include "connection.h"

using namespace Qt::StringLiterals;

namespace qv::bill {

QString normalizedUnit(const QString &unit)
{
    QString out;
    out.reserve(unit.size());
    for (QChar c : unit) {
        if (c.isSpace())
            continue;
        switch (c.unicode()) {
        case 0x00B2: out += u'2'; break;      // ²
        case 0x00B3: out += u'3'; break;      // ³
        case 0x33A1: out += u"m2"_s; break;   // ㎡
        case 0x33A5: out += u"m3"_s; break;   // ㎥
        default:
            out += c.unicode() < 0x80 ? c.toLower() : c;
        }
    }
    return out;
}

UnitRules UnitRules::defaults()
{
    UnitRules r;
    r.set(u"t"_s, 3);
    for (const char16_t *u : {u"m", u"m2", u"m3", u"kg"})
        r.set(QString::fromUtf16(u), 2);
    for (const char16_t *u : {u"个", u"件", u"根", u"组", u"系统", u"樘", u"台", u"套", u"块", u"处"})
        r.set(QString::fromUtf16(u), 0);
    return r;
}

int UnitRules::decimalsFor(const QString &unit, bool *known) const
{
    const auto it = m_decimals.constFind(normalizedUnit(unit));
    if (known)
        *known = it != m_decimals.cend();
    return it == m_decimals.cend() ? UnknownUnitDecimals : *it;
}

void UnitRules::set(const QString &unit, int decimals)
{
    const QString key = normalizedUnit(unit);
    if (!key.isEmpty())
        m_decimals.insert(key, qBound(0, decimals, 6));
}

void UnitRules::remove(const QString &unit)
{
    m_decimals.remove(normalizedUnit(unit));
}

UnitRules UnitRules::load(db::Connection &connSys)
{
    if (!connSys.hasTable(u"BillUnitRules"_s))
        return defaults();
    UnitRules r;
    db::Statement q(connSys, u"select Unit, Decimals from BillUnitRules"_s);
    while (q.step())
        r.set(q.value(0).toString(), q.value(1).toInt());
    return r;
}

void UnitRules::save(db::Connection &connSys) const
{
    db::Transaction t(connSys);
    connSys.exec(u"create table if not exists BillUnitRules (Unit text, Decimals integer)"_s);
    connSys.exec(u"delete from BillUnitRules"_s);
    db::Statement ins(connSys, u"insert into BillUnitRules (Unit, Decimals) values (?, ?)"_s);
    for (auto it = m_decimals.cbegin(); it != m_decimals.cend(); ++it) {
        ins.bind(1, it.key()).bind(2, it.value());
        ins.execute();
    }
    t.commit();
}

} // namespace qv::bill
