#include "reportvariables.h"

#include "reportengine.h"
#include "settingsrecord.h"


using namespace Qt::StringLiterals;

namespace qv::report {

namespace {

QString shortDate(const QDateTime &dt)
{
    return dt.isValid() ? ReportEngine::dateText(dt.date()) : QString();
}

} // namespace

QHash<QString, QVariant> reportVariables(const SettingsRecord &s, const ProjectHeader &h,
                                         const QDate &today)
{
    QHash<QString, QVariant> v;
    v.insert(u"sgdw"_s, s.BZDW);
    v.insert(u"btjsg"_s, s.btJSG);
    v.insert(u"jsdw"_s, s.btJSDWMC + u": "_s + h.JSDW);
    v.insert(u"xmmc"_s, s.btGCXMMC + u": "_s + h.Name);
    v.insert(u"jshdr"_s, s.btJSR + u": "_s + s.JSR + u"    "_s + s.btHDR + u": "_s + s.HDR);
    v.insert(u"netaddr"_s, s.IsPrintNA ? s.NetAdr : QString());
    switch (s.PrintDate) {
    case 1:
        v.insert(u"tmpDate"_s, today);
        break;
    case 2:
        v.insert(u"tmpDate"_s, shortDate(h.CreateDate));
        break;
    case 3:
        v.insert(u"tmpDate"_s, shortDate(h.ModifyDate));
        break;
    default:
        break;
    }
    v.insert(u"JSBWShowType"_s, s.JSBWType);
    v.insert(u"XMMCShowType"_s, s.XMMCType);
    v.insert(u"BDSShowType"_s, s.BDSType);
    v.insert(u"DWShowType"_s, s.DWType);
    v.insert(u"YYShowType"_s, s.YYType);
    return v;
}

} // namespace qv::report
