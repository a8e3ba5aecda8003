// A stand-in for a program killed in the middle of a save: opens the project file given as
// argument in the working copy of the program folder, fills a sheet with many rows, starts
// writing them into the copy, says "saving" once the copy's rollback journal would be replayed
// by the next program to open it, and waits there to be killed.
//
// Arguments: program folder, system directory, project file, number of rows.
#include "connection.h"
#include "createadolink.h"
#include "progress.h"
#include "rowstore.h"
#include "scriptedplatform.h"
#include "sheetmodel.h"
#include "workingcopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace {

QString journalPath;

// Called by the engine while it works: once the journal holds synced pages (it would be
// replayed by whoever opens the file next), the program stops here and waits for its end.
int stallWhenJournalIsHot(void *)
{
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = journal.read(12);
    if (header.size() < 12 || (header[8] == 0 && header[9] == 0 && header[10] == 0 && header[11] == 0))
        return 0;
    std::puts("saving");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    qv::test::ScriptedPlatform platform(folder, QString::fromLocal8Bit(argv[2]));
    qv::WorkingCopy copy(folder);
    if (!copy.claim() || !copy.replaceFrom(QString::fromLocal8Bit(argv[3]),
                                           qv::WorkingCopy::Source::ProjectFile))
        return 3;
    qv::db::Connection conn;
    if (!qv::db::CreateAdoLink(copy.path(), conn, platform))
        return 4;
    conn.open();
    const int rows = QByteArray(argv[4]).toInt();
    qv::SheetModel model;
    model.setSheetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        model.setCell(qv::SheetCol::Position, r, QStringLiteral("崩溃前的行 %1").arg(r));
        model.setCell(qv::SheetCol::XMMC, r, QStringLiteral("墙"));
        model.setCell(qv::SheetCol::JSBDS, r, QStringLiteral("%1*2=%2").arg(r).arg(2 * r));
        model.setCell(qv::SheetCol::gcl, r, QString::number(2 * r));
    }
    journalPath = copy.path() + QStringLiteral("-journal");
    sqlite3_progress_handler(conn.handle(), 10000, stallWhenJournalIsHot, nullptr);
    qv::writeSheetRows(model, conn, nullptr);
    return 5; // never reached: the test kills the process while it writes
}
