#include "exportlocation.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qv::xls {

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString proposedExportPath(const QString &projectPath, const QString &fallbackFolder,
                           const QString &suffix)
{
    const QFileInfo project(projectPath);
    QString folder = lastFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = project.isAbsolute() && project.absoluteDir().exists()
                     ? project.absolutePath()
                     : fallbackFolder;
    QString name = project.completeBaseName();
    if (name.isEmpty())
        name = u"工程量计算稿"_s;
    return QDir(folder).filePath(name + u'.' + suffix);
}

void rememberExportFolder(const QString &writtenFile)
{
    lastFolder() = QFileInfo(writtenFile).absolutePath();
}

QString exportedMessage(const QString &writtenFile)
{
    return u"已导出到 %1"_s.arg(QDir::toNativeSeparators(QFileInfo(writtenFile).absoluteFilePath()));
}

} // namespace qv::xls
