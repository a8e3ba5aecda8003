#include "mainwindow.h"

#include "buildinfo.h"
#include "editingcommands.h"
#include "evaluator.h"
#include "findreplacedialog.h"
#include "icons.h"
#include "palette.h"
#include "platform.h"
#include "shapecalculator.h"
#include "sheetview.h"
#include "startpage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#if QV_HAVE_DB
#include "createadolink.h"
#endif

using namespace Qt::StringLiterals;

namespace qv {

const QString MainWindow::ProgramTitle = u"QelvoMarnis工程量计算稿"_s;

namespace {

const QString kAskExit = u"是否退出QelvoMarnis工程量计算稿？"_s;
const QString kHelpHint = u" 查看帮助请按F1"_s;
const QString kMakerAddress = QString::fromUtf8(QV_WEB_ADDRESS_TEXT);
constexpr int kTreeWidth = 120;

struct ActionDef
{
    QAction *MainWindow::*member;
    const char16_t *name;
    const char16_t *caption;
    const char16_t *hint; // nullptr: none; u"=": the caption
    QKeySequence shortcut;
    const char16_t *category = nullptr;
};

// The icon of every action that has one, by action name and freedesktop icon name. The
// desktop's icon theme is asked first; the icons built into the program stand in for names it
// lacks. The recent-file entries and aboutAction have no icon.
struct ActionIcon
{
    const char16_t *action;
    const char16_t *icon;
};
constexpr ActionIcon kActionIcons[] = {
    {u"actNewP", u"document-new"},
    {u"actOpenP", u"document-open"},
    {u"actCloseP", u"document-close"},
    {u"actSaveP", u"document-save"},
    {u"actSaveAs", u"document-save-as"},
    {u"actSaveToExcel", u"document-export-table"},
    {u"actPrintD", u"document-properties"},
    {u"actPrint", u"document-print"},
    {u"actExit", u"application-exit"},
    {u"actUndo", u"edit-undo"},
    {u"actReDo", u"edit-redo"},
    {u"actCut", u"edit-cut"},
    {u"actCopy", u"edit-copy"},
    {u"actPaste", u"edit-paste"},
    {u"actInsertLine", u"edit-table-insert-row-above"},
    {u"actDelLiine", u"edit-table-delete-row"},
    {u"actDelete", u"edit-clear"},
    {u"actAddCalcLine", u"qv-summary-row"},
    {u"actSysSet", u"configure"},
    {u"actShowMLS", u"view-list-tree"},
    {u"actAddSign", u"qv-sign-toggle"},
    {u"actAddFomula", u"list-add"},
    {u"actDecFomula", u"list-remove"},
    {u"actTaLeft", u"format-justify-left"},
    {u"actTaCenter", u"format-justify-center"},
    {u"actTaRight", u"format-justify-right"},
    {u"actAddPoint", u"format-precision-more"},
    {u"actDecPoint", u"format-precision-less"},
    {u"actShowHZMLS", u"view-list-tree"},
    {u"actSysFont", u"font"},
    {u"actHelp", u"help-contents"},
    {u"actTSZF", u"qv-special-characters"},
    {u"actFunc", u"qv-functions"},
    {u"actBiaoZhu", u"tag"},
    {u"actComponentCalc", u"shape-choose"},
    {u"acDataMaintenance", u"tag-edit"},
    {u"acWjShC", u"qv-metalbook"},
    {u"acGJanchorlen", u"qv-anchorlen"},
    {u"acSoilconv", u"qv-soilconv"},
    {u"actFind", u"edit-find"},
    {u"actFindNext", u"go-down-search"},
    {u"actFindPrevious", u"go-up-search"},
    {u"actReplace", u"edit-find-replace"},
    {u"actGoToRow", u"go-jump"},
};

void setActionIcons(const MainWindow &form)
{
    for (const ActionIcon &entry : kActionIcons) {
        if (QAction *a = form.action(QString::fromUtf16(entry.action)))
            a->setIcon(themeIcon(QString::fromUtf16(entry.icon)));
    }
}

// "打开(&O)..." shows as "打开 (Ctrl+O)": the caption without its accelerator and dots, and the
// shortcut when there is one.
QString buttonToolTip(const QAction *a)
{
    static const QRegularExpression accelerator(u"\\(&.\\)"_s);
    QString caption = a->text();
    caption.remove(accelerator);
    caption.remove(u'&');
    if (caption.endsWith(u"..."_s))
        caption.chop(3);
    if (!a->shortcut().isEmpty())
        caption += u" ("_s + a->shortcut().toString(QKeySequence::NativeText) + u')';
    return caption;
}

// A status-bar panel as wide as it was laid out, and wider when its text needs it (a larger
// window font, a longer hint), so that no panel cuts its text.
class StatusPanel : public QLabel
{
public:
    StatusPanel(int width, QWidget *parent) : QLabel(parent), m_width(width) {}
    QSize sizeHint() const override { return widened(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return widened(QLabel::minimumSizeHint()); }

private:
    QSize widened(QSize size) const
    {
        return {std::max(m_width, text().isEmpty() ? 0 : QLabel::sizeHint().width()),
                size.height()};
    }
    int m_width;
};

} // namespace

MainWindow::MainWindow(Platform &platform, QWidget *parent)
    : QMainWindow(parent), m_platform(platform), m_model(std::make_unique<SheetModel>()),
      m_sheet(std::make_unique<Sheet>(*m_model)), m_progress(this)
{
    setObjectName(u"FCMainForm"_s);
    createActions();
    createWindowParts();
    createMenus();
    createToolbar();
    createContextMenu();
    createStatusBar();

    m_sheet->setPrompts(this);
    m_sheet->setProgress(&m_progress);
    createProjectCommands();
    connect(m_sheet.get(), &Sheet::summaryTreeChanged, this, &MainWindow::rebuildSummaryTree);
    connect(m_sheet.get(), &Sheet::repaintRequested, this,
            [this] { sheetView->viewport()->update(); });
    // Over the panels for a while, so that a hint or a mouse move does not wipe it at once.
    connect(m_sheet.get(), &Sheet::notice, this,
            [this](const QString &text) { statusBarWidget->showMessage(text, 15000); });

    connect(exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(summaryRowAction, &QAction::triggered, this, &MainWindow::toggleSummaryRow);
    connect(summaryTreeAction, &QAction::triggered, this, &MainWindow::toggleSummaryTree);
    connect(summaryRowsTreeAction, &QAction::triggered, this, &MainWindow::toggleSummaryTree);
    connect(summaryTreeToggle, &QAction::triggered, this, &MainWindow::toggleSummaryTree);
    connect(undoAction, &QAction::triggered, m_model->undoStack(), &QUndoStack::undo);
    connect(redoAction, &QAction::triggered, m_model->undoStack(), &QUndoStack::redo);
    connect(summaryTree, &QTreeWidget::itemClicked, this, [this] { onSummaryTreeClicked(); });

    // Row, expression and palette commands, labels and display formatting.
    m_editing = new EditingCommands(*this);
    m_editing->setSettings(&m_settings);

    createPrintingCommands();
    createExportCommands();
    createShellCommands();
    createHelpCommands();
    createShapeCommands();
    createFindCommands();
    createIfcCommands();
    createCompareCommands();
    createTableImportCommands();
    createBillCommands();
    createStartPage();

    // Keys reach the window before its controls.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // The editing commands watch the window's events; they go before its parts do.
    delete m_editing;
    m_editing = nullptr;
    // The calculator keeps its typed values in the window's memory when it goes, and the find
    // window works on the sheet: both go while those are still there.
    delete m_shapeDialog.data();
    delete m_findDialog.data();
    // The sheet logic refers to the model; both go before the evaluator they use.
    m_sheet.reset();
    m_model.reset();
}

void MainWindow::createActions()
{
    const QKeySequence none;
    const ActionDef defs[] = {
        {&MainWindow::newProjectAction, u"actNewP", u"新建(&N)...", u"新建项目", QKeySequence(u"Ctrl+N"_s)},
        {&MainWindow::openProjectAction, u"actOpenP", u"打开(&O)...", u"打开项目", QKeySequence(u"Ctrl+O"_s)},
        {&MainWindow::closeProjectAction, u"actCloseP", u"关闭(&C)", u"关闭项目", none},
        {&MainWindow::saveProjectAction, u"actSaveP", u"保存(&S)", u"保存项目", QKeySequence(u"Ctrl+S"_s)},
        {&MainWindow::saveAsAction, u"actSaveAs", u"另存为(&A)...", u"项目另存为", none},
        {&MainWindow::exportExcelAction, u"actSaveToExcel", u"导出为Excel", u"导出为Excel", none},
        {&MainWindow::printContentAction, u"actPrintD", u"打印内容设置(&D)...", u"打印内容设置", none},
        {&MainWindow::printAction, u"actPrint", u"打印(&P)...", u"打印", QKeySequence(u"Ctrl+P"_s)},
        {&MainWindow::exitAction, u"actExit", u"退出(&E)...", u"退出", QKeySequence(u"Ctrl+E"_s)},
        {&MainWindow::undoAction, u"actUndo", u"撤消(&U)", u"撤消", QKeySequence(u"Ctrl+Z"_s)},
        {&MainWindow::redoAction, u"actReDo", u"重做(&R)", u"重做", QKeySequence(u"Ctrl+Y"_s)},
        {&MainWindow::cutAction, u"actCut", u"剪切(&T)", u"剪切", QKeySequence(u"Ctrl+X"_s)},
        {&MainWindow::copyAction, u"actCopy", u"复制(&C)", u"复制", QKeySequence(u"Ctrl+C"_s)},
        {&MainWindow::pasteAction, u"actPaste", u"粘贴(&P)", u"粘贴", QKeySequence(u"Ctrl+V"_s)},
        {&MainWindow::insertRowAction, u"actInsertLine", u"插入行", u"插入行", QKeySequence(Qt::Key_Insert)},
        {&MainWindow::deleteRowAction, u"actDelLiine", u"删除行", u"删除行", QKeySequence(u"Ctrl+D"_s)},
        {&MainWindow::clearCellsAction, u"actDelete", u"删除内容", u"删除内容", QKeySequence(Qt::Key_Delete)},
        {&MainWindow::summaryRowAction, u"actAddCalcLine", u"增加/取消工程量汇总行", u"=", QKeySequence(Qt::Key_F5)},
        {&MainWindow::settingsAction, u"actSysSet", u"系统设置(&O)...", u"系统设置", none},
        {&MainWindow::summaryTreeAction, u"actShowMLS", u"汇总结构图(&D)", u"显隐汇总结构图", none},
        {&MainWindow::toggleSignAction, u"actAddSign", u"在表达式前面添加或删除符号", u"=", none},
        {&MainWindow::appendExpressionAction, u"actAddFomula", u"在表达式后添加指定表达式", u"=", none},
        {&MainWindow::removeFromExpressionAction, u"actDecFomula", u"从表达式中删除指定内容", u"=", none},
        {&MainWindow::recentFile1Action, u"actFilePath1", u"空", nullptr, none},
        {&MainWindow::recentFile2Action, u"actFilePath2", u"空", nullptr, none},
        {&MainWindow::recentFile3Action, u"actFilePath3", u"空", nullptr, none},
        {&MainWindow::recentFile4Action, u"actFilePath4", u"空", nullptr, none},
        {&MainWindow::alignLeftAction, u"actTaLeft", u"列内容居左", u"=", none},
        {&MainWindow::alignCenterAction, u"actTaCenter", u"列内容居中", u"=", none},
        {&MainWindow::alignRightAction, u"actTaRight", u"列内容居右", u"=", none},
        {&MainWindow::moreDecimalsAction, u"actAddPoint", u"增加小数位", u"=", none},
        {&MainWindow::fewerDecimalsAction, u"actDecPoint", u"减少小数位", u"=", none},
        {&MainWindow::summaryRowsTreeAction, u"actShowHZMLS", u"显示汇总行目录树", u"=", none},
        {&MainWindow::fontAction, u"actSysFont", u"字体", u"字体", none},
        {&MainWindow::helpAction, u"actHelp", u"帮助主题", u"帮助主题", none},
        {&MainWindow::specialCharsAction, u"actTSZF", u"特殊字符", u"特殊字符", none},
        {&MainWindow::functionsAction, u"actFunc", u"函数", u"函数", none},
        {&MainWindow::notesAction, u"actBiaoZhu", u"标注", u"标注", none},
        {&MainWindow::shapeCalculatorAction, u"actComponentCalc", u"构件计算", u"用参数化图形计算构件工程量，并可写入计算稿", none},
        {&MainWindow::labelListAction, u"acDataMaintenance", u"数据维护", nullptr, none, u"数据"},
        {&MainWindow::handbookAction, u"acWjShC", u"五金手册", u"打开五金手册：材料密度、截面公式和型钢规格表", none, u"工具"},
        {&MainWindow::anchorageAction, u"acGJanchorlen", u"锚固计算", u"打开钢筋锚固计算：锚固长度、搭接长度和钢筋重量", none, u"工具"},
        {&MainWindow::soilConverterAction, u"acSoilconv", u"soilconv", u"启动soilconv", none, u"工具"},
        {&MainWindow::aboutAction, u"actAbout", u"关于...", nullptr, none},
        {&MainWindow::findAction, u"actFind", u"查找(&F)...", u"在计算稿中查找", QKeySequence(u"Ctrl+F"_s)},
        {&MainWindow::findNextAction, u"actFindNext", u"查找下一个", u"查找下一个匹配的单元格", QKeySequence(Qt::Key_F3)},
        {&MainWindow::findPreviousAction, u"actFindPrevious", u"查找上一个", u"查找上一个匹配的单元格", QKeySequence(u"Shift+F3"_s)},
        {&MainWindow::replaceAction, u"actReplace", u"替换(&H)...", u"在计算稿中查找并替换", QKeySequence(u"Ctrl+H"_s)},
        {&MainWindow::goToRowAction, u"actGoToRow", u"定位(&G)...", u"转到指定行号", QKeySequence(u"Ctrl+G"_s)},
    };
    for (const ActionDef &d : defs) {
        auto *a = new QAction(QString::fromUtf16(d.caption), this);
        const QString name = QString::fromUtf16(d.name);
        a->setObjectName(name);
        if (d.hint) {
            const QString hint = QStringView(d.hint) == u"=" ? a->text() : QString::fromUtf16(d.hint);
            a->setStatusTip(hint);
            a->setToolTip(hint);
        }
        if (!d.shortcut.isEmpty())
            a->setShortcut(d.shortcut);
        if (d.category)
            a->setProperty("category", QString::fromUtf16(d.category));
        this->*(d.member) = a;
        m_actionList.append(a);
        m_actions.insert(name, a);
    }
    addActions(m_actionList);
    pasteAction->setEnabled(false);

    summaryTreeToggle = new QAction(summaryTreeAction->text(), this);
    summaryTreeToggle->setObjectName(u"tbxtmActiveMachine"_s);
    summaryTreeToggle->setStatusTip(summaryTreeAction->statusTip());
    summaryTreeToggle->setCheckable(true);
    // The item shows summaryTreeAction in the View menu: available exactly when the command is.
    connect(summaryTreeAction, &QAction::enabledChanged, summaryTreeToggle, &QAction::setEnabled);
    toolbarToggle = new QAction(u"工具栏(&T)"_s, this);
    toolbarToggle->setCheckable(true);
    toolbarToggle->setChecked(true);
    statusBarToggle = new QAction(u"状态栏(&B)"_s, this);
    statusBarToggle->setCheckable(true);
    statusBarToggle->setChecked(true);
    shapeEditorAction = new QAction(u"参数图形编辑"_s, this);
}

void MainWindow::createMenus()
{
    mainMenu = menuBar();
    mainMenu->setObjectName(u"TBXMainMenu"_s);
    mainMenu->setWindowTitle(u"主菜单"_s);
    mainMenu->setToolTip(u"更多菜单..."_s);

    QMenu *file = mainMenu->addMenu(u"文件(&F)"_s);
    file->addActions({newProjectAction, openProjectAction, closeProjectAction});
    file->addSeparator();
    file->addActions({saveProjectAction, saveAsAction, exportExcelAction});
    file->addSeparator();
    file->addActions({printContentAction, printAction});
    file->addSeparator();
    file->addActions({recentFile1Action, recentFile2Action, recentFile3Action, recentFile4Action});
    file->addSeparator();
    file->addAction(exitAction);

    QMenu *edit = mainMenu->addMenu(u"编辑(&E)"_s);
    edit->addActions({undoAction, redoAction});
    edit->addSeparator();
    edit->addActions({cutAction, copyAction, pasteAction});
    edit->addSeparator();
    edit->addActions({insertRowAction, deleteRowAction, clearCellsAction});
    edit->addSeparator();
    edit->addActions({findAction, findNextAction, findPreviousAction, replaceAction, goToRowAction});
    edit->addSeparator();
    edit->addAction(summaryRowAction);
    edit->addSeparator();
    edit->addActions({toggleSignAction, appendExpressionAction, removeFromExpressionAction});
    edit->addSeparator();
    edit->addAction(settingsAction);

    QMenu *data = mainMenu->addMenu(u"数据(&D)"_s);
    data->addAction(shapeCalculatorAction);
    data->addSeparator();
    data->addActions({labelListAction, shapeEditorAction});

    QMenu *view = mainMenu->addMenu(u"查看(&V)"_s);
    view->addAction(summaryTreeToggle);
    view->addSeparator();
    view->addActions({toolbarToggle, statusBarToggle});

    QMenu *help = mainMenu->addMenu(u"帮助(&H)"_s);
    help->addActions({helpAction, aboutAction});
}

void MainWindow::createToolbar()
{
    setActionIcons(*this);
    mainToolBar = addToolBar(u"tbxtlbrShortCut"_s);
    mainToolBar->setObjectName(u"tbxtlbrShortCut"_s);
    // Icons only, at the size the theme draws them, so that the whole bar fits one row.
    mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    mainToolBar->setIconSize(QSize(22, 22));
    const QList<QList<QAction *>> groups = {
        {newProjectAction, openProjectAction, saveProjectAction, closeProjectAction},
        {printContentAction, printAction, exportExcelAction, settingsAction, summaryRowAction},
        {shapeCalculatorAction, handbookAction, anchorageAction, soilConverterAction, specialCharsAction, functionsAction, notesAction,
         toggleSignAction, appendExpressionAction, removeFromExpressionAction},
        {cutAction, copyAction, pasteAction},
        {undoAction, redoAction},
        {insertRowAction, deleteRowAction, clearCellsAction},
        {alignLeftAction, alignCenterAction, alignRightAction},
        // The toolbar's summary-tree button is summaryRowsTreeAction; the View menu shows summaryTreeAction.
        {moreDecimalsAction, fewerDecimalsAction, summaryRowsTreeAction},
        {fontAction, helpAction},
        {exitAction},
    };
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            mainToolBar->addSeparator();
        for (QAction *a : groups[g]) {
            // The button shows no text: its tooltip names it; the hint stays in the status bar.
            a->setToolTip(buttonToolTip(a));
            mainToolBar->addAction(a);
        }
    }
}

void MainWindow::createContextMenu()
{
    contextMenu = new QMenu(this);
    contextMenu->setObjectName(u"TBPopupMenu1"_s);
    contextMenu->addActions({undoAction, redoAction});
    contextMenu->addSeparator();
    contextMenu->addActions({cutAction, copyAction, pasteAction});
    contextMenu->addSeparator();
    contextMenu->addActions({insertRowAction, deleteRowAction, clearCellsAction});
    contextMenu->addSeparator();
    contextMenu->addActions({findAction, replaceAction, goToRowAction});
    contextMenu->addSeparator();
    contextMenu->addAction(summaryRowAction);
    contextMenu->addSeparator();
    contextMenu->addActions({toggleSignAction, appendExpressionAction, removeFromExpressionAction});
    contextMenu->addSeparator();
    contextMenu->addAction(settingsAction);
    sheetView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sheetView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        contextMenu->popup(sheetView->viewport()->mapToGlobal(pos));
    });
    // Row heights fitted in the background after a large sheet is loaded: how far, in the
    // last panel, which shows the program's title again when they are done.
    connect(sheetView, &SheetView::rowHeightsProgress, this, [this](int done, int total) {
        if (statusPanels.size() < 4)
            return;
        if (done >= total)
            statusPanels[3]->setText(ProgramTitle);
        else
            statusPanels[3]->setText(u"行高调整中 %1%"_s.arg(qint64(done) * 100 / std::max(total, 1)));
    });
}

void MainWindow::createWindowParts()
{
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    summaryTree = new QTreeWidget(central);
    summaryTree->setObjectName(u"TreeView1"_s);
    summaryTree->setHeaderHidden(true);
    summaryTree->setRootIsDecorated(false);
    summaryTree->setFixedWidth(0);
    summaryTree->hide();
    layout->addWidget(summaryTree);

    sheetView = new SheetView(central);
    sheetView->setSheetModel(m_model.get());
    sheetView->hide();
    layout->addWidget(sheetView, 1);
    startPage = new StartPage(central);
    layout->addWidget(startPage, 1);
    setCentralWidget(central);

    // The floating palette window; its three pages are filled by the palette commands.
    paletteWindow = new QWidget(this, Qt::Tool);
    paletteWindow->setObjectName(u"TBToolWindow1"_s);
    auto *paletteLayout = new QHBoxLayout(paletteWindow);
    paletteLayout->setContentsMargins(0, 0, 0, 0);
    palettePages = new QStackedWidget(paletteWindow);
    paletteLayout->addWidget(palettePages);
    const std::pair<PaletteToolbar *MainWindow::*, const char16_t *> pages[] = {
        {&MainWindow::symbolPalette, u"特殊字符"},
        {&MainWindow::functionPalette, u"函数"},
        {&MainWindow::notesPalette, u"标注"},
    };
    for (const auto &[member, caption] : pages) {
        auto *page = new QWidget(palettePages);
        page->setWindowTitle(QString::fromUtf16(caption));
        auto *pageLayout = new QHBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new PaletteToolbar(page);
        pageLayout->addWidget(bar);
        this->*member = bar;
        palettePages->addWidget(page);
    }
    symbolPalette->setObjectName(u"TTBToolbarTSZF"_s);
    functionPalette->setObjectName(u"TBXToolbarFunc"_s);
    notesPalette->setObjectName(u"TBXToolbarBZ"_s);
    paletteWindow->hide();
}

void MainWindow::createStatusBar()
{
    statusBarWidget = statusBar();
    statusBarWidget->setObjectName(u"StatusBar1"_s);
    statusBarWidget->setSizeGripEnabled(false);
    const int widths[] = {0, 600, 180, 50};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new StatusPanel(widths[i], statusBarWidget);
        panel->setObjectName(u"StatusPanel%1"_s.arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i >= 2)
            panel->setAlignment(Qt::AlignCenter);
        if (i == 0)
            panel->setFixedWidth(0);
        // The last panel runs to the right edge.
        statusBarWidget->addWidget(panel, i == 3 ? 1 : 0);
        statusPanels.append(panel);
    }
}

bool MainWindow::initialize()
{
    m_rowClipboard.clear();
    m_programFolder = m_platform.programFolder();
    if (!loadSettingsAtStart()) {
        QApplication::exit(1);
        return false;
    }
    setWindowTitle(ProgramTitle);
    m_sheet->setChangeSuppressed(false);

    m_evaluator = new Evaluator(this);
    m_evaluator->setShowsMessages(false);
    m_sheet->setEvaluator(m_evaluator);

    // The no-project state, "我的文件" and the recent-file list.
    m_project->startUp();

    statusPanels[0]->clear();
    statusPanels[1]->setText(kHelpHint);
    statusPanels[2]->setText(kMakerAddress);
    statusPanels[3]->setText(ProgramTitle);

    // Row colours from the settings; the three palettes.
    m_editing->applyColours();
    m_editing->fillPalettes();
    return true;
}

void MainWindow::clearSheet()
{
    const bool was = m_sheet->changeSuppressed();
    m_sheet->setChangeSuppressed(true);
    m_model->clearCells();
    m_sheet->setChangeSuppressed(was);
}

void MainWindow::openBlankSheet()
{
    // The empty sheet of a new project: with no project open, New makes one first.
    if (!m_project->hasProject())
        m_project->newProject();
    summaryTree->clear();
    summaryTree->setVisible(summaryTreeToggle->isChecked());
    clearSheet();
    m_model->setSheetRowCount(SheetModel::InitialRowCount);
    m_model->undoStack()->clear();
    sheetView->show();
    m_sheet->clearReferences();
    rebuildSummaryTree();
    m_sheet->setSummaryRepaint(true);
    sheetView->setCurrentCell(SheetCol::Position, 1);
}

bool MainWindow::canEditCurrentCell() const
{
    return m_sheet->canEditCurrentCell(sheetView->currentSheetCol(),
                                       sheetView->currentSheetRow());
}

void MainWindow::onCellChanged()
{
    m_sheet->onCellChanged(sheetView->currentSheetCol(),
                           sheetView->currentSheetRow());
}

void MainWindow::rebuildSummaryTree()
{
    summaryTree->clear();
    // A summary node shows the summary-row picture, and the tree's own picture when selected.
    const QIcon icon = themeIcon(u"qv-summary-row"_s);
    const QIcon selected = themeIcon(u"view-list-tree"_s);
    const QList<SummaryNode> nodes = m_sheet->summaryNodes();
    for (const SummaryNode &n : nodes) {
        auto *item = new QTreeWidgetItem(summaryTree, QStringList{n.text});
        QIcon both;
        both.addPixmap(icon.pixmap(16), QIcon::Normal);
        both.addPixmap(selected.pixmap(16), QIcon::Selected);
        item->setIcon(0, both);
    }
}

void MainWindow::onSummaryTreeClicked()
{
    QTreeWidgetItem *item = summaryTree->currentItem();
    if (!item)
        return;
    const int row = m_sheet->summaryRowForNodeText(item->text(0));
    if (row == 0)
        return;
    sheetView->setCurrentCell(std::max(sheetView->currentSheetCol(), 1), row);
    sheetView->scrollTo(sheetView->currentIndex(), QAbstractItemView::PositionAtTop);
}

void MainWindow::toggleSummaryRow()
{
    const int row = sheetView->currentSheetRow();
    const int col = std::max(sheetView->currentSheetCol(), 1);
    if (row < 1)
        return;
    m_sheet->toggleSummaryRow(row);
    // The grid keeps its current row number: the new summary row is current.
    sheetView->setCurrentCell(col, row);
}

void MainWindow::toggleSummaryTree()
{
    const int expression = SheetCol::JSBDS;
    if (summaryTree->isVisible() || (!summaryTree->isHidden() && summaryTree->width() > 0)) {
        const int width = summaryTree->width();
        summaryTree->hide();
        summaryTreeToggle->setChecked(false);
        sheetView->setColumnWidth(expression, sheetView->columnWidth(expression) + width);
    } else {
        summaryTree->setFixedWidth(kTreeWidth);
        summaryTree->show();
        summaryTreeToggle->setChecked(true);
        sheetView->setColumnWidth(
            expression, std::max(sheetView->columnWidth(expression) - kTreeWidth, 20));
    }
}

void MainWindow::exitProgram()
{
    close();
}

bool MainWindow::handleKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        helpAction->trigger();
        return true;
    }
    return false;
}

bool MainWindow::askYesNo(const QString &text)
{
    // During a long operation the progress window, always on top, would cover the box.
    const WindowProgress::Hidden hidden(m_progress);
    return m_platform.messageBox(this, text, u"提示"_s, Platform::Icon::Question,
                                 Platform::Buttons::YesNo)
        == Platform::Answer::Yes;
}

void MainWindow::showInfo(const QString &text)
{
    const WindowProgress::Hidden hidden(m_progress);
    m_platform.messageBox(this, text, u"提示"_s, Platform::Icon::Information,
                          Platform::Buttons::Ok);
}

bool MainWindow::confirmClose()
{
    // The exit question, the project's save prompt, the display settings and the working copy.
    return m_project->closeRequested();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    m_sheet->setEvaluator(nullptr);
    delete m_evaluator;
    m_evaluator = nullptr;
    event->accept();
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Action hints go to status panel 1 rather than over the panels; an empty tip (the
        // mouse left the action, a menu closed) brings the general hint back, so that no
        // hint of an action stays behind once the action is done.
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        setStatusHint(tip.isEmpty() ? kHelpHint : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::setStatusHint(const QString &text)
{
    if (statusPanels.size() > 1)
        statusPanels[1]->setText(text);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this && handleKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qv
