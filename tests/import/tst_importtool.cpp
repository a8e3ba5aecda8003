// tools/importrows end to end: a text file into a new project, the project through our own
// .xls and .xlsx exports (tools/sheetexport) and back into the same rows; a damaged file.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The stored rows of a project, one text per record.
QStringList storedRows(const QString &path)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select Position, XMMC, JSBDS, dw, YinYong, case when gcl is null then '' else printf('%g', gcl) end,"
                       " type, IsError from data", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList fields;
        for (int c = 0; c < 8; ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            fields << (text ? QString::fromUtf8(text) : QString());
        }
        rows << fields.join(u'|');
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace

class ImportToolTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    const QString m_tool = QStringLiteral(QV_IMPORTROWS_TOOL);

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const Run made = run(u"/usr/bin/python3"_s, {QStringLiteral(QV_MAKEBOOKS), m_dir.path()});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    }

    void roundTripThroughOwnExports()
    {
        const Run first = run(m_tool, {u"--summaries"_s, file(u"roundtrip.csv"_s), file(u"a.jsg"_s)});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QStringList lines = first.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.last(), u"imported 6 rows, 1 error rows, 0 differ, 2 subtotal rows skipped"_s);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith(u"6\t表格第6行：计算错误："_s), qPrintable(lines.first()));

        const QStringList stored = storedRows(file(u"a.jsg"_s));
        QCOMPARE(stored.size(), 6);
        QCOMPARE(stored.at(0), u"墙小计|计算汇总|墙=20.52|m2|||2|0"_s);
        QCOMPARE(stored.at(1), u"1轴|墙|3.6*2.4-1.8[门洞]=6.84|m2|Q1|6.84|0|0"_s);
        QCOMPARE(stored.at(2), u"2轴|墙|Q1*2=13.68|m2||13.68|0|0"_s);
        QCOMPARE(stored.at(5), u"4轴|梁|2*(=0|m3||0|0|1"_s);

        for (const QString &kind : {u"xls"_s, u"xlsx"_s}) {
            const QString book = file(u"a."_s + kind);
            const Run exported = run(QStringLiteral(QV_SHEETEXPORT_TOOL), {file(u"a.jsg"_s), book});
            QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
            const QString back = file(u"back-"_s + kind + u".jsg"_s);
            const Run again = run(m_tool, {book, back});
            QVERIFY2(again.exitCode == 0, qPrintable(again.err));
            QVERIFY2(again.out.endsWith(u"imported 6 rows, 1 error rows, 0 differ, 0 subtotal rows skipped\n"_s),
                     qPrintable(again.out));
            QCOMPARE(storedRows(back), stored);
        }
    }

    void headerAndColumnsGiven()
    {
        const Run mapped = run(m_tool, {u"--map"_s, u"部位=A,名称=B,表达式=C"_s, file(u"utf8.csv"_s), file(u"map.jsg"_s)});
        QVERIFY2(mapped.exitCode == 0, qPrintable(mapped.err));
        QCOMPARE(mapped.out, u"imported 3 rows, 0 error rows, 0 differ, 0 subtotal rows skipped\n"_s);
        QCOMPARE(storedRows(file(u"map.jsg"_s)).first(), u"一层,A轴|墙|3*2=6|||6|0|0"_s);
        // Without a header row the header line becomes a row of its own.
        const Run all = run(m_tool, {u"--header-row"_s, u"0"_s, file(u"utf8.csv"_s), file(u"all.jsg"_s)});
        QVERIFY2(all.exitCode == 0 && all.out.contains(u"imported 4 rows, "_s), qPrintable(all.out));
    }

    void unreadableFile()
    {
        const Run r = run(m_tool, {file(u"truncated.xlsx"_s), file(u"bad.jsg"_s)});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(u"truncated.xlsx"_s) && r.err.contains(u"压缩包"_s), qPrintable(r.err));
        QVERIFY(!QFile::exists(file(u"bad.jsg"_s)));
        QCOMPARE(run(m_tool, {u"--map"_s, u"部位=?"_s, file(u"utf8.csv"_s), file(u"x.jsg"_s)}).exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(ImportToolTest)
#include "tst_importtool.moc"
