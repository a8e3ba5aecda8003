#include "shots.h"

#include "mainwindow.h"
#include "scriptedplatform.h"
#include "shapecalculator.h"
#include "shapeeditor.h"
#include "shapepanels.h"
#include "valstringgrid.h"

#include <QAction>
#include <QApplication>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace qv {

void shotsShapes(MainWindow &form, test::ScriptedPlatform &platform, const QString &out)
{
    // The calculator with the shipped library: its first page of pictures, then a shape
    // computed with a value the user typed.
    form.shapeCalculatorAction->trigger();
    ShapeCalculator *calc = form.shapeDialog();
    if (!calc)
        return;
    save(calc, out, u"shape-calculator"_s);

    const int pit = 15; // the rectangular excavation
    if (pit < calc->pictures->count()) {
        Q_EMIT calc->pictures->panelClicked(pit);
        calc->paramGrid->setCells(1, 4, u"2.1"_s);
        calc->calculate();
        save(calc, out, u"shape-calculator-computed"_s);
    }
    calc->close();
    QApplication::processEvents();

    // The editor on the same library, its formulas tried out with the defaults.
    ShapeEditor editor(form.systemDatabase, platform, &form);
    editor.show();
    Q_EMIT editor.pictures->panelClicked(5);
    editor.calculateAllFormulas();
    save(&editor, out, u"shape-editor"_s);
    editor.hide();
}

} // namespace qv
