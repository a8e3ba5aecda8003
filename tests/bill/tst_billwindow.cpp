// The windows of the bill offscreen: 「清单项目」 searching the code list, picking a code,
// proposing the sequence, tying the names and refusing bad input; importing code lists good
// and bad; 「工程量清单」 with its chapters, the rows behind an item and the exports.
#include "billitemdialog.h"
#include "table.h"
#include "billwindow.h"
#include "connection.h"
#include "createadolink.h"
#include "scriptedplatform.h"
#include "sheetmodel.h"
#include "unitrulesdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::bill;
using namespace qv::test;

namespace {

CodeList sampleCodes()
{
    // Made-up test codes, not a standard's.
    CodeList list;
    list.edition = u"测试版"_s;
    list.add({u"900201001"_s, u"测试钢筋"_s, u"t"_s, u"按质量计算"_s, u"9002 测试二章"_s});
    list.add({u"900201002"_s, u"测试墙"_s, u"m3"_s, {}, {}});
    list.add({u"900301001"_s, u"测试门"_s, u"樘"_s, {}, u"9003 测试三章"_s});
    return list;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

struct Fixture
{
    Fixture() : platform(folder.programFolder(), folder.systemDirectory())
    {
        if (!db::CreateAdoLink(folder.path(u"SysData.qvg"_s), connSys, platform))
            qWarning("no system database in the test program folder");
    }
    ~Fixture()
    {
        if (!platform.clean())
            qWarning("%s", qPrintable(platform.report()));
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    db::Connection connSys;
};

template<typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("no child %s", qPrintable(name));
    return c;
}

} // namespace

class TestBillWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Search, pick, adjust and tie: the item gets the next free sequence of its code.
    void picksACodeAndTiesTheNames()
    {
        Fixture f;
        Project project;
        project.items = {{u"900201001001"_s, u"钢筋 一"_s, {}, u"t"_s, std::nullopt}};
        BillItemDialog dialog(f.platform, f.connSys, project, sampleCodes(),
                              {u"钢筋"_s, u"箍筋"_s});
        dialog.show();
        auto *list = child<QTableWidget>(&dialog, u"codeList"_s);
        QCOMPARE(list->rowCount(), 3);
        child<QLineEdit>(&dialog, u"searchEdit"_s)->setText(u"钢筋"_s);
        QCOMPARE(list->rowCount(), 1);
        child<QLineEdit>(&dialog, u"searchEdit"_s)->setText(u"9003"_s);
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 1)->text(), u"测试门"_s);

        dialog.pickCode(u"900201001"_s);
        QCOMPARE(child<QLineEdit>(&dialog, u"codeEdit"_s)->text(), u"900201001002"_s);
        QCOMPARE(child<QLineEdit>(&dialog, u"nameEdit"_s)->text(), u"测试钢筋"_s);
        QCOMPARE(child<QLineEdit>(&dialog, u"unitEdit"_s)->text(), u"t"_s);
        child<QLineEdit>(&dialog, u"nameEdit"_s)->setText(u"现浇构件钢筋"_s);
        child<QPlainTextEdit>(&dialog, u"featuresEdit"_s)->setPlainText(u"1. 种类：HRB400"_s);
        child<QLineEdit>(&dialog, u"rateEdit"_s)->setText(u"4500.5"_s);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const Project &p = dialog.project();
        QCOMPARE(p.items.size(), size_t(2));
        const Item *item = p.item(u"900201001002"_s);
        QVERIFY(item);
        QCOMPARE(item->name, u"现浇构件钢筋"_s);
        QCOMPARE(item->features, u"1. 种类：HRB400"_s);
        QCOMPARE(item->rate.value_or(0), 4500.5);
        QCOMPARE(p.codeOf(u"钢筋"_s), u"900201001002"_s);
        QCOMPARE(p.codeOf(u"箍筋"_s), u"900201001002"_s);
        QCOMPARE(p.ownCodes.find(u"900201001")->name, u"测试钢筋"_s);
        QCOMPARE(p.edition, u"测试版"_s);
        QVERIFY(f.platform.clean());
    }

    // A name tied already opens on its item; a code of no list becomes the project's own.
    void adjustsTheTiedItemAndAddsOwnCodes()
    {
        Fixture f;
        Project project;
        project.items = {{u"900201002003"_s, u"墙"_s, u"旧特征"_s, u"m3"_s, 12.0}};
        project.ties = {{u"砌体墙"_s, u"900201002003"_s}};
        BillItemDialog dialog(f.platform, f.connSys, project, sampleCodes(), {u"砌体墙"_s});
        QCOMPARE(child<QLineEdit>(&dialog, u"codeEdit"_s)->text(), u"900201002003"_s);
        QCOMPARE(child<QPlainTextEdit>(&dialog, u"featuresEdit"_s)->toPlainText(), u"旧特征"_s);
        dialog.pickCode(u"900201002"_s); // the same code: the tied item stays
        QCOMPARE(child<QLineEdit>(&dialog, u"codeEdit"_s)->text(), u"900201002003"_s);

        child<QLineEdit>(&dialog, u"codeEdit"_s)->setText(u"990101001001"_s);
        child<QLineEdit>(&dialog, u"nameEdit"_s)->setText(u"自编项目"_s);
        child<QLineEdit>(&dialog, u"unitEdit"_s)->setText(u"项"_s);
        child<QLineEdit>(&dialog, u"rateEdit"_s)->clear();
        dialog.accept();
        const Project &p = dialog.project();
        QCOMPARE(p.codeOf(u"砌体墙"_s), u"990101001001"_s);
        QCOMPARE(p.ownCodes.find(u"990101001")->unit, u"项"_s);
        QVERIFY(!p.item(u"990101001001"_s)->rate);
        QVERIFY(f.platform.clean());
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        QTest::newRow("short code") << u"90020100100"_s << u"a"_s << u"t"_s << QString() << u"项目编码应为12位数字。"_s;
        QTest::newRow("letters") << u"90020100100x"_s << u"a"_s << u"t"_s << QString() << u"项目编码应为12位数字。"_s;
        QTest::newRow("no name") << u"900201001001"_s << QString() << u"t"_s << QString() << u"请填写项目名称。"_s;
        QTest::newRow("no unit") << u"900201001001"_s << u"a"_s << QString() << QString() << u"请填写计量单位。"_s;
        QTest::newRow("bad rate") << u"900201001001"_s << u"a"_s << u"t"_s << u"四千"_s << u"综合单价应为不小于0的数。"_s;
        QTest::newRow("negative rate") << u"900201001001"_s << u"a"_s << u"t"_s << u"-1"_s << u"综合单价应为不小于0的数。"_s;
    }
    void refusesBadInput()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        Fixture f;
        BillItemDialog dialog(f.platform, f.connSys, Project{}, sampleCodes(), {u"钢筋"_s});
        child<QLineEdit>(&dialog, u"codeEdit"_s)->setText(code);
        child<QLineEdit>(&dialog, u"nameEdit"_s)->setText(name);
        child<QLineEdit>(&dialog, u"unitEdit"_s)->setText(unit);
        child<QLineEdit>(&dialog, u"rateEdit"_s)->setText(rate);
        f.platform.expectBox(message);
        dialog.accept();
        QVERIFY(dialog.project().items.empty());
        QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    }

    // A list with bad rows imports its good ones and names the others; a list with none
    // changes nothing.
    void importsCodeLists()
    {
        Fixture f;
        BillItemDialog dialog(f.platform, f.connSys, Project{}, CodeList{}, {});
        child<QLineEdit>(&dialog, u"editionEdit"_s)->setText(u"测试二版"_s);
        const QString good = f.folder.path(u"codes.csv"_s);
        writeFile(good, "编码,名称,单位,章节\n900101001,测试土方,m3,9001 测试一章\n"
                        "9001010,短码,m3,\n900101001,重复,m3,\n900101002,无单位,,\n");
        f.platform.expectBox(u"已导入 1 个编码。\n以下 3 行未导入：\n第3行：编码「9001010」不是9位数字\n"
                             "第4行：编码 900101001 重复，已保留前面的一行\n第5行：编码 900101002 没有计量单位"_s);
        QVERIFY(dialog.importCodeList(good));
        QCOMPARE(child<QTableWidget>(&dialog, u"codeList"_s)->rowCount(), 1);
        const CodeList stored = loadCodeList(f.connSys);
        QCOMPARE(stored.codes().size(), size_t(1));
        QCOMPARE(stored.edition, u"测试二版"_s);

        const QString bad = f.folder.path(u"bad.csv"_s);
        writeFile(bad, "代码,名称\n900101009,x\n");
        f.platform.expectBox(u"bad.csv 中没有可用的编码，编码表未改变。\n第1行：标题行缺少 编码、名称 或 单位 列"_s);
        QVERIFY(!dialog.importCodeList(bad));
        QCOMPARE(loadCodeList(f.connSys).codes().size(), size_t(1));

        const QString broken = f.folder.path(u"broken.xlsx"_s);
        writeFile(broken, "PK\x03\x04 not a workbook");
        QString reason;
        try {
            table::readFile(broken);
        } catch (const table::ReadError &e) {
            reason = e.reason();
        }
        QVERIFY(!reason.isEmpty());
        f.platform.expectBox(u"无法读取编码表 broken.xlsx：%1"_s.arg(reason));
        QVERIFY(!dialog.importCodeList(broken));

        // Through the button and the open-file dialog.
        f.platform.expectOpenFile(good);
        f.platform.expectBox(u"已导入 1 个编码。\n以下 3 行未导入：\n第3行：编码「9001010」不是9位数字\n"
                             "第4行：编码 900101001 重复，已保留前面的一行\n第5行：编码 900101002 没有计量单位"_s);
        child<QPushButton>(&dialog, u"importButton"_s)->click();
        QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    }

    // Single codes of the system list: added, changed and deleted through their buttons, each
    // refused with a box on the import's checks, each change stored at once.
    void editsSingleCodes()
    {
        Fixture f;
        Project project;
        project.ownCodes.add({u"990101001"_s, u"自编"_s, u"项"_s, {}, {}});
        BillItemDialog dialog(f.platform, f.connSys, project, sampleCodes(), {});
        auto *list = child<QTableWidget>(&dialog, u"codeList"_s);
        ModalWatchdog watchdog;
        auto fill = [](QWidget *w, const QString &code, const QString &name, const QString &unit) {
            w->findChild<QLineEdit *>(u"codeEdit"_s)->setText(code);
            w->findChild<QLineEdit *>(u"nameEdit"_s)->setText(name);
            w->findChild<QLineEdit *>(u"unitEdit"_s)->setText(unit);
        };
        auto ok = [](QWidget *w) {
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        };
        // Each refusal keeps the window open for the next try.
        struct Try { QString code, name, unit, box; };
        const Try tries[] = {
            {u"90010100"_s, u"测试土方"_s, u"m3"_s, u"编码「90010100」不是9位数字。"_s},
            {u"9001010a1"_s, u"测试土方"_s, u"m3"_s, u"编码「9001010a1」不是9位数字。"_s},
            {u"900201002"_s, u"测试土方"_s, u"m3"_s, u"编码 900201002 已在编码表中。"_s},
            {u"900101001"_s, u" "_s, u"m3"_s, u"编码 900101001 没有名称。"_s},
            {u"900101001"_s, u"测试土方"_s, QString(), u"编码 900101001 没有计量单位。"_s},
        };
        watchdog.expectModal([&](QWidget *w) {
            QCOMPARE(w->windowTitle(), u"新增编码"_s);
            for (const Try &t : tries) {
                fill(w, t.code, t.name, t.unit);
                f.platform.expectBox(t.box);
                ok(w);
                QVERIFY(w->isVisible());
            }
            fill(w, u"900101001"_s, u"测试土方"_s, u"m3"_s);
            w->findChild<QLineEdit *>(u"chapterEdit"_s)->setText(u"9001 测试一章"_s);
            w->findChild<QPlainTextEdit *>(u"ruleEdit"_s)->setPlainText(u"按体积计算"_s);
            ok(w);
        });
        child<QPushButton>(&dialog, u"addCodeButton"_s)->click();
        QCOMPARE(watchdog.failures(), QStringList());
        CodeList stored = loadCodeList(f.connSys);
        QCOMPARE(stored.codes().size(), size_t(4));
        QCOMPARE(stored.find(u"900101001")->rule, u"按体积计算"_s);
        QCOMPARE(stored.chapterName(u"9001"), u"测试一章"_s);
        QCOMPARE(stored.edition, u"测试版"_s);
        QCOMPARE(list->rowCount(), 5); // the project's own code and the four

        // Changed: its own 9 digits may stay, another listed code's may not.
        const auto select = [list](const QString &code) {
            for (int r = 0; r < list->rowCount(); ++r) {
                if (list->item(r, 0)->text() == code)
                    list->selectRow(r);
            }
        };
        select(u"900201002"_s);
        watchdog.expectModal([&](QWidget *w) {
            QCOMPARE(w->findChild<QLineEdit *>(u"nameEdit"_s)->text(), u"测试墙"_s);
            fill(w, u"900101001"_s, u"测试砖墙"_s, u"m3"_s);
            f.platform.expectBox(u"编码 900101001 已在编码表中。"_s);
            ok(w);
            fill(w, u"900201002"_s, u"测试砖墙"_s, u"m3"_s);
            ok(w);
        });
        child<QPushButton>(&dialog, u"editCodeButton"_s)->click();
        QCOMPARE(watchdog.failures(), QStringList());
        QCOMPARE(loadCodeList(f.connSys).find(u"900201002")->name, u"测试砖墙"_s);
        watchdog.expectModal([&](QWidget *w) {
            fill(w, u"900201003"_s, u"测试砖墙"_s, u"m3"_s);
            ok(w);
        });
        QVERIFY(dialog.editCode(u"900201002"_s));
        stored = loadCodeList(f.connSys);
        QVERIFY(!stored.find(u"900201002"));
        QCOMPARE(stored.find(u"900201003")->name, u"测试砖墙"_s);

        // Deleted after a question; the project's own codes are not the system list's.
        select(u"900301001"_s);
        f.platform.expectBox(u"要从系统编码表中删除编码 900301001 测试门 吗？"_s, Platform::Answer::No);
        child<QPushButton>(&dialog, u"deleteCodeButton"_s)->click();
        QVERIFY(loadCodeList(f.connSys).find(u"900301001"));
        f.platform.expectBox(u"要从系统编码表中删除编码 900301001 测试门 吗？"_s, Platform::Answer::Yes);
        QVERIFY(dialog.deleteCode(u"900301001"_s));
        QCOMPARE(loadCodeList(f.connSys).codes().size(), size_t(3));
        f.platform.expectBox(u"编码 990101001 是本工程自己的编码，不在系统编码表中。"_s);
        QVERIFY(!dialog.deleteCode(u"990101001"_s));
        list->clearSelection();
        f.platform.expectBox(u"请先在编码表中选择一个编码。"_s);
        child<QPushButton>(&dialog, u"editCodeButton"_s)->click();
        QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    }

    // The unit rounding table: a unit added, one emptied away, kept in the system database.
    void editsTheUnitTable()
    {
        Fixture f;
        BillItemDialog dialog(f.platform, f.connSys, Project{}, CodeList{}, {});
        ModalWatchdog watchdog;
        watchdog.expectModal([](QWidget *w) {
            auto *d = qobject_cast<UnitRulesDialog *>(w);
            QVERIFY(d);
            d->addRow(u"延长米"_s, 1);
            auto *table = d->findChild<QTableWidget *>(u"unitTable"_s);
            for (int r = 0; r < table->rowCount(); ++r) {
                if (table->item(r, 0)->text() == u"t"_s)
                    table->item(r, 0)->setText(QString());
            }
            d->accept();
        });
        QVERIFY(dialog.editUnitRules());
        QCOMPARE(watchdog.failures(), QStringList());
        const UnitRules back = UnitRules::load(f.connSys);
        QCOMPARE(back.decimalsFor(u"延长米"_s), 1);
        bool known = true;
        back.decimalsFor(u"t"_s, &known);
        QVERIFY(!known);
        QCOMPARE(back.decimalsFor(u"樘"_s), 0);
        QVERIFY(f.platform.clean());
    }

    // The bill window: chapters and items, the rows behind an item, PDF and workbook.
    void showsTheBillAndItsRows()
    {
        Fixture f;
        SheetModel m;
        m.setSheetRowCount(6);
        const QStringList cells[] = {
            {u"1层"_s, u"钢筋"_s, u"1.2345=1.2345"_s, u"1.2345"_s, u"t"_s},
            {u"1层"_s, u"钢筋"_s, u"0.5675=0.5675"_s, u"0.5675"_s, u"t"_s},
            {u"2层"_s, u"钢筋"_s, u"2000=2000"_s, u"2000"_s, u"kg"_s},
            {u"2层"_s, u"钢筋"_s, u"1/0"_s, u"0"_s, u"t"_s},
            {u"2层"_s, u"门"_s, u"2=2"_s, u"2"_s, u"樘"_s},
        };
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < cells[r].size(); ++c)
                m.setCell(c + 1, r + 1, cells[r][c]);
        }
        m.setCell(SheetCol::IsError, 4, u"1"_s);
        Project p;
        p.edition = u"测试版"_s;
        p.items = {{u"900201001001"_s, u"钢筋"_s, {}, u"t"_s, 4500.5},
                   {u"900301001001"_s, u"门"_s, {}, u"樘"_s, std::nullopt}};
        p.ties = {{u"钢筋"_s, u"900201001001"_s}, {u"门"_s, u"900301001001"_s}};
        BillWindow window(f.platform, m, buildBill(m, p, sampleCodes(), UnitRules::defaults()),
                          {u"测试工程"_s, QDate(2026, 12, 14)}, f.folder.path(u"我的文件/p.jsg"_s));
        window.show();
        auto *tree = child<QTreeWidget>(&window, u"billTree"_s);
        QCOMPARE(tree->topLevelItemCount(), 4); // two chapters, two items
        QCOMPARE(tree->topLevelItem(0)->text(0), u"9002 测试二章"_s);
        QTreeWidgetItem *rebar = tree->topLevelItem(1);
        QCOMPARE(rebar->text(0), u"1"_s);
        QCOMPARE(rebar->text(5), u"1.803"_s);
        QCOMPARE(rebar->text(7), u"8114.40"_s);
        QCOMPARE(tree->topLevelItem(3)->text(0), u"2"_s);
        QCOMPARE(tree->topLevelItem(3)->text(7), QString());
        QCOMPARE(child<QListWidget>(&window, u"problemList"_s)->count(), 2);

        ModalWatchdog watchdog;
        QStringList shown;
        watchdog.expectModal([&shown](QWidget *w) {
            auto *table = w->findChild<QTableWidget *>(u"rowTable"_s);
            for (int r = 0; table && r < table->rowCount(); ++r)
                shown << table->item(r, 0)->text() + u' ' + table->item(r, 6)->text();
            w->close();
        });
        Q_EMIT tree->itemDoubleClicked(rebar, 0);
        QCOMPARE(shown, (QStringList{u"1 计入"_s, u"2 计入"_s, u"3 单位不符，未计入"_s,
                                     u"4 错误行，未计入"_s}));

        const QString pdf = f.folder.path(u"我的文件/bill.pdf"_s);
        f.platform.expectSaveFile(pdf);
        QVERIFY(window.exportPdf());
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(f.platform.shownSaveDialogs.last().dir, f.folder.path(u"我的文件/p_工程量清单.pdf"_s));
        QProcess text;
        text.start(u"pdftotext"_s, {pdf, u"-"_s});
        if (text.waitForFinished(30000)) {
            const QString out = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(out.contains(u"1.803"_s) && out.contains(u"2026年12月14日"_s), qPrintable(out));
        }

        // A name typed without its suffix that names an existing file with it: asked first.
        f.platform.expectSaveFile(f.folder.path(u"我的文件/bill"_s));
        f.platform.expectBox(u"%1 已存在。\n要替换它吗？"_s.arg(QDir::toNativeSeparators(pdf)),
                             Platform::Answer::No);
        QVERIFY(!window.exportPdf());

        const QString xls = f.folder.path(u"我的文件/bill.xls"_s);
        f.platform.expectSaveFileOfType(xls, u"Excel 97-2003 工作簿 (*.xls)"_s);
        QVERIFY(window.exportWorkbook());
        QVERIFY(QFile::exists(xls));

        // Preview: the report engine's preview of the laid-out pages.
        watchdog.expectModal([](QWidget *w) {
            auto *view = w->findChild<QWidget *>(u"billPreview"_s);
            QVERIFY(view);
            w->close();
        });
        window.preview();
        QCOMPARE(watchdog.failures(), QStringList());
        QVERIFY2(f.platform.clean(), qPrintable(f.platform.report()));
    }
};

QTEST_MAIN(TestBillWindow)
#include "tst_billwindow.moc"
