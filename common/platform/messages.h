#pragma once

// The two message-box helpers ShowInfo and AskConfirm, on the platform layer.

#include "platform.h"

class QWidget;

namespace qv {

// A message box with the caption "提示" and the information icon; buttons OK, or OK and
// Cancel when `withcancel` is true. Returns the button pressed.
Platform::Answer ShowInfo(Platform &platform, QWidget *parent, const QString &text,
                          bool withcancel = false);

// A message box with the caption "确认" and the question icon; buttons Yes and No, or Yes,
// No and Cancel when `withcancel` is true. Returns the button pressed. Every caller in the
// system asks without Cancel and acts only on Yes.
Platform::Answer AskConfirm(Platform &platform, QWidget *parent, const QString &text,
                            bool withcancel = false);

} // namespace qv
