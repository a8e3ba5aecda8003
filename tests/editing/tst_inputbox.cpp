#include "inputbox.h"
#include "scriptedplatform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

class InputBoxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensWithTextSelectedAndLongPromptWidensIt();
    void enterKeys_data();
    void enterKeys();
    void okReturnsTextCancelReturnsEmpty();
};

static const QString Prompt =
    u"    在选中行的表达式中添加表达式，表达式第一位必须是运算符号。例如：-1.8[门窗洞]"_s;

void InputBoxTest::opensWithTextSelectedAndLongPromptWidensIt()
{
    InputBoxDialog box(u"表达式录入"_s, Prompt, u"-1.8[门窗洞]"_s);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowTitle(), u"表达式录入"_s);
    QCOMPARE(box.edit()->selectedText(), u"-1.8[门窗洞]"_s);
    QCOMPARE(box.okButton()->text(), u"确 认(&O)"_s);
    QCOMPARE(box.cancelButton()->text(), u"取 消(&C)"_s);
    QCOMPARE(box.promptLabel()->font().pixelSize(), 14);
    QVERIFY(box.promptLabel()->wordWrap());
    // The prompt stays on one line and the box is 20 wider than the label.
    QCOMPARE(box.width(), box.promptLabel()->width() + 20);
    QVERIFY(box.promptLabel()->width()
            >= box.promptLabel()->fontMetrics().horizontalAdvance(Prompt));
    QCOMPARE(box.promptLabel()->heightForWidth(box.promptLabel()->width()),
             box.promptLabel()->heightForWidth(10000));

    InputBoxDialog small(u"x"_s, u"短"_s, QString());
    QCOMPARE(small.width(), 250);
}

void InputBoxTest::enterKeys_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("reselect");
    QTest::addColumn<int>("enters");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("caret");
    // all selected: the first Enter only moves the caret to the end
    QTest::newRow("selected text, one Enter") << u"-1.8[门]"_s << true << 1 << false << 7;
    // a number is taken at once by the second Enter
    QTest::newRow("number, two Enters") << u"-1.8"_s << true << 2 << true << 4;
    // any other text needs one Enter to reach OK and one to press it
    QTest::newRow("text, two Enters") << u"-1.8[门]"_s << true << 2 << false << 7;
    QTest::newRow("text, three Enters") << u"-1.8[门]"_s << true << 3 << true << 7;
    QTest::newRow("number typed, one Enter") << u"12.5"_s << false << 1 << true << 4;
}

void InputBoxTest::enterKeys()
{
    QFETCH(QString, initial);
    QFETCH(bool, reselect);
    QFETCH(int, enters);
    QFETCH(bool, accepted);
    QFETCH(int, caret);
    InputBoxDialog box(u"表达式录入"_s, Prompt, initial);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    if (!reselect)
        box.edit()->setCursorPosition(int(initial.size()));
    bool done = false;
    connect(&box, &QDialog::accepted, this, [&done] { done = true; });
    for (int i = 0; i < enters; ++i) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box.edit();
        QTest::keyClick(target, Qt::Key_Return);
    }
    QCOMPARE(done, accepted);
    QCOMPARE(box.edit()->cursorPosition(), caret);
    QVERIFY(!box.edit()->hasSelectedText());
    QCOMPARE(box.text(), initial);
}

void InputBoxTest::okReturnsTextCancelReturnsEmpty()
{
    test::ModalWatchdog watchdog;
    watchdog.expectModal([](QWidget *w) {
        auto *box = qobject_cast<InputBoxDialog *>(w);
        QVERIFY(box);
        QTest::keyClicks(box->edit(), u"+2"_s);
        box->okButton()->click();
    });
    QCOMPARE(InputBox(u"表达式录入"_s, Prompt, u"-1"_s), u"+2"_s);

    watchdog.expectModal([](QWidget *w) {
        auto *box = qobject_cast<InputBoxDialog *>(w);
        QVERIFY(box);
        QTest::keyClick(box->edit(), Qt::Key_Escape);
    });
    QCOMPARE(InputBox(u"表达式录入"_s, Prompt, u"-1"_s), QString());
    QCOMPARE(watchdog.failures(), QStringList());
}

QTEST_MAIN(InputBoxTest)
#include "tst_inputbox.moc"
