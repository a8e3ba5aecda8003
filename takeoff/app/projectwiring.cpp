// The main window's side of the project commands and the settings store: the File actions
// connected to ProjectCommands, and what the window shows for each project state.
#include "mainwindow.h"

#include "createadolink.h"
#include "editingcommands.h"
#include "platform.h"
#include "recalculatedrowswindow.h"
#include "settingsstore.h"
#include "sheetview.h"
#include "startpage.h"

#include <QAction>
#include <QStatusBar>
#include <QTreeWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace qv {

void MainWindow::createProjectCommands()
{
    m_project = std::make_unique<ProjectCommands>(
        ProjectEnvironment{m_platform, *m_sheet, systemDatabase, projectDatabase, m_settings, m_header, this},
        this);
    autoSaveTimer = &m_project->autoSaveTimer();
    autoSaveTimer->setObjectName(u"Timer1"_s);

    ProjectCommands *p = m_project.get();
    connect(p, &ProjectCommands::currentProjectChanged, this, &MainWindow::projectStateChanged);
    connect(p, &ProjectCommands::modifiedChanged, saveProjectAction, &QAction::setEnabled);
    connect(p, &ProjectCommands::recentListChanged, this, &MainWindow::setRecentCaptions);
    connect(p, &ProjectCommands::projectShown, this, [this] {
        summaryTree->clear();
        summaryTree->setVisible(summaryTreeToggle->isChecked());
        sheetView->show();
    });
    connect(p, &ProjectCommands::summaryTreeRebuildNeeded, this, &MainWindow::rebuildSummaryTree);
    connect(p, &ProjectCommands::notice, this,
            [this](const QString &text) { statusBarWidget->showMessage(text, 15000); });
    connect(p, &ProjectCommands::windowTitleChanged, this, &QWidget::setWindowTitle);

    // The rows an opened project recomputed differently belong to that project alone.
    auto closeRecalculatedRows = [this] {
        const auto windows =
            findChildren<RecalculatedRowsWindow *>(Qt::FindDirectChildrenOnly);
        for (RecalculatedRowsWindow *w : windows)
            delete w;
    };
    connect(p, &ProjectCommands::projectShown, this, closeRecalculatedRows);
    connect(p, &ProjectCommands::currentProjectChanged, this,
            [closeRecalculatedRows](const QString &name) {
                if (name.isEmpty())
                    closeRecalculatedRows();
            });
    connect(p, &ProjectCommands::recalculatedRowsFound, this,
            [this, closeRecalculatedRows](const QList<RecalculatedRow> &rows) {
                closeRecalculatedRows();
                statusBarWidget->showMessage(
                    u"打开工程后重新计算：%1 行的数值与文件中保存的不同，见“%2”窗口。"_s
                        .arg(rows.size())
                        .arg(RecalculatedRowsWindow::Title),
                    60000);
                auto *window = new RecalculatedRowsWindow(rows, this);
                connect(window, &RecalculatedRowsWindow::rowActivated, this, [this](int row) {
                    if (!m_model->isDataRow(row))
                        return;
                    sheetView->setCurrentCell(SheetCol::JSBDS, row);
                    sheetView->selectRow(row - 1);
                    activateWindow();
                    sheetView->setFocus();
                });
                window->show();
            });

    connect(newProjectAction, &QAction::triggered, p, &ProjectCommands::newProject);
    connect(openProjectAction, &QAction::triggered, p, &ProjectCommands::openProject);
    connect(closeProjectAction, &QAction::triggered, p, &ProjectCommands::closeProject);
    connect(saveProjectAction, &QAction::triggered, p, &ProjectCommands::saveProject);
    connect(saveAsAction, &QAction::triggered, p, &ProjectCommands::saveProjectAs);
    for (QAction *recent : {recentFile1Action, recentFile2Action, recentFile3Action, recentFile4Action}) {
        // The entry's caption is its path (without any accelerator the platform adds).
        connect(recent, &QAction::triggered, p, [p, recent] { p->openRecent(recent->text()); });
    }
}

bool MainWindow::loadSettingsAtStart()
{
    if (!db::connectSystemDatabase(systemDatabase, m_platform, this))
        return false;
    systemDatabase.close();
    try {
        m_settings = loadSettings(systemDatabase);
    } catch (const db::Error &) {
        // A system database without its settings is as unusable as a missing one.
        m_platform.messageBox(this, u"系统文件丢失，请重新安装软件！"_s, u"错误"_s,
                              Platform::Icon::Error, Platform::Buttons::Ok);
        return false;
    }
    sheetView->setSelectionColour(colourFromStored(m_settings.ACHColor));
    return true;
}

void MainWindow::projectStateChanged(const QString &name)
{
    // New and Open are never disabled.
    const QList<QAction *> rest = m_actionList.mid(2);
    if (!name.isEmpty()) {
        for (QAction *a : rest)
            a->setEnabled(true);
        startPage->hide();
        sheetView->show();
        summaryTree->setVisible(summaryTreeToggle->isChecked());
        setWindowTitle(ProjectCommands::windowTitleFor(name));
        // The palette the closed project had open comes back with the next one.
        if (std::exchange(m_paletteClosedWithProject, false) && paletteWindow)
            paletteWindow->show();
    } else {
        for (QAction *a : rest)
            a->setEnabled(false);
        for (QAction *a : {exitAction, helpAction, aboutAction, fontAction, recentFile1Action, recentFile2Action,
                           recentFile3Action, recentFile4Action, labelListAction})
            a->setEnabled(true);
        // The project commands have cleared the sheet; nothing names or edits the closed
        // project any more.
        sheetView->hide();
        summaryTree->clear();
        summaryTree->hide();
        startPage->show();
        setWindowTitle(ProjectCommands::windowTitleFor({}));
        if (paletteWindow && !paletteWindow->isHidden()) {
            m_paletteClosedWithProject = true;
            paletteWindow->hide();
        }
    }
    // Cut follows the selection also when a shown sheet's project only changes its name.
    if (m_editing)
        cutAction->setEnabled(m_editing->rowCommands().cutAvailable(m_editing->selection()));
}

void MainWindow::setRecentCaptions(const QStringList &captions)
{
    QAction *const entries[] = {recentFile1Action, recentFile2Action, recentFile3Action, recentFile4Action};
    for (int k = 0; k < 4 && k < captions.size(); ++k)
        entries[k]->setText(captions[k]);
}

} // namespace qv
