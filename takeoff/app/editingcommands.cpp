#include "editingcommands.h"

#include "displayformat.h"
#include "exprcommands.h"
#include "exprtext.h"
#include "labellist.h"
#include "labellistdialog.h"
#include "mainwindow.h"
#include "palette.h"
#include "platform.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace qv {

namespace {
const QString kHelpHint = u" 查看帮助请按F1"_s;
constexpr int SpecialCharColumns = 12;
// The label page wraps its buttons at the width of the function page.
constexpr int LabelPaletteWrapWidth = 448;
constexpr int LabelPaletteExtraHeight = 15;
} // namespace

EditingCommands::EditingCommands(MainWindow &window)
    : QObject(&window), m_window(window)
{
    m_rows = std::make_unique<RowCommands>(window.sheet(), window.platform(),
                                           window.rowClipboard(), &window);
    createExprCommands();
    connectActions();

    // Clicks on the palette must leave the keyboard focus in the sheet's editor.
    QWidget *palette = m_window.paletteWindow;
    palette->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    palette->setAttribute(Qt::WA_ShowWithoutActivating, true);

    SheetView *grid = m_window.sheetView;
    grid->viewport()->setMouseTracking(true);
    // Keys and mouse on the grid, its in-place editor and the status bar, watched
    // application-wide: Enter and Down in the editor must be seen before the delegate's own
    // key handling, which the view installs on each new editor.
    qApp->installEventFilter(this);
    applyColours();
}

EditingCommands::~EditingCommands()
{
    qApp->removeEventFilter(this);
}

void EditingCommands::setSettings(SettingsRecord *settings)
{
    m_settings = settings ? settings : &m_ownSettings;
    createExprCommands();
    applyColours();
}

void EditingCommands::createExprCommands()
{
    m_expr = std::make_unique<ExprCommands>(m_window.sheet(), m_settings->InsertBDS, &m_window);
    connect(m_expr.get(), &ExprCommands::modified, this, [this] { m_window.setModified(true); });
}

void EditingCommands::applyColours()
{
    SheetModel::RowColours colours;
    colours.content = colourFromStored(m_settings->NRHColor);
    colours.summary = colourFromStored(m_settings->HZHColor);
    colours.error = colourFromStored(m_settings->CWHColor);
    m_window.sheetModel().setRowColours(colours);
    m_window.sheetView->setSelectionColour(colourFromStored(m_settings->ACHColor));
}

void EditingCommands::connectActions()
{
    MainWindow &w = m_window;
    RowCommands *rows = m_rows.get();
    auto withSelection = [this](void (RowCommands::*command)(const SheetSelection &)) {
        return [this, command] { (m_rows.get()->*command)(selection()); };
    };
    connect(w.insertRowAction, &QAction::triggered, this, withSelection(&RowCommands::insertRowAction));
    connect(w.deleteRowAction, &QAction::triggered, this, withSelection(&RowCommands::deleteRowAction));
    connect(w.clearCellsAction, &QAction::triggered, this, withSelection(&RowCommands::clearCellsAction));
    connect(w.cutAction, &QAction::triggered, this, withSelection(&RowCommands::cutAction));
    connect(w.copyAction, &QAction::triggered, this, withSelection(&RowCommands::copyAction));
    connect(w.pasteAction, &QAction::triggered, this, withSelection(&RowCommands::pasteAction));
    // Undo and redo also rebuild the summary tree, so they go through the row commands.
    QUndoStack *undo = w.sheetModel().undoStack();
    disconnect(w.undoAction, &QAction::triggered, undo, nullptr);
    disconnect(w.redoAction, &QAction::triggered, undo, nullptr);
    connect(w.undoAction, &QAction::triggered, rows, &RowCommands::undoAction);
    connect(w.redoAction, &QAction::triggered, rows, &RowCommands::redoAction);

    connect(rows, &RowCommands::modified, this, [this] { m_window.setModified(true); });
    connect(rows, &RowCommands::summaryTreeChanged, &w, &MainWindow::rebuildSummaryTree);
    connect(rows, &RowCommands::pasteAvailable, this, [this] { m_window.pasteAction->setEnabled(true); });
    connect(rows, &RowCommands::currentCellRequested, this, [this](int col, int row) {
        m_window.sheetView->setCurrentCell(std::max(col, 1), row);
    });
    QItemSelectionModel *selectionModel = w.sheetView->selectionModel();
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
            &EditingCommands::updateCutEnabled);
    connect(selectionModel, &QItemSelectionModel::currentChanged, this,
            &EditingCommands::updateCutEnabled);
    connect(selectionModel, &QItemSelectionModel::currentChanged, this,
            &EditingCommands::showCurrentRowReason);

    auto currentRow = [this] { return m_window.sheetView->currentSheetRow(); };
    connect(w.toggleSignAction, &QAction::triggered, this, [this, currentRow] { m_expr->toggleSignAction(currentRow()); });
    connect(w.appendExpressionAction, &QAction::triggered, this, [this, currentRow] { m_expr->appendExpressionAction(currentRow()); });
    connect(w.removeFromExpressionAction, &QAction::triggered, this, [this, currentRow] { m_expr->removeFromExpressionAction(currentRow()); });

    connect(w.specialCharsAction, &QAction::triggered, this, [this] { showPalette(0); });
    connect(w.functionsAction, &QAction::triggered, this, [this] { showPalette(1); });
    connect(w.notesAction, &QAction::triggered, this, [this] { showPalette(2); });
    connect(w.labelListAction, &QAction::triggered, this, &EditingCommands::editLabelList);

    connect(w.alignLeftAction, &QAction::triggered, this, [this] { alignCurrentColumn(1); });
    connect(w.alignCenterAction, &QAction::triggered, this, [this] { alignCurrentColumn(2); });
    connect(w.alignRightAction, &QAction::triggered, this, [this] { alignCurrentColumn(3); });
    connect(w.moreDecimalsAction, &QAction::triggered, this, [this] {
        if (displayformat::addPoint(m_window.sheet(), *m_settings, m_window.platform(), &m_window))
            m_window.setModified(true);
    });
    connect(w.fewerDecimalsAction, &QAction::triggered, this, [this] {
        if (displayformat::decPoint(m_window.sheet(), *m_settings, m_window.platform(), &m_window))
            m_window.setModified(true);
    });
    connect(w.fontAction, &QAction::triggered, this, &EditingCommands::chooseSheetFont);
    connect(w.toolbarToggle, &QAction::toggled, w.mainToolBar, &QWidget::setVisible);
    connect(w.statusBarToggle, &QAction::toggled, w.statusBarWidget, &QWidget::setVisible);
    updateCutEnabled();
}

SheetSelection EditingCommands::selection() const
{
    const SheetView *grid = m_window.sheetView;
    SheetSelection sel;
    sel.row = grid->currentSheetRow();
    sel.col = grid->currentSheetCol();
    sel.wholeRows = grid->wholeSelectedRows();
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    if (const QItemSelectionModel *model = grid->selectionModel()) {
        const QModelIndexList cells = model->selectedIndexes();
        for (const QModelIndex &i : cells) {
            if (grid->isColumnHidden(i.column()))
                continue;
            left = std::min(left, i.column());
            right = std::max(right, i.column());
            top = std::min(top, i.row() + 1);
            bottom = std::max(bottom, i.row() + 1);
        }
    }
    if (right >= 0)
        sel.cells = QRect(QPoint(left, top), QPoint(right, bottom));
    else if (sel.row > 0)
        sel.cells = QRect(sel.col, sel.row, 1, 1);
    return sel;
}

void EditingCommands::updateCutEnabled()
{
    m_window.cutAction->setEnabled(m_rows->cutAvailable(selection()));
}

void EditingCommands::alignCurrentColumn(int type)
{
    displayformat::alignColumn(m_window.sheetModel(), *m_settings,
                               m_window.sheetView->currentSheetCol(), type);
}

void EditingCommands::chooseSheetFont()
{
    QFont font = m_fontDialogFont;
    if (!m_window.platform().chooseFont(&m_window, font))
        return;
    m_fontDialogFont = font;
    m_window.setFont(font);
    // The grid's style sheet keeps it from following its parent's font by itself.
    m_window.sheetView->setFont(font);
    m_window.sheetView->viewport()->update();
}

void EditingCommands::editLabelList()
{
    if (editLabels(m_window.platform(), &m_window))
        fillLabelPalette();
}

// --- Palettes -----------------------------------------------------------------------------

void EditingCommands::fillSpecialCharPalette()
{
    PaletteToolbar *bar = m_window.symbolPalette;
    bar->clear();
    const QSize size((SpecialCharPageSize.width() - 8) / SpecialCharColumns,
                     PaletteToolbar::MinButtonHeight);
    const QStringList chars = specialCharacters();
    for (const QString &c : chars) {
        QToolButton *b = bar->addButton(c, size);
        connect(b, &QToolButton::clicked, this, [this, c] {
            insertText(exprtext::symbolInsertion(c, m_window.sheetView->currentSheetCol()));
        });
    }
}

void EditingCommands::fillFunctionPalette()
{
    PaletteToolbar *bar = m_window.functionPalette;
    bar->clear();
    const QStringList entries = functionEntries();
    for (const QString &e : entries) {
        QToolButton *b = bar->addButton(e);
        // 「jw()」 leaves the caret between its parentheses, where the argument goes.
        connect(b, &QToolButton::clicked, this, [this, e] {
            const QString text = exprtext::functionInsertion(e);
            insertText(text, text.endsWith(u"()"_s) ? 1 : 0);
        });
    }
}

void EditingCommands::fillLabelPalette()
{
    PaletteToolbar *bar = m_window.notesPalette;
    bar->clear();
    QStringList labels;
    QString error;
    if (!loadLabels(m_window.platform().dataFolder(), labels, &error))
        m_window.platform().messageBox(&m_window, error, u"错误"_s, Platform::Icon::Error,
                                       Platform::Buttons::Ok);
    for (const QString &label : std::as_const(labels)) {
        QToolButton *b = bar->addButton(label);
        connect(b, &QToolButton::clicked, this, [this, label] {
            insertText(exprtext::symbolInsertion(label, m_window.sheetView->currentSheetCol()));
        });
    }
    const QSize size = bar->wrappedSize(LabelPaletteWrapWidth);
    m_labelPaletteSize = QSize(std::max(size.width(), PaletteToolbar::MinButtonWidth),
                               size.height() + LabelPaletteExtraHeight);
}

void EditingCommands::fillPalettes()
{
    fillSpecialCharPalette();
    fillFunctionPalette();
    fillLabelPalette();
}

void EditingCommands::showPalette(int page)
{
    QWidget *palette = m_window.paletteWindow;
    QStackedWidget *pages = m_window.palettePages;
    QWidget *current = pages->widget(page);
    palette->setWindowTitle(current->windowTitle());
    pages->setCurrentIndex(page);
    PaletteToolbar *bars[] = {m_window.symbolPalette, m_window.functionPalette,
                              m_window.notesPalette};
    bars[page]->show();
    QSize size = page == 0 ? SpecialCharPageSize : page == 1 ? FunctionPageSize
                                                             : m_labelPaletteSize;
    // Never smaller than what the buttons need at this width: nothing is cut off.
    size.setHeight(std::max(size.height(), bars[page]->wrappedSize(size.width()).height()));
    palette->resize(size);
    if (palette->isHidden()) {
        palette->move(PalettePosition);
        palette->show();
        // The palette floats beside the sheet; typing goes on in the sheet's editor.
        if (!m_window.isActiveWindow())
            m_window.activateWindow();
    }
}

void EditingCommands::insertText(const QString &text, int caretBack)
{
    QApplication::clipboard()->setText(text);
    SheetView *grid = m_window.sheetView;
    QWidget *target = QApplication::focusWidget();
    if (!target || target == grid || target->window() != &m_window) {
        // No editor has the focus (or the palette took it on a platform that activates tool
        // windows): open the current cell's editor and add the text at its end.
        const QModelIndex current = grid->currentIndex();
        if (!current.isValid() || !(grid->model()->flags(current) & Qt::ItemIsEditable))
            return;
        if (!grid->indexWidget(current))
            grid->edit(current);
        target = grid->indexWidget(current);
        if (auto *edit = qobject_cast<QLineEdit *>(target)) {
            // An evaluated expression gets the text at the end of the expression, before "="
            // and the old result, which the commit drops.
            const qsizetype eq = SheetModel::sheetRow(current) > 0 && current.column() == SheetCol::JSBDS
                                     ? edit->text().indexOf(u'=')
                                     : -1;
            if (eq >= 0)
                edit->setCursorPosition(int(eq));
            else
                edit->end(false);
        }
    }
    if (!target)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(target)) {
        edit->paste();
        edit->cursorBackward(false, caretBack);
    } else if (!QMetaObject::invokeMethod(target, "paste")) {
        return;
    }
    m_window.setModified(true);
}

// --- Keys, mouse and status bar -------------------------------------------------------------

void EditingCommands::growAtLastRow()
{
    SheetModel &model = m_window.sheetModel();
    const int row = m_window.sheetView->currentSheetRow();
    if (row >= 1 && row == model.lastRow())
        model.insertSheetRows(row + 1, 1);
}

void EditingCommands::showCurrentRowReason(const QModelIndex &current, const QModelIndex &previous)
{
    if (!current.isValid() || (previous.isValid() && previous.row() == current.row()))
        return;
    const int row = SheetModel::sheetRow(current);
    QStatusBar *bar = m_window.statusBarWidget;
    const QString reason = m_window.sheet().errorReason(row);
    if (!reason.isEmpty()) {
        bar->showMessage(u"第%1行：%2"_s.arg(row).arg(reason));
        return;
    }
    // Messages about rows ("第9行：…", "3行计算错误…") belong to the row they name.
    static const QRegularExpression rowMessage(u"^第?\\d+行"_s);
    if (rowMessage.match(bar->currentMessage()).hasMatch())
        bar->clearMessage();
}

bool EditingCommands::sheetKeyPress(QKeyEvent *event, bool inEditor)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((!enter && key != Qt::Key_Down) || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    SheetView *grid = m_window.sheetView;
    const int row = grid->currentSheetRow();
    const int col = grid->currentSheetCol();
    if (row < 1)
        return false;
    growAtLastRow();
    if (enter) {
        const displayformat::Cell next = displayformat::cellAfterEnter(col, row);
        grid->setCurrentCell(next.col, std::min(next.row, m_window.sheetModel().lastRow()));
        return true;
    }
    if (inEditor) {
        // Down leaves the editor (committing it) for the cell below.
        grid->setCurrentCell(col, std::min(row + 1, m_window.sheetModel().lastRow()));
        return true;
    }
    return false; // the grid moves down by itself
}

bool EditingCommands::eventFilter(QObject *watched, QEvent *event)
{
    SheetView *grid = m_window.sheetView;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // The sheet is shown when a project opens and hidden when it closes.
        if (watched == grid)
            updateCutEnabled();
        break;
    case QEvent::KeyPress:
        if (watched == grid)
            return sheetKeyPress(static_cast<QKeyEvent *>(event), false);
        if (qobject_cast<QLineEdit *>(watched) && watched->parent() == grid->viewport())
            return sheetKeyPress(static_cast<QKeyEvent *>(event), true);
        break;
    case QEvent::MouseMove:
        if (watched == grid->viewport() && m_window.statusPanels.size() > 1)
            m_window.statusPanels[1]->setText(kHelpHint);
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_window.statusBarWidget && m_window.statusPanels.size() > 2) {
            const QLabel *panel = m_window.statusPanels[2];
            const int x = static_cast<QMouseEvent *>(event)->position().toPoint().x();
            if (x >= panel->x() && x <= panel->x() + panel->width())
                m_window.platform().openUrl(panel->text());
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv
