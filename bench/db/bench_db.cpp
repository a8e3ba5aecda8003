// Bulk work of the database layer against the engine's C API: 100,000 sheet rows written in
// one transaction (prepared statement, data set append/post) and read back.

#include "connection.h"
#include "createadolink.h"
#include "account.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace qv::db;

namespace {

constexpr int Rows = 100000;

const char *const Schema =
        "CREATE TABLE data (Position TEXT, XMMC TEXT, JSBDS TEXT, dw TEXT, YinYong TEXT, "
        "gcl DOUBLE, type INTEGER, IsError BOOLEAN NOT NULL DEFAULT 0);";

struct Folder
{
    QTemporaryDir dir;
    QString db = dir.filePath(u"bench.jns"_s);
    QString workgroup = dir.filePath(u"QVPwd.pwd"_s);
    WorkgroupAccount account{u"Bench0User0Nam"_s, u"Bench0Pass0Wrd"_s};

    Folder() { writeWorkgroupFile(workgroup, account); }

    void fresh()
    {
        QFile::remove(db);
        sqlite3 *h = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &h);
        sqlite3_exec(h, Schema, nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    QString connectionString() const { return adoConnectionString(db, workgroup, account); }
};

Folder &folder()
{
    static Folder f;
    return f;
}

const QString Expression = u"(3.6+0.24*2)*4.5【外墙】=18.36"_s;

void BM_RawCApiInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        folder().fresh();
        state.ResumeTiming();
        sqlite3 *h = nullptr;
        sqlite3_open(QFile::encodeName(folder().db).constData(), &h);
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "insert into data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, "
                              "IsError) values (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        for (int i = 0; i < Rows; ++i) {
            const QByteArray pos = u"一层%1"_s.arg(i).toUtf8();
            const QByteArray expr = Expression.toUtf8();
            sqlite3_bind_text(st, 1, pos.constData(), int(pos.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, "砖墙", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, expr.constData(), int(expr.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, "m3", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, "", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 6, 18.36);
            sqlite3_bind_int(st, 7, 0);
            sqlite3_bind_int(st, 8, 0);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_StatementInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        folder().fresh();
        state.ResumeTiming();
        Connection conn;
        conn.setConnectionString(folder().connectionString());
        Transaction t(conn);
        Statement insert(conn, u"insert into data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, "
                               "IsError) values (:Position, :XMMC, :JSBDS, :dw, :YinYong, :gcl, "
                               ":type, :IsError)"_s);
        for (int i = 0; i < Rows; ++i) {
            insert.bind(1, u"一层%1"_s.arg(i))
                    .bind(2, u"砖墙"_s)
                    .bind(3, Expression)
                    .bind(4, u"m3"_s)
                    .bind(5, QString())
                    .bind(6, 18.36)
                    .bind(7, 0)
                    .bind(8, false);
            insert.execute();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_DataSetAppend(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        folder().fresh();
        state.ResumeTiming();
        Connection conn;
        conn.setConnectionString(folder().connectionString());
        Transaction t(conn);
        DataSet data(conn);
        data.openQuery(u"select * from data"_s);
        for (int i = 0; i < Rows; ++i) {
            data.append();
            data.setValue(u"Position"_s, u"一层%1"_s.arg(i));
            data.setValue(u"XMMC"_s, u"砖墙"_s);
            data.setValue(u"JSBDS"_s, Expression);
            data.setValue(u"dw"_s, u"m3"_s);
            data.setValue(u"YinYong"_s, QString());
            data.setValue(u"gcl"_s, 18.36);
            data.setValue(u"type"_s, 0);
            data.setValue(u"IsError"_s, false);
            data.post();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_DataSetLoad(benchmark::State &state)
{
    for (auto _ : state) {
        Connection conn;
        conn.setConnectionString(folder().connectionString());
        DataSet data(conn);
        data.openQuery(u"select * from data"_s);
        double sum = 0;
        for (data.first(); !data.eof(); data.next())
            sum += data.number(u"gcl"_s) + double(data.text(u"JSBDS"_s).size());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// Start-up cost of the account check: one key derivation per process and workgroup file.
void BM_WorkgroupCheck(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = folder().dir.filePath(u"check.pwd"_s);
        writeWorkgroupFile(path, folder().account);
        state.ResumeTiming();
        verifyWorkgroupAccount(path, folder().account.user, folder().account.password);
    }
}

} // namespace

BENCHMARK(BM_WorkgroupCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCApiInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatementInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The account check is measured on its own; the bulk benchmarks start verified.
    verifyWorkgroupAccount(folder().workgroup, folder().account.user, folder().account.password);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
