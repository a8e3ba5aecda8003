// The comparison of two takes of a take-off: the diff on small pairs of sheets, the sequence
// matching against a plain LCS and on large inputs, project files read through the loader,
// and the comparejsg tool's output.
#include "comparedlines.h"
#include "projectfiles.h"
#include "projectcomparison.h"
#include "scriptedplatform.h"
#include "sequencediff.h"
#include "settingsrecord.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

// A content line; `text` is "position|item|expression|quantity|unit".
ComparedLine line(int row, const QString &text)
{
    const QStringList f = text.split(u'|');
    ComparedLine l;
    l.row = row;
    l.position = f.value(0);
    l.item = f.value(1);
    l.expression = f.value(2);
    l.quantity = f.value(3);
    l.unit = f.value(4);
    return l;
}

ComparedLine summaryLine(int row, const QString &title, const QString &item, const QString &total,
                         const QString &unit)
{
    ComparedLine l = line(row, title + u'|' + item + u"||"_s + total + u'|' + unit);
    l.summary = true;
    return l;
}

std::vector<ComparedLine> lines(const QStringList &texts)
{
    std::vector<ComparedLine> out;
    for (const QString &t : texts)
        out.push_back(line(int(out.size()) + 1, t));
    return out;
}

// "kind old_row new_row" per change.
QStringList changesOf(const Comparison &c, const std::vector<ComparedLine> &a,
                      const std::vector<ComparedLine> &b)
{
    QStringList out;
    for (const LineChange &ch : c.changes) {
        out << QString::fromLatin1(changeKindKeyword(ch.kind)) + u' '
                   + (ch.oldLine >= 0 ? QString::number(a[size_t(ch.oldLine)].row) : u"-"_s) + u' '
                   + (ch.newLine >= 0 ? QString::number(b[size_t(ch.newLine)].row) : u"-"_s);
    }
    return out;
}

// "item unit old new" per item whose total differs ("-" for a side without it).
QStringList totalsOf(const Comparison &c)
{
    QStringList out;
    for (const ItemTotal &t : c.items) {
        if (t.onOld == t.onNew && isZeroDifference(t.difference(), c.decimals))
            continue;
        out << t.item + u' ' + t.unit + u' ' + (t.onOld ? QString::number(t.oldTotal) : u"-"_s) + u' '
                   + (t.onNew ? QString::number(t.newTotal) : u"-"_s);
    }
    return out;
}

int lcsLength(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b)
{
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

bool isCommonSubsequence(const std::vector<SequenceMatch> &m, const std::vector<std::uint32_t> &a,
                         const std::vector<std::uint32_t> &b)
{
    for (size_t k = 0; k < m.size(); ++k) {
        if (m[k].first < 0 || m[k].first >= int(a.size()) || m[k].second < 0 || m[k].second >= int(b.size()))
            return false;
        if (a[size_t(m[k].first)] != b[size_t(m[k].second)])
            return false;
        if (k > 0 && (m[k].first <= m[k - 1].first || m[k].second <= m[k - 1].second))
            return false;
    }
    return true;
}

} // namespace

class TestComparison : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smallPairs_data();
    void smallPairs();
    void totalsOfItemsAndUnits();
    void matchingIsALongestCommonSubsequence();
    void scatteredChangesOnManyRowsAreFound();
    void unrelatedLargeTakesEndQuickly();
    void projectFilesAreReadAndLeftAlone();
    void badFilesSayWhy();
    void toolPrintsChangesAndTotals();
};

void TestComparison::smallPairs_data()
{
    QTest::addColumn<QStringList>("oldRows");
    QTest::addColumn<QStringList>("newRows");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("totals");

    const QString a = u"一层|砖墙|3*4|12|m2"_s;
    const QString b = u"一层|抹灰|2*5|10|m2"_s;
    const QString c = u"二层|砖墙|1+2|3|m2"_s;
    const QString d = u"二层|柱|0.4*0.4*3|0.48|m3"_s;
    const QString e = u"三层|梁|0.3*0.6*6|1.08|m3"_s;

    QTest::newRow("same") << QStringList{a, b, c} << QStringList{a, b, c} << QStringList{}
                          << QStringList{};
    QTest::newRow("row added") << QStringList{a, c} << QStringList{a, b, c}
                               << QStringList{u"added - 2"_s} << QStringList{u"抹灰 m2 - 10"_s};
    QTest::newRow("row removed") << QStringList{a, b, c} << QStringList{a, c}
                                 << QStringList{u"removed 2 -"_s} << QStringList{u"抹灰 m2 10 -"_s};
    QTest::newRow("expression changed")
        << QStringList{a, b, c} << QStringList{a, u"一层|抹灰|2*6|12|m2"_s, c}
        << QStringList{u"changed 2 2"_s} << QStringList{u"抹灰 m2 10 12"_s};
    // A reference changed its value: the expression is the same, the quantity is not.
    QTest::newRow("quantity changed") << QStringList{u"一层|砖墙|QA*2|4|m2"_s}
                                      << QStringList{u"一层|砖墙|QA*2|6|m2"_s}
                                      << QStringList{u"changed 1 1"_s} << QStringList{u"砖墙 m2 4 6"_s};
    QTest::newRow("position changed") << QStringList{a, b} << QStringList{u"二层|砖墙|3*4|12|m2"_s, b}
                                      << QStringList{u"removed 1 -"_s, u"added - 1"_s} << QStringList{};
    QTest::newRow("block moved") << QStringList{a, b, c, d, e} << QStringList{a, d, e, b, c}
                                 << QStringList{u"removed 2 -"_s, u"removed 3 -"_s, u"added - 4"_s,
                                                u"added - 5"_s}
                                 << QStringList{};
    QTest::newRow("item renamed") << QStringList{a, b} << QStringList{u"一层|砌体墙|3*4|12|m2"_s, b}
                                  << QStringList{u"removed 1 -"_s, u"added - 1"_s}
                                  << QStringList{u"砌体墙 m2 - 12"_s, u"砖墙 m2 12 -"_s};
    QTest::newRow("unit changed") << QStringList{a, b} << QStringList{u"一层|砖墙|3*4|12|m3"_s, b}
                                  << QStringList{u"changed 1 1"_s}
                                  << QStringList{u"砖墙 m2 12 -"_s, u"砖墙 m3 - 12"_s};
    // Two rows of one place and item changed in one gap pair up in order; a third is added.
    QTest::newRow("pairs in order")
        << QStringList{a, u"一层|砖墙|1|1|m2"_s, c}
        << QStringList{u"一层|砖墙|3*5|15|m2"_s, u"一层|砖墙|2|2|m2"_s, u"一层|砖墙|7|7|m2"_s, c}
        << QStringList{u"changed 1 1"_s, u"changed 2 2"_s, u"added - 3"_s}
        << QStringList{u"砖墙 m2 16 27"_s};
    QTest::newRow("duplicate rows") << QStringList{a, a, a} << QStringList{a, a}
                                    << QStringList{u"removed 3 -"_s} << QStringList{u"砖墙 m2 36 24"_s};
    QTest::newRow("all new") << QStringList{} << QStringList{a, d}
                             << QStringList{u"added - 1"_s, u"added - 2"_s}
                             << QStringList{u"柱 m3 - 0.48"_s, u"砖墙 m2 - 12"_s};
    QTest::newRow("all gone") << QStringList{a} << QStringList{}
                              << QStringList{u"removed 1 -"_s} << QStringList{u"砖墙 m2 12 -"_s};
}

void TestComparison::smallPairs()
{
    QFETCH(QStringList, oldRows);
    QFETCH(QStringList, newRows);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, totals);
    const std::vector<ComparedLine> a = lines(oldRows);
    const std::vector<ComparedLine> b = lines(newRows);
    const Comparison c = compareProjects(a, b, 2);
    QCOMPARE(changesOf(c, a, b), changes);
    QCOMPARE(totalsOf(c), totals);
    QCOMPARE(c.changedItemCount(), int(totals.size()));
}

void TestComparison::totalsOfItemsAndUnits()
{
    // Summary lines are compared as lines (their totals changed with a row of their section)
    // but are not counted again in the item totals; rows without an item name or quantity
    // are not counted at all.
    std::vector<ComparedLine> a = lines({u"|||"_s, u"一层|砖墙|3*4|12|m2"_s, u"一层|抹灰|2|2|m2"_s,
                                         u"一层||1+1|2|"_s, u"一层|梁|1|1|m3"_s});
    std::vector<ComparedLine> b = a;
    a[0] = summaryLine(1, u"小计"_s, u"砖墙"_s, u"12"_s, u"m2"_s);
    b[0] = summaryLine(1, u"小计"_s, u"砖墙"_s, u"12.5"_s, u"m2"_s);
    b[1] = line(2, u"一层|砖墙|3*4+0.5|12.5|m2"_s);
    b[4] = line(5, u"一层|梁|1.001|1|m3"_s); // a change below the rounding is still a change of the row
    const Comparison c = compareProjects(a, b, 2);
    QCOMPARE(changesOf(c, a, b), (QStringList{u"changed 1 1"_s, u"changed 2 2"_s, u"changed 5 5"_s}));
    QCOMPARE(totalsOf(c), QStringList{u"砖墙 m2 12 12.5"_s});
    QCOMPARE(c.items.size(), size_t(3)); // 抹灰, 梁, 砖墙 sorted by name
    QCOMPARE(c.items[0].item, u"抹灰"_s);
    QCOMPARE(c.units.size(), size_t(2));
    QCOMPARE(c.units[0].unit, u"m2"_s);
    QCOMPARE(c.units[0].oldTotal, 14.0);
    QCOMPARE(c.units[0].newTotal, 14.5);
    QCOMPARE(c.units[1].unit, u"m3"_s);
    QVERIFY(isZeroDifference(c.units[1].difference(), 2));

    // A summary line and a content row of the same title and item are not one changed row.
    const std::vector<ComparedLine> s1{summaryLine(1, u"小计"_s, u"砖墙"_s, u"12"_s, u"m2"_s)};
    const std::vector<ComparedLine> s2 = lines({u"小计|砖墙|3*4|12|m2"_s});
    QCOMPARE(changesOf(compareProjects(s1, s2, 2), s1, s2), (QStringList{u"removed 1 -"_s, u"added - 1"_s}));

    // Totals that differ only in the bits below the rounding are equal.
    const Comparison d = compareProjects(lines({u"x|砖墙|a|0.1|m2"_s, u"x|砖墙|b|0.2|m2"_s}),
                                         lines({u"x|砖墙|c|0.3|m2"_s}), 2);
    QCOMPARE(d.changedItemCount(), 0);
}

void TestComparison::matchingIsALongestCommonSubsequence()
{
    QRandomGenerator random(32);
    for (int round = 0; round < 400; ++round) {
        const int alphabet = 1 + int(random.bounded(6));
        std::vector<std::uint32_t> a(random.bounded(40)), b(random.bounded(40));
        for (auto &x : a)
            x = random.bounded(alphabet);
        for (auto &x : b)
            x = random.bounded(alphabet);
        const std::vector<SequenceMatch> m = matchSequences(a, b, std::uint32_t(alphabet));
        QVERIFY(isCommonSubsequence(m, a, b));
        QCOMPARE(int(m.size()), lcsLength(a, b));
    }
}

void TestComparison::scatteredChangesOnManyRowsAreFound()
{
    // 200,000 distinct rows, 2 % of them changed, some removed and some inserted: every
    // untouched row is matched.
    QRandomGenerator random(7);
    const int n = 200000;
    std::vector<std::uint32_t> a(n), b;
    for (int i = 0; i < n; ++i)
        a[size_t(i)] = std::uint32_t(i);
    std::uint32_t next = n;
    int untouched = 0;
    for (int i = 0; i < n; ++i) {
        const int dice = int(random.bounded(100));
        if (dice == 0) {
            b.push_back(next++); // changed
        } else if (dice == 1) {
            // removed
        } else {
            if (dice == 2)
                b.push_back(next++); // inserted before
            b.push_back(a[size_t(i)]);
            ++untouched;
        }
    }
    const std::vector<SequenceMatch> m = matchSequences(a, b, next);
    QVERIFY(isCommonSubsequence(m, a, b));
    QCOMPARE(int(m.size()), untouched);
}

void TestComparison::unrelatedLargeTakesEndQuickly()
{
    // Nothing in common but one repeated element in a different rhythm on each side: the
    // search gives up and matches nothing rather than searching N·M.
    const int n = 300000;
    std::vector<std::uint32_t> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        a[size_t(i)] = i % 3 == 0 ? 0 : 1 + std::uint32_t(i);
        b[size_t(i)] = i % 5 == 0 ? 0 : 1 + std::uint32_t(n + i);
    }
    const std::vector<SequenceMatch> m = matchSequences(a, b, 2 * n + 1);
    QVERIFY(isCommonSubsequence(m, a, b));
}

void TestComparison::projectFilesAreReadAndLeftAlone()
{
    TempProgramFolder folder;
    ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    const QString oldPath = folder.path(u"我的文件/送审.jsg"_s);
    const QString newPath = folder.path(u"我的文件/审定.jsg"_s);
    QVERIFY(writeProject(oldPath, oldTake(), u"城南花园 送审"_s));
    QVERIFY(writeProject(newPath, newTake(), u"城南花园 审定"_s));
    const QByteArray before = digest(oldPath);

    const SettingsRecord settings;
    const ProjectReading a = readProjectForComparison(oldPath, settings, platform);
    const ProjectReading b = readProjectForComparison(newPath, settings, platform);
    QVERIFY2(a.ok(), qPrintable(a.error));
    QVERIFY2(b.ok(), qPrintable(b.error));
    QCOMPARE(digest(oldPath), before);
    QCOMPARE(a.project.name, u"城南花园 送审"_s);
    QCOMPARE(a.project.modified, u"2026-12-10 17:30"_s);
    // The summary row totals its section as the sheet does: one line per item.
    QCOMPARE(a.project.lines.size(), size_t(6));
    QVERIFY(a.project.lines[0].summary);
    QCOMPARE(a.project.lines[0].item, u"砖墙"_s);
    QCOMPARE(a.project.lines[0].quantity, u"25.4"_s);
    QCOMPARE(a.project.lines[1].item, u"抹灰"_s);
    QCOMPARE(a.project.lines[2].row, 2);
    QCOMPARE(a.project.lines[2].expression, u"3.6*4.5"_s);
    QCOMPARE(a.project.lines[2].quantity, u"16.2"_s);

    const Comparison c = compareProjects(a.project.lines, b.project.lines, settings.XSW);
    QCOMPARE(changesOf(c, a.project.lines, b.project.lines),
             (QStringList{u"changed 1 1"_s, u"changed 2 2"_s, u"removed 3 -"_s, u"added - 1"_s,
                          u"added - 5"_s}));
    QVERIFY(platform.clean());
}

void TestComparison::badFilesSayWhy()
{
    TempProgramFolder folder;
    ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    const QString text = folder.path(u"我的文件/说明.jsg"_s);
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a project at all");
    }
    const QString damaged = folder.path(u"我的文件/坏.jsg"_s);
    QVERIFY(writeProject(damaged, oldTake(), u"坏"_s));
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(2048);
        f.write(QByteArray(4096, '\x5a'));
    }
    const QString other = folder.path(u"我的文件/别的.jsg"_s);
    {
        // A database, but not a project.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "create table t (x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const SettingsRecord settings;
    for (const QString &path : {text, damaged, other, folder.path(u"我的文件/没有.jsg"_s)}) {
        const QByteArray before = digest(path);
        const ProjectReading r = readProjectForComparison(path, settings, platform);
        QVERIFY2(!r.ok(), qPrintable(path));
        QVERIFY2(r.error.contains(u"不是有效的工程文件"_s), qPrintable(r.error));
        QVERIFY(r.project.lines.empty());
        QCOMPARE(digest(path), before);
    }
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

void TestComparison::toolPrintsChangesAndTotals()
{
    TempProgramFolder folder;
    const QString oldPath = folder.path(u"我的文件/送审.jsg"_s);
    const QString newPath = folder.path(u"我的文件/审定.jsg"_s);
    QVERIFY(writeProject(oldPath, oldTake(), u"送审"_s));
    QVERIFY(writeProject(newPath, newTake(), u"审定"_s));
    auto run = [&](const QStringList &files, QByteArray *out, QString *err) {
        QProcess p;
        p.start(QStringLiteral(QV_COMPAREJSG_TOOL), QStringList{u"--program-folder"_s, folder.programFolder()} + files);
        p.waitForFinished(60000);
        *out = p.readAllStandardOutput();
        *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QByteArray out;
    QString err;
    QCOMPARE(run({oldPath, newPath}, &out, &err), 0);
    QCOMPARE(QString::fromUtf8(out),
             u"changed\t1\t1\t砖墙\t25.4\t16.4\n"
             "changed\t2\t2\t砖墙\t16.2\t14.4\n"
             "removed\t3\t\t砖墙\t7.2\t\n"
             "added\t\t1\t混凝土\t\t0.36\n"
             "added\t\t5\t混凝土\t\t0.36\n"
             "total\t混凝土\tm3\t\t0.36\t0.36\n"
             "total\t砖墙\tm2\t25.4\t16.4\t-9\n"
             "changes 5, items 2\n"_s);

    // The same file twice: said on standard error, and no change.
    QCOMPARE(run({oldPath, oldPath}, &out, &err), 0);
    QCOMPARE(QString::fromUtf8(out), u"changes 0, items 0\n"_s);
    QVERIFY(err.contains(u"同一个文件"_s));
    // Not a project, and wrong arguments.
    QCOMPARE(run({oldPath, folder.path(u"我的文件/没有.jsg"_s)}, &out, &err), 1);
    QVERIFY(err.contains(u"不是有效的工程文件"_s));
    QVERIFY(out.isEmpty());
    QCOMPARE(run({oldPath}, &out, &err), 2);
}

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
