#include "programfolder.h"

#include "createadolink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv {

QString programFolderFor(const QString &given)
{
    QString dir = given;
    if (dir.isEmpty()) {
        dir = QCoreApplication::applicationDirPath();
        if (!QFileInfo::exists(dir + u'/' + QString::fromUtf16(db::SystemDatabaseName))) {
            dir = qEnvironmentVariable("QV_STAGE_DIR");
            if (dir.isEmpty())
                dir = QStringLiteral(QV_STAGE_DIR);
        }
    }
    dir = QDir(dir).absolutePath();
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace qv
