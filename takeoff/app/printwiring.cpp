// Printing: the print selection and the report window.
#include "mainwindow.h"

#include "platform.h"
#include "printcontentdialog.h"
#include "printdata.h"
#include "projectcommands.h"
#include "reportwindow.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

void showDatabaseError(Platform &platform, QWidget *parent, const db::Error &error)
{
    platform.messageBox(parent, error.text(), u"错误"_s, Platform::Icon::Error,
                        Platform::Buttons::Ok);
}

} // namespace

void MainWindow::createPrintingCommands()
{
    // A working copy made again from memory gets the print data of the current selection.
    m_project->setPrintDataWriter([this](db::Connection &connProj) {
        fillPrintData(*m_model, connProj, m_settings.PrintContent);
    });
    // Refills PrintData for the selection, then shows the report over `owner`. A database
    // error ends the print before the report opens.
    auto print = [this](const QString &selection, QWidget *owner) {
        try {
            fillPrintData(*m_model, projectDatabase, selection);
        } catch (const db::Error &error) {
            showDatabaseError(m_platform, owner, error);
            return;
        }
        ReportWindow report(
            ReportSource{m_platform, projectDatabase, m_settings, m_header,
                         m_platform.installedDataFolder(), &m_progress,
                         m_project->currentProject()},
            owner);
        report.showReport();
    };

    connect(printAction, &QAction::triggered, this,
            [this, print] { print(m_settings.PrintContent, this); });

    connect(printContentAction, &QAction::triggered, this, [this, print] {
        PrintContentDialog *dialog = nullptr;
        PrintContentDialog::Handlers handlers;
        handlers.store = [this, &dialog](const QString &selection) {
            try {
                storePrintSelection(systemDatabase, selection);
            } catch (const db::Error &error) {
                showDatabaseError(m_platform, dialog, error);
                return false;
            }
            m_settings.PrintContent = selection;
            return true;
        };
        handlers.print = [print, &dialog](const QString &selection) { print(selection, dialog); };
        PrintContentDialog form(*m_model, m_settings.PrintContent, handlers, this);
        dialog = &form;
        form.exec();
    });
}

} // namespace qv
