// Tests of the shared number formats (the quantity format, the shapes' "0.##", the general
// and fixed forms of the companion programs).
#include "numberformat.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace qv;

class TestNumberFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quantity_data();
    void quantity();
    void fixed_data();
    void fixed();
    void general_data();
    void general();
};

void TestNumberFormat::quantity_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    // worked examples of the quantity format
    QTest::newRow("3 0.##") << 3.0 << 2 << QStringLiteral("3");
    QTest::newRow("2.5 0.##") << 2.5 << 2 << QStringLiteral("2.5");
    QTest::newRow("3.7 0.") << 3.7 << 0 << QStringLiteral("4");
    // halves of the decimal number meant (15 significant digits) away from zero, also where
    // the stored binary value lies just below the half
    QTest::newRow("1.125") << 1.125 << 2 << QStringLiteral("1.13");
    QTest::newRow("2.675") << 2.675 << 2 << QStringLiteral("2.68"); // 2.67499999999999982
    QTest::newRow("1.005") << 1.005 << 2 << QStringLiteral("1.01"); // 1.00499999999999989
    QTest::newRow("0.5*0.5*3.3") << 0.5 * 0.5 * 3.3 << 2 << QStringLiteral("0.83");
    QTest::newRow("1.0049999999 2") << 1.0049999999 << 2 << QStringLiteral("1");
    QTest::newRow("8.345 3") << 8.345 << 3 << QStringLiteral("8.345");
    QTest::newRow("1.15 1") << 1.15 << 1 << QStringLiteral("1.2"); // 1.14999999999999991
    QTest::newRow("0.285 2") << 0.285 << 2 << QStringLiteral("0.29");
    QTest::newRow("1.0000005 6") << 1.0000005 << 6 << QStringLiteral("1.000001");
    QTest::newRow("0.125 2") << 0.125 << 2 << QStringLiteral("0.13");
    QTest::newRow("0.5 0") << 0.5 << 0 << QStringLiteral("1");
    QTest::newRow("1.5 0") << 1.5 << 0 << QStringLiteral("2");
    QTest::newRow("2.5 0") << 2.5 << 0 << QStringLiteral("3");
    QTest::newRow("0.49 0") << 0.49 << 0 << QStringLiteral("0");
    QTest::newRow("0.45 1") << 0.45 << 1 << QStringLiteral("0.5"); // 0.450000000000000011
    QTest::newRow("0.35 1") << 0.35 << 1 << QStringLiteral("0.4"); // 0.349999999999999978
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 7 << QStringLiteral("0.3");
    QTest::newRow("6.84") << 3.6 * 2.4 - 1.8 << 2 << QStringLiteral("6.84");
    QTest::newRow("sin30 0.###") << std::sin(30 * 3.14159265358979323846 / 180) << 3
                                 << QStringLiteral("0.5");
    QTest::newRow("pi 0.##") << 3.14159265358979 << 2 << QStringLiteral("3.14");
    QTest::newRow("pi 0.###") << 3.1415926 << 3 << QStringLiteral("3.142");
    QTest::newRow("pi 7") << 3.14159265358979 << 7 << QStringLiteral("3.1415927");
    // carries
    QTest::newRow("9.995") << 9.995 << 2 << QStringLiteral("10"); // 9.99499999999999922
    QTest::newRow("9.996") << 9.996 << 2 << QStringLiteral("10");
    QTest::newRow("99.96 1") << 99.96 << 1 << QStringLiteral("100");
    QTest::newRow("0.996") << 0.996 << 2 << QStringLiteral("1");
    QTest::newRow("0.0096") << 0.0096 << 2 << QStringLiteral("0.01");
    QTest::newRow("0.005") << 0.005 << 2 << QStringLiteral("0.01"); // 0.00500000000000000010
    QTest::newRow("0.0049") << 0.0049 << 2 << QStringLiteral("0");
    QTest::newRow("tiny") << 1e-300 << 7 << QStringLiteral("0");
    // integers and zero
    QTest::newRow("0") << 0.0 << 2 << QStringLiteral("0");
    QTest::newRow("0 0") << 0.0 << 0 << QStringLiteral("0");
    QTest::newRow("-0") << -0.0 << 2 << QStringLiteral("0");
    QTest::newRow("100") << 100.0 << 2 << QStringLiteral("100");
    QTest::newRow("1000000 0") << 1e6 << 0 << QStringLiteral("1000000");
    QTest::newRow("123456789.125") << 123456789.125 << 2 << QStringLiteral("123456789.13");
    QTest::newRow("1e17") << 1e17 << 2 << QStringLiteral("100000000000000000");
    QTest::newRow("1e18 general") << 1e18 << 2 << QStringLiteral("1E18");
    // negatives: sign, symmetric rounding, rounding to zero reads "0"
    QTest::newRow("-2.5") << -2.5 << 2 << QStringLiteral("-2.5");
    QTest::newRow("-1.125") << -1.125 << 2 << QStringLiteral("-1.13");
    QTest::newRow("-2.675") << -2.675 << 2 << QStringLiteral("-2.68");
    QTest::newRow("-1.005") << -1.005 << 2 << QStringLiteral("-1.01");
    QTest::newRow("-0.5 0") << -0.5 << 0 << QStringLiteral("-1");
    QTest::newRow("-3.7 0") << -3.7 << 0 << QStringLiteral("-4");
    QTest::newRow("-0.001") << -0.001 << 2 << QStringLiteral("0");
    QTest::newRow("-0.4 0") << -0.4 << 0 << QStringLiteral("0");
    QTest::newRow("-0.005") << -0.005 << 2 << QStringLiteral("-0.01");
    // decimals up to 7 (settings) and beyond
    QTest::newRow("1/3 7") << 1.0 / 3 << 7 << QStringLiteral("0.3333333");
    QTest::newRow("2/3 7") << 2.0 / 3 << 7 << QStringLiteral("0.6666667");
    QTest::newRow("0.1 17") << 0.1 << 17 << QStringLiteral("0.1"); // 15 digits, no binary tail
    QTest::newRow("0.1 20") << 0.1 << 20 << QStringLiteral("0.1");
    QTest::newRow("1/3 20") << 1.0 / 3 << 20 << QStringLiteral("0.333333333333333");
    QTest::newRow("2/3 20") << 2.0 / 3 << 20 << QStringLiteral("0.666666666666667");
    QTest::newRow("1e-300 310") << 1e-300 << 310
                                << QStringLiteral("0.") + QString(299, u'0') + QStringLiteral("1");
    QTest::newRow("many decimals") << 2.5 << 1000 << QStringLiteral("2.5");
    QTest::newRow("neg decimals") << 3.7 << -1 << QStringLiteral("4");
    // texts that need no rounding (their shortest form is the answer) beside their neighbours
    // that do: typical quantities, 15 digits, the smallest shown decimals
    QTest::newRow("18.36") << 18.36 << 2 << QStringLiteral("18.36");
    QTest::newRow("(3.6+0.48)*4.5") << (3.6 + 0.24 * 2) * 4.5 << 2 << QStringLiteral("18.36");
    QTest::newRow("-18.36") << -18.36 << 2 << QStringLiteral("-18.36");
    QTest::newRow("18.365 3") << 18.365 << 3 << QStringLiteral("18.365");
    QTest::newRow("18.365 2") << 18.365 << 2 << QStringLiteral("18.37");
    QTest::newRow("1e-7 7") << 1e-7 << 7 << QStringLiteral("0.0000001");
    QTest::newRow("-1e-7 7") << -1e-7 << 7 << QStringLiteral("-0.0000001");
    QTest::newRow("1e-7 6") << 1e-7 << 6 << QStringLiteral("0");
    QTest::newRow("5e-7 6") << 5e-7 << 6 << QStringLiteral("0.000001");
    QTest::newRow("15 digits") << 999999999999999.0 << 0 << QStringLiteral("999999999999999");
    QTest::newRow("15 digits 3") << 123456789012.345 << 3 << QStringLiteral("123456789012.345");
    QTest::newRow("16 digits") << 1234567890123.456 << 3 << QStringLiteral("1234567890123.46");
    QTest::newRow("1e15") << 1e15 << 2 << QStringLiteral("1000000000000000");
    QTest::newRow("1e15+0.5") << 1e15 + 0.5 << 2 << QStringLiteral("1000000000000000");
    QTest::newRow("0.1+0.2 2") << 0.1 + 0.2 << 2 << QStringLiteral("0.3");
    QTest::newRow("-0 0") << -0.0 << 0 << QStringLiteral("0");
    // non-finite
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 2 << QStringLiteral("NAN");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << 2 << QStringLiteral("INF");
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << 2 << QStringLiteral("-INF");
}

void TestNumberFormat::quantity()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(formatQuantity(value, decimals), expected);
    // The same text through one buffer reused by every row of the table: a longer text
    // before must leave nothing behind.
    static std::string buffer;
    QCOMPARE(QString(formatQuantityInto(buffer, value, decimals)), expected);
}

void TestNumberFormat::fixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3 2") << 3.0 << 2 << QStringLiteral("3.00");
    QTest::newRow("2.5 2") << 2.5 << 2 << QStringLiteral("2.50");
    QTest::newRow("1.125 2") << 1.125 << 2 << QStringLiteral("1.13");
    // the anchorage calculator's own rule: the 18-digit expansion decides
    QTest::newRow("2.675 2") << 2.675 << 2 << QStringLiteral("2.67");
    QTest::newRow("2.5 0") << 2.5 << 0 << QStringLiteral("3");
    QTest::newRow("0 3") << 0.0 << 3 << QStringLiteral("0.000");
    QTest::newRow("-0 1") << -0.0 << 1 << QStringLiteral("0.0");
    QTest::newRow("-0.001 2") << -0.001 << 2 << QStringLiteral("0.00");
    QTest::newRow("-1.5 0") << -1.5 << 0 << QStringLiteral("-2");
    QTest::newRow("-12.345 1") << -12.345 << 1 << QStringLiteral("-12.3");
    QTest::newRow("9.96 1") << 9.96 << 1 << QStringLiteral("10.0");
    QTest::newRow("0.05 1") << 0.05 << 1 << QStringLiteral("0.1"); // 0.0500000000000000028
    QTest::newRow("1234.5678 3") << 1234.5678 << 3 << QStringLiteral("1234.568");
    QTest::newRow("1.5 300") << 1.5 << 300 << QStringLiteral("1.5") + QString(299, u'0');
    QTest::newRow("0.00617 4") << 0.00617 << 4 << QStringLiteral("0.0062");
}

void TestNumberFormat::fixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(formatFixed(value, decimals), expected);
}

void TestNumberFormat::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0.0 << QStringLiteral("0");
    QTest::newRow("-0") << -0.0 << QStringLiteral("0");
    QTest::newRow("1") << 1.0 << QStringLiteral("1");
    QTest::newRow("-2.5") << -2.5 << QStringLiteral("-2.5");
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("1/3") << 1.0 / 3 << QStringLiteral("0.333333333333333");
    QTest::newRow("2/3") << 2.0 / 3 << QStringLiteral("0.666666666666667");
    QTest::newRow("pi") << 3.14159265358979323846 << QStringLiteral("3.14159265358979");
    QTest::newRow("0.617") << 0.617 << QStringLiteral("0.617");
    QTest::newRow("7850") << 7850.0 << QStringLiteral("7850");
    QTest::newRow("123456789012345") << 123456789012345.0 << QStringLiteral("123456789012345");
    QTest::newRow("1e15") << 1e15 << QStringLiteral("1E15");
    QTest::newRow("1.5e20") << 1.5e20 << QStringLiteral("1.5E20");
    QTest::newRow("0.0001") << 0.0001 << QStringLiteral("0.0001");
    QTest::newRow("0.00001") << 0.00001 << QStringLiteral("0.00001");
    QTest::newRow("1.5e-6") << 1.5e-6 << QStringLiteral("1.5E-6");
    QTest::newRow("-1e-300") << -1e-300 << QStringLiteral("-1E-300");
    QTest::newRow("999999999999999.9") << 999999999999999.9 << QStringLiteral("1E15");
    QTest::newRow("0.1") << 0.1 << QStringLiteral("0.1");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("NAN");
}

void TestNumberFormat::general()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatGeneral(value), expected);
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
