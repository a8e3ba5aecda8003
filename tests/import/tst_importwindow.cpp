// 「从表格导入…」 on the real main window, offscreen: the command's place, the import window's
// guesses, the rows below the current row as one undo step, the list of marked rows with its
// double-click, the mapping remembered per header layout, a new project when none is open,
// and a damaged file. Boxes and file dialogs are answered from a script.
#include "mainwindow.h"
#include "markedrowswindow.h"
#include "scriptedplatform.h"
#include "sheetview.h"
#include "tableimportdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;
using qv::tableimport::Field;
using qv::tableimport::TableImportDialog;

namespace {

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}
    void type(int col, int row, const QString &text) { form.sheet().commitEdit(col, row, text); }
    QStringList rows(int first, int last) const
    {
        QStringList out;
        for (int row = first; row <= last; ++row) {
            QStringList cells;
            for (int col : {SheetCol::Position, SheetCol::XMMC, SheetCol::JSBDS, SheetCol::gcl, SheetCol::dw})
                cells << form.cellText(col, row);
            out << cells.join(u'|');
        }
        return out;
    }
    void importFile(const QString &file, std::function<void(TableImportDialog *)> choose, const QString &box = {})
    {
        platform.expectOpenFile(file);
        if (!box.isEmpty())
            platform.expectBox(box, Platform::Answer::Ok, u"提示"_s);
        if (choose) {
            watchdog.expectModal([choose](QWidget *w) {
                auto *dialog = qobject_cast<TableImportDialog *>(w);
                QVERIFY(dialog);
                choose(dialog);
            });
        }
        form.action(u"actImportTable"_s)->trigger();
        QCOMPARE(watchdog.pending(), 0);
    }
    tableimport::MarkedRowsWindow *markedRows() const
    {
        const auto windows = form.findChildren<tableimport::MarkedRowsWindow *>();
        return windows.isEmpty() ? nullptr : windows.first();
    }
    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
    ModalWatchdog watchdog;
};

void accept(TableImportDialog *d)
{
    d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestTableImportWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(u"/usr/bin/python3"_s, {QStringLiteral(QV_MAKEBOOKS), m_dir.path()});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void commandBesideTheIfcImport()
    {
        Window w;
        QVERIFY(w.form.initialize());
        QAction *act = w.form.importTableAction;
        QVERIFY(act);
        QCOMPARE(act->text(), u"从表格导入…"_s);
        QVERIFY(act->isEnabled()); // also without a project: the rows then start one
        QVERIFY(!act->icon().isNull());
        QVERIFY(w.form.mainToolBar->actions().contains(act));
        QList<QAction *> items;
        for (QAction *entry : w.form.mainMenu->actions()) {
            if (entry->menu() && entry->text() == u"数据(&D)")
                items = entry->menu()->actions();
        }
        const qsizetype at = items.indexOf(act);
        QVERIFY(at > 0);
        QCOMPARE(items.at(at - 1)->objectName(), u"actImportIfc"_s);
    }

    void importBelowTheCurrentRowAsOneStep()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        w.form.newProjectAction->trigger();
        w.type(SheetCol::Position, 1, u"手算"_s);
        w.type(SheetCol::Position, 2, u"下面的行"_s);
        w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
        const int steps = w.form.sheetModel().undoStack()->count();

        w.importFile(file(u"header.xlsx"_s), [](TableImportDialog *d) {
            QCOMPARE(d->sheetBox()->count(), 2);
            QCOMPARE(d->headerRowBox()->value(), 3);
            QCOMPARE(d->fieldBox(Field::Position)->currentData().toInt(), 2);
            QCOMPARE(d->fieldBox(Field::Item)->currentData().toInt(), 1);
            QCOMPARE(d->fieldBox(Field::Quantity)->currentData().toInt(), 5);
            QCOMPARE(d->fieldBox(Field::Reference)->currentData().toInt(), -1);
            QCOMPARE(d->preview()->model()->rowCount(), 5);
            // The hidden row is marked in the preview.
            QCOMPARE(d->preview()->model()->index(2, 0).data().toString(), u"6（隐藏）"_s);
            QVERIFY(d->countLabel()->text().contains(u"2 个小计行"_s));
            accept(d);
        });
        VERIFY_SCRIPT(w);
        QCOMPARE(w.rows(1, 1), QStringList{u"手算||||"_s});
        QCOMPARE(w.rows(2, 7), (QStringList{u"1-3轴|C30混凝土墙|3.6*2.4-1.8[门洞]=6.84|6.84|m3"_s,
                                            u"|C30混凝土墙|2*3=6|6|m3"_s,
                                            u"A轴|砌体墙|4.5*0.24=1.08|1.08|m3"_s,
                                            u"B轴|模板|(2+3)*2=10|10|m2"_s,
                                            u"C轴|模板|1+=0|0|m2"_s,
                                            u"下面的行||||"_s}));
        QVERIFY(w.form.sheetModel().isErrorRow(6));
        QVERIFY(w.form.isModified());
        QCOMPARE(w.form.sheetModel().undoStack()->count(), steps + 1);

        // The list of marked rows: the error row, with double-click to it.
        tableimport::MarkedRowsWindow *list = w.markedRows();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), u"导入的行与表格不同之处"_s);
        QAbstractItemModel *model = list->list()->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"表格中的工程量"_s);
        QCOMPARE(model->index(0, 0).data().toInt(), 6);
        QCOMPARE(model->index(0, 2).data().toString(), u"1"_s);
        QCOMPARE(model->index(0, 3).data().toString(), u"0"_s);
        QVERIFY(model->index(0, 4).data().toString().startsWith(u"表格第9行：计算错误："_s));
        Q_EMIT list->list()->doubleClicked(model->index(0, 1));
        QCOMPARE(w.form.sheetView->currentIndex().row() + 1, 6);

        w.form.undoAction->trigger();
        QCOMPARE(w.rows(1, 2), (QStringList{u"手算||||"_s, u"下面的行||||"_s}));
        w.form.redoAction->trigger();
        QCOMPARE(w.rows(7, 7), QStringList{u"下面的行||||"_s});
    }

    void mappingIsRememberedPerHeader()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        w.form.newProjectAction->trigger();
        w.importFile(file(u"utf8.csv"_s), [](TableImportDialog *d) {
            QCOMPARE(d->encodingBox()->currentText(), u"UTF-8"_s);
            QCOMPARE(d->fieldBox(Field::Unit)->currentData().toInt(), 3);
            d->fieldBox(Field::Unit)->setCurrentIndex(d->fieldBox(Field::Unit)->findData(-1));
            accept(d);
        });
        VERIFY_SCRIPT(w);
        QCOMPARE(w.form.cellText(SheetCol::dw, 1), QString());
        // The same header in another encoding: the choice comes back.
        w.importFile(file(u"gbk.csv"_s), [](TableImportDialog *d) {
            QCOMPARE(d->encodingBox()->currentText(), u"GBK"_s);
            QCOMPARE(d->fieldBox(Field::Unit)->currentData().toInt(), -1);
            QCOMPARE(d->fieldBox(Field::Expression)->currentData().toInt(), 2);
            d->reject();
        });
        VERIFY_SCRIPT(w);
    }

    void withoutAProjectANewOneStarts()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        QVERIFY(!w.form.project().hasProject());
        w.importFile(file(u"noheader.xlsx"_s), [](TableImportDialog *d) {
            QCOMPARE(d->headerRowBox()->value(), 0);
            QCOMPARE(d->headerRowBox()->text(), u"无表头"_s);
            accept(d);
        });
        VERIFY_SCRIPT(w);
        QVERIFY(w.form.project().hasProject());
        QCOMPARE(w.rows(1, 2), (QStringList{u"1轴|钢筋|2.5*4=10|10|kg"_s, u"2轴|钢筋|GJ1*2=20|20|kg"_s}));
        QVERIFY(!w.markedRows());
    }

    void damagedFileChangesNothing()
    {
        Window w;
        QVERIFY(w.form.initialize());
        w.form.show();
        w.form.newProjectAction->trigger();
        w.type(SheetCol::Position, 1, u"手算"_s);
        const int steps = w.form.sheetModel().undoStack()->count();
        w.importFile(file(u"truncated.xlsx"_s), {},
                     u"无法导入表格文件 truncated.xlsx：\n文件不是有效的xlsx工作簿（无法作为压缩包打开）。"_s);
        VERIFY_SCRIPT(w);
        QCOMPARE(w.form.sheetModel().undoStack()->count(), steps);
        QCOMPARE(w.rows(1, 2), (QStringList{u"手算||||"_s, u"||||"_s}));
    }
};

QTEST_MAIN(TestTableImportWindow)
#include "tst_importwindow.moc"
