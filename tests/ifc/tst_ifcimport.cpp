// 「从IFC模型导入…」 on the real main window, offscreen: the window's choices, the rows and
// their one undo step, the element ids kept in the project file, and a refresh after the
// model changed. Boxes and file dialogs are answered from a script.
#include "importdialog.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}
    QString path(const QString &name) const { return folder.programFolder() + u"我的文件/"_s + name; }
    void type(int col, int row, const QString &text) { form.sheet().commitEdit(col, row, text); }
    // Positions, items, expressions, quantities and units of rows first..last, one line each.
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
    // `box`: the message expected after the window (none when empty).
    void importFile(const QString &file, std::function<void(ifc::ImportDialog *)> choose,
                    const QString &box = {})
    {
        platform.expectOpenFile(file);
        if (!box.isEmpty())
            platform.expectBox(box, Platform::Answer::Ok, u"提示"_s);
        watchdog.expectModal([choose](QWidget *w) {
            auto *dialog = qobject_cast<ifc::ImportDialog *>(w);
            QVERIFY(dialog);
            choose(dialog);
        });
        form.action(u"actImportIfc"_s)->trigger();
        QCOMPARE(watchdog.pending(), 0);
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    MainWindow form;
    ModalWatchdog watchdog;
};

QByteArray modelText()
{
    QFile in(QStringLiteral(QV_IFC_DATA "/house_ifc4.ifc"));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString writeModel(const Window &w, const QString &name, const QByteArray &text)
{
    const QString file = w.path(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return {};
    return file;
}

QStringList columnsOf(const QString &file, const char *table)
{
    sqlite3 *db = nullptr;
    QStringList names;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "select name from pragma_table_info('" + QByteArray(table) + "')";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return names;
}

bool execSql(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The house with two elements that give no quantity on the upper storey: a wall whose body
// is a brep of curved faces (not measured), and a railing with neither a quantity set nor a body.
QByteArray modelWithUnmeasured()
{
    QByteArray text = modelText();
    text.replace("(#500,#600),#23)", "(#500,#600,#700,#710),#23)");
    text.replace("#900=", "#700=IFCWALL('0Wall00000000000000004',$,'Q4',$,$,#12,#703,'Q4',.STANDARD.);\n"
                          "#701=IFCCLOSEDSHELL(());\n"
                          "#702=IFCADVANCEDBREP(#701);\n"
                          "#703=IFCPRODUCTDEFINITIONSHAPE($,$,(#704));\n"
                          "#704=IFCSHAPEREPRESENTATION(#10,'Body','AdvancedBrep',(#702));\n"
                          "#710=IFCRAILING('0Rail00000000000000001',$,'R1',$,$,#12,$,'R1',.HANDRAIL.);\n#900=");
    return text;
}

// The texts a list shows, a line per row, its cells joined by |.
QStringList lineTexts(const QTreeView *tree, int first = 0, int count = -1)
{
    const QAbstractItemModel *model = tree->model();
    const int end = count < 0 ? model->rowCount() : std::min(model->rowCount(), first + count);
    QStringList lines;
    for (int k = first; k < end; ++k) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(k, c).data().toString();
        lines << cells.join(u'|');
    }
    return lines;
}

const QStringList ImportedIfc4{
    u"一层|计算汇总|墙体=5.09\r\n梁=0.6\r\n柱=1.07\r\n门=1\r\n窗=1||m3\r\nm3\r\nm3\r\n樘\r\n樘"_s,
    u"一层 外墙Q1|墙体|5.2*3.0*0.24[外墙Q1]-1.2*2.1*0.24[门M1]=3.14|3.14|m3"_s,
    u"一层 内墙Q2|墙体|4.0*3.0*0.2[内墙Q2]-1.5*1.5*0.2[窗C1]=1.95|1.95|m3"_s,
    u"一层 框架梁L1|梁|6.0*0.1[框架梁L1]=0.6|0.6|m3"_s,
    u"一层 框架柱Z1|柱|0.4*0.4*3.0[框架柱Z1]=0.48|0.48|m3"_s,
    u"一层 圆柱Z2|柱|3.14159265*0.25*0.25*3.0[圆柱Z2]=0.59|0.59|m3"_s,
    u"一层 门M1|门|1[门M1 1.2×2.1]=1|1|樘"_s,
    u"一层 窗C1|窗|1[窗C1 1.5×1.5]=1|1|樘"_s,
    u"二层|计算汇总|墙体=2.69\r\n楼板=2.88||m3\r\nm3"_s,
    u"二层 女儿墙Q3|墙体|0.96*2.8[女儿墙Q3]=2.69|2.69|m3"_s,
    u"二层 楼板B1|楼板|24.0*0.12[楼板B1]=2.88|2.88|m3"_s,
};

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class TestIfcImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandIsInTheDataMenuWhileAProjectIsOpen();
    void importBelowTheCurrentRowAsOneStep();
    void elementIdsSurviveSaveAndOpen();
    void refreshListsAndAppliesTheChanges();
    void itemNamesAreEditedAndKept();
    void damagedFileGivesAMessage();
    void importedBlockKeepsTheUserSummaries();
    void elementsWithoutQuantityAreListed();
    void rowsRememberTheirModel();
    void grossOrNetIsChosenAndKept();
    void aLongChangeListIsShownFromThePlan();
};

void TestIfcImport::commandIsInTheDataMenuWhileAProjectIsOpen()
{
    Window w;
    QVERIFY(w.form.initialize());
    QAction *act = w.form.action(u"actImportIfc"_s);
    QVERIFY(act);
    QVERIFY(!act->isEnabled());
    QVERIFY(w.form.mainToolBar->actions().contains(act));
    bool inDataMenu = false;
    for (QAction *entry : w.form.mainMenu->actions()) {
        if (entry->menu() && entry->text() == u"数据(&D)")
            inDataMenu = entry->menu()->actions().contains(act);
    }
    QVERIFY(inDataMenu);
    w.form.newProjectAction->trigger();
    QVERIFY(act->isEnabled());
    QCOMPARE(act->text(), u"从IFC模型导入…"_s);
}

void TestIfcImport::importBelowTheCurrentRowAsOneStep()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.type(SheetCol::Position, 1, u"手算"_s);
    w.type(SheetCol::XMMC, 1, u"墙体"_s);
    w.type(SheetCol::JSBDS, 1, u"1+1"_s);
    w.type(SheetCol::Position, 2, u"下面的行"_s);
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    const int steps = w.form.sheetModel().undoStack()->count();

    const QString file = writeModel(w, u"house.ifc"_s, modelText());
    w.importFile(file, [](ifc::ImportDialog *d) {
        // Two storeys, and per kind its count, quantity and where it came from.
        QCOMPARE(d->storeyList()->topLevelItemCount(), 2);
        QCOMPARE(d->storeyList()->topLevelItem(0)->text(2), u"7"_s);
        QTreeWidgetItem *walls = d->kindList()->topLevelItem(0);
        QCOMPARE(walls->text(0), u"IfcWall"_s);
        QCOMPARE(walls->text(2), u"3"_s);
        QCOMPARE(walls->text(3), u"体积 m3"_s);
        QCOMPARE(walls->text(5), u"工程量集 1，几何计算 2"_s);
        d->summaryBox()->setChecked(true);
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);
    QCOMPARE(w.platform.shownTypedDialogs.size(), 0);
    // With storey summaries the block goes below the user's rows of the section, so that its
    // summary rows take in none of them.
    QCOMPARE(w.rows(1, 2), (QStringList{u"手算|墙体|1+1=2|2|"_s, u"下面的行||||"_s}));
    QCOMPARE(w.rows(3, 13), ImportedIfc4);
    QCOMPARE(w.form.sheetModel().elementId(4), u"0Wall00000000000000001"_s);
    QVERIFY(w.form.sheetModel().elementId(1).isEmpty());
    QVERIFY(w.form.sheetModel().elementId(3).isEmpty());
    QVERIFY(w.form.isModified());
    // One step, and it goes whole.
    QCOMPARE(w.form.sheetModel().undoStack()->count(), steps + 1);
    w.form.undoAction->trigger();
    QCOMPARE(w.rows(3, 3), QStringList{u"||||"_s});
    QVERIFY(w.form.sheetModel().elementId(4).isEmpty());
    w.form.redoAction->trigger();
    QCOMPARE(w.rows(3, 13), ImportedIfc4);
    QCOMPARE(w.form.sheetModel().elementId(4), u"0Wall00000000000000001"_s);
}

void TestIfcImport::elementIdsSurviveSaveAndOpen()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    w.importFile(writeModel(w, u"house.ifc"_s, modelText()), [](ifc::ImportDialog *d) { d->importButton()->click(); });
    QCOMPARE(w.form.sheetModel().elementId(2), u"0Wall00000000000000001"_s);
    const QString project = w.path(u"导入.jsg"_s);
    w.platform.expectSaveFile(project);
    w.platform.expectBox(u"文件保存成功！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.saveProjectAction->trigger();
    VERIFY_SCRIPT(w);
    // The rows' table is as every reader knows it; the ids sit in a table of their own.
    QCOMPARE(columnsOf(project, "ElementLinks"), (QStringList{u"RecordNo"_s, u"ElementId"_s, u"Model"_s}));
    QVERIFY(!columnsOf(project, "data").contains(u"ElementId"_s, Qt::CaseInsensitive));

    w.form.closeProjectAction->trigger();
    w.platform.expectOpenFile(project);
    w.form.openProjectAction->trigger();
    VERIFY_SCRIPT(w);
    // The empty first row is not stored: the ids follow their rows up.
    QCOMPARE(w.form.sheetModel().elementId(1), u"0Wall00000000000000001"_s);
    QCOMPARE(w.form.sheetModel().elementId(9), u"0Slab00000000000000001"_s);
    QCOMPARE(w.form.sheetModel().elementModel(9), u"0Proj00000000000000001/house.ifc"_s);
    QVERIFY(w.form.sheetModel().elementId(10).isEmpty());

    // A file written before links knew their model: it opens, and the model finds its rows.
    w.form.closeProjectAction->trigger();
    QVERIFY(execSql(project, "alter table ElementLinks drop column Model"));
    w.platform.expectOpenFile(project);
    w.form.openProjectAction->trigger();
    VERIFY_SCRIPT(w);
    QCOMPARE(w.form.sheetModel().elementId(9), u"0Slab00000000000000001"_s);
    QVERIFY(w.form.sheetModel().elementModel(9).isEmpty());
    w.importFile(w.path(u"house.ifc"_s), [](ifc::ImportDialog *d) {
        QCOMPARE(d->importButton()->text(), u"更新"_s);
        d->importButton()->click();
    }, u"计算稿中已导入的行与模型一致，没有需要更新的行。"_s);
    w.platform.expectBox(u"文件保存成功！"_s, Platform::Answer::Ok, u"提示"_s);
    w.form.setModified(true);
    w.form.saveProjectAction->trigger();
    VERIFY_SCRIPT(w);
    QCOMPARE(columnsOf(project, "ElementLinks"), (QStringList{u"RecordNo"_s, u"ElementId"_s, u"Model"_s}));
}

void TestIfcImport::refreshListsAndAppliesTheChanges()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    w.importFile(writeModel(w, u"house.ifc"_s, modelText()), [](ifc::ImportDialog *d) { d->importButton()->click(); });
    // A row typed by hand below the imported ones.
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 10));
    w.type(SheetCol::Position, 11, u"手算"_s);
    w.type(SheetCol::XMMC, 11, u"墙体"_s);
    w.type(SheetCol::JSBDS, 11, u"5.2*3.0*0.24"_s);
    const QStringList before = w.rows(1, 11);

    // The revised model: wall Q2 longer, beam L1 longer, column Z1 replaced by a new one.
    QByteArray revised = modelText();
    revised.replace("#201=IFCRECTANGLEPROFILEDEF(.AREA.,$,#9,4000.,200.);", "#201=IFCRECTANGLEPROFILEDEF(.AREA.,$,#9,4500.,200.);");
    revised.replace("'Length',$,$,6000.", "'Length',$,$,7200.");
    revised.replace("'NetVolume',$,$,0.6,", "'NetVolume',$,$,0.72,");
    revised.replace("0Colu00000000000000001", "0Colu00000000000000009");
    const int steps = w.form.sheetModel().undoStack()->count();
    w.importFile(writeModel(w, u"house2.ifc"_s, revised), [&w](ifc::ImportDialog *d) {
        QCOMPARE(d->importButton()->text(), u"更新"_s);
        w.watchdog.expectModal([](QWidget *modal) {
            auto *changes = qobject_cast<ifc::ChangeListDialog *>(modal);
            QVERIFY(changes);
            const QStringList lines = lineTexts(changes->list());
            QCOMPARE(lines, (QStringList{u"3|一层 内墙Q2|1.95|2.25|更新"_s, u"4|一层 框架梁L1|0.6|0.72|更新"_s,
                                         u"|一层 框架柱Z1||0.48|新增"_s, u"5|一层 框架柱Z1|0.48||模型中已删除"_s}));
            changes->accept();
        });
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);
    QCOMPARE(w.rows(3, 4), (QStringList{u"一层 内墙Q2|墙体|4.5*3.0*0.2[内墙Q2]-1.5*1.5*0.2[窗C1]=2.25|2.25|m3"_s,
                                        u"一层 框架梁L1|梁|7.2*0.1[框架梁L1]=0.72|0.72|m3"_s}));
    // The removed element's row stays; the new one goes below the current row.
    QCOMPARE(w.rows(5, 5), before.mid(4, 1));
    QCOMPARE(w.rows(11, 11), QStringList{u"一层 框架柱Z1|柱|0.4*0.4*3.0[框架柱Z1]=0.48|0.48|m3"_s});
    QCOMPARE(w.form.sheetModel().elementId(11), u"0Colu00000000000000009"_s);
    QCOMPARE(w.rows(12, 12), QStringList{u"手算|墙体|5.2*3.0*0.24=3.74|3.74|"_s});
    QVERIFY(w.form.sheetModel().elementId(12).isEmpty());
    QCOMPARE(w.form.sheetModel().undoStack()->count(), steps + 1);
    w.form.undoAction->trigger();
    QCOMPARE(w.rows(1, 11), before);

    // Once the user has dealt with the removed element, the same model has nothing to do.
    w.form.redoAction->trigger();
    w.form.sheetModel().deleteSheetRows(5);
    w.importFile(writeModel(w, u"house2.ifc"_s, revised), [](ifc::ImportDialog *d) { d->importButton()->click(); },
                 u"计算稿中已导入的行与模型一致，没有需要更新的行。"_s);
    VERIFY_SCRIPT(w);
}

void TestIfcImport::itemNamesAreEditedAndKept()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    const QString file = writeModel(w, u"house.ifc"_s, modelText());
    w.importFile(file, [&w](ifc::ImportDialog *d) {
        w.watchdog.expectModal([](QWidget *modal) {
            auto *names = qobject_cast<ifc::ItemNamesDialog *>(modal);
            QVERIFY(names);
            QCOMPARE(names->table()->topLevelItem(0)->text(0), u"IfcWall"_s);
            names->table()->topLevelItem(0)->setText(1, u"砌体墙"_s);
            names->accept();
        });
        // The editor opens from the window's own event loop, as a click would.
        QTimer::singleShot(0, d, [d] {
            d->namesButton()->click();
            QCOMPARE(d->kindList()->topLevelItem(0)->text(1), u"砌体墙"_s);
            d->importButton()->click();
        });
    });
    QCOMPARE(w.form.cellText(SheetCol::XMMC, 2), u"砌体墙"_s);
    // Kept with the settings: the next import starts from it.
    w.importFile(file, [](ifc::ImportDialog *d) {
        QCOMPARE(d->kindList()->topLevelItem(0)->text(1), u"砌体墙"_s);
        d->reject();
    });
    VERIFY_SCRIPT(w);
}

void TestIfcImport::damagedFileGivesAMessage()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    QByteArray text = modelText();
    text.truncate(text.indexOf("#500="));
    const QString file = writeModel(w, u"cut.ifc"_s, text);
    w.platform.expectOpenFile(file);
    w.platform.expectBox(u"无法读取IFC模型文件 cut.ifc：\n第82行：文件不完整（数据段没有 ENDSEC）"_s,
                         Platform::Answer::Ok, u"提示"_s);
    w.form.action(u"actImportIfc"_s)->trigger();
    VERIFY_SCRIPT(w);
    QVERIFY(w.form.cellText(SheetCol::Position, 1).isEmpty());
    QVERIFY(!w.form.isModified());
}


void TestIfcImport::importedBlockKeepsTheUserSummaries()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.type(SheetCol::Position, 1, u"手算"_s);
    w.type(SheetCol::XMMC, 1, u"墙体"_s);
    w.type(SheetCol::JSBDS, 1, u"1+1"_s);
    w.type(SheetCol::XMMC, 2, u"互B"_s);
    w.type(SheetCol::JSBDS, 2, u"5"_s);
    w.type(SheetCol::XMMC, 3, u"柱"_s);
    w.type(SheetCol::JSBDS, 3, u"3"_s);
    // Two sections of the user's: summary, 墙体, 互B; summary, 柱.
    w.form.sheet().toggleSummaryRow(3);
    w.form.sheet().toggleSummaryRow(1);
    QCOMPARE(w.form.cellText(SheetCol::JSBDS, 1), u"墙体=2\r\n互B=5"_s);
    QCOMPARE(w.form.cellText(SheetCol::JSBDS, 4), u"柱=3"_s);
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 2));

    w.importFile(writeModel(w, u"house.ifc"_s, modelText()), [](ifc::ImportDialog *d) {
        // The window says where the rows go, and follows the summary box.
        QCOMPARE(d->placementLabel()->text(), u"新增的行插在第2行之后。"_s);
        d->summaryBox()->setChecked(true);
        QCOMPARE(d->placementLabel()->text(),
                 u"新增的行插在第3行之后（当前行所在汇总段的末尾）：导入的行与各楼层汇总行自成一段，原有的行仍由原来的汇总行统计。"_s);
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);
    // The block ends where the user's next section begins: nobody's rows change summary.
    QCOMPARE(w.form.cellText(SheetCol::JSBDS, 1), u"墙体=2\r\n互B=5"_s);
    QCOMPARE(w.rows(3, 3), QStringList{u"|互B|5=5|5|"_s});
    QCOMPARE(w.rows(4, 14), ImportedIfc4);
    QCOMPARE(w.form.cellText(SheetCol::JSBDS, 15), u"柱=3"_s);
    QCOMPARE(w.rows(16, 16), QStringList{u"|柱|3=3|3|"_s});
    const QList<SummaryNode> nodes = w.form.sheet().summaryNodes();
    QCOMPARE(nodes.size(), 4);
}

void TestIfcImport::elementsWithoutQuantityAreListed()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    w.importFile(writeModel(w, u"house.ifc"_s, modelWithUnmeasured()), [](ifc::ImportDialog *d) {
        QCOMPARE(lineTexts(d->unmeasuredList()),
                 (QStringList{u"二层|IfcWall|Q4|0Wall00000000000000004|无工程量集；形体IFCADVANCEDBREP不能计算"_s,
                              u"二层|IfcRailing|R1|0Rail00000000000000001|无工程量集；模型中没有其形体"_s}));
        QVERIFY(d->unmeasuredList()->isVisible());
        // A kind of which nothing can be imported is not offered with a tick and 合计 0.
        const QStringList kinds = lineTexts(d->kindList());
        QCOMPARE(kinds.last(), u"IfcRailing|栏杆|1|长度 m|—|无法计算 1"_s);
        QTreeWidgetItem *railings = d->kindList()->topLevelItem(d->kindList()->topLevelItemCount() - 1);
        QCOMPARE(railings->checkState(0), Qt::Unchecked);
        QVERIFY(!(railings->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(kinds.first(), u"IfcWall|墙体|4|体积 m3|7.78|工程量集 1，几何计算 2，无法计算 1"_s);
        QCOMPARE(d->kindList()->topLevelItem(0)->checkState(0), Qt::Checked);

        // Copyable: the whole list with its header, or the lines chosen.
        d->copyButton()->click();
        const QString all = u"楼层\t构件类型\t名称\tGlobalId\t原因\n"
                            "二层\tIfcWall\tQ4\t0Wall00000000000000004\t无工程量集；形体IFCADVANCEDBREP不能计算\n"
                            "二层\tIfcRailing\tR1\t0Rail00000000000000001\t无工程量集；模型中没有其形体\n"_s;
        QCOMPARE(QGuiApplication::clipboard()->text(), all);
        d->unmeasuredList()->topLevelItem(1)->setSelected(true);
        d->unmeasuredList()->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"二层\tIfcRailing\tR1\t0Rail00000000000000001\t无工程量集；模型中没有其形体\n"_s);
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);
    // The nine rows with a quantity, nothing of the two without.
    QCOMPARE(w.rows(10, 11), (QStringList{u"二层 楼板B1|楼板|24.0*0.12[楼板B1]=2.88|2.88|m3"_s, u"||||"_s}));
}

void TestIfcImport::rowsRememberTheirModel()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    w.importFile(writeModel(w, u"house.ifc"_s, modelText()), [](ifc::ImportDialog *d) { d->importButton()->click(); });
    // A model of another project: every GlobalId differs.
    QByteArray annex = modelText();
    annex.replace("('0", "('7");
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 10));
    w.importFile(writeModel(w, u"annex.ifc"_s, annex), [](ifc::ImportDialog *d) {
        // Nothing of it is in the sheet yet, and the first model's rows are not its removed ones.
        QCOMPARE(d->importButton()->text(), u"导入"_s);
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);
    QCOMPARE(w.form.sheetModel().elementId(11), u"7Wall00000000000000001"_s);
    QCOMPARE(w.form.sheetModel().elementModel(2), u"0Proj00000000000000001/house.ifc"_s);
    QCOMPARE(w.form.sheetModel().elementModel(11), u"7Proj00000000000000001/annex.ifc"_s);

    // A refresh of the first model compares it with its own rows only.
    QByteArray revised = modelText();
    revised.replace("0Colu00000000000000001", "0Colu00000000000000009");
    w.importFile(writeModel(w, u"house.ifc"_s, revised), [&w](ifc::ImportDialog *d) {
        QCOMPARE(d->importButton()->text(), u"更新"_s);
        w.watchdog.expectModal([](QWidget *modal) {
            auto *changes = qobject_cast<ifc::ChangeListDialog *>(modal);
            QVERIFY(changes);
            QCOMPARE(lineTexts(changes->list()),
                     (QStringList{u"|一层 框架柱Z1||0.48|新增"_s, u"5|一层 框架柱Z1|0.48||模型中已删除"_s}));
            changes->reject();
        });
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);

    // And the second model with its own: all there, nothing to do.
    w.importFile(w.path(u"annex.ifc"_s), [](ifc::ImportDialog *d) { d->importButton()->click(); },
                 u"计算稿中已导入的行与模型一致，没有需要更新的行。"_s);
    VERIFY_SCRIPT(w);
}

// Walls and slabs net of their big openings by default; the window says which openings stay
// in, takes them gross on request, and the next import starts from the rule last chosen.
void TestIfcImport::grossOrNetIsChosenAndKept()
{
    Window w;
    QVERIFY(w.form.initialize());
    w.form.show();
    w.form.newProjectAction->trigger();
    w.form.sheetView->setCurrentIndex(w.form.sheetModel().indexOf(SheetCol::Position, 1));
    QFile in(QStringLiteral(QV_IFC_DATA "/openings_ifc4.ifc"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString file = writeModel(w, u"openings.ifc"_s, in.readAll());
    w.importFile(file, [](ifc::ImportDialog *d) {
        QVERIFY(d->netButton()->isChecked());
        QCOMPARE(d->thresholdBox()->value(), 0.3);
        QVERIFY(d->noteLabel()->text().contains(u"4个洞口面积小于0.3m²，不扣除：F1 W1 洞口 0.2m²；"_s));
        QCOMPARE(d->kindList()->topLevelItem(0)->text(4), u"8.24"_s); // 1.98 + 3.06 + 1.6 + 1.6
        d->thresholdBox()->setValue(0.1);
        QCOMPARE(d->kindList()->topLevelItem(0)->text(4), u"8.16"_s); // 1.94 + 3.06 + 1.56 + 1.6
        d->grossButton()->click();
        QVERIFY(!d->thresholdBox()->isEnabled());
        QCOMPARE(d->kindList()->topLevelItem(0)->text(4), u"10.00"_s); // 2.4 + 3.6 + 2 + 2
        QVERIFY(d->noteLabel()->text().contains(u"按毛量：墙体、楼板的9个洞口均不扣除。"_s));
        d->importButton()->click();
    });
    VERIFY_SCRIPT(w);
    QCOMPARE(w.rows(2, 3), (QStringList{u"F1 W1|墙体|4.0*3.0*0.2[W1]=2.4|2.4|m3"_s,
                                        u"F1 W2|墙体|5.0*3.0*0.24[W2]=3.6|3.6|m3"_s}));
    w.importFile(file, [](ifc::ImportDialog *d) {
        QVERIFY(d->grossButton()->isChecked());
        QCOMPARE(d->thresholdBox()->value(), 0.1);
        d->netButton()->click();
        d->reject();
    });
    // A cancelled window keeps nothing.
    w.importFile(file, [](ifc::ImportDialog *d) {
        QVERIFY(d->grossButton()->isChecked());
        d->reject();
    });
    VERIFY_SCRIPT(w);
}

void TestIfcImport::aLongChangeListIsShownFromThePlan()
{
    // A refresh of 500,000 rows: the list reads the plan (no item per cell) and shows it.
    constexpr int Changed = 500000;
    ifc::ImportPlan plan;
    plan.changes.resize(Changed);
    for (int i = 0; i < Changed; ++i) {
        ifc::ImportPlan::Change &c = plan.changes[size_t(i)];
        c.row = i + 2;
        c.update.position = u"%1层 墙Q%2"_s.arg(i / 10000 + 1).arg(i);
        c.update.quantity = i * 0.5 + 0.126;
        c.oldQuantity = QString::number(i * 0.5, 'f', 2);
    }
    ifc::ImportRow added;
    added.position = u"屋面 女儿墙"_s;
    added.quantity = 12.346;
    plan.added.push_back(added);
    plan.removed.push_back({7, u"一层 柱Z1"_s, u"0.72"_s});

    ifc::ChangeListDialog dialog(plan, 2, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.findChildren<QTreeWidget *>().isEmpty());
    QTreeView *list = dialog.list();
    QCOMPARE(list->model()->rowCount(), Changed + 2);
    QCOMPARE(lineTexts(list, 0, 2),
             (QStringList{u"2|1层 墙Q0|0.00|0.13|更新"_s, u"3|1层 墙Q1|0.50|0.63|更新"_s}));
    QCOMPARE(lineTexts(list, 250000, 1), QStringList{u"250002|26层 墙Q250000|125000.00|125000.13|更新"_s});
    QCOMPARE(lineTexts(list, Changed, 2),
             (QStringList{u"|屋面 女儿墙||12.35|新增"_s, u"7|一层 柱Z1|0.72||模型中已删除"_s}));
    QCOMPARE(list->model()->headerData(4, Qt::Horizontal).toString(), u"变化"_s);
    list->scrollToBottom();
    const QModelIndex last = list->model()->index(Changed + 1, 1);
    QVERIFY(list->visualRect(last).intersects(list->viewport()->rect()));
}

QTEST_MAIN(TestIfcImport)

#include "tst_ifcimport.moc"
