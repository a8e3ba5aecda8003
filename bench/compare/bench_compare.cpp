// The comparison of two versions of a take-off:
//  - two projects of 100,000 rows differing in 1 % of their rows (scattered: changed
//    expressions, removed and inserted rows), read from their project files through the
//    project loader and compared, with the peak memory of the process;
//  - the comparison alone on 10,000, 100,000 and 1,000,000 rows with the same share of
//    scattered changes, to show how its cost grows (time per row should stay about flat).
// Prints the median of several runs.

#include "comparedlines.h"
#include "platform.h"
#include "projectcomparison.h"
#include "settingsrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

const QStringList kItems = {u"砌体墙"_s, u"混凝土柱"_s, u"墙面抹灰"_s, u"楼地面"_s, u"钢筋HRB400"_s};
const QStringList kUnits = {u"m3"_s, u"m3"_s, u"m2"_s, u"m2"_s, u"t"_s};

// A take-off of n lines, and a second take with 1 % of the lines touched: 0.5 % changed,
// 0.25 % removed, 0.25 % inserted. Positions, expressions and quantities repeat, so their texts
// are shared as a loaded sheet's are not quite; the lines still have distinct keys.
void makeTakes(int n, std::vector<ComparedLine> &before, std::vector<ComparedLine> &after)
{
    QRandomGenerator random(2026);
    QHash<int, QString> positions, expressions, quantities;
    auto shared = [](QHash<int, QString> &cache, int key, auto make) {
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.insert(key, make());
        return *it;
    };
    before.clear();
    after.clear();
    before.reserve(size_t(n));
    after.reserve(size_t(n) + size_t(n) / 100);
    for (int i = 0; i < n; ++i) {
        const int k = i % 5;
        ComparedLine l;
        l.row = i + 1;
        l.position = shared(positions, i / 40, [i] { return u"%1层 %2段"_s.arg(i / 4000 + 1).arg(i / 40 % 100 + 1); });
        l.item = kItems[k];
        const int e = (i % 9) * 10000 + (i % 13) * 100 + i % 97 + 1000000 * (i % 40);
        l.expression = shared(expressions, e, [i] {
            return u"%1*%2.%3+%4"_s.arg(1 + i % 9).arg(i % 13).arg(i % 97).arg(i % 40);
        });
        l.quantity = shared(quantities, e % 1000000, [i] { return QString::number((1 + i % 9) * (i % 13 + 0.01 * (i % 97))); });
        l.unit = kUnits[k];
        before.push_back(std::move(l));
    }
    for (int i = 0; i < n; ++i) {
        const int dice = int(random.bounded(400));
        if (dice < 2) {
            ComparedLine l = before[size_t(i)];
            l.expression += u"+0.5"_s;
            after.push_back(l);
        } else if (dice == 2) {
            // removed
        } else {
            if (dice == 3) {
                ComparedLine l;
                l.position = u"新增 %1"_s.arg(i);
                l.item = kItems[i % 5];
                l.expression = u"2*3"_s;
                l.quantity = u"6"_s;
                l.unit = kUnits[i % 5];
                after.push_back(std::move(l));
            }
            after.push_back(before[size_t(i)]);
        }
    }
    for (size_t i = 0; i < after.size(); ++i)
        after[i].row = int(i) + 1;
}

bool writeProject(const QString &path, const std::vector<ComparedLine> &rows)
{
    if (!QFile::copy(QStringLiteral(QV_STAGE_DIR) + u"/SysData.qvg"_s, path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "delete from data; begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "insert into data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, IsError) "
                           "values (?, ?, ?, ?, '', 0, 1, 0)", -1, &st, nullptr);
    for (const ComparedLine &r : rows) {
        const QByteArray f[] = {r.position.toUtf8(), r.item.toUtf8(), r.expression.toUtf8(), r.unit.toUtf8()};
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_text(st, i + 1, f[i].constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<ComparedLine> before, after;

    // From the project files: 100,000 rows each.
    {
        makeTakes(100000, before, after);
        QTemporaryDir dir;
        const QString a = dir.filePath(u"送审.jsg"_s), b = dir.filePath(u"审定.jsg"_s);
        if (!writeProject(a, before) || !writeProject(b, after)) {
            std::fprintf(stderr, "cannot write the projects (is the build staged in %s?)\n", QV_STAGE_DIR);
            return 1;
        }
        QtPlatform platform(QStringLiteral(QV_STAGE_DIR) + u'/');
        const SettingsRecord settings;
        const double startMb = peakMb();
        QElapsedTimer t;
        t.start();
        const ProjectReading x = readProjectForComparison(a, settings, platform);
        const ProjectReading y = readProjectForComparison(b, settings, platform);
        const double readMs = double(t.nsecsElapsed()) / 1e6;
        if (!x.ok() || !y.ok()) {
            std::fprintf(stderr, "cannot read the projects: %s\n", qPrintable(x.error + y.error));
            return 1;
        }
        t.restart();
        const Comparison c = compareProjects(x.project.lines, y.project.lines, 2);
        const double compareMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("100,000-row projects, 1 %% of the rows differing (%zu changes, %d items differ):\n"
                    "  both files read through the loader  %8.0f ms\n"
                    "  comparison                          %8.0f ms\n"
                    "  peak memory of the process          %8.0f MB (%0.f MB before reading)\n",
                    c.changes.size(), c.changedItemCount(), readMs, compareMs, peakMb(), startMb);
    }

    // The comparison alone, growing.
    std::printf("\nthe comparison alone, 1 %% scattered changes (median of runs):\n"
                "  %9s %10s %12s %10s\n", "rows", "changes", "ms", "ns/row");
    for (const int n : {10000, 100000, 1000000}) {
        makeTakes(n, before, after);
        const std::vector<ComparedLine> &a = before;
        const std::vector<ComparedLine> &b = after;
        const int runs = n >= 1000000 ? 3 : 5;
        std::vector<double> ms;
        size_t changes = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            const Comparison c = compareProjects(a, b, 2);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            changes = c.changes.size();
        }
        const double m = median(ms);
        std::printf("  %9d %10zu %12.1f %10.0f\n", n, changes, m, m * 1e6 / n);
    }
    std::printf("  peak memory of the process: %.0f MB\n", peakMb());
    return 0;
}
