#pragma once

#include "rowcommands.h"
#include "settingsrecord.h"

#include <QFont>
#include <QModelIndex>
#include <QObject>
#include <QSize>

class QKeyEvent;
class QWidget;

namespace qv {

class ExprCommands;
class MainWindow;
class PaletteToolbar;

// The main window's editing side: the row commands and the row clipboard, the expression
// commands, the palette window and its three pages, the label maintenance, the column
// alignments, decimals and font, the View toggles, the status-bar texts and the way Enter
// and Down walk the sheet. It connects the window's actions to the classes that do the work.
class EditingCommands : public QObject
{
    Q_OBJECT
public:
    static constexpr QSize SpecialCharPageSize{308, 218};
    static constexpr QSize FunctionPageSize{448, 80};
    static constexpr QPoint PalettePosition{225, 70};

    explicit EditingCommands(MainWindow &window);
    ~EditingCommands() override;

    // The settings record the commands read and change (alignments, XSW, InsertBDS and the
    // row colours). Until one is given, a record of defaults of its own.
    void setSettings(SettingsRecord *settings);
    SettingsRecord &settings() { return *m_settings; }
    // Row colours and selection colour from the settings.
    void applyColours();

    // Palette building: each empties its toolbar first.
    void fillSpecialCharPalette();
    void fillFunctionPalette();
    void fillLabelPalette();
    void fillPalettes();
    QSize labelPaletteSize() const { return m_labelPaletteSize; }

    // The current position and selection of the grid.
    SheetSelection selection() const;
    RowCommands &rowCommands() { return *m_rows; }
    ExprCommands &exprCommands() { return *m_expr; }

    // Inserts a palette text into the control that has the keyboard focus, then moves its
    // caret `caretBack` characters back.
    void insertText(const QString &text, int caretBack = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createExprCommands();
    void connectActions();
    void showPalette(int page);
    void updateCutEnabled();
    // The status bar tells why the current row is an error row; on a sound row a row's
    // message goes.
    void showCurrentRowReason(const QModelIndex &current, const QModelIndex &previous);
    bool sheetKeyPress(QKeyEvent *event, bool inEditor);
    void growAtLastRow();
    void chooseSheetFont();
    void editLabelList();
    void alignCurrentColumn(int type);

    MainWindow &m_window;
    SettingsRecord m_ownSettings;
    SettingsRecord *m_settings = &m_ownSettings;
    std::unique_ptr<RowCommands> m_rows;
    std::unique_ptr<ExprCommands> m_expr;
    QSize m_labelPaletteSize;
    QFont m_fontDialogFont;
};

} // namespace qv
