// The help window: 帮助主题 and F1 (handleKeyPress passes F1 to helpAction).
#include "helpwindow.h"
#include "mainwindow.h"
#include "platform.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace qv {

void MainWindow::createHelpCommands()
{
    connect(helpAction, &QAction::triggered, this, [this] {
        HelpWindow::showFor(this, m_platform,
                            m_platform.installedDataFolder() + u"help.chm"_s);
    });
}

} // namespace qv
