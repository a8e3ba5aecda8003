// The editing commands on the real main window, offscreen: keys, palettes, expression
// commands, row commands, labels and display formatting.

#include "editingcommands.h"
#include "exprcommands.h"
#include "inputbox.h"
#include "labellist.h"
#include "labellistdialog.h"
#include "mainwindow.h"
#include "palette.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}

    bool start()
    {
        if (!form.initialize())
            return false;
        form.openBlankSheet();
        form.resize(1400, 800);
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        form.grid()->setFocus();
        return true;
    }

    SheetView *grid() { return form.grid(); }
    QWidget *focus() { return QApplication::focusWidget(); }
    // Typed as a user types: the first key opens the editor, the rest go into it.
    void keys(const QString &text)
    {
        QCoreApplication::processEvents();
        if (!focus())
            qWarning("no focus to type %s into", qPrintable(text));
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QCoreApplication::processEvents();
        if (!focus())
            qWarning("no focus to press %x in", key);
        QTest::keyClick(focus(), key, mods);
    }
    QLineEdit *editor() { return qobject_cast<QLineEdit *>(focus()); }
    QString cell(int col, int row) { return form.cellText(col, row); }
    QPoint current() { return {grid()->currentSheetCol(), grid()->currentSheetRow()}; }
    void selectRows(int first, int last)
    {
        grid()->setCurrentCell(1, first);
        QItemSelection sel(grid()->model()->index(first - 1, 0),
                           grid()->model()->index(last - 1, grid()->model()->columnCount() - 1));
        grid()->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect
                                                  | QItemSelectionModel::Rows);
    }
    void selectCell(int col, int row)
    {
        grid()->setCurrentCell(col, row);
        grid()->selectionModel()->select(grid()->model()->index(row - 1, col),
                                         QItemSelectionModel::ClearAndSelect);
    }
    bool clean()
    {
        if (!platform.clean())
            qWarning("%s", qPrintable(platform.report()));
        return platform.clean();
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
};

QToolButton *button(PaletteToolbar *bar, const QString &caption)
{
    const QList<QToolButton *> buttons = bar->buttons();
    for (QToolButton *b : buttons)
        if (b->property("caption").toString() == caption)
            return b;
    return nullptr;
}

} // namespace

class EditingWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aSmallTakeoffTypedWithTheKeyboardAndUndoneAgain();
    void aCopiedBlockPastedAtTheLastRowLandsCellForCell();
    void enterAndDownKeys_data();
    void enterAndDownKeys();
    void palettePagesAndPlacement();
    void paletteButtonsInsertIntoTheEditedCell_data();
    void paletteButtonsInsertIntoTheEditedCell();
    void paletteWithoutEditorInsertsBeforeTheResult();
    void functionFromThePaletteTakesItsArgumentBetweenItsParentheses();
    void expressionCommandsAndUndoModifyTheProject();
    void labelMaintenanceRebuildsThePalette();
    void labelPaletteWithoutOrWithBrokenFile();
    void rowColoursFollowKindAndErrorFlag();
    void alignments_data();
    void alignments();
    void decimalLimits();
    void fontViewTogglesAndStatusBar();
};

void EditingWindowTest::aSmallTakeoffTypedWithTheKeyboardAndUndoneAgain()
{
    Window w;
    QVERIFY(w.start());
    ModalWatchdog watchdog;
    w.grid()->setCurrentCell(1, 1);

    // Row 1: position, item, expression, unit; Enter walks columns 1 to 5 then to row 2.
    const QStringList row1{u"一层"_s, u"墙"_s, u"3.6*2.4"_s, QString(), u"m2"_s};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(w.current(), QPoint(c + 1, 1));
        if (c != 3) // the quantity column is not typed in
            w.keys(row1.at(c));
        w.press(Qt::Key_Return);
    }
    QCOMPARE(w.current(), QPoint(1, 2));
    QCOMPARE(w.cell(3, 1), u"3.6*2.4=8.64"_s);
    QCOMPARE(w.cell(4, 1), u"8.64"_s);
    QCOMPARE(w.cell(5, 1), u"m2"_s);

    // Row 2: 梁 with an annotation from the palette, opened beside the sheet first.
    w.form.notesAction->trigger();
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.grid()->setFocus();
    w.press(Qt::Key_Return);
    w.keys(u"梁"_s);
    w.press(Qt::Key_Return);
    w.keys(u"0.3*0.5*6"_s);
    QToolButton *beam = button(w.form.notesPalette, u"梁"_s);
    QVERIFY(beam);
    beam->click();
    QCOMPARE(w.editor()->text(), u"0.3*0.5*6[梁]"_s);
    w.press(Qt::Key_Return);
    QCOMPARE(w.cell(3, 2), u"0.3*0.5*6[梁]=0.9"_s);
    QCOMPARE(w.current(), QPoint(4, 2));
    w.press(Qt::Key_Return);
    w.keys(u"m3"_s);
    w.press(Qt::Key_Return);
    QCOMPARE(w.current(), QPoint(1, 3));

    // F5 on row 1 makes a summary row over both rows.
    w.grid()->setCurrentCell(1, 1);
    w.press(Qt::Key_F5);
    QCOMPARE(w.cell(7, 1), u"2"_s);
    QCOMPARE(w.cell(3, 1), u"墙=8.64\r\n梁=0.9"_s);

    // Take off the door with the expression command.
    watchdog.expectModal([](QWidget *modal) {
        auto *box = qobject_cast<InputBoxDialog *>(modal);
        QVERIFY(box);
        for (QChar c : u"-1.8[门窗洞]"_s) // typed over the selected initial text
            QTest::sendKeyEvent(QTest::Click, box->edit(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        box->okButton()->click();
    });
    w.grid()->setCurrentCell(3, 2);
    w.form.appendExpressionAction->trigger();
    QCOMPARE(w.cell(3, 2), u"(3.6*2.4)-1.8[门窗洞]=6.84"_s);
    QCOMPARE(w.cell(3, 1), u"墙=6.84\r\n梁=0.9"_s);
    QCOMPARE(w.form.settings().InsertBDS, u"-1.8[门窗洞]"_s);

    // A second section on the last rows: Down on the last row grows the sheet.
    const int last = w.form.sheetModel().lastRow();
    w.form.activateWindow(); // back from the input box
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.grid()->setFocus();
    w.grid()->setCurrentCell(1, last);
    w.press(Qt::Key_Down);
    QCOMPARE(w.form.sheetModel().lastRow(), last + 1);
    QCOMPARE(w.current(), QPoint(1, last + 1));
    w.press(Qt::Key_F5); // summary at last + 1, the section below it is empty
    QCOMPARE(w.cell(7, last + 1), u"2"_s);
    w.grid()->setCurrentCell(1, 10);
    w.press(Qt::Key_F5); // another summary at row 10 over rows 11..
    QCOMPARE(w.cell(7, 10), u"2"_s);
    QCOMPARE(w.cell(3, 10), QString());

    // Cut rows 2 and 3 (墙 and 梁) of the first section, paste them into the second.
    const QStringList before = [&] {
        QStringList all;
        for (int r = 1; r <= w.form.sheetModel().lastRow(); ++r)
            for (int c = 0; c < 9; ++c)
                all << w.cell(c, r);
        return all;
    }();
    const int undoBefore = w.form.sheetModel().undoStack()->index();
    w.selectCell(2, 3);
    QVERIFY(!w.form.cutAction->isEnabled()); // cells, not whole rows
    w.selectRows(1, 2);
    QVERIFY(!w.form.cutAction->isEnabled()); // the current row is the summary row
    w.selectRows(2, 3);
    QVERIFY(w.form.cutAction->isEnabled());
    w.press(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(w.cell(3, 1), QString());
    QCOMPARE(w.cell(7, 8), u"2"_s); // the second summary moved up by two
    QVERIFY(w.form.pasteAction->isEnabled());
    w.selectRows(9, 9);
    w.press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.cell(2, 9), u"墙"_s);
    QCOMPARE(w.cell(2, 10), u"梁"_s);
    QCOMPARE(w.cell(3, 8), u"墙=6.84\r\n梁=0.9"_s);
    QVERIFY(w.form.isModified());

    // Undo it all, step by step, back to the sheet before the cut; the summaries with it.
    w.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.cell(3, 8), QString());
    QCOMPARE(w.cell(3, 1), QString());
    w.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.cell(3, 1), u"墙=6.84\r\n梁=0.9"_s);
    QCOMPARE(w.form.sheetModel().undoStack()->index(), undoBefore);
    QStringList after;
    for (int r = 1; r <= w.form.sheetModel().lastRow(); ++r)
        for (int c = 0; c < 9; ++c)
            after << w.cell(c, r);
    QCOMPARE(after, before);
    // ... and further back through the expression command and the typing.
    while (w.form.sheetModel().undoStack()->canUndo())
        w.form.undoAction->trigger();
    QCOMPARE(w.cell(2, 1), QString());
    QCOMPARE(w.cell(3, 1), QString());
    for (int r = 1; r <= w.form.sheetModel().lastRow(); ++r)
        QCOMPARE(w.form.sheetModel().isSummaryRow(r), false);
    QVERIFY(w.clean());
    QCOMPARE(watchdog.failures(), QStringList());
}

// A block of cells whose texts hold line breaks, copied with Ctrl+C and pasted with Ctrl+V on
// the sheet's last row: the sheet grows by the rows the block needs, every cell lands in its
// place, and one Ctrl+Z takes the paste and the added rows back.
void EditingWindowTest::aCopiedBlockPastedAtTheLastRowLandsCellForCell()
{
    Window w;
    QVERIFY(w.start());
    SheetModel &model = w.form.sheetModel();
    const QStringList titles{u"一层\r\n东侧"_s, u"二层 \"甲\""_s, u"三层"_s};
    for (int r = 1; r <= 3; ++r) {
        model.setCell(SheetCol::Position, r, titles.at(r - 1));
        w.form.sheet().commitEdit(SheetCol::XMMC, r, u"墙"_s);
    }
    w.grid()->setCurrentCell(1, 1);
    w.grid()->selectionModel()->select(
        QItemSelection(model.index(0, 1), model.index(2, 2)), QItemSelectionModel::ClearAndSelect);
    w.press(Qt::Key_C, Qt::ControlModifier);
    const int last = model.lastRow();
    const int undoBefore = model.undoStack()->index();
    w.selectCell(1, last);
    w.press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(model.lastRow(), last + 2);
    QCOMPARE(w.form.grid()->model()->rowCount(), last + 2);
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(w.cell(SheetCol::Position, last + r), titles.at(r));
        QCOMPARE(w.cell(SheetCol::XMMC, last + r), u"墙"_s);
    }
    QCOMPARE(model.undoStack()->index(), undoBefore + 1);
    w.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model.lastRow(), last);
    QCOMPARE(w.cell(SheetCol::Position, last), QString());
    QVERIFY(w.clean());
}

void EditingWindowTest::enterAndDownKeys_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("lastRow");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QPoint>("offset"); // column reached, rows moved
    QTest::addColumn<int>("grown");
    QTest::newRow("Enter in column 1") << 1 << false << int(Qt::Key_Return) << false << QPoint(2, 0) << 0;
    QTest::newRow("Enter in column 4") << 4 << false << int(Qt::Key_Return) << false << QPoint(5, 0) << 0;
    QTest::newRow("Enter in column 5") << 5 << false << int(Qt::Key_Return) << false << QPoint(1, 1) << 0;
    QTest::newRow("Enter in column 6") << 6 << false << int(Qt::Key_Enter) << false << QPoint(1, 1) << 0;
    QTest::newRow("Enter while editing") << 2 << false << int(Qt::Key_Return) << true << QPoint(3, 0) << 0;
    QTest::newRow("Enter on the last row") << 5 << true << int(Qt::Key_Return) << false << QPoint(1, 1) << 1;
    QTest::newRow("Down elsewhere") << 2 << false << int(Qt::Key_Down) << false << QPoint(2, 1) << 0;
    QTest::newRow("Down on the last row") << 2 << true << int(Qt::Key_Down) << false << QPoint(2, 1) << 1;
    QTest::newRow("Down while editing") << 2 << true << int(Qt::Key_Down) << true << QPoint(2, 1) << 1;
}

void EditingWindowTest::enterAndDownKeys()
{
    QFETCH(int, col);
    QFETCH(bool, lastRow);
    QFETCH(int, key);
    QFETCH(bool, editing);
    QFETCH(QPoint, offset);
    QFETCH(int, grown);
    Window w;
    QVERIFY(w.start());
    const int rows = w.form.sheetModel().lastRow();
    const int row = lastRow ? rows : 5;
    w.grid()->setCurrentCell(col, row);
    if (editing) {
        w.keys(u"x"_s);
        QVERIFY(w.editor());
    }
    w.press(Qt::Key(key));
    QCOMPARE(w.current(), QPoint(offset.x(), row + offset.y()));
    QCOMPARE(w.form.sheetModel().lastRow(), rows + grown);
    if (editing)
        QCOMPARE(w.cell(col, row), u"x"_s);
    QVERIFY(w.clean());
}

void EditingWindowTest::palettePagesAndPlacement()
{
    Window w;
    QVERIFY(w.start());
    QWidget *palette = w.form.paletteWindow;
    QVERIFY(palette->isHidden());
    QCOMPARE(w.form.symbolPalette->buttonCount(), 108);
    QCOMPARE(w.form.functionPalette->buttonCount(), 15);
    QStringList labels;
    QVERIFY(loadLabels(w.folder.programFolder(), labels));
    QCOMPARE(w.form.notesPalette->buttonCount(), labels.size());
    for (QToolButton *b : w.form.symbolPalette->buttons()) {
        QVERIFY(b->width() >= 25);
        QVERIFY(b->height() >= 23);
    }

    w.form.specialCharsAction->trigger();
    QVERIFY(palette->isVisible());
    QCOMPARE(palette->windowTitle(), u"特殊字符"_s);
    QCOMPARE(palette->pos(), QPoint(225, 70));
    QCOMPARE(palette->size(), QSize(308, 218));
    QCOMPARE(w.form.palettePages->currentIndex(), 0);
    // Nine rows of twelve.
    const QList<QToolButton *> chars = w.form.symbolPalette->buttons();
    QCOMPARE(chars.at(11)->y(), chars.at(0)->y());
    QVERIFY(chars.at(12)->y() > chars.at(0)->y());
    QCOMPARE(chars.at(107)->y(), chars.at(96)->y());
    QVERIFY(chars.at(107)->geometry().bottom() < palette->height());

    palette->move(400, 300);
    w.form.functionsAction->trigger();
    QCOMPARE(palette->windowTitle(), u"函数"_s);
    QCOMPARE(palette->pos(), QPoint(400, 300)); // already shown: it stays where it is
    QCOMPARE(palette->width(), 448);
    QVERIFY(palette->height() >= 80);
    for (QToolButton *b : w.form.functionPalette->buttons())
        QVERIFY(b->geometry().bottom() < palette->height());

    w.form.notesAction->trigger();
    QCOMPARE(palette->windowTitle(), u"标注"_s);
    QCOMPARE(palette->size(), w.form.editing().labelPaletteSize());
    QCOMPARE(w.form.palettePages->currentIndex(), 2);

    palette->hide();
    w.form.functionsAction->trigger();
    QCOMPARE(palette->pos(), QPoint(225, 70));

    // The palette belongs to the project: Close hides it, the next project brings it back.
    w.form.closeProjectAction->trigger();
    QVERIFY(palette->isHidden());
    w.form.newProjectAction->trigger();
    QVERIFY(palette->isVisible());
    QCOMPARE(w.form.palettePages->currentIndex(), 1);
    QVERIFY(w.clean());
}

void EditingWindowTest::paletteButtonsInsertIntoTheEditedCell_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::newRow("× in the expression") << 0 << u"×"_s << 3 << u"2*"_s;
    QTest::newRow("÷ in the expression") << 0 << u"÷"_s << 3 << u"2/"_s;
    QTest::newRow("other symbol in the expression") << 0 << u"π"_s << 3 << u"2[π]"_s;
    QTest::newRow("× in the item name") << 0 << u"×"_s << 2 << u"2×"_s;
    QTest::newRow("function in the expression") << 1 << u"sqrt()[开方]"_s << 3 << u"2sqrt()"_s;
    QTest::newRow("power") << 1 << u"^[方]"_s << 3 << u"2^"_s;
    QTest::newRow("label in the position") << 2 << u"外墙"_s << 1 << u"2外墙"_s;
    QTest::newRow("label in the expression") << 2 << u"外墙"_s << 3 << u"2[外墙]"_s;
}

void EditingWindowTest::paletteButtonsInsertIntoTheEditedCell()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(int, col);
    QFETCH(QString, text);
    Window w;
    QVERIFY(w.start());
    w.form.setModified(false);
    w.grid()->setCurrentCell(col, 4);
    w.keys(u"2"_s);
    QVERIFY(w.editor());
    PaletteToolbar *bars[] = {w.form.symbolPalette, w.form.functionPalette, w.form.notesPalette};
    QToolButton *b = button(bars[page], caption);
    QVERIFY(b);
    b->click();
    QCOMPARE(w.editor()->text(), text);
    QVERIFY(w.form.isModified());
    QCOMPARE(QApplication::clipboard()->text(), text.mid(1));
}

// With no editor open the palette opens the current cell's editor; in an evaluated
// expression the text goes before "=", so that the commit keeps it.
void EditingWindowTest::paletteWithoutEditorInsertsBeforeTheResult()
{
    Window w;
    QVERIFY(w.start());
    w.form.sheet().commitEdit(SheetCol::JSBDS, 4, u"2*3"_s);
    QCOMPARE(w.cell(SheetCol::JSBDS, 4), u"2*3=6"_s);
    w.grid()->setCurrentCell(SheetCol::JSBDS, 4);
    QVERIFY(!w.editor());
    QToolButton *b = button(w.form.symbolPalette, u"×"_s);
    QVERIFY(b);
    b->click();
    QVERIFY(w.editor());
    QCOMPARE(w.editor()->text(), u"2*3*=6"_s);
    w.keys(u"4"_s);
    w.press(Qt::Key_Return);
    QCOMPARE(w.cell(SheetCol::JSBDS, 4), u"2*3*4=24"_s);
    QCOMPARE(w.cell(SheetCol::gcl, 4), u"24"_s);
}

// 「jw()」 leaves the caret inside its parentheses: the argument typed next goes there.
void EditingWindowTest::functionFromThePaletteTakesItsArgumentBetweenItsParentheses()
{
    Window w;
    QVERIFY(w.start());
    w.grid()->setCurrentCell(SheetCol::JSBDS, 4);
    w.keys(u"2*"_s);
    QVERIFY(w.editor());
    QToolButton *b = button(w.form.functionPalette, u"jw()[取整进一]"_s);
    QVERIFY(b);
    b->click();
    QCOMPARE(w.editor()->cursorPosition(), 5);
    w.keys(u"7.01"_s);
    w.press(Qt::Key_Return);
    QCOMPARE(w.cell(SheetCol::JSBDS, 4), u"2*jw(7.01)=16"_s);
    // Without parentheses nothing moves back.
    w.grid()->setCurrentCell(SheetCol::JSBDS, 5);
    w.keys(u"3"_s);
    button(w.form.functionPalette, u"^[方]"_s)->click();
    w.keys(u"2"_s);
    w.press(Qt::Key_Return);
    QVERIFY(w.cell(SheetCol::JSBDS, 5).startsWith(u"3^2="_s));
}

// Every change of the sheet's content marks the project modified, also after a save.
void EditingWindowTest::expressionCommandsAndUndoModifyTheProject()
{
    Window w;
    QVERIFY(w.start());
    w.form.sheet().commitEdit(SheetCol::JSBDS, 2, u"2*3"_s);
    w.grid()->setCurrentCell(SheetCol::JSBDS, 2);
    w.form.setModified(false);
    w.form.toggleSignAction->trigger();
    QCOMPARE(w.cell(SheetCol::JSBDS, 2), u"-(2*3)=-6"_s);
    QVERIFY(w.form.isModified());
    w.form.setModified(false); // as a save does
    w.form.undoAction->trigger();
    QCOMPARE(w.cell(SheetCol::JSBDS, 2), u"2*3=6"_s);
    QVERIFY(w.form.isModified());
    w.form.setModified(false);
    w.form.redoAction->trigger();
    QVERIFY(w.form.isModified());
    QVERIFY(w.form.saveProjectAction->isEnabled());
}

void EditingWindowTest::labelMaintenanceRebuildsThePalette()
{
    Window w;
    QVERIFY(w.start());
    const int before = w.form.notesPalette->buttonCount();
    ModalWatchdog watchdog;
    // Cancel: nothing changes.
    watchdog.expectModal([](QWidget *modal) {
        auto *form = qobject_cast<LabelListDialog *>(modal);
        QVERIFY(form);
        form->btnAdd->click();
        form->labelTable->item(form->labelTable->rowCount() - 1, 0)->setText(u"散水坡"_s);
        form->btnCancel->click();
    });
    w.form.labelListAction->trigger();
    QCOMPARE(w.form.notesPalette->buttonCount(), before);
    // OK: the file and the palette get the new label.
    watchdog.expectModal([](QWidget *modal) {
        auto *form = qobject_cast<LabelListDialog *>(modal);
        QVERIFY(form);
        form->btnAdd->click();
        form->labelTable->item(form->labelTable->rowCount() - 1, 0)->setText(u" 散水坡 "_s);
        form->btnOk->click();
    });
    w.form.labelListAction->trigger();
    QCOMPARE(w.form.notesPalette->buttonCount(), before + 1);
    QVERIFY(button(w.form.notesPalette, u"散水坡"_s));
    QCOMPARE(watchdog.failures(), QStringList());
    QVERIFY(w.clean());
}

void EditingWindowTest::labelPaletteWithoutOrWithBrokenFile()
{
    {
        Window w;
        QVERIFY(QFile::remove(w.folder.path(u"BaseData.xml"_s)));
        QVERIFY(w.start());
        QCOMPARE(w.form.notesPalette->buttonCount(), 0);
        QVERIFY(w.clean());
    }
    Window w;
    QFile file(w.folder.path(u"BaseData.xml"_s));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<BaseData><Labels><Label>梁</Label>");
    file.close();
    QStringList labels;
    QString error;
    QVERIFY(!loadLabels(w.folder.programFolder(), labels, &error));
    w.platform.expectBox(error, Platform::Answer::Ok, u"错误"_s);
    QVERIFY(w.start());
    QCOMPARE(w.form.notesPalette->buttonCount(), 0);
    QVERIFY(w.clean());
}

void EditingWindowTest::rowColoursFollowKindAndErrorFlag()
{
    Window w;
    QVERIFY(w.start());
    SettingsRecord &s = w.form.settings();
    s.NRHColor = 0x00FFFFFF;
    s.HZHColor = 0x0000FFFF; // yellow
    s.CWHColor = 0x000000FF; // red
    w.form.editing().applyColours();
    auto colour = [&](int col, int row) {
        return w.grid()->model()->index(row - 1, col).data(Qt::BackgroundRole).value<QColor>();
    };
    w.grid()->setCurrentCell(3, 3);
    w.keys(u"B*2"_s);
    w.press(Qt::Key_Return);
    w.grid()->setCurrentCell(1, 2);
    w.form.summaryRowAction->trigger(); // row 2 summary; the faulty row is now row 4
    QCOMPARE(colour(3, 4), QColor(255, 0, 0));
    QCOMPARE(colour(1, 2), QColor(255, 255, 0));
    QCOMPARE(colour(1, 5), QColor(255, 255, 255));
    w.grid()->setCurrentCell(3, 4);
    w.keys(u"2*2"_s);
    w.press(Qt::Key_Return);
    QCOMPARE(colour(3, 4), QColor(255, 255, 255));
    QCOMPARE(colour(0, 4), QColor(255, 255, 255));
    QVERIFY(w.clean());
}

void EditingWindowTest::alignments_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("action"); // 0 left, 1 centre, 2 right
    QTest::addColumn<int>("alignment"); // 0: unchanged
    QTest::addColumn<QString>("setting");
    QTest::newRow("position centred") << 1 << 1 << int(Qt::AlignHCenter) << u"JSBWType=2"_s;
    QTest::newRow("item right") << 2 << 2 << int(Qt::AlignRight) << u"XMMCType=3"_s;
    QTest::newRow("expression left") << 3 << 0 << int(Qt::AlignLeft) << u"BDSType=1"_s;
    QTest::newRow("unit right") << 5 << 2 << int(Qt::AlignRight) << u"DWType=3"_s;
    QTest::newRow("reference centred") << 6 << 1 << int(Qt::AlignHCenter) << u"YYType=2"_s;
    QTest::newRow("quantity: nothing") << 4 << 1 << 0 << QString();
}

void EditingWindowTest::alignments()
{
    QFETCH(int, col);
    QFETCH(int, action);
    QFETCH(int, alignment);
    QFETCH(QString, setting);
    Window w;
    QVERIFY(w.start());
    SettingsRecord &s = w.form.settings();
    s.JSBWType = s.XMMCType = s.BDSType = s.DWType = s.YYType = 0;
    const Qt::Alignment before = w.form.sheetModel().columnAlignment(col);
    w.form.setModified(false);
    w.grid()->setCurrentCell(col, 3);
    QAction *actions[] = {w.form.alignLeftAction, w.form.alignCenterAction, w.form.alignRightAction};
    actions[action]->trigger();
    const Qt::Alignment now = w.form.sheetModel().columnAlignment(col) & Qt::AlignHorizontal_Mask;
    if (alignment)
        QCOMPARE(int(now), alignment);
    else
        QCOMPARE(w.form.sheetModel().columnAlignment(col), before);
    const QString types = u"JSBWType=%1 XMMCType=%2 BDSType=%3 DWType=%4 YYType=%5"_s.arg(
        s.JSBWType).arg(s.XMMCType).arg(s.BDSType).arg(s.DWType).arg(s.YYType);
    if (!setting.isEmpty())
        QVERIFY2(types.contains(setting), qPrintable(types));
    else
        QCOMPARE(types, u"JSBWType=0 XMMCType=0 BDSType=0 DWType=0 YYType=0"_s);
    QVERIFY(!w.form.isModified());
}

void EditingWindowTest::decimalLimits()
{
    Window w;
    QVERIFY(w.start());
    SettingsRecord &s = w.form.settings();
    s.XSW = 2;
    w.form.sheet().setDecimals(2);
    w.grid()->setCurrentCell(2, 2);
    w.keys(u"墙"_s);
    w.press(Qt::Key_Return);
    w.keys(u"10/3"_s);
    w.press(Qt::Key_Return);
    w.grid()->setCurrentCell(1, 1);
    w.form.summaryRowAction->trigger(); // summary row 1 over 墙 in row 3
    QCOMPARE(w.cell(3, 3), u"10/3=3.33"_s);
    QCOMPARE(w.cell(3, 1), u"墙=3.33"_s);
    w.form.setModified(false);

    w.form.moreDecimalsAction->trigger();
    QCOMPARE(s.XSW, 3);
    QCOMPARE(s.numberFormat, u"0.###"_s);
    QCOMPARE(w.cell(3, 3), u"10/3=3.333"_s);
    QCOMPARE(w.cell(4, 3), u"3.333"_s);
    QCOMPARE(w.cell(3, 1), u"墙=3.333"_s);
    QVERIFY(w.form.isModified());

    // The setting follows undo and redo of the change, and later edits use it.
    w.form.undoAction->trigger();
    QCOMPARE(w.cell(3, 3), u"10/3=3.33"_s);
    QCOMPARE(s.XSW, 2);
    QCOMPARE(s.numberFormat, u"0.##"_s);
    QCOMPARE(w.form.sheet().decimals(), 2);
    w.form.redoAction->trigger();
    QCOMPARE(w.cell(3, 3), u"10/3=3.333"_s);
    QCOMPARE(s.XSW, 3);
    w.form.undoAction->trigger();
    w.form.sheet().commitEdit(SheetCol::JSBDS, 4, u"1/3"_s);
    QCOMPARE(w.cell(3, 4), u"1/3=0.33"_s);
    w.form.moreDecimalsAction->trigger();

    s.XSW = 7;
    w.form.setModified(false);
    w.platform.expectBox(u"小数位最多可以保留7位！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.moreDecimalsAction->trigger();
    QCOMPARE(s.XSW, 7);
    QCOMPARE(w.cell(3, 3), u"10/3=3.333"_s);
    QVERIFY(!w.form.isModified());

    s.XSW = 1;
    w.form.fewerDecimalsAction->trigger();
    QCOMPARE(s.XSW, 0);
    QCOMPARE(w.cell(3, 3), u"10/3=3"_s);
    w.platform.expectBox(u"小数位已经为0！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.fewerDecimalsAction->trigger();
    QCOMPARE(s.XSW, 0);
    for (const auto &box : w.platform.shownBoxes())
        QCOMPARE(box.icon, Platform::Icon::Question);
    QVERIFY(w.clean());
}

void EditingWindowTest::fontViewTogglesAndStatusBar()
{
    Window w;
    QVERIFY(w.start());
    QFont chosen(u"Noto Sans CJK SC"_s, 14);
    w.platform.expectFont(chosen, true);
    w.form.fontAction->trigger();
    QCOMPARE(w.form.font().pointSize(), 14);
    QCOMPARE(w.grid()->font().pointSize(), 14);
    QFont other(u"Noto Serif CJK SC"_s, 20);
    w.platform.expectFont(other, false);
    w.form.fontAction->trigger();
    QCOMPARE(w.form.font().pointSize(), 14);

    QVERIFY(w.form.toolbarToggle->isChecked());
    w.form.toolbarToggle->trigger();
    QVERIFY(w.form.mainToolBar->isHidden());
    w.form.toolbarToggle->trigger();
    QVERIFY(!w.form.mainToolBar->isHidden());
    w.form.statusBarToggle->trigger();
    QVERIFY(w.form.statusBarWidget->isHidden());
    w.form.statusBarToggle->trigger();
    QVERIFY(!w.form.statusBarWidget->isHidden());

    // Hints in panel 1; the mouse over the sheet brings the help hint back.
    w.form.moreDecimalsAction->showStatusText(w.form.mainToolBar);
    QCOMPARE(w.form.statusPanels[1]->text(), u"增加小数位"_s);
    QTest::mouseMove(w.grid()->viewport(), QPoint(50, 50));
    QCOMPARE(w.form.statusPanels[1]->text(), u" 查看帮助请按F1"_s);

    // A double click opens the maker's address only within panel 2, ends included.
    QWidget *panel2 = w.form.statusPanels[2];
    const int left = panel2->x();
    const int right = panel2->x() + panel2->width();
    const int y = panel2->y() + 2;
    for (int x : {left - 3, left, (left + right) / 2, right, right + 3})
        QTest::mouseDClick(w.form.statusBarWidget, Qt::LeftButton, {}, QPoint(x, y));
    QCOMPARE(w.platform.openedUrls().size(), 3);
    // A real double click lands on the panel itself and reaches the status bar from there.
    QTest::mouseDClick(panel2, Qt::LeftButton, {}, panel2->rect().center());
    QTest::mouseDClick(w.form.statusPanels[1], Qt::LeftButton, {},
                       w.form.statusPanels[1]->rect().center());
    QCOMPARE(w.platform.openedUrls().size(), 4);
    QCOMPARE(w.platform.openedUrls().first(), panel2->property("text").toString());
    QVERIFY(w.clean());
}

QTEST_MAIN(EditingWindowTest)
#include "tst_editingwindow.moc"
