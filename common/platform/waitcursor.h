#pragma once

#include <QApplication>

namespace qv {

// The busy cursor for a piece of work on the user-interface thread, restored however the work
// ends (an exception included).
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace qv
