#include "anchoragewindow.h"
#include "scriptedplatform.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using qv::anchor::AnchorageWindow;

class TestAnchorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsWithDefaultsAndEmptyBoxes();
    void controlsSitAtTheirPlaces_data();
    void controlsSitAtTheirPlaces();
    void focusFollowsTheForm();
    void picksDoNothingUntilADiameterIsChosen();
    void everyListRecalculatesOnPick_data();
    void everyListRecalculatesOnPick();
    void fixedListsIgnoreTypedCharacters();
    void typedDiameterCompletesToTheFirstItem();
    void decimalsStartAtThreeAndApplyAtOnce();
    void weightsFollowLengthCountAndDiameterText();

private:
    QStringList results() const;
    QStringList weights() const;
    QComboBox *list(const QString &name) const;
    void pickByMouse(QComboBox *box, int index);
    void pickByKeys(QComboBox *box, Qt::Key key, int times = 1);

    std::unique_ptr<AnchorageWindow> form;
    std::unique_ptr<qv::test::ModalWatchdog> watchdog;
};

void TestAnchorWindow::init()
{
    watchdog = std::make_unique<qv::test::ModalWatchdog>();
    form = std::make_unique<AnchorageWindow>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestAnchorWindow::cleanup()
{
    form.reset();
    QVERIFY2(watchdog->failures().isEmpty(), qPrintable(watchdog->failures().join(u'\n')));
    watchdog.reset();
}

QStringList TestAnchorWindow::results() const
{
    return {form->anchorageMultiple->text(), form->anchorageLength->text(), form->bentAnchorageLength->text(), form->lapMultiple->text(),
            form->lapLength->text()};
}

QStringList TestAnchorWindow::weights() const
{
    return {form->barWeight->text(), form->totalWeight->text()};
}

QComboBox *TestAnchorWindow::list(const QString &name) const
{
    auto *box = form->findChild<QComboBox *>(name);
    Q_ASSERT(box);
    return box;
}

void TestAnchorWindow::pickByMouse(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // Item rectangles may be wider than the popup, and the popup ignores clicks outside it.
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    const QPoint at(view->viewport()->width() / 2, view->visualRect(item).center().y());
    QVERIFY2(view->viewport()->rect().contains(at),
             qPrintable(u"%1,%2 outside %3x%4"_s.arg(at.x()).arg(at.y())
                            .arg(view->viewport()->width()).arg(view->viewport()->height())));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), index);
}

// Types characters outside Latin-1 too, which QTest::keyClicks cannot.
static void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void TestAnchorWindow::pickByKeys(QComboBox *box, Qt::Key key, int times)
{
    box->setFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(box, key);
}

void TestAnchorWindow::startsWithDefaultsAndEmptyBoxes()
{
    QCOMPARE(form->windowTitle(), u"Qelvo钢筋锚固计算器"_s);
    QCOMPARE(form->size(), QSize(454, 369));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->font().pixelSize(), 12);
    QCOMPARE(AnchorageWindow().pos(), QPoint(276, 120));

    QCOMPARE(form->lengthDecimals, 3);
    QVERIFY(form->threeDecimalsButton->isChecked());
    QVERIFY(!form->fourDecimalsButton->isChecked());

    QCOMPARE(form->seismicGrade->currentText(), u"一、二级"_s);
    QCOMPARE(form->concreteGrade->currentText(), u"C30"_s);
    QCOMPARE(form->anchorageForm->currentText(), u"通常配筋形式"_s);
    QCOMPARE(form->steelGrade->currentText(), u"HRB335(Ⅱ级)"_s);
    QCOMPARE(form->barKind->currentText(), u"普通钢筋"_s);
    QCOMPARE(form->constructionState->currentText(), u"正常施工"_s);
    QCOMPARE(form->lappedShare->currentText(), u"≤25%"_s);
    QCOMPARE(form->concreteGrade->count(), 5);
    QCOMPARE(form->concreteGrade->itemText(4), u"≥C40"_s);
    QCOMPARE(form->barDiameter->count(), 22);
    QCOMPARE(form->barDiameter->itemText(0), u"5.5"_s);
    QCOMPARE(form->barDiameter->itemText(21), u"50"_s);
    QCOMPARE(form->barCount->count(), 8);
    QCOMPARE(form->barCount->itemText(7), u"8"_s);
    for (QComboBox *editable : {form->barDiameter, form->barCount}) {
        QVERIFY(editable->isEditable());
        QCOMPARE(editable->currentIndex(), -1);
        QCOMPARE(editable->currentText(), QString());
    }

    const QList<QLineEdit *> edits{form->anchorageMultiple, form->anchorageLength, form->bentAnchorageLength, form->lapMultiple,
                                   form->lapLength, form->barLength, form->barWeight, form->totalWeight};
    for (QLineEdit *edit : edits) {
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
    }
    for (int i = 0; i < edits.size(); ++i)
        QCOMPARE(edits.at(i)->isReadOnly(), i < 5);
}

void TestAnchorWindow::controlsSitAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    const auto row = [](const char *name, const char *parent, QRect r) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << r;
    };
    row("ruleGroup", "Form1", {10, 8, 433, 177});
    row("lengthGroup", "Form1", {10, 194, 433, 97});
    row("weightGroup", "Form1", {10, 297, 433, 64});
    row("threeDecimalsButton", "ruleGroup", {16, 16, 161, 25});
    row("fourDecimalsButton", "ruleGroup", {181, 16, 164, 25});
    row("seismicGrade", "ruleGroup", {15, 61, 129, 20});
    row("concreteGrade", "ruleGroup", {153, 61, 129, 20});
    row("anchorageForm", "ruleGroup", {291, 61, 129, 20});
    row("steelGrade", "ruleGroup", {15, 102, 129, 20});
    row("barKind", "ruleGroup", {153, 102, 129, 20});
    row("constructionState", "ruleGroup", {291, 102, 129, 20});
    row("barDiameter", "ruleGroup", {15, 144, 129, 20});
    row("lappedShare", "ruleGroup", {153, 144, 129, 20});
    row("anchorageMultiple", "lengthGroup", {13, 31, 129, 20});
    row("anchorageLength", "lengthGroup", {153, 30, 129, 20});
    row("bentAnchorageLength", "lengthGroup", {291, 30, 129, 20});
    row("lapMultiple", "lengthGroup", {13, 69, 129, 20});
    row("lapLength", "lengthGroup", {153, 69, 129, 20});
    row("barLength", "weightGroup", {15, 33, 98, 20});
    row("barCount", "weightGroup", {124, 32, 79, 20});
    row("barWeight", "weightGroup", {213, 32, 98, 20});
    row("totalWeight", "weightGroup", {321, 32, 98, 20});
}

void TestAnchorWindow::controlsSitAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    auto *widget = name == u"ruleGroup" || name == u"lengthGroup" || name == u"weightGroup"
                       ? form->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly)
                       : form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    // Every caption must lie inside its group, clear of the boxes (nothing cut off).
    if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(group->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
}

void TestAnchorWindow::focusFollowsTheForm()
{
    const QList<QWidget *> expected{form->threeDecimalsButton, form->fourDecimalsButton,  form->seismicGrade, form->concreteGrade, form->anchorageForm,
                                    form->steelGrade, form->barKind, form->constructionState, form->barDiameter, form->lappedShare,
                                    form->anchorageMultiple, form->anchorageLength,  form->bentAnchorageLength,  form->lapMultiple,   form->lapLength,
                                    form->barLength, form->barCount,   form->barWeight,  form->totalWeight};
    QList<QWidget *> chain;
    QWidget *w = form->threeDecimalsButton;
    do {
        if (expected.contains(w) && !chain.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != form->threeDecimalsButton);
    QCOMPARE(chain, expected);
}

void TestAnchorWindow::picksDoNothingUntilADiameterIsChosen()
{
    pickByMouse(form->concreteGrade, 0);
    pickByKeys(form->seismicGrade, Qt::Key_Down);
    QCOMPARE(form->seismicGrade->currentIndex(), 1);
    QCOMPARE(results(), QStringList(5));
    QCOMPARE(weights(), QStringList(2));
}

void TestAnchorWindow::everyListRecalculatesOnPick_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QStringList>("expected");

    // Starting from the defaults, 3 decimals, d = 25 mm.
    QTest::newRow("seismicGrade 三级, keys") << u"seismicGrade"_s << 1 << false
                                     << QStringList{u"31"_s, u"0.775"_s, u"0.685"_s, u"37.2"_s, u"0.930"_s};
    QTest::newRow("concreteGrade C20, keys") << u"concreteGrade"_s << 0 << false
                                     << QStringList{u"44"_s, u"1.100"_s, u"0.815"_s, u"52.8"_s, u"1.320"_s};
    QTest::newRow("constructionState 扰动施工, keys") << u"constructionState"_s << 1 << false
                                     << QStringList{u"37.4"_s, u"0.935"_s, u"0.749"_s, u"44.88"_s, u"1.122"_s};
    QTest::newRow("anchorageForm 机械锚固, mouse") << u"anchorageForm"_s << 1 << true
                                     << QStringList{u"23.8"_s, u"0.595"_s, u"0.613"_s, u"28.56"_s, u"0.714"_s};
    QTest::newRow("steelGrade HRB400, mouse") << u"steelGrade"_s << 2 << true
                                     << QStringList{u"41"_s, u"1.025"_s, u"0.785"_s, u"49.2"_s, u"1.230"_s};
    QTest::newRow("barKind 环氧, mouse") << u"barKind"_s << 1 << true
                                     << QStringList{u"43"_s, u"1.075"_s, u"0.805"_s, u"51.6"_s, u"1.290"_s};
    QTest::newRow("lappedShare 100%, mouse") << u"lappedShare"_s << 2 << true
                                     << QStringList{u"34"_s, u"0.850"_s, u"0.715"_s, u"54.4"_s, u"1.360"_s};
    QTest::newRow("barDiameter 28, mouse") << u"barDiameter"_s << 14 << true
                                     << QStringList{u"38"_s, u"1.064"_s, u"0.846"_s, u"45.6"_s, u"1.277"_s};
    QTest::newRow("barDiameter 26, keys") << u"barDiameter"_s << 13 << false
                                     << QStringList{u"38"_s, u"0.988"_s, u"0.785"_s, u"45.6"_s, u"1.186"_s};
}

void TestAnchorWindow::everyListRecalculatesOnPick()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(bool, byMouse);
    QTest::mouseClick(form->threeDecimalsButton, Qt::LeftButton);
    QCOMPARE(form->lengthDecimals, 3);
    pickByMouse(form->barDiameter, 12);
    QCOMPARE(results(), (QStringList{u"34"_s, u"0.850"_s, u"0.715"_s, u"40.8"_s, u"1.020"_s}));

    QComboBox *box = list(name);
    if (byMouse) {
        pickByMouse(box, index);
    } else {
        const int steps = index - box->currentIndex();
        pickByKeys(box, steps > 0 ? Qt::Key_Down : Qt::Key_Up, std::abs(steps));
        QCOMPARE(box->currentIndex(), index);
    }
    QTEST(results(), "expected");
}

void TestAnchorWindow::fixedListsIgnoreTypedCharacters()
{
    pickByMouse(form->barDiameter, 12);
    QTest::mouseClick(form->fourDecimalsButton, Qt::LeftButton);
    const QStringList before = results();
    for (QComboBox *box : {form->seismicGrade, form->concreteGrade, form->anchorageForm, form->steelGrade, form->barKind,
                           form->constructionState, form->lappedShare}) {
        const int index = box->currentIndex();
        box->setFocus();
        // Without the filter these would search the items: "C" picks C20, "H" HPB235...
        typeText(box, u"CH三5%环扰 "_s);
        QCOMPARE(box->currentIndex(), index);
    }
    QCOMPARE(results(), before); // no pick happened, so nothing recalculated
}

void TestAnchorWindow::typedDiameterCompletesToTheFirstItem()
{
    QTest::mouseClick(form->threeDecimalsButton, Qt::LeftButton);
    QComboBox *barDiameter = form->barDiameter;
    barDiameter->setFocus();
    QTest::keyClicks(barDiameter, u"ab"_s);
    QCOMPARE(barDiameter->currentText(), QString());
    QCOMPARE(results(), QStringList(5));

    QTest::keyClick(barDiameter, Qt::Key_2);
    QCOMPARE(barDiameter->currentText(), u"20"_s);
    QCOMPARE(barDiameter->lineEdit()->selectedText(), u"0"_s);
    QCOMPARE(barDiameter->currentIndex(), 9);
    QCOMPARE(results(), (QStringList{u"34"_s, u"0.680"_s, u"0.572"_s, u"40.8"_s, u"0.816"_s}));

    QTest::keyClick(barDiameter, Qt::Key_8); // replaces the completed "0"
    QCOMPARE(barDiameter->currentText(), u"28"_s);
    QCOMPARE(barDiameter->currentIndex(), 14);
    QCOMPARE(results(), (QStringList{u"38"_s, u"1.064"_s, u"0.846"_s, u"45.6"_s, u"1.277"_s}));

    // No item begins with "28.": the text stays as typed and the pick stays at 28.
    QTest::keyClick(barDiameter, Qt::Key_Period);
    QTest::keyClick(barDiameter, Qt::Key_X);
    QCOMPARE(barDiameter->currentText(), u"28."_s);
    QCOMPARE(barDiameter->currentIndex(), 14);

    // Enter is no pick: the results stay at 28 mm.
    QTest::keyClick(barDiameter, Qt::Key_Backspace);
    QTest::keyClick(barDiameter, Qt::Key_Return);
    QCOMPARE(results().at(1), u"1.064"_s);
    QCOMPARE(barDiameter->count(), 22);
}

void TestAnchorWindow::decimalsStartAtThreeAndApplyAtOnce()
{
    // No choice made: diameter 20 shows three decimals, not whole metres.
    pickByMouse(form->barDiameter, 9);
    QCOMPARE(results(), (QStringList{u"34"_s, u"0.680"_s, u"0.572"_s, u"40.8"_s, u"0.816"_s}));
    QTest::mouseClick(form->fourDecimalsButton, Qt::LeftButton);
    QCOMPARE(form->lengthDecimals, 4);
    QCOMPARE(results(),
             (QStringList{u"34"_s, u"0.6800"_s, u"0.5720"_s, u"40.8"_s, u"0.8160"_s}));
    QTest::keyClick(form->fourDecimalsButton, Qt::Key_Left); // arrow keys move the choice as a click does
    QVERIFY(form->threeDecimalsButton->isChecked());
    QCOMPARE(results(), (QStringList{u"34"_s, u"0.680"_s, u"0.572"_s, u"40.8"_s, u"0.816"_s}));
}

void TestAnchorWindow::weightsFollowLengthCountAndDiameterText()
{
    // A length while no diameter is chosen: zero weights.
    form->barLength->setFocus();
    QTest::keyClicks(form->barLength, u"9"_s);
    QCOMPARE(weights(), (QStringList{u"0.0000"_s, u"0.0000"_s}));
    form->barCount->setFocus();
    QTest::keyClicks(form->barCount, u"x8"_s);
    QCOMPARE(form->barCount->currentText(), u"8"_s);

    // Picking a diameter runs the anchorage rules and then the weights.
    pickByMouse(form->barDiameter, 9);
    QCOMPARE(results().first(), u"34"_s);
    QCOMPARE(weights(), (QStringList{u"0.0222"_s, u"0.1777"_s}));

    // Another concrete strength leaves the weights alone.
    form->barWeight->setText(u"typed"_s);
    pickByMouse(form->concreteGrade, 0);
    QCOMPARE(results().first(), u"44"_s);
    QCOMPARE(form->barWeight->text(), u"typed"_s);

    // A count picked with the keys.
    pickByKeys(form->barCount, Qt::Key_Up);
    QCOMPARE(form->barCount->currentText(), u"7"_s);
    QCOMPARE(weights(), (QStringList{u"0.0222"_s, u"0.1555"_s}));

    // Emptying the length keeps the weights; letters count as 0.
    form->barLength->setFocus();
    QTest::keyClick(form->barLength, Qt::Key_Backspace);
    QCOMPARE(form->barLength->text(), QString());
    QCOMPARE(weights(), (QStringList{u"0.0222"_s, u"0.1555"_s}));
    QTest::keyClicks(form->barLength, u"ab"_s);
    QCOMPARE(weights(), (QStringList{u"0.0000"_s, u"0.0000"_s}));

    // The diameter is read from the text: a typed 2.3 mm counts although it is not listed.
    form->barLength->clear();
    QTest::keyClicks(form->barLength, u"10"_s);
    QCOMPARE(weights(), (QStringList{u"0.0247"_s, u"0.1728"_s}));
    form->barDiameter->setFocus();
    form->barDiameter->lineEdit()->selectAll();
    QTest::keyClicks(form->barDiameter, u"2.3"_s);
    QCOMPARE(form->barDiameter->currentText(), u"2.3"_s);
    QTest::keyClick(form->barLength, Qt::Key_0); // 100 m
    QCOMPARE(weights(), (QStringList{u"0.0033"_s, u"0.0228"_s}));
}

QTEST_MAIN(TestAnchorWindow)
#include "tst_anchorwindow.moc"
