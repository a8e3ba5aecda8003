// Writes recovery files in a loop, each one larger than the one before, and says which one it
// finished after each; the test kills it at a random moment.
//
// Arguments: the recovery file's path.
#include "recovery.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    for (int generation = 1;; ++generation) {
        qv::RecoverySnapshot snapshot;
        snapshot.projectName = u"/tmp/第%1代.jsg"_s.arg(generation);
        snapshot.written = QDateTime::currentDateTime();
        snapshot.rows.resize(size_t(2000 * generation));
        for (size_t i = 0; i < snapshot.rows.size(); ++i) {
            snapshot.rows[i][1] = u"第%1代第%2行"_s.arg(generation).arg(i);
            snapshot.rows[i][3] = u"%1*2.5=%2"_s.arg(i).arg(i * 2.5);
        }
        if (!qv::writeRecoveryFile(path, snapshot))
            return 3;
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
