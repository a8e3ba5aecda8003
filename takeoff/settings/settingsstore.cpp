#include "settingsstore.h"

#include "connection.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

quint32 colourField(const db::DataSet &table, const QString &field)
{
    // Stored as a signed 32-bit integer: system colours come back negative.
    return quint32(table.integer(field) & 0xFFFFFFFF);
}

} // namespace

SettingsRecord loadSettings(db::Connection &connSys)
{
    if (!connSys.isOpen())
        connSys.open();
    db::DataSet table(connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    SettingsRecord s;
    s.BZDW = table.text(u"BZDW"_s);
    s.WorkPath = table.text(u"WorkPath"_s);
    s.IsAutoSave = table.boolean(u"IsAutoSave"_s);
    s.AutoSaveM = autoSaveIntervalMs(table.integer(u"AutoSaveM"_s));
    s.HDR = table.text(u"HDR"_s);
    s.JSR = table.text(u"JSR"_s);
    s.IsPrintNA = table.boolean(u"IsPrintNA"_s);
    s.NetAdr = table.text(u"NetAdr"_s);
    s.PrintDate = int(table.integer(u"PrintDate"_s));
    s.NRHColor = colourField(table, u"NRHColor"_s);
    s.HZHColor = colourField(table, u"HZHColor"_s);
    s.ACHColor = colourField(table, u"ACHColor"_s);
    s.CWHColor = colourField(table, u"CWHColor"_s);
    s.btGCXMMC = table.text(u"btGCXMMC"_s);
    s.btJSDWMC = table.text(u"btJSDWMC"_s);
    s.btHDR = table.text(u"btHDR"_s);
    s.btJSR = table.text(u"btJSR"_s);
    s.btJSBW = table.text(u"btJSBW"_s);
    s.btXMMC = table.text(u"btXMMC"_s);
    s.btJSBDS = table.text(u"btJSBDS"_s);
    s.btDW = table.text(u"btDW"_s);
    s.btYY = table.text(u"btYY"_s);
    s.btJSG = table.text(u"btJSG"_s);
    s.PrintContent = printSelectionFromStored(table.text(u"PrintContent"_s));
    s.JSBWType = int(table.integer(u"JSBWType"_s));
    s.XMMCType = int(table.integer(u"XMMCType"_s));
    s.BDSType = int(table.integer(u"BDSType"_s));
    s.DWType = int(table.integer(u"DWType"_s));
    s.YYType = int(table.integer(u"YYType"_s));
    s.XSW = int(table.integer(u"XSW"_s));
    s.InsertBDS = table.text(u"InsertBDS"_s);
    // Older system databases lack the field: the box, as it always was.
    s.showSavedBox = !table.hasField(SaveNoticeField) || table.boolean(SaveNoticeField);
    s.numberFormat = quantityFormatPattern(s.XSW);
    table.close();
    return s;
}

void addMissingSettingsFields(db::Connection &connSys)
{
    if (!connSys.isOpen())
        connSys.open();
    if (!connSys.fieldNames(u"SysSets"_s).contains(SaveNoticeField))
        connSys.exec(u"ALTER TABLE SysSets ADD COLUMN %1 BOOLEAN NOT NULL DEFAULT 1"_s.arg(
            SaveNoticeField));
}

void storeDisplaySettings(db::Connection &connSys, const SettingsRecord &settings)
{
    if (!connSys.isOpen())
        connSys.open();
    db::DataSet table(connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    table.edit();
    table.setValue(u"JSBWType"_s, settings.JSBWType);
    table.setValue(u"XMMCType"_s, settings.XMMCType);
    table.setValue(u"BDSType"_s, settings.BDSType);
    table.setValue(u"DWType"_s, settings.DWType);
    table.setValue(u"YYType"_s, settings.YYType);
    table.setValue(u"XSW"_s, settings.XSW);
    table.setValue(u"InsertBDS"_s, settings.InsertBDS);
    table.post();
    table.close();
}

ProjectHeader readProjectHeader(db::Connection &connProj)
{
    db::DataSet table(connProj);
    table.openTable(u"ProjectInfo"_s);
    table.first();
    ProjectHeader header;
    header.JSDW = table.text(u"JSDW"_s);
    header.Name = table.text(u"Name"_s);
    header.CreateDate = table.value(u"CreateDate"_s).toDateTime();
    header.ModifyDate = table.value(u"ModifyDate"_s).toDateTime();
    table.close();
    return header;
}

std::optional<Qt::Alignment> alignmentFromType(int type)
{
    switch (type) {
    case 1: return Qt::AlignLeft;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignRight;
    default: return std::nullopt;
    }
}

int typeFromAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return 2;
    if (alignment & Qt::AlignRight)
        return 3;
    return 1;
}

void restartAutoSaveTimer(QTimer &autoSaveTimer, qint64 intervalMs)
{
    autoSaveTimer.stop();
    if (intervalMs <= 0)
        return;
    autoSaveTimer.setInterval(int(intervalMs));
    autoSaveTimer.start();
}

} // namespace qv
