#pragma once

#include "connection.h"
#include "progresswindow.h"
#include "projectcommands.h"
#include "settingsrecord.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class EditingCommands;
class FindReplaceDialog;
class PaletteToolbar;
class Platform;
class SheetView;
class StartPage;
class Evaluator;
class ShapeCalculator;
class ComparisonWindow;

// The main window of takeoff: the calculation sheet, the summary tree at its left edge, the
// command set (one action list shown through the menu bar, the toolbar and the sheet's
// context menu), the floating palette window and the status bar. It wires commands and grid
// events to the classes that do the work (Sheet for the sheet, the storage and settings
// layers for projects and settings).
class MainWindow : public QMainWindow, private SheetPrompts
{
    Q_OBJECT

public:
    static const QString ProgramTitle; // "QelvoMarnis工程量计算稿"

    explicit MainWindow(Platform &platform, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The creation steps that can fail (the system database). False: the program must end
    // without showing the window; the message has been shown.
    bool initialize();

    Platform &platform() { return m_platform; }
    QString programFolder() const { return m_programFolder; }

    // --- The command set ------------------------------------------------------------------
    // Every action of m_actionList by its name ("actNewP", "acDataMaintenance", ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }
    // The window 「工程比较」 last opened by 比较工程…, while it is open.
    ComparisonWindow *comparisonWindow() const;
    const QList<QAction *> &actionList() const { return m_actionList; }

    // --- The sheet --------------------------------------------------------------------------
    SheetModel &sheetModel() { return *m_model; }
    Sheet &sheet() { return *m_sheet; }
    SheetView *grid() const { return sheetView; }
    Evaluator *evaluator() const { return m_evaluator; }
    WindowProgress &progress() { return m_progress; }
    // Text of column col in row row (sheet numbering, row 0 the header).
    QString cellText(int col, int row) const { return m_model->cell(col, row); }
    void setCellText(int col, int row, const QString &text) { m_model->setCell(col, row, text); }
    // Empties every data cell; the row count stays. Runs with change suppression set.
    void clearSheet();
    // The row clipboard stream of the row commands.
    QByteArray &rowClipboard() { return m_rowClipboard; }

    // Shows an empty sheet as a new project does (the storage commands call the same steps).
    void openBlankSheet();

    // --- Handlers ---------------------------------------------------------------------------
    bool canEditCurrentCell() const;
    void onCellChanged();
    void rebuildSummaryTree();
    void onSummaryTreeClicked();
    void toggleSummaryRow();
    void toggleSummaryTree();
    void exitProgram();
    // Opens the shape calculator, or re-prepares the open one and brings it to the front.
    void openShapeCalculator();
    ShapeCalculator *shapeDialog() const;
    // The calculator's 「写入计算稿」: the expression into the current row's expression cell.
    void writeShapeExpression(const QString &expression);
    // The find and replace window, made on first use and kept with the window.
    FindReplaceDialog *findDialog();
    // Asks for a row number and makes that row current.
    void askAndGoToRow();

    // The project's modified flag (held by the project commands); its setter enables Save
    // exactly while it is set.
    bool isModified() const { return m_project->isModified(); }
    void setModified(bool on) { m_project->setModified(on); }

    // --- Projects and settings (wired in projectwiring.cpp) ----------------------------------
    db::Connection systemDatabase;
    db::Connection projectDatabase;
    SettingsRecord &settings() { return m_settings; }
    ProjectHeader &projectHeader() { return m_header; }
    ProjectCommands &project() { return *m_project; }

    // Row, expression and palette commands, labels and display formatting.
    EditingCommands &editing() { return *m_editing; }

    // Key presses of every control of the window pass here first. True: consumed.
    bool handleKeyPress(QKeyEvent *event);

    // Named parts of the window.
    QMenuBar *mainMenu = nullptr;
    QToolBar *mainToolBar = nullptr;
    QMenu *contextMenu = nullptr;
    QTreeWidget *summaryTree = nullptr;
    SheetView *sheetView = nullptr;
    StartPage *startPage = nullptr; // in the sheet's place while no project is open
    QAction *openSampleAction = nullptr; // "打开示例工程", on the start page only
    // The sample project the start page opens as a new copy.
    QString sampleProjectPath() const;
    QWidget *paletteWindow = nullptr;
    QStackedWidget *palettePages = nullptr;
    PaletteToolbar *symbolPalette = nullptr;
    PaletteToolbar *functionPalette = nullptr;
    PaletteToolbar *notesPalette = nullptr;
    QStatusBar *statusBarWidget = nullptr;
    QList<QLabel *> statusPanels; // the four panels
    QTimer *autoSaveTimer = nullptr;

    // View-menu items that are not commands of the action list.
    QAction *summaryTreeToggle = nullptr; // summary tree, bound to summaryTreeAction
    QAction *toolbarToggle = nullptr;     // "工具栏(&T)"
    QAction *statusBarToggle = nullptr;   // "状态栏(&B)"
    QAction *shapeEditorAction = nullptr;     // "参数图形编辑"
    QAction *importTableAction = nullptr;     // "从表格导入…"

    // The actions of m_actionList, in its order.
    QAction *newProjectAction, *openProjectAction, *closeProjectAction, *saveProjectAction, *saveAsAction, *exportExcelAction, *printContentAction,
        *printAction, *exitAction, *undoAction, *redoAction, *cutAction, *copyAction, *pasteAction, *insertRowAction,
        *deleteRowAction, *clearCellsAction, *summaryRowAction, *settingsAction, *summaryTreeAction, *toggleSignAction,
        *appendExpressionAction, *removeFromExpressionAction, *recentFile1Action, *recentFile2Action, *recentFile3Action,
        *recentFile4Action, *alignLeftAction, *alignCenterAction, *alignRightAction, *moreDecimalsAction, *fewerDecimalsAction,
        *summaryRowsTreeAction, *fontAction, *helpAction, *specialCharsAction, *functionsAction, *notesAction,
        *shapeCalculatorAction, *labelListAction, *handbookAction, *anchorageAction, *soilConverterAction, *aboutAction,
        *findAction, *findNextAction, *findPreviousAction, *replaceAction, *goToRowAction;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // SheetPrompts
    bool askYesNo(const QString &text) override;
    void showInfo(const QString &text) override;

    void createActions();
    void createMenus();
    void createToolbar();
    void createContextMenu();
    void createWindowParts();
    void createStatusBar();
    void setStatusHint(const QString &text);
    // The close request: true when the window may close.
    bool confirmClose();
    // Projects: the File commands connected to the project commands, and the window's side
    // of a change of the current project (command enabling, sheet and tree, title).
    void createProjectCommands();
    void projectStateChanged(const QString &name);
    void setRecentCaptions(const QStringList &captions);
    bool loadSettingsAtStart();
    // Each group of commands connects its actions in a file of its own.
    void createPrintingCommands(); // printwiring.cpp: printContentAction, printAction
    void createExportCommands();   // exportwiring.cpp: exportExcelAction
    void createShellCommands();    // shellwiring.cpp: settingsAction, companions, aboutAction
    void createHelpCommands();     // helpwiring.cpp: helpAction, F1
    void createShapeCommands();    // shapewiring.cpp: shapeCalculatorAction, shapeEditorAction
    void createFindCommands();     // findwiring.cpp: find, replace, go to row
    void createIfcCommands();      // ifcwiring.cpp: importIfcAction
    void createStartPage();        // startwiring.cpp: the start page and its commands
    void importIfcModel();
    void createCompareCommands();  // comparewiring.cpp: actCompareProjects
    void compareWithProject();
    void createTableImportCommands(); // tablewiring.cpp: importTableAction
    void importTable();
    void createBillCommands();     // billwiring.cpp: 清单项目…, 工程量清单
    void editBillItem();
    void showBill();
    // The bill tables of the open project as the window keeps them (billwiring.cpp): read
    // when a project is shown, changed by 清单项目…, drawn as marks on the summary rows and
    // written into a working copy rebuilt from memory.
    struct BillState;
    void loadBillState();
    void billStateChanged();

    Platform &m_platform;
    QString m_programFolder;
    QByteArray m_rowClipboard;
    std::unique_ptr<SheetModel> m_model;
    std::unique_ptr<Sheet> m_sheet;
    Evaluator *m_evaluator = nullptr;
    WindowProgress m_progress;
    QList<QAction *> m_actionList;
    QHash<QString, QAction *> m_actions;
    bool m_closing = false;
    bool m_paletteClosedWithProject = false; // hidden by Close, shown again by the next open
    EditingCommands *m_editing = nullptr;
    SettingsRecord m_settings;
    ProjectHeader m_header;
    std::unique_ptr<ProjectCommands> m_project;
    QPointer<ShapeCalculator> m_shapeDialog;
    QPointer<ComparisonWindow> m_comparisonWindow;
    // Parameter values typed in the calculator, per shape, while the program runs.
    QHash<qint64, QList<QPair<QString, QString>>> m_shapeValues;
    QPointer<FindReplaceDialog> m_findDialog;
    std::shared_ptr<BillState> m_bill;
};

} // namespace qv
