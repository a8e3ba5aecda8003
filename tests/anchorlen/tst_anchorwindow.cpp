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
    return {form->mg1->text(), form->mg2->text(), form->mg3->text(), form->dj1->text(),
            form->dj2->text()};
}

QStringList TestAnchorWindow::weights() const
{
    return {form->djz->text(), form->qbz->text()};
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

    QCOMPARE(form->kzdj->currentText(), u"一、二级"_s);
    QCOMPARE(form->hntqd->currentText(), u"C30"_s);
    QCOMPARE(form->mgxs->currentText(), u"通常配筋形式"_s);
    QCOMPARE(form->gjjb->currentText(), u"HRB335(Ⅱ级)"_s);
    QCOMPARE(form->gjzl->currentText(), u"普通钢筋"_s);
    QCOMPARE(form->sgzt->currentText(), u"正常施工"_s);
    QCOMPARE(form->jtbfl->currentText(), u"≤25%"_s);
    QCOMPARE(form->hntqd->count(), 5);
    QCOMPARE(form->hntqd->itemText(4), u"≥C40"_s);
    QCOMPARE(form->gjzj->count(), 22);
    QCOMPARE(form->gjzj->itemText(0), u"5.5"_s);
    QCOMPARE(form->gjzj->itemText(21), u"50"_s);
    QCOMPARE(form->sl->count(), 8);
    QCOMPARE(form->sl->itemText(7), u"8"_s);
    for (QComboBox *editable : {form->gjzj, form->sl}) {
        QVERIFY(editable->isEditable());
        QCOMPARE(editable->currentIndex(), -1);
        QCOMPARE(editable->currentText(), QString());
    }

    const QList<QLineEdit *> edits{form->mg1, form->mg2, form->mg3, form->dj1,
                                   form->dj2, form->djc, form->djz, form->qbz};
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
    row("grp1", "Form1", {10, 8, 433, 177});
    row("grp2", "Form1", {10, 194, 433, 97});
    row("grp3", "Form1", {10, 297, 433, 64});
    row("rb3", "grp1", {16, 16, 161, 25});
    row("rb4", "grp1", {181, 16, 164, 25});
    row("kzdj", "grp1", {15, 61, 129, 20});
    row("hntqd", "grp1", {153, 61, 129, 20});
    row("mgxs", "grp1", {291, 61, 129, 20});
    row("gjjb", "grp1", {15, 102, 129, 20});
    row("gjzl", "grp1", {153, 102, 129, 20});
    row("sgzt", "grp1", {291, 102, 129, 20});
    row("gjzj", "grp1", {15, 144, 129, 20});
    row("jtbfl", "grp1", {153, 144, 129, 20});
    row("mg1", "grp2", {13, 31, 129, 20});
    row("mg2", "grp2", {153, 30, 129, 20});
    row("mg3", "grp2", {291, 30, 129, 20});
    row("dj1", "grp2", {13, 69, 129, 20});
    row("dj2", "grp2", {153, 69, 129, 20});
    row("djc", "grp3", {15, 33, 98, 20});
    row("sl", "grp3", {124, 32, 79, 20});
    row("djz", "grp3", {213, 32, 98, 20});
    row("qbz", "grp3", {321, 32, 98, 20});
}

void TestAnchorWindow::controlsSitAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    auto *widget = name == u"grp1" || name == u"grp2" || name == u"grp3"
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
    const QList<QWidget *> expected{form->threeDecimalsButton, form->fourDecimalsButton,  form->kzdj, form->hntqd, form->mgxs,
                                    form->gjjb, form->gjzl, form->sgzt, form->gjzj, form->jtbfl,
                                    form->mg1, form->mg2,  form->mg3,  form->dj1,   form->dj2,
                                    form->djc, form->sl,   form->djz,  form->qbz};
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
    pickByMouse(form->hntqd, 0);
    pickByKeys(form->kzdj, Qt::Key_Down);
    QCOMPARE(form->kzdj->currentIndex(), 1);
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
    QTest::newRow("kzdj 三级, keys") << u"kzdj"_s << 1 << false
                                     << QStringList{u"31"_s, u"0.775"_s, u"0.685"_s, u"37.2"_s, u"0.930"_s};
    QTest::newRow("hntqd C20, keys") << u"hntqd"_s << 0 << false
                                     << QStringList{u"44"_s, u"1.100"_s, u"0.815"_s, u"52.8"_s, u"1.320"_s};
    QTest::newRow("sgzt 扰动施工, keys") << u"sgzt"_s << 1 << false
                                     << QStringList{u"37.4"_s, u"0.935"_s, u"0.749"_s, u"44.88"_s, u"1.122"_s};
    QTest::newRow("mgxs 机械锚固, mouse") << u"mgxs"_s << 1 << true
                                     << QStringList{u"23.8"_s, u"0.595"_s, u"0.613"_s, u"28.56"_s, u"0.714"_s};
    QTest::newRow("gjjb HRB400, mouse") << u"gjjb"_s << 2 << true
                                     << QStringList{u"41"_s, u"1.025"_s, u"0.785"_s, u"49.2"_s, u"1.230"_s};
    QTest::newRow("gjzl 环氧, mouse") << u"gjzl"_s << 1 << true
                                     << QStringList{u"43"_s, u"1.075"_s, u"0.805"_s, u"51.6"_s, u"1.290"_s};
    QTest::newRow("jtbfl 100%, mouse") << u"jtbfl"_s << 2 << true
                                     << QStringList{u"34"_s, u"0.850"_s, u"0.715"_s, u"54.4"_s, u"1.360"_s};
    QTest::newRow("gjzj 28, mouse") << u"gjzj"_s << 14 << true
                                     << QStringList{u"38"_s, u"1.064"_s, u"0.846"_s, u"45.6"_s, u"1.277"_s};
    QTest::newRow("gjzj 26, keys") << u"gjzj"_s << 13 << false
                                     << QStringList{u"38"_s, u"0.988"_s, u"0.785"_s, u"45.6"_s, u"1.186"_s};
}

void TestAnchorWindow::everyListRecalculatesOnPick()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(bool, byMouse);
    QTest::mouseClick(form->threeDecimalsButton, Qt::LeftButton);
    QCOMPARE(form->lengthDecimals, 3);
    pickByMouse(form->gjzj, 12);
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
    pickByMouse(form->gjzj, 12);
    QTest::mouseClick(form->fourDecimalsButton, Qt::LeftButton);
    const QStringList before = results();
    for (QComboBox *box : {form->kzdj, form->hntqd, form->mgxs, form->gjjb, form->gjzl,
                           form->sgzt, form->jtbfl}) {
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
    QComboBox *gjzj = form->gjzj;
    gjzj->setFocus();
    QTest::keyClicks(gjzj, u"ab"_s);
    QCOMPARE(gjzj->currentText(), QString());
    QCOMPARE(results(), QStringList(5));

    QTest::keyClick(gjzj, Qt::Key_2);
    QCOMPARE(gjzj->currentText(), u"20"_s);
    QCOMPARE(gjzj->lineEdit()->selectedText(), u"0"_s);
    QCOMPARE(gjzj->currentIndex(), 9);
    QCOMPARE(results(), (QStringList{u"34"_s, u"0.680"_s, u"0.572"_s, u"40.8"_s, u"0.816"_s}));

    QTest::keyClick(gjzj, Qt::Key_8); // replaces the completed "0"
    QCOMPARE(gjzj->currentText(), u"28"_s);
    QCOMPARE(gjzj->currentIndex(), 14);
    QCOMPARE(results(), (QStringList{u"38"_s, u"1.064"_s, u"0.846"_s, u"45.6"_s, u"1.277"_s}));

    // No item begins with "28.": the text stays as typed and the pick stays at 28.
    QTest::keyClick(gjzj, Qt::Key_Period);
    QTest::keyClick(gjzj, Qt::Key_X);
    QCOMPARE(gjzj->currentText(), u"28."_s);
    QCOMPARE(gjzj->currentIndex(), 14);

    // Enter is no pick: the results stay at 28 mm.
    QTest::keyClick(gjzj, Qt::Key_Backspace);
    QTest::keyClick(gjzj, Qt::Key_Return);
    QCOMPARE(results().at(1), u"1.064"_s);
    QCOMPARE(gjzj->count(), 22);
}

void TestAnchorWindow::decimalsStartAtThreeAndApplyAtOnce()
{
    // No choice made: diameter 20 shows three decimals, not whole metres.
    pickByMouse(form->gjzj, 9);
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
    form->djc->setFocus();
    QTest::keyClicks(form->djc, u"9"_s);
    QCOMPARE(weights(), (QStringList{u"0.0000"_s, u"0.0000"_s}));
    form->sl->setFocus();
    QTest::keyClicks(form->sl, u"x8"_s);
    QCOMPARE(form->sl->currentText(), u"8"_s);

    // Picking a diameter runs the anchorage rules and then the weights.
    pickByMouse(form->gjzj, 9);
    QCOMPARE(results().first(), u"34"_s);
    QCOMPARE(weights(), (QStringList{u"0.0222"_s, u"0.1777"_s}));

    // Another concrete strength leaves the weights alone.
    form->djz->setText(u"typed"_s);
    pickByMouse(form->hntqd, 0);
    QCOMPARE(results().first(), u"44"_s);
    QCOMPARE(form->djz->text(), u"typed"_s);

    // A count picked with the keys.
    pickByKeys(form->sl, Qt::Key_Up);
    QCOMPARE(form->sl->currentText(), u"7"_s);
    QCOMPARE(weights(), (QStringList{u"0.0222"_s, u"0.1555"_s}));

    // Emptying the length keeps the weights; letters count as 0.
    form->djc->setFocus();
    QTest::keyClick(form->djc, Qt::Key_Backspace);
    QCOMPARE(form->djc->text(), QString());
    QCOMPARE(weights(), (QStringList{u"0.0222"_s, u"0.1555"_s}));
    QTest::keyClicks(form->djc, u"ab"_s);
    QCOMPARE(weights(), (QStringList{u"0.0000"_s, u"0.0000"_s}));

    // The diameter is read from the text: a typed 2.3 mm counts although it is not listed.
    form->djc->clear();
    QTest::keyClicks(form->djc, u"10"_s);
    QCOMPARE(weights(), (QStringList{u"0.0247"_s, u"0.1728"_s}));
    form->gjzj->setFocus();
    form->gjzj->lineEdit()->selectAll();
    QTest::keyClicks(form->gjzj, u"2.3"_s);
    QCOMPARE(form->gjzj->currentText(), u"2.3"_s);
    QTest::keyClick(form->djc, Qt::Key_0); // 100 m
    QCOMPARE(weights(), (QStringList{u"0.0033"_s, u"0.0228"_s}));
}

QTEST_MAIN(TestAnchorWindow)
#include "tst_anchorwindow.moc"
