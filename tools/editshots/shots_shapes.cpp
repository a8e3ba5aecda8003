#include "shots.h"

#include "cstxeditor.h"
#include "cstxform.h"
#include "mainunit.h"
#include "scriptedplatform.h"
#include "shapepanels.h"
#include "valstringgrid.h"

#include <QAction>
#include <QApplication>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace qv {

void shotsShapes(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out)
{
    // The calculator with the shipped library: its first page of pictures, then a shape
    // computed with a value the user typed.
    form.actComponentCalc->trigger();
    TCSTXForm *calc = form.shapeDialog();
    if (!calc)
        return;
    save(calc, out, u"shape-calculator"_s);

    const int pit = 15; // the rectangular excavation
    if (pit < calc->pictures->count()) {
        Q_EMIT calc->pictures->panelClicked(pit);
        calc->ValStringGrid1->setCells(1, 4, u"2.1"_s);
        calc->CalResult();
        save(calc, out, u"shape-calculator-computed"_s);
    }
    calc->close();
    QApplication::processEvents();

    // The editor on the same library, its formulas tried out with the defaults.
    TCSTXEditorFrm editor(form.ConnSys, platform, &form);
    editor.show();
    Q_EMIT editor.pictures->panelClicked(5);
    editor.CalCShTXEditorAllFormulaResult();
    save(&editor, out, u"shape-editor"_s);
    editor.hide();
}

} // namespace qv
