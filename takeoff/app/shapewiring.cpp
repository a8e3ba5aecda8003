// The shape calculator and the shape library editor.
#include "mainwindow.h"

#include "platform.h"
#include "shapecalculator.h"
#include "shapeeditor.h"
#include "sheetview.h"

#include <QAction>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace qv {

void MainWindow::createShapeCommands()
{
    connect(shapeCalculatorAction, &QAction::triggered, this, &MainWindow::openShapeCalculator);
    connect(shapeEditorAction, &QAction::triggered, this, [this] {
        editShapeLibrary(systemDatabase, m_platform, this);
        // An open calculator must not offer a shape the editor has just deleted.
        if (m_shapeDialog)
            m_shapeDialog->Prepare();
    });
    // Closing the project takes the calculator with it.
    connect(m_project.get(), &ProjectCommands::shapeDialogCloseRequested, this, [this] {
        delete m_shapeDialog.data();
    });
}

ShapeCalculator *MainWindow::shapeDialog() const
{
    return m_shapeDialog.data();
}

void MainWindow::openShapeCalculator()
{
    if (!m_shapeDialog) {
        m_shapeDialog = new ShapeCalculator(systemDatabase, m_platform, this, &m_shapeValues);
        connect(m_shapeDialog, &ShapeCalculator::writeRequested, this,
                &MainWindow::writeShapeExpression);
    }
    m_shapeDialog->Prepare();
    m_shapeDialog->show();
    m_shapeDialog->raise();
    m_shapeDialog->activateWindow();
}

void MainWindow::writeShapeExpression(const QString &expression)
{
    const int row = sheetView->currentSheetRow();
    if (row < 1)
        return;
    if (m_model->isSummaryRow(row)) {
        m_platform.messageBox(m_shapeDialog ? static_cast<QWidget *>(m_shapeDialog) : this,
                              u"汇总行不能写入计算式，请选择其他行！"_s, u"提示"_s,
                              Platform::Icon::Information, Platform::Buttons::Ok);
        return;
    }
    // As if typed into the row's expression cell: evaluated, one undo step.
    sheetView->setCurrentCell(SheetCol::JSBDS, row);
    m_sheet->commitEdit(SheetCol::JSBDS, row, expression);
    statusBarWidget->showMessage(u"已写入第%1行：%2"_s.arg(row).arg(expression), 15000);
}

} // namespace qv
