// sheetexport FILE.jsg OUT.xls|OUT.xlsx: opens a project file read-only, fills the sheet as
// the program shows it (quantities recomputed in the decimals of the system settings) and
// writes it as a workbook, .xls or .xlsx by the extension of OUT, without a window. The
// project file itself is never opened for writing: the tool works on a copy.
//
// The program folder (SysData.qvg and the system directory with the workgroup files) is the
// tool's own folder when SysData.qvg is there, else the staged folder of the build;
// --program-folder DIR names another. Exit status: 0 written, 1 failure, 2 usage.
#include "connection.h"
#include "createadolink.h"
#include "dberror.h"
#include "evaluator.h"
#include "platform.h"
#include "programfolder.h"
#include "projectcommands.h"
#include "settingsstore.h"
#include "sheet.h"
#include "sheetview.h"
#include "sheetworkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "sheetexport: %s\n", text.toLocal8Bit().constData());
}

int usage()
{
    std::fputs("usage: sheetexport [--program-folder DIR] FILE.jsg OUT.xls|OUT.xlsx\n", stderr);
    return 2;
}

// The look of a freshly opened sheet: the grid's column widths, columns 7 and 8 hidden,
// rows of several lines made tall enough for them.
sheetexport::SheetLook defaultLook(const SheetModel &model)
{
    sheetexport::SheetLook look;
    look.font.setFamily(u"宋体"_s);
    look.font.setPointSizeF(9);
    for (int c = 0; c < SheetCol::Count; ++c)
        look.columnWidths[size_t(c)] = SheetView::defaultColumnWidth(c);
    look.hidden[SheetCol::RowNo] = look.hidden[SheetCol::Kind] = look.hidden[SheetCol::IsError] = true;
    look.rowHeights = sheetexport::estimatedRowHeights(model, look.font.pointSizeF());
    return look;
}

int run(const QString &projectPath, const QString &outPath, const QString &folder)
{
    if (!QFileInfo(projectPath).isFile()) {
        say(u"找不到工程文件 %1"_s.arg(projectPath));
        return 1;
    }
    QtPlatform platform(folder);
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(u"project.jsg"_s);
    if (!scratch.isValid() || !QFile::copy(projectPath, copy)) {
        say(u"无法读取工程文件 %1"_s.arg(projectPath));
        return 1;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    db::Connection connSys;
    db::Connection connProj;
    SheetModel model;
    Sheet sheet(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    sheet.setEvaluator(&eval);
    sheet.setChangeSuppressed(true);
    try {
        if (!db::CreateAdoLink(folder + QString::fromUtf16(db::SystemDatabaseName), connSys, platform)) {
            say(u"程序文件夹 %1 中没有系统文件"_s.arg(folder));
            return 1;
        }
        SettingsRecord settings = loadSettings(connSys);
        if (!db::CreateAdoLink(copy, connProj, platform) || !connProj.hasTable(u"data"_s)
            || !connProj.hasTable(u"ProjectInfo"_s) || !connProj.hasTable(u"PrintData"_s)) {
            say(u"%1 不是有效的工程文件"_s.arg(projectPath));
            return 1;
        }
        ProjectHeader header;
        QTimer timer;
        applyProjectSettings(settings, sheet, connProj, header, timer);
        loadSheetRows(sheet, connProj);
    } catch (const db::Error &e) {
        say(u"%1 不是有效的工程文件（%2）"_s.arg(projectPath, e.text()));
        return 1;
    }
    connProj.close();
    connSys.close();

    const bool xlsx = QFileInfo(outPath).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0;
    const xls::Workbook book = sheetexport::sheetWorkbook(
        model, defaultLook(model), sheetexport::Quantities::AsNumbers, sheet.decimals());
    QString error;
    if (!(xlsx ? xls::writeXlsx(book, outPath, &error) : xls::writeXls(book, outPath, &error))) {
        say(error);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString folder;
    if (args.size() >= 2 && args[0] == u"--program-folder"_s) {
        folder = args[1];
        args = args.mid(2);
    }
    if (args.size() != 2)
        return usage();
    return run(args[0], args[1], programFolderFor(folder));
}
