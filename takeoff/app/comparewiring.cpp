// 「比较工程…」: the open project against another project file or its own last saved state.
#include "mainwindow.h"

#include "comparedlines.h"
#include "comparisonwindow.h"
#include "platform.h"
#include "sheet.h"
#include "sheetview.h"
#include "waitcursor.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString kCaption = u"比较工程"_s;
const QString kAgainstSaved =
    u"当前工程有未保存的修改。\n\n是：与上次保存比较\n否：选择另一个工程文件比较"_s;
const QString kLastSaved = u"（上次保存）"_s;
const QString kUnsaved = u"未保存"_s;

bool sameFile(const QString &a, const QString &b)
{
    const QString x = QFileInfo(a).canonicalFilePath();
    return !x.isEmpty() && x == QFileInfo(b).canonicalFilePath();
}

} // namespace

ComparisonWindow *MainWindow::comparisonWindow() const
{
    return m_comparisonWindow;
}

void MainWindow::createCompareCommands()
{
    auto *act = new QAction(u"比较工程…"_s, this);
    act->setObjectName(u"actCompareProjects"_s);
    act->setStatusTip(u"将当前工程与另一个工程文件或上次保存的内容逐行比较，列出审增审减"_s);
    act->setEnabled(m_project->hasProject());
    m_actions.insert(act->objectName(), act);
    connect(m_project.get(), &ProjectCommands::currentProjectChanged, act,
            [act](const QString &name) { act->setEnabled(!name.isEmpty()); });
    connect(act, &QAction::triggered, this, &MainWindow::compareWithProject);
    for (QAction *entry : mainMenu->actions()) {
        if (entry->menu() && entry->text() == u"文件(&F)") {
            const QList<QAction *> items = entry->menu()->actions();
            const qsizetype at = items.indexOf(exportExcelAction);
            entry->menu()->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, act);
        }
    }
}

void MainWindow::compareWithProject()
{
    if (!m_project->hasProject())
        return;
    const QString current = m_project->currentProject();
    const bool saved = !m_project->isNewProject();
    QString otherPath;
    if (saved && m_project->isModified()) {
        const Platform::Answer answer = m_platform.messageBox(
            this, kAgainstSaved, kCaption, Platform::Icon::Question, Platform::Buttons::YesNoCancel);
        if (answer == Platform::Answer::Cancel)
            return;
        if (answer == Platform::Answer::Yes)
            otherPath = current;
    }
    if (otherPath.isEmpty()) {
        const QString folder = saved ? QFileInfo(current).absolutePath() + u'/' : m_platform.projectFolder();
        otherPath = m_platform.openFileName(this, kCaption, folder, u"工程文件 (*.jsg)"_s);
        if (otherPath.isEmpty())
            return;
    }
    const bool againstSaved = saved && sameFile(otherPath, current);
    if (againstSaved && !m_project->isModified()) {
        m_platform.messageBox(this, QString::fromUtf16(MsgSameFile), kCaption,
                              Platform::Icon::Information, Platform::Buttons::Ok);
        return;
    }

    ProjectReading other = [&] {
        WaitCursor busy;
        return readProjectForComparison(otherPath, m_settings, m_platform);
    }();
    if (!other.ok()) {
        m_platform.messageBox(this, other.error, kCaption, Platform::Icon::Error, Platform::Buttons::Ok);
        return;
    }
    if (againstSaved)
        other.project.name += kLastSaved;

    ComparedProject open;
    open.path = current;
    open.name = m_header.Name.isEmpty() ? QFileInfo(current).completeBaseName() : m_header.Name;
    open.created = m_header.CreateDate.isValid() ? m_header.CreateDate.toString(u"yyyy-MM-dd hh:mm"_s) : QString();
    open.modified = m_project->isModified() || !m_header.ModifyDate.isValid()
                        ? kUnsaved
                        : m_header.ModifyDate.toString(u"yyyy-MM-dd hh:mm"_s);
    open.lines = linesOfSheet(*m_model);

    auto *window = new ComparisonWindow(m_platform, std::move(other.project), std::move(open),
                                        m_sheet->decimals(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &ComparisonWindow::openProjectRowRequested, this, [this](int row) {
        if (!m_model->isDataRow(row))
            return;
        sheetView->setCurrentCell(std::max(sheetView->currentSheetCol(), 1), row);
        sheetView->scrollTo(sheetView->currentIndex(), QAbstractItemView::PositionAtCenter);
        activateWindow();
        sheetView->setFocus();
    });
    // The sheet it lists is gone once the project closes.
    connect(m_project.get(), &ProjectCommands::currentProjectChanged, window, &QWidget::close);
    m_comparisonWindow = window;
    window->show();
}

} // namespace qv
