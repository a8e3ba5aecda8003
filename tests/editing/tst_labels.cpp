#include "labellist.h"
#include "labellistdialog.h"
#include "scriptedplatform.h"

#include <QFile>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

// Label list file and its maintenance dialog, on a temporary program folder.
class LabelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void shippedFileHoldsLabels();
    void newFileHasNoDeclarationNorIndentation();
    void readingAndRewriting_data();
    void readingAndRewriting();
    void malformedFileIsReportedAndLeftUntouched();
    void dialogButtons();
    void dialogOkWritesCancelDoesNot();
    void dialogShowsErrorForMalformedFile();

private:
    QString file() const { return m_folder + u"BaseData.xml"_s; }
    QByteArray read() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QByteArray &bytes) const
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList load(bool *ok = nullptr) const
    {
        QStringList labels{u"stale"_s};
        const bool r = loadLabels(m_folder, labels);
        if (ok)
            *ok = r;
        return labels;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void LabelsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path() + u'/';
}

void LabelsTest::cleanup() { m_dir.reset(); }

void LabelsTest::shippedFileHoldsLabels()
{
    QStringList labels;
    QVERIFY(loadLabels(test::stageFolder(), labels));
    QVERIFY(labels.size() >= 25);
    for (const QString &l : {u"门窗洞"_s, u"梁"_s, u"柱"_s, u"构造柱"_s, u"圈梁"_s, u"扣减"_s})
        QVERIFY2(labels.contains(l), qPrintable(l));
}

void LabelsTest::newFileHasNoDeclarationNorIndentation()
{
    QCOMPARE(load(), QStringList()); // no file: empty list, and nothing is created
    QVERIFY(!QFile::exists(file()));
    QVERIFY(writeLabels(m_folder, {u"梁"_s, u"墙"_s}));
    QCOMPARE(QString::fromUtf8(read()),
             u"<BaseData><Labels><Label>梁</Label><Label>墙</Label></Labels></BaseData>"_s);
    QCOMPARE(load(), (QStringList{u"梁"_s, u"墙"_s}));
}

void LabelsTest::readingAndRewriting_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("trimmed, blank rows dropped, duplicates kept")
        << QByteArray("<BaseData><Labels/></BaseData>") << QStringList()
        << QStringList{u"  梁 "_s, QString(), u"   "_s, u"墙"_s, u"墙"_s, u"\t柱"_s}
        << u"<BaseData><Labels><Label>梁</Label><Label>墙</Label><Label>墙</Label>"
           u"<Label>柱</Label></Labels></BaseData>"_s.toUtf8();
    QTest::newRow("other root and content kept, only first Labels used")
        << u"<?xml version=\"1.0\"?><Root a=\"1\"><Other>x</Other><Labels><Label>旧</Label>"
           u"<Item> 空格 </Item><Label></Label></Labels><Labels><Label>不读</Label></Labels></Root>"_s.toUtf8()
        << QStringList{u"旧"_s, u" 空格 "_s}
        << QStringList{u"新"_s}
        << u"<?xml version=\"1.0\"?><Root a=\"1\"><Other>x</Other><Labels><Label>新</Label>"
           u"</Labels><Labels><Label>不读</Label></Labels></Root>"_s.toUtf8();
    QTest::newRow("file without Labels gets one")
        << QByteArray("<BaseData><Other/></BaseData>") << QStringList()
        << QStringList{u"板"_s}
        << u"<BaseData><Other/><Labels><Label>板</Label></Labels></BaseData>"_s.toUtf8();
    QTest::newRow("lower-case labels element is not the list")
        << QByteArray("<BaseData><labels><Label>x</Label></labels></BaseData>") << QStringList()
        << QStringList()
        << QByteArray("<BaseData><labels><Label>x</Label></labels><Labels/></BaseData>");

    QStringEncoder gbk("GBK");
    const QByteArray gbkBefore = gbk.encode(
        u"<?xml version=\"1.0\" encoding=\"GBK\"?><BaseData><Labels><Label>过梁</Label></Labels></BaseData>"_s);
    const QByteArray gbkAfter = gbk.encode(
        u"<?xml version=\"1.0\" encoding=\"GBK\"?><BaseData><Labels><Label>圈梁</Label></Labels></BaseData>"_s);
    QTest::newRow("declared GBK stays GBK")
        << gbkBefore << QStringList{u"过梁"_s} << QStringList{u"圈梁"_s} << gbkAfter;
}

void LabelsTest::readingAndRewriting()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, after);
    write(before);
    bool ok = false;
    QCOMPARE(load(&ok), labels);
    QVERIFY(ok);
    QString error;
    QVERIFY2(writeLabels(m_folder, typed, &error), qPrintable(error));
    QCOMPARE(read(), after);
}

void LabelsTest::malformedFileIsReportedAndLeftUntouched()
{
    const QByteArray broken("<BaseData><Labels><Label>梁</Labels></BaseData>");
    write(broken);
    QStringList labels{u"stale"_s};
    QString error;
    QVERIFY(!loadLabels(m_folder, labels, &error));
    QVERIFY(labels.isEmpty());
    QVERIFY(error.contains(u"BaseData.xml"_s));
    error.clear();
    QVERIFY(!writeLabels(m_folder, {u"墙"_s}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(read(), broken);
}

static QStringList gridTexts(const LabelListDialog &form) { return form.rowTexts(); }

void LabelsTest::dialogButtons()
{
    QVERIFY(writeLabels(m_folder, {u"a"_s, u"b"_s, u"c"_s}));
    test::ScriptedPlatform platform(m_folder, {});
    LabelListDialog form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), u"数据维护"_s);
    QTableWidget *grid = form.labelTable;
    QCOMPARE(gridTexts(form), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    // state / action / expected
    grid->setCurrentCell(0, 0);
    form.btnMoveUp->click(); // first row: nothing
    QCOMPARE(gridTexts(form), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    form.btnMoveDown->click();
    QCOMPARE(gridTexts(form), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    QCOMPARE(grid->currentRow(), 1);
    grid->setCurrentCell(2, 0);
    form.btnMoveDown->click(); // last row: nothing
    QCOMPARE(gridTexts(form), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    form.btnMoveUp->click();
    QCOMPARE(gridTexts(form), (QStringList{u"b"_s, u"c"_s, u"a"_s}));

    grid->setCurrentCell(1, 0);
    form.btnInsert->click();
    QCOMPARE(gridTexts(form), (QStringList{u"b"_s, QString(), u"c"_s, u"a"_s}));
    form.btnAdd->click();
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->currentRow(), 4);

    grid->setCurrentCell(2, 0);
    platform.expectBox(u"删除当前行确认？"_s, Platform::Answer::No, u"确认"_s);
    form.btnDel->click();
    QCOMPARE(grid->rowCount(), 5);
    platform.expectBox(u"删除当前行确认？"_s, Platform::Answer::Yes, u"确认"_s);
    form.btnDel->click();
    QCOMPARE(gridTexts(form), (QStringList{u"b"_s, QString(), u"a"_s, QString()}));
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
    QCOMPARE(platform.shownBoxes().first().icon, Platform::Icon::Question);
}

void LabelsTest::dialogOkWritesCancelDoesNot()
{
    test::ScriptedPlatform platform(m_folder, {});
    {
        LabelListDialog form(platform);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.btnAdd->click();
        form.labelTable->item(0, 0)->setText(u"梁"_s);
        form.btnCancel->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }
    QVERIFY(!QFile::exists(file()));
    {
        LabelListDialog form(platform);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.btnAdd->click();
        form.labelTable->item(0, 0)->setText(u" 梁 "_s);
        form.btnAdd->click();
        form.labelTable->item(1, 0)->setText(u"墙"_s);
        form.btnOk->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    QCOMPARE(load(), (QStringList{u"梁"_s, u"墙"_s}));
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

void LabelsTest::dialogShowsErrorForMalformedFile()
{
    const QByteArray broken("<BaseData><Labels>");
    write(broken);
    QStringList labels;
    QString error;
    QVERIFY(!loadLabels(m_folder, labels, &error));
    QVERIFY(error.startsWith(u"文件“%1”不是有效的XML文件（第1行"_s.arg(file())));
    test::ScriptedPlatform platform(m_folder, {});
    platform.expectBox(error, Platform::Answer::Ok, u"错误"_s);
    LabelListDialog form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.labelTable->rowCount(), 0);
    // Confirming cannot write over the damaged file either.
    form.btnAdd->click();
    form.labelTable->item(0, 0)->setText(u"梁"_s);
    platform.expectBox(error, Platform::Answer::Ok, u"错误"_s);
    form.btnOk->click();
    QCOMPARE(read(), broken);
    QVERIFY(form.isVisible());
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"
