// Import of rows from workbooks and text files.
#include "mainwindow.h"

#include "connection.h"
#include "editingcommands.h"
#include "icons.h"
#include "mappingstore.h"
#include "markedrowswindow.h"
#include "platform.h"
#include "sheetinsert.h"
#include "sheetview.h"
#include "table.h"
#include "tableimportdialog.h"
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

namespace {

// Imports of this size get the progress window while their rows go in.
constexpr size_t ProgressRows = 2000;

} // namespace

void MainWindow::createTableImportCommands()
{
    auto *act = new QAction(themeIcon(u"insert-table"_s), u"从表格导入…"_s, this);
    act->setObjectName(u"actImportTable"_s);
    act->setStatusTip(u"把工作簿（.xlsx、.xls）或文本文件（.csv、.txt）中的行导入计算稿，并列出与表格中工程量不同的行"_s);
    act->setToolTip(u"从表格导入"_s);
    importTableAction = act;
    m_actions.insert(act->objectName(), act);
    connect(act, &QAction::triggered, this, &MainWindow::importTable);
    for (QAction *entry : mainMenu->actions()) {
        if (entry->menu() && entry->text() == u"数据(&D)") {
            const QList<QAction *> items = entry->menu()->actions();
            // Beside the IFC import.
            QAction *ifc = m_actions.value(u"actImportIfc"_s);
            const qsizetype at = items.indexOf(ifc);
            if (at >= 0 && at + 1 < items.size())
                entry->menu()->insertAction(items.at(at + 1), act);
            else
                entry->menu()->addAction(act);
        }
    }
    mainToolBar->insertAction(shapeCalculatorAction, act);

    // The marked rows of an import belong to the project they came into.
    connect(m_project.get(), &ProjectCommands::currentProjectChanged, this, [this] {
        const auto windows = findChildren<tableimport::MarkedRowsWindow *>(Qt::FindDirectChildrenOnly);
        for (tableimport::MarkedRowsWindow *w : windows)
            delete w;
    });
}

void MainWindow::importTable()
{
    const QString path = m_platform.openFileName(this, u"从表格导入"_s, m_platform.projectFolder(),
                                                 u"表格文件 (*.xlsx *.xls *.csv *.txt)"_s);
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    auto failed = [this, &fileName](const QString &reason) {
        m_platform.messageBox(this, u"无法导入表格文件 %1：\n%2"_s.arg(fileName, reason), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
    };
    auto read = [path](const table::ReadOptions &options) {
        WaitCursor wait;
        return table::readFile(path, options);
    };

    std::optional<table::Table> book;
    try {
        statusBarWidget->showMessage(u"正在读取表格文件..."_s);
        book = read({});
        statusBarWidget->clearMessage();
    } catch (const table::ReadError &error) {
        statusBarWidget->clearMessage();
        failed(error.reason());
        return;
    } catch (const std::bad_alloc &) {
        statusBarWidget->clearMessage();
        failed(u"内存不足。"_s);
        return;
    }

    auto lookup = [this](const QString &layout) -> std::optional<tableimport::ColumnMap> {
        try {
            return tableimport::loadMapping(systemDatabase, layout);
        } catch (const db::Error &) {
            return std::nullopt; // the guess serves when the system database cannot say
        }
    };
    tableimport::TableImportDialog dialog(path, std::move(*book), read, lookup, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const tableimport::BuildOptions options = dialog.options();
    const tableimport::BuiltRows &built = dialog.rows();
    if (built.rows.empty())
        return;
    try {
        tableimport::storeMapping(systemDatabase, dialog.layout(), options.map);
    } catch (const db::Error &error) {
        statusBarWidget->showMessage(u"列的对应关系无法保存：%1"_s.arg(error.text()), 15000);
    }

    if (!m_project->hasProject()) {
        m_project->newProject();
        if (!m_project->hasProject())
            return;
    }
    const int at = std::max(m_editing->selection().row, 0);
    tableimport::ImportOutcome outcome;
    try {
        outcome = tableimport::insertRows(*m_sheet, built.rows, at,
                                          built.rows.size() >= ProgressRows ? &m_progress : nullptr);
    } catch (const std::bad_alloc &) {
        failed(u"内存不足。"_s);
        return;
    }
    rebuildSummaryTree();
    setModified(true);
    if (outcome.firstRow > 0)
        sheetView->setCurrentIndex(m_model->indexOf(SheetCol::Position, outcome.firstRow));
    const int subtotals = int(built.subtotals.size());
    statusBarWidget->showMessage(u"从表格导入：%1行，%2行计算错误，%3行与表格中的工程量不同，%4个小计行未导入"_s
                                     .arg(outcome.rowCount).arg(outcome.errorRows).arg(outcome.differing).arg(subtotals),
                                 30000);
    if (outcome.marked.empty() && subtotals == 0)
        return;
    const auto old = findChildren<tableimport::MarkedRowsWindow *>(Qt::FindDirectChildrenOnly);
    for (tableimport::MarkedRowsWindow *w : old)
        delete w;
    auto *window = new tableimport::MarkedRowsWindow(outcome, subtotals, this);
    connect(window, &tableimport::MarkedRowsWindow::rowActivated, this, [this](int row) {
        if (!m_model->isDataRow(row))
            return;
        sheetView->setCurrentCell(SheetCol::JSBDS, row);
        sheetView->selectRow(row - 1);
        activateWindow();
        sheetView->setFocus();
    });
    window->show();
}

} // namespace qv
