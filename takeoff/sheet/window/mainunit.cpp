#include "mainunit.h"

#include "buildinfo.h"
#include "cstxform.h"
#include "editingcommands.h"
#include "findreplacedialog.h"
#include "fomula.h"
#include "icons.h"
#include "palette.h"
#include "platform.h"
#include "sheetview.h"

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

const QString TFCMainForm::ProgramTitle = u"QelvoMarnis工程量计算稿"_s;

namespace {

const QString kAskExit = u"是否退出QelvoMarnis工程量计算稿？"_s;
const QString kHelpHint = u" 查看帮助请按F1"_s;
const QString kMakerAddress = QString::fromUtf8(QV_WEB_ADDRESS_TEXT);
constexpr int kTreeWidth = 120;

struct ActionDef
{
    QAction *TFCMainForm::*member;
    const char16_t *name;
    const char16_t *caption;
    const char16_t *hint; // nullptr: none; u"=": the caption
    QKeySequence shortcut;
    const char16_t *category = nullptr;
};

// The icon of every action that has one, by action name and freedesktop icon name. The
// desktop's icon theme is asked first; the icons built into the program stand in for names it
// lacks. The recent-file entries and actAbout have no icon.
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

void setActionIcons(const TFCMainForm &form)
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

TFCMainForm::TFCMainForm(Platform &platform, QWidget *parent)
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
    connect(m_sheet.get(), &Sheet::summaryTreeChanged, this, &TFCMainForm::RebuildSummaryTree);
    connect(m_sheet.get(), &Sheet::repaintRequested, this,
            [this] { EjunDataGrid1->viewport()->update(); });
    // Over the panels for a while, so that a hint or a mouse move does not wipe it at once.
    connect(m_sheet.get(), &Sheet::notice, this,
            [this](const QString &text) { StatusBar1->showMessage(text, 15000); });

    connect(actExit, &QAction::triggered, this, &TFCMainForm::actExitExecute);
    connect(actAddCalcLine, &QAction::triggered, this, &TFCMainForm::actAddCalcLineExecute);
    connect(actShowMLS, &QAction::triggered, this, &TFCMainForm::actShowMLSExecute);
    connect(actShowHZMLS, &QAction::triggered, this, &TFCMainForm::actShowMLSExecute);
    connect(tbxtmActiveMachine, &QAction::triggered, this, &TFCMainForm::actShowMLSExecute);
    connect(actUndo, &QAction::triggered, m_model->undoStack(), &QUndoStack::undo);
    connect(actReDo, &QAction::triggered, m_model->undoStack(), &QUndoStack::redo);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });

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

    // Keys reach the window before its controls.
    qApp->installEventFilter(this);
}

TFCMainForm::~TFCMainForm()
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

void TFCMainForm::createActions()
{
    const QKeySequence none;
    const ActionDef defs[] = {
        {&TFCMainForm::actNewP, u"actNewP", u"新建(&N)...", u"新建项目", none},
        {&TFCMainForm::actOpenP, u"actOpenP", u"打开(&O)...", u"打开项目", QKeySequence(u"Ctrl+O"_s)},
        {&TFCMainForm::actCloseP, u"actCloseP", u"关闭(&C)", u"关闭项目", none},
        {&TFCMainForm::actSaveP, u"actSaveP", u"保存(&S)", u"保存项目", QKeySequence(u"Ctrl+S"_s)},
        {&TFCMainForm::actSaveAs, u"actSaveAs", u"另存为(&A)...", u"项目另存为", none},
        {&TFCMainForm::actSaveToExcel, u"actSaveToExcel", u"导出为Excel", u"导出为Excel", none},
        {&TFCMainForm::actPrintD, u"actPrintD", u"打印内容设置(&D)...", u"打印内容设置", none},
        {&TFCMainForm::actPrint, u"actPrint", u"打印(&P)...", u"打印", QKeySequence(u"Ctrl+P"_s)},
        {&TFCMainForm::actExit, u"actExit", u"退出(&E)...", u"退出", QKeySequence(u"Ctrl+E"_s)},
        {&TFCMainForm::actUndo, u"actUndo", u"撤消(&U)", u"撤消", QKeySequence(u"Ctrl+Z"_s)},
        {&TFCMainForm::actReDo, u"actReDo", u"重做(&R)", u"重做", QKeySequence(u"Ctrl+Y"_s)},
        {&TFCMainForm::actCut, u"actCut", u"剪切(&T)", u"剪切", QKeySequence(u"Ctrl+X"_s)},
        {&TFCMainForm::actCopy, u"actCopy", u"复制(&C)", u"复制", QKeySequence(u"Ctrl+C"_s)},
        {&TFCMainForm::actPaste, u"actPaste", u"粘贴(&P)", u"粘贴", QKeySequence(u"Ctrl+V"_s)},
        {&TFCMainForm::actInsertLine, u"actInsertLine", u"插入行", u"插入行", QKeySequence(Qt::Key_Insert)},
        {&TFCMainForm::actDelLiine, u"actDelLiine", u"删除行", u"删除行", QKeySequence(u"Ctrl+D"_s)},
        {&TFCMainForm::actDelete, u"actDelete", u"删除内容", u"删除内容", QKeySequence(Qt::Key_Delete)},
        {&TFCMainForm::actAddCalcLine, u"actAddCalcLine", u"增加/取消工程量汇总行", u"=", QKeySequence(Qt::Key_F5)},
        {&TFCMainForm::actSysSet, u"actSysSet", u"系统设置(&O)...", u"系统设置", none},
        {&TFCMainForm::actShowMLS, u"actShowMLS", u"汇总结构图(&D)", u"显隐汇总结构图", none},
        {&TFCMainForm::actAddSign, u"actAddSign", u"在表达式前面添加或删除符号", u"=", none},
        {&TFCMainForm::actAddFomula, u"actAddFomula", u"在表达式后添加指定表达式", u"=", none},
        {&TFCMainForm::actDecFomula, u"actDecFomula", u"从表达式中删除指定内容", u"=", none},
        {&TFCMainForm::actFilePath1, u"actFilePath1", u"空", nullptr, none},
        {&TFCMainForm::actFilePath2, u"actFilePath2", u"空", nullptr, none},
        {&TFCMainForm::actFilePath3, u"actFilePath3", u"空", nullptr, none},
        {&TFCMainForm::actFilePath4, u"actFilePath4", u"空", nullptr, none},
        {&TFCMainForm::actTaLeft, u"actTaLeft", u"列内容居左", u"=", none},
        {&TFCMainForm::actTaCenter, u"actTaCenter", u"列内容居中", u"=", none},
        {&TFCMainForm::actTaRight, u"actTaRight", u"列内容居右", u"=", none},
        {&TFCMainForm::actAddPoint, u"actAddPoint", u"增加小数位", u"=", none},
        {&TFCMainForm::actDecPoint, u"actDecPoint", u"减少小数位", u"=", none},
        {&TFCMainForm::actShowHZMLS, u"actShowHZMLS", u"显示汇总行目录树", u"=", none},
        {&TFCMainForm::actSysFont, u"actSysFont", u"字体", u"字体", none},
        {&TFCMainForm::actHelp, u"actHelp", u"帮助主题", u"帮助主题", none},
        {&TFCMainForm::actTSZF, u"actTSZF", u"特殊字符", u"特殊字符", none},
        {&TFCMainForm::actFunc, u"actFunc", u"函数", u"函数", none},
        {&TFCMainForm::actBiaoZhu, u"actBiaoZhu", u"标注", u"标注", none},
        {&TFCMainForm::actComponentCalc, u"actComponentCalc", u"构件计算", u"用参数化图形计算构件工程量，并可写入计算稿", none},
        {&TFCMainForm::acDataMaintenance, u"acDataMaintenance", u"数据维护", nullptr, none, u"数据"},
        {&TFCMainForm::acWjShC, u"acWjShC", u"五金手册", u"打开五金手册：材料密度、截面公式和型钢规格表", none, u"工具"},
        {&TFCMainForm::acGJanchorlen, u"acGJanchorlen", u"锚固计算", u"打开钢筋锚固计算：锚固长度、搭接长度和钢筋重量", none, u"工具"},
        {&TFCMainForm::acSoilconv, u"acSoilconv", u"soilconv", u"启动soilconv", none, u"工具"},
        {&TFCMainForm::actAbout, u"actAbout", u"关于...", nullptr, none},
        {&TFCMainForm::actFind, u"actFind", u"查找(&F)...", u"在计算稿中查找", QKeySequence(u"Ctrl+F"_s)},
        {&TFCMainForm::actFindNext, u"actFindNext", u"查找下一个", u"查找下一个匹配的单元格", QKeySequence(Qt::Key_F3)},
        {&TFCMainForm::actFindPrevious, u"actFindPrevious", u"查找上一个", u"查找上一个匹配的单元格", QKeySequence(u"Shift+F3"_s)},
        {&TFCMainForm::actReplace, u"actReplace", u"替换(&H)...", u"在计算稿中查找并替换", QKeySequence(u"Ctrl+H"_s)},
        {&TFCMainForm::actGoToRow, u"actGoToRow", u"定位(&G)...", u"转到指定行号", QKeySequence(u"Ctrl+G"_s)},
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
        ActionList1.append(a);
        m_actions.insert(name, a);
    }
    addActions(ActionList1);
    actPaste->setEnabled(false);

    tbxtmActiveMachine = new QAction(actShowMLS->text(), this);
    tbxtmActiveMachine->setObjectName(u"tbxtmActiveMachine"_s);
    tbxtmActiveMachine->setStatusTip(actShowMLS->statusTip());
    tbxtmActiveMachine->setCheckable(true);
    // The item shows actShowMLS in the View menu: available exactly when the command is.
    connect(actShowMLS, &QAction::enabledChanged, tbxtmActiveMachine, &QAction::setEnabled);
    tbxViewToolbar = new QAction(u"工具栏(&T)"_s, this);
    tbxViewToolbar->setCheckable(true);
    tbxViewToolbar->setChecked(true);
    tbxViewStatusBar = new QAction(u"状态栏(&B)"_s, this);
    tbxViewStatusBar->setCheckable(true);
    tbxViewStatusBar->setChecked(true);
    tbxShapeEditor = new QAction(u"参数图形编辑"_s, this);
}

void TFCMainForm::createMenus()
{
    TBXMainMenu = menuBar();
    TBXMainMenu->setObjectName(u"TBXMainMenu"_s);
    TBXMainMenu->setWindowTitle(u"主菜单"_s);
    TBXMainMenu->setToolTip(u"更多菜单..."_s);

    QMenu *file = TBXMainMenu->addMenu(u"文件(&F)"_s);
    file->addActions({actNewP, actOpenP, actCloseP});
    file->addSeparator();
    file->addActions({actSaveP, actSaveAs, actSaveToExcel});
    file->addSeparator();
    file->addActions({actPrintD, actPrint});
    file->addSeparator();
    file->addActions({actFilePath1, actFilePath2, actFilePath3, actFilePath4});
    file->addSeparator();
    file->addAction(actExit);

    QMenu *edit = TBXMainMenu->addMenu(u"编辑(&E)"_s);
    edit->addActions({actUndo, actReDo});
    edit->addSeparator();
    edit->addActions({actCut, actCopy, actPaste});
    edit->addSeparator();
    edit->addActions({actInsertLine, actDelLiine, actDelete});
    edit->addSeparator();
    edit->addActions({actFind, actFindNext, actFindPrevious, actReplace, actGoToRow});
    edit->addSeparator();
    edit->addAction(actAddCalcLine);
    edit->addSeparator();
    edit->addActions({actAddSign, actAddFomula, actDecFomula});
    edit->addSeparator();
    edit->addAction(actSysSet);

    QMenu *data = TBXMainMenu->addMenu(u"数据(&D)"_s);
    data->addAction(actComponentCalc);
    data->addSeparator();
    data->addActions({acDataMaintenance, tbxShapeEditor});

    QMenu *view = TBXMainMenu->addMenu(u"查看(&V)"_s);
    view->addAction(tbxtmActiveMachine);
    view->addSeparator();
    view->addActions({tbxViewToolbar, tbxViewStatusBar});

    QMenu *help = TBXMainMenu->addMenu(u"帮助(&H)"_s);
    help->addActions({actHelp, actAbout});
}

void TFCMainForm::createToolbar()
{
    setActionIcons(*this);
    tbxtlbrShortCut = addToolBar(u"tbxtlbrShortCut"_s);
    tbxtlbrShortCut->setObjectName(u"tbxtlbrShortCut"_s);
    // Icons only, at the size the theme draws them, so that the whole bar fits one row.
    tbxtlbrShortCut->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbxtlbrShortCut->setIconSize(QSize(22, 22));
    const QList<QList<QAction *>> groups = {
        {actNewP, actOpenP, actSaveP, actCloseP},
        {actPrintD, actPrint, actSaveToExcel, actSysSet, actAddCalcLine},
        {actComponentCalc, acWjShC, acGJanchorlen, acSoilconv, actTSZF, actFunc, actBiaoZhu,
         actAddSign, actAddFomula, actDecFomula},
        {actCut, actCopy, actPaste},
        {actUndo, actReDo},
        {actInsertLine, actDelLiine, actDelete},
        {actTaLeft, actTaCenter, actTaRight},
        // The toolbar's summary-tree button is actShowHZMLS; the View menu shows actShowMLS.
        {actAddPoint, actDecPoint, actShowHZMLS},
        {actSysFont, actHelp},
        {actExit},
    };
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            tbxtlbrShortCut->addSeparator();
        for (QAction *a : groups[g]) {
            // The button shows no text: its tooltip names it; the hint stays in the status bar.
            a->setToolTip(buttonToolTip(a));
            tbxtlbrShortCut->addAction(a);
        }
    }
}

void TFCMainForm::createContextMenu()
{
    TBPopupMenu1 = new QMenu(this);
    TBPopupMenu1->setObjectName(u"TBPopupMenu1"_s);
    TBPopupMenu1->addActions({actUndo, actReDo});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addActions({actCut, actCopy, actPaste});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addActions({actInsertLine, actDelLiine, actDelete});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addActions({actFind, actReplace, actGoToRow});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addAction(actAddCalcLine);
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addActions({actAddSign, actAddFomula, actDecFomula});
    TBPopupMenu1->addSeparator();
    TBPopupMenu1->addAction(actSysSet);
    EjunDataGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EjunDataGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        TBPopupMenu1->popup(EjunDataGrid1->viewport()->mapToGlobal(pos));
    });
}

void TFCMainForm::createWindowParts()
{
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TreeView1 = new QTreeWidget(central);
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setFixedWidth(0);
    TreeView1->hide();
    layout->addWidget(TreeView1);

    EjunDataGrid1 = new SheetView(central);
    EjunDataGrid1->setSheetModel(m_model.get());
    EjunDataGrid1->hide();
    layout->addWidget(EjunDataGrid1, 1);
    setCentralWidget(central);

    // The floating palette window; its three pages are filled by the palette commands.
    TBToolWindow1 = new QWidget(this, Qt::Tool);
    TBToolWindow1->setObjectName(u"TBToolWindow1"_s);
    auto *paletteLayout = new QHBoxLayout(TBToolWindow1);
    paletteLayout->setContentsMargins(0, 0, 0, 0);
    TBToolWindowPages = new QStackedWidget(TBToolWindow1);
    paletteLayout->addWidget(TBToolWindowPages);
    const std::pair<PaletteToolbar *TFCMainForm::*, const char16_t *> pages[] = {
        {&TFCMainForm::TTBToolbarTSZF, u"特殊字符"},
        {&TFCMainForm::TBXToolbarFunc, u"函数"},
        {&TFCMainForm::TBXToolbarBZ, u"标注"},
    };
    for (const auto &[member, caption] : pages) {
        auto *page = new QWidget(TBToolWindowPages);
        page->setWindowTitle(QString::fromUtf16(caption));
        auto *pageLayout = new QHBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new PaletteToolbar(page);
        pageLayout->addWidget(bar);
        this->*member = bar;
        TBToolWindowPages->addWidget(page);
    }
    TTBToolbarTSZF->setObjectName(u"TTBToolbarTSZF"_s);
    TBXToolbarFunc->setObjectName(u"TBXToolbarFunc"_s);
    TBXToolbarBZ->setObjectName(u"TBXToolbarBZ"_s);
    TBToolWindow1->hide();
}

void TFCMainForm::createStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[] = {0, 600, 180, 50};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new StatusPanel(widths[i], StatusBar1);
        panel->setObjectName(u"StatusPanel%1"_s.arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i >= 2)
            panel->setAlignment(Qt::AlignCenter);
        if (i == 0)
            panel->setFixedWidth(0);
        // The last panel runs to the right edge.
        StatusBar1->addWidget(panel, i == 3 ? 1 : 0);
        StatusPanels.append(panel);
    }
}

bool TFCMainForm::FormCreate()
{
    m_rowClipboard.clear();
    m_programFolder = m_platform.programFolder();
    if (!loadSettingsAtStart()) {
        QApplication::exit(1);
        return false;
    }
    setWindowTitle(ProgramTitle);
    m_sheet->setChangeSuppressed(false);

    m_fomula = new tfomula(this);
    m_fomula->setShowmessages(false);
    m_sheet->setEvaluator(m_fomula);

    // The no-project state, "我的文件" and the recent-file list.
    m_project->startUp();

    StatusPanels[0]->clear();
    StatusPanels[1]->setText(kHelpHint);
    StatusPanels[2]->setText(kMakerAddress);
    StatusPanels[3]->setText(ProgramTitle);

    // Row colours from the settings; the three palettes.
    m_editing->applyColours();
    m_editing->fillPalettes();
    return true;
}

void TFCMainForm::clearSheet()
{
    const bool was = m_sheet->changeSuppressed();
    m_sheet->setChangeSuppressed(true);
    m_model->clearCells();
    m_sheet->setChangeSuppressed(was);
}

void TFCMainForm::openBlankSheet()
{
    // The empty sheet of a new project: with no project open, New makes one first.
    if (!m_project->hasProject())
        m_project->actNewPExecute();
    TreeView1->clear();
    TreeView1->setVisible(tbxtmActiveMachine->isChecked());
    clearSheet();
    m_model->setSheetRowCount(SheetModel::InitialRowCount);
    m_model->undoStack()->clear();
    EjunDataGrid1->show();
    m_sheet->clearReferences();
    RebuildSummaryTree();
    m_sheet->setSummaryRepaint(true);
    EjunDataGrid1->setCurrentCell(SheetCol::Position, 1);
}

bool TFCMainForm::EjunDataGrid1CellCanEdit() const
{
    return m_sheet->EjunDataGrid1CellCanEdit(EjunDataGrid1->currentSheetCol(),
                                             EjunDataGrid1->currentSheetRow());
}

void TFCMainForm::EjunDataGrid1CellValueChanged()
{
    m_sheet->EjunDataGrid1CellValueChanged(EjunDataGrid1->currentSheetCol(),
                                           EjunDataGrid1->currentSheetRow());
}

void TFCMainForm::RebuildSummaryTree()
{
    TreeView1->clear();
    // A summary node shows the summary-row picture, and the tree's own picture when selected.
    const QIcon icon = themeIcon(u"qv-summary-row"_s);
    const QIcon selected = themeIcon(u"view-list-tree"_s);
    const QList<SummaryNode> nodes = m_sheet->summaryNodes();
    for (const SummaryNode &n : nodes) {
        auto *item = new QTreeWidgetItem(TreeView1, QStringList{n.text});
        QIcon both;
        both.addPixmap(icon.pixmap(16), QIcon::Normal);
        both.addPixmap(selected.pixmap(16), QIcon::Selected);
        item->setIcon(0, both);
    }
}

void TFCMainForm::TreeView1Click()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    const int row = m_sheet->summaryRowForNodeText(item->text(0));
    if (row == 0)
        return;
    EjunDataGrid1->setCurrentCell(std::max(EjunDataGrid1->currentSheetCol(), 1), row);
    EjunDataGrid1->scrollTo(EjunDataGrid1->currentIndex(), QAbstractItemView::PositionAtTop);
}

void TFCMainForm::actAddCalcLineExecute()
{
    const int row = EjunDataGrid1->currentSheetRow();
    const int col = std::max(EjunDataGrid1->currentSheetCol(), 1);
    if (row < 1)
        return;
    m_sheet->AddCalcLine(row);
    // The grid keeps its current row number: the new summary row is current.
    EjunDataGrid1->setCurrentCell(col, row);
}

void TFCMainForm::actShowMLSExecute()
{
    const int expression = SheetCol::JSBDS;
    if (TreeView1->isVisible() || (!TreeView1->isHidden() && TreeView1->width() > 0)) {
        const int width = TreeView1->width();
        TreeView1->hide();
        tbxtmActiveMachine->setChecked(false);
        EjunDataGrid1->setColumnWidth(expression, EjunDataGrid1->columnWidth(expression) + width);
    } else {
        TreeView1->setFixedWidth(kTreeWidth);
        TreeView1->show();
        tbxtmActiveMachine->setChecked(true);
        EjunDataGrid1->setColumnWidth(
            expression, std::max(EjunDataGrid1->columnWidth(expression) - kTreeWidth, 20));
    }
}

void TFCMainForm::actExitExecute()
{
    close();
}

bool TFCMainForm::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        actHelp->trigger();
        return true;
    }
    return false;
}

bool TFCMainForm::askYesNo(const QString &text)
{
    // During a long operation the progress window, always on top, would cover the box.
    const GaugeProgress::Hidden hidden(m_progress);
    return m_platform.messageBox(this, text, u"提示"_s, Platform::Icon::Question,
                                 Platform::Buttons::YesNo)
        == Platform::Answer::Yes;
}

void TFCMainForm::showInfo(const QString &text)
{
    const GaugeProgress::Hidden hidden(m_progress);
    m_platform.messageBox(this, text, u"提示"_s, Platform::Icon::Information,
                          Platform::Buttons::Ok);
}

bool TFCMainForm::FormCloseQuery()
{
    // The exit question, the project's save prompt, the display settings and the working copy.
    return m_project->closeRequested();
}

void TFCMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closing = true;
    m_sheet->setEvaluator(nullptr);
    delete m_fomula;
    m_fomula = nullptr;
    event->accept();
}

bool TFCMainForm::event(QEvent *event)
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

void TFCMainForm::setStatusHint(const QString &text)
{
    if (StatusPanels.size() > 1)
        StatusPanels[1]->setText(text);
}

bool TFCMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this && FormKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qv
