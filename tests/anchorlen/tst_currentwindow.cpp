#include "anchoragewindow.h"
#include "currentcodewindow.h"
#include "scriptedplatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using qv::anchor::CurrentCodeWindow;
using qv::anchor::AnchorageWindow;

// The window of the current design code, opened from the calculator window.
class TestCurrentWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void buttonSitsInAFreePlaceAndOpensOneWindow();
    void resultsFollowEveryInput();
    void anErrorShowsNoNumbers();
    void copyPutsTheFormulasOnTheClipboard();

private:
    CurrentCodeWindow *open();
    QStringList results(CurrentCodeWindow *w) const;

    std::unique_ptr<AnchorageWindow> form;
    std::unique_ptr<qv::test::ModalWatchdog> watchdog;
};

void TestCurrentWindow::init()
{
    watchdog = std::make_unique<qv::test::ModalWatchdog>();
    form = std::make_unique<AnchorageWindow>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestCurrentWindow::cleanup()
{
    form.reset();
    QVERIFY2(watchdog->failures().isEmpty(), qPrintable(watchdog->failures().join(u'\n')));
    watchdog.reset();
}

CurrentCodeWindow *TestCurrentWindow::open()
{
    QTest::mouseClick(form->currentCodeButton, Qt::LeftButton);
    auto *w = form->findChild<CurrentCodeWindow *>();
    if (w)
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
    return w;
}

QStringList TestCurrentWindow::results(CurrentCodeWindow *w) const
{
    return {w->lab->text(), w->la->text(), w->laE->text(), w->ll->text(), w->llE->text()};
}

void TestCurrentWindow::buttonSitsInAFreePlaceAndOpensOneWindow()
{
    // The button must overlap no control or caption of its group, and stay inside it.
    QCOMPARE(form->currentCodeButton->parentWidget(), form->lengthGroup);
    QVERIFY(form->lengthGroup->rect().adjusted(2, 8, -2, -2).contains(form->currentCodeButton->geometry()));
    for (QWidget *other : form->lengthGroup->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other != form->currentCodeButton)
            QVERIFY2(!other->geometry().intersects(form->currentCodeButton->geometry()),
                     qPrintable(other->objectName()));
    }
    QCOMPARE(form->size(), QSize(454, 369));
    QCOMPARE(form->lapLength->geometry(), QRect(153, 69, 129, 20));

    CurrentCodeWindow *w = open();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), u"现行规范锚固长度 (GB 50010-2010)"_s);
    QVERIFY(w->isWindow());
    // Defaults HRB400, C30, 二级, d = 20.
    QCOMPARE(results(w), (QStringList{u"35d = 700 mm"_s, u"700 mm"_s, u"805 mm"_s, u"840 mm"_s,
                                      u"966 mm"_s}));
    QVERIFY(w->workingText->toPlainText().contains(u"laE = 1.15 × 35d = 40.25d → 805 mm"_s));

    // A second click brings the same window back instead of opening another.
    w->close();
    QTRY_VERIFY(!form->findChild<CurrentCodeWindow *>()); // closed windows are freed
    CurrentCodeWindow *again = open();
    QVERIFY(again);
    QTest::mouseClick(form->currentCodeButton, Qt::LeftButton);
    QCOMPARE(form->findChildren<CurrentCodeWindow *>().size(), 1);
}

void TestCurrentWindow::resultsFollowEveryInput()
{
    CurrentCodeWindow *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QString mainWindowLap = form->lapLength->text();

    // Each step changes one input and is worked out by hand from the one before.
    w->steelGrade->setCurrentText(u"HRB500"_s);   // 0.14 × 435 / 1.43 = 42.6 → 43d = 860
    QCOMPARE(results(w), (QStringList{u"43d = 860 mm"_s, u"860 mm"_s, u"989 mm"_s,
                                      u"1032 mm"_s, u"1187 mm"_s}));
    w->concreteGrade->setCurrentText(u"C40"_s);     // 60.9 / 1.71 = 35.6 → 36d = 720
    w->seismicGrade->setCurrentText(u"三级"_s);      // laE 1.05 × 720 = 756
    w->barDiameter->setCurrentText(u"28"_s);       // 36d = 1008, × 1.1 = 1108.8; llE 1.2 × 1164.24
    QCOMPARE(results(w), (QStringList{u"36d = 1008 mm"_s, u"1109 mm"_s, u"1165 mm"_s,
                                      u"1331 mm"_s, u"1398 mm"_s}));
    w->lappedShare->setCurrentText(u"100%"_s);    // ll 1.6 × 1108.8 = 1774.08, llE 1.6 × 1164.24
    QCOMPARE(results(w).mid(3), (QStringList{u"1775 mm"_s, u"1863 mm"_s}));
    QTest::mouseClick(w->epoxyCoated, Qt::LeftButton); // × 1.25: la 1386, laE 1455.3
    QTest::mouseClick(w->disturbedBox, Qt::LeftButton); // × 1.1: la 1524.6, laE 1600.83
    QCOMPARE(results(w).mid(1), (QStringList{u"1525 mm"_s, u"1601 mm"_s, u"2440 mm"_s,
                                             u"2562 mm"_s}));
    w->concreteCover->setCurrentText(u"≥5d"_s);       // × 0.7: la 1067.22, laE 1120.581
    QCOMPARE(results(w).mid(1), (QStringList{u"1068 mm"_s, u"1121 mm"_s, u"1708 mm"_s,
                                             u"1793 mm"_s}));
    w->seismicGrade->setCurrentText(u"非抗震"_s);
    QCOMPARE(results(w).at(2), u"1068 mm"_s);
    QCOMPARE(form->lapLength->text(), mainWindowLap); // the main window's results are left alone
}

void TestCurrentWindow::anErrorShowsNoNumbers()
{
    CurrentCodeWindow *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->epoxyCoated, Qt::LeftButton);
    w->steelGrade->setCurrentText(u"HPB300"_s);
    QCOMPARE(results(w), QStringList(5));
    QVERIFY(w->workingText->toPlainText().contains(u"带肋钢筋"_s));
    QTest::mouseClick(w->epoxyCoated, Qt::LeftButton);
    QCOMPARE(results(w).at(0), u"30d = 600 mm"_s);
    QVERIFY(w->workingText->toPlainText().contains(u"180°弯钩"_s));
}

void TestCurrentWindow::copyPutsTheFormulasOnTheClipboard()
{
    CurrentCodeWindow *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QApplication::clipboard()->clear();
    QTest::mouseClick(w->copyButton, Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.startsWith(u"HRB400  C30  二级  d = 20 mm"_s), qPrintable(copied));
    QVERIFY(copied.contains(u"\nlaE = 1.15 × 35d = 40.25d → 805 mm\n"_s));
    QVERIFY(copied.endsWith(u"llE = 1.2 × 40.25d = 48.3d → 966 mm"_s));
}

QTEST_MAIN(TestCurrentWindow)
#include "tst_currentwindow.moc"
