#include "displayformat.h"

#include "platform.h"
#include "settingsrecord.h"
#include "settingsstore.h"
#include "sheet.h"

using namespace Qt::StringLiterals;

namespace qv::displayformat {

namespace {
constexpr int MaxDecimals = 7;

void applyDecimals(Sheet &sheet, SettingsRecord &settings, int decimals)
{
    settings.XSW = decimals;
    settings.numberFormat = quantityFormatPattern(decimals);
    sheet.setDecimals(decimals);
}

void changeDecimals(Sheet &sheet, SettingsRecord &settings, int decimals)
{
    // Every quantity is rewritten; one undo step, so that undoing older edits afterwards
    // never brings back texts of the other format beside these. The setting goes back and
    // forth with the texts, or later edits would be formatted with the other one.
    ChangeScope step(sheet.model(), u"小数位"_s);
    const int old = settings.XSW;
    sheet.model().recordAction([&sheet, &settings, old] { applyDecimals(sheet, settings, old); },
                               [&sheet, &settings, decimals] {
                                   applyDecimals(sheet, settings, decimals);
                               });
    applyDecimals(sheet, settings, decimals);
    sheet.recalcAll();
}
} // namespace

int *alignmentSetting(SettingsRecord &settings, int col)
{
    switch (col) {
    case SheetCol::Position:
        return &settings.JSBWType;
    case SheetCol::XMMC:
        return &settings.XMMCType;
    case SheetCol::JSBDS:
        return &settings.BDSType;
    case SheetCol::dw:
        return &settings.DWType;
    case SheetCol::YinYong:
        return &settings.YYType;
    default:
        return nullptr;
    }
}

bool alignColumn(SheetModel &model, SettingsRecord &settings, int col, int type)
{
    int *setting = alignmentSetting(settings, col);
    const auto alignment = alignmentFromType(type);
    if (!setting || !alignment)
        return false;
    model.setColumnAlignment(col, *alignment);
    *setting = type;
    return true;
}

bool addPoint(Sheet &sheet, SettingsRecord &settings, Platform &platform, QWidget *parent)
{
    if (settings.XSW >= MaxDecimals) {
        platform.messageBox(parent, u"小数位最多可以保留7位！"_s, u"提示"_s,
                            Platform::Icon::Question, Platform::Buttons::Ok);
        return false;
    }
    changeDecimals(sheet, settings, std::max(settings.XSW, -1) + 1);
    return true;
}

bool decPoint(Sheet &sheet, SettingsRecord &settings, Platform &platform, QWidget *parent)
{
    if (settings.XSW <= 0) {
        platform.messageBox(parent, u"小数位已经为0！"_s, u"提示"_s, Platform::Icon::Question,
                            Platform::Buttons::Ok);
        return false;
    }
    changeDecimals(sheet, settings, std::min(settings.XSW, MaxDecimals + 1) - 1);
    return true;
}

Cell cellAfterEnter(int col, int row)
{
    if (col < SheetCol::dw)
        return {std::max(col, 0) + 1, row};
    return {SheetCol::Position, row + 1};
}

} // namespace qv::displayformat
