// The main window's side of the project commands and the settings store: the File actions
// connected to ProjectCommands, and what the window shows for each project state.
#include "mainunit.h"

#include "createadolink.h"
#include "editingcommands.h"
#include "platform.h"
#include "recalculatedrowswindow.h"
#include "settingsstore.h"
#include "sheetview.h"

#include <QAction>
#include <QStatusBar>
#include <QTreeWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace qv {

void TFCMainForm::createProjectCommands()
{
    m_project = std::make_unique<ProjectCommands>(
        ProjectEnvironment{m_platform, *m_sheet, ConnSys, ConnProj, m_settings, m_header, this},
        this);
    Timer1 = &m_project->timer1();
    Timer1->setObjectName(u"Timer1"_s);

    ProjectCommands *p = m_project.get();
    connect(p, &ProjectCommands::currentProjectChanged, this, &TFCMainForm::projectStateChanged);
    connect(p, &ProjectCommands::modifiedChanged, actSaveP, &QAction::setEnabled);
    connect(p, &ProjectCommands::recentListChanged, this, &TFCMainForm::setRecentCaptions);
    connect(p, &ProjectCommands::projectShown, this, [this] {
        TreeView1->clear();
        TreeView1->setVisible(tbxtmActiveMachine->isChecked());
        EjunDataGrid1->show();
    });
    connect(p, &ProjectCommands::summaryTreeRebuildNeeded, this, &TFCMainForm::RebuildSummaryTree);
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
                StatusBar1->showMessage(
                    u"打开工程后重新计算：%1 行的数值与文件中保存的不同，见“%2”窗口。"_s
                        .arg(rows.size())
                        .arg(RecalculatedRowsWindow::Title),
                    60000);
                auto *window = new RecalculatedRowsWindow(rows, this);
                connect(window, &RecalculatedRowsWindow::rowActivated, this, [this](int row) {
                    if (!m_model->isDataRow(row))
                        return;
                    EjunDataGrid1->setCurrentCell(SheetCol::JSBDS, row);
                    EjunDataGrid1->selectRow(row - 1);
                    activateWindow();
                    EjunDataGrid1->setFocus();
                });
                window->show();
            });

    connect(actNewP, &QAction::triggered, p, &ProjectCommands::actNewPExecute);
    connect(actOpenP, &QAction::triggered, p, &ProjectCommands::actOpenPExecute);
    connect(actCloseP, &QAction::triggered, p, &ProjectCommands::actClosePExecute);
    connect(actSaveP, &QAction::triggered, p, &ProjectCommands::actSavePExecute);
    connect(actSaveAs, &QAction::triggered, p, &ProjectCommands::actSaveAsExecute);
    for (QAction *recent : {actFilePath1, actFilePath2, actFilePath3, actFilePath4}) {
        // The entry's caption is its path (without any accelerator the platform adds).
        connect(recent, &QAction::triggered, p, [p, recent] { p->OpenRecent(recent->text()); });
    }
}

bool TFCMainForm::loadSettingsAtStart()
{
    if (!db::connectSystemDatabase(ConnSys, m_platform, this))
        return false;
    ConnSys.close();
    try {
        m_settings = LoadSettings(ConnSys);
    } catch (const db::Error &) {
        // A system database without its settings is as unusable as a missing one.
        m_platform.messageBox(this, u"系统文件丢失，请重新安装软件！"_s, u"错误"_s,
                              Platform::Icon::Error, Platform::Buttons::Ok);
        return false;
    }
    EjunDataGrid1->setSelectionColour(colourFromStored(m_settings.ACHColor));
    return true;
}

void TFCMainForm::projectStateChanged(const QString &name)
{
    // New and Open are never disabled.
    const QList<QAction *> rest = ActionList1.mid(2);
    if (!name.isEmpty()) {
        for (QAction *a : rest)
            a->setEnabled(true);
        EjunDataGrid1->show();
        TreeView1->setVisible(tbxtmActiveMachine->isChecked());
        setWindowTitle(ProjectCommands::windowTitleFor(name));
        // The palette the closed project had open comes back with the next one.
        if (std::exchange(m_paletteClosedWithProject, false) && TBToolWindow1)
            TBToolWindow1->show();
    } else {
        for (QAction *a : rest)
            a->setEnabled(false);
        for (QAction *a : {actExit, actHelp, actAbout, actSysFont, actFilePath1, actFilePath2,
                           actFilePath3, actFilePath4, acDataMaintenance})
            a->setEnabled(true);
        // The project commands have cleared the sheet; nothing names or edits the closed
        // project any more.
        EjunDataGrid1->hide();
        TreeView1->clear();
        TreeView1->hide();
        setWindowTitle(ProjectCommands::windowTitleFor({}));
        if (TBToolWindow1 && !TBToolWindow1->isHidden()) {
            m_paletteClosedWithProject = true;
            TBToolWindow1->hide();
        }
    }
    // Cut follows the selection also when a shown sheet's project only changes its name.
    if (m_editing)
        actCut->setEnabled(m_editing->rowCommands().cutAvailable(m_editing->selection()));
}

void TFCMainForm::setRecentCaptions(const QStringList &captions)
{
    QAction *const entries[] = {actFilePath1, actFilePath2, actFilePath3, actFilePath4};
    for (int k = 0; k < 4 && k < captions.size(); ++k)
        entries[k]->setText(captions[k]);
}

} // namespace qv
