#include "sheetexportcommand.h"

#include "exportlocation.h"
#include "platform.h"
#include "progress.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace qv::sheetexport {

namespace {

const QString Caption = u"导出为Excel"_s;

bool isXlsx(const QString &path)
{
    return QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0;
}

// Asks before an existing file is replaced; true when the file may be written.
bool mayReplace(const ExportEnvironment &env, const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return env.platform.messageBox(env.window,
                                   u"%1 已存在。\n要替换它吗？"_s.arg(QDir::toNativeSeparators(path)),
                                   Caption, Platform::Icon::Warning, Platform::Buttons::YesNo)
           == Platform::Answer::Yes;
}

QString withSuffix(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + u'.' + suffix);
}

} // namespace

QString exportSheet(const ExportEnvironment &env, const SheetModel &model, const SheetLook &look,
                    int decimals)
{
    const QString xlsFilter = QString::fromUtf16(XlsFilter);
    const QString xlsxFilter = QString::fromUtf16(XlsxFilter);
    QString filter = xlsFilter;
    QString path;
    for (;;) {
        path = env.platform.saveFileNameOfType(
            env.window, Caption,
            xls::proposedExportPath(env.projectPath, env.projectFolder,
                                    filter == xlsxFilter ? u"xlsx"_s : u"xls"_s),
            xlsFilter + u";;"_s + xlsxFilter, &filter);
        if (path.isEmpty())
            return {};
        // The dialog's default extension, by the chosen file type.
        if (QFileInfo(path).suffix().isEmpty())
            path += filter == xlsxFilter ? u".xlsx"_s : u".xls"_s;
        if (mayReplace(env, path))
            break;
    }

    bool xlsx = isXlsx(path);
    const int rows = writtenRowCount(model);
    if (!xlsx && rows + HeaderRows > 65536) {
        const QString text =
            u"Excel 97-2003 工作簿（*.xls）最多只能容纳 65,536 行，这份计算稿有 %1 行。\n"
            u"是否改为导出为 Excel 工作簿（*.xlsx）？"_s.arg(QLocale(QLocale::Chinese, QLocale::China).toString(rows));
        if (env.platform.messageBox(env.window, text, u"提示"_s, Platform::Icon::Question,
                                    Platform::Buttons::YesNo)
            != Platform::Answer::Yes)
            return {};
        path = withSuffix(path, u"xlsx"_s);
        if (!mayReplace(env, path))
            return {};
        xlsx = true;
    }

    QString error;
    bool ok;
    {
        ProgressGuard guard(env.progress, u"正在导出Excel文件..."_s);
        Progress *progress = env.progress;
        const xls::ProgressFn report = [progress](int percent) {
            if (progress)
                progress->setProgress(percent);
        };
        const xls::Workbook book = sheetWorkbook(model, look, Quantities::AsNumbers, decimals);
        ok = xlsx ? xls::writeXlsx(book, path, &error, report)
                  : xls::writeXls(book, path, &error, report);
    }
    if (!ok) {
        env.platform.messageBox(env.window, error, u"错误"_s, Platform::Icon::Error,
                                Platform::Buttons::Ok);
        return {};
    }
    xls::rememberExportFolder(path);
    return path;
}

} // namespace qv::sheetexport
