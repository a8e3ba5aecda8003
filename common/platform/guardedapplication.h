#pragma once

#include "platform.h"

#include <QApplication>

namespace qv {

// The programs' general error report: an error that no handler caught (a database error of a
// kind no command expects, for instance) is shown in a box captioned "错误" and the program
// returns to its message loop instead of ending.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);

    // The platform that shows the report; without one the error is written to stderr.
    void setPlatform(Platform *platform) { m_platform = platform; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows one error through the platform (used by notify and by code that catches itself).
    static void reportError(Platform *platform, const QString &text);

private:
    Platform *m_platform = nullptr;
};

} // namespace qv
