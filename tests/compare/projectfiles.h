#pragma once

// Project files made for the comparison tests: the staged template with rows written into its
// table data (the loader computes their quantities again), and a file's digest.

#include "scriptedplatform.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QString>

#include <sqlite3.h>

namespace qv::test {

using namespace Qt::StringLiterals;

// A project file: the staged template with `rows` (position, item, expression, unit, type) in
// its table data. The loader computes the quantities again.
struct StoredRow
{
    QString position, item, expression, unit;
    int type = 1;
};

inline bool writeProject(const QString &path, const QList<StoredRow> &rows, const QString &name)
{
    QFile::remove(path);
    if (!QFile::copy(stageFolder() + u"SysData.qvg"_s, path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = true;
    auto exec = [&](const QString &sql, const QStringList &args) {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ok = false;
            return;
        }
        QList<QByteArray> keep;
        for (int i = 0; i < args.size(); ++i) {
            keep << args[i].toUtf8();
            sqlite3_bind_text(st, i + 1, keep.last().constData(), -1, SQLITE_STATIC);
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            ok = false;
        sqlite3_finalize(st);
    };
    exec(u"delete from data"_s, {});
    exec(u"update ProjectInfo set Name=?, CreateDate='2026-03-01 09:00:00', ModifyDate='2026-12-10 17:30:00'"_s,
         {name});
    exec(u"begin"_s, {});
    for (const StoredRow &r : rows) {
        exec(u"insert into data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, IsError) "
             "values (?, ?, ?, ?, '', 0, ?, 0)"_s,
             {r.position, r.item, r.expression, r.unit, QString::number(r.type)});
    }
    exec(u"commit"_s, {});
    sqlite3_close(db);
    return ok;
}

inline QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The two takes used by the file tests: a row changed, one removed, one added, an item only
// in the new take, and a summary row over its section.
inline QList<StoredRow> oldTake()
{
    return {{u"小计"_s, QString(), QString(), QString(), 2},
            {u"一层 ①轴"_s, u"砖墙"_s, u"3.6*4.5"_s, u"m2"_s},
            {u"一层 ②轴"_s, u"砖墙"_s, u"2.4*3"_s, u"m2"_s},
            {u"一层 ③轴"_s, u"抹灰"_s, u"10*2"_s, u"m2"_s},
            {u"二层"_s, u"砖墙"_s, u"1+1"_s, u"m2"_s}};
}

inline QList<StoredRow> newTake()
{
    return {{u"小计"_s, QString(), QString(), QString(), 2},
            {u"一层 ①轴"_s, u"砖墙"_s, u"3.6*4"_s, u"m2"_s},
            {u"一层 ③轴"_s, u"抹灰"_s, u"10*2"_s, u"m2"_s},
            {u"二层"_s, u"砖墙"_s, u"1+1"_s, u"m2"_s},
            {u"二层"_s, u"混凝土"_s, u"0.3*0.4*3"_s, u"m3"_s}};
}

} // namespace qv::test
