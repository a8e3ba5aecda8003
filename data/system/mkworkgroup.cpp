// Installs the workgroup file for the account in the account file: the user name and a salted
// hash of the password.

#include "account.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkworkgroup ACCOUNT-FILE WORKGROUP-FILE\n");
        return 1;
    }
    const qv::db::WorkgroupAccount account = qv::db::loadAccountFile(args.at(1));
    if (!account.isValid()) {
        std::fprintf(stderr, "mkworkgroup: no account in %s\n", qPrintable(args.at(1)));
        return 1;
    }
    if (!qv::db::writeWorkgroupFile(args.at(2), account)) {
        std::fprintf(stderr, "mkworkgroup: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
