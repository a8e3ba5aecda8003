#pragma once

// A program folder whose system database holds a small handbook instead of the shipped one.

#include "connection.h"
#include "createadolink.h"
#include "scriptedplatform.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace qv::metalbook::test {

using namespace Qt::StringLiterals;

// Categories: 基本资料 (1) with its two pages and one other entry; 型钢 (2) with 角钢 (model
// column, one parameter) and 槽钢 (user formula, no model column); 空类 (3) without entries;
// 管材 (4) with a second 角钢, an entry whose formula row is missing, one whose formula names
// a field that wjsc lacks, and one whose formula has an empty Value.
inline const QStringList HandbookFixtureSql = {
    u"drop table if exists TreeView"_s,
    u"drop table if exists CalcFomula"_s,
    u"drop table if exists wjsc"_s,
    uR"sql(create table TreeView ("Level" INTEGER, caption TEXT, "index" INTEGER, FomulaID INTEGER))sql"_s,
    uR"sql(create table CalcFomula (id INTEGER PRIMARY KEY, type INTEGER, CLName TEXT, MiDu TEXT,
        HJMJSGS TEXT, BLSM TEXT, TJJSGS TEXT, "Value" TEXT, IsXH BOOLEAN))sql"_s,
    uR"sql(create table wjsc (caption TEXT, "index" INTEGER, type INTEGER, XH TEXT, b TEXT, h TEXT,
        d TEXT, Dw TEXT, t TEXT, "P(g/cm3)" TEXT, "G(kg/m)" TEXT))sql"_s,
    uR"sql(insert into TreeView ("Level", caption, "index", FomulaID) values
        (1, '基本资料', 1, 0), (2, '常用密度', 1, 0), (2, '常用型材计算公式', 1, 0),
        (2, '说明', 1, 0),
        (1, '型钢', 2, 0), (2, '角钢', 2, 10), (2, '槽钢', 2, 11),
        (1, '空类', 3, 0),
        (1, '管材', 4, 0), (2, '角钢', 4, 12), (2, '缺公式', 4, 99), (2, '坏列', 4, 13),
        (2, '无参数', 4, 14))sql"_s,
    uR"sql(insert into CalcFomula (id, type, CLName, MiDu, HJMJSGS, BLSM, TJJSGS, "Value", IsXH) values
        (10, 1, '角钢', NULL, 'A=d(2b-d)', 'b-边宽;P(g/cm3);G(kg/m);L(长)', 'G=A×P/10', 'b;', 1),
        (11, 2, '槽钢', NULL, 'A=hd', 'h-高', 'G=h×d×P/1000', 'h;b;d', 0),
        (12, 1, '钢管', NULL, 'A=π(D-t)t', 'D-外径;P(g/cm3);G(kg/m);L(长);尾', 'G=π(D-t)tP/1000',
         'Dw;t;', 0),
        (13, 1, '坏型材', NULL, 'A=0', '坏', 'G=0', 'b;oops;', 1),
        (14, 1, '无参数', NULL, 'A=?', '无', 'G=?', '', 1),
        (20, 3, '钢材', '7.85', NULL, NULL, NULL, NULL, 0),
        (21, 4, '木材', '0.5', NULL, NULL, NULL, NULL, 0))sql"_s,
    uR"sql(insert into wjsc (caption, "index", type, XH, b, h, d, Dw, t, "P(g/cm3)", "G(kg/m)") values
        ('角钢', 2, 1, 'L50×5', '50', NULL, NULL, NULL, NULL, '0', '3.77'),
        ('角钢', 2, 0, 'L63×6', '63', NULL, NULL, NULL, NULL, '', '5.72'),
        ('角钢', 2, 1, 'L70×7', '70', NULL, NULL, NULL, NULL, '7.80', '7.40'),
        ('槽钢', 2, 1, '', '48', '100', '5.3', NULL, NULL, '7.85', '10.0'),
        ('角钢', 4, 1, 'X', NULL, NULL, NULL, '89', '4', '7.85', '8.38'))sql"_s,
};

// The scripted platform, plus error boxes announced by a part of their text: database errors
// carry the engine's own wording around the part a test cares about.
class HandbookPlatform : public qv::test::ScriptedPlatform
{
public:
    using ScriptedPlatform::ScriptedPlatform;

    void expectErrorContaining(const QString &part) { m_errorParts << part; }
    QStringList errorsShown() const { return m_errorsShown; }

    Answer messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                      Buttons buttons) override
    {
        if (!m_errorParts.isEmpty() && caption == u"错误"_s && icon == Icon::Error
            && text.contains(m_errorParts.first())) {
            m_errorParts.removeFirst();
            m_errorsShown << text;
            return Answer::Ok;
        }
        return ScriptedPlatform::messageBox(parent, text, caption, icon, buttons);
    }

private:
    QStringList m_errorParts;
    QStringList m_errorsShown;
};

// The temporary program folder, its platform and a connection of the test's own.
struct HandbookFolder
{
    qv::test::TempProgramFolder folder;
    HandbookPlatform platform{folder.programFolder(), folder.systemDirectory()};
    db::Connection conn;

    // Replaces the handbook tables by `sql` (the fixture unless told otherwise).
    bool load(const QStringList &sql = HandbookFixtureSql)
    {
        if (!folder.isValid()
            || !db::CreateAdoLink(folder.path(u"SysData.qvg"_s), conn, platform))
            return false;
        for (const QString &statement : sql)
            conn.exec(statement);
        return true;
    }

    // Rows of a query as "a|b|c" texts, for compact comparisons.
    QStringList rows(const QString &sql)
    {
        db::DataSet set(conn);
        set.openQuery(sql);
        QStringList out;
        for (set.first(); !set.eof(); set.next()) {
            QStringList cells;
            for (const QString &field : set.fieldNames())
                cells << set.text(field);
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace qv::metalbook::test
