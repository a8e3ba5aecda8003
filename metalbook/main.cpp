#include "guardedapplication.h"
#include "platform.h"
#include "wjscform.h"

int main(int argc, char *argv[])
{
    qv::GuardedApplication app(argc, argv);
    qv::QtPlatform platform;
    app.setPlatform(&platform);
    return qv::metalbook::runHandbook(platform);
}
