#include "userdata.h"

#include "connection.h"
#include "createadolink.h"
#include "dberror.h"
#include "platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

using namespace Qt::StringLiterals;

namespace qv::db {

namespace {

const QString LabelFileName = u"BaseData.xml"_s;
// The handbook's tables are the template's alone: the user never edits them.
const QString HandbookTables[] = {u"TreeView"_s, u"CalcFomula"_s, u"wjsc"_s};

struct Stamp
{
    qint64 templateTime = 0; // ms since the epoch
    qint64 templateSize = -1;
    QList<qint64> shippedShapes;
};

Stamp readStamp(const QString &path)
{
    Stamp stamp;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return stamp;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == u"template-time")
            stamp.templateTime = value.toLongLong();
        else if (key == u"template-size")
            stamp.templateSize = value.toLongLong();
        else if (key == u"shipped-shapes") {
            const QStringList ids = value.split(u',', Qt::SkipEmptyParts);
            for (const QString &id : ids)
                stamp.shippedShapes.append(id.toLongLong());
        }
    }
    return stamp;
}

bool writeStamp(const QString &path, const Stamp &stamp)
{
    QStringList ids;
    for (qint64 id : stamp.shippedShapes)
        ids.append(QString::number(id));
    const QString text = u"template-time=%1\ntemplate-size=%2\nshipped-shapes=%3\n"_s
                             .arg(stamp.templateTime)
                             .arg(stamp.templateSize)
                             .arg(ids.join(u','));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// Copies through a temporary name, so that a copy cut short never passes for a whole one.
bool copyWhole(const QString &source, const QString &target)
{
    const QString temporary = target + u".part"_s;
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                         | QFile::ReadOther);
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

QList<qint64> shapeIds(Connection &conn, const QString &schema)
{
    QList<qint64> ids;
    Statement st(conn, u"select PolyID from %1.CSPoly order by PolyID"_s.arg(schema));
    while (st.step())
        ids.append(st.value(0).toLongLong());
    return ids;
}

void detachQuietly(Connection &conn)
{
    // The connection is closed right after; a template left attached until then is harmless.
    try {
        conn.exec(u"detach database shipped"_s);
    } catch (const Error &) {
    }
}

// Replaces the shipped shapes and the handbook tables of the user's copy by the template's.
// One transaction: the copy is either brought up to date completely or left as it was.
QList<qint64> updateFromTemplate(Connection &conn, const QString &templatePath,
                                 QList<qint64> previouslyShipped, bool stampKnown)
{
    conn.exec(u"attach database :path as shipped"_s, {{u"path"_s, templatePath}});
    QList<qint64> shipped;
    try {
        if (!stampKnown) {
            // Without a stamp, the shipped shapes are those the template has under the
            // same number and name.
            Statement st(conn, u"select m.PolyID from main.CSPoly m join shipped.CSPoly s on "
                               u"m.PolyID = s.PolyID and m.PolyName = s.PolyName"_s);
            while (st.step())
                previouslyShipped.append(st.value(0).toLongLong());
        }
        Transaction transaction(conn);
        for (qint64 id : previouslyShipped) {
            const Params params{{u"id"_s, id}};
            conn.exec(u"delete from CSPolyParam where PolyID = :id"_s, params);
            conn.exec(u"delete from CSPolyRetVal where PolyID = :id"_s, params);
            conn.exec(u"delete from CSPoly where PolyID = :id"_s, params);
        }
        const QList<qint64> templateIds = shapeIds(conn, u"shipped"_s);
        for (qint64 id : templateIds) {
            // The template's number where the user has none of that number; a fresh one
            // otherwise, so that a shape of the user's is never overwritten.
            const bool taken = conn.scalar(u"select count(*) from main.CSPoly where PolyID = :id"_s,
                                           {{u"id"_s, id}})
                                   .toLongLong()
                               > 0;
            if (taken) {
                conn.exec(u"insert into main.CSPoly (PolyName, PolyImage, PolyType) select "
                          u"PolyName, PolyImage, PolyType from shipped.CSPoly where PolyID = :id"_s,
                          {{u"id"_s, id}});
            } else {
                conn.exec(u"insert into main.CSPoly (PolyID, PolyName, PolyImage, PolyType) "
                          u"select PolyID, PolyName, PolyImage, PolyType from shipped.CSPoly "
                          u"where PolyID = :id"_s,
                          {{u"id"_s, id}});
            }
            const qint64 newId = conn.scalar(u"select last_insert_rowid()"_s).toLongLong();
            const Params params{{u"id"_s, id}, {u"newid"_s, newId}};
            conn.exec(u"insert into main.CSPolyParam (PolyID, ParamID, ParamName, DefVal, "
                      u"InputMode, OrderNum) select :newid, ParamID, ParamName, DefVal, InputMode, "
                      u"OrderNum from shipped.CSPolyParam where PolyID = :id"_s,
                      params);
            conn.exec(u"insert into main.CSPolyRetVal (PolyID, RetValID, RetValName, RetValFunc, "
                      u"CalcResult, FullCalcFormula) select :newid, RetValID, RetValName, "
                      u"RetValFunc, CalcResult, FullCalcFormula from shipped.CSPolyRetVal "
                      u"where PolyID = :id"_s,
                      params);
            shipped.append(newId);
        }
        for (const QString &table : HandbookTables) {
            const QString create = conn.scalar(u"select sql from shipped.sqlite_master where "
                                               u"type = 'table' and name = :name"_s,
                                               {{u"name"_s, table}})
                                       .toString();
            if (create.isEmpty())
                continue;
            // The table as the template defines it, in case a new version changed its fields.
            conn.exec(u"drop table if exists main.\"%1\""_s.arg(table));
            conn.exec(create);
            conn.exec(u"insert into main.\"%1\" select * from shipped.\"%1\""_s.arg(table));
        }
        transaction.commit();
    } catch (...) {
        detachQuietly(conn);
        throw;
    }
    detachQuietly(conn);
    return shipped;
}

} // namespace

bool prepareUserData(const Platform &platform, QString *error)
{
    const QString folder = platform.dataFolder();
    const QString installed = platform.installedDataFolder();
    if (folder == platform.programFolder() || folder == installed)
        return true;
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(u"无法建立数据文件夹 %1"_s.arg(QDir::toNativeSeparators(folder)));

    const QString templatePath = installed + QString::fromUtf16(SystemDatabaseName);
    const QFileInfo templateInfo(templatePath);
    if (!templateInfo.isFile())
        return fail(u"找不到系统文件 %1"_s.arg(QDir::toNativeSeparators(templatePath)));

    const QString labels = folder + LabelFileName;
    if (!QFileInfo::exists(labels) && QFileInfo::exists(installed + LabelFileName)
        && !copyWhole(installed + LabelFileName, labels))
        return fail(u"无法复制标注文件到 %1"_s.arg(QDir::toNativeSeparators(folder)));

    const QString userCopy = folder + QString::fromUtf16(SystemDatabaseName);
    const QString stampPath = folder + QString::fromUtf16(UserDataStampName);
    Stamp stamp = readStamp(stampPath);
    const qint64 templateTime = templateInfo.lastModified().toMSecsSinceEpoch();
    const qint64 templateSize = templateInfo.size();

    if (!QFileInfo::exists(userCopy)) {
        if (!copyWhole(templatePath, userCopy))
            return fail(u"无法复制系统文件到 %1"_s.arg(QDir::toNativeSeparators(folder)));
        Stamp fresh;
        fresh.templateTime = templateTime;
        fresh.templateSize = templateSize;
        try {
            Connection conn;
            if (CreateAdoLink(userCopy, conn, platform)) {
                conn.open();
                fresh.shippedShapes = shapeIds(conn, u"main"_s);
            }
        } catch (const Error &) {
            // The copy is the template: all its shapes are shipped ones, but an unreadable
            // template shows at the program's own connection, with its own message.
        }
        writeStamp(stampPath, fresh);
        return true;
    }

    // Only a newer template updates: a package downgraded on purpose leaves the copy alone.
    const bool stampKnown = stamp.templateTime > 0;
    if (templateTime <= stamp.templateTime)
        return true;
    try {
        Connection conn;
        if (!CreateAdoLink(userCopy, conn, platform))
            return true; // the program's own connection reports it
        conn.open();
        stamp.shippedShapes = updateFromTemplate(conn, templatePath, stamp.shippedShapes, stampKnown);
        conn.close();
    } catch (const Error &e) {
        // The copy stays as it was (one transaction); the user keeps working with it.
        return fail(e.text());
    }
    stamp.templateTime = templateTime;
    stamp.templateSize = templateSize;
    writeStamp(stampPath, stamp);
    return true;
}

} // namespace qv::db
