// The help window: 帮助主题 and F1 (FormKeyDown passes F1 to actHelp).
#include "helpwindow.h"
#include "mainunit.h"
#include "platform.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace qv {

void TFCMainForm::createHelpCommands()
{
    connect(actHelp, &QAction::triggered, this, [this] {
        HelpWindow::showFor(this, m_platform,
                            m_platform.installedDataFolder() + u"help.chm"_s);
    });
}

} // namespace qv
