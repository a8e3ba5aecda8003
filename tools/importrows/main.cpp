// importrows [--sheet N] [--header-row N] [--map 部位=A,名称=B,表达式=C,工程量=D,单位=E,引用=F]
//            [--summaries] IN.(xlsx|xls|csv|txt) OUT.jsg
//
// Reads a workbook or text file as the import window does (the header row and the mapping
// guessed unless given; --header-row 0: no header row; --summaries: a summary row above the
// rows of each subtotal of the workbook), makes a new project from the
// program's template holding the imported rows, and prints one line per row that came in as
// an error row or differs from the workbook (sheet row, tab, reason), then
// "imported N rows, E error rows, D differ, S subtotal rows skipped".
//
// The program folder is the tool's own folder when SysData.qvg is there, else the staged
// folder of the build; --program-folder DIR names another. Exit status: 0 the file was read
// (also when rows are marked), 1 wrong arguments or no project written, 2 a file that cannot
// be read.
#include "connection.h"
#include "createadolink.h"
#include "dberror.h"
#include "evaluator.h"
#include "platform.h"
#include "programfolder.h"
#include "projectcommands.h"
#include "rowstore.h"
#include "settingsstore.h"
#include "sheet.h"
#include "sheetinsert.h"
#include "table.h"
#include "tablerows.h"
#include "workingcopy.h"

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
    std::fprintf(stderr, "importrows: %s\n", text.toLocal8Bit().constData());
}

void print(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}

int usage()
{
    std::fputs("usage: importrows [--program-folder DIR] [--sheet N] [--header-row N]\n"
               "                  [--map 部位=A,名称=B,表达式=C,工程量=D,单位=E,引用=F] [--summaries]\n"
               "                  IN.(xlsx|xls|csv|txt) OUT.jsg\n",
               stderr);
    return 1;
}

struct Arguments
{
    QString folder;
    int sheet = 1;
    std::optional<int> headerRow;
    std::optional<tableimport::ColumnMap> map;
    bool summaries = false;
    QString in, out;
};

std::optional<Arguments> parse(QStringList args)
{
    Arguments a;
    while (args.size() > 2) {
        if (args.first() == u"--summaries"_s) {
            args.removeFirst();
            a.summaries = true;
            continue;
        }
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        bool ok = true;
        if (option == u"--program-folder"_s) {
            a.folder = value;
        } else if (option == u"--sheet"_s) {
            a.sheet = value.toInt(&ok);
            ok = ok && a.sheet >= 1;
        } else if (option == u"--header-row"_s) {
            a.headerRow = value.toInt(&ok);
            ok = ok && *a.headerRow >= 0;
        } else if (option == u"--map"_s) {
            a.map = tableimport::ColumnMap::fromText(value);
            ok = a.map.has_value();
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    if (args.size() != 2)
        return std::nullopt;
    a.in = args[0];
    a.out = args[1];
    return a;
}

int run(const Arguments &a)
{
    table::Table book;
    try {
        book = table::readFile(a.in);
    } catch (const table::ReadError &e) {
        say(u"无法导入 %1：%2"_s.arg(QFileInfo(a.in).fileName(), e.reason()));
        return 2;
    }
    if (size_t(a.sheet) > book.sheets.size()) {
        say(u"%1 只有%2个工作表"_s.arg(QFileInfo(a.in).fileName()).arg(book.sheets.size()));
        return 1;
    }
    const table::Sheet &sheet = book.sheets[size_t(a.sheet - 1)];
    tableimport::BuildOptions options;
    options.subtotalSummaries = a.summaries;
    options.headerIndex = tableimport::guessHeaderRow(sheet);
    if (a.headerRow) {
        options.headerIndex = -1;
        for (size_t i = 0; i < sheet.rows.size() && *a.headerRow > 0; ++i) {
            if (sheet.rows[i].number == *a.headerRow)
                options.headerIndex = int(i);
        }
    }
    options.map = a.map ? *a.map
        : tableimport::isOwnExport(sheet) ? tableimport::ownExportMapping()
                                          : tableimport::guessMapping(sheet, options.headerIndex);
    const tableimport::BuiltRows built = tableimport::buildRows(sheet, options);

    const QString folder = programFolderFor(a.folder);
    QtPlatform platform(folder);
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(u"project.jsg"_s);
    if (!scratch.isValid() || !QFile::copy(folder + QString::fromUtf16(TemplateName), copy)) {
        say(u"程序文件夹 %1 中没有工程模板"_s.arg(folder));
        return 1;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    db::Connection connSys;
    db::Connection connProj;
    SheetModel model;
    Sheet target(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    target.setEvaluator(&eval);
    tableimport::ImportOutcome outcome;
    try {
        if (!db::CreateAdoLink(folder + QString::fromUtf16(db::SystemDatabaseName), connSys, platform)) {
            say(u"程序文件夹 %1 中没有系统文件"_s.arg(folder));
            return 1;
        }
        SettingsRecord settings = loadSettings(connSys);
        if (!db::CreateAdoLink(copy, connProj, platform)) {
            say(u"无法建立新工程"_s);
            return 1;
        }
        ProjectHeader header;
        QTimer timer;
        applyProjectSettings(settings, target, connProj, header, timer);
        outcome = tableimport::insertRows(target, built.rows, 0);
        writeSheetRows(model, connProj, nullptr);
    } catch (const db::Error &e) {
        say(u"无法写入新工程：%1"_s.arg(e.text()));
        return 1;
    }
    connProj.close();
    connSys.close();
    if (!replaceFileSafely(copy, a.out)) {
        say(u"无法写入 %1"_s.arg(a.out));
        return 1;
    }
    for (const tableimport::MarkedRow &m : outcome.marked)
        print(u"%1\t%2"_s.arg(m.row).arg(m.reason));
    print(tableimport::summaryLine(outcome, int(built.subtotals.size())));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto args = parse(app.arguments().mid(1));
    if (!args)
        return usage();
    return run(*args);
}
