#include "settingsrecord.h"

#include <QColor>
#include <limits>

using namespace Qt::StringLiterals;

namespace qv {

void SettingsRecord::restoreDefaultCaptions()
{
    btGCXMMC = u"工程名称"_s;
    btJSDWMC = u"建设单位名称"_s;
    btHDR = u"核对人"_s;
    btJSR = u"计算人"_s;
    btJSBW = u"计算部位"_s;
    btXMMC = u"项目名称"_s;
    btJSBDS = u"计算表达式"_s;
    btDW = u"单位"_s;
    btYY = u"引用"_s;
    btJSG = u"工  程  量  计  算  稿"_s;
}

qint64 autoSaveIntervalMs(qint64 minutes)
{
    if (minutes <= 0)
        return 0;
    // A timer takes an int of milliseconds; larger counts mean "practically never".
    const qint64 limit = std::numeric_limits<int>::max();
    return minutes > limit / 60000 ? limit : minutes * 60000;
}

QString printSelectionFromStored(const QString &stored)
{
    if (stored == u"1")
        return u"##"_s;
    if (stored == u"0")
        return u"$$"_s;
    return stored;
}

QString printSelectionToStored(const QString &selection)
{
    if (selection == u"##")
        return u"1"_s;
    if (selection == u"$$")
        return u"0"_s;
    return selection;
}

QString quantityFormatPattern(int decimals)
{
    return u"0."_s + QString(qMax(decimals, 0), u'#');
}

int decimalsOfPattern(const QString &pattern)
{
    return int(pattern.count(u'#'));
}

QColor colourFromStored(quint32 value)
{
    if (value & 0x80000000u) {
        // Desktop defaults of the system colours, by their index.
        static const QRgb system[] = {
            qRgb(200, 200, 200), qRgb(0, 0, 0),       qRgb(153, 180, 209), qRgb(191, 205, 219),
            qRgb(240, 240, 240), qRgb(255, 255, 255), qRgb(100, 100, 100), qRgb(0, 0, 0),
            qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(180, 180, 180), qRgb(244, 247, 252),
            qRgb(171, 171, 171), qRgb(51, 153, 255),  qRgb(255, 255, 255), qRgb(240, 240, 240),
            qRgb(160, 160, 160), qRgb(109, 109, 109), qRgb(0, 0, 0),       qRgb(67, 78, 84),
            qRgb(255, 255, 255), qRgb(105, 105, 105), qRgb(227, 227, 227), qRgb(0, 0, 0),
            qRgb(255, 255, 225), qRgb(0, 0, 0),       qRgb(0, 102, 204),   qRgb(185, 209, 234),
            qRgb(215, 228, 242), qRgb(51, 153, 255),  qRgb(240, 240, 240)};
        const quint32 index = value & 0xFFu;
        return index < std::size(system) ? QColor(system[index]) : QColor(Qt::white);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 colourToStored(const QColor &colour)
{
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

} // namespace qv
