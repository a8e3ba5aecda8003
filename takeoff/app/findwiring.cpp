// Find, replace and go to row.
#include "mainwindow.h"

#include "findreplacedialog.h"
#include "inputbox.h"
#include "sheetview.h"

#include <QAction>
#include <QLineEdit>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace qv {

namespace {
const QString kGoToCaption = u"定位"_s;
const QString kGoToPrompt = u"请输入要转到的行号（1-%1）："_s;
const QString kNoSuchRow = u"没有第%1行：行号应在1到%2之间"_s;
} // namespace

void MainWindow::createFindCommands()
{
    connect(findAction, &QAction::triggered, this, [this] { findDialog()->showFind(); });
    connect(replaceAction, &QAction::triggered, this, [this] { findDialog()->showReplace(); });
    // F3 before anything was searched for opens the window to type the text.
    connect(findNextAction, &QAction::triggered, this, [this] {
        FindReplaceDialog *d = findDialog();
        if (d->findEdit->text().isEmpty())
            d->showFind();
        else
            d->findNext();
    });
    connect(findPreviousAction, &QAction::triggered, this, [this] {
        FindReplaceDialog *d = findDialog();
        if (d->findEdit->text().isEmpty())
            d->showFind();
        else
            d->findPrevious();
    });
    connect(goToRowAction, &QAction::triggered, this, &MainWindow::askAndGoToRow);
    // The window searches the open project's sheet: it goes out of sight with the project.
    connect(m_project.get(), &ProjectCommands::currentProjectChanged, this,
            [this](const QString &name) {
                if (name.isEmpty() && m_findDialog)
                    m_findDialog->hide();
            });
}

FindReplaceDialog *MainWindow::findDialog()
{
    if (!m_findDialog) {
        m_findDialog = new FindReplaceDialog(*m_sheet, sheetView, this);
        // F3 and Shift+F3 work in the window too.
        m_findDialog->addActions({findNextAction, findPreviousAction});
        connect(m_findDialog, &FindReplaceDialog::message, this,
                [this](const QString &text) { statusBarWidget->showMessage(text, 15000); });
    }
    return m_findDialog;
}

void MainWindow::askAndGoToRow()
{
    const int last = m_model->lastRow();
    const int current = std::max(sheetView->currentSheetRow(), 1);
    const QString answer =
        InputBox(kGoToCaption, kGoToPrompt.arg(last), QString::number(current), this).trimmed();
    if (answer.isEmpty())
        return;
    bool ok = false;
    const int row = answer.toInt(&ok);
    if (!ok || row < 1 || row > last) {
        statusBarWidget->showMessage(kNoSuchRow.arg(answer).arg(last), 15000);
        return;
    }
    sheetView->setCurrentCell(std::max(sheetView->currentSheetCol(), 1), row);
    sheetView->scrollTo(sheetView->currentIndex(), QAbstractItemView::PositionAtCenter);
    sheetView->setFocus();
}

} // namespace qv
