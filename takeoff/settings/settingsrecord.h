#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QColor;

namespace qv {

// The in-memory copy of the single SysSets record. Every part of the program reads the
// settings from here; the record in the system database is only read at start-up and after
// the settings dialog, and written by the few owners of individual fields.
// Two fields are held converted: AutoSaveM as milliseconds and PrintContent as the print
// selection ("##" all rows, "$$" summary rows only, otherwise an item name).
struct SettingsRecord
{
    QString BZDW;
    QString WorkPath;
    bool IsAutoSave = false;
    qint64 AutoSaveM = 0; // milliseconds
    QString HDR;
    QString JSR;
    bool IsPrintNA = false;
    QString NetAdr;
    int PrintDate = 1;
    // Stored colour values: 0x00BBGGRR, or a system colour when the top bit is set.
    quint32 NRHColor = 0x00FFFFFF;
    quint32 HZHColor = 0xFF00001C; // system colour: inactive caption gradient
    quint32 ACHColor = 0xFF000018; // system colour: tooltip background
    quint32 CWHColor = 0x000000FF;
    QString btGCXMMC;
    QString btJSDWMC;
    QString btHDR;
    QString btJSR;
    QString btJSBW;
    QString btXMMC;
    QString btJSBDS;
    QString btDW;
    QString btYY;
    QString btJSG;
    QString PrintContent = QStringLiteral("##"); // print selection, see above
    int JSBWType = 1;
    int XMMCType = 1;
    int BDSType = 1;
    int DWType = 1;
    int YYType = 1;
    int XSW = 2;
    QString InsertBDS;
    // A successful save says so in a box (true) or in the status bar.
    bool showSavedBox = true;
    // Not a field: the sheet's quantity format, "0." followed by XSW times "#".
    QString numberFormat = QStringLiteral("0.##");

    // The ten caption defaults that the settings dialog restores.
    void restoreDefaultCaptions();
};

// The open project's header, read from its ProjectInfo record when the settings are applied;
// the saves set the two dates when they stamp them in the file.
struct ProjectHeader
{
    QString JSDW;       // client
    QString Name;       // project name
    QDateTime CreateDate;
    QDateTime ModifyDate;
};

// Minutes as stored to the timer interval in milliseconds. Clamped to what a timer takes;
// a negative count gives 0.
qint64 autoSaveIntervalMs(qint64 minutes);

// "1" -> "##", "0" -> "$$", anything else unchanged; and the way back.
QString printSelectionFromStored(const QString &stored);
QString printSelectionToStored(const QString &selection);

// "0." followed by `decimals` times "#" (a negative count gives "0.").
QString quantityFormatPattern(int decimals);

// The number of decimals a quantity format stands for (the count of "#").
int decimalsOfPattern(const QString &pattern);

// A stored colour value as a colour: explicit 0x00BBGGRR, or a system colour by the index
// in the low byte when the top bit is set (given the usual desktop values of those colours).
QColor colourFromStored(quint32 value);
// An explicit colour as a stored value (0x00BBGGRR).
quint32 colourToStored(const QColor &colour);

} // namespace qv
