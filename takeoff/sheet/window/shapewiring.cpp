// The shape calculator and the shape library editor.
#include "mainunit.h"

#include "cstxeditor.h"
#include "cstxform.h"
#include "platform.h"
#include "sheetview.h"

#include <QAction>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace qv {

void TFCMainForm::createShapeCommands()
{
    connect(actComponentCalc, &QAction::triggered, this, &TFCMainForm::actComponentCalcExecute);
    connect(tbxShapeEditor, &QAction::triggered, this, [this] {
        EditShapeLibrary(ConnSys, m_platform, this);
        // An open calculator must not offer a shape the editor has just deleted.
        if (m_shapeDialog)
            m_shapeDialog->Prepare();
    });
    // Closing the project takes the calculator with it.
    connect(m_project.get(), &ProjectCommands::shapeDialogCloseRequested, this, [this] {
        delete m_shapeDialog.data();
    });
}

TCSTXForm *TFCMainForm::shapeDialog() const
{
    return m_shapeDialog.data();
}

void TFCMainForm::actComponentCalcExecute()
{
    if (!m_shapeDialog) {
        m_shapeDialog = new TCSTXForm(ConnSys, m_platform, this, &m_shapeValues);
        connect(m_shapeDialog, &TCSTXForm::writeRequested, this,
                &TFCMainForm::writeShapeExpression);
    }
    m_shapeDialog->Prepare();
    m_shapeDialog->show();
    m_shapeDialog->raise();
    m_shapeDialog->activateWindow();
}

void TFCMainForm::writeShapeExpression(const QString &expression)
{
    const int row = EjunDataGrid1->currentSheetRow();
    if (row < 1)
        return;
    if (m_model->isSummaryRow(row)) {
        m_platform.messageBox(m_shapeDialog ? static_cast<QWidget *>(m_shapeDialog) : this,
                              u"汇总行不能写入计算式，请选择其他行！"_s, u"提示"_s,
                              Platform::Icon::Information, Platform::Buttons::Ok);
        return;
    }
    // As if typed into the row's expression cell: evaluated, one undo step.
    EjunDataGrid1->setCurrentCell(SheetCol::JSBDS, row);
    m_sheet->commitEdit(SheetCol::JSBDS, row, expression);
    StatusBar1->showMessage(u"已写入第%1行：%2"_s.arg(row).arg(expression), 15000);
}

} // namespace qv
