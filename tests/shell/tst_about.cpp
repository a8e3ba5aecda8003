// The about box: its lines and their places, the version from the build, the links, and the
// system line's table.
#include "aboutbox.h"
#include "mainwindow.h"
#include "scriptedplatform.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

#define VERIFY_SCRIPT(p) QVERIFY2((p).clean(), qPrintable((p).report()))

class AboutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesAndPlaces();
    void linksOpenThroughThePlatform();
    void openedModallyFromTheHelpMenu();
    void systemLine_data();
    void systemLine();
};

void AboutTest::linesAndPlaces()
{
    ScriptedPlatform platform(QDir::tempPath(), QDir::tempPath());
    AboutBox box(platform);
    box.show();
    QCOMPARE(box.windowTitle(), u"关于QelvoMarnis工程量计算稿软件"_s);
    QCOMPARE(box.size(), QSize(489, 307));
    QCOMPARE(box.versionLabel->text(), u"2.0.0.3"_s);
    QCOMPARE(box.WebLabel->text(), u"www.qelvomarnis.com"_s);
    QCOMPARE(box.EMailLabel->text(), u"support@qelvomarnis.com"_s);
    QCOMPARE(box.HolderLabel->text(), u"QelvoMarnis软件工作室"_s);
    QVERIFY(!box.PhoneLabel->text().isEmpty());
    QVERIFY(box.systemLabel->text() != u"WinVer："_s);
    QCOMPARE(box.systemLabel->text(), qv::systemLine(currentOsVersion()));
    QVERIFY(totalPhysicalMemory() > 0);
    QCOMPARE(box.MemoryLabel->text(), QString::number(totalPhysicalMemory() / 1024) + u" KB"_s);

    const std::pair<QWidget *, QRect> places[] = {
        {box.pictureLabel, QRect(0, 0, 137, 307)},
        {box.okButton, QRect(399, 275, 73, 25)},
    };
    for (const auto &[widget, rect] : places)
        QCOMPARE(widget->geometry(), rect);
    const std::pair<QWidget *, QPoint> origins[] = {
        {box.versionLabel, {213, 23}},     {box.WebLabel, {213, 92}},     {box.EMailLabel, {213, 116}},
        {box.systemLabel, {154, 146}}, {box.MemoryLabel, {212, 164}},
    };
    for (const auto &[widget, origin] : origins)
        QCOMPARE(widget->pos(), origin);
    // Every label lies inside the box.
    for (QLabel *label : box.findChildren<QLabel *>())
        QVERIFY2(box.rect().contains(label->geometry()), qPrintable(label->text()));
    // The licence is named, and its lines fit above the button.
    QVERIFY(box.licenceLabel->text().contains(u"GPL-3.0-or-later"_s));
    QVERIFY(box.licenceLabel->heightForWidth(box.licenceLabel->width())
            <= box.licenceLabel->height());
    QVERIFY(box.licenceLabel->geometry().bottom() < box.okButton->y());
    QCOMPARE(box.okButton->text(), u"确定[&O]"_s);
    box.okButton->click();
    QVERIFY(box.isHidden());
    VERIFY_SCRIPT(platform);
}

void AboutTest::linksOpenThroughThePlatform()
{
    ScriptedPlatform platform(QDir::tempPath(), QDir::tempPath());
    AboutBox box(platform);
    box.show();
    QTest::mouseClick(box.WebLabel, Qt::LeftButton);
    QTest::mouseClick(box.EMailLabel, Qt::LeftButton);
    QCOMPARE(platform.openedUrls(),
             QStringList({u"http://www.qelvomarnis.com"_s, u"mailto:support@qelvomarnis.com"_s}));
    QCOMPARE(box.WebLabel->cursor().shape(), Qt::PointingHandCursor);
    VERIFY_SCRIPT(platform);
}

void AboutTest::openedModallyFromTheHelpMenu()
{
    TempProgramFolder folder;
    ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    MainWindow form(platform);
    QVERIFY(form.initialize());
    QVERIFY(form.aboutAction->isEnabled()); // also without a project
    ModalWatchdog watchdog;
    QString title;
    watchdog.expectModal([&](QWidget *modal) {
        title = modal->windowTitle();
        if (auto *box = qobject_cast<AboutBox *>(modal))
            box->okButton->click();
        else
            modal->close();
    });
    form.aboutAction->trigger();
    QCOMPARE(title, u"关于QelvoMarnis工程量计算稿软件"_s);
    QVERIFY(watchdog.failures().isEmpty());
    QCOMPARE(form.statusPanels[2]->text(), u"www.qelvomarnis.com"_s);
    VERIFY_SCRIPT(platform);
}

void AboutTest::systemLine_data()
{
    using F = OsVersion::Family;
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QList<int>>("version"); // major, minor, build
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *tag, F family, QList<int> v, const QString &sp,
                  const QString &expected, const QString &name = {}, bool known = true) {
        QTest::newRow(tag) << int(family) << known << v << sp << name << expected;
    };
    row("95", F::Windows9x, {4, 0, 950}, {}, u"Microsoft Windows 95(4.0 950.)"_s);
    row("98 SE", F::Windows9x, {4, 10, 2222}, u" A "_s, u"Microsoft Windows 98 SE(4.10 2222. A )"_s);
    row("98", F::Windows9x, {4, 10, 1998}, {}, u"Microsoft Windows 98(4.10 1998.)"_s);
    row("ME", F::Windows9x, {4, 90, 3000}, {}, u"Microsoft Windows ME(4.90 3000.)"_s);
    row("NT 4", F::WindowsNT, {4, 0, 1381}, u"Service Pack 6"_s,
        u"Microsoft Windows NT(4.0 1381.Service Pack 6)"_s);
    row("2000", F::WindowsNT, {5, 0, 2195}, {}, u"Microsoft Windows 2000(5.0 2195.)"_s);
    row("XP, build cut to 16 bits", F::WindowsNT, {5, 1, 0x10000 + 2600}, u"Service Pack 3"_s,
        u"Microsoft Windows XP(5.1 2600.Service Pack 3)"_s);
    row("2003", F::WindowsNT, {5, 2, 3790}, {}, u"Microsoft Windows Server 2003(5.2 3790.)"_s);
    row("6.2 is Vista", F::WindowsNT, {6, 2, 9200}, {}, u"Microsoft Windows Vista(6.2 9200.)"_s);
    row("10.0 unknown", F::WindowsNT, {10, 0, 19045}, {}, u"(sconosciuto)(10.0 19045.)"_s);
    row("query failed", F::WindowsNT, {0, 0, 0}, {}, u"(sconosciuto)(0.0 0.)"_s, {}, false);
    row("own name", F::Other, {6, 1, 0}, u"18-amd64"_s,
        u"Debian GNU/Linux 12 (bookworm)(6.1 0.18-amd64)"_s, u"Debian GNU/Linux 12 (bookworm)"_s);
    row("no name", F::Other, {6, 1, 0}, {}, u"(sconosciuto)(6.1 0.)"_s);
}

void AboutTest::systemLine()
{
    QFETCH(int, family);
    QFETCH(bool, known);
    QFETCH(QList<int>, version);
    QFETCH(QString, servicePack);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    OsVersion v;
    v.family = OsVersion::Family(family);
    v.known = known;
    v.major = version.at(0);
    v.minor = version.at(1);
    v.build = version.at(2);
    v.servicePack = servicePack;
    v.name = name;
    QCOMPARE(qv::systemLine(v), expected);
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
