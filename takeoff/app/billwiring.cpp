// The bill of quantities: 「清单项目…」 ties item names of the sheet to bill items, and
// 「工程量清单」 shows, prints and exports the bill.
#include "mainwindow.h"

#include "billbuilder.h"
#include "billitemdialog.h"
#include "billproject.h"
#include "billwindow.h"
#include "codelist.h"
#include "connection.h"
#include "platform.h"
#include "sheet.h"
#include "sheetview.h"
#include "unitrules.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// The item names of a row: its own, or on a summary row the names it totals.
void addItemNames(const SheetModel &model, int row, QStringList &names)
{
    if (model.isSummaryRow(row)) {
        for (const QString &line : model.cell(SheetCol::JSBDS, row).split(u'\n')) {
            const qsizetype eq = line.lastIndexOf(u'=');
            const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        return;
    }
    const QString &name = model.cell(SheetCol::XMMC, row);
    if (!name.isEmpty() && !model.isFormerSummaryRow(row) && !names.contains(name))
        names << name;
}

} // namespace

void MainWindow::createBillCommands()
{
    auto make = [this](const QString &name, const QString &text, const QString &tip) {
        auto *act = new QAction(text, this);
        act->setObjectName(name);
        act->setStatusTip(tip);
        act->setEnabled(m_project->hasProject());
        m_actions.insert(name, act);
        connect(m_project.get(), &ProjectCommands::currentProjectChanged, act,
                [act](const QString &project) { act->setEnabled(!project.isEmpty()); });
        return act;
    };
    QAction *itemAct = make(u"actBillItem"_s, u"清单项目…"_s,
                            u"为当前行（或选中各行）的项目名称选定清单项目：编码、名称、项目特征和计量单位"_s);
    QAction *billAct = make(u"actBill"_s, u"工程量清单"_s,
                            u"按清单项目汇总全工程的工程量，显示、打印和导出分部分项工程量清单"_s);
    connect(itemAct, &QAction::triggered, this, &MainWindow::editBillItem);
    connect(billAct, &QAction::triggered, this, &MainWindow::showBill);
    for (QAction *entry : mainMenu->actions()) {
        if (entry->menu() && entry->text() == u"数据(&D)") {
            entry->menu()->addSeparator();
            entry->menu()->addActions({itemAct, billAct});
        }
    }
    contextMenu->addSeparator();
    contextMenu->addAction(itemAct);
}

void MainWindow::editBillItem()
{
    if (!m_project->hasProject())
        return;
    QStringList names;
    if (const QItemSelectionModel *selection = sheetView->selectionModel()) {
        QList<int> rows;
        for (const QModelIndex &index : selection->selectedIndexes())
            rows << SheetModel::sheetRow(index);
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            addItemNames(*m_model, row, names);
        if (names.isEmpty() && sheetView->currentIndex().isValid())
            addItemNames(*m_model, SheetModel::sheetRow(sheetView->currentIndex()), names);
    }
    if (names.isEmpty()) {
        m_platform.messageBox(this, u"请先选择有项目名称的行。"_s, u"提示"_s,
                              Platform::Icon::Information, Platform::Buttons::Ok);
        return;
    }
    try {
        const bill::Project project = bill::loadProject(projectDatabase);
        const bill::CodeList codes = bill::loadCodeList(systemDatabase);
        bill::BillItemDialog dialog(m_platform, systemDatabase, project, codes, names, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        bill::saveProject(projectDatabase, dialog.project());
        setModified(true);
    } catch (const db::Error &e) {
        m_platform.messageBox(this, u"清单项目无法读写：%1"_s.arg(e.text()), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
    }
}

void MainWindow::showBill()
{
    if (!m_project->hasProject())
        return;
    try {
        const bill::Project project = bill::loadProject(projectDatabase);
        const bill::CodeList codes = bill::loadCodeList(systemDatabase);
        const bill::UnitRules rules = bill::UnitRules::load(systemDatabase);
        bill::Project withEdition = project;
        if (withEdition.edition.isEmpty())
            withEdition.edition = codes.edition;
        bill::Bill result = bill::buildBill(*m_model, withEdition, codes, rules,
                                            bill::plainRowValues(*m_sheet));
        const QString path = m_project->currentProject();
        bill::BillHeading heading{m_header.Name.trimmed().isEmpty() ? QFileInfo(path).completeBaseName()
                                                                   : m_header.Name.trimmed(),
                                  QDate::currentDate()};
        bill::BillWindow window(m_platform, *m_model, std::move(result), heading, path, this);
        window.exec();
    } catch (const db::Error &e) {
        m_platform.messageBox(this, u"清单项目无法读取：%1"_s.arg(e.text()), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
    }
}

} // namespace qv
