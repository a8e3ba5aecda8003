// The working copy's files and claim, the safe replacement of project files, and the rules of
// the recent-file list.
#include "recentfiles.h"
#include "workingcopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void setReadOnly(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondInstanceCannotClaimTheWorkingCopy();
    void claimOfCrashedInstanceIsTakenOver();
    void copyOfReadOnlyProjectIsWritableAndReplaceable();
    void workingCopyThatCannotBeRemovedIsNotUsed();
    void unclaimedCopyIsNeverDeleted();
    void safeReplaceWritesTheWholeFile();
    void safeReplaceLeavesTargetOnFailure_data();
    void safeReplaceLeavesTargetOnFailure();
    void recentList_data();
    void recentList();
};

void TestFiles::secondInstanceCannotClaimTheWorkingCopy()
{
    QTemporaryDir dir;
    WorkingCopy first(dir.path());
    WorkingCopy second(dir.path());
    QVERIFY(first.claim());
    QVERIFY(first.claim()); // again: harmless
    QVERIFY(!second.claim());
    QVERIFY(writeFile(dir.filePath(u"a.jsg"_s), "project"));
    QVERIFY(!second.replaceFrom(dir.filePath(u"a.jsg"_s), WorkingCopy::Source::ProjectFile));
    QVERIFY(first.replaceFrom(dir.filePath(u"a.jsg"_s), WorkingCopy::Source::ProjectFile));
    // The second instance exits: the first one's copy stays.
    second.release();
    QVERIFY(QFile::exists(first.path()));
    first.release();
    QVERIFY(!QFile::exists(first.path()));
    QVERIFY(second.claim()); // free again once the first has gone
}

void TestFiles::claimOfCrashedInstanceIsTakenOver()
{
    QTemporaryDir dir;
    WorkingCopy copy(dir.path());
    // The claim a process left behind when it ended without its normal exit.
    QProcess gone;
    gone.start(u"true"_s);
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(writeFile(copy.path() + u".lock"_s,
                      QByteArray::number(pid) + "\ntakeoff\n"
                          + QSysInfo::machineHostName().toUtf8() + "\n"));
    QVERIFY(copy.claim());
}

void TestFiles::copyOfReadOnlyProjectIsWritableAndReplaceable()
{
    QTemporaryDir dir;
    WorkingCopy copy(dir.path());
    QVERIFY(copy.claim());
    const QString a = dir.filePath(u"a.jsg"_s), b = dir.filePath(u"b.jsg"_s);
    QVERIFY(writeFile(a, "first"));
    QVERIFY(writeFile(b, "second"));
    setReadOnly(a);
    QVERIFY(copy.replaceFrom(a, WorkingCopy::Source::ProjectFile));
    QVERIFY(!isReadOnlyFile(copy.path()));
    // A read-only copy left behind (say by a crash) is replaced all the same.
    setReadOnly(copy.path());
    QVERIFY(copy.replaceFrom(b, WorkingCopy::Source::ProjectFile));
    QCOMPARE(readFile(copy.path()), QByteArray("second"));
    QVERIFY(isReadOnlyFile(a));
}

void TestFiles::workingCopyThatCannotBeRemovedIsNotUsed()
{
    QTemporaryDir dir;
    WorkingCopy copy(dir.path());
    QVERIFY(copy.claim());
    const QString a = dir.filePath(u"a.jsg"_s);
    QVERIFY(writeFile(a, "project"));
    // Something in the way that cannot be deleted as a file.
    QVERIFY(QDir().mkpath(copy.path() + u"/inside"_s));
    QVERIFY(!copy.replaceFrom(a, WorkingCopy::Source::ProjectFile));
    QVERIFY(!copy.replaceFrom(a, WorkingCopy::Source::Template));
    // A missing source leaves no copy behind.
    QVERIFY(QDir(copy.path()).removeRecursively());
    QVERIFY(writeFile(copy.path(), "old"));
    QVERIFY(!copy.replaceFrom(dir.filePath(u"missing.jsg"_s), WorkingCopy::Source::ProjectFile));
    QVERIFY(!QFile::exists(copy.path()));
}

void TestFiles::unclaimedCopyIsNeverDeleted()
{
    QTemporaryDir dir;
    WorkingCopy copy(dir.path());
    QVERIFY(writeFile(copy.path(), "someone else's"));
    QVERIFY(!copy.remove());
    copy.release();
    QVERIFY(QFile::exists(copy.path()));
}

void TestFiles::safeReplaceWritesTheWholeFile()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"src"_s), target = dir.filePath(u"工程 1.jsg"_s);
    QByteArray big(3 * 1024 * 1024 + 17, 'x');
    big[12345] = 'y';
    QVERIFY(writeFile(source, big));
    QVERIFY(writeFile(target, "old"));
    QVERIFY(replaceFileSafely(source, target));
    QCOMPARE(readFile(target), big);
    QVERIFY(replaceFileSafely(source, dir.filePath(u"new.jsg"_s)));
    QCOMPARE(readFile(dir.filePath(u"new.jsg"_s)), big);
    // No temporary files stay behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

void TestFiles::safeReplaceLeavesTargetOnFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("reported");
    QTest::newRow("read-only target") << u"readonly"_s << int(SaveFault::ReadOnly);
    QTest::newRow("folder gone") << u"nofolder"_s << int(SaveFault::FolderMissing);
    QTest::newRow("source gone") << u"nosource"_s << int(SaveFault::SourceUnreadable);
    QTest::newRow("target is a folder") << u"folder"_s << int(SaveFault::WriteFailed);
}

void TestFiles::safeReplaceLeavesTargetOnFailure()
{
    QFETCH(QString, fault);
    QFETCH(int, reported);
    QTemporaryDir dir;
    QString source = dir.filePath(u"src"_s);
    QString target = dir.filePath(u"p.jsg"_s);
    QVERIFY(writeFile(source, "new contents"));
    QVERIFY(writeFile(target, "old contents"));
    if (fault == u"readonly")
        setReadOnly(target);
    else if (fault == u"nofolder")
        target = dir.filePath(u"gone/p.jsg"_s);
    else if (fault == u"nosource")
        source = dir.filePath(u"missing"_s);
    else if (fault == u"folder")
        QVERIFY(QDir().mkpath(target = dir.filePath(u"sub.jsg"_s)));
    SaveFault why = SaveFault::None;
    QVERIFY(!replaceFileSafely(source, target, &why));
    QCOMPARE(int(why), reported);
    if (fault == u"readonly" || fault == u"nosource")
        QCOMPARE(readFile(target), QByteArray("old contents"));
    else if (fault == u"nofolder")
        QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left
}

void TestFiles::recentList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("changed");
    const QString e = u"空"_s;
    QTest::newRow("into empty list") << QStringList{e, e, e, e} << u"/a"_s
                                     << QStringList{u"/a"_s, e, e, e} << true;
    QTest::newRow("already first")
        << QStringList{u"/a"_s, u"/b"_s, e, e} << u"/a"_s << QStringList{u"/a"_s, u"/b"_s, e, e}
        << false;
    QTest::newRow("second moves up")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s} << u"/b"_s
        << QStringList{u"/b"_s, u"/a"_s, u"/c"_s, u"/d"_s} << true;
    QTest::newRow("third moves up, fourth kept")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s} << u"/c"_s
        << QStringList{u"/c"_s, u"/a"_s, u"/b"_s, u"/d"_s} << true;
    QTest::newRow("fourth moves up")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s} << u"/d"_s
        << QStringList{u"/d"_s, u"/a"_s, u"/b"_s, u"/c"_s} << true;
    QTest::newRow("fifth file drops the fourth")
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s} << u"/e"_s
        << QStringList{u"/e"_s, u"/a"_s, u"/b"_s, u"/c"_s} << true;
    QTest::newRow("letter case counts")
        << QStringList{u"/A.jsg"_s, u"/b"_s, e, e} << u"/a.jsg"_s
        << QStringList{u"/a.jsg"_s, u"/A.jsg"_s, u"/b"_s, e} << true;
}

void TestFiles::recentList()
{
    QFETCH(QStringList, before);
    QFETCH(QString, path);
    QFETCH(QStringList, after);
    QFETCH(bool, changed);
    RecentList list;
    std::copy(before.begin(), before.end(), list.begin());
    QCOMPARE(addToRecentList(list, path), changed);
    QCOMPARE(QStringList(list.begin(), list.end()), after);
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
