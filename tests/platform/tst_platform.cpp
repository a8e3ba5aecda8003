// The platform layer's own pieces: the general error report, GBK texts and started programs.
#include "guardedapplication.h"
#include "scriptedplatform.h"

#include <QDir>
#include <QTest>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace qv;

namespace {
#ifdef Q_OS_LINUX
// Processes whose parent is this one, as "pid state" lines ("Z" for a zombie).
QStringList childrenOfThisProcess()
{
    QStringList found;
    const QString self = QString::number(getpid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QStringList rest = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (rest.size() > 1 && rest.at(1) == self)
            found << entry + u' ' + rest.at(0);
    }
    return found;
}
#endif

// An object whose event handler fails the way a database call can.
class Throwing : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("数据库文件已损坏");
        return QObject::event(e);
    }
};
} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void uncaughtErrorIsReportedAndTheLoopGoesOn()
    {
        test::ScriptedPlatform platform{QString(), QString()};
        auto *app = static_cast<GuardedApplication *>(QCoreApplication::instance());
        app->setPlatform(&platform);
        platform.expectBox(u"数据库文件已损坏"_s, Platform::Answer::Ok, u"错误"_s);
        Throwing target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        app->setPlatform(nullptr);
        QVERIFY2(platform.clean(), qPrintable(platform.report()));
        QCOMPARE(platform.shownBoxes().first().icon, Platform::Icon::Error);
    }

    void gbkRoundTrip()
    {
        const QString text = u"门窗洞 L1=3.6"_s;
        const QByteArray bytes = toGbk(text);
        QCOMPARE(bytes.left(6).toHex(), QByteArray("c3c5b4b0b6b4"));
        QCOMPARE(fromGbk(bytes), text);
    }

    // A started program is reaped when it ends, also where the orphans of the session
    // belong to a process that never reaps them (this test plays that process).
    void startedProgramsLeaveNoZombies()
    {
#ifdef Q_OS_LINUX
        QVERIFY(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
        QtPlatform platform(QDir::tempPath());
        QVERIFY(platform.startProgram(u"/bin/true"_s));
        QVERIFY(platform.startProgram(u"/bin/true"_s));
        QVERIFY(!platform.startProgram(u"/nonexistent/metalbook"_s));
        QTRY_VERIFY_WITH_TIMEOUT(childrenOfThisProcess().isEmpty(), 10000);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
#else
        QSKIP("the zombies of this test are those of Linux");
#endif
    }
};

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
