#include "currentrules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv::anchor;

Q_DECLARE_METATYPE(qv::anchor::CurrentAnchorInputs)

namespace {

CurrentAnchorInputs inputs(const char16_t *grade, int concrete, int seismic, double d,
                           double share)
{
    CurrentAnchorInputs in;
    in.grade = QString::fromUtf16(grade);
    in.concrete = concrete;
    in.seismic = seismic;
    in.d = d;
    in.share = share;
    return in;
}

CurrentAnchorInputs with(CurrentAnchorInputs in, bool epoxy, bool disturbed,
                         std::optional<double> cover)
{
    in.epoxy = epoxy;
    in.disturbed = disturbed;
    in.cover = cover;
    return in;
}

QList<int> lengthsOf(const CurrentAnchorResults &r)
{
    return {r.labd, r.lab, r.la, r.laE, r.ll, r.llE};
}

} // namespace

class TestCurrentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multiplesReproduceTheDrawingSet_data();
    void multiplesReproduceTheDrawingSet();
    void lengths_data();
    void lengths();
    void invalidInputsGiveAnErrorAndNoNumber_data();
    void invalidInputsGiveAnErrorAndNoNumber();
    void formulasAreWrittenOut();
    void roundingUpForgivesBinaryNoise();
};

void TestCurrentRules::multiplesReproduceTheDrawingSet_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QList<int>>("multiples"); // C20, C25 ... C80
    // C65 and above take the tensile strength of C60.
    QTest::newRow("HPB300") << u"HPB300"_s
                            << QList<int>{39, 34, 30, 28, 25, 24, 23, 22, 21, 21, 21, 21, 21};
    // C20: 0.14 × 360 / 1.10 = 45.8
    QTest::newRow("HRB400") << u"HRB400"_s
                            << QList<int>{46, 40, 35, 32, 29, 28, 27, 26, 25, 25, 25, 25, 25};
    // 0.14 × 435 = 60.9: / 1.10 = 55.4, / 1.27 = 47.95, / 1.43 = 42.6, / 1.57 = 38.8,
    // / 1.71 = 35.6, / 1.80 = 33.8, / 1.89 = 32.2, / 1.96 = 31.07, / 2.04 = 29.85
    QTest::newRow("HRBF500") << u"HRBF500"_s
                             << QList<int>{55, 48, 43, 39, 36, 34, 32, 31, 30, 30, 30, 30, 30};
    // 0.14 × 300 = 42: / 1.10 = 38.2, / 1.27 = 33.07, / 1.43 = 29.4, / 1.57 = 26.75,
    // / 1.71 = 24.6, / 1.80 = 23.3, / 1.89 = 22.2, / 1.96 = 21.4, / 2.04 = 20.6
    QTest::newRow("HRB335") << u"HRB335"_s
                            << QList<int>{38, 33, 29, 27, 25, 23, 22, 21, 21, 21, 21, 21, 21};
}

void TestCurrentRules::multiplesReproduceTheDrawingSet()
{
    QFETCH(QString, grade);
    QFETCH(QList<int>, multiples);
    for (int i = 0; i < multiples.size(); ++i) {
        CurrentAnchorInputs in;
        in.grade = grade;
        in.concrete = 20 + 5 * i;
        in.d = 10;
        const CurrentAnchorResults out = calcCurrentAnchorage(in);
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        QCOMPARE(out.labd, multiples.at(i));
        QCOMPARE(out.lab, multiples.at(i) * 10);
    }
}

void TestCurrentRules::lengths_data()
{
    QTest::addColumn<CurrentAnchorInputs>("in");
    QTest::addColumn<QList<int>>("expected"); // labd, lab, la, laE, ll, llE
    QTest::addColumn<int>("notes");

    // 35d = 700; laE 1.15 × 700 = 805 exactly (its double lies above); ll 1.2 × 700,
    // llE 1.2 × 805.
    QTest::newRow("HRB400 C30 一级 d20")
        << inputs(u"HRB400", 30, 1, 20, 25) << QList<int>{35, 700, 700, 805, 840, 966} << 0;
    // 39d = 234 mm, above 200; ll 1.2 × 234 = 280.8 takes the 300 mm minimum.
    QTest::newRow("HPB300 C20 非抗震 d6, lap minimum")
        << inputs(u"HPB300", 20, 0, 6, 25) << QList<int>{39, 234, 234, 234, 300, 300} << 1;
    // C80 takes C60: 21d = 126; cover 5d: 0.7 × 126 = 88.2 → 200; laE 1.05 × 200 = 210;
    // ll 240 and llE 252 take 300.
    QTest::newRow("HPB300 C80 三级 d6 cover 5d, both minimums")
        << with(inputs(u"HPB300", 80, 3, 6, 25), false, false, 5.0)
        << QList<int>{21, 126, 200, 210, 300, 300} << 1;
    // 36d = 1008; ribbed d > 25: 1108.8 → 1109; laE 1.15 × 1108.8 = 1275.12 → 1276;
    // ll 1.4 × 1108.8 = 1552.32 → 1553; llE 1.4 × 1275.12 = 1785.168 → 1786.
    // 28 mm: no tension lap (above 25), a compression lap still allowed.
    QTest::newRow("HRB500 C40 二级 d28 50%")
        << inputs(u"HRB500", 40, 2, 28, 50) << QList<int>{36, 1008, 1109, 1276, 1553, 1786} << 1;
    // 33d = 1056; ζa = 1.1 × 1.25 × 1.1 = 1.5125: 1597.2 → 1598; laE 1.05 × 1597.2 = 1677.06;
    // ll 1.6 × 1597.2 = 2555.52; llE 1.6 × 1677.06 = 2683.296. d > 28: both lap notes.
    QTest::newRow("HRB335 C25 三级 d32 100% epoxy disturbed")
        << with(inputs(u"HRB335", 25, 3, 32, 100), true, true, std::nullopt)
        << QList<int>{33, 1056, 1598, 1678, 2556, 2684} << 2;
    // 32d = 512; cover 4d: 0.8 − 0.05 = 0.75 → 384; 四级 1.0; 75 % lapped: ζl 1.5 → 576.
    QTest::newRow("HRBF400 C35 四级 d16 75% cover 4d")
        << with(inputs(u"HRBF400", 35, 4, 16, 75), false, false, 4.0)
        << QList<int>{32, 512, 384, 384, 576, 576} << 0;
    // 22d = 550; cover 3d: 0.8 → 440; 30 % lapped: ζl 1.2 + 0.2 × 5 / 25 = 1.24 → 545.6.
    QTest::newRow("HRBF335 C50 非抗震 d25 30% cover 3d")
        << with(inputs(u"HRBF335", 50, 0, 25, 30), false, false, 3.0)
        << QList<int>{22, 550, 440, 440, 546, 546} << 0;
    // 28d = 616; a cover below 3d corrects nothing; laE 708.4; ll 739.2; llE 850.08.
    QTest::newRow("RRB400 C45 一级 d22 cover 2d")
        << with(inputs(u"RRB400", 45, 1, 22, 25), false, false, 2.0)
        << QList<int>{28, 616, 616, 709, 740, 851} << 0;
    // 31d = 1550; ζa = 1.1 × 0.7 (cover 6d) = 0.77: 1193.5; laE 1372.525; share 0 takes
    // ζl 1.2: ll 1432.2, llE 1647.03.
    QTest::newRow("HRBF500 C55 二级 d50 0% cover 6d")
        << with(inputs(u"HRBF500", 55, 2, 50, 0), false, false, 6.0)
        << QList<int>{31, 1550, 1194, 1373, 1433, 1648} << 2;
    // Plain bars take no d > 25 factor: 30d = 960; laE 1104; ll 1152; llE 1324.8.
    QTest::newRow("HPB300 C30 一级 d32: hook and lap notes")
        << inputs(u"HPB300", 30, 1, 32, 25) << QList<int>{30, 960, 960, 1104, 1152, 1325} << 3;
    // A diameter between the listed ones: 25d × 6.5 = 162.5 → lab 163; la takes 200.
    QTest::newRow("HRB400 C60 非抗震 d6.5")
        << inputs(u"HRB400", 60, 0, 6.5, 25) << QList<int>{25, 163, 200, 200, 300, 300} << 0;
}

void TestCurrentRules::lengths()
{
    QFETCH(CurrentAnchorInputs, in);
    const CurrentAnchorResults out = calcCurrentAnchorage(in);
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    QTEST(lengthsOf(out), "expected");
    QTEST(int(out.notes.size()), "notes");
}

void TestCurrentRules::invalidInputsGiveAnErrorAndNoNumber_data()
{
    QTest::addColumn<CurrentAnchorInputs>("in");
    const CurrentAnchorInputs ok = inputs(u"HRB400", 30, 1, 20, 25);
    const auto row = [](const char *name, CurrentAnchorInputs in) { QTest::newRow(name) << in; };
    row("unknown grade", inputs(u"HRB600", 30, 1, 20, 25));
    row("old grade name", inputs(u"HPB235", 30, 1, 20, 25));
    row("empty grade", inputs(u"", 30, 1, 20, 25));
    row("C15", inputs(u"HRB400", 15, 1, 20, 25));
    row("C85", inputs(u"HRB400", 85, 1, 20, 25));
    row("C33", inputs(u"HRB400", 33, 1, 20, 25));
    row("seismic 5", inputs(u"HRB400", 30, 5, 20, 25));
    row("seismic -1", inputs(u"HRB400", 30, -1, 20, 25));
    row("d 5.5", inputs(u"HRB400", 30, 1, 5.5, 25));
    row("d 51", inputs(u"HRB400", 30, 1, 51, 25));
    row("d nan", inputs(u"HRB400", 30, 1, std::nan(""), 25));
    row("share -1", inputs(u"HRB400", 30, 1, 20, -1));
    row("share 101", inputs(u"HRB400", 30, 1, 20, 101));
    row("share inf", inputs(u"HRB400", 30, 1, 20, HUGE_VAL));
    row("negative cover", with(ok, false, false, -1.0));
    row("epoxy on a plain bar", with(inputs(u"HPB300", 30, 1, 20, 25), true, false, {}));
}

void TestCurrentRules::invalidInputsGiveAnErrorAndNoNumber()
{
    QFETCH(CurrentAnchorInputs, in);
    const CurrentAnchorResults out = calcCurrentAnchorage(in);
    QVERIFY(!out.error.isEmpty());
    QCOMPARE(lengthsOf(out), QList<int>(6, 0));
    QCOMPARE(currentAnchorageText(in, out), QStringList{out.error});
}

void TestCurrentRules::formulasAreWrittenOut()
{
    CurrentAnchorInputs in = inputs(u"HRB400", 30, 1, 20, 25);
    QStringList text = currentAnchorageText(in, calcCurrentAnchorage(in));
    QVERIFY2(text.contains(u"laE = 1.15 × 35d = 40.25d → 805 mm"_s), qPrintable(text.join(u'\n')));
    QVERIFY(text.contains(u"lab = α·fy/ft·d = 0.14 × 360 / 1.43 × d ≈ 35.24d → 35d = 700 mm"_s));
    QVERIFY(text.contains(u"la = 1 × 35d = 35d → 700 mm"_s));
    QVERIFY(text.contains(u"llE = 1.2 × 40.25d = 48.3d → 966 mm"_s));

    // Once a minimum replaces a length, the later lines work in millimetres.
    in = with(inputs(u"HPB300", 80, 3, 6, 25), false, false, 5.0);
    text = currentAnchorageText(in, calcCurrentAnchorage(in));
    QVERIFY2(text.contains(u"la = 0.7 × 21d = 14.7d = 88.2 mm < 200 mm → 200 mm"_s),
             qPrintable(text.join(u'\n')));
    QVERIFY(text.contains(u"laE = 1.05 × 200 mm → 210 mm"_s));
    QVERIFY(text.contains(u"llE = 1.2 × 210 mm = 252 mm < 300 mm → 300 mm"_s));
    QVERIFY(text.last().contains(u"180°弯钩"_s));

    in = with(inputs(u"HRB335", 25, 3, 32, 100), true, true, 4.0);
    text = currentAnchorageText(in, calcCurrentAnchorage(in));
    QVERIFY2(text.contains(u"ζa = 1.1（带肋钢筋d>25） × 1.25（环氧树脂涂层） × 1.1（施工扰动） × "
                           "0.75（保护层4d） = 1.134375"_s),
             qPrintable(text.join(u'\n')));
    QVERIFY(text.last().contains(u"绑扎搭接"_s));
}

void TestCurrentRules::roundingUpForgivesBinaryNoise()
{
    QCOMPARE(roundUpToMm(805.0000001L), 805);
    QCOMPARE(roundUpToMm(804.9999999L), 805);
    QCOMPARE(roundUpToMm(804.5L), 805);
    QCOMPARE(roundUpToMm(805.00001L), 806);
    QCOMPARE(roundUpToMm(1.15L * 700), 805);
    QCOMPARE(roundUpToMm(1.15 * 35 * 20), 805);
}

QTEST_APPLESS_MAIN(TestCurrentRules)
#include "tst_currentrules.moc"
