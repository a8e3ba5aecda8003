#include "platform.h"
#include "wjscform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qv::QtPlatform platform;
    return qv::metalbook::runHandbook(platform);
}
