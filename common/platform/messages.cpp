#include "messages.h"

namespace qv {

Platform::Answer ShowInfo(Platform &platform, QWidget *parent, const QString &text,
                          bool withcancel)
{
    return platform.messageBox(parent, text, QStringLiteral("提示"), Platform::Icon::Information,
                               withcancel ? Platform::Buttons::OkCancel : Platform::Buttons::Ok);
}

Platform::Answer AskConfirm(Platform &platform, QWidget *parent, const QString &text,
                            bool withcancel)
{
    return platform.messageBox(parent, text, QStringLiteral("确认"), Platform::Icon::Question,
                               withcancel ? Platform::Buttons::YesNoCancel
                                          : Platform::Buttons::YesNo);
}

} // namespace qv
