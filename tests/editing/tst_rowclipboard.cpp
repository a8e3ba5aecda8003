#include "rowclipboard.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

class RowClipboardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneChineseRowIsEncodedByteForByte();
    void rowsComeBackWithAllNineColumns();
    void damagedStreamsPasteNothing_data();
    void damagedStreamsPasteNothing();
    void textOutsideGbkComesBack();
};

static QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

void RowClipboardTest::oneChineseRowIsEncodedByteForByte()
{
    const QStringList row{u"3"_s, u"一层"_s, u"墙"_s, u"3.6*2.4=8.64"_s, u"8.64"_s,
                          u"m2"_s, QString(), QString(), u"0"_s};
    QByteArray expected;
    expected += QByteArray::fromHex("11000000") + "RowCopyStreamSIGN";
    expected += QByteArray::fromHex("05000000") + "V0001";
    expected += QByteArray::fromHex("01000000");
    expected += le32(1) + "3";
    expected += le32(4) + QByteArray::fromHex("d2bbb2e3");  // 一层 in GBK
    expected += le32(2) + QByteArray::fromHex("c7bd");      // 墙
    expected += le32(12) + "3.6*2.4=8.64";
    expected += le32(4) + "8.64";
    expected += le32(2) + "m2";
    expected += le32(0);
    expected += le32(0);
    expected += le32(1) + "0";
    QCOMPARE(rowclipboard::encode({row}), expected);
}

void RowClipboardTest::rowsComeBackWithAllNineColumns()
{
    const QList<QStringList> rows{
        {u"5"_s, u"首层"_s, u"计算汇总"_s, u"墙=20\r\n梁=3"_s, QString(), u"m3\r\nm3"_s, QString(),
         u"2"_s, QString()},
        {u"6"_s, QString(), u"梁"_s, u"B*2=0"_s, u"0"_s, u"m3"_s, u"L1"_s, QString(), u"1"_s},
    };
    const auto back = rowclipboard::decode(rowclipboard::encode(rows));
    QVERIFY(back.has_value());
    QCOMPARE(*back, rows);

    // No rows is a valid stream too.
    const auto none = rowclipboard::decode(rowclipboard::encode({}));
    QVERIFY(none.has_value());
    QVERIFY(none->isEmpty());
}

void RowClipboardTest::damagedStreamsPasteNothing_data()
{
    QTest::addColumn<QByteArray>("stream");
    const QByteArray good = rowclipboard::encode({{u"1"_s, u"a"_s}});
    QByteArray otherSign = good;
    otherSign[4] = 'X';
    QByteArray hugeCount = good;
    hugeCount.replace(4 + 17 + 4 + 5, 4, QByteArray::fromHex("ffffff7f"));
    QByteArray hugeText = good;
    hugeText.replace(4 + 17 + 4 + 5 + 4, 4, QByteArray::fromHex("ffffff7f"));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other signature") << otherSign;
    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("row count past the end") << hugeCount;
    QTest::newRow("text length past the end") << hugeText;
    QTest::newRow("negative signature length") << QByteArray::fromHex("ffffffff");
}

// Units and notes outside GBK come back as they were; GBK text keeps its GBK bytes.
void RowClipboardTest::textOutsideGbkComesBack()
{
    const QList<QStringList> rows{{u"1"_s, u"一层"_s, u"墙€"_s, u"2*3[m³]=6"_s, u"6"_s, u"m³"_s,
                                   u"㎡"_s, QString(), u"0"_s}};
    const QByteArray stream = rowclipboard::encode(rows);
    const auto back = rowclipboard::decode(stream);
    QVERIFY(back.has_value());
    QCOMPARE(*back, rows);
    QVERIFY(stream.contains(le32(4) + QByteArray::fromHex("d2bbb2e3"))); // 一层 as in GBK
}

void RowClipboardTest::damagedStreamsPasteNothing()
{
    QFETCH(QByteArray, stream);
    QVERIFY(!rowclipboard::decode(stream).has_value());
}

QTEST_GUILESS_MAIN(RowClipboardTest)
#include "tst_rowclipboard.moc"
