#pragma once

// A program folder with its own copy of the system database whose shape tables hold only
// what a test puts there.

#include "connection.h"
#include "createadolink.h"
#include "scriptedplatform.h"

#include <QtTest>

namespace qv::test {

using namespace Qt::StringLiterals;

struct ShapeFixture
{
    TempProgramFolder folder;
    ScriptedPlatform platform{folder.programFolder(), folder.systemDirectory()};
    db::Connection conn;

    // Connects and empties the shape tables; false (with a failed check) when that fails.
    bool open()
    {
        if (!folder.isValid() || !db::connectSystemDatabase(conn, platform))
            return false;
        conn.exec(u"delete from CSPolyRetVal"_s);
        conn.exec(u"delete from CSPolyParam"_s);
        conn.exec(u"delete from CSPoly"_s);
        return true;
    }

    // Adds a shape with parameters {name, default} and formulas {name, text}; returns its id.
    qint64 addShape(const QString &name, const QList<QPair<QString, double>> &params,
                    const QList<QPair<QString, QString>> &formulas, const QByteArray &image = {})
    {
        conn.exec(u"insert into CSPoly (PolyName, PolyImage, PolyType) values (:n, :i, 0)"_s,
                  {{u"n"_s, name}, {u"i"_s, image.isEmpty() ? QVariant() : QVariant(image)}});
        const qint64 id = conn.lastInsertId();
        for (const auto &p : params)
            conn.exec(u"insert into CSPolyParam (PolyID, ParamID, ParamName, DefVal, InputMode, "
                      "OrderNum) values (:id, 0, :n, :v, 0, 0)"_s,
                      {{u"id"_s, id}, {u"n"_s, p.first}, {u"v"_s, p.second}});
        for (const auto &f : formulas)
            conn.exec(u"insert into CSPolyRetVal (PolyID, RetValID, RetValName, RetValFunc, "
                      "CalcResult) values (:id, 0, :n, :f, 7)"_s,
                      {{u"id"_s, id}, {u"n"_s, f.first}, {u"f"_s, f.second}});
        return id;
    }

    // CalcResult of the formulas of a shape, in stored order.
    QList<double> results(qint64 id)
    {
        QList<double> out;
        db::Statement st(conn, u"select CalcResult from CSPolyRetVal where PolyID = :id"_s);
        st.bind(u"id"_s, id);
        while (st.step())
            out.append(st.value(0).toDouble());
        return out;
    }
};

} // namespace qv::test
