// reportpdf: prints a project's calculation-sheet report to a PDF file, with no window.
//
//   reportpdf FILE.jsg OUT.pdf [SELECTION]
//
// SELECTION is what the print content dialog stores: "##" every row (the default), "$$" the
// summary rows, or an item name. The project file is never changed: the tool works on a copy.
// Template, settings and workgroup file come from the program folder: QV_STAGE_DIR when set,
// otherwise the folder this tool is in. Exit status 0 on success, 1 for wrong arguments, 2 when
// the project or the program folder cannot be used, 3 when the PDF cannot be written.
#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "platform.h"
#include "printdata.h"
#include "projectcommands.h"
#include "reportengine.h"
#include "reportpainter.h"
#include "reportvariables.h"
#include "rowstore.h"
#include "settingsstore.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <malloc.h>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

int fail(int code, const QString &message)
{
    std::fprintf(stderr, "reportpdf: %s\n", message.toLocal8Bit().constData());
    return code;
}

QString programFolder()
{
    QString dir = qEnvironmentVariable("QV_STAGE_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

} // namespace

int main(int argc, char *argv[])
{
    // No window: the offscreen platform gives fonts without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Buffers made and dropped for every page stay with the allocator instead of being handed
    // back to the system and faulted in again each time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 3)
        return fail(1, u"usage: reportpdf FILE.jsg OUT.pdf [SELECTION]"_s);
    const QString source = args[0];
    const QString out = args[1];
    const QString selection = args.size() > 2 ? args[2] : QString::fromUtf16(PrintAll);

    const QString folder = programFolder();
    QtPlatform platform(folder);
    if (!QFileInfo(source).isFile())
        return fail(2, u"%1: no such file"_s.arg(source));

    // Work on a copy, so the project file stays exactly as it was.
    QTemporaryDir temp;
    const QString copy = temp.path() + u"/project.jsg"_s;
    if (!temp.isValid() || !QFile::copy(source, copy))
        return fail(2, u"%1: cannot be read"_s.arg(source));
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    db::Connection connSys;
    db::Connection connProj;
    // The user's own settings where the suite is installed and the user has started it, the
    // installed ones otherwise.
    QString systemDatabase = platform.dataFolder() + QString::fromUtf16(db::SystemDatabaseName);
    if (!QFileInfo::exists(systemDatabase))
        systemDatabase = platform.installedDataFolder() + QString::fromUtf16(db::SystemDatabaseName);
    if (!db::CreateAdoLink(systemDatabase, connSys,
                           platform))
        return fail(2, u"%1 is not a program folder (SysData.qvg or the workgroup file is missing)"_s.arg(folder));
    try {
        SettingsRecord settings = loadSettings(connSys);
        connSys.close();
        if (!db::CreateAdoLink(copy, connProj, platform))
            return fail(2, u"%1: cannot be opened"_s.arg(source));
        connProj.open();
        if (!connProj.hasTable(u"data"_s) || !connProj.hasTable(u"ProjectInfo"_s)
            || !connProj.hasTable(u"PrintData"_s))
            return fail(2, u"%1: not a project file"_s.arg(source));
        upgradePrintData(connProj);

        // The sheet as the program shows it after opening the project.
        SheetModel model;
        Sheet sheet(model);
        Evaluator eval;
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        ProjectHeader header;
        QTimer timer;
        applyProjectSettings(settings, sheet, connProj, header, timer);
        timer.stop();
        loadSheetRows(sheet, connProj);

        fillPrintData(model, connProj, selection);
        report::ReportEngine engine;
        QString error;
        if (!engine.loadFromFile(platform.installedDataFolder() + u"qvReport.fr3"_s, &error))
            return fail(2, u"报表模板未找到！ (%1)"_s.arg(error));
        const QHash<QString, QVariant> vars = report::reportVariables(settings, header);
        engine.setVariables([vars](const QString &name) { return vars.value(name); });
        engine.setDataSet(QString::fromUtf16(report::PrintDataSetName), readPrintData(connProj));
        // Pages are laid out as they are written: the report's length costs time, not memory.
        const report::LaidOutReport prepared = engine.layOut();
        connProj.close();
        // The document's title is the project's name.
        const QString title = header.Name.trimmed().isEmpty() ? QFileInfo(source).completeBaseName()
                                                              : header.Name.trimmed();
        if (!report::writePdf(prepared, out, &error, title))
            return fail(3, u"%1: %2"_s.arg(out, error));
        std::printf("%d\n", prepared.pageCount());
    } catch (const db::Error &e) {
        return fail(2, u"%1: %2"_s.arg(source, e.text()));
    }
    return 0;
}
