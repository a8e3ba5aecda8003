#pragma once

#include <QString>

class QWidget;

namespace qv {

class Platform;

// A program that ships beside takeoff and is started from its toolbar: its file name without
// the platform's executable suffix, and the message shown when the file is missing.
struct Companion
{
    QString baseName;
    QString missingMessage;

    static Companion metalbook();
    static Companion anchorlen();
    static Companion soilconv();
};

// Program folder + base name + the platform's executable suffix.
QString companionPath(const QString &programFolder, const Companion &companion);

// Starts the companion from the program folder as an independent process: no arguments, no
// waiting, whether the start worked is not checked. A missing file shows the companion's
// message through ShowInfo instead. True when a start was attempted.
bool startCompanion(Platform &platform, QWidget *parent, const Companion &companion);

} // namespace qv
