#pragma once

#include "connection.h"
#include "gaugeform.h"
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
class tfomula;
class TCSTXForm;

// The main window of takeoff: the calculation sheet, the summary tree at its left edge, the
// command set (one action list shown through the menu bar, the toolbar and the sheet's
// context menu), the floating palette window and the status bar. It wires commands and grid
// events to the classes that do the work (Sheet for the sheet, the storage and settings
// layers for projects and settings).
class TFCMainForm : public QMainWindow, private SheetPrompts
{
    Q_OBJECT

public:
    static const QString ProgramTitle; // "QelvoMarnis工程量计算稿"

    explicit TFCMainForm(Platform &platform, QWidget *parent = nullptr);
    ~TFCMainForm() override;

    // The creation steps that can fail (the system database). False: the program must end
    // without showing the window; the message has been shown.
    bool FormCreate();

    Platform &platform() { return m_platform; }
    QString programFolder() const { return m_programFolder; }

    // --- The command set ------------------------------------------------------------------
    // Every action of ActionList1 by its name ("actNewP", "acDataMaintenance", ...).
    QAction *action(const QString &name) const { return m_actions.value(name); }
    const QList<QAction *> &actionList() const { return ActionList1; }

    // --- The sheet --------------------------------------------------------------------------
    SheetModel &sheetModel() { return *m_model; }
    Sheet &sheet() { return *m_sheet; }
    SheetView *grid() const { return EjunDataGrid1; }
    tfomula *evaluator() const { return m_fomula; }
    GaugeProgress &progress() { return m_progress; }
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
    bool EjunDataGrid1CellCanEdit() const;
    void EjunDataGrid1CellValueChanged();
    void RebuildSummaryTree();
    void TreeView1Click();
    void actAddCalcLineExecute();
    void actShowMLSExecute();
    void actExitExecute();
    // Opens the shape calculator, or re-prepares the open one and brings it to the front.
    void actComponentCalcExecute();
    TCSTXForm *shapeDialog() const;
    // The calculator's 「写入计算稿」: the expression into the current row's expression cell.
    void writeShapeExpression(const QString &expression);
    // The find and replace window, made on first use and kept with the window.
    FindReplaceDialog *findDialog();
    // Asks for a row number and makes that row current.
    void actGoToRowExecute();

    // The project's modified flag (held by the project commands); its setter enables Save
    // exactly while it is set.
    bool isModified() const { return m_project->isModified(); }
    void setModified(bool on) { m_project->setModified(on); }

    // --- Projects and settings (wired in projectwiring.cpp) ----------------------------------
    db::Connection ConnSys;
    db::Connection ConnProj;
    SettingsRecord &settings() { return m_settings; }
    ProjectHeader &projectHeader() { return m_header; }
    ProjectCommands &project() { return *m_project; }

    // Row, expression and palette commands, labels and display formatting.
    EditingCommands &editing() { return *m_editing; }

    // Key presses of every control of the window pass here first. True: consumed.
    bool FormKeyDown(QKeyEvent *event);

    // Named parts of the window.
    QMenuBar *TBXMainMenu = nullptr;
    QToolBar *tbxtlbrShortCut = nullptr;
    QMenu *TBPopupMenu1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    SheetView *EjunDataGrid1 = nullptr;
    QWidget *TBToolWindow1 = nullptr;
    QStackedWidget *TBToolWindowPages = nullptr;
    PaletteToolbar *TTBToolbarTSZF = nullptr;
    PaletteToolbar *TBXToolbarFunc = nullptr;
    PaletteToolbar *TBXToolbarBZ = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QList<QLabel *> StatusPanels; // the four panels
    QTimer *Timer1 = nullptr;

    // View-menu items that are not commands of the action list.
    QAction *tbxtmActiveMachine = nullptr; // summary tree, bound to actShowMLS
    QAction *tbxViewToolbar = nullptr;     // "工具栏(&T)"
    QAction *tbxViewStatusBar = nullptr;   // "状态栏(&B)"
    QAction *tbxShapeEditor = nullptr;     // "参数图形编辑"

    // The actions of ActionList1, in its order.
    QAction *actNewP, *actOpenP, *actCloseP, *actSaveP, *actSaveAs, *actSaveToExcel, *actPrintD,
        *actPrint, *actExit, *actUndo, *actReDo, *actCut, *actCopy, *actPaste, *actInsertLine,
        *actDelLiine, *actDelete, *actAddCalcLine, *actSysSet, *actShowMLS, *actAddSign,
        *actAddFomula, *actDecFomula, *actFilePath1, *actFilePath2, *actFilePath3,
        *actFilePath4, *actTaLeft, *actTaCenter, *actTaRight, *actAddPoint, *actDecPoint,
        *actShowHZMLS, *actSysFont, *actHelp, *actTSZF, *actFunc, *actBiaoZhu,
        *actComponentCalc, *acDataMaintenance, *acWjShC, *acGJanchorlen, *acSoilconv, *actAbout,
        *actFind, *actFindNext, *actFindPrevious, *actReplace, *actGoToRow;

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
    bool FormCloseQuery();
    // Projects: the File commands connected to the project commands, and the window's side
    // of a change of the current project (command enabling, sheet and tree, title).
    void createProjectCommands();
    void projectStateChanged(const QString &name);
    void setRecentCaptions(const QStringList &captions);
    bool loadSettingsAtStart();
    // Each group of commands connects its actions in a file of its own.
    void createPrintingCommands(); // printwiring.cpp: actPrintD, actPrint
    void createExportCommands();   // exportwiring.cpp: actSaveToExcel
    void createShellCommands();    // shellwiring.cpp: actSysSet, companions, actAbout
    void createHelpCommands();     // helpwiring.cpp: actHelp, F1
    void createShapeCommands();    // shapewiring.cpp: actComponentCalc, tbxShapeEditor
    void createFindCommands();     // findwiring.cpp: find, replace, go to row
    void createIfcCommands();      // ifcwiring.cpp: actImportIfc
    void importIfcModel();

    Platform &m_platform;
    QString m_programFolder;
    QByteArray m_rowClipboard;
    std::unique_ptr<SheetModel> m_model;
    std::unique_ptr<Sheet> m_sheet;
    tfomula *m_fomula = nullptr;
    GaugeProgress m_progress;
    QList<QAction *> ActionList1;
    QHash<QString, QAction *> m_actions;
    bool m_closing = false;
    bool m_paletteClosedWithProject = false; // hidden by Close, shown again by the next open
    EditingCommands *m_editing = nullptr;
    SettingsRecord m_settings;
    ProjectHeader m_header;
    std::unique_ptr<ProjectCommands> m_project;
    QPointer<TCSTXForm> m_shapeDialog;
    // Parameter values typed in the calculator, per shape, while the program runs.
    QHash<qint64, QList<QPair<QString, QString>>> m_shapeValues;
    QPointer<FindReplaceDialog> m_findDialog;
};

} // namespace qv
