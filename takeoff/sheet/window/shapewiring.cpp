// The shape calculator and the shape library editor.
#include "mainunit.h"

#include "cstxeditor.h"
#include "cstxform.h"

#include <QAction>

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
    if (!m_shapeDialog)
        m_shapeDialog = new TCSTXForm(ConnSys, m_platform, this);
    m_shapeDialog->Prepare();
    m_shapeDialog->show();
    m_shapeDialog->raise();
    m_shapeDialog->activateWindow();
}

} // namespace qv
