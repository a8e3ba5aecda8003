#include "recoverytyping.h"
#include "storagefixture.h"

#include <QDataStream>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

#define VERIFY_SCRIPT(f) QVERIFY2((f).platform.clean(), qPrintable((f).platform.report()))

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recoveryFileGoesWithTheUnsavedWork_data();
    void recoveryFileGoesWithTheUnsavedWork();
    void unnamedProjectIsRestoredAsNewAndModified();
    void declinedRecoveryIsSetAsideAndNotOfferedAgain();
    void killedTypistIsRestoredUpToItsLastRecoveryPoint_data();
    void killedTypistIsRestoredUpToItsLastRecoveryPoint();
    void killWhileWritingLeavesThePreviousFileUsable();
    void filesOfBothVersionsAreRead();
};

namespace {

QStringList recoveryFiles(const QString &folder)
{
    return QDir(folder).entryList({u"recovery-*.qvrec"_s}, QDir::Files);
}

// The test folders are copies of the staged program folder: a recovery file left there by a
// run of the program is not one of these tests'.
void dropCopiedRecoveryFiles(StorageFixture &f)
{
    for (const QString &name : recoveryFiles(f.platform.dataFolder()))
        QFile::remove(f.platform.dataFolder() + name);
}

// Simulates a program that dies: its project commands go without any of the exit steps (the
// recovery file and the working copy stay; the locks go with the process) and a new start
// in the same folder gets a fresh set.
void restart(StorageFixture &f)
{
    f.commands.reset();
    f.connProj.close();
    f.commands = std::make_unique<ProjectCommands>(ProjectEnvironment{
        f.platform, f.sheet, f.connSys, f.connProj, f.settings, f.header, nullptr});
    f.commands->startUp();
}

// Every cell of rows 1..rows of two sheets, and nothing typed below them.
void compareSheets(const SheetModel &actual, const SheetModel &expected, int rows)
{
    for (int row = 1; row <= rows + 1; ++row)
        for (int col = 1; col < SheetCol::Count; ++col)
            if (actual.cell(col, row) != expected.cell(col, row))
                QFAIL(qPrintable(u"row %1 column %2: \"%3\", expected \"%4\""_s.arg(row).arg(col).arg(
                    actual.cell(col, row), expected.cell(col, row))));
}

} // namespace

void TestRecovery::recoveryFileGoesWithTheUnsavedWork_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("saved") << u"save"_s;
    QTest::newRow("closed without saving") << u"close"_s;
    QTest::newRow("clean exit") << u"exit"_s;
}

// While a project has unsaved changes its recovery file exists; saving, closing without
// saving on purpose and a clean exit delete it.
void TestRecovery::recoveryFileGoesWithTheUnsavedWork()
{
    QFETCH(QString, ending);
    StorageFixture f;
    dropCopiedRecoveryFiles(f);
    const QString folder = f.platform.dataFolder();
    f.commands->recovery().setDelay(20);
    f.commands->newProject();
    const QString file = f.saveNew(u"墙.jsg"_s);
    QVERIFY(recoveryFiles(folder).isEmpty());
    typeRow(f, 1);
    typeRow(f, 2);
    QTRY_COMPARE(recoveryFiles(folder).size(), 1);
    RecoverySnapshot written;
    QVERIFY(readRecoveryFile(f.commands->recovery().path(), written));
    QCOMPARE(written.projectName, file);
    QVERIFY(!written.isNew);
    QCOMPARE(typedRowCount(written.rows), 2);
    QCOMPARE(written.rows[1][3], f.cell(3, 2));

    if (ending == u"save") {
        f.save();
    } else if (ending == u"close") {
        f.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
        f.commands->closeProject();
    } else {
        f.platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
        f.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
        QVERIFY(f.commands->closeRequested());
    }
    QVERIFY(recoveryFiles(folder).isEmpty());
    QTest::qWait(100); // no late write brings it back
    QVERIFY(recoveryFiles(folder).isEmpty());
    VERIFY_SCRIPT(f);
}

// A project that never had a file comes back as a new project with the rows, modified; its
// first save asks for the name as usual.
void TestRecovery::unnamedProjectIsRestoredAsNewAndModified()
{
    StorageFixture f;
    dropCopiedRecoveryFiles(f);
    f.commands->newProject();
    for (int row = 1; row <= 25; ++row)
        typeRow(f, row);
    f.header.JSDW = u"建设单位甲"_s;
    QVERIFY(f.commands->recovery().writeNow());
    SheetModel expected;
    expected.setSheetRowCount(f.model.sheetRowCount());
    for (int row = 1; row <= 25; ++row)
        expected.setRowTexts(row, f.model.rowTexts(row));

    restart(f);
    RecoverySnapshot snapshot;
    QVERIFY(readRecoveryFile(recoveryFiles(f.platform.dataFolder()).isEmpty()
                                 ? QString()
                                 : f.platform.dataFolder() + recoveryFiles(f.platform.dataFolder()).first(),
                             snapshot));
    QVERIFY(ProjectCommands::recoveryQuestion(snapshot).contains(u"新工程"_s));
    f.platform.expectBox(ProjectCommands::recoveryQuestion(snapshot), Platform::Answer::Yes);
    f.commands->offerRecovery();
    QCOMPARE(f.commands->currentProject(), u"新工程"_s);
    QVERIFY(f.commands->isNewProject());
    QVERIFY(f.commands->isModified());
    QCOMPARE(f.header.JSDW, u"建设单位甲"_s);
    compareSheets(f.model, expected, 25);
    // The references of the restored rows work in the next expression.
    f.type(3, 26, u"L20*2"_s);
    QVERIFY(!f.model.isErrorRow(26));
    QCOMPARE(f.cell(4, 26).toDouble(), 2 * (20 * 2.5 + 1.25));

    const QString file = f.saveNew(u"恢复的.jsg"_s);
    QVERIFY(QFile::exists(file));
    QVERIFY(recoveryFiles(f.platform.dataFolder()).isEmpty());
    VERIFY_SCRIPT(f);
}

// "No" keeps the file, aside, where the next start does not ask again.
void TestRecovery::declinedRecoveryIsSetAsideAndNotOfferedAgain()
{
    StorageFixture f;
    dropCopiedRecoveryFiles(f);
    f.commands->newProject();
    typeRow(f, 1);
    QVERIFY(f.commands->recovery().writeNow());
    const QString name = QFileInfo(f.commands->recovery().path()).fileName();
    restart(f);
    RecoverySnapshot snapshot;
    QVERIFY(readRecoveryFile(f.platform.dataFolder() + name, snapshot));
    f.platform.expectBox(ProjectCommands::recoveryQuestion(snapshot), Platform::Answer::No);
    f.commands->offerRecovery();
    QVERIFY(!f.commands->hasProject());
    QVERIFY(recoveryFiles(f.platform.dataFolder()).isEmpty());
    QVERIFY(readRecoveryFile(f.platform.dataFolder() + u"恢复文件/"_s + name, snapshot));
    restart(f);
    f.commands->offerRecovery(); // no box
    VERIFY_SCRIPT(f);
}

void TestRecovery::killedTypistIsRestoredUpToItsLastRecoveryPoint_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("killAfterMs");
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < 3; ++i) {
        const int ms = 300 + int(random->bounded(1500));
        QTest::addRow("named project, killed after %d ms", ms) << true << ms;
        const int ms2 = 300 + int(random->bounded(1500));
        QTest::addRow("new project, killed after %d ms", ms2) << false << ms2;
    }
}

// A program typing into a project is killed at a random moment. The next start finds its
// recovery file (a running one never offers it), and Yes brings back every row up to the
// last recovery point, unsaved, with the project file untouched.
void TestRecovery::killedTypistIsRestoredUpToItsLastRecoveryPoint()
{
    QFETCH(bool, named);
    QFETCH(int, killAfterMs);
    StorageFixture f;
    dropCopiedRecoveryFiles(f);
    QString file;
    QByteArray fileBefore;
    if (named) {
        f.commands->newProject();
        file = f.saveNew(u"被杀的.jsg"_s);
        f.commands->closeProject();
        fileBefore = fileBytes(file);
    }
    f.commands->workingCopy().release(); // this program ends; the typist takes the folder

    QProcess typist;
    typist.start(QCoreApplication::applicationDirPath() + u"/recovery_typist"_s,
                 {f.platform.programFolder(), f.platform.systemDirectory(),
                  named ? file : u"-"_s, u"150"_s});
    QVERIFY(typist.waitForReadyRead(30000));
    QString output = QString::fromLocal8Bit(typist.readAllStandardOutput());
    QVERIFY2(output.startsWith(u"typing"_s), qPrintable(output));
    // Wait for the first recovery point: while the typist lives, its file is not ours.
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(typist.readAllStandardOutput()))
                                 .contains(u"written"_s),
                             30000);
    QVERIFY(claimOrphanedRecoveryFiles(f.platform.dataFolder()).empty());
    QTest::qWait(killAfterMs);
    typist.kill(); // SIGKILL
    QVERIFY(typist.waitForFinished());
    output += QString::fromLocal8Bit(typist.readAllStandardOutput());
    const auto matches = QRegularExpression(u"written (\\d+)"_s).globalMatch(output);
    int lastReported = 0;
    for (auto it = matches; it.hasNext();)
        lastReported = it.next().captured(1).toInt();
    QVERIFY(lastReported > 0);

    restart(f);
    const QStringList files = recoveryFiles(f.platform.dataFolder());
    QCOMPARE(files.size(), 1);
    RecoverySnapshot snapshot;
    QVERIFY(readRecoveryFile(f.platform.dataFolder() + files.first(), snapshot));
    const int rows = typedRowCount(snapshot.rows);
    // The file holds the last point reported, or one written just before the kill landed.
    QVERIFY2(rows >= lastReported, qPrintable(u"%1 < %2"_s.arg(rows).arg(lastReported)));
    f.platform.expectBox(ProjectCommands::recoveryQuestion(snapshot), Platform::Answer::Yes);
    f.commands->offerRecovery();
    QVERIFY(f.commands->isModified());
    if (named) {
        QCOMPARE(f.commands->currentProject(), file);
        QVERIFY(!f.commands->isNewProject());
        QCOMPARE(fileBytes(file), fileBefore);
    } else {
        QVERIFY(f.commands->isNewProject());
    }

    // The same rows typed into a sheet of their own.
    StorageFixture typed;
    typed.commands->newProject();
    for (int row = 1; row <= rows; ++row)
        typeRow(typed, row);
    compareSheets(f.model, typed.model, rows);
    VERIFY_SCRIPT(f);
    VERIFY_SCRIPT(typed);
}

// A kill at any moment of a write leaves a whole file: the one before or the new one.
void TestRecovery::killWhileWritingLeavesThePreviousFileUsable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recovery-test.qvrec"_s);
    auto *random = QRandomGenerator::global();
    for (int round = 0; round < 8; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + u"/recovery_writer"_s, {path});
        QVERIFY(writer.waitForStarted());
        QTest::qWait(100 + int(random->bounded(600)));
        writer.kill();
        QVERIFY(writer.waitForFinished());
        const QStringList done =
            QString::fromLocal8Bit(writer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (done.isEmpty() && !QFile::exists(path))
            continue; // killed before its first file
        RecoverySnapshot snapshot;
        QVERIFY2(readRecoveryFile(path, snapshot), qPrintable(u"round %1"_s.arg(round)));
        // Generation g holds 2000*g rows, each naming its generation.
        const int generation = int(snapshot.rows.size() / 2000);
        QVERIFY(generation >= 1);
        if (!done.isEmpty())
            QVERIFY(generation >= done.last().toInt());
        QCOMPARE(snapshot.projectName, u"/tmp/第%1代.jsg"_s.arg(generation));
        QCOMPARE(snapshot.rows.back()[1],
                 u"第%1代第%2行"_s.arg(generation).arg(snapshot.rows.size() - 1));
    }
    // No temporary file is taken for a recovery file.
    QCOMPARE(QDir(dir.path()).entryList({u"*.qvrec"_s}, QDir::Files).size(), 1);
}

// A file written with the kept tables gives them back; a file written before they were kept
// (version 1, a crash just before an update) is still offered, without them.
void TestRecovery::filesOfBothVersionsAreRead()
{
    QTemporaryDir dir;
    RecoverySnapshot snapshot;
    snapshot.projectName = u"/tmp/墙.jsg"_s;
    snapshot.written = QDateTime::currentDateTime();
    SheetModel::RowTexts row;
    row[1] = u"一层"_s;
    row[3] = u"3.6*2.4"_s;
    snapshot.rows = {row, row};
    snapshot.keptTables = QByteArray("bill bytes");
    const QString now = dir.filePath(u"recovery-2.qvrec"_s);
    QVERIFY(writeRecoveryFile(now, snapshot));
    RecoverySnapshot back;
    QVERIFY(readRecoveryFile(now, back));
    QCOMPARE(back.rows.size(), size_t(2));
    QCOMPARE(back.rows[1][3], u"3.6*2.4"_s);
    QCOMPARE(back.keptTables, QByteArray("bill bytes"));

    const QString older = dir.filePath(u"recovery-1.qvrec"_s);
    {
        QFile file(older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x51565243) << quint16(1) << snapshot.projectName << false
            << snapshot.written << QString() << QString() << quint32(1);
        for (int c = 1; c < SheetCol::Count; ++c)
            out << row[size_t(c)];
        out << quint32(0x454e4421);
    }
    QVERIFY(readRecoveryFile(older, back));
    QCOMPARE(back.rows.size(), size_t(1));
    QCOMPARE(back.rows[0][1], u"一层"_s);
    QVERIFY(back.keptTables.isEmpty());
}

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
