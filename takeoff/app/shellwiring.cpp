// The system settings dialog, the companion programs and the about box.
#include "mainwindow.h"

#include "aboutbox.h"
#include "companions.h"
#include "editingcommands.h"
#include "settingsdialog.h"
#include "settingsstore.h"

#include <QAction>
#include <QTimer>

namespace qv {

namespace {

// The settings dialog, and on its Yes the settings read again and shown at once.
void openSettings(MainWindow &w)
{
    SettingsDialog form(w.platform(), w.systemDatabase, w.projectDatabase, &w);
    QObject::connect(&form, &SettingsDialog::modifiedRequested, &w, [&w] { w.setModified(true); });
    if (form.exec() != QDialog::Accepted)
        return;
    // The display settings (alignments, decimals, the last typed expression) live in memory
    // until exit and the dialog does not edit them: reading the record again must not take
    // the sheet back to the values stored at the last exit.
    SettingsRecord &s = w.settings();
    const SettingsRecord kept = s;
    w.project().reloadSettings();
    const std::pair<int SettingsRecord::*, int> columns[] = {
        {&SettingsRecord::JSBWType, SheetCol::Position}, {&SettingsRecord::XMMCType, SheetCol::XMMC},
        {&SettingsRecord::BDSType, SheetCol::JSBDS},     {&SettingsRecord::DWType, SheetCol::dw},
        {&SettingsRecord::YYType, SheetCol::YinYong}};
    for (const auto &[field, column] : columns) {
        s.*field = kept.*field;
        if (const auto alignment = alignmentFromType(kept.*field))
            w.sheetModel().setColumnAlignment(column, *alignment);
    }
    s.XSW = kept.XSW;
    s.numberFormat = kept.numberFormat;
    s.InsertBDS = kept.InsertBDS;
    w.sheet().setDecimals(s.XSW);
    // Applying leaves the timer alone when auto-save is off; switched off here, it must stop.
    if (!s.IsAutoSave)
        w.autoSaveTimer->stop();
    w.editing().applyColours();
}

} // namespace

void MainWindow::createShellCommands()
{
    connect(settingsAction, &QAction::triggered, this, [this] { openSettings(*this); });
    connect(handbookAction, &QAction::triggered, this,
            [this] { startCompanion(m_platform, this, Companion::metalbook()); });
    connect(anchorageAction, &QAction::triggered, this,
            [this] { startCompanion(m_platform, this, Companion::anchorlen()); });
    connect(soilConverterAction, &QAction::triggered, this,
            [this] { startCompanion(m_platform, this, Companion::soilconv()); });
    connect(aboutAction, &QAction::triggered, this, [this] {
        AboutBox box(m_platform, this);
        box.exec();
    });
}

} // namespace qv
