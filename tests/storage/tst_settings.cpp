// The settings record: its conversions, reading the stored record, writing the display
// settings back, and applying them to the sheet and the auto-save timer.
#include "storagefixture.h"

#include <QColor>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void autoSaveInterval_data();
    void autoSaveInterval();
    void printSelection_data();
    void printSelection();
    void quantityPattern_data();
    void quantityPattern();
    void storedColours();
    void loadReadsTheStoredRecord();
    void displaySettingsRoundTrip();
    void applyAlignsColumnsAndKeepsUnknownCodes();
    void reloadAfterTheDialogAppliesAtOnce();
    void saveNoticeInABoxOrTheStatusBar();
};

void TestSettings::autoSaveInterval_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("5 min") << qint64(5) << qint64(300000);
    QTest::newRow("0 min") << qint64(0) << qint64(0);
    QTest::newRow("negative") << qint64(-3) << qint64(0);
    QTest::newRow("beyond a timer") << qint64(100000) << qint64(std::numeric_limits<int>::max());
}

void TestSettings::autoSaveInterval()
{
    QFETCH(qint64, minutes);
    QFETCH(qint64, ms);
    QCOMPARE(autoSaveIntervalMs(minutes), ms);
}

void TestSettings::printSelection_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selection");
    QTest::newRow("all rows") << u"1"_s << u"##"_s;
    QTest::newRow("summary rows") << u"0"_s << u"$$"_s;
    QTest::newRow("an item name") << u"基础"_s << u"基础"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestSettings::printSelection()
{
    QFETCH(QString, stored);
    QFETCH(QString, selection);
    QCOMPARE(printSelectionFromStored(stored), selection);
    QCOMPARE(printSelectionToStored(selection), stored);
}

void TestSettings::quantityPattern_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("0") << 0 << u"0."_s;
    QTest::newRow("3") << 3 << u"0.###"_s;
    QTest::newRow("7") << 7 << u"0.#######"_s;
}

void TestSettings::quantityPattern()
{
    QFETCH(int, decimals);
    QFETCH(QString, pattern);
    QCOMPARE(quantityFormatPattern(decimals), pattern);
    QCOMPARE(decimalsOfPattern(pattern), decimals);
}

void TestSettings::storedColours()
{
    QCOMPARE(colourFromStored(0x000000FF), QColor(255, 0, 0));
    QCOMPARE(colourFromStored(0x00CC8844), QColor(0x44, 0x88, 0xCC));
    QCOMPARE(colourToStored(QColor(0x44, 0x88, 0xCC)), 0x00CC8844u);
    // System colours by index: tooltip background, inactive caption gradient.
    QCOMPARE(colourFromStored(0xFF000018), QColor(255, 255, 225));
    QCOMPARE(colourFromStored(quint32(-16777188)), QColor(215, 228, 242));
}

void TestSettings::loadReadsTheStoredRecord()
{
    StorageFixture f;
    // The installed record.
    QCOMPARE(f.settings.btJSG, u"工  程  量  计  算  稿"_s);
    QCOMPARE(f.settings.PrintContent, u"##"_s);
    QCOMPARE(f.settings.HZHColor, 0xFF00001Cu);
    f.connSys.exec(u"update SysSets set AutoSaveM = 5, IsAutoSave = 1, PrintContent = '0', "
                   "XSW = 3, BZDW = '某建筑公司', ACHColor = 255"_s);
    SettingsRecord s = loadSettings(f.connSys);
    QCOMPARE(s.AutoSaveM, qint64(300000));
    QVERIFY(s.IsAutoSave);
    QCOMPARE(s.PrintContent, u"$$"_s);
    QCOMPARE(s.XSW, 3);
    QCOMPARE(s.numberFormat, u"0.###"_s);
    QCOMPARE(s.BZDW, u"某建筑公司"_s);
    QCOMPARE(s.ACHColor, 255u);
    // A text in an integer field is a database error, not a silent 0.
    f.connSys.exec(u"update SysSets set XSW = 'abc'"_s);
    QVERIFY_THROWS_EXCEPTION(db::Error, loadSettings(f.connSys));
}

void TestSettings::displaySettingsRoundTrip()
{
    StorageFixture f;
    SettingsRecord s = f.settings;
    s.JSBWType = 3;
    s.XMMCType = 2;
    s.BDSType = 1;
    s.DWType = 3;
    s.YYType = 2;
    s.XSW = 5;
    s.InsertBDS = u"*1.05"_s;
    s.BZDW = u"不写回"_s; // not a display setting
    storeDisplaySettings(f.connSys, s);
    const SettingsRecord back = loadSettings(f.connSys);
    QCOMPARE(QList<int>({back.JSBWType, back.XMMCType, back.BDSType, back.DWType, back.YYType,
                         back.XSW}),
             QList<int>({3, 2, 1, 3, 2, 5}));
    QCOMPARE(back.InsertBDS, u"*1.05"_s);
    QCOMPARE(back.BZDW, f.settings.BZDW);
}

void TestSettings::applyAlignsColumnsAndKeepsUnknownCodes()
{
    StorageFixture f;
    f.commands->newProject();
    f.model.setColumnAlignment(SheetCol::XMMC, Qt::AlignRight);
    f.model.setColumnAlignment(SheetCol::YinYong, Qt::AlignHCenter);
    f.settings.JSBWType = 2;
    f.settings.XMMCType = 0; // unknown: left as it is
    f.settings.BDSType = 3;
    f.settings.DWType = 1;
    f.settings.YYType = 4; // unknown
    f.settings.XSW = 0;
    f.settings.IsAutoSave = false;
    f.connProj.exec(u"update ProjectInfo set JSDW = '建设单位甲', Name = '一号楼'"_s);
    applyProjectSettings(f.settings, f.sheet, f.connProj, f.header, f.commands->autoSaveTimer());
    QCOMPARE(f.model.columnAlignment(SheetCol::Position), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(f.model.columnAlignment(SheetCol::XMMC), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(f.model.columnAlignment(SheetCol::JSBDS), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(f.model.columnAlignment(SheetCol::dw), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(f.model.columnAlignment(SheetCol::YinYong), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(f.settings.numberFormat, u"0."_s);
    QCOMPARE(f.sheet.decimals(), 0);
    QCOMPARE(f.header.JSDW, u"建设单位甲"_s);
    QCOMPARE(f.header.Name, u"一号楼"_s);
    // Auto-save off leaves the timer alone.
    QVERIFY(!f.commands->autoSaveTimer().isActive());
    f.commands->autoSaveTimer().start(1000000);
    applyProjectSettings(f.settings, f.sheet, f.connProj, f.header, f.commands->autoSaveTimer());
    QVERIFY(f.commands->autoSaveTimer().isActive());
}

void TestSettings::reloadAfterTheDialogAppliesAtOnce()
{
    StorageFixture f;
    f.commands->newProject();
    f.connSys.exec(u"update SysSets set XSW = 1, IsAutoSave = 1, AutoSaveM = 2"_s);
    f.commands->reloadSettings();
    QCOMPARE(f.sheet.decimals(), 1);
    QVERIFY(f.commands->autoSaveTimer().isActive());
    QCOMPARE(f.commands->autoSaveTimer().interval(), 120000);
}

void TestSettings::saveNoticeInABoxOrTheStatusBar()
{
    StorageFixture f;
    QVERIFY(f.settings.showSavedBox); // the shipped default
    // A system database from before the setting: the box, and the field comes with its
    // default when the settings are next stored.
    f.connSys.exec(u"ALTER TABLE SysSets DROP COLUMN SaveNotice"_s);
    QVERIFY(loadSettings(f.connSys).showSavedBox);
    addMissingSettingsFields(f.connSys);
    addMissingSettingsFields(f.connSys); // twice is harmless
    QVERIFY(f.connSys.fieldNames(u"SysSets"_s).contains(u"SaveNotice"_s));
    QVERIFY(loadSettings(f.connSys).showSavedBox);

    f.commands->newProject();
    f.type(3, 1, u"1"_s);
    const QString file = f.saveNew(u"p.jsg"_s); // with the box
    f.connSys.exec(u"update SysSets set SaveNotice = 0"_s);
    f.commands->reloadSettings();
    QVERIFY(!f.settings.showSavedBox);
    QSignalSpy notices(f.commands.get(), &ProjectCommands::notice);
    f.type(3, 1, u"2"_s);
    f.commands->saveProject(); // no box: an unexpected one fails the test
    QVERIFY(!f.commands->isModified());
    QCOMPARE(notices.size(), 1);
    QVERIFY2(QRegularExpression(u"^已保存 \\d\\d:\\d\\d:\\d\\d$"_s)
                 .match(notices.first().first().toString()).hasMatch(),
             qPrintable(notices.first().first().toString()));
    QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    Q_UNUSED(file);
}

QTEST_MAIN(TestSettings)
#include "projectcommands.h"
#include "tst_settings.moc"
