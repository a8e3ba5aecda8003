// comparejsg OLD.jsg NEW.jsg: compares two versions of a project as the window 「工程比较」
// does and prints, tab-separated, one line per changed row
//   added|removed|changed  old_row  new_row  item  old_quantity  new_quantity
// (an empty field where a side has none; "error" for a quantity whose row failed), then one
// line per item whose total differs
//   total  item  unit  old  new  difference
// and last "changes N, items M". Both files are only read (each through a copy).
//
// The program folder (SysData.qvg with the settings, the workgroup files) is found as
// sheetexport finds it; --program-folder DIR names another. Exit status: 0 both files were
// read, 1 a file could not be read, 2 usage.
#include "comparedlines.h"
#include "connection.h"
#include "createadolink.h"
#include "dberror.h"
#include "numberformat.h"
#include "platform.h"
#include "programfolder.h"
#include "settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "comparejsg: %s\n", text.toLocal8Bit().constData());
}

int usage()
{
    std::fputs("usage: comparejsg [--program-folder DIR] OLD.jsg NEW.jsg\n", stderr);
    return 2;
}

QString quantityOf(const ComparedProject &side, int line)
{
    if (line < 0)
        return QString();
    const ComparedLine &l = side.lines[size_t(line)];
    return l.error ? u"error"_s : l.quantity;
}

void print(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

int run(const QString &oldPath, const QString &newPath, const QString &folder)
{
    QtPlatform platform(folder);
    SettingsRecord settings;
    try {
        db::Connection connSys;
        if (!db::CreateAdoLink(folder + QString::fromUtf16(db::SystemDatabaseName), connSys, platform)) {
            say(u"程序文件夹 %1 中没有系统文件"_s.arg(folder));
            return 1;
        }
        settings = loadSettings(connSys);
        connSys.close();
    } catch (const db::Error &e) {
        say(u"无法读取系统文件（%1）"_s.arg(e.text()));
        return 1;
    }
    if (QFileInfo(oldPath).canonicalFilePath() == QFileInfo(newPath).canonicalFilePath()
        && QFileInfo::exists(oldPath))
        say(QString::fromUtf16(MsgSameFile));

    ProjectReading oldSide = readProjectForComparison(oldPath, settings, platform);
    if (!oldSide.ok()) {
        say(oldSide.error.replace(u'\n', u' '));
        return 1;
    }
    ProjectReading newSide = readProjectForComparison(newPath, settings, platform);
    if (!newSide.ok()) {
        say(newSide.error.replace(u'\n', u' '));
        return 1;
    }
    const ComparedProject &a = oldSide.project;
    const ComparedProject &b = newSide.project;
    const Comparison comparison = compareProjects(a.lines, b.lines, settings.XSW);

    for (const LineChange &change : comparison.changes) {
        const ComparedLine &any = change.newLine >= 0 ? b.lines[size_t(change.newLine)]
                                                      : a.lines[size_t(change.oldLine)];
        print(QString::fromLatin1(changeKindKeyword(change.kind)) + u'\t'
              + (change.oldLine >= 0 ? QString::number(a.lines[size_t(change.oldLine)].row) : QString())
              + u'\t'
              + (change.newLine >= 0 ? QString::number(b.lines[size_t(change.newLine)].row) : QString())
              + u'\t' + any.item + u'\t' + quantityOf(a, change.oldLine) + u'\t'
              + quantityOf(b, change.newLine));
    }
    int items = 0;
    for (const ItemTotal &item : comparison.items) {
        if (item.onOld == item.onNew && isZeroDifference(item.difference(), comparison.decimals))
            continue;
        ++items;
        print(u"total\t"_s + item.item + u'\t' + item.unit + u'\t'
              + (item.onOld ? formatQuantity(item.oldTotal, comparison.decimals) : QString()) + u'\t'
              + (item.onNew ? formatQuantity(item.newTotal, comparison.decimals) : QString()) + u'\t'
              + formatQuantity(item.difference(), comparison.decimals));
    }
    print(u"changes %1, items %2"_s.arg(comparison.changes.size()).arg(items));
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
