// Import and refresh of rows from an IFC model.
#include "mainwindow.h"

#include "connection.h"
#include "editingcommands.h"
#include "icons.h"
#include "ifcmodel.h"
#include "ifcrows.h"
#include "importdialog.h"
#include "itemnamestore.h"
#include "platform.h"
#include "rowcommands.h"
#include "sheetimport.h"
#include "sheetview.h"
#include "stepfile.h"
#include "waitcursor.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <new>

using namespace Qt::StringLiterals;

namespace qv {

void MainWindow::createIfcCommands()
{
    auto *act = new QAction(themeIcon(u"document-import"_s), u"从IFC模型导入…"_s, this);
    act->setObjectName(u"actImportIfc"_s);
    act->setStatusTip(u"从IFC模型导入构件的工程量，或按修改后的模型更新已导入的行"_s);
    act->setToolTip(u"从IFC模型导入"_s);
    act->setEnabled(m_project->hasProject());
    m_actions.insert(act->objectName(), act);
    connect(m_project.get(), &ProjectCommands::currentProjectChanged, act,
            [act](const QString &name) { act->setEnabled(!name.isEmpty()); });
    connect(act, &QAction::triggered, this, &MainWindow::importIfcModel);
    for (QAction *entry : mainMenu->actions()) {
        if (entry->menu() && entry->text() == u"数据(&D)") {
            entry->menu()->addSeparator();
            entry->menu()->addAction(act);
        }
    }
    mainToolBar->insertAction(shapeCalculatorAction, act);
}

void MainWindow::importIfcModel()
{
    if (!m_project->hasProject())
        return;
    const QString path = m_platform.openFileName(this, u"从IFC模型导入"_s,
                                                 m_platform.projectFolder(),
                                                 u"IFC模型 (*.ifc)"_s);
    if (path.isEmpty())
        return;

    std::optional<ifc::Model> model;
    try {
        WaitCursor wait;
        statusBarWidget->showMessage(u"正在读取IFC模型..."_s);
        const ifc::StepFile file = ifc::StepFile::load(path);
        model = ifc::Model::read(file);
        statusBarWidget->clearMessage();
    } catch (const ifc::StepError &error) {
        statusBarWidget->clearMessage();
        m_platform.messageBox(this, u"无法读取IFC模型文件 %1：\n%2"_s.arg(QFileInfo(path).fileName(), error.message()),
                              u"提示"_s, Platform::Icon::Warning, Platform::Buttons::Ok);
        return;
    } catch (const std::bad_alloc &) {
        statusBarWidget->clearMessage();
        m_platform.messageBox(this, u"内存不足，无法读取IFC模型文件 %1。"_s.arg(QFileInfo(path).fileName()),
                              u"提示"_s, Platform::Icon::Warning, Platform::Buttons::Ok);
        return;
    }

    ifc::ItemNames names = ifc::defaultItemNames();
    try {
        names = ifc::loadItemNames(systemDatabase);
    } catch (const db::Error &) {
        // The defaults serve when the system database cannot say.
    }
    ifc::OpeningRule rule;
    try {
        rule = ifc::loadOpeningRule(systemDatabase);
    } catch (const db::Error &) {
        // The default rule serves when the system database cannot say.
    }
    const int decimals = m_sheet->decimals();
    auto makeRows = [&model, decimals](const ifc::ItemNames &n, const ifc::OpeningRule &r) {
        ifc::RowBuilder builder(decimals, n, r);
        return builder.build(*model);
    };
    const std::vector<ifc::ImportRow> rows = makeRows(names, rule);
    if (rows.empty()) {
        m_platform.messageBox(this, u"模型中没有可导入的构件。"_s, u"提示"_s,
                              Platform::Icon::Information, Platform::Buttons::Ok);
        return;
    }
    QStringList modelIds;
    for (const ifc::ImportRow &r : rows)
        modelIds << r.globalId;
    // Only this model's rows are compared with it: a project may hold rows of several.
    const QString key = ifc::modelKey(*model, path);
    QSet<QString> inSheet;
    for (int row : ifc::rowsOfModel(*m_model, key, QSet<QString>(modelIds.begin(), modelIds.end())))
        inSheet.insert(m_model->elementId(row));

    const int at = m_editing->selection().row;
    ifc::ImportDialog dialog(*model, path, rows, inSheet, decimals, this);
    dialog.setPlacement([this, at](bool summaries) { return ifc::importPosition(*m_sheet, at, summaries); });
    dialog.setNameEditing(
        names,
        [this](ifc::ItemNames &edited) {
            ifc::ItemNamesDialog editor(edited, this);
            if (editor.exec() != QDialog::Accepted)
                return false;
            edited = editor.names();
            try {
                ifc::storeItemNames(systemDatabase, edited);
            } catch (const db::Error &error) {
                m_platform.messageBox(this, u"项目名称对照无法保存：%1"_s.arg(error.text()), u"提示"_s,
                                      Platform::Icon::Warning, Platform::Buttons::Ok);
            }
            return true;
        },
        makeRows);
    dialog.setOpeningRule(rule);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ifc::OpeningRule chosenRule = dialog.openingRule();
    if (chosenRule.net != rule.net || chosenRule.threshold != rule.threshold) {
        try {
            ifc::storeOpeningRule(systemDatabase, chosenRule);
        } catch (const db::Error &error) {
            m_platform.messageBox(this, u"洞口扣除的设置无法保存：%1"_s.arg(error.text()), u"提示"_s,
                                  Platform::Icon::Warning, Platform::Buttons::Ok);
        }
    }

    const ifc::ImportPlan plan = ifc::planImport(*m_model, dialog.chosenRows(), modelIds, key);
    if (plan.isEmpty() && plan.removed.empty()) {
        m_platform.messageBox(this, u"计算稿中已导入的行与模型一致，没有需要更新的行。"_s, u"提示"_s,
                              Platform::Icon::Information, Platform::Buttons::Ok);
        return;
    }
    if (plan.isRefresh()) {
        ifc::ChangeListDialog changes(plan, decimals, this);
        if (changes.exec() != QDialog::Accepted || plan.isEmpty())
            return;
    }
    const int first = ifc::applyImport(*m_sheet, plan, ifc::importPosition(*m_sheet, at, dialog.storeySummaries()),
                                       dialog.storeySummaries());
    rebuildSummaryTree();
    setModified(true);
    if (first > 0)
        sheetView->setCurrentIndex(m_model->indexOf(SheetCol::Position, first));
    statusBarWidget->showMessage(u"从IFC模型导入：新增%1行，更新%2行"_s.arg(plan.added.size()).arg(plan.changes.size()),
                                 15000);
}

} // namespace qv
