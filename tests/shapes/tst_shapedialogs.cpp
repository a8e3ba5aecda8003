// The component calculator and the shape library editor on real windows, offscreen, with
// boxes and file dialogs answered from a script; the main window's side of both.

#include "datasetmodel.h"
#include "mainwindow.h"
#include "shapecalculator.h"
#include "shapeeditor.h"
#include "shapefixture.h"
#include "shapepanels.h"
#include "sheetview.h"
#include "valstringgrid.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

#define VERIFY_SCRIPT(p) QVERIFY2((p).clean(), qPrintable((p).report()))

namespace {

const QString BadValue = u"请正确输入参数值！"_s;

QStringList gridColumn(ValStringGrid *grid, int col)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->cells(col, row);
    return out;
}

QLineEdit *openCellEditor(QAbstractItemView *view, const QModelIndex &index)
{
    view->setCurrentIndex(index);
    view->edit(index);
    return view->findChild<QLineEdit *>();
}

void typeText(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

QByteArray bitmapBytes(const QColor &colour)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

class TestShapeDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShapeFixture> fx;
    qint64 m_box = 0, m_none = 0, m_pit = 0;

    void addLibrary()
    {
        m_box = fx->addShape(u"box"_s, {{u"A"_s, 2}, {u"B"_s, 1.5}, {u"H"_s, 0.5}},
                             {{u"V"_s, u"A*B*H"_s}, {u"S"_s, u"A*B"_s}},
                             bitmapBytes(Qt::red));
        m_none = fx->addShape(u"none"_s, {}, {{u"K"_s, u"2*3"_s}});
        m_pit = fx->addShape(u"pit"_s, {{u"D"_s, 1.25}}, {{u"R"_s, u"D/2"_s}});
    }

    std::unique_ptr<ShapeCalculator> openCalculator()
    {
        auto form = std::make_unique<ShapeCalculator>(fx->conn, fx->platform);
        form->Prepare();
        form->show();
        return form;
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale::c());
        fx = std::make_unique<ShapeFixture>();
        QVERIFY(fx->open());
    }
    void cleanup()
    {
        VERIFY_SCRIPT(fx->platform);
        fx.reset();
        QLocale::setDefault(QLocale::system());
    }

    // --- The calculator ------------------------------------------------------------------

    void calculatorOnAnEmptyLibraryRefusesToCompute()
    {
        auto form = openCalculator();
        QCOMPARE(form->pictures->count(), 0);
        QCOMPARE(form->formulaList->model()->rowCount(), 0);
        QCOMPARE(gridColumn(form->paramGrid, 0), (QStringList{u"参数名"_s, QString()}));
        QCOMPARE(gridColumn(form->paramGrid, 1), (QStringList{u"参数值"_s, QString()}));
        fx->platform.expectBox(BadValue, Platform::Answer::Ok, u"提示"_s);
        form->btnCalc->click();
        QCOMPARE(fx->platform.shownBoxes().constLast().icon, Platform::Icon::Information);
    }

    void openingShowsTheFirstShapeWithItsDefaultsAndResetsOnlyItsResults()
    {
        addLibrary();
        auto form = openCalculator();
        QCOMPARE(form->windowTitle(), u"选择参数化图形"_s);
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!form->isModal());
        QCOMPARE(form->size(), QSize(693, 512));
        QCOMPARE(form->pictures->count(), 3);
        QCOMPARE(form->pictures->current(), 0);
        QVERIFY(!form->pictures->picture(0)->pixmap().isNull());
        QCOMPARE(gridColumn(form->paramGrid, 0),
                 (QStringList{u"参数名"_s, u"A"_s, u"B"_s, u"H"_s}));
        QCOMPARE(gridColumn(form->paramGrid, 1),
                 (QStringList{u"参数值"_s, u"2"_s, u"1.5"_s, u"0.5"_s}));
        QCOMPARE(form->paramGrid->columnWidth(0), 80);
        QCOMPARE(form->paramGrid->columnWidth(1), 100);
        QCOMPARE(form->paramGrid->rowHeight(1), 21);
        QCOMPARE(fx->results(m_box), (QList<double>{0, 0}));
        QCOMPARE(fx->results(m_none), QList<double>{7});
        QAbstractItemModel *list = form->formulaList->model();
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->headerData(0, Qt::Horizontal).toString(), u"公式名称"_s);
        QCOMPARE(list->headerData(3, Qt::Horizontal).toString(), u"计算结果"_s);
        QVERIFY(form->formulaList->isColumnHidden(2));
        QCOMPARE(form->formulaList->columnWidth(1), 445);
    }

    void computingUsesTheTypedValues()
    {
        addLibrary();
        auto form = openCalculator();
        form->paramGrid->setCells(1, 1, u" 3 "_s);
        form->paramGrid->setCells(1, 3, u"1e-1"_s);
        form->btnCalc->click();
        QCOMPARE(fx->results(m_box), (QList<double>{0.45, 4.5}));
        // A value still in the cell editor counts too.
        QLineEdit *editor = openCellEditor(form->paramGrid,
                                           form->paramGrid->model()->index(2, 1));
        QVERIFY(editor);
        editor->setText(u"2"_s);
        form->calculate();
        QCOMPARE(fx->results(m_box), (QList<double>{0.6, 6}));
        QCOMPARE(form->formulaList->model()->index(0, 3).data().toString(), u"0.6"_s);
    }

    void aValueThatIsNoNumberInTheLocaleStopsAtItsCell_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("comma where the point is the separator") << QLocale::c() << u"1,5"_s << false;
        QTest::newRow("empty") << QLocale::c() << QString() << false;
        QTest::newRow("letters") << QLocale::c() << u"2m"_s << false;
        QTest::newRow("not finite") << QLocale::c() << u"inf"_s << false;
        QTest::newRow("comma where it is the separator") << QLocale(QLocale::German) << u"1,5"_s << true;
        QTest::newRow("point where the comma is") << QLocale(QLocale::German) << u"1.5"_s << false;
    }
    void aValueThatIsNoNumberInTheLocaleStopsAtItsCell()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QLocale::setDefault(locale);
        addLibrary();
        auto form = openCalculator();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->btnCalc->setFocus();
        form->paramGrid->setCells(1, 1, u"2"_s);
        form->paramGrid->setCells(1, 3, u"2"_s);
        form->paramGrid->setCells(1, 2, typed);
        if (!accepted)
            fx->platform.expectBox(BadValue);
        form->btnCalc->click();
        if (accepted) {
            QCOMPARE(fx->results(m_box), (QList<double>{6, 3}));
        } else {
            QCOMPARE(fx->results(m_box), (QList<double>{0, 0}));
            QCOMPARE(form->paramGrid->selectedRow(), 2);
            QCOMPARE(form->paramGrid->selectedCol(), 1);
            QVERIFY(form->paramGrid->hasFocus());
        }
    }

    void enterMovesDownAndComputesOnTheLastRow()
    {
        addLibrary();
        auto form = openCalculator();
        ValStringGrid *grid = form->paramGrid;
        grid->setFocus();
        grid->selectCell(1, 1);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->selectedRow(), 2);
        QCOMPARE(fx->results(m_box), (QList<double>{0, 0}));

        // Typed into the cell editor: Enter commits the text, then moves on.
        QLineEdit *editor = openCellEditor(grid, grid->model()->index(2, 1));
        QVERIFY(editor);
        editor->setText(u"4"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(grid->selectedRow(), 3);
        QCOMPARE(grid->cells(1, 2), u"4"_s);

        editor = openCellEditor(grid, grid->model()->index(3, 1));
        QVERIFY(editor);
        editor->setText(u"0.25"_s);
        QTest::keyClick(editor, Qt::Key_Enter);
        QTRY_COMPARE(fx->results(m_box), (QList<double>{2, 8}));
        QCOMPARE(grid->selectedRow(), 3);
    }

    void pickingAShapeFillsItsDefaultsAndClickingThePictureAgainRestoresThem()
    {
        addLibrary();
        auto form = openCalculator();
        form->paramGrid->setCells(1, 1, u"9"_s);
        form->btnCalc->click();
        QCOMPARE(fx->results(m_box), (QList<double>{6.75, 13.5}));

        // The same picture again: defaults back, results kept.
        QTest::mouseClick(form->pictures->picture(0), Qt::LeftButton);
        QCOMPARE(form->paramGrid->cells(1, 1), u"2"_s);
        QCOMPARE(fx->results(m_box), (QList<double>{6.75, 13.5}));

        // Another shape: its parameters, its results reset to 0.
        QTest::mouseClick(form->pictures->picture(2), Qt::LeftButton);
        QCOMPARE(form->pictures->current(), 2);
        QCOMPARE(form->currentPolyID(), m_pit);
        QCOMPARE(gridColumn(form->paramGrid, 0), (QStringList{u"参数名"_s, u"D"_s}));
        QCOMPARE(gridColumn(form->paramGrid, 1), (QStringList{u"参数值"_s, u"1.25"_s}));
        QCOMPARE(fx->results(m_pit), QList<double>{0});
        QCOMPARE(form->formulaList->model()->index(0, 0).data().toString(), u"R"_s);
    }

    void typedValuesAreKeptPerShapeUntilThePictureIsClickedAgain()
    {
        addLibrary();
        ShapeValueMemory memory;
        auto form = std::make_unique<ShapeCalculator>(fx->conn, fx->platform, nullptr, &memory);
        form->Prepare();
        form->show();
        form->paramGrid->setCells(1, 1, u"9"_s);
        QTest::mouseClick(form->pictures->picture(2), Qt::LeftButton);
        form->paramGrid->setCells(1, 1, u"3"_s);
        QTest::mouseClick(form->pictures->picture(0), Qt::LeftButton);
        QCOMPARE(gridColumn(form->paramGrid, 1),
                 (QStringList{u"参数值"_s, u"9"_s, u"1.5"_s, u"0.5"_s}));
        QTest::mouseClick(form->pictures->picture(2), Qt::LeftButton);
        QCOMPARE(form->paramGrid->cells(1, 1), u"3"_s);

        // Closed and opened again (as the main window does, which keeps the memory).
        form->close();
        form = std::make_unique<ShapeCalculator>(fx->conn, fx->platform, nullptr, &memory);
        form->Prepare();
        QCOMPARE(form->paramGrid->cells(1, 1), u"9"_s);
        // The picture of the current shape brings the defaults back, for good.
        QTest::mouseClick(form->pictures->picture(0), Qt::LeftButton);
        QCOMPARE(form->paramGrid->cells(1, 1), u"2"_s);
        form->Prepare();
        QCOMPARE(form->paramGrid->cells(1, 1), u"2"_s);
    }

    void writingSendsTheChosenFormulaWithItsValues()
    {
        addLibrary();
        auto form = openCalculator();
        QStringList written;
        connect(form.get(), &ShapeCalculator::writeRequested, this,
                [&written](const QString &e) { written << e; });
        // The first formula is chosen when a shape is shown.
        QCOMPARE(form->formulaList->currentIndex().row(), 0);
        form->paramGrid->setCells(1, 2, u"-1.25"_s);
        form->btnWrite->click();
        form->formulaList->setCurrentIndex(form->formulaList->model()->index(1, 0));
        form->btnWrite->click();
        QCOMPARE(written, (QStringList{u"2*(-1.25)*0.5[box]"_s, u"2*(-1.25)[box]"_s}));
        // A value that is no number stops as the computation does.
        form->paramGrid->setCells(1, 3, u"x"_s);
        fx->platform.expectBox(BadValue, Platform::Answer::Ok, u"提示"_s);
        form->btnWrite->click();
        QCOMPARE(written.size(), 2);
        // A formula that cannot be computed is not written.
        fx->conn.exec(u"update CSPolyRetVal set RetValFunc = 'Q*2' where PolyID = :id"_s,
                      {{u"id"_s, m_none}});
        QTest::mouseClick(form->pictures->picture(1), Qt::LeftButton);
        fx->platform.expectBox(u"该公式计算错误，不能写入计算稿！"_s, Platform::Answer::Ok, u"提示"_s);
        form->paramGrid->setCells(1, 1, u"1"_s);
        form->btnWrite->click();
        QCOMPARE(written.size(), 2);
    }

    void aShapeWithoutParametersShowsAnEmptyValueRow()
    {
        addLibrary();
        auto form = openCalculator();
        QTest::mouseClick(form->pictures->picture(1), Qt::LeftButton);
        QCOMPARE(gridColumn(form->paramGrid, 0), (QStringList{u"参数名"_s, QString()}));
        QCOMPARE(gridColumn(form->paramGrid, 1), (QStringList{u"参数值"_s, QString()}));
        QCOMPARE(fx->results(m_none), QList<double>{0});
    }

    void closingDestroysTheCalculator()
    {
        addLibrary();
        QPointer<ShapeCalculator> form = openCalculator().release();
        QTest::keyClick(form.data(), Qt::Key_Escape);
        QTRY_VERIFY(form.isNull());
    }

    // --- The editor -------------------------------------------------------------------------

    void editorOnAnEmptyLibraryOnlyAddsAShape()
    {
        ShapeEditor editor(fx->conn, fx->platform);
        editor.show();
        QCOMPARE(editor.windowTitle(), u"参数化图形编辑"_s);
        QCOMPARE(editor.size(), QSize(899, 746));
        for (QAction *a : {editor.tbxDeleteShape, editor.tbxSetPicture, editor.tbxAddParam,
                           editor.tbxDeleteParam, editor.tbxAddFormula, editor.tbxDeleteFormula,
                           editor.tbxCalc})
            a->trigger();
        for (const char *table : {"CSPoly", "CSPolyParam", "CSPolyRetVal"})
            QCOMPARE(fx->conn.scalar(u"select count(*) from "_s + QLatin1StringView(table)).toInt(), 0);

        editor.tbxAddShape->trigger();
        QCOMPARE(editor.pictures->count(), 1);
        QCOMPARE(editor.pictures->nameBox(0)->text(), u"新图形"_s);
        QCOMPARE(fx->conn.scalar(u"select PolyName || '/' || PolyType from CSPoly"_s).toString(),
                 u"新图形/0"_s);
    }

    void newParametersAndFormulasGetTheirDefaultsAndDeletingAsksFirst()
    {
        addLibrary();
        ShapeEditor editor(fx->conn, fx->platform);
        editor.show();
        QTest::mouseClick(editor.pictures->picture(1), Qt::LeftButton); // "none": one formula
        QCOMPARE(editor.paramSet().recordCount(), 0);

        // No parameters: deleting one and computing do nothing.
        editor.tbxDeleteParam->trigger();
        editor.tbxCalc->trigger();
        QCOMPARE(fx->results(m_none), QList<double>{7});

        editor.tbxAddParam->trigger();
        QCOMPARE(fx->conn.scalar(u"select ParamName || '/' || DefVal || '/' || ParamID || '/' || "
                                 "InputMode || '/' || OrderNum from CSPolyParam where PolyID = :id"_s,
                                 {{u"id"_s, m_none}}).toString(),
                 u"新参数/0.0/0/0/0"_s);
        QCOMPARE(editor.paramTable->model()->rowCount(), 1);
        QCOMPARE(editor.paramTable->model()->index(0, 0).data().toString(), u"新参数"_s);

        editor.tbxAddFormula->trigger();
        QCOMPARE(fx->conn.scalar(u"select RetValName || '/' || coalesce(RetValFunc, '') || '/' || "
                                 "RetValID from CSPolyRetVal where PolyID = :id and rowid = "
                                 "(select max(rowid) from CSPolyRetVal)"_s,
                                 {{u"id"_s, m_none}}).toString(),
                 u"新公式//0"_s);

        // No keeps the formula, Yes deletes the current one.
        editor.formulaTable->setCurrentIndex(editor.formulaTable->model()->index(1, 0));
        fx->platform.expectBox(u"删除当前公式确认？"_s, Platform::Answer::No, u"确认"_s);
        editor.tbxDeleteFormula->trigger();
        QCOMPARE(editor.formulaSet().recordCount(), 2);
        fx->platform.expectBox(u"删除当前公式确认？"_s, Platform::Answer::Yes, u"确认"_s);
        editor.tbxDeleteFormula->trigger();
        QCOMPARE(editor.formulaTable->model()->rowCount(), 1);
        QCOMPARE(editor.formulaTable->model()->index(0, 0).data().toString(), u"K"_s);

        fx->platform.expectBox(u"删除当前参数确认？"_s, Platform::Answer::Yes, u"确认"_s);
        editor.tbxDeleteParam->trigger();
        QCOMPARE(fx->conn.scalar(u"select count(*) from CSPolyParam where PolyID = :id"_s,
                                 {{u"id"_s, m_none}}).toInt(), 0);
        QCOMPARE(fx->platform.shownBoxes().constLast().icon, Platform::Icon::Question);
    }

    void deletingAShapeLeavesItsRowsButNoShapeShowsThem()
    {
        addLibrary();
        {
            ShapeEditor editor(fx->conn, fx->platform);
            editor.show();
            fx->platform.expectBox(u"删除当前图标确认？"_s, Platform::Answer::No);
            editor.tbxDeleteShape->trigger();
            QCOMPARE(editor.pictures->count(), 3);

            fx->platform.expectBox(u"删除当前图标确认？"_s, Platform::Answer::Yes);
            editor.tbxDeleteShape->trigger();
            QCOMPARE(editor.pictures->count(), 2);
            QCOMPARE(editor.pictures->nameBox(0)->text(), u"none"_s);
            QCOMPARE(fx->conn.scalar(u"select count(*) from CSPoly where PolyID = :id"_s,
                                     {{u"id"_s, m_box}}).toInt(), 0);
            QCOMPARE(fx->conn.scalar(u"select count(*) from CSPolyParam where PolyID = :id"_s,
                                     {{u"id"_s, m_box}}).toInt(), 3);

            // A new shape never takes the deleted shape's rows.
            editor.tbxAddShape->trigger();
            QCOMPARE(editor.pictures->current(), 2);
            QCOMPARE(editor.paramTable->model()->rowCount(), 0);
            QCOMPARE(editor.formulaTable->model()->rowCount(), 0);
        }
        auto form = openCalculator();
        QCOMPARE(form->pictures->count(), 3);
        QCOMPARE(gridColumn(form->paramGrid, 0), (QStringList{u"参数名"_s, QString()}));
    }

    void settingAPictureStoresTheFileUnchangedAndABadFileChangesNothing()
    {
        addLibrary();
        QTemporaryDir dir;
        const QString good = dir.filePath(u"图.bmp"_s);
        const QByteArray bytes = bitmapBytes(Qt::blue);
        QFile out(good);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        const QString text = dir.filePath(u"text.bmp"_s);
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("not a picture");
        t.close();
        const QString missing = dir.filePath(u"missing.bmp"_s);

        ShapeEditor editor(fx->conn, fx->platform);
        editor.show();
        auto stored = [&] {
            return fx->conn.scalar(u"select PolyImage from CSPoly where PolyID = :id"_s,
                                   {{u"id"_s, m_box}}).toByteArray();
        };
        const QByteArray before = stored();

        fx->platform.expectOpenFile(QString()); // cancelled
        editor.tbxSetPicture->trigger();
        for (const QString &bad : {text, missing}) {
            fx->platform.expectOpenFile(bad);
            fx->platform.expectBox(u"无法读取图形文件“%1”。"_s.arg(bad), Platform::Answer::Ok,
                                   u"错误"_s);
            editor.tbxSetPicture->trigger();
            QCOMPARE(stored(), before);
            QCOMPARE(editor.shapeSet().state(), db::DataSet::State::Browse);
        }

        fx->platform.expectOpenFile(good);
        QTest::mouseDClick(editor.pictures->picture(0), Qt::LeftButton);
        QCOMPARE(stored(), bytes);
        QCOMPARE(editor.pictures->picture(0)->pixmap().toImage().pixelColor(79, 55), QColor(Qt::blue));
    }

    void fullWidthCharactersAreTypedAsAscii()
    {
        addLibrary();
        ShapeEditor editor(fx->conn, fx->platform);
        editor.show();
        QLineEdit *cell = openCellEditor(editor.formulaTable, editor.formulaTable->model()->index(0, 1));
        QVERIFY(cell);
        cell->clear();
        for (const QString &c : {u"Ｌ"_s, u"＊"_s, u"２"_s, u"×"_s, u"b"_s})
            typeText(cell, c);
        // An input method commits whole strings.
        QInputMethodEvent im;
        im.setCommitString(u"（Ａ）"_s);
        QApplication::sendEvent(cell, &im);
        QCOMPARE(cell->text(), u"L＊2×b(A)"_s);
        QTest::keyClick(cell, Qt::Key_Return);
        QTRY_COMPARE(fx->conn.scalar(u"select RetValFunc from CSPolyRetVal where PolyID = :id "
                                     "and RetValName = 'V'"_s, {{u"id"_s, m_box}}).toString(),
                     u"L＊2×b(A)"_s);

        // The parameter grid does the same.
        cell = openCellEditor(editor.paramTable, editor.paramTable->model()->index(0, 0));
        QVERIFY(cell);
        cell->clear();
        typeText(cell, u"Ｌ"_s);
        typeText(cell, u"１"_s);
        QCOMPARE(cell->text(), u"L1"_s);
    }

    void closingTheEditorDropsAnOpenCellEdit()
    {
        addLibrary();
        auto editor = std::make_unique<ShapeEditor>(fx->conn, fx->platform);
        editor->show();
        QLineEdit *cell = openCellEditor(editor->formulaTable, editor->formulaTable->model()->index(0, 1));
        QVERIFY(cell);
        cell->setText(u"A*9"_s);
        editor->close();
        editor.reset();
        QCOMPARE(fx->conn.scalar(u"select RetValFunc from CSPolyRetVal where PolyID = :id "
                                 "and RetValName = 'V'"_s, {{u"id"_s, m_box}}).toString(),
                 u"A*B*H"_s);
    }

    void movingToAnotherShapePostsTheCellBeingTyped()
    {
        addLibrary();
        ShapeEditor editor(fx->conn, fx->platform);
        editor.show();
        QLineEdit *cell = openCellEditor(editor.paramTable, editor.paramTable->model()->index(2, 0));
        QVERIFY(cell);
        cell->setText(u"H1"_s);
        QTest::mouseClick(editor.pictures->picture(2), Qt::LeftButton);
        QCOMPARE(editor.paramTable->model()->index(0, 0).data().toString(), u"D"_s);
        QCOMPARE(fx->conn.scalar(u"select group_concat(ParamName) from CSPolyParam "
                                 "where PolyID = :id"_s, {{u"id"_s, m_box}}).toString(),
                 u"A,B,H1"_s);
    }

    void tryingTheFormulasPostsTypedEditsAndComputesWithTheDefaults()
    {
        addLibrary();
        ShapeEditor editor(fx->conn, fx->platform);
        editor.show();
        // A default typed in the grid and a name still being typed.
        QVERIFY(editor.paramTable->model()->setData(editor.paramTable->model()->index(0, 1), u"4"_s));
        QLineEdit *name = editor.pictures->nameBox(0);
        name->setText(u"矩形"_s);
        name->setModified(true);
        QLineEdit *cell = openCellEditor(editor.formulaTable, editor.formulaTable->model()->index(1, 1));
        QVERIFY(cell);
        cell->setText(u"A*B*2"_s);

        editor.tbxCalc->trigger();
        QCOMPARE(fx->results(m_box), (QList<double>{3, 12}));
        QCOMPARE(editor.formulaTable->model()->index(0, 2).data().toString(), u"3"_s);
        QCOMPARE(fx->conn.scalar(u"select PolyName from CSPoly where PolyID = :id"_s,
                                 {{u"id"_s, m_box}}).toString(), u"矩形"_s);

        // A default that is no number is refused and reported; so is one with a group
        // separator, which the calculator would refuse too (「2,500」 is not 2500).
        for (const QString &text : {u"abc"_s, u"2,500"_s}) {
            fx->platform.expectBox(u"“%1”不是有效的数值。"_s.arg(text), Platform::Answer::Ok,
                                   u"错误"_s);
            QVERIFY(!editor.paramTable->model()->setData(editor.paramTable->model()->index(0, 1), text));
            QCOMPARE(editor.paramTable->model()->index(0, 1).data().toString(), u"4"_s);
        }
    }

    // --- The main window ---------------------------------------------------------------------

    void mainWindowOpensReopensAndDropsTheCalculatorWithTheProject()
    {
        TempProgramFolder folder;
        ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
        MainWindow form(platform);
        QVERIFY(form.initialize());
        form.show();
        QVERIFY(!form.shapeCalculatorAction->isEnabled());
        form.newProjectAction->trigger();
        QVERIFY(form.shapeCalculatorAction->isEnabled());

        form.shapeCalculatorAction->trigger();
        QPointer<ShapeCalculator> calc = form.shapeDialog();
        QVERIFY(calc);
        QVERIFY(calc->isVisible());
        QVERIFY(calc->pictures->count() >= 20); // the shipped library
        Q_EMIT calc->pictures->panelClicked(4);
        QCOMPARE(calc->pictures->current(), 4);

        // Again while open: the same window, back at the first shape.
        form.shapeCalculatorAction->trigger();
        QCOMPARE(form.shapeDialog(), calc.data());
        QCOMPARE(calc->pictures->current(), 0);

        // Closed by the user: the next use makes a new one.
        calc->btnClose->click();
        QTRY_VERIFY(calc.isNull());
        QVERIFY(!form.shapeDialog());
        form.shapeCalculatorAction->trigger();
        calc = form.shapeDialog();
        QVERIFY(calc);

        // The editor is modal and works on the same library; the open calculator no longer
        // offers a shape deleted there.
        const int shipped = calc->pictures->count();
        ModalWatchdog watchdog;
        int shown = 0;
        watchdog.expectModal([&](QWidget *w) {
            auto *editor = qobject_cast<ShapeEditor *>(w);
            if (editor && editor->pictures->count() == shipped) {
                ++shown;
                platform.expectBox(u"删除当前图标确认？"_s, Platform::Answer::Yes);
                editor->tbxDeleteShape->trigger();
            }
            w->close();
        });
        form.shapeEditorAction->trigger();
        QCOMPARE(shown, 1);
        QCOMPARE(calc->pictures->count(), shipped - 1);

        form.closeProjectAction->trigger();
        QVERIFY(calc.isNull());
        QCOMPARE(form.mainMenu->actions().at(2)->menu()->actions().first(), form.shapeCalculatorAction);

        // The editor is there without a project too.
        watchdog.expectModal([&shown](QWidget *w) {
            ++shown;
            w->close();
        });
        QVERIFY(form.shapeEditorAction->isEnabled());
        form.shapeEditorAction->trigger();
        QCOMPARE(shown, 2);
        QVERIFY(watchdog.failures().isEmpty());
        VERIFY_SCRIPT(platform);
    }

    // 「写入计算稿」 with every formula of the shipped library: the row's quantity is the
    // calculator's result, each write one undo step.
    void everyShippedFormulaWritesTheCalculatorsResult()
    {
        TempProgramFolder folder;
        ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
        MainWindow form(platform);
        QVERIFY(form.initialize());
        form.show();
        form.newProjectAction->trigger();
        form.sheet().setDecimals(2);
        form.shapeCalculatorAction->trigger();
        ShapeCalculator *calc = form.shapeDialog();
        QVERIFY(calc);
        int row = 1;
        for (int shape = 0; shape < calc->pictures->count(); ++shape) {
            Q_EMIT calc->pictures->panelClicked(shape);
            calc->btnCalc->click();
            QAbstractItemModel *list = calc->formulaList->model();
            for (int k = 0; k < list->rowCount(); ++k) {
                if (row >= form.sheetModel().lastRow())
                    form.sheetModel().setSheetRowCount(row + 10);
                form.grid()->setCurrentCell(SheetCol::Position, row);
                calc->formulaList->setCurrentIndex(list->index(k, 0));
                form.sheetModel().undoStack()->clear(); // it keeps only 50 steps
                calc->btnWrite->click();
                const QString where = u"shape %1 formula %2: "_s.arg(shape).arg(k)
                                      + form.cellText(SheetCol::JSBDS, row);
                QVERIFY2(form.cellText(SheetCol::JSBDS, row).contains(u'['), qPrintable(where));
                QCOMPARE(form.cellText(SheetCol::IsError, row), u"0"_s);
                QVERIFY2(form.cellText(SheetCol::gcl, row).toDouble()
                             == list->index(k, 3).data().toDouble(),
                         qPrintable(where));
                QCOMPARE(form.sheetModel().undoStack()->count(), 1);
                ++row;
            }
        }
        QVERIFY(row > 20);
        QVERIFY(form.isModified());
        VERIFY_SCRIPT(platform);
    }
};

QTEST_MAIN(TestShapeDialogs)
#include "tst_shapedialogs.moc"
