// The bill of quantities: 「清单项目…」 ties item names of the sheet to bill items, and
// 「工程量清单」 shows, prints and exports the bill.
#include "mainwindow.h"

#include "billbuilder.h"
#include "billitemdialog.h"
#include "billproject.h"
#include "billwindow.h"
#include "codelist.h"
#include "connection.h"
#include "createadolink.h"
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

#include <optional>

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

struct MainWindow::BillState
{
    // The bill tables as the working copy holds them; empty when they could not be read.
    std::optional<bill::Project> project;
    QHash<QString, SheetModel::ItemNote> notes; // by item name
};

void MainWindow::loadBillState()
{
    try {
        m_bill->project = bill::loadProject(projectDatabase);
    } catch (const db::Error &) {
        m_bill->project.reset();
    }
    billStateChanged();
}

void MainWindow::billStateChanged()
{
    m_bill->notes.clear();
    if (m_bill->project) {
        const bill::Project &project = *m_bill->project;
        for (const bill::Tie &tie : project.ties) {
            if (m_bill->notes.contains(tie.itemName))
                continue; // the first tie of a name counts, as in the bill
            const bill::Item *item = project.item(tie.code);
            const QString detail = item ? u"%1：清单 %2 %3（%4）"_s.arg(tie.itemName, tie.code,
                                                                      item->name, item->unit)
                                        : u"%1：清单 %2（清单中没有此项目）"_s.arg(tie.itemName, tie.code);
            m_bill->notes.insert(tie.itemName, {tie.code, detail});
        }
    }
    m_model->itemNotesChanged();
}

void MainWindow::createBillCommands()
{
    m_bill = std::make_shared<BillState>();
    m_model->setItemNoteLookup([state = m_bill](const QString &itemName) {
        return state->notes.value(itemName);
    });
    connect(m_project.get(), &ProjectCommands::projectShown, this, &MainWindow::loadBillState);
    connect(m_project.get(), &ProjectCommands::currentProjectChanged, this,
            [this](const QString &project) {
                if (project.isEmpty()) {
                    m_bill->project.reset();
                    billStateChanged();
                }
            });
    // A working copy made again from memory gets the bill as the window holds it; had it
    // never been read, as the last saved file has it.
    m_project->setKeptTablesWriter([this](db::Connection &connProj) {
        if (!m_bill->project) {
            const QString saved = m_project->currentProject();
            if (m_project->isNewProject() || !QFileInfo(saved).isFile())
                return;
            try {
                db::Connection file;
                if (!db::CreateAdoLink(saved, file, m_platform))
                    return;
                m_bill->project = bill::loadProject(file);
            } catch (const db::Error &) {
                return; // nothing readable there to keep
            }
            billStateChanged();
        }
        const bill::Project &project = *m_bill->project;
        if (project.items.empty() && project.ties.empty() && project.ownCodes.isEmpty()
            && project.edition.isEmpty())
            return; // a project without a bill keeps the tables it never had
        bill::saveProject(connProj, project);
    });

    // The bill goes into the recovery file with the rows: a tie made since the last save is
    // unsaved work like a typed row. Unread, it is the saved file's and needs no copy.
    m_project->setKeptTablesRecovery(
        [this]() -> QByteArray {
            return m_bill->project ? bill::packProject(*m_bill->project) : QByteArray();
        },
        [this](const QByteArray &bytes) {
            std::optional<bill::Project> project = bill::unpackProject(bytes);
            if (!project)
                return; // the rows are restored all the same; the bill stays as saved
            m_bill->project = std::move(*project);
            billStateChanged();
            try {
                bill::saveProject(projectDatabase, *m_bill->project);
            } catch (const db::Error &) {
                // Held in memory: the next save's rebuild of the working copy writes it.
            }
        });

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
        if (!m_bill->project)
            loadBillState();
        const bill::Project project =
            m_bill->project ? *m_bill->project : bill::loadProject(projectDatabase);
        const bill::CodeList codes = bill::loadCodeList(systemDatabase);
        bill::BillItemDialog dialog(m_platform, systemDatabase, project, codes, names, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Held first: a write refused by a damaged copy is made good by the save's rebuild.
        m_bill->project = dialog.project();
        billStateChanged();
        setModified(true);
        bill::saveProject(projectDatabase, dialog.project());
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
        const bill::Project project =
            m_bill->project ? *m_bill->project : bill::loadProject(projectDatabase);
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
