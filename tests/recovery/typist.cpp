// A takeoff that types into an open project until it is killed: opens the project file given
// (or starts a new project when it is "-"), types one row after another, and after each write
// of its recovery file prints how many typed rows the file holds.
//
// Arguments: program folder, system directory, project file or "-", recovery delay in ms.
#include "recoverytyping.h"
#include "storagefixture.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    qv::test::StorageFixture f(QString::fromLocal8Bit(argv[1]));
    f.platform.setSystemDirectory(QString::fromLocal8Bit(argv[2]));
    const QString project = QString::fromLocal8Bit(argv[3]);
    if (project == u"-") {
        f.commands->newProject();
    } else {
        f.platform.expectOpenFile(project);
        f.commands->openProject();
    }
    if (!f.commands->hasProject())
        return 3;
    qv::RecoveryKeeper &keeper = f.commands->recovery();
    keeper.setDelay(QByteArray(argv[4]).toInt());
    QObject::connect(&keeper, &qv::RecoveryKeeper::written, [](const QString &path) {
        qv::RecoverySnapshot written;
        if (qv::readRecoveryFile(path, written)) {
            std::printf("written %d\n", qv::test::typedRowCount(written.rows));
            std::fflush(stdout);
        }
    });
    int row = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        ++row;
        qv::test::typeRow(f, row);
    });
    typing.start(8);
    std::printf("typing\n");
    std::fflush(stdout);
    return app.exec();
}
