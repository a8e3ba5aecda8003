// bill [--codes LIST.csv] [--tie ITEMNAME=CODE12]... [--tsv] FILE.jsg [OUT.pdf|OUT.xlsx|OUT.xls]
//
// Computes a project's bill of quantities as the program's bill window does, without a window.
// --codes reads a code list (a workbook or CSV file with the header 编码, 名称, 单位 and optionally 章节)
// used instead of the system database's list; --tie ties an item name to a 12-digit code whose
// first 9 digits are in the list or in the project's own codes, for this run only. --tsv prints
// one line per item (code, name, unit, quantity as printed) and last "items N, rows R,
// unassigned U"; OUT receives the bill as PDF or workbook. The project file is never changed:
// the tool works on a copy. What the bill lists (unit mismatches, error rows) goes to standard
// error. Exit status 0 done, 1 for any error (each named on a line of standard error).
//
// The program folder (SysData.qvg, the workgroup file) is the tool's own folder when it holds
// SysData.qvg, else QV_STAGE_DIR, else the staged folder of the build.
#include "billbuilder.h"
#include "billreport.h"
#include "codelistfile.h"
#include "codelist.h"
#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "platform.h"
#include "programfolder.h"
#include "projectcommands.h"
#include "reportpainter.h"
#include "settingsstore.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "bill: %s\n", text.toUtf8().constData());
}

int fail(const QString &text)
{
    say(text);
    return 1;
}

int usage()
{
    std::fputs("usage: bill [--codes LIST.csv] [--tie ITEMNAME=CODE12]... [--tsv] FILE.jsg "
               "[OUT.pdf|OUT.xlsx|OUT.xls]\n", stderr);
    return 1;
}

struct Options
{
    QString codes;
    QList<std::pair<QString, QString>> ties;
    bool tsv = false;
    QString project;
    QString out;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    Options o;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--codes"_s && i + 1 < args.size()) {
            o.codes = args[++i];
        } else if (a == u"--tie"_s && i + 1 < args.size()) {
            const QString tie = args[++i];
            const qsizetype eq = tie.lastIndexOf(u'=');
            if (eq <= 0)
                return fail(u"绑定「%1」应写作 项目名称=12位编码"_s.arg(tie));
            o.ties.append({tie.left(eq), tie.mid(eq + 1).trimmed()});
        } else if (a == u"--tsv"_s) {
            o.tsv = true;
        } else if (a.startsWith(u"--"_s)) {
            return usage();
        } else {
            files << a;
        }
    }
    if (files.isEmpty() || files.size() > 2 || (files.size() == 1 && !o.tsv))
        return usage();
    o.project = files[0];
    if (files.size() == 2)
        o.out = files[1];
    const QString suffix = QFileInfo(o.out).suffix().toLower();
    if (!o.out.isEmpty() && suffix != u"pdf"_s && suffix != u"xlsx"_s && suffix != u"xls"_s)
        return fail(u"输出文件 %1 应为 .pdf、.xlsx 或 .xls"_s.arg(o.out));

    // The code list of the run.
    bill::CodeList codes;
    bool listGiven = false;
    if (!o.codes.isEmpty()) {
        QList<QStringList> rows;
        QString error;
        if (!bill::readCodeListFile(o.codes, &rows, &error))
            return fail(error);
        const bill::CodeListReading reading = bill::readCodeRows(rows);
        if (!reading.problems.isEmpty()) {
            for (const QString &p : reading.problems)
                say(u"%1 %2"_s.arg(o.codes, p));
            return 1;
        }
        codes = reading.list;
        listGiven = true;
    }

    if (!QFileInfo(o.project).isFile())
        return fail(u"找不到工程文件 %1"_s.arg(o.project));
    const QString folder = programFolderFor();
    QtPlatform platform(folder);
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(u"project.jsg"_s);
    if (!scratch.isValid() || !QFile::copy(o.project, copy))
        return fail(u"无法读取工程文件 %1"_s.arg(o.project));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    db::Connection connSys;
    db::Connection connProj;
    SheetModel model;
    Sheet sheet(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    sheet.setEvaluator(&eval);
    sheet.setChangeSuppressed(true);
    bill::Project project;
    bill::UnitRules rules = bill::UnitRules::defaults();
    ProjectHeader header;
    try {
        QString systemDatabase = platform.dataFolder() + QString::fromUtf16(db::SystemDatabaseName);
        if (!QFileInfo::exists(systemDatabase))
            systemDatabase = platform.installedDataFolder() + QString::fromUtf16(db::SystemDatabaseName);
        if (!db::CreateAdoLink(systemDatabase, connSys, platform))
            return fail(u"程序文件夹 %1 中没有系统文件"_s.arg(folder));
        SettingsRecord settings = loadSettings(connSys);
        rules = bill::UnitRules::load(connSys);
        if (!listGiven)
            codes = bill::loadCodeList(connSys);
        if (!db::CreateAdoLink(copy, connProj, platform) || !connProj.hasTable(u"data"_s)
            || !connProj.hasTable(u"ProjectInfo"_s) || !connProj.hasTable(u"PrintData"_s))
            return fail(u"%1 不是有效的工程文件"_s.arg(o.project));
        QTimer timer;
        applyProjectSettings(settings, sheet, connProj, header, timer);
        timer.stop();
        loadSheetRows(sheet, connProj);
        project = bill::loadProject(connProj);
    } catch (const db::Error &e) {
        return fail(u"%1 不是有效的工程文件（%2）"_s.arg(o.project, e.text()));
    }
    connProj.close();
    connSys.close();

    // The run's ties: each names a code of the list; its item is the project's, or a new one
    // with the list's name and unit.
    QSet<QString> tiedNames;
    for (const auto &[name, code] : o.ties) {
        const QString tie = name + u'=' + code;
        if (name.trimmed().isEmpty())
            return fail(u"绑定「%1」没有项目名称"_s.arg(tie));
        if (!bill::isCode12(code))
            return fail(u"绑定「%1」：编码「%2」不是12位数字"_s.arg(tie, code));
        const bill::Code *entry = bill::lookUp(project, codes, code);
        if (!entry)
            return fail(u"绑定「%1」：编码 %2 的前9位不在编码表中"_s.arg(tie, code.left(9)));
        if (tiedNames.contains(name))
            return fail(u"绑定「%1」：项目名称「%2」已绑定过一次"_s.arg(tie, name));
        tiedNames.insert(name);
        if (!project.item(code))
            project.putItem({code, entry->name, QString(), entry->unit, std::nullopt});
        project.tie(name, code);
    }
    if (project.edition.isEmpty())
        project.edition = codes.edition;

    const bill::Bill result = bill::buildBill(model, project, codes, rules, bill::plainRowValues(sheet));
    for (const bill::Problem &p : result.problems)
        say(p.text);
    if (o.tsv) {
        QByteArray text;
        for (const bill::Line *l : result.lines()) {
            text += (l->item.code + u'\t' + l->item.name + u'\t' + l->item.unit + u'\t'
                     + l->quantityText + u'\n').toUtf8();
        }
        text += QByteArray("items ") + QByteArray::number(result.itemCount) + ", rows "
                + QByteArray::number(result.rowsCounted) + ", unassigned "
                + QByteArray::number(result.unassigned) + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    }
    if (!o.out.isEmpty()) {
        bill::BillHeading heading;
        heading.projectName = header.Name.trimmed().isEmpty()
                                  ? QFileInfo(o.project).completeBaseName()
                                  : header.Name.trimmed();
        heading.date = QDate::currentDate();
        QString error;
        bool written = false;
        if (suffix == u"pdf"_s) {
            written = report::writePdf(bill::billReport(result, heading), o.out, &error,
                                       heading.projectName);
        } else {
            const xls::Workbook book = bill::billWorkbook(result, heading);
            written = suffix == u"xlsx"_s ? xls::writeXlsx(book, o.out, &error)
                                          : xls::writeXls(book, o.out, &error);
        }
        if (!written)
            return fail(u"%1: %2"_s.arg(o.out, error));
    }
    return 0;
}
