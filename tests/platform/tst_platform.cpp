// The platform layer's own pieces: the general error report and GBK texts.
#include "guardedapplication.h"
#include "scriptedplatform.h"

#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {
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
};

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
