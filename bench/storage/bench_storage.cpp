// Saving and opening a 100,000-row project end to end, through the project commands (rows
// written, stamped, compacted, copied out; file copied in, rows loaded into the sheet and the
// sheet recomputed), against the bare C API inserting and selecting the same rows.
// Prints the median of several runs of each and the ratios.

#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "platform.h"
#include "projectcommands.h"
#include "rowstore.h"
#include "settingsstore.h"
#include "sheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 7;

// Answers every box with its default and every dialog with a fixed file.
class SilentPlatform : public QtPlatform
{
public:
    SilentPlatform(const QString &folder, const QString &system, QString saveAs)
        : QtPlatform(folder, system), m_saveAs(std::move(saveAs))
    {
    }
    Answer messageBox(QWidget *, const QString &, const QString &, Icon, Buttons b) override
    {
        return b == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return m_saveAs;
    }

private:
    QString m_saveAs;
};

struct RowText
{
    QString position, item, expression, quantity, unit, name;
};

RowText rowText(int i)
{
    const int storey = i / 1000 + 1;
    return {u"%1层 %2轴"_s.arg(storey).arg(i % 40 + 1), u"砖墙%1"_s.arg(i % 50),
            u"(3.6+0.24*2)*4.5【外墙】=18.36"_s, u"18.36"_s, u"m3"_s,
            i % 1000 == 0 ? u"Q%1"_s.arg(i / 1000) : QString()};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            copyTree(info.filePath(), to + u'/' + info.fileName());
        else if (!info.isExecutable())
            QFile::copy(info.filePath(), to + u'/' + info.fileName());
    }
}

// The bare C API: the rows of the sheet inserted into `data` in one transaction.
void bareInsert(const QString &file, const std::vector<RowText> &rows)
{
    sqlite3 *h = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &h);
    sqlite3_exec(h, "BEGIN; DELETE FROM data;", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO data (Position, XMMC, JSBDS, dw, YinYong, gcl, type, IsError) "
                       "VALUES (?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    for (const RowText &r : rows) {
        const QString *texts[] = {&r.position, &r.item, &r.expression, &r.unit, &r.name};
        for (int k = 0; k < 5; ++k)
            sqlite3_bind_text16(st, k + 1, texts[k]->utf16(), int(texts[k]->size() * 2),
                                SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 6, r.quantity.toDouble());
        sqlite3_bind_int(st, 7, 0);
        sqlite3_bind_int(st, 8, 0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// The bare C API: every record of `data` selected into texts.
qsizetype bareSelect(const QString &file)
{
    sqlite3 *h = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &h);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT * FROM data", -1, &st, nullptr);
    std::vector<std::array<QString, 8>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::array<QString, 8> row;
        for (int k = 0; k < 8; ++k) {
            const void *t = sqlite3_column_text16(st, k);
            row[size_t(k)] = QString::fromUtf16(static_cast<const char16_t *>(t),
                                                sqlite3_column_bytes16(st, k) / 2);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return qsizetype(rows.size());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString stage = qEnvironmentVariable("QV_STAGE_DIR", QStringLiteral(QV_STAGE_DIR));
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    copyTree(stage, dir.path());
    QDir().mkpath(folder + u"我的文件"_s);
    const QString file = folder + u"我的文件/大工程.jsg"_s;

    SilentPlatform platform(folder, folder + u"system"_s, file);
    SheetModel model;
    Sheet sheet(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    sheet.setEvaluator(&eval);
    db::Connection connSys, connProj;
    if (!db::CreateAdoLink(folder + u"SysData.qvg"_s, connSys, platform)) {
        std::fprintf(stderr, "no staged SysData.qvg in %s\n", qPrintable(stage));
        return 1;
    }
    SettingsRecord settings = loadSettings(connSys);
    settings.IsAutoSave = false;
    ProjectHeader header;
    ProjectCommands commands(
        ProjectEnvironment{platform, sheet, connSys, connProj, settings, header, nullptr});
    commands.startUp();

    // A project of 100,000 rows: New, fill, first save.
    commands.newProject();
    model.setSheetRowCount(Rows + 1);
    std::vector<RowText> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back(rowText(i));
    for (int i = 0; i < Rows; ++i) {
        const RowText &r = rows[size_t(i)];
        model.setCell(SheetCol::Position, i + 1, r.position);
        model.setCell(SheetCol::XMMC, i + 1, r.item);
        model.setCell(SheetCol::JSBDS, i + 1, r.expression);
        model.setCell(SheetCol::gcl, i + 1, r.quantity);
        model.setCell(SheetCol::dw, i + 1, r.unit);
        model.setCell(SheetCol::YinYong, i + 1, r.name);
        model.setCell(SheetCol::IsError, i + 1, u"0"_s);
    }
    writeSheetRows(model, connProj, nullptr);
    if (!commands.firstSave()) {
        std::fprintf(stderr, "first save failed\n");
        return 1;
    }

    std::vector<double> save, open, insert, select, writeRows, compactCopy;
    for (int run = 0; run < Runs; ++run) {
        save.push_back(timeMs([&] {
            writeRows.push_back(timeMs([&] { writeSheetRows(model, connProj, nullptr); }));
            compactCopy.push_back(timeMs([&] { commands.writeBack(); }));
        }));
        open.push_back(timeMs([&] { commands.openRecent(file); }));
        if (model.sheetRowCount() != Rows + 31 || commands.currentProject() != file) {
            std::fprintf(stderr, "open failed\n");
            return 1;
        }
    }
    const QString bare = folder + u"bare.jsg"_s;
    QFile::copy(file, bare);
    qsizetype selected = 0;
    for (int run = 0; run < Runs; ++run) {
        insert.push_back(timeMs([&] { bareInsert(bare, rows); }));
        select.push_back(timeMs([&] { selected = bareSelect(bare); }));
    }
    if (selected != Rows) {
        std::fprintf(stderr, "bare select read %lld rows\n", qlonglong(selected));
        return 1;
    }
    commands.releaseWorkingCopy();

    const double s = median(save), o = median(open), i = median(insert), q = median(select);
    std::printf("%d rows, median of %d runs\n", Rows, Runs);
    std::printf("save end to end      %8.1f ms  (rows %.1f ms, stamp+compact+copy %.1f ms)\n", s,
                median(writeRows), median(compactCopy));
    std::printf("bare C-API insert    %8.1f ms  ratio %.2f\n", i, s / i);
    std::printf("open end to end      %8.1f ms\n", o);
    std::printf("bare C-API select    %8.1f ms  ratio %.2f\n", q, o / q);
    return 0;
}
