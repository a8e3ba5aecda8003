// Opens arbitrary bytes as a database file through the connection layer and reads every
// table; also feeds the bytes as SQL text and as a connection string. Nothing may crash:
// damaged files end in qv::db::Error.

#include "account.h"
#include "connection.h"
#include "connectionstring.h"
#include "createadolink.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;
using namespace qv::db;

namespace {

struct Setup
{
    QTemporaryDir dir;
    QString db = dir.filePath(u"fuzz.jsg"_s);
    QString workgroup = dir.filePath(u"QVPwd.pwd"_s);
    WorkgroupAccount account{u"Fuzz0User0Name"_s, u"Fuzz0Pass0Word"_s};
    Setup() { writeWorkgroupFile(workgroup, account); }
};

Setup &setup()
{
    static int argc = 1;
    static char name[] = "fuzz_database";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Setup s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Setup &s = setup();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString text = QString::fromUtf8(bytes);
    (void)Connection::translateSql(text);
    (void)ConnectionString(text).value(u"Data Source"_s);

    {
        QFile file(s.db);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // Most inputs lack the header; give half of them one so the engine gets to the pages.
        if (!bytes.startsWith("SQLite format 3") && (size % 2) == 0)
            file.write(QByteArray("SQLite format 3\0", 16));
        file.write(bytes);
    }
    Connection conn;
    conn.setConnectionString(adoConnectionString(s.db, s.workgroup, s.account));
    try {
        for (const QString &table : conn.tableNames()) {
            DataSet ds(conn);
            ds.openTable(table);
            for (ds.first(); !ds.eof(); ds.next())
                for (const QString &field : ds.fieldNames())
                    (void)ds.text(field);
            if (!ds.isEmpty()) {
                ds.first();
                ds.edit();
                ds.setValue(ds.fieldNames().value(0), u"x"_s);
                ds.post();
                ds.remove();
            }
        }
    } catch (const Error &) {
    }
    return 0;
}
