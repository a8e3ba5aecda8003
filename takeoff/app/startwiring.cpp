// The start page: shown in the sheet's place while no project is open.
#include "mainwindow.h"

#include "platform.h"
#include "projectcommands.h"
#include "sheetview.h"
#include "startpage.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace qv {

QString MainWindow::sampleProjectPath() const
{
    return m_platform.installedDataFolder() + u"sample.jsg"_s;
}

void MainWindow::createStartPage()
{
    openSampleAction = new QAction(u"打开示例工程"_s, this);
    openSampleAction->setObjectName(u"actOpenSample"_s);
    openSampleAction->setIcon(newProjectAction->icon());
    openSampleAction->setStatusTip(u"打开随程序提供的示例工程（作为未保存的新工程）"_s);
    connect(openSampleAction, &QAction::triggered, this,
            [this] { m_project->openAsNewProject(sampleProjectPath()); });

    startPage->addCommand(u"新建工程"_s, newProjectAction);
    startPage->addCommand(u"打开工程…"_s, openProjectAction);
    startPage->addCommand(u"打开示例工程"_s, openSampleAction);
    // The imports offered before a project is open; each starts a new project first.
    startPage->setImports({action(u"actImportIfc"_s), importTableAction});
    connect(startPage, &StartPage::importRequested, this, [this](QAction *import) {
        if (!m_project->hasProject())
            m_project->newProject();
        if (m_project->hasProject())
            import->trigger();
    });
    connect(startPage, &StartPage::recentFileChosen, m_project.get(), &ProjectCommands::openRecent);
    connect(m_project.get(), &ProjectCommands::recentListChanged, startPage,
            &StartPage::setRecentFiles);
    const RecentList recent = m_project->recentList();
    startPage->setRecentFiles(QStringList(recent.begin(), recent.end()));
    startPage->setVisible(!m_project->hasProject());
}

} // namespace qv
