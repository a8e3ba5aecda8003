// Export of the sheet to a spreadsheet file.
#include "exportlocation.h"
#include "mainwindow.h"
#include "platform.h"
#include "projectcommands.h"
#include "sheetexportcommand.h"
#include "sheetview.h"

#include <QAction>
#include <QHeaderView>
#include <QStatusBar>

namespace qv {

namespace {

// What the grid shows of the sheet: its font, column widths and visibility, row heights.
sheetexport::SheetLook lookOf(const SheetView &grid, const SheetModel &model)
{
    sheetexport::SheetLook look;
    look.font = grid.font();
    for (int c = 0; c < SheetCol::Count; ++c) {
        look.hidden[size_t(c)] = grid.isColumnHidden(c);
        // A hidden column keeps the width it had before it was hidden.
        look.columnWidths[size_t(c)] =
            look.hidden[size_t(c)] ? SheetView::defaultColumnWidth(c) : grid.columnWidth(c);
    }
    look.defaultRowHeight = grid.verticalHeader()->defaultSectionSize();
    // Only rows with line breaks get a height of their own.
    for (int r = 1; r <= model.lastRow(); ++r) {
        if (model.rowHasLineBreak(r) && grid.rowHeight(r - 1) != look.defaultRowHeight)
            look.rowHeights[r] = grid.rowHeight(r - 1);
    }
    return look;
}

} // namespace

void MainWindow::createExportCommands()
{
    connect(exportExcelAction, &QAction::triggered, this, [this] {
        if (!m_project->hasProject())
            return;
        const sheetexport::ExportEnvironment env{m_platform, this,
                                                 m_platform.projectFolder(),
                                                 &m_progress, m_project->currentProject()};
        const QString written = sheetexport::exportSheet(
            env, *m_model, lookOf(*sheetView, *m_model), m_sheet->decimals());
        if (!written.isEmpty())
            statusBarWidget->showMessage(xls::exportedMessage(written), 15000);
    });
}

} // namespace qv
