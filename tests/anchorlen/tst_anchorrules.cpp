#include "anchorrules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv::anchor;

Q_DECLARE_METATYPE(qv::anchor::AnchorInputs)

namespace {

// Diameter list positions used below.
enum Diameter { D5_5 = 0, D6 = 1, D6_5 = 2, D10 = 4, D12 = 5, D20 = 9, D25 = 12, D26 = 13, D28 = 14 };

AnchorInputs inputs(int seismicGrade, int concreteGrade, int anchorageForm, int steelGrade, int barKind, int constructionState, int lappedShare,
                    int barDiameter, int decimals)
{
    return {seismicGrade, concreteGrade, anchorageForm, steelGrade, barKind, constructionState, lappedShare, barDiameter, decimals};
}

// The window's start selections: 一、二级, C30, 通常配筋形式, HRB335, 普通钢筋, 正常施工, ≤25%.
AnchorInputs defaults(int barDiameter, int decimals)
{
    return inputs(0, 2, 0, 1, 0, 0, 0, barDiameter, decimals);
}

} // namespace

class TestAnchorRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsHaveTheirItemsInOrder();
    void tableCellsMatchTheRulebook_data();
    void tableCellsMatchTheRulebook();
    void tableLayoutAndCoatedPlainBars();
    void anchorAndLap_data();
    void anchorAndLap();
    void noDiameterMeansNothingToDo();
    void weights_data();
    void weights();
    void emptyBarLengthLeavesWeights();
};

void TestAnchorRules::listsHaveTheirItemsInOrder()
{
    QCOMPARE(seismicGradeItems(), (QStringList{u"一、二级"_s, u"三级"_s, u"四级及非抗震"_s}));
    QCOMPARE(concreteGradeItems(), (QStringList{u"C20"_s, u"C25"_s, u"C30"_s, u"C35"_s, u"≥C40"_s}));
    QCOMPARE(steelGradeItems(),
             (QStringList{u"HPB235(Ⅰ级)"_s, u"HRB335(Ⅱ级)"_s, u"HRB400/RRB400(Ⅲ级)"_s}));
    QCOMPARE(lappedShareItems(), (QStringList{u"≤25%"_s, u"50%"_s, u"100%"_s}));
    QCOMPARE(anchorageFormItems().at(1), u"末端采用机械锚固"_s);
    QCOMPARE(barKindItems().at(1), u"环氧树脂涂层钢筋"_s);
    QCOMPARE(constructionStateItems().at(1), u"扰动施工"_s);
    const QStringList d = barDiameters();
    QCOMPARE(d.size(), 22);
    QCOMPARE(d.first(), u"5.5"_s);
    QCOMPARE(d.at(D25), u"25"_s);
    QCOMPARE(d.at(D26), u"26"_s);
    QCOMPARE(d.last(), u"50"_s);
}

void TestAnchorRules::tableCellsMatchTheRulebook_data()
{
    QTest::addColumn<int>("seismic");
    QTest::addColumn<int>("concrete");
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("upTo25");
    QTest::addColumn<int>("over25");
    // Per row: HPB235 plain, HRB335 coated, HRB400 plain, HRB400 coated.
    const int rows[15][8] = {
        {36, 36, 55, 61, 53, 58, 66, 73}, {31, 31, 48, 53, 46, 51, 57, 63},
        {27, 27, 43, 47, 41, 45, 51, 56}, {25, 25, 39, 43, 37, 41, 47, 51},
        {23, 23, 36, 39, 34, 38, 43, 47}, {33, 33, 51, 56, 49, 53, 61, 67},
        {28, 28, 44, 48, 42, 46, 53, 58}, {25, 25, 39, 43, 37, 41, 47, 51},
        {23, 23, 36, 39, 34, 38, 43, 47}, {21, 21, 33, 36, 31, 34, 39, 43},
        {31, 31, 48, 53, 46, 51, 58, 63}, {27, 27, 42, 46, 40, 44, 50, 55},
        {24, 24, 37, 41, 36, 39, 45, 49}, {22, 22, 34, 37, 33, 36, 41, 45},
        {20, 20, 31, 34, 30, 33, 37, 41},
    };
    const int columns[4][2] = {{0, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < 4; ++c) {
            QTest::addRow("%s %s col %d", qPrintable(seismicGradeItems().at(r / 5)),
                          qPrintable(concreteGradeItems().at(r % 5)), c)
                << r / 5 << r % 5 << columns[c][0] << columns[c][1] << rows[r][2 * c]
                << rows[r][2 * c + 1];
        }
    }
    // HRB335 plain, where the two diameter ranges differ most irregularly.
    QTest::newRow("三级 C35 HRB335 plain") << 1 << 3 << 1 << 0 << 29 << 31;
    QTest::newRow("四级 C25 HRB335 plain") << 2 << 1 << 1 << 0 << 34 << 37;
}

void TestAnchorRules::tableCellsMatchTheRulebook()
{
    QFETCH(int, seismic);
    QFETCH(int, concrete);
    QFETCH(int, grade);
    QFETCH(int, type);
    const int cell = anchorCellIndex(seismic, concrete, grade, type);
    QVERIFY(cell >= 0);
    QTEST(AnchorTable[cell].upTo25, "upTo25");
    QTEST(AnchorTable[cell].over25, "over25");
}

void TestAnchorRules::tableLayoutAndCoatedPlainBars()
{
    QCOMPARE(int(AnchorTable.size()), 90);
    for (int s = 0; s < 3; ++s) {
        for (int c = 0; c < 5; ++c) {
            for (int g = 0; g < 3; ++g) {
                for (int t = 0; t < 2; ++t) {
                    const int cell = anchorCellIndex(s, c, g, t);
                    QCOMPARE(cell, s * 30 + c * 6 + g * 2 + t);
                    const AnchorCell v = AnchorTable[cell];
                    if (g == 0 && t == 1) {
                        QCOMPARE(v.upTo25, 0); // coated HPB235 has no rule
                        QCOMPARE(v.over25, 0);
                    } else {
                        QVERIFY(v.upTo25 > 0);
                        QVERIFY(v.over25 >= v.upTo25);
                    }
                }
            }
        }
    }
    QCOMPARE(anchorCellIndex(3, 0, 0, 0), -1);
    QCOMPARE(anchorCellIndex(0, 5, 0, 0), -1);
    QCOMPARE(anchorCellIndex(0, 0, -1, 0), -1);
    QCOMPARE(anchorCellIndex(0, 0, 0, 2), -1);
}

void TestAnchorRules::anchorAndLap_data()
{
    QTest::addColumn<AnchorInputs>("in");
    QTest::addColumn<QStringList>("expected"); // multiple, length, bent length, lap multiple, lap

    QTest::newRow("defaults d25, 3 decimals")
        << defaults(D25, 3) << QStringList{u"34"_s, u"0.850"_s, u"0.715"_s, u"40.8"_s, u"1.020"_s};
    QTest::newRow("defaults d25, 4 decimals")
        << defaults(D25, 4)
        << QStringList{u"34"_s, u"0.8500"_s, u"0.7150"_s, u"40.8"_s, u"1.0200"_s};
    QTest::newRow("defaults d25, no decimals chosen: halves round up")
        << defaults(D25, 0) << QStringList{u"34"_s, u"1"_s, u"1"_s, u"40.8"_s, u"1"_s};
    QTest::newRow("d28 takes the second value, 3 decimals")
        << defaults(D28, 3) << QStringList{u"38"_s, u"1.064"_s, u"0.846"_s, u"45.6"_s, u"1.277"_s};
    QTest::newRow("d28, 4 decimals")
        << defaults(D28, 4)
        << QStringList{u"38"_s, u"1.0640"_s, u"0.8456"_s, u"45.6"_s, u"1.2768"_s};
    QTest::newRow("d26 is over 25")
        << defaults(D26, 3) << QStringList{u"38"_s, u"0.988"_s, u"0.785"_s, u"45.6"_s, u"1.186"_s};

    QTest::newRow("minimums 0.25 and 0.3")
        << inputs(2, 4, 0, 0, 0, 0, 0, D6, 3)
        << QStringList{u"20"_s, u"0.250"_s, u"0.250"_s, u"24"_s, u"0.300"_s};
    QTest::newRow("minimums with no decimals chosen")
        << inputs(2, 4, 0, 0, 0, 0, 0, D6, 0)
        << QStringList{u"20"_s, u"0"_s, u"0"_s, u"24"_s, u"0"_s};
    QTest::newRow("anchorage minimum, lap above its minimum")
        << inputs(2, 4, 0, 0, 0, 0, 2, D12, 3)
        << QStringList{u"20"_s, u"0.250"_s, u"0.250"_s, u"32"_s, u"0.384"_s};
    QTest::newRow("bent length below 0.25 m keeps no minimum of its own")
        << inputs(0, 0, 0, 2, 1, 0, 0, D5_5, 3)
        << QStringList{u"66"_s, u"0.363"_s, u"0.228"_s, u"79.2"_s, u"0.436"_s};
    QTest::newRow("a half rounds away from zero")
        << inputs(1, 0, 0, 1, 0, 0, 0, D6_5, 3)
        << QStringList{u"41"_s, u"0.267"_s, u"0.204"_s, u"49.2"_s, u"0.320"_s};
    // 302.5 mm and 203.5 mm: halves that the nearest doubles put just below the half.
    QTest::newRow("half-millimetre anchorage lengths round up")
        << inputs(0, 0, 0, 1, 1, 0, 0, D5_5, 3)
        << QStringList{u"55"_s, u"0.303"_s, u"0.204"_s, u"66"_s, u"0.363"_s};
    // 1.4 x 38.5 x 25 = 1347.5 mm
    QTest::newRow("half-millimetre lap length rounds up")
        << inputs(0, 0, 1, 1, 1, 0, 1, D25, 3)
        << QStringList{u"38.5"_s, u"0.963"_s, u"0.760"_s, u"53.9"_s, u"1.348"_s};

    QTest::newRow("disturbed construction x1.1")
        << inputs(0, 0, 0, 0, 0, 1, 0, D10, 3)
        << QStringList{u"39.6"_s, u"0.396"_s, u"0.308"_s, u"47.52"_s, u"0.475"_s};
    QTest::newRow("mechanical anchorage x0.7, lap shortened too")
        << inputs(0, 2, 1, 1, 0, 0, 0, D25, 3)
        << QStringList{u"23.8"_s, u"0.595"_s, u"0.613"_s, u"28.56"_s, u"0.714"_s};
    QTest::newRow("both factors, 100%")
        << inputs(0, 0, 1, 1, 0, 1, 2, D20, 3)
        << QStringList{u"33.88"_s, u"0.678"_s, u"0.571"_s, u"54.208"_s, u"1.084"_s};
    QTest::newRow("no joint percentage: no lap")
        << inputs(0, 2, 0, 1, 0, 0, -1, D25, 3)
        << QStringList{u"34"_s, u"0.850"_s, u"0.715"_s, QString(), QString()};

    const QStringList empty(5);
    QTest::newRow("coated HPB235 has no rule") << inputs(0, 2, 0, 0, 1, 0, 0, D25, 3) << empty;
    QTest::newRow("coated HPB235, all factors") << inputs(1, 3, 1, 0, 1, 1, 2, 21, 4) << empty;
    QTest::newRow("seismic grade out of range") << inputs(3, 2, 0, 1, 0, 0, 0, D25, 3) << empty;
    QTest::newRow("steel grade not chosen") << inputs(0, 2, 0, -1, 0, 0, 0, D25, 3) << empty;
}

void TestAnchorRules::anchorAndLap()
{
    QFETCH(AnchorInputs, in);
    QFETCH(QStringList, expected);
    const std::optional<AnchorResults> out = calculateAnchorageAndLap(in);
    QVERIFY(out);
    QCOMPARE((QStringList{out->anchorageMultiple, out->anchorageLength, out->bentAnchorageLength, out->lapMultiple, out->lapLength}), expected);
}

void TestAnchorRules::noDiameterMeansNothingToDo()
{
    QVERIFY(!calculateAnchorageAndLap(defaults(-1, 3)));
    QVERIFY(!calculateAnchorageAndLap(defaults(22, 3)));
    // Even a combination without a rule does nothing until a diameter is chosen.
    QVERIFY(!calculateAnchorageAndLap(inputs(0, 2, 0, 0, 1, 0, 0, -1, 3)));
}

void TestAnchorRules::weights_data()
{
    QTest::addColumn<QString>("barLength");
    QTest::addColumn<QString>("barCount");
    QTest::addColumn<QString>("barDiameter");
    QTest::addColumn<QString>("barWeight");
    QTest::addColumn<QString>("totalWeight");

    QTest::newRow("d20, 9 m, 8 bars") << u"9"_s << u"8"_s << u"20"_s << u"0.0222"_s << u"0.1777"_s;
    QTest::newRow("d12, 3.5 m, 2 bars")
        << u"3.5"_s << u"2"_s << u"12"_s << u"0.0031"_s << u"0.0062"_s;
    QTest::newRow("diameter not in the list")
        << u"10"_s << u"3"_s << u"21"_s << u"0.0272"_s << u"0.0816"_s;
    QTest::newRow("a fraction of a bar") << u"9"_s << u"2.5"_s << u"20"_s << u"0.0222"_s
                                         << u"0.0555"_s;
    QTest::newRow("no diameter") << u"9"_s << u"8"_s << QString() << u"0.0000"_s << u"0.0000"_s;
    QTest::newRow("no count") << u"9"_s << QString() << u"20"_s << u"0.0222"_s << u"0.0000"_s;
    QTest::newRow("length is letters") << u"abc"_s << u"8"_s << u"20"_s << u"0.0000"_s
                                       << u"0.0000"_s;
    QTest::newRow("length 'inf' is no number")
        << u"inf"_s << u"8"_s << u"20"_s << u"0.0000"_s << u"0.0000"_s;
    QTest::newRow("half-typed diameter") << u"9"_s << u"1"_s << u"2."_s << u"0.0002"_s
                                         << u"0.0002"_s;
}

void TestAnchorRules::weights()
{
    QFETCH(QString, barLength);
    QFETCH(QString, barCount);
    QFETCH(QString, barDiameter);
    const std::optional<BarWeight> out = calculateBarWeight(barLength, barCount, barDiameter);
    QVERIFY(out);
    QTEST(out->barWeight, "barWeight");
    QTEST(out->totalWeight, "totalWeight");
}

void TestAnchorRules::emptyBarLengthLeavesWeights()
{
    QVERIFY(!calculateBarWeight(QString(), u"8"_s, u"20"_s));
    // Blanks are a text, just not a number.
    QCOMPARE(calculateBarWeight(u" "_s, u"8"_s, u"20"_s), (BarWeight{u"0.0000"_s, u"0.0000"_s}));
}

QTEST_APPLESS_MAIN(TestAnchorRules)
#include "tst_anchorrules.moc"
