// The three tool buttons start metalbook, anchorlen and soilconv from the program folder, or
// say that the file is missing.
#include "companions.h"
#include "mainwindow.h"
#include "platform.h"
#include "scriptedplatform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

bool writeProgram(const QString &path, const QByteArray &script = "#!/bin/sh\n")
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(script);
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

#define VERIFY_SCRIPT(p) QVERIFY2((p).clean(), qPrintable((p).report()))

class CompanionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toolButtons_data();
    void toolButtons();
    void realStartTakesThePathWhole();
};

void CompanionsTest::toolButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("missing");
    QTest::newRow("五金手册") << u"acWjShC"_s << u"metalbook"_s << u"没有找到五金手册工具!"_s;
    QTest::newRow("锚固计算") << u"acGJanchorlen"_s << u"anchorlen"_s
                              << u"没有找到锚固长度计算工具!"_s;
    QTest::newRow("soilconv") << u"acSoilconv"_s << u"soilconv"_s << u"没有找到soilconv工具!"_s;
}

void CompanionsTest::toolButtons()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(QString, missing);
    TempProgramFolder folder;
    ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    MainWindow form(platform);
    QVERIFY(form.initialize());
    form.newProjectAction->trigger();
    QAction *tool = form.action(action);
    QVERIFY(tool && tool->isEnabled());

    // The companions are looked for in the program folder, here one with a space in its path.
    const QString programs = folder.programFolder() + u"程序 目录/"_s;
    QVERIFY(QDir().mkpath(programs));
    platform.setProgramFolder(programs);
    const QString path = programs + file + Platform::executableSuffix();

    // Missing: the message, and nothing started.
    platform.expectBox(missing, Platform::Answer::Ok, u"提示"_s);
    tool->trigger();
    QCOMPARE(platform.shownBoxes().constLast().icon, Platform::Icon::Information);
    QCOMPARE(platform.shownBoxes().constLast().buttons, Platform::Buttons::Ok);
    QVERIFY(platform.startedPrograms().isEmpty());

    // Present: each click starts one more copy, by its whole path.
    QVERIFY(writeProgram(path));
    tool->trigger();
    tool->trigger();
    QCOMPARE(platform.startedPrograms(), QStringList({path, path}));
    VERIFY_SCRIPT(platform);
}

void CompanionsTest::realStartTakesThePathWhole()
{
    // A program in a folder with spaces, started through the real platform layer: it runs,
    // with no arguments, although a command line would have been split at the spaces.
#ifdef Q_OS_WIN
    QSKIP("uses a shell script as the program");
#endif
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString programs = root.path() + u"/程序 目录 2/"_s;
    QVERIFY(QDir().mkpath(programs));
    const QString marker = root.path() + u"/started.txt"_s;
    const QByteArray script = "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$0\" > '"
                              + marker.toUtf8() + "'\n";
    const QString path = programs + u"metalbook"_s + Platform::executableSuffix();
    QVERIFY(writeProgram(path, script));
    // A decoy where a split command line would land.
    QVERIFY(writeProgram(root.path() + u"/程序"_s, "#!/bin/sh\ntouch '" + marker.toUtf8() + ".wrong'\n"));

    QtPlatform platform(programs);
    QVERIFY(startCompanion(platform, nullptr, Companion::metalbook()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
    QFile f(marker);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), u"0|"_s + path);
    QVERIFY(!QFile::exists(marker + u".wrong"_s));
}

QTEST_MAIN(CompanionsTest)
#include "tst_companions.moc"
