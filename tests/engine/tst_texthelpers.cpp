// Tests of the text helpers and the message helpers on the platform layer,
// including the evaluator's messages shown through ShowInfo.
#include "evaluator.h"
#include "messages.h"
#include "scriptedplatform.h"
#include "texthelpers.h"

#include <QTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestTextHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toHalfWidth_data();
    void toHalfWidth();
    void table();
    void filterTypedChar_data();
    void filterTypedChar();
    void showInfoAndAskConfirm();
    void evaluatorMessagesThroughPlatform();
};

void TestTextHelpers::toHalfWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("brackets and digits") << u"（２＋３）＊４【门窗】"_s << u"(2+3)＊4[门窗]"_s;
    QTest::newRow("letters and full stop") << u"ａｂｃ。５"_s << u"abc.5"_s;
    QTest::newRow("unchanged") << u"3.6*2.4-1.8[门窗洞]"_s << u"3.6*2.4-1.8[门窗洞]"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("brackets") << u"［a］【b】"_s << u"[a][b]"_s;
    QTest::newRow("not in table") << u"．＊＠　×÷"_s << u"．＊＠　×÷"_s;
    QTest::newRow("ends") << u"！～"_s << u"!~"_s;
    QTest::newRow("letters") << u"ＡＺａｚＬ１"_s << u"AZazL1"_s;
    QTest::newRow("punctuation") << u"＃＄％＆＇＋，－／：；＜＝＞？＼＾＿｀｛｜｝"_s
                                 << u"#$%&'+,-/:;<=>?\\^_`{|}"_s;
    QTest::newRow("quote") << u"＂"_s << u"\""_s;
    QTest::newRow("neighbours") << u"\uFF00\uFF5F\u3001\u3012"_s << u"\uFF00\uFF5F\u3001\u3012"_s;
    QTest::newRow("mixed") << u"ｓｉｎ（３０）＊２"_s << u"sin(30)＊2"_s;
}

void TestTextHelpers::toHalfWidth()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ToHalfWidth(text), expected);
}

void TestTextHelpers::table()
{
    // exactly 94 pairs
    int pairs = 0;
    for (int c = 0; c <= 0xFFFF; ++c) {
        const char16_t h = halfWidthOf(char16_t(c));
        if (!h)
            continue;
        ++pairs;
        QVERIFY(h >= u'!' && h <= u'~');
    }
    QCOMPARE(pairs, 94);
    for (char16_t a = u'!'; a <= u'~'; ++a) {
        const char16_t full = char16_t(a + 0xFEE0);
        if (a == u'*' || a == u'.' || a == u'@')
            QCOMPARE(halfWidthOf(full), char16_t(0));
        else
            QCOMPARE(halfWidthOf(full), a);
    }
    QCOMPARE(halfWidthOf(u'【'), u'[');
    QCOMPARE(halfWidthOf(u'】'), u']');
    QCOMPARE(halfWidthOf(u'。'), u'.');
    QCOMPARE(halfWidthOf(u'\u3000'), char16_t(0));
    QCOMPARE(halfWidthOf(u' '), char16_t(0));
}

void TestTextHelpers::filterTypedChar_data()
{
    QTest::addColumn<QChar>("in");
    QTest::addColumn<QChar>("out");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("Ｌ") << QChar(u'Ｌ') << QChar(u'L') << true;
    QTest::newRow("×") << QChar(u'×') << QChar(u'×') << false;
    QTest::newRow("【") << QChar(u'【') << QChar(u'[') << true;
    QTest::newRow("。") << QChar(u'。') << QChar(u'.') << true;
    QTest::newRow("＊") << QChar(u'＊') << QChar(u'＊') << false;
    QTest::newRow("ascii") << QChar(u'a') << QChar(u'a') << false;
    QTest::newRow("chinese") << QChar(u'门') << QChar(u'门') << false;
}

void TestTextHelpers::filterTypedChar()
{
    QFETCH(QChar, in);
    QFETCH(QChar, out);
    QFETCH(bool, replaced);
    const FilteredChar r = FilterTypedChar(in);
    QCOMPARE(r.character, out);
    QCOMPARE(r.replaced, replaced);
}

void TestTextHelpers::showInfoAndAskConfirm()
{
    test::ScriptedPlatform platform{QString(), QString()};
    platform.expectBox(u"信息"_s, Platform::Answer::Ok, u"提示"_s);
    platform.expectBox(u"信息2"_s, Platform::Answer::Cancel, u"提示"_s);
    platform.expectBox(u"删除吗?"_s, Platform::Answer::Yes, u"确认"_s);
    platform.expectBox(u"删除吗?"_s, Platform::Answer::Cancel, u"确认"_s);
    QCOMPARE(ShowInfo(platform, nullptr, u"信息"_s), Platform::Answer::Ok);
    QCOMPARE(ShowInfo(platform, nullptr, u"信息2"_s, true), Platform::Answer::Cancel);
    QCOMPARE(AskConfirm(platform, nullptr, u"删除吗?"_s), Platform::Answer::Yes);
    QCOMPARE(AskConfirm(platform, nullptr, u"删除吗?"_s, true), Platform::Answer::Cancel);
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
    const auto &boxes = platform.shownBoxes();
    QCOMPARE(boxes.size(), 4);
    QCOMPARE(boxes[0].caption, u"提示"_s);
    QCOMPARE(boxes[0].icon, Platform::Icon::Information);
    QCOMPARE(boxes[0].buttons, Platform::Buttons::Ok);
    QCOMPARE(boxes[1].buttons, Platform::Buttons::OkCancel);
    QCOMPARE(boxes[2].caption, u"确认"_s);
    QCOMPARE(boxes[2].icon, Platform::Icon::Question);
    QCOMPARE(boxes[2].buttons, Platform::Buttons::YesNo);
    QCOMPARE(boxes[3].buttons, Platform::Buttons::YesNoCancel);
}

void TestTextHelpers::evaluatorMessagesThroughPlatform()
{
    test::ScriptedPlatform platform{QString(), QString()};
    Evaluator f;
    f.onMessage = [&](const QString &text) { ShowInfo(platform, nullptr, text); };
    platform.expectBox(u"公式不正确.请检查参数值或公式"_s, Platform::Answer::Ok, u"提示"_s);
    platform.expectBox(u"Lz  变量没有声明.计算机将它视为零"_s, Platform::Answer::Ok, u"提示"_s);
    platform.expectBox(u"函数自变量越界\rarcsin的自变量应在-1和1之间\r请检查公式是否正确"_s,
                       Platform::Answer::Ok, u"提示"_s);
    platform.expectBox(u"公式不正确.请检查参数值或公式"_s, Platform::Answer::Ok, u"提示"_s);
    for (const char *e : {"12/(1-1)", "Lz+1", "arcsin(1.5)"}) {
        f.setExpression(QString::fromLatin1(e));
        f.calculate();
    }
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
    for (const auto &box : platform.shownBoxes())
        QCOMPARE(box.icon, Platform::Icon::Information);

    // messages off: nothing shown
    f.setShowsMessages(false);
    for (const char *e : {"12/(1-1)", "Lz+1", "arcsin(1.5)"}) {
        f.setExpression(QString::fromLatin1(e));
        f.calculate();
    }
    QCOMPARE(platform.shownBoxes().size(), 4);
}

QTEST_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
