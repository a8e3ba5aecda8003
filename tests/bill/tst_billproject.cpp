// The bill in the open project, on the real main window offscreen: the codes shown beside the
// items of summary rows (and in their tooltips) as names are tied, renamed and the project
// reopened, and the bill tables kept when a damaged working copy is made again at a save.
#include "billitemdialog.h"
#include "billproject.h"
#include "connection.h"
#include "createadolink.h"
#include "mainwindow.h"
#include "projectcommands.h"
#include "recovery.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString WorkingCopyFile = u"9727JSX9-77Z8-3918-1Z7I-35IB5871.jns"_s;

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}
    QString projectPath(const QString &name) const { return folder.path(u"我的文件/"_s + name); }
    void type(int col, int row, const QString &text) { form.sheet().commitEdit(col, row, text); }

    // 「清单项目…」 on the row, answered with a made-up code (not a standard's).
    void tie(int row, const QString &code, const QString &name, const QString &unit)
    {
        form.sheetView->clearSelection();
        form.sheetView->setCurrentCell(SheetCol::XMMC, row);
        watchdog.expectModal([&](QWidget *w) {
            auto *d = qobject_cast<bill::BillItemDialog *>(w);
            QVERIFY(d);
            d->findChild<QLineEdit *>(u"codeEdit"_s)->setText(code);
            d->findChild<QLineEdit *>(u"nameEdit"_s)->setText(name);
            d->findChild<QLineEdit *>(u"unitEdit"_s)->setText(unit);
            d->accept();
        });
        form.action(u"actBillItem"_s)->trigger();
        QCOMPARE(watchdog.pending(), 0);
        QCOMPARE(watchdog.failures(), QStringList());
    }

    int summaryRow()
    {
        for (int r = 1; r <= form.sheetModel().lastRow(); ++r) {
            if (form.sheetModel().isSummaryRow(r))
                return r;
        }
        return 0;
    }
    QVariant role(int col, int row, int role)
    {
        return form.sheetModel().indexOf(col, row).data(role);
    }
    QStringList marks() { return role(SheetCol::JSBDS, summaryRow(), SheetModel::ItemMarksRole).toStringList(); }
    QString tip(int col) { return role(col, summaryRow(), Qt::ToolTipRole).toString(); }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
    ModalWatchdog watchdog;
};

// A summary row (row 1) over 墙, 钢筋, 墙 in rows 2..4.
void fillSheet(Window &w)
{
    const QStringList names{u"墙"_s, u"钢筋"_s, u"墙"_s};
    for (int i = 0; i < names.size(); ++i) {
        w.type(SheetCol::XMMC, i + 1, names[i]);
        w.type(SheetCol::JSBDS, i + 1, QString::number(i + 1));
    }
    w.form.sheet().toggleSummaryRow(1); // inserted above the rows
}

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestBillProject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summaryRowsShowTheirBillCodes()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        w.form.newProjectAction->trigger();
        fillSheet(w);
        const int s = w.summaryRow();
        QVERIFY(s > 0);
        QCOMPARE(w.form.cellText(SheetCol::JSBDS, s), u"墙=4\r\n钢筋=2"_s);
        // Nothing tied: no marks, no tooltip.
        QVERIFY(!w.role(SheetCol::JSBDS, s, SheetModel::ItemMarksRole).isValid());
        QVERIFY(w.tip(SheetCol::JSBDS).isEmpty());

        const int wall = s + 1;
        QCOMPARE(w.form.cellText(SheetCol::XMMC, wall), u"墙"_s);
        w.tie(wall, u"900201002001"_s, u"测试墙"_s, u"m3"_s);
        QCOMPARE(w.marks(), (QStringList{u"900201002001"_s, QString()}));
        QCOMPARE(w.tip(SheetCol::JSBDS), u"墙：清单 900201002001 测试墙（m3）"_s);
        QCOMPARE(w.tip(SheetCol::YinYong), w.tip(SheetCol::JSBDS));
        // Only summary rows carry them.
        QVERIFY(!w.role(SheetCol::JSBDS, wall, SheetModel::ItemMarksRole).isValid());
        QVERIFY(!w.role(SheetCol::JSBDS, wall, Qt::ToolTipRole).isValid());

        w.tie(wall + 1, u"900201001001"_s, u"测试钢筋"_s, u"t"_s);
        QCOMPARE(w.marks(), (QStringList{u"900201002001"_s, u"900201001001"_s}));
        QCOMPARE(w.tip(SheetCol::XMMC), u"墙：清单 900201002001 测试墙（m3）\n"
                                        u"钢筋：清单 900201001001 测试钢筋（t）"_s);

        // What the mouse shows on the grid: the codes on the summary row, nothing on a row
        // whose text fits.
        SheetView *grid = w.form.sheetView;
        auto hover = [grid](int col, int row) {
            const QPoint at = grid->visualRect(grid->model()->index(row - 1, col)).center();
            QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &help);
        };
        hover(SheetCol::Position, s);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(u"钢筋：清单 900201001001 测试钢筋（t）"_s),
                 qPrintable(QToolTip::text()));
        hover(SheetCol::JSBDS, wall);
        QTRY_VERIFY(!QToolTip::isVisible());

        // A row renamed: the summary's lines and their marks follow.
        w.type(SheetCol::XMMC, wall + 1, u"墙"_s);
        QCOMPARE(w.form.cellText(SheetCol::JSBDS, s), u"墙=6"_s);
        QCOMPARE(w.marks(), QStringList{u"900201002001"_s});
        w.type(SheetCol::XMMC, wall + 1, u"砌体"_s);
        QCOMPARE(w.marks(), (QStringList{u"900201002001"_s, QString()}));

        // Saved, closed and opened again: the ties come back with the project, and go with it.
        const QString file = w.projectPath(u"清单.jsg"_s);
        w.platform.expectSaveFile(file);
        w.platform.expectBox(u"文件保存成功！"_s);
        w.form.saveProjectAction->trigger();
        w.form.closeProjectAction->trigger();
        QVERIFY(!w.role(SheetCol::JSBDS, 1, SheetModel::ItemMarksRole).isValid());
        w.form.project().openRecent(file);
        QCOMPARE(w.marks(), (QStringList{u"900201002001"_s, QString()}));
        VERIFY_SCRIPT(w);
    }

    // The bill tables live only in the working copy: one damaged under the open project is
    // made again at the save with the bill as the window holds it, the tie made after the last
    // save included.
    // A tie made after the last save is unsaved work: the recovery file keeps it, and the
    // restored project shows the code beside the item and saves it into the file.
    void billTiesComeBackWithTheRecoveredRows()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        w.form.newProjectAction->trigger();
        fillSheet(w);
        const QString file = w.projectPath(u"恢复.jsg"_s);
        w.platform.expectSaveFile(file);
        w.platform.expectBox(u"文件保存成功！"_s);
        w.form.saveProjectAction->trigger();
        const int wall = w.summaryRow() + 1;
        w.tie(wall, u"900201002001"_s, u"测试墙"_s, u"m3"_s);
        QVERIFY(w.form.isModified());
        RecoveryKeeper &keeper = w.form.project().recovery();
        QVERIFY(keeper.writeNow());
        // As if the program had died: the file as it was, under a name no instance holds.
        const QString kept = QFileInfo(keeper.path()).dir().filePath(u"recovery-died.qvrec"_s);
        QVERIFY(QFile::copy(keeper.path(), kept));
        w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
        w.form.closeProjectAction->trigger();

        RecoverySnapshot snapshot;
        QVERIFY(readRecoveryFile(kept, snapshot));
        w.platform.expectBox(ProjectCommands::recoveryQuestion(snapshot), Platform::Answer::Yes);
        w.form.project().offerRecovery();
        QCOMPARE(w.form.project().currentProject(), file);
        QVERIFY(w.form.isModified());
        QCOMPARE(w.marks(), (QStringList{u"900201002001"_s, QString()}));
        w.platform.expectBox(u"文件保存成功！"_s);
        w.form.saveProjectAction->trigger();

        db::Connection c;
        QVERIFY(db::CreateAdoLink(file, c, w.platform));
        const bill::Project saved = bill::loadProject(c);
        QCOMPARE(saved.codeOf(u"墙"_s), u"900201002001"_s);
        QCOMPARE(saved.item(u"900201002001"_s)->name, u"测试墙"_s);
        VERIFY_SCRIPT(w);
    }

    void billTablesSurviveARebuiltWorkingCopy()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        w.form.newProjectAction->trigger();
        fillSheet(w);
        const int wall = w.summaryRow() + 1;
        w.tie(wall, u"900201002001"_s, u"测试墙"_s, u"m3"_s);
        const QString file = w.projectPath(u"损坏.jsg"_s);
        w.platform.expectSaveFile(file);
        w.platform.expectBox(u"文件保存成功！"_s);
        w.form.saveProjectAction->trigger();
        w.tie(wall + 1, u"900201001001"_s, u"测试钢筋"_s, u"t"_s);
        {
            QFile damaged(w.folder.path(WorkingCopyFile));
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            const qint64 size = damaged.size();
            QVERIFY(damaged.seek(4096));
            QCOMPARE(damaged.write(QByteArray(size - 4096, char(0xA5))), size - 4096);
        }
        w.platform.expectBox(u"文件保存成功！"_s);
        w.form.saveProjectAction->trigger();
        QVERIFY(!w.form.isModified());
        w.form.closeProjectAction->trigger();

        db::Connection c;
        QVERIFY(db::CreateAdoLink(file, c, w.platform));
        QCOMPARE(c.scalar(u"pragma integrity_check"_s).toString(), u"ok"_s);
        const bill::Project kept = bill::loadProject(c);
        QCOMPARE(kept.codeOf(u"墙"_s), u"900201002001"_s);
        QCOMPARE(kept.codeOf(u"钢筋"_s), u"900201001001"_s);
        QCOMPARE(kept.items.size(), size_t(2));
        QCOMPARE(kept.item(u"900201001001"_s)->unit, u"t"_s);
        QVERIFY(kept.ownCodes.find(u"900201002"));
        QCOMPARE(c.scalar(u"select group_concat(XMMC, '|') from data"_s).toString().count(u'墙'), 2);
        VERIFY_SCRIPT(w);
    }
};

QTEST_MAIN(TestBillProject)
#include "tst_billproject.moc"
