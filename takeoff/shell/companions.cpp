#include "companions.h"

#include "messages.h"
#include "platform.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qv {

Companion Companion::metalbook()
{
    return {u"metalbook"_s, u"没有找到五金手册工具!"_s};
}

Companion Companion::anchorlen()
{
    return {u"anchorlen"_s, u"没有找到锚固长度计算工具!"_s};
}

Companion Companion::soilconv()
{
    return {u"soilconv"_s, u"没有找到soilconv工具!"_s};
}

QString companionPath(const QString &programFolder, const Companion &companion)
{
    return programFolder + companion.baseName + Platform::executableSuffix();
}

bool startCompanion(Platform &platform, QWidget *parent, const Companion &companion)
{
    const QString path = companionPath(platform.programFolder(), companion);
    if (!QFileInfo(path).isFile()) {
        ShowInfo(platform, parent, companion.missingMessage);
        return false;
    }
    // The path is the program itself, never a command line: a space in it splits nothing.
    platform.startProgram(path);
    return true;
}

} // namespace qv
