// Printing: the print selection and the report window.
#include "mainunit.h"

#include "dqreportfrm.h"
#include "platform.h"
#include "printcontentunit.h"
#include "printdata.h"
#include "projectcommands.h"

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

void TFCMainForm::createPrintingCommands()
{
    // A working copy made again from memory gets the print data of the current selection.
    m_project->setPrintDataWriter([this](db::Connection &connProj) {
        FillPrintData(*m_model, connProj, m_settings.PrintContent);
    });
    // Refills PrintData for the selection, then shows the report over `owner`. A database
    // error ends the print before the report opens.
    auto print = [this](const QString &selection, QWidget *owner) {
        try {
            FillPrintData(*m_model, ConnProj, selection);
        } catch (const db::Error &error) {
            showDatabaseError(m_platform, owner, error);
            return;
        }
        TFrmdqReport report(
            ReportSource{m_platform, ConnProj, m_settings, m_header,
                         m_platform.installedDataFolder(), &m_progress,
                         m_project->currentProject()},
            owner);
        report.showReport();
    };

    connect(actPrint, &QAction::triggered, this,
            [this, print] { print(m_settings.PrintContent, this); });

    connect(actPrintD, &QAction::triggered, this, [this, print] {
        TFrmSelectPrintNR *dialog = nullptr;
        TFrmSelectPrintNR::Handlers handlers;
        handlers.store = [this, &dialog](const QString &selection) {
            try {
                StorePrintSelection(ConnSys, selection);
            } catch (const db::Error &error) {
                showDatabaseError(m_platform, dialog, error);
                return false;
            }
            m_settings.PrintContent = selection;
            return true;
        };
        handlers.print = [print, &dialog](const QString &selection) { print(selection, dialog); };
        TFrmSelectPrintNR form(*m_model, m_settings.PrintContent, handlers, this);
        dialog = &form;
        form.exec();
    });
}

} // namespace qv
