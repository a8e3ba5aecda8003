// A stand-in for a second running program: claims the working copy of the program folder
// given as argument, says "claimed" and waits until it is killed.
#include "workingcopy.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qv::WorkingCopy copy(QString::fromLocal8Bit(argv[1]));
    std::puts(copy.claim() ? "claimed" : "refused");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
